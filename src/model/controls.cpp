#include "model/controls.h"

#include <algorithm>

#include "model/outputs.h"

namespace koordel::model {

namespace {

using K = ControlKind;
using A = Action;

// Label1 holds 28 blanks between its colon and "Кнопка № 1".
constexpr std::string_view kLabel1 =
    "Найти файл с точками ИмяТочки, X, Y, Z :                            Кнопка № 1";

constexpr ControlSpec kControls[] = {
    {"FileNameEdit1", K::FileName, 80, 24, 532, 23, "", true, {}, Side::Left},
    {"Button1", K::Button, 8, 48, 160, 19, "Читать из файла", false, A::Load, {}},
    {"Button2", K::Button, 208, 48, 136, 19, "Упорядочить", false, A::Order, {}},
    {"Memo1", K::Pane, 3, 65, 366, 481, "", true, {}, Side::Left, Font::Fixed11},
    {"Memo2", K::Pane, 370, 65, 350, 480, "", true, {}, Side::Right, Font::Fixed11},
    {"Button3", K::Button, 368, 48, 175, 19, "Вычислить в СК г. Челябинска", false, A::ToCity, {}},
    {"Button4", K::Button, 370, 552, 100, 19, "Сохранить в *.txt", false, A::SaveTxt, {}},
    {"FileNameEdit2", K::FileName, 2, 592, 688, 23, "", false, {}, Side::Right},
    // "MCK" in Latin letters, as the users know the button.
    {"Button5", K::Button, 581, 48, 139, 19, "Вычислить в MCK 74/2", false, A::ToMsk, {}},
    {"Button6", K::Button, 494, 552, 100, 19, "Сохранить в *.csv", false, A::RightCsv, {}},
    {"Button7", K::Button, 615, 552, 100, 19, "Сохранить в *.dxf", false, A::RightDxf, {}},
    {"Button8", K::Button, 0, 2, 75, 25, "TEST", true, A::TestList, {}},
    {"Button9", K::Button, 640, 2, 75, 30, "!ВЫХОД!", true, A::Exit, {}, Font::Fixed16, true},
    {"Button10", K::Button, 8, 552, 160, 19, "Сохранить в *.csv", false, A::LeftCsv, {}},
    {"Button11", K::Button, 184, 552, 160, 19, "Сохранить в *.dxf", false, A::LeftDxf, {}},
    {"Button12", K::Button, 440, 572, 107, 19, "*.akt для MapCAD", false, A::Akt, {}},
    {"Label1", K::Label, 88, 8, 546, 11, kLabel1, true, {}, {}, Font::Fixed11},
    {"Label5", K::Label, 184, 48, 7, 15, "и", true, {}, {}},
    {"Label4", K::Label, 552, 48, 21, 15, "или", true, {}, {}},
    {"Label2", K::Label, 2, 576, 300, 15, "Имя файла в новой СК и путь куда он будет сохранен :", true, {}, {}},
    {"Label3", K::Label, 2, 616, 582, 15, "Koordel — пересчёт координат СК г. Челябинска ↔ МСК 74-2", true, {}, {}},
};

constexpr FilterEntry kChosenFileFilter[] = {
    {"TXT file (Name X Y Z)", "*.txt"},
    {"All File Types", "*"},
};

using S = Set;

// What each action leaves on Button1..Button7, Button10, Button11, Button12.
constexpr std::array<std::array<Set, kStatefulButtons.size()>, 10> kStateTable = {{
    /* FileNameChange */ {S::On, S::On, S::Keep, S::Keep, S::Keep, S::Keep, S::Keep, S::Keep, S::Keep, S::Keep},
    /* Load           */ {S::Keep, S::On, S::Keep, S::Keep, S::Keep, S::Keep, S::Keep, S::Keep, S::Keep, S::Keep},
    /* Order          */ {S::Keep, S::Keep, S::On, S::Keep, S::On, S::Keep, S::Keep, S::On, S::On, S::Keep},
    /* Conversion     */ {S::Off, S::Off, S::Off, S::On, S::Off, S::Off, S::Off, S::Off, S::Off, S::Keep},
    /* SaveTxt        */ {S::Off, S::Off, S::Off, S::Off, S::Off, S::On, S::On, S::Off, S::Off, S::On},
    /* LeftCsv        */ {S::Off, S::Off, S::On, S::Off, S::On, S::Off, S::Keep, S::Off, S::On, S::Keep},
    /* LeftDxf        */ {S::Off, S::Off, S::On, S::Off, S::On, S::Off, S::Off, S::Keep, S::Off, S::Keep},
    /* Akt            */ {S::Off, S::Off, S::Off, S::Off, S::Off, S::On, S::On, S::Keep, S::Keep, S::Off},
    /* RightCsv       */ {S::Off, S::Off, S::Off, S::Off, S::Off, S::Off, S::On, S::Keep, S::Keep, S::Keep},
    /* RightDxf       */ {S::Off, S::Off, S::Off, S::Off, S::Off, S::Off, S::Off, S::Keep, S::Keep, S::Keep},
}};

}  // namespace

std::span<const ControlSpec> controls() { return kControls; }

const ControlSpec& controlOf(Action action) {
  for (const ControlSpec& c : kControls)
    if (c.action == action) return c;
  return kControls[0];  // every action has its button; not reached
}

std::span<const FilterEntry> chosenFileFilter() { return kChosenFileFilter; }

const std::array<Set, kStatefulButtons.size()>& statesOf(StateRow row) {
  return kStateTable[static_cast<std::size_t>(row)];
}

ButtonStates::ButtonStates() {
  for (const ControlSpec& c : kControls)
    if (c.action) on_[static_cast<std::size_t>(*c.action)] = c.enabled;
}

const ControlSpec& focusAfter(Action had, const std::function<bool(Action)>& enabled, std::string_view chosen) {
  if (enabled(had)) return controlOf(had);
  const auto onTheRoad = [](const ControlSpec& c) {
    return c.action && std::find(kStatefulButtons.begin(), kStatefulButtons.end(), *c.action) != kStatefulButtons.end();
  };
  const std::span<const ControlSpec> all = controls();
  const auto at = static_cast<std::size_t>(&controlOf(had) - all.data());
  for (std::size_t step = 1; step < all.size(); ++step) {
    const ControlSpec& c = all[(at + step) % all.size()];
    if (!onTheRoad(c) || !enabled(*c.action)) continue;
    if (c.action != Action::ToCity && c.action != Action::ToMsk) return c;
    // The list's own system decides between the two conversions.
    const Direction* wanted = conversionFor(chosen);
    const Action conversion = wanted == &toMsk() ? Action::ToMsk : Action::ToCity;
    return wanted && enabled(conversion) ? controlOf(conversion) : c;
  }
  for (const ControlSpec& c : all)
    if (c.kind == ControlKind::FileName && c.side == Side::Left) return c;
  return all[0];  // the top field is always there; not reached
}

const ControlSpec& focusAfter(Action had, const ButtonStates& states, std::string_view chosen) {
  return focusAfter(had, [&states](Action a) { return states.enabled(a); }, chosen);
}

void ButtonStates::apply(StateRow row) {
  const auto& states = statesOf(row);
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i] != Set::Keep) on_[static_cast<std::size_t>(kStatefulButtons[i])] = states[i] == Set::On;
}

}  // namespace koordel::model
