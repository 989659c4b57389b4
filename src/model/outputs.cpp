#include "model/outputs.h"

#include <algorithm>
#include <cctype>

namespace koordel::model {

namespace {

constexpr std::string_view kBackup = ".bak";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where `tag` (lowercase) last begins in `name`, ASCII letters in any case; npos when
// nowhere.
std::size_t lastTag(std::string_view name, std::string_view tag) {
  for (std::size_t at = name.size(); at >= tag.size(); --at) {
    const std::string_view here = name.substr(at - tag.size(), tag.size());
    if (std::equal(here.begin(), here.end(), tag.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
      return at - tag.size();
  }
  return std::string_view::npos;
}

}  // namespace

std::string backupOf(const std::string& chosen) { return chosen + std::string(kBackup); }
std::string convertedOf(const std::string& chosen, const Direction& d) { return chosen + std::string(d.suffix); }
std::string outputOf(const std::string& name, Format f) { return name + std::string(entryOf(f).suffix); }

std::vector<std::string> roadFiles(const std::string& chosen, const Direction& d) {
  std::vector<std::string> files = {chosen, backupOf(chosen)};
  for (const FormatEntry* f : savedByButtons(true)) files.push_back(outputOf(chosen, f->id));
  const std::string converted = convertedOf(chosen, d);
  for (const FormatEntry* f : savedByButtons(false)) files.push_back(outputOf(converted, f->id));
  return files;
}

std::vector<std::string> cataloguesOf(std::string_view name) {
  std::vector<std::string> found;
  const auto take = [&](std::string_view ending) {
    if (ending.empty() || name.size() <= ending.size() || !name.ends_with(ending)) return;
    const std::string_view x = name.substr(0, name.size() - ending.size());
    // "dir/.bak" is no file of a catalogue "dir/".
    if (x.back() != '/' && x.back() != '\\') found.emplace_back(x);
  };
  take(kBackup);
  for (const FormatEntry& f : formats()) take(f.suffix);
  // A converted list (TXT's empty suffix) and the files made of it.
  for (const Direction& d : directions())
    for (const FormatEntry& f : formats()) take(std::string(d.suffix) + std::string(f.suffix));
  std::stable_sort(found.begin(), found.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  return found;
}

std::optional<std::string_view> quotedName(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.size() < 3 || text.front() != '"' || text.back() != '"') return std::nullopt;
  const std::string_view inside = text.substr(1, text.size() - 2);
  if (inside.find('"') != std::string_view::npos) return std::nullopt;
  return inside;
}

const Direction* conversionFor(std::string_view name) {
  // The file's own name: a folder's name says nothing of the lists in it.
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // Each conversion appends the tag of the system it converts into, which is the tag
  // another direction converts from: the last tag in the name is the list's.
  const Direction* wanted = nullptr;
  std::size_t last = 0;
  for (const Direction& d : directions()) {
    const std::size_t at = lastTag(name, d.fromTag);
    if (at != std::string_view::npos && (!wanted || at > last)) {
      wanted = &d;
      last = at;
    }
  }
  return wanted;
}

}  // namespace koordel::model
