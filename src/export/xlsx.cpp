#include "export/xlsx.h"

#include <locale.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "export/xlsx_rows.h"
#include "export/xlsx_zip.h"
#include "files/descriptor.h"
#include "files/scratch.h"
#include "formats/code_page.h"
#include "formats/layout.h"
#include "formats/list_reader.h"

namespace koordel {

namespace {

// ---- The frame: the workbook as libxlsxwriter makes it -----------------------------------
//
// Everything but the rows between a sheet's header row and its end: the workbook's
// parts, its styles, and each sheet with its header row, columns and frozen pane. Each
// sheet also gets a cell in the last row its points fill, so that libxlsxwriter sizes
// the sheet itself; that row is cut out again when the rows go in (see assemble).

// libxlsxwriter writes numbers with snprintf, which follows LC_NUMERIC: under a locale
// with a decimal comma the column widths would read "12,7109375", which no spreadsheet
// takes. The thread keeps the C locale while the frame is written.
class CLocale {
 public:
  CLocale() : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c_) old_ = ::uselocale(c_);
  }
  ~CLocale() {
    if (!c_) return;
    ::uselocale(old_);
    ::freelocale(c_);
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

 private:
  locale_t c_;
  locale_t old_ = LC_GLOBAL_LOCALE;
};

// The workbook until it is closed; freed without a file when the writing stops short.
class Workbook {
 public:
  Workbook(const std::string& path, const std::string& tmpdir) : path_(path), tmpdir_(tmpdir.begin(), tmpdir.end()) {
    tmpdir_.push_back('\0');
    lxw_workbook_options options{};
    // The rows go to a temporary file, as they did when libxlsxwriter wrote them all,
    // so that the header rows come out as they did then.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir_.data();
    book_ = ::workbook_new_opt(path.c_str(), &options);
    if (!book_) throw XlsxError("cannot make the workbook " + path);
  }
  ~Workbook() {
    if (book_) ::lxw_workbook_free(book_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* get() { return book_; }
  // Writes the file; the workbook is gone afterwards, written or not.
  void close() {
    lxw_workbook* book = book_;
    book_ = nullptr;
    check(::workbook_close(book));
  }
  void check(lxw_error e) const {
    if (e != LXW_NO_ERROR) throw XlsxError("cannot write the workbook " + path_ + ": " + ::lxw_strerror(e));
  }
  [[noreturn]] void outOfMemory() const { throw XlsxError("cannot make the workbook " + path_ + ": out of memory"); }

 private:
  std::string path_;
  std::vector<char> tmpdir_;
  lxw_workbook* book_ = nullptr;
};

// Column widths in characters: the name field, and the numbers of a converted list.
constexpr double kNameColumn = 12;
constexpr double kXYColumn = 15;
constexpr double kZColumn = 11;

// The frame of a workbook whose sheets hold `points[k]` points each.
void makeFrame(const std::string& path, const std::string& tmpdir, const std::vector<std::int64_t>& points) {
  const CLocale cLocale;
  Workbook book(path, tmpdir);
  lxw_format* header = ::workbook_add_format(book.get());
  lxw_format* number = ::workbook_add_format(book.get());
  lxw_format* text = ::workbook_add_format(book.get());
  if (!header || !number || !text) book.outOfMemory();
  ::format_set_bold(header);
  // The lists' own 3 decimals; the spreadsheet shows its locale's decimal separator.
  ::format_set_num_format(number, "0.000");
  // The name column is text, so that a name typed over one stays a name too.
  ::format_set_num_format(text, "@");
  // The formats take their indices as they are first used, which the rows made apart
  // must know beforehand: the header row's first, then a name's, then a number's, as
  // they came when libxlsxwriter wrote the rows. Without points no number is written,
  // and its format stays out of the workbook.
  const bool numbers = std::any_of(points.begin(), points.end(), [](std::int64_t n) { return n > 0; });
  if (::lxw_format_get_xf_index(header) != 1 || ::lxw_format_get_xf_index(text) != xlsx::kTextStyle ||
      (numbers && ::lxw_format_get_xf_index(number) != xlsx::kNumberStyle))
    throw XlsxError("cannot make the workbook " + path + ": its cell formats came out in another order");
  for (std::size_t k = 0; k < points.size(); ++k) {
    lxw_worksheet* sheet = ::workbook_add_worksheet(book.get(), xlsxSheetName(k + 1).c_str());
    if (!sheet) book.outOfMemory();
    book.check(::worksheet_set_column(sheet, 0, 0, kNameColumn, text));
    book.check(::worksheet_set_column(sheet, 1, 2, kXYColumn, nullptr));
    book.check(::worksheet_set_column(sheet, 3, 3, kZColumn, nullptr));
    ::worksheet_freeze_panes(sheet, 1, 0);
    lxw_col_t column = 0;
    for (const char* title : {"Имя", "X", "Y", "Z"})
      book.check(::worksheet_write_string(sheet, 0, column++, title, header));
    if (points[k] > 0) book.check(::worksheet_write_number(sheet, static_cast<lxw_row_t>(points[k]), 3, 0, number));
  }
  book.close();
}

// ---- The rows, side by side -------------------------------------------------------------

// A point as the list reader gave it, small enough to be handed over by the thousand.
struct Listed {
  char field[kNameField];
  std::uint8_t size = 0;
  double x = 0, y = 0, z = 0;
};

struct Batch {
  std::int64_t first = 0;  // the index in the list of its first point
  std::vector<Listed> points;
};

// The rows of a batch, deflated, one run for each sheet that the batch reaches into.
struct Run {
  std::size_t sheet;
  xlsx::Deflated rows;
};
using Made = std::vector<Run>;

// The list is read on the caller's thread and handed over in batches of this many
// points: half a megabyte of rows, deflated to a run of some 70 KiB. Larger batches
// gain nothing, and each thread holds one being made.
constexpr std::size_t kBatchPoints = 2048;

// Makes batches on threads of its own and puts what they make, one batch after the
// other in the order they came, a few per thread in hand at most: memory stays the
// same however long the list. Whichever thread made the batch whose turn it is puts it.
class Crew {
 public:
  Crew(unsigned threads, std::function<Made(const Batch&)> make, std::function<void(Made&)> put)
      : make_(std::move(make)), put_(std::move(put)), ahead_(2 * std::max(threads, 1u) + 1) {
    try {
      for (unsigned t = 0; t < std::max(threads, 1u); ++t) crew_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer threads, or none: then the batches are made and put as they come.
    }
  }
  ~Crew() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      cancelled_ = true;
    }
    wake_.notify_all();
    join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Hands `batch` over, once the batches in hand leave room. Throws what making or
  // putting an earlier batch threw.
  void add(Batch batch) {
    if (crew_.empty()) {
      Made made = make_(batch);
      put_(made);
      return;
    }
    std::unique_lock<std::mutex> hold(lock_);
    room_.wait(hold, [&] { return failure_ || added_ - done_ < ahead_; });
    if (failure_) std::rethrow_exception(failure_);
    todo_.emplace_back(added_++, std::move(batch));
    wake_.notify_one();
  }

  // Waits until every batch is put; throws what making or putting one threw.
  void finish() {
    if (crew_.empty()) return;
    {
      std::unique_lock<std::mutex> hold(lock_);
      room_.wait(hold, [&] { return failure_ || done_ == added_; });
      stopping_ = true;
    }
    wake_.notify_all();
    join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void join() {
    for (std::thread& t : crew_)
      if (t.joinable()) t.join();
  }

  void fail(std::unique_lock<std::mutex>& hold) {
    if (!failure_) failure_ = std::current_exception();
    hold.unlock();
    wake_.notify_all();
    room_.notify_all();
  }

  void work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return cancelled_ || failure_ || stopping_ || !todo_.empty(); });
      if (cancelled_ || failure_ || todo_.empty()) return;
      auto [k, batch] = std::move(todo_.front());
      todo_.pop_front();
      hold.unlock();
      Made made;
      try {
        made = make_(batch);
      } catch (...) {
        hold.lock();
        return fail(hold);
      }
      hold.lock();
      made_.emplace(k, std::move(made));
      // Puts every batch whose turn has come, unless another thread is at it already.
      if (putting_) continue;
      putting_ = true;
      for (auto next = made_.find(done_); next != made_.end() && !cancelled_ && !failure_;
           next = made_.find(done_)) {
        Made out = std::move(next->second);
        made_.erase(next);
        hold.unlock();
        try {
          put_(out);
        } catch (...) {
          hold.lock();
          putting_ = false;
          return fail(hold);
        }
        hold.lock();
        ++done_;
        room_.notify_all();
      }
      putting_ = false;
    }
  }

  std::function<Made(const Batch&)> make_;
  std::function<void(Made&)> put_;
  const std::size_t ahead_;
  std::mutex lock_;
  std::condition_variable wake_;  // for the crew: a batch to make, or the end
  std::condition_variable room_;  // for add() and finish(): a batch put, or a failure
  std::deque<std::pair<std::size_t, Batch>> todo_;
  std::map<std::size_t, Made> made_;  // made and waiting for their turn
  std::size_t added_ = 0, done_ = 0;
  bool putting_ = false, stopping_ = false, cancelled_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> crew_;
};

// The deflated rows of one sheet in the rows file.
struct SheetRows {
  std::uint64_t offset = 0;
  std::uint64_t storedSize = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

// The rows of a batch, cut where a sheet fills.
Made rowsOf(const Batch& batch, std::int64_t perSheet) {
  Made runs;
  std::string xml;
  // A row is some 200 bytes.
  xml.reserve(batch.points.size() * 256);
  auto sheet = static_cast<std::size_t>(batch.first / perSheet);
  std::int64_t inSheet = batch.first % perSheet;
  for (const Listed& p : batch.points) {
    if (inSheet == perSheet) {
      runs.push_back({sheet++, xlsx::deflated(xml, false)});
      xml.clear();
      inSheet = 0;
    }
    const std::string name = readableUtf8(trimmedName(std::string_view(p.field, p.size)));
    // Row 1 is the header.
    xlsx::appendRow(xml, static_cast<std::uint32_t>(inSheet + 2), name, p.x, p.y, p.z);
    ++inSheet;
  }
  if (!xml.empty()) runs.push_back({sheet, xlsx::deflated(xml, false)});
  return runs;
}

// "xl/worksheets/sheet12.xml" is sheet 12's part.
std::optional<std::size_t> sheetOfPart(const std::string& name) {
  constexpr std::string_view kStart = "xl/worksheets/sheet", kEnd = ".xml";
  if (name.size() <= kStart.size() + kEnd.size() || !name.starts_with(kStart) || !name.ends_with(kEnd))
    return std::nullopt;
  const std::string_view digits = std::string_view(name).substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  std::size_t k = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    k = k * 10 + static_cast<std::size_t>(c - '0');
  }
  if (k == 0) return std::nullopt;
  return k;
}

// The workbook: the frame's parts, each sheet's with its rows between its header row
// and its end, where the frame has a row that only told libxlsxwriter the sheet's size.
void assemble(const std::string& frame, const std::string& rowsFile, const std::vector<SheetRows>& rows,
              const std::string& path) {
  const std::vector<xlsx::ZipEntry> parts = xlsx::readZip(frame);
  const Fd rowsFd = openForReading(rowsFile);
  if (!rowsFd) throw systemFailure(errno, rowsFile, FileOp::Open);
  const std::unique_ptr<ByteSink> out = fileSink(path);
  xlsx::ZipWriter zip(*out);
  std::vector<char> buf(kChunk);
  for (const xlsx::ZipEntry& part : parts) {
    const std::optional<std::size_t> sheet = sheetOfPart(part.name);
    if (!sheet) {
      zip.begin(part);
      continue;
    }
    const std::string xml = xlsx::inflated(part);
    const std::size_t headerRow = xml.find("</row>");
    const std::size_t end = xml.find("</sheetData>");
    if (headerRow == std::string::npos || end == std::string::npos || headerRow > end)
      throw XlsxError("cannot make the workbook " + path + ": its sheet " + std::to_string(*sheet) +
                      " came out without its header row");
    const xlsx::Deflated head = xlsx::deflated(std::string_view(xml).substr(0, headerRow + 6), false);
    const xlsx::Deflated tail = xlsx::deflated(std::string_view(xml).substr(end), true);
    const SheetRows mine = *sheet <= rows.size() ? rows[*sheet - 1] : SheetRows{};
    xlsx::ZipEntry entry = part;
    entry.data.clear();
    entry.crc = xlsx::joinedCrc(xlsx::joinedCrc(head.crc, mine.crc, mine.size), tail.crc, tail.size);
    entry.size = head.size + mine.size + tail.size;
    entry.storedSize = head.bytes.size() + mine.storedSize + tail.bytes.size();
    zip.begin(entry);
    zip.data(head.bytes.data(), head.bytes.size());
    DescriptorSource from(rowsFd.get(), rowsFile, static_cast<off_t>(mine.offset),
                          static_cast<off_t>(mine.offset + mine.storedSize));
    std::uint64_t copied = 0;
    while (const std::size_t n = from.read(buf.data(), buf.size())) {
      zip.data(buf.data(), n);
      copied += n;
    }
    if (copied != mine.storedSize) throw Failure(FailureKind::ChangedWhileRead, rowsFile, 0, FileOp::Read);
    zip.data(tail.bytes.data(), tail.bytes.size());
  }
  zip.finish();
  out->close();
}

}  // namespace

std::int64_t writeXlsx(TextReader& list, const std::string& path, const std::string& tmpdir,
                       const XlsxOptions& options) {
  const std::int64_t perSheet = std::clamp<std::int64_t>(options.perSheet, 1, kXlsxMaxPoints);
  const std::string rowsFile = path + ".rows";
  const std::string frame = path + ".frame";
  const ScratchFiles aside{rowsFile, frame};

  std::vector<SheetRows> sheets;
  std::int64_t points = 0;
  {
    const std::unique_ptr<ByteSink> rows = fileSink(rowsFile);
    std::uint64_t written = 0;
    const auto put = [&](Made& runs) {
      for (Run& run : runs) {
        while (sheets.size() <= run.sheet) sheets.push_back(SheetRows{written, 0, 0, 0});
        SheetRows& s = sheets[run.sheet];
        s.crc = xlsx::joinedCrc(s.crc, run.rows.crc, run.rows.size);
        s.size += run.rows.size;
        s.storedSize += run.rows.bytes.size();
        rows->write(run.rows.bytes.data(), run.rows.bytes.size());
        written += run.rows.bytes.size();
        if (written >= xlsx::kZipReach) xlsx::zipTooLarge();
      }
    };
    // The count is read, as every export reads it, and left out: a spreadsheet counts rows.
    ListReader reader(list);
    if (options.counted) options.counted(reader.count());
    Crew crew(options.threads, [perSheet](const Batch& b) { return rowsOf(b, perSheet); }, put);
    Batch batch;
    batch.points.reserve(kBatchPoints);
    for (Point p; reader.next(p);) {
      Listed& l = batch.points.emplace_back();
      l.size = static_cast<std::uint8_t>(std::min(p.name.size(), kNameField));
      std::memcpy(l.field, p.name.data(), l.size);
      l.x = p.x;
      l.y = p.y;
      l.z = p.z;
      ++points;
      if (batch.points.size() == kBatchPoints) {
        crew.add(std::move(batch));
        batch = Batch{points, {}};
        batch.points.reserve(kBatchPoints);
      }
    }
    if (!batch.points.empty()) crew.add(std::move(batch));
    crew.finish();
    rows->close();
  }

  std::vector<std::int64_t> inSheets(xlsxSheets(points, perSheet), perSheet);
  inSheets.back() = points - perSheet * static_cast<std::int64_t>(inSheets.size() - 1);
  makeFrame(frame, tmpdir, inSheets);
  try {
    assemble(frame, rowsFile, sheets, path);
  } catch (...) {
    removeScratchFile(path);
    throw;
  }
  return points;
}

}  // namespace koordel
