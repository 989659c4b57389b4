#pragma once
// The interfaces through which the window's model reaches the world: the files it reads
// and writes, the engine that does the heavy work on a whole list, and the user it shows
// things to. The window gives it the real ones; the batch gives it files that are
// placed only when a whole road went through, and an engine that works in pieces;
// tests give it fakes.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "convert/transform.h"
#include "export/export.h"
#include "files/digest.h"
#include "formats/ordering_notes.h"
#include "files/stamp.h"
#include "formats/text_reader.h"
#include "model/controls.h"
#include "model/text.h"
#include "formats/text_writer.h"

namespace koordel::model {

// Files by the names the actions use: a chosen or typed name, a working list, or a
// scratch path. Every failure is a Failure with its kind.
class Files {
 public:
  virtual ~Files() = default;
  // The file's bytes as a pane takes them (every line end made CR LF, see the pane
  // filter); UnableToOpen when it cannot be opened or read.
  virtual Text readForPane(const std::string& name) = 0;
  // Creates or replaces the file with `bytes`, which become its bytes only when all of
  // them are written; UnableToCreate when it cannot be created.
  virtual void save(const std::string& name, const Text& bytes) = 0;
  // A list to read; FileNotFound when missing.
  virtual TextReader open(const std::string& name) = 0;
  // The file's bytes as they are; FileNotFound when missing.
  virtual Text bytesOf(const std::string& name) = 0;
  // Where the file can be read in place, a block at a time, with no copy in memory;
  // empty where the files are not on a disk.
  virtual std::string pathOf(const std::string& /*name*/) { return {}; }
  // A list to write, created or emptied; the bytes count once the writer is closed.
  virtual TextWriter create(const std::string& name) = 0;
  // Copies `from` byte for byte over `to`; UnableToOpen when `from` cannot be opened.
  virtual void copy(const std::string& from, const std::string& to) = 0;
  // True for an existing file that is not a folder.
  virtual bool exists(const std::string& name) = 0;
  virtual void erase(const std::string& name) = 0;
  // Which file the name leads to, with its size and times; none when there is none. It
  // tells whether another program changed a file meanwhile, and whether two names lead
  // to one file.
  virtual std::optional<FileStamp> stamp(const std::string& name) = 0;
  // The digest of the file's bytes as they are (read or written by these files, or on
  // disk); none when it cannot be read.
  virtual std::optional<Digest> digestOf(const std::string& name) = 0;

  // A list saved over the chosen file, as `noted` is told of it: its size and digest,
  // and once it is in place its stamp.
  struct Saved {
    std::uint64_t size = 0;
    Digest digest = 0;
    std::optional<FileStamp> stamp;
  };
  // Saves `bytes` as save() does, a list made from the file `from` (the backup copy):
  // `noted` is told of it twice, just before the file changes (no stamp yet) and once it
  // has. A write in place that breaks off is put back from `from` at the next start.
  virtual void saveMadeFrom(const std::string& name, const Text& bytes, const std::string& from,
                            const std::function<void(const Saved&)>& noted) = 0;
};

// The heavy work on a whole list, by names of `files`: the engine that each window and
// the batch choose (src/engine). Each writes exactly what the core's writers write.
class Engine {
 public:
  virtual ~Engine() = default;
  // Orders the raw list in the file `list` into the same file; the reversed list waits
  // in a store of the engine's own meanwhile. A failure of the last pass (the fixed columns)
  // is handed back, the lines before it written: the window still shows them.
  struct Ordered {
    std::int32_t count = 0;  // the point lines, for the total
    std::exception_ptr lastPassFailure;
    // The list's code page and what the ordering did to its names.
    OrderingNotes notes;
  };
  virtual Ordered order(Files& files, const std::string& list) = 0;
  virtual void convert(Files& files, const std::string& ordered, const std::string& converted,
                       const Transform& t) = 0;
  using Format = ExportFormat;
  // The export of `list`, a pane's text, as the pane then takes it: the writers write
  // nothing but CR LF line ends, and a name field holds none.
  virtual Text exportOf(Format format, const Text& list) = 0;
  // The bytes of `text`, a pane's, kept where they take up no memory: in a new file at
  // `path`, which the engine makes. The text itself where the engine keeps none.
  virtual Text keptAside(const Text& text, const std::string& /*path*/) { return text; }
};

// The person at the window.
class User {
 public:
  virtual ~User() = default;
  // A modal box with the text, no icon and one "OK"; returns when it is closed. The
  // panes show what the action has put there by then.
  virtual void message(const std::string& text) = 0;
  // The top-level error handler's box for a failure that abandoned an action: modal,
  // with an error icon, the text errorBoxText(message), OK and Cancel. True for OK (go
  // on), false for Cancel (end the program).
  virtual bool errorBox(const std::string& message) = 0;
  // The keyboard focus to the top file-name field.
  virtual void focusFileName() = 0;
  // An action runs (true) or has ended (false).
  virtual void busy(bool on) = 0;
  // The whole text of the pane as the user has typed it, CR LF between lines; asked only
  // after the window said that the pane was typed in.
  virtual std::string typedText(Side side) = 0;
  // The program ends with `code` once the running action has unwound.
  virtual void endProgram(int code) = 0;
  // Shows a file just saved with the system's program for it (a scheme, to look at);
  // where there is none, nothing happens.
  virtual void openFile(const std::string& /*file*/) {}
};

}  // namespace koordel::model
