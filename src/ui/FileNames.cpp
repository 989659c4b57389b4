/*
 * Turns a field's text into the bytes of a path on disk, and such bytes back into text. The whole
 * path is tried in UTF-8 first, then rebuilt part by part from the left, since a folder's real
 * bytes must be known before the next part can be looked up in it. A part beyond ASCII is tried in
 * UTF-8, then in Windows-1251, then by a scan of its folder.
 */
#include "ui/FileNames.h"

#include <QFile>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <system_error>

#include "model/outputs.h"
#include "ui/PaneBytes.h"

namespace koordel::ui {

namespace {

namespace fs = std::filesystem;

std::string utf8Of(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isAscii(const QString& text) {
  // ASCII has the same bytes in UTF-8 and Windows-1251, so such text needs no lookup.
  for (const QChar c : text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

bool exists(const std::string& path) {
  std::error_code ec;
  // A link itself is looked at, not its target, so a dangling link counts as there; a failed
  // lookup counts as absent.
  return fs::exists(fs::symlink_status(fs::path(path), ec));
}

// The one entry of `folder` whose name is shown as `part`.
std::optional<std::string> onlyEntryShownAs(const std::string& folder, const QString& part) {
  std::error_code ec;
  // The folder is empty for the first part of a relative path, which is looked for in the current
  // directory.
  fs::directory_iterator it(fs::path(folder.empty() ? std::string(".") : folder), ec);
  if (ec) return std::nullopt;
  std::optional<std::string> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string name = it->path().filename().native();
    const QByteArray raw(name.data(), static_cast<qsizetype>(name.size()));
    if (shownText(name) != part && QFile::decodeName(raw) != part) continue;
    if (found) return std::nullopt;  // two alike: neither is sure
    found = name;
  }
  return found;
}

}  // namespace

std::string nameBytes(const QString& text) {
  std::string whole = utf8Of(text);
  if (isAscii(text) || exists(whole)) return whole;
  // A name pasted in quotes is found inside them; the model then takes them off.
  if (const std::optional<std::string_view> inside = model::quotedName(whole))
    return '"' + nameBytes(QString::fromUtf8(inside->data(), static_cast<qsizetype>(inside->size()))) + '"';
  std::string path;
  // "/a/б" splits into "", "a" and "б": the empty part adds nothing, and "б" is looked up with
  // path at "/a/".
  const QStringList parts = text.split(QLatin1Char('/'));
  for (qsizetype k = 0; k < parts.size(); ++k) {
    if (k > 0) path += '/';
    const QString& part = parts[k];
    const std::string utf8 = utf8Of(part);
    if (isAscii(part) || exists(path + utf8)) {
      path += utf8;
      continue;
    }
    std::string windows;
    if (appendWindows1251(part, windows) && exists(path + windows)) {
      path += windows;
      continue;
    }
    const std::optional<std::string> entry = onlyEntryShownAs(path, part);
    path += entry ? *entry : utf8;
  }
  return path;
}

QString shownName(std::string_view bytes) { return shownText(bytes); }

}  // namespace koordel::ui
