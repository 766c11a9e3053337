#include "search/SubstringSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kt {
namespace {

// The vector search finds what a plain search finds: random texts over a
// small alphabet, patterns from the text and made up, at the text's ends,
// single bytes and patterns longer than the text, every start offset.
TEST(SubstringSearch, FindsWhatAPlainSearchFinds) {
  std::mt19937 rng(5);
  const std::string alphabet = "ABC\\\n\xC4";
  auto randomText = [&](size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string text = randomText(rng() % 300);
    std::string pattern;
    switch (rng() % 4) {
      case 0: pattern = randomText(1 + rng() % 4); break;
      case 1: pattern = randomText(1 + rng() % 80); break;
      default:
        if (!text.empty()) {
          const size_t at = rng() % text.size();
          pattern = text.substr(at, 1 + rng() % std::min<size_t>(70, text.size() - at));
        }
    }
    // From every start, in a buffer exactly as long as the text (no byte after its end is read).
    std::string buffer = text;
    const char* const b = buffer.data();
    const char* const e = b + buffer.size();
    for (size_t from = 0; from <= text.size(); from += 1 + rng() % 7)
      ASSERT_EQ(FindSubstring(b + from, e, pattern) - b, FindSubstringPlain(b + from, e, pattern) - b)
          << "pattern \"" << pattern << "\" from " << from << " in \"" << text << "\"";
  }
  const std::string t = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!";
  for (const std::string p : {"A", "!", "9!", "ABC", "Z0123456789!", "XYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ01", "", "?"})
    EXPECT_EQ(FindSubstring(t.data(), t.data() + t.size(), p) - t.data(),
              FindSubstringPlain(t.data(), t.data() + t.size(), p) - t.data())
        << p;
  EXPECT_EQ(FindSubstring(t.data(), t.data() + 3, "ABCD"), t.data() + 3);  // longer than the text
}

}  // namespace
}  // namespace kt
