#include "batch/road_command.h"

#include <cstdio>
#include <functional>

#include "batch/byte_streams.h"
#include "batch/platform.h"
#include "batch/problems.h"
#include "batch/report.h"
#include "batch/staged_files.h"
#include "files/folder_sync.h"
#include "files/replace.h"
#include "model/outputs.h"
#include "batch/warnings.h"
#include "engine/road_engine.h"
#include "files/stamp.h"
#include "model/headless_user.h"
#include "model/window.h"

namespace koordel::batch {

namespace {

using model::Action;

// The batch's engine, noting the points that ordering counted, for what the road tells
// at its end.
class CountingPoints : public model::Engine {
 public:
  explicit CountingPoints(model::Engine& engine) : engine_(engine) {}
  Ordered order(model::Files& files, const std::string& list) override {
    Ordered ordered = engine_.order(files, list);
    points = ordered.count;
    return ordered;
  }
  void convert(model::Files& files, const std::string& ordered, const std::string& converted,
               const Transform& t) override {
    engine_.convert(files, ordered, converted, t);
  }
  model::Text exportOf(Format format, const model::Text& list) override { return engine_.exportOf(format, list); }

  std::int32_t points = 0;

 private:
  model::Engine& engine_;
};

// The road reads a raw catalogue some 14 times over, in the ordering, the conversion
// and the exports and in the checks between them, for the progress line's estimate.
constexpr unsigned kRoadReads = 14;

struct Step {
  Action action;
  std::string shown;  // on the progress line
  ListKind reads;     // the list whose numbers it reads
};

// The presses of the whole road, in the window's order: ordering, the ordered list
// saved in every format a button under the left pane saves, the conversion (which
// orders the chosen file again, the ordered list by then), and the converted list saved
// in every format a button under the right pane saves.
std::vector<Step> stepsOf(const model::Direction& d) {
  std::vector<Step> steps = {{Action::order(), "ordering", ListKind::Raw}};
  for (const model::FormatEntry* f : model::savedByButtons(true))
    steps.push_back({Action::save(f->id, model::Side::Left), std::string(f->shown) + " of the ordered list",
                     ListKind::Ordered});
  steps.push_back({Action::convert(d.id), "converting", ListKind::Ordered});
  for (const model::FormatEntry* f : model::savedByButtons(false))
    steps.push_back({Action::save(f->id, model::Side::Right), std::string(f->shown) + " of the converted list",
                     ListKind::Converted});
  return steps;
}

// The user's line for a number that did not read. Every list made from a raw list keeps
// its point lines in order, one line each after the count line, so the k-th point line
// of any of them leads back to the k-th point line of the raw list.
Problem placed(const ListFault& f, const std::string& file) {
  TextReader raw = TextReader::openFile(file);
  const long k = f.line() > 1 ? f.line() - 1 : 1;
  return Problem(file + ":" + std::to_string(rawLineOfPoint(raw, k)) + ": " + f.wording());
}

void roadOf(const std::string& file, const model::Direction& direction, Progress& progress) {
  progress.begin(file);
  // The road replaces the file, so it is a file of its own, not a pipe or a device.
  if (file == "-") throw Problem("koordel-batch: road: standard input cannot be ordered in place; use order");
  const std::optional<FileSeen> seen = seenAt(file);
  const bool regular = !seen || seen->kind == FileKind::Regular || seen->kind == FileKind::Folder;
  if (!regular) throw Problem("koordel-batch: cannot order " + file + " in place: it is no regular file");
  Input::open(file);  // says why a file cannot be read at all
  // A name too long for its folder would be refused only when its file is placed, after
  // the files before it: every name of the road is tried before anything is written.
  for (const std::string& name : model::roadFiles(file, direction)) {
    try {
      checkNameFits(name);
    } catch (const NameTooLong& e) {
      throw Problem("koordel-batch: cannot write " + name + ": " + nameTooLongWords(e));
    }
  }
  progress.expect(seen && seen->kind == FileKind::Regular ? seen->size : 0, kRoadReads);
  const std::optional<FileStamp> before = stampOf(file);

  StagedFiles files(file);
  // Messages go unseen; a failure passes on to the road, which tells it in its own words.
  model::HeadlessUser user;
  engine::RoadEngine engine(files, progress);
  CountingPoints counted(engine);
  model::Window window(files, user, counted);
  window.setChosenName(file);
  try {
    for (const Step& step : stepsOf(direction)) {
      progress.step(step.shown);
      engine.step([kind = step.reads](const InvalidInput& e) { throw ListFault(e, kind); });
      try {
        window.run(step.action);
        if (step.action == Action::order()) warn(progress, file, window.orderingReport());
      } catch (const InvalidInput& e) {
        // The window would have met a failure of the work that earlier steps left
        // running first.
        engine.settle();
        throw ListFault(e, step.reads);
      }
    }
    // The files are written as soon as each is made; none replaces its target before
    // all are written. A failure is told as the window would have met it: the earliest
    // step's first.
    progress.step("writing the files");
    try {
      files.place(file);
    } catch (...) {
      engine.settle();
      throw;
    }
    progress.wrote(file, files.saving(), counted.points);
  } catch (const ListFault& f) {
    // A catalogue cut short meanwhile fails to read where it was cut; that line is not
    // what is wrong with it.
    if (stampOf(file) != before) throw Problem(file + ": changed while it was read");
    throw placed(f, file);
  } catch (const Failure& f) {
    // Another program changed the catalogue meanwhile: it is left as that program made
    // it, and none of its files is written.
    if (f.kind() == FailureKind::ChangedWhileRead) throw Problem(file + ": changed while it was read");
    throw;
  }
}

}  // namespace

int road(const model::Direction& direction, const std::vector<std::string>& files, Progress& progress) {
  std::uint64_t bytes = 0;
  for (const std::string& file : files)
    if (const std::optional<FileSeen> seen = seenAt(file); seen && seen->kind == FileKind::Regular) bytes += seen->size;
  progress.plan(bytes, files.size());
  // Every file of every list is renamed into place first; each folder is synced once
  // after the last rename, before the road tells that it is done.
  FolderSyncs syncs;
  int failed = 0;
  for (const std::string& file : files)
    if (!attempt(progress, [&] { roadOf(file, direction, progress); })) ++failed;
  syncs.finish();
  progress.summarize();
  if (failed > 0 && files.size() > 1)
    report(progress, "koordel-batch: " + std::to_string(failed) + " of " + std::to_string(files.size()) +
                         " files failed and are left as they were");
  return failed > 0 ? 1 : 0;
}

}  // namespace koordel::batch
