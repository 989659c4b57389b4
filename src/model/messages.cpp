/*
 * Builds the texts that take a value at run time: startup refusals and notices, the wording of a
 * failure, and the command-line help and version. A Failure is worded in two ways. windowMessage()
 * gives short runtime-style English, while documentFault() gives a Russian clause that explains
 * the cause and may look behind the failure's kind to its system error. Both test for a more
 * specific failure class before they switch on the kind, because that class carries details the
 * kind lacks. Nothing here keeps state or shows anything; the functions return strings.
 */
#include "model/messages.h"

#include <cstdint>
#include <cstdio>

#include "files/descriptor.h"
#include "files/failure.h"
#include "model/local_files.h"

namespace koordel::model {

namespace {

// "1 ГиБ", "512 МиБ": a limit as the user reads it.
std::string sizeWords(std::uint64_t bytes) {
  // The units are binary, so the largest pane file, 1 << 30 bytes, reads as "1 ГиБ".
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // GiB is used only for whole multiples, so no fraction is dropped there: 1536 MiB stays "1536
  // МиБ". Below that step the division does round down, and 1.5 MiB reads as "1 МиБ".
  if (bytes >= 1024 * kMiB && bytes % (1024 * kMiB) == 0) return std::to_string(bytes / (1024 * kMiB)) + " ГиБ";
  if (bytes >= kMiB) return std::to_string(bytes / kMiB) + " МиБ";
  return std::to_string(bytes) + " байт";
}

// A file that a pane does not take, though it could be opened: the runtime's words
// first, as for any file that a pane cannot load, then why, since no system error says
// it.
std::string refusalWords(const RefusedFile& f) {
  // A file to be written that keeps no bytes as a file does: the runtime's words, then why.
  if (f.kind() == FailureKind::UnableToCreate)
    return "Unable to create file \"" + f.path() + "\": это не обычный файл, а канал, сокет или диск";
  const std::string opening = "Unable to open file \"" + f.path() + "\"";
  switch (f.why()) {
    case RefusedFile::Why::NotAFile:
      return opening + ": это не файл с точками, а устройство, канал или сокет";
    case RefusedFile::Why::TooLarge:
      // The limit is taken from the failure itself, so the number shown is the one the failure
      // carries.
      return opening + ": файл больше " + sizeWords(f.limit()) +
             ", столько окно не вмещает; такой каталог обработает koordel-batch";
    // A folder gets the bare runtime words, with no reason after them.
    case RefusedFile::Why::Folder:
      break;
  }
  return opening;
}

}  // namespace

// startWindow() picks this wording when the lock names no other host. The working lists' names are
// spelled out in the text, so renaming those files means changing these strings too.
std::string msg::folderInUse(const std::string& folder) {
  return "В папке " + folder +
         " уже работает другое окно Koordel: рабочие файлы Lorvek_vsp_In.txt и Lorvek_vsp_Out.txt заняты им. "
         "Закройте то окно или запустите программу из другой папки.";
}

// Unlike folderInUse(), this tells the user how to get past a lock that a vanished window left
// behind. The file to delete is named from kWorkingListsLock, so the advice follows the constant.
std::string msg::folderInUseOnHost(const std::string& folder, const std::string& host) {
  return "В папке " + folder + " уже работает окно Koordel на компьютере " + host +
         ": рабочие файлы Lorvek_vsp_In.txt и Lorvek_vsp_Out.txt заняты им. "
         "Закройте то окно или запустите программу из другой папки. "
         "Если того окна уже нет, удалите в этой папке файл " + std::string(kWorkingListsLock) + ".";
}

// A warning rather than a refusal: startWindow() passes it to `warn` and goes on, so the text has
// to ask the user not to open a second window.
std::string msg::folderNotTaken(const std::string& folder) {
  return "Папку " + folder + " не удалось занять для этого окна: её файловая система не поддерживает блокировки, "
         "а файл " + std::string(kWorkingListsLock) + " в ней создать нельзя. "
         "Второе окно Koordel в этой папке не будет остановлено, и окна испортят друг другу рабочие файлы "
         "Lorvek_vsp_In.txt и Lorvek_vsp_Out.txt: не запускайте в ней второе окно.";
}

std::string msg::writeBrokenOffAndRestored(const std::string& file, const std::string& backup) {
  return "Запись файла " + file + " была прервана. Файл восстановлен из резервной копии " + backup + ".";
}

// Used when the interrupted write has an empty restoredFrom, so the text promises nothing about
// the file's content.
std::string msg::writeBrokenOff(const std::string& file) {
  return "Запись файла " + file + " была прервана. Файл может быть неполным: проверьте его.";
}

std::string windowMessage(const Failure& f) {
  // This comes before the switch, which knows only the kind and would lose the reason for the
  // refusal.
  if (const auto* refused = dynamic_cast<const RefusedFile*>(&f)) return refusalWords(*refused);
  switch (f.kind()) {
    case FailureKind::FileNotFound:
      return "File not found";
    case FailureKind::InvalidFilename:
      return "Invalid filename";
    case FailureKind::AccessDenied:
      return "Access denied";
    case FailureKind::TooManyOpenFiles:
      return "Too many open files";
    case FailureKind::DiskFull:
      return "Disk Full";
    case FailureKind::InvalidInput:
      return "Invalid input";
    case FailureKind::UnableToOpen:
      return "Unable to open file \"" + f.path() + "\"";
    case FailureKind::UnableToCreate:
      return "Unable to create file \"" + f.path() + "\"";
    case FailureKind::UnableToWrite:
      return "Unable to write to file \"" + f.path() + "\"";
    case FailureKind::ChangedWhileRead:
      // Not one of the runtime's own messages: another program changed the catalogue
      // while it was being ordered, and it is left as that program made it.
      return "File \"" + f.path() + "\" was changed by another program while it was read; it is left as it is";
    case FailureKind::Unknown:
      break;
  }
  // The error code in at least three digits.
  char text[48];
  // Precision 3 pads with zeros, so 5 gives "005", while 1234 is printed in full. The fixed words
  // take 25 characters and a 32-bit int at most 11, so the text fits the buffer with its
  // terminating zero.
  std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", f.systemError());
  return text;
}

// Returns a clause without a capital or a full stop, because documentNotSaved() sets it in the
// middle of a sentence and adds the stop itself.
std::string documentFault(const Failure& f) {
  if (const auto* bad = dynamic_cast<const InvalidInput*>(&f))
    return "в строке " + std::to_string(bad->line()) + " списка не читается число" +
           (bad->token().empty() ? std::string() : " «" + bad->token() + "»");
  // A file that could not be made says no more than that by its kind; its system error
  // tells why.
  FailureKind kind = f.kind();
  // Only these three kinds are open to a second look. A kind that already names its cause keeps
  // it, so a FileNotFound from reading is still worded as a file that could not be read.
  const bool vague = kind == FailureKind::UnableToCreate || kind == FailureKind::UnableToWrite ||
                     kind == FailureKind::Unknown;
  // Zero means there is no system error to learn from, and the kind stands as it is.
  if (vague && f.systemError() != 0) {
    const FailureKind told = kindOfSystemError(f.systemError(), f.path());
    // When a file is being written, "not found" points at the folder in its path, so it becomes
    // InvalidFilename and reads "нет такой папки"; left as FileNotFound it would claim that a read
    // failed. An UnableToCreate whose error maps to DiskFull reads "на диске нет места". If the
    // error maps to Unknown, the first kind is kept.
    if (told != FailureKind::Unknown) kind = told == FailureKind::FileNotFound ? FailureKind::InvalidFilename : told;
  }
  switch (kind) {
    case FailureKind::FileNotFound:
    case FailureKind::UnableToOpen:
      return "не удалось прочитать файл " + f.path();
    case FailureKind::InvalidFilename:
      return "нет такой папки";
    case FailureKind::AccessDenied:
      return "нет доступа к папке или файлу, или файл занят другой программой";
    case FailureKind::TooManyOpenFiles:
      return "в системе не осталось свободных дескрипторов файлов";
    case FailureKind::DiskFull:
      return "на диске нет места";
    case FailureKind::UnableToCreate:
    case FailureKind::UnableToWrite:
      return "файл не удалось записать";
    case FailureKind::ChangedWhileRead:
      return "другая программа изменила файл " + f.path() + ", пока он читался";
    // An InvalidInput kind gets here only if the object is not of the InvalidInput class, which
    // was answered at the top with its line and token.
    case FailureKind::InvalidInput:
    case FailureKind::Unknown:
      break;
  }
  return "ошибка системы " + std::to_string(f.systemError());
}

// `why` goes between a colon and a full stop, so it must be a clause without its own final stop.
std::string msg::documentNotSaved(const std::string& file, const std::string& why) {
  return "Файл " + file + " не сохранён: " + why + ". Прежний файл, если он был, не изменён.";
}

// Like coordinateTooLarge(), this yields a clause that fits the `why` of documentNotSaved(); the
// reason goes in brackets as it came.
std::string msg::mapNotWritten(const std::string& reason) {
  return "файл для карты не удалось записать (" + reason + ")";
}

std::string msg::coordinateTooLarge(long line) {
  return "в строке " + std::to_string(line) + " списка координата больше, чем бывает у участка";
}

std::string errorBoxText(const std::string& message) {
  // Only a full stop counts as an ending: "Disk Full" becomes "Disk Full.", a message that ends in
  // "." stays as it is, and an empty one becomes a lone ".". The emptiness test must come first,
  // since back() on an empty string is undefined.
  const bool stopped = !message.empty() && message.back() == '.';
  return message + (stopped ? "" : ".") +
         "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";
}

}  // namespace koordel::model

namespace koordel::model::msg {

std::string workFolder(const std::string& folder) { return "Рабочая папка: " + folder; }

// Each platform's branch supplies its own folder paragraph and exit statuses. The closing
// semicolon sits inside the last #ifdef, so both of its branches must end the statement.
std::string windowHelp() {
  return "Usage: koordel [FILE]\n"
         "\n"
         "Opens the Koordel window: it orders a survey point catalogue, converts it\n"
         "between the Chelyabinsk city system and MSK 74 zone 2, and saves it as TXT,\n"
         "AKT (MapCAD), CSV and DXF. FILE, when given, goes into the window's top field\n"
         "as if typed there.\n"
         "\n"
         "The window works in the folder it is started in: its working lists\n"
         "Lorvek_vsp_In.txt and Lorvek_vsp_Out.txt and the test list TEST_CKChel.txt\n"
#ifdef _WIN32
         "are written there. Started in the user's folder (%USERPROFILE%), it works in\n"
         "Documents\\Koordel instead, made at the first start, and names that folder at\n"
         "the foot of the window.\n"
#else
         "are written there. Started in the home folder, as a desktop's menu starts it,\n"
         "it works in ~/Koordel instead, made at the first start, and names that folder\n"
         "at the foot of the window.\n"
#endif
         "\n"
         "Options:\n"
         "  -h, --help     this help\n"
         "  -V, --version  the version\n"
         "  --             ends the options: a FILE whose name begins with \"-\" goes\n"
         "                 after it, as in: koordel -- -e.txt\n"
         "\n"
#ifdef _WIN32
         "koordel-batch does the same work on the command line, without a window.\n"
         "\n"
         "Exit status: 0 when the window ends, 2 for a usage error.\n";
#else
         "Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) no window can\n"
         "open; koordel-batch does the same work on the command line.\n"
         "\n"
         "Exit status: 0 when the window ends, 1 without a display, 2 for a usage error.\n";
#endif
}

// KOORDEL_VERSION must expand to a string literal, since it is joined to its neighbours at compile
// time.
std::string windowVersion() { return "koordel " KOORDEL_VERSION "\n"; }

std::string noDisplay() {
  return "koordel: the window needs a display, and there is none: DISPLAY (X11) or\n"
         "WAYLAND_DISPLAY (Wayland) is not set. Without a window, koordel-batch orders,\n"
         "converts and exports catalogues: see koordel-batch --help.\n";
}

// The newline after `problem` is added here, so the caller passes it without one.
std::string wrongCommandLine(const std::string& problem) {
  return "koordel: " + problem + "\nTry 'koordel --help' for more information.\n";
}

}  // namespace koordel::model::msg
