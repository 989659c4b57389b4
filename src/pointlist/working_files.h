#pragma once
// Fixed names of the working lists (current directory) and of the scratch files
// (kept in the process's private folder).
namespace koordel {

inline constexpr const char* kWorkingIn = "Lorvek_vsp_In.txt";    // ordered list
inline constexpr const char* kWorkingOut = "Lorvek_vsp_Out.txt";  // converted list
inline constexpr const char* kOrderCopy = "ob.bak";               // ordering, pass 1
inline constexpr const char* kReversed = "obv.txt";               // ordering, pass 2
inline constexpr const char* kExportSource = "00.txt";            // a pane saved for an export
inline constexpr const char* kExportResult = "01.txt";            // an export before it fills its pane

}  // namespace koordel
