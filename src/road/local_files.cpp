/*
 * Hands the window's file requests on to the file helpers; only filling a pane involves a choice.
 */
#include "road/local_files.h"

namespace koordel::road {

Text LocalFiles::readForPane(const std::string& name) {
  std::string bytes = readWholeFile(name);
  return isPaneText(bytes) ? Text(std::move(bytes)) : Text(throughPane(bytes));
}

// Dereferencing the text waits for one still in the making and rethrows its failure before
// writeWholeFile is entered, so a failed making never reaches the file.
void LocalFiles::save(const std::string& name, const Text& bytes) { writeWholeFile(name, *bytes); }

TextReader LocalFiles::open(const std::string& name) { return TextReader::openFile(name); }

TextWriter LocalFiles::create(const std::string& name) { return TextWriter::createFile(name); }

void LocalFiles::copy(const std::string& from, const std::string& to) { copyFile(from, to); }

bool LocalFiles::exists(const std::string& name) { return fileExists(name); }

void LocalFiles::erase(const std::string& name) { eraseFile(name); }

std::string LocalFiles::scratch(std::string_view name) { return scratch_.file(name); }

}  // namespace koordel::road
