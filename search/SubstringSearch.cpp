#include "search/SubstringSearch.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KT_X86 1
#endif

namespace kt {

const char* FindSubstringPlain(const char* begin, const char* end, std::string_view pattern) {
  const size_t m = pattern.size();
  if (m == 0) return begin;
  for (const char* p = begin; size_t(end - p) >= m; ++p)
    if (std::memcmp(p, pattern.data(), m) == 0) return p;
  return end;
}

namespace {

// How common a byte is in folded search keys and in file names, roughly:
// higher is more common. The vector search tests the pattern's rarest bytes,
// so that few positions pass the test and need a full comparison.
constexpr int Commonness(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  switch (c) {
    case 'E': return 100;
    case '\\': return 95;
    case 'N': case 'I': case 'R': case 'S': case 'A': return 90;
    case 'T': case 'D': case 'O': case 'M': case 'L': return 80;
    case 'U': case 'H': case 'C': case 'G': case 'B': return 70;
    case 'P': case '3': case '1': case '0': case '2': case ' ': return 60;
    case 'W': case 'F': case 'V': case 'K': case 'Z': return 50;
    case '4': case '5': case '6': case '7': case '8': case '9': return 40;
    case 'Y': case 'J': case '.': case '-': return 30;
    case 'X': case 'Q': case ':': return 20;
    default: return 10;
  }
}

// The positions the vector search tests: the pattern's last byte and its two
// rarest other bytes (different positions; fewer for short patterns).
struct TProbe {
  size_t at[3];
  int count;
};

TProbe ChooseProbe(std::string_view pattern) {
  const size_t m = pattern.size();
  TProbe probe{{m - 1, 0, 0}, 1};
  for (int k = 1; k < 3 && size_t(k) < m; ++k) {
    size_t best = SIZE_MAX;
    for (size_t i = 0; i + 1 < m; ++i) {
      if ((k > 1 && i == probe.at[1])) continue;
      if (best == SIZE_MAX ||
          Commonness(static_cast<unsigned char>(pattern[i])) < Commonness(static_cast<unsigned char>(pattern[best])))
        best = i;
    }
    probe.at[k] = best;
    probe.count = k + 1;
  }
  return probe;
}

// Positions that pass the vector test are compared in full; mask has one bit
// per position from `at`.
inline const char* CheckCandidates(uint32_t mask, const char* at, std::string_view pattern) {
  while (mask) {
    const char* p = at + __builtin_ctz(mask);
    if (std::memcmp(p, pattern.data(), pattern.size()) == 0) return p;
    mask &= mask - 1;
  }
  return nullptr;
}

// The part too short for a whole vector: a plain search of what is left.
inline const char* Tail(const char* p, const char* end, std::string_view pattern) {
  const char* hit = static_cast<const char*>(memmem(p, size_t(end - p), pattern.data(), pattern.size()));
  return hit ? hit : end;
}

#if KT_X86
const char* FindSse2(const char* begin, const char* end, std::string_view pattern, const TProbe& probe) {
  const size_t m = pattern.size();
  __m128i want[3];
  for (int k = 0; k < probe.count; ++k) want[k] = _mm_set1_epi8(pattern[probe.at[k]]);
  const char* p = begin;
  // Every load stays inside the text: p + m − 1 + 16 ≤ end.
  for (; size_t(end - p) >= m - 1 + 16; p += 16) {
    __m128i e = _mm_set1_epi8(-1);
    for (int k = 0; k < probe.count; ++k)
      e = _mm_and_si128(e, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + probe.at[k])), want[k]));
    if (const uint32_t mask = uint32_t(_mm_movemask_epi8(e)))
      if (const char* hit = CheckCandidates(mask, p, pattern)) return hit;
  }
  return Tail(p, end, pattern);
}

struct TAvx2Probe {
  __m256i w0, w1, w2;
  size_t a0, a1, a2;
};

// Per position from q: 0xFF where all three probed bytes match.
__attribute__((target("avx2"))) inline __m256i Test(const TAvx2Probe& t, const char* q) {
  const __m256i e0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + t.a0)), t.w0);
  const __m256i e1 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + t.a1)), t.w1);
  const __m256i e2 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + t.a2)), t.w2);
  return _mm256_and_si256(_mm256_and_si256(e0, e1), e2);
}

__attribute__((target("avx2"))) const char* FindAvx2(const char* begin, const char* end, std::string_view pattern,
                                                     const TProbe& probe) {
  const size_t m = pattern.size();
  TAvx2Probe t;
  t.a0 = probe.at[0];
  t.a1 = probe.at[1];
  t.a2 = probe.at[probe.count > 2 ? 2 : 1];
  t.w0 = _mm256_set1_epi8(pattern[t.a0]);
  t.w1 = _mm256_set1_epi8(pattern[t.a1]);
  t.w2 = _mm256_set1_epi8(pattern[t.a2]);
  const auto test = [&t](const char* q) __attribute__((target("avx2"))) { return Test(t, q); };
  const char* p = begin;
  // Two vectors at a time; their candidates are looked at only when there are any.
  for (; size_t(end - p) >= m - 1 + 64; p += 64) {
    const __m256i e0 = test(p), e1 = test(p + 32);
    const __m256i any = _mm256_or_si256(e0, e1);
    if (_mm256_testz_si256(any, any)) continue;
    if (const char* hit = CheckCandidates(uint32_t(_mm256_movemask_epi8(e0)), p, pattern)) return hit;
    if (const char* hit = CheckCandidates(uint32_t(_mm256_movemask_epi8(e1)), p + 32, pattern)) return hit;
  }
  for (; size_t(end - p) >= m - 1 + 32; p += 32)
    if (const uint32_t mask = uint32_t(_mm256_movemask_epi8(test(p))))
      if (const char* hit = CheckCandidates(mask, p, pattern)) return hit;
  return Tail(p, end, pattern);
}

using TFinder = const char* (*)(const char*, const char*, std::string_view, const TProbe&);
TFinder ChooseFinder() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? FindAvx2 : FindSse2;
}
#endif

}  // namespace

TSubstringSearch::TSubstringSearch(std::string_view pattern) : pattern_(pattern) {
  const TProbe probe = pattern.size() >= 2 ? ChooseProbe(pattern) : TProbe{{0, 0, 0}, 1};
  for (int k = 0; k < 3; ++k) probe_[k] = probe.at[k];
  probes_ = probe.count;
}

const char* TSubstringSearch::Find(const char* begin, const char* end) const {
  const size_t m = pattern_.size();
  if (m == 0) return begin;
  if (begin >= end || size_t(end - begin) < m) return end;
  if (m == 1) {
    const void* hit = std::memchr(begin, pattern_[0], size_t(end - begin));
    return hit ? static_cast<const char*>(hit) : end;
  }
#if KT_X86
  static const TFinder finder = ChooseFinder();
  return finder(begin, end, pattern_, TProbe{{probe_[0], probe_[1], probe_[2]}, probes_});
#else
  return Tail(begin, end, pattern_);
#endif
}

const char* FindSubstring(const char* begin, const char* end, std::string_view pattern) {
  return TSubstringSearch(pattern).Find(begin, end);
}

}  // namespace kt
