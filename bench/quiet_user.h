#pragma once
// The person at a window without a face, for the benchmarks that press the model's
// buttons themselves: says nothing, types nothing, and keeps the failures it was told.
#include <string>
#include <vector>

#include "model/interfaces.h"

namespace koordel::bench {

class QuietUser : public model::User {
 public:
  void message(const std::string&) override {}
  bool errorBox(const std::string& message) override {
    failures.push_back(message);
    return true;
  }
  void focusFileName() override {}
  void busy(bool) override {}
  std::string typedText(model::Side) override { return {}; }
  void endProgram(int) override {}
  std::vector<std::string> failures;
};

}  // namespace koordel::bench
