#pragma once
// The heavy work of the window's actions (model::Engine), as the windows and the tests
// choose it: the core's passes and writers on the calling thread, or the same work on
// the list in blocks side by side (lists.h), which writes the same bytes.
#include <optional>
#include <string>

#include "model/interfaces.h"

namespace koordel::engine {

// The core's passes and writers, one after the other, on the whole list at once, which
// meets any failure at its exact place.
class LineEngine : public model::Engine {
 public:
  Ordered order(model::Files& files, const std::string& list) override;
  void convert(model::Files& files, const std::string& ordered, const std::string& converted,
               const Transform& t) override;
  model::Text exportOf(Format format, const model::Text& list) override;
};

// The work on a list in blocks side by side, the list and what is made of it in memory;
// the line engine's way where a list is too small to be worth blocks or a block fails.
// A pane text kept aside goes into a file, written on a thread of its own.
class BlockEngine : public LineEngine {
 public:
  Ordered order(model::Files& files, const std::string& list) override;
  void convert(model::Files& files, const std::string& ordered, const std::string& converted,
               const Transform& t) override;
  model::Text exportOf(Format format, const model::Text& list) override;
  model::Text keptAside(const model::Text& text, const std::string& path) override;

 protected:
  // The converted list of the ordered list `list` and the export of the list `list`, in
  // memory, the line engine's way where blocks will not do.
  static model::Text convertedOf(const model::Text& list, const Transform& t);
  static model::Text exportedOf(Format format, const model::Text& list);
};

}  // namespace koordel::engine
