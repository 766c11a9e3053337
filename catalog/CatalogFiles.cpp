/*
 * Converts "Pfade.txt" text to and from search paths, and reads or writes the catalog files whole.
 * A read replaces the list whether or not it fails, and returns any error beside the list, naming
 * the file without its folder.
 */
#include "catalog/CatalogFiles.h"

#include "platform/FileIO.h"

namespace kt {

std::string_view SearchPathPrefix(TSearchPathMode mode) {
  switch (mode) {
    case TSearchPathMode::pmIndex: return "[C] ";
    case TSearchPathMode::pmSkip: return "[U] ";
    case TSearchPathMode::pmAtEnd: return "[G] ";
  }
  // This is reached only for a value outside the three named modes, which then gets the pmSkip
  // prefix.
  return "[U] ";
}

std::vector<TSearchPath> ParseSearchPaths(std::string_view text) {
  std::vector<TSearchPath> paths;
  size_t start = 0;
  // A final LF adds no empty entry, so "[C] d:\r\n" gives one pmIndex path "d:". By contrast, "\n"
  // gives one pmSkip path with an empty Text.
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    const bool last = lf == std::string_view::npos;
    if (last) lf = text.size();
    std::string line;
    line.reserve(lf - start);
    // CRs drop out anywhere in the line, so "[C]\r d:" still reads as "[C] d:".
    for (size_t i = start; i < lf; ++i)
      if (text[i] != '\r') line += text[i];

    TSearchPath p;
    const std::string_view prefix = std::string_view(line).substr(0, 4);
    if (prefix == "[C] ") p.Mode = TSearchPathMode::pmIndex;
    else if (prefix == "[G] ") p.Mode = TSearchPathMode::pmAtEnd;
    else p.Mode = TSearchPathMode::pmSkip;
    p.Text = line.size() > 4 ? line.substr(4) : std::string();
    paths.push_back(std::move(p));
    if (last) break;
    start = lf + 1;
  }
  return paths;
}

std::string FormatSearchPaths(const std::vector<TSearchPath>& paths) {
  std::string out;
  for (const TSearchPath& p : paths) {
    out += SearchPathPrefix(p.Mode);
    out += p.Text;
    // ParseSearchPaths gives back this same list as long as no Text contains a CR or LF.
    out += "\r\n";
  }
  return out;
}

namespace {

// The whole file, or its error; a missing file gives an empty text.
std::optional<TFileError> ReadWhole(const std::filesystem::path& file, std::string& bytes) {
  std::error_code ec;
  if (ReadFileBytes(file, bytes, ec) == TReadOutcome::Failed) return TFileError{file.filename().string(), ec};
  return std::nullopt;
}

}  // namespace

std::string UnreadableFileMessage(const TFileError& file) {
  return "Die Datei \x84" + file.Name + "\x93 konnte nicht gelesen werden.";
}

std::string UnwrittenFileMessage(const TFileError& file) {
  return "Die Datei \x84" + file.Name + "\x93 konnte nicht geschrieben werden.";
}

std::optional<TFileError> ReadSearchPathFile(const std::filesystem::path& file, std::vector<TSearchPath>& paths) {
  std::string bytes;
  auto error = ReadWhole(file, bytes);
  paths = ParseSearchPaths(bytes);
  return error;
}

bool WriteSearchPathFile(const std::filesystem::path& file, const std::vector<TSearchPath>& paths,
                         std::error_code& ec) {
  return WriteFileAtomic(file, FormatSearchPaths(paths), ec);
}

std::optional<TFileError> ReadLineFile(const std::filesystem::path& file, TLineList& lines) {
  std::string bytes;
  auto error = ReadWhole(file, bytes);
  lines = TLineList::FromText(std::move(bytes));
  return error;
}

TLineList ReadLineFile(const std::filesystem::path& file) {
  TLineList lines;
  // The error is dropped; the list is whatever the reading overload left in it.
  ReadLineFile(file, lines);
  return lines;
}

bool WriteLineFile(const std::filesystem::path& file, const TLineList& lines, std::error_code& ec) {
  return WriteFileAtomic(file, lines.ToText(), ec);
}

}  // namespace kt
