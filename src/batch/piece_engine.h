#pragma once
// The road's heavy work for the batch: each list in pieces side by side, and the exports
// and the conversion ahead of the road, on threads of their own, while the road goes on
// with what it already has. Where a list cannot be cut, or a piece fails, the work is
// done whole, which meets any failure at its exact place.
//
// A large list is never held whole: it is ordered straight into the file that replaces
// the catalogue, and the conversion and the exports are made block by block as they
// are written into their own files, each read from the file of the list it is made of.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/problems.h"
#include "batch/progress.h"
#include "batch/staged_files.h"
#include "model/interfaces.h"

namespace koordel::batch {

class PieceEngine : public model::Engine {
 public:
  PieceEngine(StagedFiles& files, Progress& progress) : files_(files), progress_(progress) {}
  ~PieceEngine() override;
  PieceEngine(const PieceEngine&) = delete;
  PieceEngine& operator=(const PieceEngine&) = delete;

  // The road's next step, whose failures are a number that did not read in a list of
  // `kind`.
  void step(ListKind kind) { kind_ = kind; }
  // Waits for all the work that earlier steps left running; a failure among it is
  // passed on as a ListFault, the earliest step's first.
  void settle();

  Ordered order(model::Files& files, const std::string& list) override;
  void convert(model::Files& files, const std::string& ordered, const std::string& converted,
               const Transform& t) override;
  model::Text exportOf(Format format, const model::Text& list) override;

 private:
  // Makes `work` into a text ahead of the road.
  model::Text ahead(std::function<model::Text()> work);
  // A text that `make` writes as it goes into its file, block by block.
  model::Text madeAsWritten(std::function<void(ByteSink&)> make);
  // The threads of each text made as it is written. The road's files are written a few
  // at a time: each takes a share of the threads, and the blocks in hand stay few.
  static constexpr unsigned kSideBySide = 3;
  static unsigned sideBySide();

  StagedFiles& files_;
  Progress& progress_;
  ListKind kind_ = ListKind::Raw;
  std::vector<model::Text> ahead_;  // in the order of the steps
  // Lists ordered here, each with the file that it was ordered from.
  std::vector<std::pair<model::Text, std::string>> orderedFrom_;
};

}  // namespace koordel::batch
