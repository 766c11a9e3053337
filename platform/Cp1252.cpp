/*
 * Converts between Windows-1252 bytes, Unicode code points, UTF-8 and QString, and defines how
 * names are spelled in the catalog. A character the Windows-1252 catalog cannot hold is written as
 * "<hex>" for a code point, and a byte that is not valid UTF-8 as "<%hh>". CatalogNameToNative and
 * CatalogTextToDisplay read these spellings back. Every conversion goes through the kHigh table
 * via Cp1252ToCodePoint and CodePointToCp1252, and through DecodeUtf8 and AppendUtf8 for UTF-8.
 * ASCII and Windows-1252 case folding and comparison complete the file.
 */
#include "platform/Cp1252.h"

#include <QList>

#include <array>
#include <cstdint>

namespace kt {
namespace {

// 0x80-0x9F; the undefined bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes the shortest UTF-8 form chosen by range. For example, U+00E4 gives 0xC3 0xA4.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the bytes
// there are not a valid, shortest-form sequence.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Rejects a sequence that the end of the text cuts short. The caller must pass i below s.size().
  if (s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms fail the minimum check: 0xC0 0x80 decodes to 0, which is below 0x80. Surrogates
  // and values above U+10FFFF are rejected too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
  // Only 0x80-0x9F go through the table; every other byte equals its code point.
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

int CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  // Linear search through the 32 table entries; -1 when the code point has no Windows-1252 byte.
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return int(0x80 + i);
  return -1;
}

QString FromCp1252(std::string_view bytes) {
  QString out;
  // One QChar per byte works because every code point here is below 0x10000, so no surrogate pairs
  // are needed.
  out.resize(qsizetype(bytes.size()));
  QChar* d = out.data();
  for (size_t i = 0; i < bytes.size(); ++i)
    d[i] = QChar(char16_t(Cp1252ToCodePoint(static_cast<unsigned char>(bytes[i]))));
  return out;
}

std::string ToCp1252(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  const auto ucs4 = text.toUcs4();
  for (char32_t cp : ucs4) {
    const int b = CodePointToCp1252(cp);
    // Characters without a Windows-1252 byte become '?', so this conversion can lose text.
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const size_t len = DecodeUtf8(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    const size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) {
      out += utf8[i];  // a stray byte is a Windows-1252 byte of its own
      ++i;
      continue;
    }
    const int b = CodePointToCp1252(cp);
    out += b < 0 ? '?' : char(b);
    i += len;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Names in the catalog.

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits are collected least significant first and then written in reverse, padded to minDigits.
// For example, 0x5 with 2 digits gives "05", and 0x1F600 gives "1F600".
void AppendHex(std::string& out, uint32_t value, int minDigits) {
  char buf[8];
  int n = 0;
  do {
    buf[n++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0 || n < minDigits);
  while (n > 0) out += buf[--n];
}

// The spelling that begins at s[i] (a "<"): its length, and either a code
// point or a raw byte; 0 when the text there is no well-formed spelling.
size_t ParseSpelling(std::string_view s, size_t i, bool& isByte, char32_t& value) {
  size_t j = i + 1;
  isByte = j < s.size() && s[j] == '%';
  if (isByte) ++j;
  const size_t digitsAt = j;
  uint32_t v = 0;
  while (j < s.size() && j - digitsAt < 7 && HexValue(s[j]) >= 0) v = (v << 4) | uint32_t(HexValue(s[j++]));
  const size_t digits = j - digitsAt;
  if (j >= s.size() || s[j] != '>') return 0;
  if (isByte ? digits != 2 : (digits < 1 || digits > 6 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))) return 0;
  value = v;
  return j + 1 - i;
}

// '<' needs spelling because it starts a spelling, and '\' because the catalog uses it as the path
// separator.
bool NeedsSpelling(unsigned char c) { return c >= 0x80 || c == '<' || c == '\\'; }

}  // namespace

bool IsPlainCatalogName(std::string_view native) {
  for (unsigned char c : native)
    if (NeedsSpelling(c)) return false;
  return true;
}

void AppendCatalogName(std::string_view native, std::string& out) {
  for (size_t i = 0; i < native.size();) {
    const auto b = static_cast<unsigned char>(native[i]);
    if (!NeedsSpelling(b)) {
      out += char(b);
      ++i;
      continue;
    }
    char32_t cp;
    const size_t len = DecodeUtf8(native, i, cp);
    // A lone byte such as 0xE4 that does not start valid UTF-8 becomes "<%E4>".
    if (len == 0) {  // no part of valid UTF-8
      out += "<%";
      AppendHex(out, b, 2);
      out += '>';
      ++i;
      continue;
    }
    const int byte = CodePointToCp1252(cp);
    // A code point with a Windows-1252 byte is stored as that byte; "ä" in UTF-8 becomes the
    // single byte 0xE4. '<' and '\' become "<3C>" and "<5C>".
    if (byte < 0 || byte == '<' || byte == '\\') {
      out += '<';
      AppendHex(out, uint32_t(cp), 2);
      out += '>';
    } else {
      out += char(byte);
    }
    i += len;
  }
}

std::string CatalogName(std::string_view native) {
  std::string out;
  out.reserve(native.size());
  AppendCatalogName(native, out);
  return out;
}

std::string CatalogNameToNative(std::string_view catalogName) {
  std::string out;
  out.reserve(catalogName.size() + catalogName.size() / 4);
  for (size_t i = 0; i < catalogName.size();) {
    bool isByte;
    char32_t value;
    // A '<' that does not begin a well-formed spelling is kept as a literal character, decoded
    // like any other Windows-1252 byte.
    const size_t len = catalogName[i] == '<' ? ParseSpelling(catalogName, i, isByte, value) : 0;
    if (len == 0) {
      AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(catalogName[i])));
      ++i;
      continue;
    }
    // A byte spelling gives back the original byte unchanged, even though it is not UTF-8.
    if (isByte) out += char(value);
    else AppendUtf8(out, value);
    i += len;
  }
  return out;
}

// Unlike AppendCatalogName, this escapes neither '<' nor '\', and it never produces byte
// spellings.
std::string ToCatalogSpelling(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  for (char32_t cp : text.toUcs4()) {
    const int b = CodePointToCp1252(cp);
    if (b >= 0) {
      out += char(b);
    } else {
      out += '<';
      AppendHex(out, uint32_t(cp), 2);
      out += '>';
    }
  }
  return out;
}

namespace {

// Where the path of a track line ends: before the " [" of its first ".mp3 ["
// (ASCII letter case ignored), the boundary the track actions use; the whole
// text when there is none.
size_t PathEnd(std::string_view text) {
  for (size_t k = text.find('['); k != std::string_view::npos; k = text.find('[', k + 1))
    if (k >= 5 && text[k - 1] == ' ' && text[k - 2] == '3' && AsciiLower(text[k - 3]) == 'p' &&
        AsciiLower(text[k - 4]) == 'm' && text[k - 5] == '.')
      return k - 1;
  return text.size();
}

}  // namespace

QString CatalogTextToDisplay(std::string_view text) {
  const size_t pathEnd = PathEnd(text);
  const std::string_view path = text.substr(0, pathEnd);
  // Without any '<' in the path there is no spelling to read, so the whole line is decoded
  // directly.
  if (path.find('<') == std::string_view::npos) return FromCp1252(text);
  QString out;
  out.reserve(qsizetype(text.size()));
  for (size_t i = 0; i < path.size();) {
    bool isByte;
    char32_t value;
    const size_t len = path[i] == '<' ? ParseSpelling(path, i, isByte, value) : 0;
    if (len == 0) {
      out += QChar(char16_t(Cp1252ToCodePoint(static_cast<unsigned char>(path[i]))));
      ++i;
      continue;
    }
    // A byte spelling is shown as the Windows-1252 character for that byte.
    if (isByte) value = Cp1252ToCodePoint(static_cast<unsigned char>(value));
    // Code points above U+FFFF need a surrogate pair in a QString.
    if (value > 0xFFFF) {
      out += QChar(QChar::highSurrogate(value));
      out += QChar(QChar::lowSurrogate(value));
    } else {
      out += QChar(char16_t(value));
    }
    i += len;
  }
  // Spellings are read only in the path; the tag part is decoded plainly.
  out += FromCp1252(text.substr(pathEnd));
  return out;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

namespace {
// The upper-case form of a Windows-1252 letter; other bytes stay.
unsigned char Cp1252Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  // In this range the code maps each lower-case byte to the byte 0x20 below it, leaving 0xF7
  // alone. 0x9A, 0x9C and 0x9E map 0x10 down, and 0xFF maps to 0x9F.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 0x10;
  if (c == 0xFF) return 0x9F;
  return c;
}
}  // namespace

bool Cp1252EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Cp1252Upper(static_cast<unsigned char>(a[i])) != Cp1252Upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace kt
