// The notes in the user's state folder: their files, their text, and what the next start
// does with the writes in place that an ended run broke off. The system's own parts are
// in records_posix.cpp and records_win.cpp.
#include "files/records.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "files/cleanup.h"
#include "files/failure.h"
#include "files/files.h"
#include "files/lock.h"
#include "files/records_parts.h"
#include "files/replace.h"
#include "files/replace_parts.h"

namespace koordel {

namespace {

namespace fs = std::filesystem;

// Names inside the program are UTF-8, on Windows too.
fs::path fsPath(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }
std::string fromFs(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

constexpr const char* kListsFolder = "lists";
constexpr const char* kWritingFolder = "writing";
constexpr const char* kListsHeader = "koordel lists 1";
constexpr const char* kWritingHeader = "koordel writing 1";
// The lists noted of one backup: the latest, the one before (a crash while the next
// took its place), and a few more.
constexpr std::size_t kListsKept = 4;
// Records of backups beyond this many go, the oldest first: each is some hundred bytes,
// and a backup that was not read for so long is most likely gone.
constexpr std::size_t kRecordsKept = 500;

// The folder `kind` of this program's state folder, made when missing; empty when there
// is none to be had.
std::string stateFolderFor(const char* kind) {
  const std::string home = records::stateHome();
  if (home.empty()) return {};
  const std::string own = home + "/koordel";
  const std::string folder = own + "/" + kind;
  std::error_code error;
  fs::create_directories(fsPath(folder), error);
  if (!fs::is_directory(fsPath(folder), error)) return {};
  // Which files the user works on is the user's own business.
  fs::permissions(fsPath(own), fs::perms::owner_all, fs::perm_options::replace, error);
  fs::permissions(fsPath(folder), fs::perms::owner_all, fs::perm_options::replace, error);
  return folder;
}

std::string keyOf(const FileStamp& file) {
  std::ostringstream s;
  s << std::hex << file.device << '-' << file.inode;
  return s.str();
}

std::string hexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::optional<std::string> bytesOfHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (error != std::errc() || end != hex.data() + i + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// The words of a note's line.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

template <typename T>
bool numberOf(std::string_view word, T& value, int base = 10) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return error == std::errc() && end == word.data() + word.size();
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A note written, or not.
struct Written {
  bool ok = false;
  FileStamp file;      // the note's file
  AdvisoryLock lock;   // on it, when asked for
};

// Writes `text` as the note `path`: a new file beside it, synced, renamed over it, the
// folder synced. With `lock`, the new file is locked before it takes the name, so that
// no other process finds it unlocked. Where it cannot be written, the old note, if any,
// stays.
Written writeNote(const std::string& path, std::string_view text, bool lock) {
  Written w;
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = path.substr(0, slash);
  const std::string stem = folder + "/." + path.substr(slash + 1) + "." + kTemporaryTag + records::processId() + "-";
  Fd fd;
  std::string temp;
  Temporary mark = makeTemporary(stem, false, [&](const std::string& name) {
    fd = records::createNew(name);
    return static_cast<bool>(fd);
  }, temp);
  if (!fd) return w;
  if (lock) w.lock = AdvisoryLock::lockDescriptor(fd.get(), std::chrono::milliseconds(0));
  const std::optional<FileStamp> file = stampOfDescriptor(fd.get());
  const bool ok = file && writeAll(fd.get(), text.data(), text.size()) && replacing::syncToDisk(fd.get()) &&
                  (!lock || w.lock.held());
  // Closed first: Windows renames no open file over another. The lock has a descriptor
  // of its own.
  fd.close();
  if (!ok || !replacing::putInPlace(temp, path)) {
    replacing::eraseNew(temp);
    return Written();
  }
  mark.forget();
  records::syncFolder(folder);
  w.ok = true;
  w.file = *file;
  return w;
}

// True while `path` names the file `file`.
bool stillNames(const std::string& path, const FileStamp& file) {
  const std::optional<FileStamp> named = stampOf(path);
  return named && named->sameFileAs(file);
}

std::optional<std::string> readNote(const std::string& path) {
  try {
    return readWholeFile(path, 1 << 16);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

void eraseNote(const std::string& path) {
  std::error_code error;
  fs::remove(fsPath(path), error);
}

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(fsPath(path), error);
  return error ? path : fromFs(absolute);
}

}  // namespace

// ---- The ordered lists written from a backup copy.

bool ListRecord::wrote(const FileStamp& file, const std::function<std::optional<Digest>()>& digest) const {
  std::optional<std::optional<Digest>> got;
  for (const List& l : lists) {
    if (static_cast<std::int64_t>(l.size) != file.size || (l.file && !l.file->sameFileAs(file))) continue;
    if (!got) got = digest();
    if (*got && **got == l.digest) return true;
  }
  return false;
}

void ListRecord::note(std::uint64_t size, Digest digest, const std::optional<FileStamp>& file) {
  std::erase_if(lists, [&](const List& l) {
    // The same bytes about to be placed, and whatever that file held before.
    return (!l.file && l.size == size && l.digest == digest) || (file && l.file && l.file->sameFileAs(*file));
  });
  List list{std::nullopt, size, digest};
  if (file) list.file = FileStamp{.device = file->device, .inode = file->inode};
  lists.push_back(list);
  if (lists.size() > kListsKept) lists.erase(lists.begin(), lists.end() - kListsKept);
}

std::optional<ListRecord> readListRecord(const FileStamp& backup) {
  const std::string folder = stateFolderFor(kListsFolder);
  if (folder.empty()) return std::nullopt;
  const std::optional<std::string> text = readNote(folder + "/" + keyOf(backup));
  if (!text) return std::nullopt;
  const std::vector<std::string_view> lines = linesOf(*text);
  if (lines.size() < 2 || lines[0] != kListsHeader) return std::nullopt;
  ListRecord record;
  const std::vector<std::string_view> head = wordsOf(lines[1]);
  if (head.size() != 3 || head[0] != "backup" || !numberOf(head[1], record.backupSize) ||
      !numberOf(head[2], record.backup, 16))
    return std::nullopt;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string_view> w = wordsOf(lines[i]);
    ListRecord::List list;
    if (w.size() != 5 || w[0] != "list" || !numberOf(w[3], list.size) || !numberOf(w[4], list.digest, 16))
      return std::nullopt;
    if (w[1] != "-") {
      FileStamp file;
      if (!numberOf(w[1], file.device, 16) || !numberOf(w[2], file.inode, 16)) return std::nullopt;
      list.file = file;
    }
    record.lists.push_back(list);
  }
  return record;
}

bool writeListRecord(const FileStamp& backup, const ListRecord& record) {
  const std::string folder = stateFolderFor(kListsFolder);
  if (folder.empty()) return false;
  std::ostringstream text;
  text << kListsHeader << '\n' << "backup " << record.backupSize << ' ' << std::hex << record.backup << '\n';
  for (const ListRecord::List& l : record.lists) {
    text << "list ";
    if (l.file) text << l.file->device << ' ' << l.file->inode;
    else text << "- -";
    text << ' ' << std::dec << l.size << ' ' << std::hex << l.digest << '\n';
  }
  return writeNote(folder + "/" + keyOf(backup), text.str(), false).ok;
}

// ---- Writes in place.

namespace {

struct WritingNote {
  FileStamp file;
  std::uint64_t size = 0;
  Digest digest = 0;
  std::string path;
  std::optional<RestoreSource> from;
  std::optional<Digest> before;
};

std::string textOf(const WritingNote& n) {
  std::ostringstream text;
  text << kWritingHeader << '\n'
       << "file " << std::hex << n.file.device << ' ' << n.file.inode << '\n'
       << "new " << std::dec << n.size << ' ' << std::hex << n.digest << '\n'
       << "path " << hexOf(n.path) << '\n';
  text << "backup ";
  if (n.from) text << n.from->digest << ' ' << hexOf(n.from->path) << '\n';
  else text << "- -\n";
  text << "old ";
  if (n.before) text << *n.before << '\n';
  else text << "-\n";
  return text.str();
}

std::optional<WritingNote> writingNoteOf(std::string_view text) {
  const std::vector<std::string_view> lines = linesOf(text);
  if (lines.size() < 4 || lines[0] != kWritingHeader) return std::nullopt;
  WritingNote n;
  const auto file = wordsOf(lines[1]), made = wordsOf(lines[2]), path = wordsOf(lines[3]);
  if (file.size() != 3 || file[0] != "file" || !numberOf(file[1], n.file.device, 16) ||
      !numberOf(file[2], n.file.inode, 16))
    return std::nullopt;
  if (made.size() != 3 || made[0] != "new" || !numberOf(made[1], n.size) || !numberOf(made[2], n.digest, 16))
    return std::nullopt;
  std::optional<std::string> named;
  if (path.size() != 2 || path[0] != "path" || !(named = bytesOfHex(path[1]))) return std::nullopt;
  n.path = *named;
  if (lines.size() < 6) return std::nullopt;
  const auto backup = wordsOf(lines[4]), before = wordsOf(lines[5]);
  if (backup.size() != 3 || backup[0] != "backup" || before.size() != 2 || before[0] != "old") return std::nullopt;
  if (backup[1] != "-") {
    RestoreSource from;
    std::optional<std::string> at;
    if (!numberOf(backup[1], from.digest, 16) || !(at = bytesOfHex(backup[2]))) return std::nullopt;
    from.path = *at;
    n.from = from;
  }
  if (before[1] != "-") {
    Digest d = 0;
    if (!numberOf(before[1], d, 16)) return std::nullopt;
    n.before = d;
  }
  return n;
}

}  // namespace

WriteInProgress WriteInProgress::begin(const std::string& path, int fd, std::uint64_t size, Digest digest,
                                       const std::optional<RestoreSource>& from, std::optional<Digest> before) {
  WriteInProgress w;
  const std::optional<FileStamp> file = stampOfDescriptor(fd);
  const std::string folder = stateFolderFor(kWritingFolder);
  if (!file || folder.empty()) return w;
  WritingNote note{*file, size, digest, absolutePath(path), std::nullopt, before};
  if (from) note.from = RestoreSource{absolutePath(from->path), from->digest};
  const std::string at = folder + "/" + keyOf(*file);
  Written written = writeNote(at, textOf(note), true);
  if (!written.ok) return w;
  w.note_ = at;
  w.noteFile_ = written.file;
  w.lock_ = std::move(written.lock);
  return w;
}

void WriteInProgress::end() {
  if (note_.empty()) return;
  // Only while this note holds the name: a note taken since is another's.
  if (stillNames(note_, noteFile_)) eraseNote(note_);
  note_.clear();
  lock_ = AdvisoryLock();
}

namespace {

// What the next start does with a note of an ended run; true when the user is to be
// told, with `told` filled.
bool recover(const WritingNote& n, InterruptedWrite& told) {
  const std::optional<FileStamp> now = stampOf(n.path);
  // Gone, or another file in its place: not the file that was being written.
  if (!now || !now->sameFileAs(n.file)) return false;
  const std::optional<Digest> current = digestOfFile(n.path);
  // The write went through before the run ended, or had not begun.
  if (current && static_cast<std::uint64_t>(now->size) == n.size && *current == n.digest) return false;
  if (current && n.before && *current == *n.before) return false;
  told.path = n.path;
  if (!n.from) return true;
  std::string backup;
  try {
    backup = readWholeFile(n.from->path);
  } catch (const Failure&) {
    return true;
  }
  // A backup changed since holds no longer what the file held.
  if (digestOf(backup) != n.from->digest) return true;
  if (current && *current == n.from->digest) return false;  // put back already
  try {
    const std::unique_ptr<Replacement> file = replaceFile(n.path);
    file->restorableFrom(n.from->path, n.from->digest);
    file->write(backup.data(), backup.size());
    file->close();
  } catch (const Failure&) {
    return true;
  }
  told.restoredFrom = n.from->path;
  return true;
}

// Keeps the newest list records only.
void pruneListRecords() {
  const std::string folder = stateFolderFor(kListsFolder);
  if (folder.empty()) return;
  std::vector<std::pair<fs::file_time_type, fs::path>> records;
  std::error_code error;
  for (fs::directory_iterator it(fsPath(folder), error), end; !error && it != end; it.increment(error))
    records.emplace_back(it->last_write_time(error), it->path());
  if (records.size() <= kRecordsKept) return;
  std::sort(records.begin(), records.end());
  for (std::size_t i = 0; i + kRecordsKept < records.size(); ++i) fs::remove(records[i].second, error);
}

}  // namespace

std::vector<InterruptedWrite> recoverInterruptedWrites() {
  std::vector<InterruptedWrite> found;
  const std::string folder = stateFolderFor(kWritingFolder);
  if (folder.empty()) return found;
  removeLeftoversOfEndedRuns({folder, stateFolderFor(kListsFolder)});
  std::vector<std::string> notes;
  std::error_code error;
  for (fs::directory_iterator it(fsPath(folder), error), end; !error && it != end; it.increment(error)) {
    const std::string name = fromFs(it->path().filename());
    if (!name.empty() && name[0] != '.') notes.push_back(folder + "/" + name);
  }
  std::sort(notes.begin(), notes.end());
  for (const std::string& at : notes) {
    const Fd fd = openForReading(at);
    if (!fd) continue;
    // A run that is still writing holds its note.
    const AdvisoryLock lock = AdvisoryLock::lockDescriptor(fd.get(), std::chrono::milliseconds(0));
    if (!lock.held()) continue;
    const std::optional<FileStamp> held = stampOfDescriptor(fd.get());
    if (!held || !stillNames(at, *held)) continue;  // done with meanwhile
    const std::optional<std::string> text = readNote(at);
    const std::optional<WritingNote> note = text ? writingNoteOf(*text) : std::nullopt;
    InterruptedWrite told;
    if (note && recover(*note, told)) found.push_back(told);
    // A note that the putting back took in its turn is that write's own.
    if (stillNames(at, *held)) eraseNote(at);
  }
  pruneListRecords();
  return found;
}

}  // namespace koordel
