#pragma once
// The file system as the window sees it: names relative to the current directory,
// scratch files in a private folder of the running program.
#include "pointlist/files.h"
#include "road/seams.h"

namespace koordel::road {

class LocalFiles : public Files {
 public:
  Text readForPane(const std::string& name) override;
  void save(const std::string& name, const Text& bytes) override;
  TextReader open(const std::string& name) override;
  TextWriter create(const std::string& name) override;
  void copy(const std::string& from, const std::string& to) override;
  bool exists(const std::string& name) override;
  void erase(const std::string& name) override;
  std::string scratch(std::string_view name) override;
  std::optional<FileStamp> stamp(const std::string& name) override { return stampOf(name); }

  // The private folder, removed with everything in it when the object goes.
  const ScratchDir& scratchFolder() const { return scratch_; }

 private:
  ScratchDir scratch_;
};

}  // namespace koordel::road
