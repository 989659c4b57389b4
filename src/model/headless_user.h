#pragma once
// The user of a window without a face (the batch's road, benchmarks, tests that press
// the model's buttons themselves): sees no message, types nothing, and answers every
// failure with OK, keeping its text for whoever wants to tell it.
#include <string>
#include <vector>

#include "model/interfaces.h"

namespace koordel::model {

class HeadlessUser : public User {
 public:
  std::vector<std::string> failures;

  void message(const std::string&) override {}
  bool errorBox(const std::string& message) override {
    failures.push_back(message);
    return true;
  }
  void focusFileName() override {}
  void busy(bool) override {}
  std::string typedText(Side) override { return {}; }
  void endProgram(int) override {}
};

}  // namespace koordel::model
