#pragma once
#include <string>
#include <vector>

#include "road/seams.h"

namespace koordel::road {

// Removes an action's scratch files when it ends, also when it fails half-way; an
// action that ends normally has erased them itself by then.
class ScratchGuard {
 public:
  ScratchGuard(Files& files, std::vector<std::string> paths) : files_(files), paths_(std::move(paths)) {}
  ~ScratchGuard() {
    for (const std::string& p : paths_) {
      try {
        if (files_.exists(p)) files_.erase(p);
      } catch (...) {
        // Left to the folder's own removal when the program ends.
      }
    }
  }
  ScratchGuard(const ScratchGuard&) = delete;
  ScratchGuard& operator=(const ScratchGuard&) = delete;

 private:
  Files& files_;
  std::vector<std::string> paths_;
};

}  // namespace koordel::road
