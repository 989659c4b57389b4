#pragma once
// The road's heavy work for the batch: each list in pieces side by side, and the exports
// and the conversion ahead of the road, on threads of their own, while the road goes on
// with what it already has. Where a list cannot be cut, or a piece fails, the work is
// done whole, which meets any failure at its exact place.
#include <vector>

#include "batch/problems.h"
#include "batch/staged_files.h"
#include "road/seams.h"

namespace koordel::batch {

class PieceEngine : public road::Engine {
 public:
  explicit PieceEngine(StagedFiles& files) : files_(files) {}
  ~PieceEngine() override;
  PieceEngine(const PieceEngine&) = delete;
  PieceEngine& operator=(const PieceEngine&) = delete;

  // The road's next step, whose failures are a number that did not read in a list of
  // `kind`.
  void step(ListKind kind) { kind_ = kind; }
  // Waits for all the work that earlier steps left running; a failure among it is
  // passed on as a ListFault, the earliest step's first.
  void settle();

  Ordered order(road::Files& files, const std::string& list) override;
  void convert(road::Files& files, const std::string& ordered, const std::string& converted,
               const Transform& t) override;
  road::Text exportOf(Format format, const road::Text& list) override;

 private:
  // Makes `work` into a text ahead of the road.
  road::Text ahead(std::function<road::Text()> work);

  StagedFiles& files_;
  ListKind kind_ = ListKind::Raw;
  std::vector<road::Text> ahead_;  // in the order of the steps
};

}  // namespace koordel::batch
