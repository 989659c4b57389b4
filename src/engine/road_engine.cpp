#include "engine/road_engine.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/jobs.h"
#include "engine/lists.h"
#include "engine/texts.h"

namespace koordel::engine {

namespace {

// The file that the bytes of `t` are read from in blocks, which read every line end
// alike, so that a file read through the pane filter does as well as the pane's bytes;
// empty when there is none.
std::string blockFile(const model::Text& t) {
  const model::Text::Stream* s = t.stream();
  return s ? s->fileOfLines() : std::string();
}

// Writes `whole` to `out`, the first `written` bytes left out: they are there already.
void writeRest(ByteSink& out, std::uint64_t written, std::string_view whole) {
  const std::size_t from = std::min<std::size_t>(whole.size(), written);
  out.write(whole.data() + from, whole.size() - from);
}

// Waits for `t`, made ahead; what stopped it, if anything.
std::exception_ptr failureOf(const model::Text& t, const MadeText* made) {
  if (made) return made->failure();
  try {
    static_cast<void>(*t);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

RoadEngine::~RoadEngine() {
  // The work ahead ends before the road that it works for; its failure is the road's,
  // told already or not to be told.
  for (const Ahead& a : ahead_) static_cast<void>(failureOf(a.text, a.made.get()));
}

unsigned RoadEngine::sideBySide() { return std::max(1u, jobs() / kSideBySide); }

model::Text RoadEngine::ahead(std::function<model::Text()> work) {
  model::Text text = later(std::move(work));
  ahead_.push_back({text, nullptr, tell_});
  return text;
}

model::Text RoadEngine::madeAsWritten(std::function<void(ByteSink&)> make) {
  auto made = std::make_shared<const MadeText>(std::move(make));
  model::Text text = model::Text::streamed(made);
  ahead_.push_back({text, std::move(made), tell_});
  return text;
}

void RoadEngine::settle() {
  for (const Ahead& a : ahead_) {
    const std::exception_ptr failed = failureOf(a.text, a.made.get());
    if (!failed) continue;
    try {
      std::rethrow_exception(failed);
    } catch (const InvalidInput& e) {
      a.tell(e);
      throw;
    } catch (...) {
      // What went wrong on a text's way into its file is told with the file's name.
      if (!a.made) throw;
    }
  }
}

RoadEngine::Ordered RoadEngine::order(model::Files& files, const std::string& list) {
  const model::Text raw = files.bytesOf(list);
  if (const std::string from = blockFile(raw); !from.empty()) {
    OrderingNotes notes;
    std::int32_t count = 0;
    const std::optional<model::Text> ordered = staging_.makeForCatalogue(list, [&](ByteSink& out) {
      Outcome done = orderInBlocks(ListInFile(from), nullptr, out, tally_);
      count = done.count;
      notes = std::move(done.notes);
      return done.done;
    });
    if (ordered) {
      orderedFrom_.emplace_back(*ordered, from);
      return {count, nullptr, std::move(notes)};
    }
  }
  // Ordering gives the count that the road shows next, so it is done here and now.
  return BlockEngine::order(files, list);
}

void RoadEngine::convert(model::Files& files, const std::string& ordered, const std::string& converted,
                         const Transform& t) {
  const model::Text list = files.bytesOf(ordered);
  const auto from = std::find_if(orderedFrom_.begin(), orderedFrom_.end(),
                                 [&](const auto& made) { return made.first.sameAs(list); });
  // The writers write nothing but pane text: the right pane takes it as it is.
  if (from != orderedFrom_.end()) {
    // The list is what ordering made of that file: converting it is ordering that file
    // and converting each line, in one pass.
    staging_.keep(converted, madeAsWritten([raw = from->second, list, &t, this](ByteSink& out) {
                    const Outcome done = orderInBlocks(ListInFile(raw), &t, out, tally_, sideBySide());
                    if (!done.done) writeRest(out, done.written, convertedOf(list, t).view());
                  }),
                  true);
    return;
  }
  staging_.keep(converted, ahead([list, &t] { return convertedOf(list, t); }), true);
}

model::Text RoadEngine::exportOf(Format format, const model::Text& list) {
  if (list.stream())
    return madeAsWritten([format, list, this](ByteSink& out) {
      std::uint64_t written = 0;
      if (const std::string at = blockFile(list); !at.empty()) {
        const Outcome done = exportInBlocks(ListInFile(at), format, true, out, tally_, sideBySide());
        if (done.done) return;
        written = done.written;
      }
      writeRest(out, written, exportedOf(format, list).view());
    });
  return ahead([format, list] { return exportedOf(format, list); });
}

}  // namespace koordel::engine
