#pragma once
// The program's own temporaries, the new files beside a user's file that replace it and
// the private scratch folders, are never left behind: a program ended by SIGINT, SIGTERM
// or SIGHUP removes them on its way out, and the name of each holds the process id, so
// that what a killed process (kill -9, a crash, a power cut) leaves is recognised and
// removed by the next run.
#include <functional>
#include <string>
#include <vector>

namespace koordel {

// The tag in every temporary's name: the new file that replaces "pts.txt" is
// ".pts.txt.koordel-PID-XXXXXX" beside it, a scratch folder "koordel-PID-XXXXXX" in the
// folder for temporary files.
inline constexpr const char* kTemporaryTag = "koordel-";

// The folder for temporary files: TMPDIR, else /tmp; on Windows the user's own, as
// GetTempPathW gives it (TMP, TEMP, or the profile's), without its last backslash.
std::string temporaryFolder();

// Keeps the temporary `path` (a file, or a folder of files) on the list of what goes
// when a signal ends the program, from construction until forget() or destruction.
// Safe to use from several threads; the list has room for some hundreds of paths, and
// a path beyond that is only left to the next run's clean-up.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const std::string& path, bool folder);
  ~Temporary() { forget(); }
  Temporary(Temporary&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  Temporary& operator=(Temporary&& other) noexcept;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  // The path is no temporary any more: renamed into place, or removed.
  void forget() noexcept;

 private:
  int slot_ = -1;
};

// Makes a new temporary named `stem` and 6 random letters or digits: `make` creates it
// under the name it is given (true) or fails with errno set; a name that is taken
// (EEXIST) is tried again with other letters. The name is on the list before the
// temporary exists and the making is waited for by a signal handler on another
// thread, so that no signal leaves it behind. `name` is the name made; the Temporary
// is empty, errno set, when none could be.
Temporary makeTemporary(const std::string& stem, bool folder, const std::function<bool(const std::string&)>& make,
                        std::string& name);

// Installs the handlers that remove the temporaries on SIGINT, SIGTERM and SIGHUP and
// then end the program by the same signal, as it would have ended without them. A
// signal that is ignored (nohup, a background job) stays ignored. On Windows, a console
// control handler does the same for Ctrl+C, Ctrl+Break, the console's closing and the
// end of the session.
void removeTemporariesOnSignals();

// Removes what runs that have ended left: the scratch folders in temporaryFolder() and
// the half-written files beside the user's files in each of `folders`, those that are
// this user's and whose process is gone. Failures are not reported: what cannot be
// removed now is tried again next time.
void removeLeftoversOfEndedRuns(const std::vector<std::string>& folders);

// Removes the folder `path` with everything in it; a link inside is removed, never
// followed.
void removeTree(const std::string& path) noexcept;

// The folder that holds `path`, as a path that the system takes: "." for a bare name.
std::string folderOf(const std::string& path);

}  // namespace koordel
