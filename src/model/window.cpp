#include "model/window.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <optional>
#include <vector>

#include "files/digest.h"
#include "files/failure.h"
#include "files/records.h"
#include "formats/test_list.h"
#include "model/messages.h"
#include "model/pane_texts.h"
#include "model/total.h"

namespace koordel::model {

namespace {

// Leaves the running action at once; the program then ends with the code.
struct ProgramEnd {
  int code;
};

constexpr std::string_view kLineEnd = "\r\n";


// The panes as the window opens.
Text linesOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append(kLineEnd);
  return Text(std::move(text));
}

}  // namespace

Text PaneText::empty() {
  static const Text none(std::string{});
  return none;
}

void PaneText::set(Text bytes) {
  bytes_ = std::move(bytes);
  kept_ = false;
  ++version_;
}

void PaneText::keep(Text kept) {
  bytes_ = std::move(kept);
  kept_ = true;
}

void PaneText::appendLines(const std::vector<std::string>& lines) {
  std::string tail;
  // A last line without its line end gets one first, so that the new lines stand alone.
  if (!bytes_.endsWith(kLineEnd) && !bytes_.view().empty()) tail += kLineEnd;
  for (std::string_view line : lines) tail.append(line).append(kLineEnd);
  // The lines go after the text as it is: a list of millions of points is not copied.
  set(bytes_.followedBy(std::move(tail)));
}

Window::Window(Files& files, User& user, Engine& engine) : files_(files), user_(user), engine_(engine) {
  panes_[0].fill(linesOf(memo1InitialLines()));
  panes_[1].fill(linesOf(memo2InitialLines()));
}

PaneText& Window::paneText(Side side) {
  const std::size_t i = index(side);
  if (typed_[i]) {
    typed_[i] = false;
    panes_[i].fill(Text(user_.typedText(side)));
  }
  return panes_[i];
}

const PaneText& Window::pane(Side side) { return paneText(side); }

void Window::setChosenName(std::string text) {
  fileNames_[index(Side::Left)] = std::move(text);
  // Only sets two buttons, so it needs neither the busy state nor the error handler.
  fileNameChanged();
}

void Window::setTypedName(const std::string& text) {
  const std::optional<std::string_view> inside = quotedName(text);
  setChosenName(inside && !files_.exists(text) ? std::string(*inside) : text);
}

void Window::press(const Action& a) {
  std::optional<int> end;
  std::optional<std::string> failure;
  bool outOfMemory = false;
  user_.busy(true);
  try {
    run(a);
  } catch (const ProgramEnd& e) {
    end = e.code;
  } catch (const Failure& f) {
    failure = windowMessage(f);
  } catch (const std::bad_alloc&) {
    // Not the error box, which offers to go on at the risk of the data: nothing is at
    // risk, the action only stopped.
    outOfMemory = true;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!end) keepLargePanes();
  user_.busy(false);
  if (outOfMemory) user_.message(msg::kOutOfMemory);
  if (failure && !user_.errorBox(*failure)) end = 0;
  if (end) user_.endProgram(*end);
}

void Window::run(const Action& a) {
  switch (a.kind) {
    case Action::Kind::FileNameChange:
      return fileNameChanged();
    case Action::Kind::Load:
      return load();
    case Action::Kind::Order:
      return order();
    case Action::Kind::Convert:
      return convert(directionOf(a.conversion));
    case Action::Kind::Save:
      return save(a.format, a.side);
    case Action::Kind::TestList:
      return writeTestList();
    case Action::Kind::Exit:
      return exit();
  }
}

void Window::endProgram(int code) { throw ProgramEnd{code}; }

void Window::keepLargePanes() {
  if (!scratch_) return;
  for (PaneText& pane : panes_) {
    if (pane.kept() || !pane.bytes().made() || pane.bytes().view().size() < largePane_) continue;
    try {
      pane.keep(engine_.keptAside(pane.bytes(), scratch_("pane-" + std::to_string(++paneFiles_))));
    } catch (const std::exception&) {
      // No scratch folder to be had: the pane stays in memory.
    }
  }
}

void Window::fileNameChanged() { states_.apply(Action::fileNameChange()); }

bool Window::isWorkingList(const std::string& name) {
  if (name == kWorkingIn || name == kWorkingOut) return true;
  // The same file under another name, or through a link.
  const std::optional<FileStamp> chosen = files_.stamp(name);
  if (!chosen) return false;
  for (const char* list : {kWorkingIn, kWorkingOut}) {
    const std::optional<FileStamp> working = files_.stamp(list);
    if (working && working->sameFileAs(*chosen)) return true;
  }
  return false;
}

void Window::load() {
  const std::string chosen = fileName(Side::Left);
  if (chosen.empty()) {
    user_.message(msg::kChooseFile);
    user_.focusFileName();
    return;
  }
  // Ordering would write the working list over the catalogue, and a second press wipe
  // its backup: the window takes no working list as the catalogue.
  if (isWorkingList(chosen)) {
    user_.message(msg::kWorkingListChosen);
    user_.focusFileName();
    return;
  }
  PaneText& left = paneText(Side::Left);
  left.clear();
  paneLists_[index(Side::Left)] = {};
  left.fill(files_.readForPane(chosen));
  paneLists_[index(Side::Left)] = {chosen, chosen};
  // The backup holds the catalogue as the user last gave it: a list that ordering wrote
  // from it leaves it as it is, anything else is a new catalogue.
  const std::string backup = backupOf(chosen);
  if (!backupStays(chosen, backup, left.bytes()) && !backupHolds(backup, left.bytes()))
    files_.save(backup, left.bytes());
  states_.apply(Action::load());
}

// Not guessed from the bytes: each ordering turns the words of a name round again, and
// a name cut to its 8 bytes may keep a blank at its end, so the lists that ordering
// makes of its own lists wander off, and none of them tells its catalogue.
bool Window::backupStays(const std::string& chosen, const std::string& backup, const Text& loaded) {
  if (!files_.exists(backup)) return false;
  // Saved here and not read from its file since.
  if (chosen == orderedName_ && loaded.sameAs(orderedList_)) return true;
  const std::optional<FileStamp> backupFile = files_.stamp(backup), file = files_.stamp(chosen);
  if (!backupFile || !file) return false;
  const std::optional<ListRecord> record = readListRecord(*backupFile);
  if (!record || record->backupSize != static_cast<std::uint64_t>(backupFile->size)) return false;
  if (!record->wrote(*file, [&] { return files_.digestOf(chosen); })) return false;
  return files_.digestOf(backup) == record->backup;
}

// A backup that holds the loaded bytes already is left as it is: writing them again,
// synced, would change nothing but its time, and costs a press on a large catalogue as
// much as its ordering. Its digest is known from the last write; a replacement of the
// catalogue syncs the backup before it begins.
bool Window::backupHolds(const std::string& backup, const Text& loaded) {
  const std::optional<FileStamp> file = files_.stamp(backup);
  if (!file || static_cast<std::uint64_t>(file->size) != loaded.view().size()) return false;
  const std::optional<Digest> digest = files_.digestOf(backup);
  return digest && *digest == koordel::digestOf(loaded.view());
}

void Window::saveOrderedList(const std::string& chosen, const Text& list) {
  files_.saveMadeFrom(chosen, list, backupOf(chosen),
                      [this, backup = backupOf(chosen)](const Files::Saved& saved) { noteList(backup, saved); });
  orderedName_ = chosen;
  orderedList_ = list;
}

void Window::noteList(const std::string& backup, const Files::Saved& saved) noexcept {
  try {
    const std::optional<FileStamp> backupFile = files_.stamp(backup);
    const std::optional<Digest> digest = files_.digestOf(backup);
    if (!backupFile || !digest) return;
    const auto size = static_cast<std::uint64_t>(backupFile->size);
    ListRecord record = readListRecord(*backupFile).value_or(ListRecord{});
    // A record of what the backup held before is of no more use.
    if (record.backup != *digest || record.backupSize != size) record = ListRecord{size, *digest, {}};
    record.note(saved.size, saved.digest, saved.stamp);
    writeListRecord(*backupFile, record);
  } catch (const std::exception&) {
    // Nothing noted: the next load takes the list for a new catalogue, as a list that
    // another program wrote.
  }
}

void Window::order() {
  load();
  const std::string chosen = fileName(Side::Left);
  if (chosen.empty()) {
    user_.message(msg::kChooseFileToOrder);
    user_.focusFileName();
    return;
  }
  if (isWorkingList(chosen)) return;  // loading has said so
  // Another program may change the catalogue while it is ordered: then it is not
  // replaced, and the window says so once the ordering is shown.
  const std::optional<FileStamp> before = files_.stamp(chosen);
  files_.copy(chosen, kWorkingIn);
  const bool changedWhileCopied = files_.stamp(chosen) != before;
  if (!files_.exists(kWorkingIn)) {
    user_.message(msg::kNoWorkingList);
    return;
  }
  PaneText& left = paneText(Side::Left);
  left.clear();
  paneLists_[index(Side::Left)] = {};
  // A line that does not read stops the last pass, but the completion still runs: the
  // lines before it are shown and the buttons set; the failure is reported after that.
  const Engine::Ordered ordered = engine_.order(files_, kWorkingIn);
  left.fill(files_.readForPane(kWorkingIn));
  paneLists_[index(Side::Left)] = {kWorkingIn, chosen};
  // Equal names are looked for in the list as the pane holds it, streamed, not held twice.
  ordering_ = reportOf(ordered.notes, [&left](ByteSink& names) { left.bytes().writeTo(names); });
  // The chosen file is replaced only by a complete ordered list of what it holds; after
  // a failure it keeps the user's catalogue.
  const bool changed = changedWhileCopied || files_.stamp(chosen) != before;
  if (!ordered.lastPassFailure && !changed) saveOrderedList(chosen, left.bytes());
  left.appendLines(totalLines(ordered.count, ordering_));
  states_.apply(Action::order());
  if (ordered.lastPassFailure) std::rethrow_exception(ordered.lastPassFailure);
  if (changed) throw Failure(FailureKind::ChangedWhileRead, chosen);
}

void Window::convert(const Direction& d) {
  order();
  if (isWorkingList(fileName(Side::Left))) return;  // nothing was loaded or ordered
  fileNames_[index(Side::Right)] = convertedOf(fileName(Side::Left), d);
  if (!files_.exists(kWorkingIn)) {
    user_.message(msg::kNoWorkingListToConvert);
    endProgram(0);
  }
  // The ordered list goes to its file before the converted one comes: the two are not
  // held in memory at once.
  keepLargePanes();
  engine_.convert(files_, kWorkingIn, kWorkingOut, *d.transform);
  PaneText& right = paneText(Side::Right);
  right.clear();
  paneLists_[index(Side::Right)] = {};
  right.fill(files_.readForPane(kWorkingOut));
  paneLists_[index(Side::Right)] = {kWorkingOut, fileName(Side::Right)};
  lastConversion_ = d.id;
  states_.apply(Action::convert(d.id));
}

void Window::save(Format format, Side side) {
  const FormatEntry& f = entryOf(format);
  const std::string output = outputOf(fileName(side), format);
  const Action done = Action::save(format, side);
  switch (f.made) {
    case Made::PaneText:
      return saveText(side, output, done);
    case Made::ListExport:
      return exportThroughPane(side, output, *f.writer, done, f.paneShowsListAfter);
    case Made::Workbook:
    case Made::Document:
    case Made::OnMap:
      break;
  }
  throw std::logic_error("the window has no button for " + std::string(f.word));
}

// The pane's text as it is, what the user typed in it included.
void Window::saveText(Side side, const std::string& output, const Action& done) {
  files_.save(output, paneText(side).bytes());
  user_.message(msg::kSeeFile + output);
  states_.apply(done);
}

// An export goes through its pane: the working list fills the pane, the export of the
// pane's text fills it, and the pane is saved under the output name. A drawing is no
// text to read, so the pane shows the list again.
void Window::exportThroughPane(Side side, const std::string& output, ExportFormat writer, const Action& done,
                               bool refillWithList) {
  const char* list = side == Side::Left ? kWorkingIn : kWorkingOut;
  PaneText& pane = paneText(side);
  pane.clear();
  pane.fill(files_.readForPane(list));
  pane.fill(engine_.exportOf(writer, pane.bytes()));
  states_.apply(done);
  files_.save(output, pane.bytes());
  // The export goes before the list comes back: a drawing is several times its list.
  if (refillWithList) {
    pane.clear();
    pane.fill(files_.readForPane(list));
  } else if (pane.bytes().stream()) {
    // Made as it was written, the export is in its file alone: the pane shows it from
    // there rather than making it again.
    pane.clear();
    pane.fill(files_.bytesOf(output));
  }
  user_.message(msg::kSeeFile + output);
}

void Window::writeTestList() {
  PaneText& left = paneText(Side::Left);
  left.clear();
  left.fill(linesOf(testListLines()));
  paneLists_[index(Side::Left)] = {};
  files_.save(kTestList, left.bytes());
  paneLists_[index(Side::Left)] = {kTestList, kTestList};
  user_.message(msg::kTestListWritten);
}

void Window::exit() {
  if (files_.exists(kWorkingIn)) files_.erase(kWorkingIn);
  if (files_.exists(kWorkingOut)) files_.erase(kWorkingOut);
  endProgram(0);
}

}  // namespace koordel::model
