#include "engine/engine.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "convert/convert_list.h"
#include "engine/input.h"
#include "engine/lists.h"
#include "engine/memory.h"
#include "engine/texts.h"
#include "export/export.h"
#include "files/failure.h"
#include "formats/ordering.h"

namespace koordel::engine {

namespace {

// From this size on a list's ordering, conversion or export is made block by block as it
// is written, never held whole: a drawing is five times its list, some 2 GB for ten
// million points.
constexpr std::size_t kMadeAsWritten = std::size_t{8} << 20;

// Every reader of a list stops at a Ctrl-Z.
std::string_view upToCtrlZ(std::string_view list) { return list.substr(0, list.find('\x1A')); }

// The blocks as they come, into a writer of a file.
class IntoWriter : public ByteSink {
 public:
  explicit IntoWriter(TextWriter& out) : out_(out) {}
  void write(const char* data, std::size_t n) override { out_.text(std::string_view(data, n)); }

 private:
  TextWriter& out_;
};

// The line engine's ordering of `raw` into the file `list`.
model::Engine::Ordered orderWhole(TextReader raw, model::Files& files, const std::string& list) {
  model::Engine::Ordered result;
  // The reversed list waits in memory: the whole list is in the window's panes anyway.
  ListOrdering ordering(raw, OrderingScratch::inMemory());
  raw.close();
  result.count = ordering.count();
  TextWriter out = files.create(list);
  try {
    ordering.write(out);
  } catch (const Failure&) {
    result.lastPassFailure = std::current_exception();
  }
  out.close();
  result.notes = ordering.notes();
  return result;
}

}  // namespace

LineEngine::Ordered LineEngine::order(model::Files& files, const std::string& list) {
  return orderWhole(files.open(list), files, list);
}

void LineEngine::convert(model::Files& files, const std::string& ordered, const std::string& converted,
                         const Transform& t) {
  TextReader in = files.open(ordered);
  TextWriter out = files.create(converted);
  convertList(in, out, t);
  in.close();
  out.close();
}

model::Text LineEngine::exportOf(Format format, const model::Text& list) {
  std::string text;
  TextWriter out = TextWriter::toString(text);
  writeExport(format, [&list] { return TextReader(std::make_unique<model::TextSource>(list)); }, out);
  out.close();
  return model::Text(std::move(text));
}

// The file `name` to be read in blocks where it lies, when it is on a disk and large
// enough to be worth it.
std::optional<ListInFile> largeFile(model::Files& files, const std::string& name) {
  const std::string path = files.pathOf(name);
  if (path.empty() || !files.exists(name)) return std::nullopt;
  ListInFile list(path);
  if (list.size() < kMadeAsWritten) return std::nullopt;
  return list;
}

namespace {

// `bytes` ordered in blocks into a new `list`, `release` called once they are read; none,
// and the list as it was, when a block fails.
std::optional<BlockEngine::Ordered> orderedInto(model::Files& files, const std::string& list, const ListBytes& bytes,
                                                const std::function<void()>& release) {
  std::optional<BlockEngine::Ordered> made;
  {
    TextWriter out = files.create(list);
    IntoWriter sink(out);
    Outcome done = orderInBlocks(bytes, nullptr, sink);
    release();
    if (done.done) {
      out.close();
      made = BlockEngine::Ordered{done.count, nullptr, std::move(done.notes)};
    }
  }  // dropped unclosed where not made: the list stays as it was
  returnFreedMemory();
  return made;
}

}  // namespace

BlockEngine::Ordered BlockEngine::order(model::Files& files, const std::string& list) {
  // Read where it lies: the pane holds the list already, and another copy is the peak
  // of a press on ten million points.
  if (std::optional<ListInFile> raw = largeFile(files, list)) {
    // Closed before the new list takes its name: Windows puts no file in place of one
    // that is open.
    if (std::optional<Ordered> made = orderedInto(files, list, *raw, [&raw] { raw.reset(); })) return std::move(*made);
    return LineEngine::order(files, list);
  }
  const model::Text raw = files.bytesOf(list);
  if (raw.view().size() >= kMadeAsWritten) {
    if (std::optional<Ordered> made = orderedInto(files, list, ListInMemory(upToCtrlZ(raw.view())), [] {}))
      return std::move(*made);
    // From the bytes read, which are the list whatever the files do with a file dropped.
    return orderWhole(TextReader(std::make_unique<model::TextSource>(raw)), files, list);
  }
  std::optional<OrderedInMemory> done = orderInMemory(raw.view());
  returnFreedMemory();
  if (!done) return LineEngine::order(files, list);
  TextWriter out = files.create(list);
  out.text(done->list);
  out.close();
  return {done->count, nullptr, std::move(done->notes)};
}

void BlockEngine::convert(model::Files& files, const std::string& ordered, const std::string& converted,
                          const Transform& t) {
  if (const std::optional<ListInFile> in = largeFile(files, ordered)) {
    {
      TextWriter out = files.create(converted);
      IntoWriter sink(out);
      if (convertInBlocks(*in, t, sink).done) {
        out.close();
        returnFreedMemory();
        return;
      }
    }  // dropped unclosed: nothing is replaced
    returnFreedMemory();
    return LineEngine::convert(files, ordered, converted, t);
  }
  const model::Text list = files.bytesOf(ordered);
  if (list.view().size() >= kMadeAsWritten) {
    {
      TextWriter out = files.create(converted);
      IntoWriter sink(out);
      if (convertInBlocks(ListInMemory(upToCtrlZ(list.view())), t, sink).done) {
        out.close();
        returnFreedMemory();
        return;
      }
    }  // dropped unclosed: nothing is replaced
    returnFreedMemory();
    return LineEngine::convert(files, ordered, converted, t);
  }
  const std::optional<std::string> done = convertInMemory(list.view(), t);
  returnFreedMemory();
  if (!done) return LineEngine::convert(files, ordered, converted, t);
  TextWriter out = files.create(converted);
  out.text(*done);
  out.close();
}

model::Text BlockEngine::exportOf(Format format, const model::Text& list) {
  if (list.view().size() >= kMadeAsWritten) {
    return model::Text::streamed(std::make_shared<const MadeText>([format, list](ByteSink& out) {
      const Outcome done = exportInBlocks(ListInMemory(upToCtrlZ(list.view())), format, false, out);
      returnFreedMemory();
      if (done.done) return;
      // A block that the one pass does not take: the whole list the step-by-step way,
      // which tells what and where; the bytes already written are left out.
      const model::Text whole = LineEngine().exportOf(format, list);
      const std::string_view rest = whole.view().substr(std::min<std::size_t>(whole.view().size(), done.written));
      out.write(rest.data(), rest.size());
    }));
  }
  model::Text done = exportedOf(format, list);
  returnFreedMemory();
  return done;
}

model::Text BlockEngine::keptAside(const model::Text& text, const std::string& path) {
  return keptLater(text, path);
}

model::Text BlockEngine::convertedOf(const model::Text& list, const Transform& t) {
  if (std::optional<std::string> done = convertInMemory(list.view(), t)) return model::Text(std::move(*done));
  std::string text;
  TextReader in(std::make_unique<model::TextSource>(list));
  TextWriter out = TextWriter::toString(text);
  convertList(in, out, t);
  out.close();
  return model::Text(std::move(text));
}

model::Text BlockEngine::exportedOf(Format format, const model::Text& list) {
  if (std::optional<std::string> done = exportInMemory(format, list.view())) return model::Text(std::move(*done));
  return LineEngine().exportOf(format, list);
}

}  // namespace koordel::engine
