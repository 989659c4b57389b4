// koordel-batch: the window's ordering, conversion and exports from the command line,
// writing the same files byte for byte.
#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/commands.h"
#include "batch/inputs.h"
#include "batch/byte_streams.h"
#include "batch/platform.h"
#include "batch/progress.h"
#include "files/records.h"
#include "model/jobs.h"
#include "model/memory.h"
#include "batch/report.h"
#include "batch/road_command.h"

namespace {

using namespace koordel::batch;

constexpr const char* kHelp =
    "Usage: koordel-batch road --to msk|city FILE...\n"
    "       koordel-batch order [FILE]\n"
    "       koordel-batch convert --to msk|city [FILE]\n"
    "       koordel-batch export --as csv|dxf|akt|txt|xlsx [FILE]\n"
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
    "            A file given twice, by the same name or another (a link), goes\n"
    "            through once; the other name is skipped with a warning.\n"
    "  order     a raw list in, the ordered list out.\n"
    "  convert   a raw list in; it is ordered first, as the window's conversion does;\n"
    "            the converted list out.\n"
    "  export    an ordered or converted list in, as order or convert writes it; the\n"
    "            window's CSV, DXF, AKT or TXT file of it out, or an Excel workbook.\n"
    "            Any other list (a raw one, say) is refused at its first line that is\n"
    "            not in the fixed columns, and nothing is written.\n"
    "\n"
    "order, convert and export read FILE, or standard input when FILE is missing or\n"
    "\"-\", and write standard output; either of them closed is a failure. Output\n"
    "stops short where a list fails to read.\n"
    "\n"
    "On a terminal, standard error shows while long work runs how much of all the\n"
    "FILEs is done and about how long the rest takes, and road tells at its end\n"
    "what it wrote for each FILE that went through, as in: pts.txt: 8 files,\n"
    "1,000,000 points. Standard error that is no terminal gets warnings and\n"
    "failures only.\n"
    "\n"
    "Options:\n"
    "  --to msk     from the Chelyabinsk city system to MSK 74 zone 2 (tag MCK742)\n"
    "  --to city    from MSK 74 zone 2 to the city system (tag CKChel)\n"
    "  --as FORMAT  csv (semicolons, for a spreadsheet), dxf (AutoCAD, release 12),\n"
    "               akt (MapCAD coordinate file), txt (the list as the window's TXT\n"
    "               button saves it) or xlsx (an Excel workbook: a header row\n"
    "               Имя, X, Y, Z, the names as text, the numbers as numbers shown\n"
    "               with 3 decimals)\n"
    "  --decimal-comma  with --as csv: a decimal comma in the numbers, for a\n"
    "               spreadsheet in a Russian locale; the columns and \";\" stay\n"
    "  --no-check   export: take any list and read it by the fixed columns, as the\n"
    "               window does, without checking that it is ordered or converted\n"
    "  --no-skip    road: take every FILE as a raw list, also one named like an\n"
    "               output of road\n"
    "  --jobs N     work with N threads (1 to 1024); KOORDEL_JOBS=N does the same.\n"
    "               By default as many as the CPUs this process may run on\n"
    "  -h, --help   this help\n"
    "  -V, --version  the version\n"
    "  --           ends the options: a FILE whose name begins with \"-\" goes after\n"
    "               it, as in: koordel-batch order -- -e.txt\n"
    "\n"
    "A raw list has the number of points on its first line (not read) and then one\n"
    "point per line: the name, then X, Y and Z separated by blanks or tabs. The\n"
    "decimal separator is a point.\n"
    "\n"
    "Running road again: road skips, with a warning, every FILE named like one of\n"
    "its outputs whose catalogue is there: X.bak, X.csv, X.dxf, X.akt, X_MCK742.txt\n"
    "or X_CKChel.txt (and the last two with .akt, .csv or .dxf appended) where X is\n"
    "beside it or a FILE as well. So \"koordel-batch road --to msk *.txt\" run twice\n"
    "in one folder does not convert the converted lists once more, while a catalogue\n"
    "such as TEST_CKChel.txt, with no TEST beside it, is taken as one. A skipped FILE\n"
    "is no failure; when every FILE is skipped, nothing is done and the exit status\n"
    "is 1. Safest is to name the raw lists: koordel-batch road --to msk pts1.txt\n"
    "pts2.txt. A FILE that went through before is ordered already and gives the same\n"
    "files again, and its FILE.bak keeps the raw list: road notes which lists it\n"
    "wrote from which backup in the user's state folder ($XDG_STATE_HOME/koordel,\n"
    "else ~/.local/state/koordel), the window does too, and a FILE changed since is a\n"
    "new raw list. --no-skip takes a raw list whose name looks like an output.\n"
    "\n"
    "In a folder that takes no new file, the files are written in place. A run that\n"
    "was ended while it wrote one is told by the next start, which puts FILE back\n"
    "from FILE.bak and names any other file that may be incomplete.\n"
    "\n"
    "An xlsx workbook is made in the scratch folder and then copied to standard\n"
    "output, which must not be a terminal:\n"
    "  koordel-batch export --as xlsx pts.txt_MCK742.txt > pts.xlsx\n"
    "A sheet holds 1,048,575 points below its header row; a longer list goes on\n"
    "sheets Точки 2, Точки 3, ... each with the header row. Standard error tells of\n"
    "them from the count line before the list is read, and again at the end where\n"
    "the points did not keep to the count.\n"
    "\n"
    "Exit status: 0 when every list went through, 1 when one failed or road skipped\n"
    "every FILE, 2 for a usage error.\n";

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
  bool noSkip = false;
  bool noCheck = false;
  bool decimalComma = false;
  std::optional<std::string> jobs;
};

// The value of option `name`, given as "--name VALUE" or "--name=VALUE".
std::string valueOf(const std::string& name, const std::string& arg, std::size_t& i,
                    const std::vector<std::string>& args) {
  const std::string prefix = name + "=";
  if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  if (i + 1 >= args.size()) throw Usage{"option '" + name + "' needs a value"};
  return args[++i];
}

// `args`: the arguments after the program's name.
Command parse(const std::vector<std::string>& args) {
  Command c;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
      c.help = true;
    } else if (!optionsEnded && (arg == "-V" || arg == "--version")) {
      c.version = true;
    } else if (!optionsEnded && arg == "--no-skip") {
      c.noSkip = true;
    } else if (!optionsEnded && arg == "--no-check") {
      c.noCheck = true;
    } else if (!optionsEnded && arg == "--decimal-comma") {
      c.decimalComma = true;
    } else if (!optionsEnded && (arg == "--to" || arg.rfind("--to=", 0) == 0)) {
      c.to = valueOf("--to", arg, i, args);
    } else if (!optionsEnded && (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0)) {
      c.jobs = valueOf("--jobs", arg, i, args);
    } else if (!optionsEnded && (arg == "--as" || arg.rfind("--as=", 0) == 0)) {
      c.as = valueOf("--as", arg, i, args);
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      // A list may well be called "-e.txt"; the way to give it is not obvious.
      if (seenAt(arg))
        throw Usage{"unknown option '" + arg + "'; a FILE whose name begins with '-' goes after '--'"};
      throw Usage{"unknown option '" + arg + "'"};
    } else if (c.name.empty()) {
      c.name = arg;
    } else {
      c.files.push_back(arg);
    }
  }
  return c;
}

// Files that an earlier run was ended in the middle of writing in place, put back from
// their backups where it could be, are told before anything else is done.
void tellInterruptedWrites(Progress& progress) {
  for (const koordel::InterruptedWrite& w : koordel::recoverInterruptedWrites())
    report(progress, "koordel-batch: " + w.path + ": an earlier run was ended while it wrote this file; " +
                         (w.restoredFrom.empty() ? std::string("it may be incomplete")
                                                 : "it was put back from " + w.restoredFrom));
}

int run(const Command& c, Progress& progress) {
  static const std::vector<std::string> kCommands = {"road", "order", "convert", "export"};
  if (c.name.empty()) throw Usage{"no command given"};
  if (std::find(kCommands.begin(), kCommands.end(), c.name) == kCommands.end())
    throw Usage{"unknown command '" + c.name + "'"};
  const bool wantsTo = c.name == "road" || c.name == "convert";
  const bool wantsAs = c.name == "export";
  if (c.jobs) {
    const std::optional<unsigned> n = koordel::model::parseJobs(*c.jobs);
    if (!n) throw Usage{"invalid number of jobs '" + *c.jobs + "': a whole number from 1 to 1024"};
    koordel::model::setJobs(*n);
  }
  if (c.to && !wantsTo) throw Usage{c.name + ": unknown option '--to'"};
  if (c.as && !wantsAs) throw Usage{c.name + ": unknown option '--as'"};
  if (c.noSkip && c.name != "road") throw Usage{c.name + ": unknown option '--no-skip'"};
  if (c.noCheck && !wantsAs) throw Usage{c.name + ": unknown option '--no-check'"};
  if (c.decimalComma && !wantsAs) throw Usage{c.name + ": unknown option '--decimal-comma'"};

  const koordel::model::Direction* direction = nullptr;
  if (wantsTo) {
    if (!c.to) throw Usage{c.name + ": the direction is missing: --to msk or --to city"};
    if (*c.to != "msk" && *c.to != "city") throw Usage{"invalid direction '" + *c.to + "': msk or city"};
    direction = *c.to == "msk" ? &koordel::model::toMsk() : &koordel::model::toCity();
  }
  ExportOptions exporting;
  if (wantsAs) {
    static const std::pair<const char*, Output> kFormats[] = {
        {"csv", Output::Csv}, {"dxf", Output::Dxf}, {"akt", Output::Akt}, {"txt", Output::Txt}, {"xlsx", Output::Xlsx}};
    if (!c.as) throw Usage{"export: the format is missing: --as csv, --as dxf, --as akt, --as txt or --as xlsx"};
    const auto* f =
        std::find_if(std::begin(kFormats), std::end(kFormats), [&](const auto& k) { return *c.as == k.first; });
    if (f == std::end(kFormats)) throw Usage{"invalid format '" + *c.as + "': csv, dxf, akt, txt or xlsx"};
    exporting.as = f->second;
    exporting.check = !c.noCheck;
    exporting.decimalComma = c.decimalComma;
    if (c.decimalComma && exporting.as != Output::Csv) throw Usage{"export: --decimal-comma is for --as csv"};
    // A workbook is binary: on a terminal it would be garbage, and could upset the terminal.
#ifdef KOORDEL_NO_XLSX
    if (exporting.as == Output::Xlsx)
      throw Usage{"export --as xlsx: this build of koordel-batch cannot write workbooks; use --as csv"};
#endif
    if (exporting.as == Output::Xlsx && isTerminal(1))
      throw Usage{"export --as xlsx: standard output is a terminal; send it to a file: > FILE.xlsx"};
  }

  if (c.name == "road") {
    if (c.files.empty()) throw Usage{"road: no FILE given"};
    const std::vector<std::string> files = roadInputs(c.files, !c.noSkip, progress);
    if (files.empty()) {
      report(progress, "koordel-batch: road: every FILE was skipped; nothing was done");
      return 1;
    }
    return road(*direction, files, progress);
  }
  if (c.files.size() > 1) throw Usage{c.name + ": one FILE at most, or standard input"};
  const std::string file = c.files.empty() ? "-" : c.files.front();
  if (c.name == "order") return order(file, progress);
  if (c.name == "convert") return convert(*direction, file, progress);
  return exportAs(exporting, file, progress);
}

}  // namespace

int main(int argc, char** argv) {
  koordel::model::returnLargeBlocksToTheSystem();
  keepStandardDescriptors();
  try {
    const Command command = parse(commandLine(argc, argv));
    if (command.help) {
      say(stdout, kHelp);
      return 0;
    }
    if (command.version) {
      say(stdout, kVersion);
      return 0;
    }
    Progress progress(terminalOnStandardError());
    guardTemporaries(command.files);
    tellInterruptedWrites(progress);
    return run(command, progress);
  } catch (const Usage& u) {
    say(stderr, "koordel-batch: " + u.message + "\nTry 'koordel-batch --help' for more information.\n");
    return 2;
  }
}
