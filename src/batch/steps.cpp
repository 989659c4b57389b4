/*
 * Runs the list passes (ordering, conversion, export) between files and writers, and wraps the
 * sinks their output goes into. Ordering leaves a reversed list in a scratch file, which can then
 * be read back for the ordered one; conversion and export start from a finished list. Each pass
 * runs inside reading(), so a number that does not read is reported with the kind of list it stood
 * in. The sink wrappers take over the sink they are given.
 */
#include "batch/steps.h"

#include <string>

#include "batch/byte_streams.h"
#include "convert/convert_list.h"
#include "formats/ordering.h"
#include "formats/pane_filter.h"

namespace koordel::batch {

namespace {

// Runs `work`, placing a number that does not read in the list of `kind`.
template <class Work>
void reading(ListKind kind, Work&& work) {
  try {
    work();
  } catch (const InvalidInput& e) {
    throw ListFault(e, kind);
  }
}

// Keeps an unfinished line back, since the third ";" from its end cannot be found before the end
// is there. The pieces "A;1.5;2" and ".0;3.5\n" go on together as "A;1,5;2,0;3,5\n".
class DecimalCommas : public ByteSink {
 public:
  explicit DecimalCommas(std::unique_ptr<ByteSink> next) : next_(std::move(next)) {}

  void write(const char* data, std::size_t n) override {
    held_.append(data, n);
    // Whole lines go on; the start of the next one waits for its end.
    const std::size_t lineEnd = held_.rfind('\n');
    if (lineEnd == std::string::npos) return;
    const std::size_t whole = lineEnd + 1;
    commas(whole);
    next_->write(held_.data(), whole);
    held_.erase(0, whole);
  }

  void close() override {
    // The last line may have no line feed and still be held; without close() it would never reach
    // next_.
    commas(held_.size());
    if (!held_.empty()) next_->write(held_.data(), held_.size());
    held_.clear();
    next_->close();
  }

 private:
  // The numbers of every line in the first `n` bytes held.
  void commas(std::size_t n) {
    for (std::size_t begin = 0; begin < n;) {
      std::size_t end = held_.find('\n', begin);
      end = end == std::string::npos || end >= n ? n : end + 1;
      // Back to the third ";" from the end of the line: the numbers follow it.
      std::size_t at = end;
      int separators = 0;
      while (at > begin && separators < 3)
        if (held_[--at] == ';') ++separators;
      // With fewer than three separators the line stays as it is. Counting from the end spares the
      // name: "A.B;1.5;2.0;3.5" becomes "A.B;1,5;2,0;3,5".
      if (separators == 3)
        for (std::size_t i = at; i < end; ++i)
          if (held_[i] == '.') held_[i] = ',';
      begin = end;
    }
  }

  std::unique_ptr<ByteSink> next_;
  std::string held_;
};

}  // namespace

std::unique_ptr<ByteSink> decimalCommas(std::unique_ptr<ByteSink> sink) {
  return std::make_unique<DecimalCommas>(std::move(sink));
}

TextWriter paneWriter(std::unique_ptr<ByteSink> sink) { return TextWriter(throughPaneInto(std::move(sink))); }

OrderingNotes orderList(TextReader& raw, TextWriter& out, const std::string& reversed, ListKind kind,
                        Progress& progress) {
  OrderingNotes notes;
  reading(kind, [&] {
    ListOrdering ordering(raw, OrderingScratch([&] { return TextWriter(scratchSink(reversed)); },
                                               [&] { return countedReader(reversed, progress); }));
    ordering.write(out);
    // Copied after write() has gone through, as `ordering` ends with this lambda; if it throws, no
    // notes are returned.
    notes = ordering.notes();
  });
  return notes;
}

void convertOrdered(const std::string& ordered, const Transform& t, TextWriter& out, Progress& progress) {
  TextReader in = countedReader(ordered, progress);
  reading(ListKind::Ordered, [&] { convertList(in, out, t); });
  in.close();
}

void exportStream(Format format, TextReader& in, TextWriter& out, ListKind kind) {
  reading(kind, [&] { writeExport(format, in, out); });
}

void exportList(Format format, const std::string& source, TextWriter& out, ListKind kind, Progress& progress) {
  // Hands over a way to open `source`, not an open reader, so that the export can start again from
  // the top.
  reading(kind, [&] { writeExport(format, [&] { return countedReader(source, progress); }, out); });
}


}  // namespace koordel::batch
