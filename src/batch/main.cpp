// koordel-batch: the window's ordering, conversion and exports from the command line,
// writing the same files byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/commands.h"
#include "batch/progress.h"
#include "batch/road_command.h"

namespace {

using namespace koordel::batch;

constexpr const char* kHelp =
    "Usage: koordel-batch road --to msk|city FILE...\n"
    "       koordel-batch order [FILE]\n"
    "       koordel-batch convert --to msk|city [FILE]\n"
    "       koordel-batch export --as csv|dxf|akt [FILE]\n"
    "\n"
    "Orders, converts and exports survey point lists exactly as the Koordel window does.\n"
    "\n"
    "Commands:\n"
    "  road      the window's whole road for each FILE, a raw list: FILE.bak (the\n"
    "            list as given), FILE replaced by its ordered list, FILE.csv and\n"
    "            FILE.dxf of the ordered list, the converted list FILE_MCK742.txt or\n"
    "            FILE_CKChel.txt, and that name with .akt, .csv and .dxf appended.\n"
    "            A file that fails is left as it was, none of its files is written,\n"
    "            and the next FILE goes on. Every file is written beside its target\n"
    "            before the first one is put in place; should putting them in place\n"
    "            fail, the message names the files that were replaced already.\n"
    "  order     a raw list in, the ordered list out.\n"
    "  convert   a raw list in; it is ordered first, as the window's conversion does;\n"
    "            the converted list out.\n"
    "  export    an ordered or converted list in, the CSV, DXF or AKT file out.\n"
    "\n"
    "order, convert and export read FILE, or standard input when FILE is missing or\n"
    "\"-\", and write standard output. Output stops short where a list fails to read.\n"
    "While long work runs, a progress line shows on standard error if it is a terminal.\n"
    "\n"
    "Options:\n"
    "  --to msk     from the Chelyabinsk city system to MSK 74 zone 2 (tag MCK742)\n"
    "  --to city    from MSK 74 zone 2 to the city system (tag CKChel)\n"
    "  --as FORMAT  csv (semicolons, for a spreadsheet), dxf (AutoCAD, release 12)\n"
    "               or akt (MapCAD coordinate file)\n"
    "  -h, --help   this help\n"
    "  --version    the version\n"
    "\n"
    "A raw list has the number of points on its first line (not read) and then one\n"
    "point per line: the name, then X, Y and Z separated by blanks or tabs. The\n"
    "decimal separator is a point.\n"
    "\n"
    "Exit status: 0 when every list went through, 1 when one failed, 2 for a usage\n"
    "error.\n";

constexpr const char* kVersion = "koordel-batch " KOORDEL_VERSION "\n";

struct Usage {
  std::string message;
};

void say(std::FILE* to, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

struct Command {
  std::string name;
  std::optional<std::string> to;
  std::optional<std::string> as;
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
};

// The value of option `name`, given as "--name VALUE" or "--name=VALUE".
std::string valueOf(const std::string& name, const std::string& arg, std::size_t& i, int argc, char** argv) {
  const std::string prefix = name + "=";
  if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  if (i + 1 >= static_cast<std::size_t>(argc)) throw Usage{"option '" + name + "' needs a value"};
  return argv[++i];
}

Command parse(int argc, char** argv) {
  Command c;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < static_cast<std::size_t>(argc); ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
      c.help = true;
    } else if (!optionsEnded && arg == "--version") {
      c.version = true;
    } else if (!optionsEnded && (arg == "--to" || arg.rfind("--to=", 0) == 0)) {
      c.to = valueOf("--to", arg, i, argc, argv);
    } else if (!optionsEnded && (arg == "--as" || arg.rfind("--as=", 0) == 0)) {
      c.as = valueOf("--as", arg, i, argc, argv);
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      throw Usage{"unknown option '" + arg + "'"};
    } else if (c.name.empty()) {
      c.name = arg;
    } else {
      c.files.push_back(arg);
    }
  }
  return c;
}

int run(const Command& c, Progress& progress) {
  static const std::vector<std::string> kCommands = {"road", "order", "convert", "export"};
  if (c.name.empty()) throw Usage{"no command given"};
  if (std::find(kCommands.begin(), kCommands.end(), c.name) == kCommands.end())
    throw Usage{"unknown command '" + c.name + "'"};
  const bool wantsTo = c.name == "road" || c.name == "convert";
  const bool wantsAs = c.name == "export";
  if (c.to && !wantsTo) throw Usage{c.name + ": unknown option '--to'"};
  if (c.as && !wantsAs) throw Usage{c.name + ": unknown option '--as'"};

  const koordel::road::Direction* direction = nullptr;
  if (wantsTo) {
    if (!c.to) throw Usage{c.name + ": the direction is missing: --to msk or --to city"};
    if (*c.to != "msk" && *c.to != "city") throw Usage{"invalid direction '" + *c.to + "': msk or city"};
    direction = *c.to == "msk" ? &koordel::road::toMsk() : &koordel::road::toCity();
  }
  std::optional<Format> format;
  if (wantsAs) {
    if (!c.as) throw Usage{"export: the format is missing: --as csv, --as dxf or --as akt"};
    if (*c.as == "csv") format = Format::Csv;
    else if (*c.as == "dxf") format = Format::Dxf;
    else if (*c.as == "akt") format = Format::Akt;
    else throw Usage{"invalid format '" + *c.as + "': csv, dxf or akt"};
  }

  if (c.name == "road") {
    if (c.files.empty()) throw Usage{"road: no FILE given"};
    return road(*direction, c.files, progress);
  }
  if (c.files.size() > 1) throw Usage{c.name + ": one FILE at most, or standard input"};
  const std::string file = c.files.empty() ? "-" : c.files.front();
  if (c.name == "order") return order(file, progress);
  if (c.name == "convert") return convert(*direction, file, progress);
  return exportAs(*format, file, progress);
}

// A closed standard descriptor would be taken by the next file opened, and a list
// would then be written where the output should go.
void keepStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  keepStandardDescriptors();
  try {
    const Command command = parse(argc, argv);
    if (command.help) {
      say(stdout, kHelp);
      return 0;
    }
    if (command.version) {
      say(stdout, kVersion);
      return 0;
    }
    Progress progress(::isatty(2) == 1);
    return run(command, progress);
  } catch (const Usage& u) {
    say(stderr, "koordel-batch: " + u.message + "\nTry 'koordel-batch --help' for more information.\n");
    return 2;
  }
}
