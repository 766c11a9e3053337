/*
 * Helpers for track lines: locating the first ".mp3 [" where the path ends, a 1-based
 * last-occurrence search, appending tag fields with control bytes blanked out, and zero-padded
 * index numbers.
 */
#include "catalog/TrackLine.h"

#include <cstdio>
#include <cstring>

namespace kt {

size_t FindMp3Bracket(std::string_view line) {
  const char* const base = line.data();
  // Starting at 5 keeps k at 5 or more, so line[k - 5] is always inside the line. A '[' within the
  // first five bytes cannot follow ".mp3 " anyway.
  size_t from = 5;
  while (from < line.size()) {
    const void* hit = std::memchr(base + from, '[', line.size() - from);
    if (!hit) return std::string_view::npos;
    const size_t k = size_t(static_cast<const char*>(hit) - base);
    // OR-ing 0x20 folds ASCII capitals to lower case, so ".MP3 [" matches as well.
    if (line[k - 1] == ' ' && line[k - 2] == '3' && (line[k - 3] | 0x20) == 'p' && (line[k - 4] | 0x20) == 'm' &&
        line[k - 5] == '.')
      return k;
    from = k + 1;
  }
  return std::string_view::npos;
}

size_t LastPos(std::string_view needle, std::string_view text) {
  if (needle.size() > text.size()) return 0;
  const size_t at = text.rfind(needle);
  // An empty needle matches at text.size(), which gives text.size() + 1.
  return at == std::string_view::npos ? 0 : at + 1;
}

void AppendTagField(std::string_view field, std::string& out) {
  const size_t at = out.size();
  out.append(field);
  // Only the bytes just appended are scanned, so the line built so far stays as it is. Bytes 0x80
  // and above are not below 32 and stay.
  for (size_t i = at; i < out.size(); ++i)
    if (static_cast<unsigned char>(out[i]) < 32) out[i] = ' ';
}

std::string FormatIndexNumber(size_t index) {
  char buf[32];
  // Examples: 7 gives "0007", and 12345 keeps all five digits.
  std::snprintf(buf, sizeof buf, "%04zu", index);
  return buf;
}

}  // namespace kt
