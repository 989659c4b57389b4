#include "ui/PaneBytes.h"

#include "formats/code_page.h"

#include <array>
#include <cstddef>

namespace koordel::ui {

namespace {

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

std::size_t sequenceAt(std::string_view s, std::size_t i, char32_t& cp) { return utf8SequenceAt(s, i, cp); }

}  // namespace

void appendShown(std::string_view bytes, QString& out) {
  out.reserve(out.size() + static_cast<qsizetype>(bytes.size()));
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = byteAt(bytes, i);
    if (b < 0x80) {
      // Runs of ASCII, the bulk of any catalogue, go in at once.
      std::size_t j = i + 1;
      while (j < bytes.size() && byteAt(bytes, j) < 0x80) ++j;
      out.append(QLatin1StringView(bytes.data() + i, static_cast<qsizetype>(j - i)));
      i = j;
      continue;
    }
    char32_t cp = 0;
    if (const std::size_t n = sequenceAt(bytes, i, cp)) {
      if (cp > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
      } else {
        out.append(QChar(static_cast<char16_t>(cp)));
      }
      i += n;
    } else {
      out.append(QChar(windows1251(b)));
      ++i;
    }
  }
}

QString shownText(std::string_view bytes) {
  QString s;
  appendShown(bytes, s);
  return s;
}

qsizetype shownLength(std::string_view bytes) {
  qsizetype n = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = 0;
    if (byteAt(bytes, i) < 0x80) {
      ++i;
      ++n;
    } else if (const std::size_t len = sequenceAt(bytes, i, cp)) {
      i += len;
      n += cp > 0xFFFF ? 2 : 1;
    } else {
      ++i;
      ++n;
    }
  }
  return n;
}

QString shownText(std::string_view bytes, TextCoding coding) {
  if (coding == TextCoding::Utf8) return shownText(bytes);
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) out.append(QChar(windows1251(static_cast<unsigned char>(c))));
  return out;
}

qsizetype shownLength(std::string_view bytes, TextCoding coding) {
  return coding == TextCoding::Utf8 ? shownLength(bytes) : static_cast<qsizetype>(bytes.size());
}

bool appendWindows1251(const QString& text, std::string& out) {
  const std::size_t start = out.size();
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    unsigned char byte = 0;
    if (c < 0x80) {
      byte = static_cast<unsigned char>(c);
    } else if (c >= u'\u0410' && c <= u'\u044F') {
      byte = static_cast<unsigned char>(0xC0 + (c - u'\u0410'));
    } else {
      unsigned k = 0x80;
      while (k < 0xC0 && windows1251(static_cast<unsigned char>(k)) != c) ++k;
      if (k == 0xC0) {
        out.resize(start);
        return false;
      }
      byte = static_cast<unsigned char>(k);
    }
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

}  // namespace koordel::ui
