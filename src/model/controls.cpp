/*
 * Holds the window's controls as one table and works out which buttons are on and where the focus
 * goes after an action. controls() builds the list once from kLayout, giving the conversion and
 * saving buttons their actions from directions() and formats(). ButtonStates applies the changes
 * in kStateTable to flags kept in the order of controls(), and focusAfter walks that same order to
 * find the next button, so moving a row of kLayout moves the focus order too.
 */
#include "model/controls.h"

#include <iterator>
#include <stdexcept>

#include "model/outputs.h"

namespace koordel::model {

namespace {

using K = ControlKind;

// Label1 holds 28 blanks between its colon and "Кнопка № 1".
constexpr std::string_view kLabel1 =
    "Найти файл с точками ИмяТочки, X, Y, Z :                            Кнопка № 1";

// The layout. Which conversion or saving a button runs is said by the directions and
// the formats; these carry only the buttons that run the rest.
constexpr ControlSpec kLayout[] = {
    {"FileNameEdit1", K::FileName, 80, 24, 532, 23, "", true, {}, Side::Left},
    {"Button1", K::Button, 8, 48, 160, 19, "Читать из файла", false, Action::load(), {}},
    {"Button2", K::Button, 208, 48, 136, 19, "Упорядочить", false, Action::order(), {}},
    {"Memo1", K::Pane, 3, 65, 366, 481, "", true, {}, Side::Left, Font::Fixed11},
    {"Memo2", K::Pane, 370, 65, 350, 480, "", true, {}, Side::Right, Font::Fixed11},
    {"Button3", K::Button, 368, 48, 175, 19, "Вычислить в СК г. Челябинска", false, {}, {}},
    {"Button4", K::Button, 370, 552, 100, 19, "Сохранить в *.txt", false, {}, {}},
    {"FileNameEdit2", K::FileName, 2, 592, 688, 23, "", false, {}, Side::Right},
    // "MCK" in Latin letters, as the users know the button.
    {"Button5", K::Button, 581, 48, 139, 19, "Вычислить в MCK 74/2", false, {}, {}},
    {"Button6", K::Button, 494, 552, 100, 19, "Сохранить в *.csv", false, {}, {}},
    {"Button7", K::Button, 615, 552, 100, 19, "Сохранить в *.dxf", false, {}, {}},
    {"Button8", K::Button, 0, 2, 75, 25, "TEST", true, Action::testList(), {}},
    {"Button9", K::Button, 640, 2, 75, 30, "!ВЫХОД!", true, Action::exit(), {}, Font::Fixed16, true},
    {"Button10", K::Button, 8, 552, 160, 19, "Сохранить в *.csv", false, {}, {}},
    {"Button11", K::Button, 184, 552, 160, 19, "Сохранить в *.dxf", false, {}, {}},
    {"Button12", K::Button, 440, 572, 107, 19, "*.akt для MapCAD", false, {}, {}},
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

// What each action leaves on the buttons, in the order it sets them.
constexpr StateCell kOnFileNameChange[] = {{"Button1", S::On}, {"Button2", S::On}};
// A button that is not listed keeps its state, here and in the other arrays: Button1 stays on if
// it was, and the file can be read again.
constexpr StateCell kOnLoad[] = {{"Button2", S::On}};
constexpr StateCell kOnOrder[] = {{"Button3", S::On}, {"Button5", S::On}, {"Button10", S::On}, {"Button11", S::On}};
// Button4, the saving as *.txt, is the only one switched on; Button6 and Button7 wait for
// kOnSaveTxt.
constexpr StateCell kOnConversion[] = {{"Button1", S::Off}, {"Button2", S::Off}, {"Button3", S::Off},
                                       {"Button4", S::On},  {"Button5", S::Off}, {"Button6", S::Off},
                                       {"Button7", S::Off}, {"Button10", S::Off}, {"Button11", S::Off}};
constexpr StateCell kOnSaveTxt[] = {{"Button1", S::Off}, {"Button2", S::Off},  {"Button3", S::Off},
                                    {"Button4", S::Off}, {"Button5", S::Off},  {"Button6", S::On},
                                    {"Button7", S::On},  {"Button10", S::Off}, {"Button11", S::Off},
                                    {"Button12", S::On}};
constexpr StateCell kOnLeftCsv[] = {{"Button1", S::Off}, {"Button2", S::Off},  {"Button3", S::On},
                                    {"Button4", S::Off}, {"Button5", S::On},   {"Button6", S::Off},
                                    {"Button10", S::Off}, {"Button11", S::On}};
// Button10 is not listed: it is still on when the DXF is saved straight after ordering, and off
// when the CSV came first.
constexpr StateCell kOnLeftDxf[] = {{"Button1", S::Off}, {"Button2", S::Off}, {"Button3", S::On},
                                    {"Button4", S::Off}, {"Button5", S::On},  {"Button6", S::Off},
                                    {"Button7", S::Off}, {"Button11", S::Off}};
// Switches Button6 and Button7 on again even if kOnRightCsv or kOnRightDxf had switched them off.
constexpr StateCell kOnAkt[] = {{"Button1", S::Off}, {"Button2", S::Off}, {"Button3", S::Off},
                                {"Button4", S::Off}, {"Button5", S::Off}, {"Button6", S::On},
                                {"Button7", S::On},  {"Button12", S::Off}};
constexpr StateCell kOnRightCsv[] = {{"Button1", S::Off}, {"Button2", S::Off}, {"Button3", S::Off},
                                     {"Button4", S::Off}, {"Button5", S::Off}, {"Button6", S::Off},
                                     {"Button7", S::On}};
constexpr StateCell kOnRightDxf[] = {{"Button1", S::Off}, {"Button2", S::Off}, {"Button3", S::Off},
                                     {"Button4", S::Off}, {"Button5", S::Off}, {"Button6", S::Off},
                                     {"Button7", S::Off}};

struct StateRow {
  Action action;
  std::span<const StateCell> cells;
};

// The table has a second use: a button named in it is a stop for focusAfter, so a new button needs
// a cell here before the search can reach it.
constexpr StateRow kStateTable[] = {
    {Action::fileNameChange(), kOnFileNameChange},
    {Action::load(), kOnLoad},
    {Action::order(), kOnOrder},
    {Action::convert(Conversion::ToCity), kOnConversion},
    {Action::save(Format::Txt, Side::Right), kOnSaveTxt},
    {Action::save(Format::Csv, Side::Left), kOnLeftCsv},
    {Action::save(Format::Dxf, Side::Left), kOnLeftDxf},
    {Action::save(Format::Akt, Side::Right), kOnAkt},
    {Action::save(Format::Csv, Side::Right), kOnRightCsv},
    {Action::save(Format::Dxf, Side::Right), kOnRightDxf},
};

// The buttons that a conversion or a saving runs, from their entries.
std::vector<ControlSpec> withActions() {
  std::vector<ControlSpec> all(std::begin(kLayout), std::end(kLayout));
  for (ControlSpec& c : all) {
    // Buttons with an action in kLayout keep it. The others are matched by control name, so a
    // button renamed there must be renamed in directions() or formats() too.
    if (c.kind != ControlKind::Button || c.action) continue;
    for (const Direction& d : directions())
      if (d.button == c.name) c.action = Action::convert(d.id);
    for (const FormatEntry& f : formats()) {
      if (f.leftButton == c.name) c.action = Action::save(f.id, Side::Left);
      if (f.rightButton == c.name) c.action = Action::save(f.id, Side::Right);
    }
    // Thrown at the first use of controls(), so a name that fits no entry shows at once and not as
    // a dead button.
    if (!c.action) throw std::logic_error("a button that runs nothing");
  }
  return all;
}

// Every conversion leaves the same; a row is found by its action otherwise.
bool rowFor(const Action& row, const Action& action) {
  if (row.kind == Action::Kind::Convert) return action.kind == Action::Kind::Convert;
  return row == action;
}

// Subtracts addresses, so `c` must be an element of controls() itself; a copy of one would give a
// meaningless index.
std::size_t placeOf(const ControlSpec& c) { return static_cast<std::size_t>(&c - controls().data()); }

}  // namespace

std::span<const ControlSpec> controls() {
  // Built at the first call and not changed afterwards, which keeps the pointers from controlOf
  // and controlNamed valid.
  static const std::vector<ControlSpec> all = withActions();
  return all;
}

// Compares the whole action, so each conversion finds its own button, where statesOf takes them
// all alike. Null for an action that no control carries, such as fileNameChange.
const ControlSpec* controlOf(const Action& action) {
  for (const ControlSpec& c : controls())
    if (c.action == action) return &c;
  return nullptr;
}

const ControlSpec* controlNamed(std::string_view name) {
  for (const ControlSpec& c : controls())
    if (c.name == name) return &c;
  return nullptr;
}

std::span<const FilterEntry> chosenFileFilter() { return kChosenFileFilter; }

// An action without a row, such as exit, gives an empty span, and ButtonStates::apply then changes
// nothing.
std::span<const StateCell> statesOf(const Action& action) {
  for (const StateRow& row : kStateTable)
    if (rowFor(row.action, action)) return row.cells;
  return {};
}

// Filled in the order of controls(), so that placeOf indexes on_. Of the buttons, only Button8 and
// Button9 start enabled.
ButtonStates::ButtonStates() {
  for (const ControlSpec& c : controls()) on_.push_back(c.enabled);
}

bool ButtonStates::enabled(std::string_view control) const {
  const ControlSpec* c = controlNamed(control);
  return c && on_[placeOf(*c)];
}

bool ButtonStates::enabled(const Action& action) const {
  const ControlSpec* c = controlOf(action);
  return c && on_[placeOf(*c)];
}

void ButtonStates::apply(const Action& action) {
  for (const StateCell& cell : statesOf(action))
    if (const ControlSpec* c = controlNamed(cell.control); c && cell.set != Set::Keep) on_[placeOf(*c)] = cell.set == Set::On;
}

// Stays on the button of `had` while that is enabled, and otherwise goes forward to the next
// enabled button of the state table. `enabled` must already tell the states after `had`, or a
// button about to go off would keep the focus.
const ControlSpec& focusAfter(const Action& had, const std::function<bool(const Action&)>& enabled,
                              std::string_view chosen) {
  const ControlSpec* from = controlOf(had);
  const std::span<const ControlSpec> all = controls();
  // fileNameChange has no button: the search then starts at FileNameEdit1 and comes to Button1
  // first.
  if (!from) from = &all[0];
  if (enabled(had)) return *from;
  // The buttons that the state table sets are those of the road; TEST and EXIT are not.
  const auto onTheRoad = [](const ControlSpec& c) {
    if (!c.action) return false;
    for (const StateRow& row : kStateTable)
      for (const StateCell& cell : row.cells)
        if (cell.control == c.name) return true;
    return false;
  };
  const std::size_t at = placeOf(*from);
  // Visits every other control once, wrapping at the end. With 21 controls, a conversion by
  // Button5 at index 8 reaches Button4 at index 6 in step 19, as (8 + 19) % 21 = 6.
  for (std::size_t step = 1; step < all.size(); ++step) {
    const ControlSpec& c = all[(at + step) % all.size()];
    if (!onTheRoad(c) || !enabled(*c.action)) continue;
    if (c.action->kind != Action::Kind::Convert) return c;
    // The list's own system decides between the conversions.
    const Direction* wanted = conversionFor(chosen);
    if (!wanted) return c;
    const Action conversion = Action::convert(wanted->id);
    const ControlSpec* button = controlOf(conversion);
    // The wanted conversion may be off, while `c` has just been found enabled.
    return button && enabled(conversion) ? *button : c;
  }
  // No other button of the road is on. Saving the TXT, the akt and then the DXF ends here, with
  // Button6, Button7 and Button12 all off.
  for (const ControlSpec& c : all)
    if (c.kind == ControlKind::FileName && c.side == Side::Left) return c;
  return all[0];  // the top field is always there; not reached
}

const ControlSpec& focusAfter(const Action& had, const ButtonStates& states, std::string_view chosen) {
  return focusAfter(had, [&states](const Action& a) { return states.enabled(a); }, chosen);
}

}  // namespace koordel::model
