#pragma once
// The block engine for the batch's road: each list in blocks side by side, and the
// exports and the conversion ahead of the road, on threads of their own, while the road
// goes on with what it already has. Where a list cannot be cut, or a block fails, the
// work is done whole, which meets any failure at its exact place.
//
// A large list is never held whole: it is ordered straight into the file that replaces
// the catalogue, and the conversion and the exports are made block by block as they are
// written into their own files, each read from the file of the list it is made of.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/staging.h"
#include "files/bytes.h"
#include "files/failure.h"

namespace koordel::engine {

class MadeText;

class RoadEngine : public BlockEngine {
 public:
  RoadEngine(Staging& staging, Tally& tally) : staging_(staging), tally_(tally) {}
  ~RoadEngine() override;
  RoadEngine(const RoadEngine&) = delete;
  RoadEngine& operator=(const RoadEngine&) = delete;

  // The road's next step: a number that does not read in the work that it leaves
  // running is told by `tell`, which throws the failure as the caller words it.
  void step(std::function<void(const InvalidInput&)> tell) { tell_ = std::move(tell); }
  // Waits for all the work that earlier steps left running; a number that did not read
  // in it is told as its step tells it, the earliest step's first. A file that could not
  // be written or read on the way is told where the files are placed, with its name.
  void settle();

  Ordered order(model::Files& files, const std::string& list) override;
  void convert(model::Files& files, const std::string& ordered, const std::string& converted,
               const Transform& t) override;
  model::Text exportOf(Format format, const model::Text& list) override;

 private:
  // Work that the road goes on without, in the order of the steps.
  struct Ahead {
    model::Text text;
    std::shared_ptr<const MadeText> made;  // for a text made as it is written
    std::function<void(const InvalidInput&)> tell;
  };
  // Makes `work` into a text ahead of the road.
  model::Text ahead(std::function<model::Text()> work);
  // A text that `make` writes as it goes into its file, block by block.
  model::Text madeAsWritten(std::function<void(ByteSink&)> make);
  // The threads of each text made as it is written. The road's files are written a few
  // at a time: each takes a share of the threads, and the blocks in hand stay few.
  static constexpr unsigned kSideBySide = 3;
  static unsigned sideBySide();

  Staging& staging_;
  Tally& tally_;
  std::function<void(const InvalidInput&)> tell_ = [](const InvalidInput&) {};
  std::vector<Ahead> ahead_;
  // Lists ordered here, each with the file that it was ordered from.
  std::vector<std::pair<model::Text, std::string>> orderedFrom_;
};

}  // namespace koordel::engine
