#pragma once
// What the road's engine (road_engine.h) asks of the files that the batch holds for the
// road, besides what the model asks of them.
#include <functional>
#include <optional>
#include <string>

#include "files/bytes.h"
#include "model/text.h"

namespace koordel::engine {

// The files that hold what the road makes until all of it is placed.
class Staging {
 public:
  // Holds `bytes` as the file `name`; `paneText` when they are in the form a pane gives
  // text already, so that a pane takes them as they are.
  virtual void keep(const std::string& name, model::Text bytes, bool paneText) = 0;
  // Makes the list `name` with `make` straight into a new file beside the catalogue,
  // the one that replaces the catalogue once the list is saved under its name, and
  // holds it as `name`, read back from that file. None when no such file can be had or
  // `make` says false: nothing is kept then, and the caller makes the list its own way.
  virtual std::optional<model::Text> makeForCatalogue(const std::string& name,
                                                      const std::function<bool(ByteSink&)>& make) = 0;

 protected:
  ~Staging() = default;
};

}  // namespace koordel::engine
