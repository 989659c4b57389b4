#pragma once
// How the window's controls are found from outside (tests, accessibility tools): each
// control's ID is its place in model::controls(), so a driver that has the same table
// finds every control by name.
#include <cstddef>

namespace koordel::win32 {

inline constexpr wchar_t kWindowClass[] = L"TfMain";
inline constexpr int kFirstControlId = 1000;
// The browse button of the field at place `i`.
inline constexpr int kFirstBrowseId = 2000;

constexpr int controlId(std::size_t place) { return kFirstControlId + static_cast<int>(place); }
constexpr int browseId(std::size_t place) { return kFirstBrowseId + static_cast<int>(place); }

}  // namespace koordel::win32
