#pragma once
// Finding a pattern in a long text at the speed of memory: many positions are
// tested at once by comparing the pattern's first and last bytes with vector
// instructions (AVX2 where the processor has them, else SSE2; plain code on
// other processors), and only the positions where both match are compared in
// full.

#include <cstddef>
#include <string_view>

namespace kt {

// A pattern prepared for many searches.
class TSubstringSearch {
 public:
  // The pattern must outlive the search.
  explicit TSubstringSearch(std::string_view pattern);
  // The first occurrence in [begin, end), or end when there is none. An
  // empty pattern occurs at begin.
  const char* Find(const char* begin, const char* end) const;

 private:
  std::string_view pattern_;
  size_t probe_[3] = {};  // the positions the vector test compares
  int probes_ = 1;
};

// The first occurrence of pattern in [begin, end), or end when there is none.
// An empty pattern occurs at begin.
const char* FindSubstring(const char* begin, const char* end, std::string_view pattern);

// The same, plainly (for comparison in tests).
const char* FindSubstringPlain(const char* begin, const char* end, std::string_view pattern);

}  // namespace kt
