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
#include "files/folder_sync.h"
#include "files/records.h"
#include "model/systems.h"
#include "batch/report.h"
#include "batch/road_command.h"
#include "engine/jobs.h"
#include "engine/memory.h"
#include "batch/import_command.h"

namespace {

using namespace koordel::batch;

// `text` filled into lines of at most 80 columns, each after `indent` blanks; the first
// line goes on after `lead`, which takes the room of the indent, or two blanks after a
// longer one.
std::string filled(std::string_view lead, std::string_view text, std::size_t indent = 15) {
  // Widths are counted in bytes, so a line with characters of several bytes, such as the degree
  // sign, breaks before it fills 80 columns.
  constexpr std::size_t kWidth = 80;
  std::string out(lead);
  // "  --decimals N" has 14 characters and gets one blank to reach 15. "  --from SYSTEM" has 15
  // already, so it gets two blanks and its text starts at column 17, while the lines after it
  // still start at 15. An empty lead with indent 0 gets neither, which is how plain paragraphs are
  // filled.
  if (out.size() < indent)
    out.append(indent - out.size(), ' ');
  else if (!out.empty())
    out += "  ";
  std::size_t column = out.size();
  bool lineStart = true;
  for (std::size_t at = 0; at < text.size();) {
    // For the last word find gives npos, which the minimum turns into the end of the text; `at`
    // then steps past the size and the loop ends.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    // The 1 is the blank that would go before the word: at column 75 a word of 4 letters still
    // fits (80), one of 5 does not (81). A word is never split, so one longer than the room stands
    // alone on a line that is too long.
    if (!lineStart && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    // The first word after the lead or a line break takes no blank, since the padding has already
    // set its column.
    if (!lineStart) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineStart = false;
  }
  return out + "\n";
}

// The entries' words joined as a list reads them: "a, b or c" (`last` " or ").
template <class Entries, class Word>
std::string listed(const Entries& entries, Word word, std::string_view separator, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // With three entries, i = 1 gives the separator and i = 2 the last word. Two entries are
    // joined by `last` alone, a single one has no joiner, and an empty list gives an empty string.
    if (i > 0) out += i + 1 == entries.size() ? last : separator;
    out += word(entries[i]);
  }
  return out;
}

std::string directionWords(std::string_view separator, std::string_view last) {
  // Usage lines pass "|" for both joiners and the shell completion a line break for both, so the
  // same function serves prose, syntax and one word a line.
  return listed(koordel::model::directions(), [](const auto& d) { return std::string(d.word); }, separator, last);
}

// --from's words: the systems' (a direction's word for the system it converts into),
// then WGS 84's, which convert takes.
std::string systemWords(std::string_view separator, std::string_view last) {
  // Copied into one vector because the last word is not in the directions table, and listed() must
  // see all of them to put `last` in the right place.
  std::vector<std::string> words;
  for (const auto& d : koordel::model::directions()) words.emplace_back(d.word);
  words.emplace_back(koordel::model::kWgs84Word);
  return listed(words, [](const std::string& w) { return w; }, separator, last);
}

std::string formatWords(std::string_view separator, std::string_view last) {
  return listed(koordel::model::formats(), [](const auto& f) { return std::string(f.word); }, separator, last);
}

// The documents' words, `text` only those that are text (not workbooks).
std::string documentWords(std::string_view separator, std::string_view last, bool textOnly = false) {
  std::vector<std::string> words;
  // documents() gives pointers where formats() gives entries, hence the arrow here and the dot in
  // the loops over formats.
  for (const koordel::model::FormatEntry* f : koordel::model::documents())
    if (!textOnly || !f->workbook) words.push_back(std::string(f->word));
  return listed(words, [](const std::string& w) { return w; }, separator, last);
}

// What export makes with the list's system: the documents, which name it, and the map
// files, which place the points by it.
std::string systemUsers() {
  std::vector<std::string> words;
  // Must agree with the test in run() that lets --from through, since its message lists these
  // words as the formats that take the option. The CSV form is added by hand below because it
  // depends on a second option and not on its table entry alone.
  for (const koordel::model::FormatEntry& f : koordel::model::formats())
    if (f.document || f.made == koordel::model::Made::OnMap) words.push_back(std::string(f.word));
  words.push_back("csv --wgs84");
  return listed(words, [](const std::string& w) { return w; }, ", ", " or ");
}

// The map files' words: "kml, geojson, gpkg".
std::string mapWords() {
  std::vector<std::string> words;
  for (const koordel::model::FormatEntry& f : koordel::model::formats())
    if (f.made == koordel::model::Made::OnMap) words.push_back(std::string(f.word));
  return listed(words, [](const std::string& w) { return w; }, ", ", ", ");
}

// The tags that mark a list of each system in its name: "_MCK742 for msk".
std::string systemTags() {
  std::vector<std::string> tags;
  // The suffix is cut before its first dot, so "_MCK742.txt" gives "_MCK742". A suffix without a
  // dot would be kept whole, as find then gives npos.
  for (const koordel::model::Direction& d : koordel::model::directions())
    tags.push_back(std::string(d.suffix.substr(0, d.suffix.find('.'))) + " for " + std::string(d.word));
  return listed(tags, [](const std::string& t) { return t; }, ", ", " and ");
}

// The suffixes of the formats saved on one side of the window, in the road's order.
std::string suffixesOnSide(bool left, std::string_view before) {
  std::vector<std::string> found;
  // A format without a suffix is passed over, since it would show as the bare FILE. With `before`
  // set to "FILE" the entries read as whole names; with it empty they are the bare suffixes.
  for (const koordel::model::FormatEntry* f : koordel::model::savedByButtons(left))
    if (!f->suffix.empty()) found.push_back(std::string(before) + std::string(f->suffix));
  return listed(found, [](const std::string& x) { return x; }, ", ", " and ");
}

// Builds the whole help as one string. The lists of directions, formats and systems come from the
// model's tables, so a new entry there shows up by itself. The prose and the examples around them
// are fixed text with literal words and file names in them, and have to be changed by hand when
// the tables or the behaviour change.
std::string helpText() {
  namespace m = koordel::model;
  const std::string to = directionWords("|", "|");
  std::string converted, convertedX, formatLines;
  for (const m::Direction& d : m::directions()) {
    // Each name after the first brings its own " or ", so two directions give "FILE" with one
    // suffix, " or ", and "FILE" with the other. The second string does the same with X, the name
    // used in the paragraph on running road again.
    converted += (converted.empty() ? "FILE" : " or FILE") + std::string(d.suffix);
    convertedX += (convertedX.empty() ? "X" : " or X") + std::string(d.suffix);
  }
  std::string asText;
  // The last entry is known by its address, not by a counter, so formats() has to hand out the
  // same storage on every call; otherwise " or " would never appear.
  for (const m::FormatEntry& f : m::formats())
    asText += std::string(asText.empty() ? "" : &f == &m::formats().back() ? " or " : ", ") + std::string(f.word) +
              " (" + std::string(f.help) + ")";
  std::string toLines;
  for (const m::Direction& d : m::directions()) toLines += filled("  --to " + std::string(d.word), d.help);
  // These leads are longer than those of the other options: "  --from wgs84 --to msk" takes 23
  // characters, so an indent of 26 leaves them a gap of three blanks and lines up the text after
  // them.
  for (const m::FromWgs84& w : m::conversionsFromWgs84())
    toLines += filled("  --from " + std::string(m::kWgs84Word) + " --to " + std::string(m::directionOf(w.like).word),
                      "convert: " + std::string(w.help), 26);
  std::string fromText;
  for (const m::Direction& d : m::directions())
    fromText += std::string(fromText.empty() ? "" : " or ") + std::string(d.word) + " (" + std::string(d.intoHelp) +
                ")";
  std::vector<const m::FormatEntry*> listFormats;
  // Formats that make a plain list file, for the export paragraph; the documents are described in
  // a paragraph of their own.
  for (const m::FormatEntry& f : m::formats())
    if (!f.document) listFormats.push_back(&f);
  // The backup comes first and is fixed here, because it belongs to road and not to any format.
  std::string outputsX = "X.bak";
  for (const m::FormatEntry& f : m::formats())
    if (!f.suffix.empty()) outputsX += ", X" + std::string(f.suffix);
  // Blocks that depend on the tables go through filled(), since their length changes with the
  // entries. The quoted lines are broken by hand and must be kept within 80 columns by whoever
  // edits them.
  return "Usage: koordel-batch road --to " + to + " FILE...\n"
         "       koordel-batch order [FILE]\n"
         "       koordel-batch convert --to " + to + " [FILE]\n"
         "       koordel-batch export --as FORMAT [FILE]\n"
         "       koordel-batch convert --from wgs84 --to " + to + " [FILE]\n"
         "       koordel-batch import [FILE]\n"
         "\n"
         "Orders, converts and exports survey point lists exactly as the Koordel window\n"
         "does.\n"
         "\n"
         "Commands:\n" +
         filled("  road", "the window's whole road for each FILE, a raw list: FILE.bak (the list as given), FILE "
                          "replaced by its ordered list, " + suffixesOnSide(true, "FILE") +
                          " of the ordered list, the converted list " + converted + ", and that name with " +
                          suffixesOnSide(false, "") +
                          " appended. A file that fails is left as it was, none of its files is written, and the "
                          "next FILE goes on. Every file is written beside its target before the first one is put "
                          "in place; should putting them in place fail, the message names the files that were "
                          "replaced already. A file given twice, by the same name or another (a link), goes "
                          "through once; the other name is skipped with a warning.", 12) +
         "  order     a raw list in, the ordered list out.\n"
         "  convert   a raw list in; it is ordered first, as the window's conversion does;\n"
         "            the converted list out.\n" +
         filled("  export", "an ordered or converted list in, as order or convert writes it; its " +
                              listed(listFormats, [](const auto* f) { return std::string(f->shown); }, ", ", " or ") +
                              " file out, or a document of the whole list (see below), as --as says. "
                              "Any other list (a raw one, say) is refused at its first line that is not in the fixed "
                              "columns, and nothing is written.", 12) +
         filled("  import", "a coordinate table in, copied from a law, a boundary's description or a spreadsheet; "
                            "a raw list out, for road, order and convert (see below).", 12) +
         "\n"
         "order, convert, export and import read FILE, or standard input when FILE is\n"
         "missing or \"-\", and write standard output; either of them closed is a failure.\n"
         "Output stops short where a list fails to read.\n"
         "\n"
         "On a terminal, standard error shows while long work runs how much of all the\n"
         "FILEs is done and about how long the rest takes, and road tells at its end\n"
         "what it wrote for each FILE that went through, as in: pts.txt: 8 files,\n"
         "1,000,000 points. Standard error that is no terminal gets warnings and\n"
         "failures only.\n"
         "\n"
         "Options:\n" +
         toLines + filled("  --as FORMAT", asText) +
         filled("  --from SYSTEM", "the system the list is in, " + fromText + ", where no tag in its name tells "
                                   "it (" + systemTags() + "); where both tell, they must agree. A document names "
                                   "it; the map files (" + mapWords() + " and csv --wgs84) place the points by it "
                                   "and need it. convert: --from " + std::string(m::kWgs84Word) + " takes a CSV in "
                                   "WGS 84 as export --as csv --wgs84 writes it (decimal degrees or --dms), "
                                   "converted to the system of --to within a millimetre, the converted list out; "
                                   "any other system must be the one --to converts from") +
         filled("  --wgs84", "with --as csv: the points in WGS 84: the count line, then name;latitude;longitude;Z, "
                             "the angles in decimal degrees with 8 decimals, in UTF-8") +
         filled("  --dms", "with --wgs84: the angles in degrees, minutes and seconds with 4 decimals of a second, "
                           "as 55°02′49.1069″") +
         "  --decimal-comma  with --as csv: a decimal comma in the numbers, for a\n"
         "               spreadsheet in a Russian locale; the columns and \";\" stay\n" +
         filled("  --open", "with a document: the contour is a line that does not go back from its last point "
                            "to its first; it has no area") +
         filled("  --decimals N", "with a document: the decimals of the coordinates and the lengths, 0 to 3; 2 "
                                  "by default, as laws print them") +
         filled("  --decimal-point", "with --as " + documentWords(", ", " or ", true) +
                                     ": a decimal point in place of the comma") +
         filled("  --keep-closing", "import: keep a point that repeats the first point of its contour") +
         "  --no-check   export: take any list and read it by the fixed columns, as the\n"
         "               window does, without checking that it is ordered or converted\n"
         "  --no-skip    road: take every FILE as a raw list, also one named like an\n"
         "               output of road\n"
         "  --jobs N     work with N threads (1 to 1024); KOORDEL_JOBS=N does the same.\n"
         "               By default as many as the CPUs this process may run on\n"
         "  --list-values OPTION  the values that --to, --as or --from takes, one a line\n"
         "               (for shell completion)\n"
         "  -h, --help   this help\n"
         "  -V, --version  the version\n"
         "  --           ends the options: a FILE whose name begins with \"-\" goes after\n"
         "               it, as in: koordel-batch order -- -e.txt\n"
         "\n"
         "A raw list has the number of points on its first line (not read) and then one\n"
         "point per line: the name, then X, Y and Z separated by blanks or tabs. The\n"
         "decimal separator is a point.\n"
         "\n" +
         filled("", "Running road again: road skips, with a warning, every FILE named like one of its outputs "
                    "whose catalogue is there: " + outputsX + ", " + convertedX +
                    " (and those with a format's suffix appended) where X is beside it or a FILE as well. So "
                    "\"koordel-batch road --to msk *.txt\" run twice in one folder does not convert the converted "
                    "lists once more, while a catalogue such as TEST_CKChel.txt, with no TEST beside it, is taken "
                    "as one. A skipped FILE is no failure; when every FILE is skipped, nothing is done and the exit "
                    "status is 1. Safest is to name the raw lists: koordel-batch road --to msk pts1.txt pts2.txt. "
                    "A FILE that went through before is ordered already and gives the same files again, and its "
                    "FILE.bak keeps the raw list: road notes which lists it wrote from which backup in the user's "
                    "state folder ($XDG_STATE_HOME/koordel, else ~/.local/state/koordel), the window does too, and "
                    "a FILE changed since is a new raw list. --no-skip takes a raw list whose name looks like an "
                    "output.", 0) +
         "\n"
         "In a folder that takes no new file, the files are written in place. A run that\n"
         "was ended while it wrote one is told by the next start, which puts FILE back\n"
         "from FILE.bak and names any other file that may be incomplete.\n"
         "\n" +
         filled("", "Documents (--as " + documentWords(", ", " and ") + ") are made of the whole list. "
                    "The catalogue has a row for each point with its name, X and Y, and the side to the next "
                    "point: its length and its bearing (from north, the X axis, clockwise, in degrees, minutes and "
                    "whole seconds); below them the perimeter, and the area in whole square metres, which a "
                    "contour that crosses or touches itself does not get. The contour goes back from the last "
                    "point to the first, which ends the table again, unless --open; a last point that repeats the "
                    "first one is no side. The header names the list's file and its coordinate system: the tag in "
                    "the list's name tells it, else --from; where neither does, the document says it is not "
                    "given. The scheme is an SVG drawing on an A4 sheet at a round scale, north up: the contour, "
                    "the names, the lengths, a north arrow, a scale bar and the system.", 0) +
         "\n" +
         filled("", "A table for import is split into columns by tabs or semicolons, else by runs of blanks; its "
                    "numbers take a decimal comma or point. The first column is the name; X and Y are the first "
                    "two neighbouring numbers after it that lie where coordinates of MSK 74 zone 2 or of the city "
                    "system do, and Z is the number after them, if any. Every other line is skipped and told on "
                    "standard error with its place. A point that repeats the first point of its contour closes it "
                    "and is left out, unless --keep-closing. A name of several words is written with its words in "
                    "reverse order, which ordering turns back.", 0) +
         "\n"
         "An xlsx workbook is made in the scratch folder and then copied to standard\n"
         "output, which must not be a terminal:\n"
         "  koordel-batch export --as xlsx pts.txt_MCK742.txt > pts.xlsx\n"
         "A sheet holds 1,048,575 points below its header row; a longer list goes on\n"
         "sheets Точки 2, Точки 3, ... each with the header row. Standard error tells of\n"
         "them from the count line before the list is read, and again at the end where\n"
         "the points did not keep to the count.\n"
         "\n" +
         filled("", "On the map: kml, geojson and csv --wgs84 put the points in WGS 84, gpkg keeps them in the "
                    "list's own system and carries its definition for a GIS. A list carries its system by its "
                    "name: one converted to MSK 74-2 (X_MCK742.txt) is in MSK 74 zone 2, the ordered list of a "
                    "catalogue converted to MSK (X.txt_CKChel.txt, or the test list TEST_CKChel.txt) in the city "
                    "system; --from says it for any other name. MSK 74 zone 2 is the transverse Mercator on the "
                    "Krassovsky ellipsoid that GIS users share (central meridian 61°02', false easting 2 300 000 m, "
                    "false northing -5 509 414.70 m): parameters not official. Pulkovo 1942 goes to WGS 84 by "
                    "EPSG:5044 (3 m) through PROJ, without the network; the city system goes through the "
                    "conversion's formula to MSK 74-2 first. A gpkg, like a workbook, goes to standard output that "
                    "is no terminal:", 0) +
         "  koordel-batch export --as kml pts.txt_MCK742.txt > pts.kml\n"
         "  koordel-batch export --as gpkg --from city pts.txt > pts.gpkg\n"
         "\n"
         "Exit status: 0 when every list went through, 1 when one failed or road skipped\n"
         "every FILE, 2 for a usage error.\n";
}

// The macro has to expand to a string literal, because the three parts are joined when the program
// is compiled.
constexpr const char* kVersion = "koordel-batch " KOORDEL_VERSION "\n";

// A wrong command line. It is thrown by value from valueOf, parse and run, and main turns it into
// the message, a hint at --help and exit status 2. It has no standard base class, so a handler for
// std::exception would not see it.
struct Usage {
  std::string message;
};

void say(std::FILE* to, std::string_view text) {
  // Written by length and not as a format, so the text needs no terminating zero and a percent
  // sign in a file name is printed as it stands.
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

// The command line as given, before it is judged: parse fills it without asking whether an option
// suits the command, and run checks that. The optional fields tell an option that is absent from
// one with an empty value, so "--to=" is not taken for a missing direction but goes on to the
// check of its value.
struct Command {
  std::string name;
  std::optional<std::string> to;
  std::optional<std::string> as;
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
  bool noSkip = false;
  // Turned round in run, which sets `check` to its opposite; `open` becomes `closed` in the same
  // way. The fields here follow the options, and those of ExportOptions follow the work.
  bool noCheck = false;
  bool decimalComma = false;
  bool open = false;
  bool decimalPoint = false;
  bool keepClosing = false;
  std::optional<std::string> from;
  // Kept as text so that run can quote a wrong value in its message exactly as it was typed. The
  // same goes for `jobs`.
  std::optional<std::string> decimals;
  bool wgs84 = false;
  bool dms = false;
  std::optional<std::string> jobs;
  std::optional<std::string> listValues;  // the option whose values are wanted
};

// The value of option `name`, given as "--name VALUE" or "--name=VALUE".
std::string valueOf(const std::string& name, const std::string& arg, std::size_t& i,
                    const std::vector<std::string>& args) {
  const std::string prefix = name + "=";
  // rfind with position 0 looks only at the start, so this asks whether the argument begins with
  // "--to=" or the like. The rest is the value, which may be empty or hold further "=" signs.
  if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  if (i + 1 >= args.size()) throw Usage{"option '" + name + "' needs a value"};
  // Moves the caller's index so that its loop does not meet the value again: for "convert --to
  // msk" i goes from 1 to 2 here and the loop then steps to 3. The next argument is taken whatever
  // it is, so "--to --open" makes "--open" the value.
  return args[++i];
}

// `args`: the arguments after the program's name.
Command parse(const std::vector<std::string>& args) {
  // Goes once through the arguments from left to right. Options may stand before or after the
  // command and between files, and when one with a value is repeated, the last value stands. An
  // option that takes a value is matched whole or with "=" after it, so "--jobsN" is not taken for
  // --jobs and ends as unknown.
  Command c;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (!optionsEnded && arg == "--") {
      // From here on each test for an option fails, so arguments that begin with "-" become the
      // command or files. A second "--" is then an ordinary word too.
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
    } else if (!optionsEnded && arg == "--open") {
      c.open = true;
    } else if (!optionsEnded && arg == "--decimal-point") {
      c.decimalPoint = true;
    } else if (!optionsEnded && arg == "--keep-closing") {
      c.keepClosing = true;
    } else if (!optionsEnded && (arg == "--from" || arg.rfind("--from=", 0) == 0)) {
      c.from = valueOf("--from", arg, i, args);
    } else if (!optionsEnded && (arg == "--decimals" || arg.rfind("--decimals=", 0) == 0)) {
      c.decimals = valueOf("--decimals", arg, i, args);
    } else if (!optionsEnded && arg == "--wgs84") {
      c.wgs84 = true;
    } else if (!optionsEnded && arg == "--dms") {
      c.dms = true;
    } else if (!optionsEnded && (arg == "--to" || arg.rfind("--to=", 0) == 0)) {
      c.to = valueOf("--to", arg, i, args);
    } else if (!optionsEnded && (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0)) {
      c.jobs = valueOf("--jobs", arg, i, args);
    } else if (!optionsEnded && (arg == "--list-values" || arg.rfind("--list-values=", 0) == 0)) {
      c.listValues = valueOf("--list-values", arg, i, args);
    } else if (!optionsEnded && (arg == "--as" || arg.rfind("--as=", 0) == 0)) {
      c.as = valueOf("--as", arg, i, args);
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      // A list may well be called "-e.txt"; the way to give it is not obvious.
      if (seenAt(arg))
        throw Usage{"unknown option '" + arg + "'; a FILE whose name begins with '-' goes after '--'"};
      throw Usage{"unknown option '" + arg + "'"};
    } else if (c.name.empty()) {
      // The first argument that is no option is the command. A lone "-" comes here as well,
      // because the test for unknown options asks for more than one character; that is how
      // standard input can be named among the files.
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
  // The putting back happens inside the call that gives this list, so the loop only reports. A
  // write without a backup to restore from is told as possibly incomplete, the others with the
  // name of the backup.
  for (const koordel::InterruptedWrite& w : koordel::recoverInterruptedWrites())
    report(progress, "koordel-batch: " + w.path + ": an earlier run was ended while it wrote this file; " +
                         (w.restoredFrom.empty() ? std::string("it may be incomplete")
                                                 : "it was put back from " + w.restoredFrom));
}

// Checks the command line and then starts one command. The checks go from the general to the
// particular: the command's name, the options it does not take, the system, the direction, then
// the export format. The Usage errors here are thrown before the command that reads the list is
// called, so a mistyped option costs no work and leaves no output. The commands' own results
// become the exit status.
int run(const Command& c, Progress& progress) {
  // A name added here also needs a branch at the end of this function. The last return there has
  // no test, so a command without a branch would run as an export.
  static const std::vector<std::string> kCommands = {"road", "order", "convert", "export", "import"};
  if (c.name.empty()) throw Usage{"no command given"};
  if (std::find(kCommands.begin(), kCommands.end(), c.name) == kCommands.end())
    throw Usage{"unknown command '" + c.name + "'"};
  const bool wantsTo = c.name == "road" || c.name == "convert";
  const bool wantsAs = c.name == "export";
  // Read before the options of single commands, since every command accepts it. The number is set
  // before any command starts its work.
  if (c.jobs) {
    const std::optional<unsigned> n = koordel::engine::parseJobs(*c.jobs);
    if (!n) throw Usage{"invalid number of jobs '" + *c.jobs + "': a whole number from 1 to 1024"};
    koordel::engine::setJobs(*n);
  }
  if (c.to && !wantsTo) throw Usage{c.name + ": unknown option '--to'"};
  if (c.as && !wantsAs) throw Usage{c.name + ": unknown option '--as'"};
  if (c.noSkip && c.name != "road") throw Usage{c.name + ": unknown option '--no-skip'"};
  if (c.noCheck && !wantsAs) throw Usage{c.name + ": unknown option '--no-check'"};
  if (c.decimalComma && !wantsAs) throw Usage{c.name + ": unknown option '--decimal-comma'"};
  if (c.keepClosing && c.name != "import") throw Usage{c.name + ": unknown option '--keep-closing'"};
  if (c.wgs84 && !wantsAs) throw Usage{c.name + ": unknown option '--wgs84'"};
  // --wgs84 was refused above for all commands but export, so this one test also keeps --dms to
  // export. "order --dms" stops here, "order --wgs84 --dms" one line earlier.
  if (c.dms && !c.wgs84) throw Usage{c.name + ": --dms is for export --as csv --wgs84"};
  // The options of a document, for the checks below; --from is the list's system, which
  // a conversion takes too.
  const std::pair<bool, const char*> documentOptions[] = {{c.open, "--open"},
                                                          {c.from.has_value(), "--from"},
                                                          {c.decimals.has_value(), "--decimals"},
                                                          {c.decimalPoint, "--decimal-point"}};
  // Apart from export, only convert gets one of the four through, and only --from. The name is
  // compared as a string_view because two const char pointers would be compared by address.
  for (const auto& [given, name] : documentOptions)
    if (given && !wantsAs && !(c.name == "convert" && std::string_view(name) == "--from"))
      throw Usage{c.name + ": unknown option '" + name + "'"};
  namespace m = koordel::model;
  // --from: a system (as documents name it), or WGS 84 for convert.
  const bool fromWgs84 = c.from && *c.from == m::kWgs84Word;
  // Stays empty when --from is absent and also when it is WGS 84, which is no system of a list
  // here. The comparison with the direction further down relies on that and passes over both
  // cases.
  std::string fromSystem;
  if (c.from && !fromWgs84) {
    const std::optional<std::string_view> system = m::systemOfWord(*c.from);
    // The words offered depend on the command: export leaves out WGS 84, which it would refuse in
    // its turn, while convert gets the full list.
    if (!system)
      throw Usage{"invalid system '" + *c.from + "': " + (wantsAs ? directionWords(", ", " or ") : systemWords(", ", " or "))};
    fromSystem = std::string(*system);
  }
  // The word is known, so the lookup above was skipped for it; export has to refuse it here, since
  // its --from tells the system of an ordered or converted list.
  if (fromWgs84 && wantsAs) throw Usage{"invalid system '" + *c.from + "': " + directionWords(", ", " or ")};

  const koordel::model::Direction* direction = nullptr;
  if (wantsTo) {
    // The option is repeated in both joiners, so the message reads "--to msk or --to city" and can
    // be copied as it stands.
    if (!c.to) throw Usage{c.name + ": the direction is missing: --to " + directionWords(" or --to ", " or --to ")};
    direction = koordel::model::directionOfWord(*c.to);
    if (!direction) throw Usage{"invalid direction '" + *c.to + "': " + directionWords(", ", " or ")};
    // A conversion takes a list of the system it converts from.
    if (!fromSystem.empty() && fromSystem != direction->fromSystem) {
      // The list's system has to be put into the word a user would type. A direction's word stands
      // for the system it converts into, so the direction that leads into the required system has
      // the right word. If msk converts from the system that city leads into, "--to msk --from
      // msk" is told that it converts from the city system. Without such a direction the message
      // says "other".
      const m::Direction* into = m::directionInto(direction->fromSystem);
      throw Usage{c.name + ": --to " + *c.to + " converts from the " + std::string(into ? into->word : "other") +
                  " system, not from " + *c.from};
    }
  }
  ExportOptions exporting;
  if (wantsAs) {
    if (!c.as) throw Usage{"export: the format is missing: --as " + formatWords(", --as ", " or --as ")};
    const koordel::model::FormatEntry* f = koordel::model::formatOfWord(*c.as);
    if (!f) throw Usage{"invalid format '" + *c.as + "': " + formatWords(", ", " or ")};
    // From here on the table entry `f` answers what kind of format it is, while the options passed
    // on carry only its id.
    exporting.as = f->id;
    exporting.check = !c.noCheck;
    exporting.decimalComma = c.decimalComma;
    if (c.decimalComma && exporting.as != koordel::model::Format::Csv) throw Usage{"export: --decimal-comma is for --as csv"};
    if (c.wgs84 && exporting.as != m::Format::Csv) throw Usage{"export: --wgs84 is for --as csv"};
    exporting.wgs84 = c.wgs84;
    exporting.dms = c.dms;
    // CSV is a map format only with --wgs84; the others are by their table entry. The flag decides
    // both whether --from is allowed and whether a system must be known.
    const bool onMap = c.wgs84 || f->made == m::Made::OnMap;
    // A document takes all four options and a map format only --from. So "--as kml --from msk"
    // passes, "--as kml --open" is refused, and "--as csv --from msk" is refused unless --wgs84 is
    // given too.
    for (const auto& [given, name] : documentOptions)
      if (given && !f->document && !(onMap && std::string_view(name) == "--from"))
        throw Usage{"export: " + std::string(name) + " is for --as " +
                    (std::string_view(name) == "--from" ? systemUsers() : documentWords(", ", " or "))};
    // A workbook that is also a document has passed the loop above, so the decimal mark needs a
    // test of its own.
    if (c.decimalPoint && f->workbook)
      throw Usage{"export: --decimal-point is for --as " + documentWords(", ", " or ", true) +
                  "; a workbook holds numbers, which a spreadsheet shows in its own way"};
    exporting.document.closed = !c.open;
    if (c.decimals) {
      // Exactly one character from 0 to 3. An empty value, "02" and "+2" fail by their length, "4"
      // and "x" by the range.
      if (c.decimals->size() != 1 || (*c.decimals)[0] < '0' || (*c.decimals)[0] > '3')
        throw Usage{"invalid number of decimals '" + *c.decimals + "': 0, 1, 2 or 3"};
      // The digits follow one another in the character set, so '3' - '0' is 3. Without the option
      // the default of the export options stays in force.
      exporting.document.decimals = (*c.decimals)[0] - '0';
    }
    if (c.decimalPoint) exporting.document.decimalMark = '.';
    // May still be empty here. A document can do without a system, but the check for maps below
    // cannot.
    exporting.fromSystem = fromSystem;
    // A map places the points by the list's system: the tag in its name, else --from.
    if (onMap) {
      // Standard input has only the name "-", which carries no tag, so a list from a pipe needs
      // --from. Only the first file matters; a second one is refused further down.
      const std::string name = c.files.empty() ? "-" : c.files.front();
      if (m::listSystemOf(name, fromSystem).system.empty())
        throw Usage{"export --as " + *c.as + ": which system is the list in? Its name tells none (a list converted "
                    "to MSK ends in _MCK742.txt, one in the city system in _CKChel.txt): say --from msk or --from city"};
    }
    // A workbook is binary: on a terminal it would be garbage, and could upset the terminal.
#ifdef KOORDEL_NO_XLSX
    if (f->workbook)
      throw Usage{"export --as " + *c.as + ": this build of koordel-batch cannot write workbooks; use --as " +
                  (f->document ? "catalogue-csv" : "csv")};
#endif
    // Tested after the options, so that a wrong option is told first. Descriptor 1 is standard
    // output, the one that the shell's ">" redirects.
    if (f->binary && isTerminal(1))
      throw Usage{"export --as " + *c.as + ": standard output is a terminal; send it to a file: > FILE" +
                  std::string(f->suffix)};
  }

  if (c.name == "road") {
    // Alone among the commands, road has no standard input to fall back on, because it writes its
    // results beside each FILE.
    if (c.files.empty()) throw Usage{"road: no FILE given"};
    // The second argument asks for skipping, so it is the opposite of --no-skip. Skipped names are
    // gone from the result, and the progress object is passed along for the warnings.
    const std::vector<std::string> files = roadInputs(c.files, !c.noSkip, progress);
    // Files were given, as the test above made sure, so an empty result means that none was left
    // to work on. That counts as a failure, status 1, and not as a usage error.
    if (files.empty()) {
      report(progress, "koordel-batch: road: every FILE was skipped; nothing was done");
      return 1;
    }
    // The pointer is set here: road wants a direction, and a missing or unknown one has thrown
    // above. The same holds for both forms of convert below.
    return road(*direction, files, progress);
  }
  if (c.files.size() > 1) throw Usage{c.name + ": one FILE at most, or standard input"};
  // "-" is the name under which standard input is opened, so the commands need no separate case
  // for a missing FILE.
  const std::string file = c.files.empty() ? "-" : c.files.front();
  if (c.name == "order") return order(file, progress);
  // Has to come before the plain conversion, which would otherwise take the WGS 84 table for a raw
  // list.
  if (c.name == "convert" && fromWgs84) {
    // A direction can be valid between the lists' systems and still have no conversion from WGS
    // 84, so this is asked separately from the check of the word.
    if (!m::conversionFromWgs84(*direction)) throw Usage{"convert --from wgs84: there is no way to " + *c.to};
    return convertFromWgs84(*direction, file, progress);
  }
  if (c.name == "convert") return convert(*direction, file, progress);
  if (c.name == "import") return importTable(ImportOptions{c.keepClosing}, file, progress);
  return exportAs(exporting, file, progress);
}

}  // namespace

// Prepares the process, reads the arguments, answers the requests that need no list, and hands
// everything else to run. Its result is the exit status; a Usage thrown anywhere in the block ends
// as 2.
int main(int argc, char** argv) {
  koordel::engine::returnLargeBlocksToTheSystem();
  // Called before any list is opened. The system gives a new file the lowest free number, so with
  // descriptor 1 closed at the start a list could receive it, and what is meant for standard
  // output would go there.
  keepStandardDescriptors();
  try {
    const Command command = parse(commandLine(argc, argv));
    // Help wins over the version, and both over a command, which may then be missing or unknown.
    // The arguments are parsed to the end first, so an unknown option beside --help is still a
    // usage error.
    if (command.help) {
      say(stdout, helpText());
      return 0;
    }
    if (command.version) {
      say(stdout, kVersion);
      return 0;
    }
    if (command.listValues) {
      const std::string& option = *command.listValues;
      // The values are the options' names without dashes: "--list-values to", not "--list-values
      // --to". No command is needed, though one given narrows the answer for "from".
      if (option != "to" && option != "as" && option != "from") throw Usage{"--list-values: to, as or from"};
      // --from wgs84 is convert's alone: the values of another command's --from leave it out.
      const bool systemsOnly = !command.name.empty() && command.name != "convert";
      // Both joiners are line breaks and one more ends the text, so a shell reads one word a line.
      say(stdout, (option == "to"                    ? directionWords("\n", "\n")
                   : option == "as"                  ? formatWords("\n", "\n")
                   : systemsOnly                     ? directionWords("\n", "\n")
                                                     : systemWords("\n", "\n")) +
                      "\n");
      return 0;
    }
    // Made only now, so that help, the version and the completion lists print without any progress
    // display set up.
    Progress progress(terminalOnStandardError());
    // Comes before the check for interrupted writes and before any command, so it is in place
    // before the first file is changed.
    guardTemporaries(command.files);
    tellInterruptedWrites(progress);
    // Whatever a command renames into place, its folders are synced once each at its end.
    const koordel::FolderSyncs syncs;
    // The result is worked out first; then the folder syncs are destroyed and after them the
    // progress, in the reverse order of their making. Both therefore outlast the whole command.
    return run(command, progress);
  } catch (const Usage& u) {
    // By the time a handler runs, the objects of the try block are gone, the progress among them,
    // so the message is written directly and not through report().
    say(stderr, "koordel-batch: " + u.message + "\nTry 'koordel-batch --help' for more information.\n");
    return 2;
  }
}
