#pragma once
// The window as data and behaviour, without a widget: both panes as bytes, the two
// file-name fields, the buttons' states and every action. Actions pass data to each
// other only through files, the panes, the fields and the states. The Qt window and the
// Win32 window show this and forward the user's clicks and typing; the batch drives it
// along the whole road.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ordering_notes.h"
#include "model/controls.h"
#include "model/outputs.h"
#include "model/interfaces.h"

namespace koordel::model {

// A pane's text: the bytes a save writes, CR LF between lines, a line end after the
// last line only where the text has one.
class PaneText {
 public:
  const Text& bytes() const { return bytes_; }
  void clear() { set(empty()); }
  void fill(Text bytes) { set(std::move(bytes)); }
  // Appends lines; each ends with a line end.
  void appendLines(const std::vector<std::string>& lines);
  // Changes with every change of the text, so a window lays it out only when needed.
  std::uint64_t version() const { return version_; }
  // The same bytes, kept aside by an engine (Engine::keptAside); the version stays,
  // since the text does.
  void keep(Text kept);
  // Kept in a file, or on its way there, since it was last filled.
  bool kept() const { return kept_; }

 private:
  static Text empty();
  void set(Text bytes);

  Text bytes_ = empty();
  std::uint64_t version_ = 0;
  bool kept_ = false;
};

class Window {
 public:
  // The window as it opens: the panes with their help texts.
  Window(Files& files, User& user, Engine& engine);

  // ---- What a window shows.
  const PaneText& pane(Side side);
  // The pane's text as the model holds it, without asking for what was typed there.
  const PaneText& paneAsHeld(Side side) const { return panes_[index(side)]; }
  const std::string& fileName(Side side) const { return fileNames_[index(side)]; }
  bool enabled(const Action& a) const { return states_.enabled(a); }
  bool enabled(std::string_view control) const { return states_.enabled(control); }
  // What the last ordering did to the names, as its total lines say it.
  const OrderingReport& orderingReport() const { return ordering_; }
  // The list a pane shows, as the documents of the pane are made of it: the file that
  // holds it (the chosen file once loaded, the test list once written, a working list
  // once ordered or converted) and the name it goes by (the chosen file's, the test
  // list's, the converted list's); both empty while the pane shows no list.
  struct PaneList {
    std::string file;
    std::string name;
  };
  const PaneList& paneList(Side side) const { return paneLists_[index(side)]; }
  // The conversion that made the right pane's list; none before the first.
  std::optional<Conversion> lastConversion() const { return lastConversion_; }

  // Once an action is done, a pane text of `largePane` bytes or more is kept by the
  // engine (Engine::keptAside) in a file at the path that `scratch` gives for a name (in
  // a private scratch folder of the window's own) rather than in memory: a list of a
  // million points is some 45 MB a pane, which the next action would hold besides all
  // it makes. Without a call, the panes stay in memory.
  void keepLargePanesIn(std::function<std::string(std::string_view name)> scratch,
                        std::size_t largePane = std::size_t{8} << 20) {
    scratch_ = std::move(scratch);
    largePane_ = largePane;
  }

  // ---- What a window forwards.
  // The top field's text changed, typed or chosen in its dialog.
  void setChosenName(std::string text);
  // The same for a text as the user typed or pasted it: a name in double quotes, as
  // Explorer copies a path, is the name inside them (quotedName), unless a file is
  // named with the quotes.
  void setTypedName(const std::string& text);
  // The user typed in a pane; its text is asked for when an action needs it.
  void paneTyped(Side side) { typed_[index(side)] = true; }
  // A click by the user: the action runs whether its button is enabled or not, and a
  // failure goes to the top-level error handler.
  void press(const Action& a);

  // ---- The actions. Calling one is a click in code: it runs whether the button is
  // enabled or not, and a failure passes on to the caller.
  void run(const Action& a);
  void fileNameChanged();
  void load();
  void order();
  void convert(const Direction& d);
  // Saves the list of the pane on `side` as `format` under the side's field's name with
  // the format's suffix.
  void save(Format format, Side side);
  void writeTestList();
  void exit();

 private:
  static std::size_t index(Side side) { return side == Side::Left ? 0 : 1; }
  PaneText& paneText(Side side);
  // True when `name` is one of the working lists, by name or as a file.
  bool isWorkingList(const std::string& name);
  void saveText(Side side, const std::string& output, const Action& done);
  void exportThroughPane(Side side, const std::string& output, ExportFormat writer, const Action& done,
                         bool refillWithList);
  [[noreturn]] void endProgram(int code);
  void keepLargePanes();
  // True when the chosen file, `loaded`, is a list that ordering wrote from its backup
  // copy, as this window knows or the record of that backup says: the backup then holds
  // the catalogue as the user gave it, and stays.
  bool backupStays(const std::string& chosen, const std::string& backup, const Text& loaded);
  bool backupHolds(const std::string& backup, const Text& loaded);
  // Saves the ordered list over the chosen file and records it as made from the backup.
  void saveOrderedList(const std::string& chosen, const Text& list);
  void noteList(const std::string& backup, const Files::Saved& saved) noexcept;

  Files& files_;
  User& user_;
  Engine& engine_;
  std::array<PaneText, 2> panes_;
  std::array<std::string, 2> fileNames_;
  std::array<bool, 2> typed_{};
  std::array<PaneList, 2> paneLists_;
  std::optional<Conversion> lastConversion_;
  ButtonStates states_;
  std::function<std::string(std::string_view)> scratch_;
  std::size_t largePane_ = 0;  // the least a pane kept in a file holds
  std::uint64_t paneFiles_ = 0;  // made so far, for their names
  // The ordered list last saved over a chosen file, and that file's name.
  std::string orderedName_;
  Text orderedList_;
  OrderingReport ordering_;
};

}  // namespace koordel::model
