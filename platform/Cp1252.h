#pragma once
// Windows-1252 text: the byte strings of the catalog and their Unicode form.
//
// Every byte maps to one code point and back: 0x80-0x9F to the typographic
// characters of the code page, the five bytes the code page leaves undefined
// (81, 8D, 8F, 90, 9D) to the C1 controls of the same value, so that all 256
// bytes survive a round trip through Unicode.

#include <QString>
#include <string>
#include <string_view>

namespace kt {

// The code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when the code page cannot hold it.
int CodePointToCp1252(char32_t cp);

// Edge of the user interface.
QString FromCp1252(std::string_view bytes);
// Characters the code page cannot hold become "?".
std::string ToCp1252(const QString& text);

// File names: UTF-8 on disk, Windows-1252 in the catalog.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become "?"; a byte that is not part of a
// valid UTF-8 sequence is taken as a Windows-1252 byte of its own (older file
// systems store such names), so it keeps its meaning in the catalog.
std::string Utf8ToCp1252(std::string_view utf8);

// Names in the catalog.
//
// A file or folder name on disk becomes one component of a catalog path. Its
// characters that Windows-1252 holds stand as their byte; everything else is
// spelled between "<" and ">", characters no Windows name can hold, so a
// spelling never meets a real name:
//   - a character Windows-1252 cannot hold: its code point in hex ("<65E5>");
//   - "<" itself and "\" (the separator): "<3C>" and "<5C>";
//   - a byte that is no part of valid UTF-8: "%" and the byte in hex ("<%E4>").
// Hex digits are written in upper case and read in either case (search paths
// are stored in lower case). Distinct names give distinct components, and
// CatalogNameToNative gives back exactly the name on disk.
//
// The catalog form of a native name, appended to out.
void AppendCatalogName(std::string_view native, std::string& out);
std::string CatalogName(std::string_view native);
// True when the catalog form of the name is the name itself (the common case:
// ASCII without "<" and "\").
bool IsPlainCatalogName(std::string_view native);
// The native name a catalog component spells. A "<" that does not begin a
// well-formed spelling is taken as the character itself (catalogs written
// before the spelling existed hold such names); every other byte is its
// Windows-1252 character in UTF-8.
std::string CatalogNameToNative(std::string_view catalogName);
// Typed text in catalog form: characters Windows-1252 holds become their
// byte, the others their spelling ("<65E5>"). "<" and "\" stay as typed.
std::string ToCatalogSpelling(const QString& text);

// A catalog text as a widget shows it: Windows-1252 decoded, and the
// spellings of the path decoded to the characters they stand for ("<65E5>"
// shows as the character, "<%E4>" as the Windows-1252 character of the byte).
// The path is the whole text up to the first ".mp3 [" (ASCII letter case
// ignored) of a track line, or the whole text when it has none (a folder
// line, a tree caption); the tag part after it is shown as it stands.
QString CatalogTextToDisplay(std::string_view text);

// True when the bytes are valid UTF-8 (shortest forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// ASCII-only case mapping: only a-z and A-Z change.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);
bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b);
// Letter case ignored for every letter of Windows-1252 (ä equals Ä, š equals Š).
bool Cp1252EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace kt
