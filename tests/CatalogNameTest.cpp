// Names in the catalog: the spelling of what Windows-1252 cannot hold, and
// the display text of catalog lines.

#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace kt {
namespace {

TEST(CatalogName, Spellings) {
  struct Case {
    const char* native;   // bytes on disk
    const char* catalog;  // the catalog component
  };
  const Case cases[] = {
      {"Band - Song.mp3", "Band - Song.mp3"},
      {"\xC3\x84rzte.mp3", "\xC4rzte.mp3"},                                // Windows-1252 holds it
      {"\xE2\x82\xAC", "\x80"},                                            // the euro sign too
      {"\xE6\x97\xA5\xE6\x9C\xAC.mp3", "<65E5><672C>.mp3"},                // it cannot hold these
      {"\xCE\xA9mega", "<3A9>mega"},
      {"\xF0\x9F\x8E\xB5 x", "<1F3B5> x"},                                 // beyond the 16-bit range
      {"\xC2\x80", "<80>"},                                                // a C1 control it lacks
      {"a<b>c", "a<3C>b>c"},                                               // the spelling's own opener
      {"<41>", "<3C>41>"},
      {"a\\b.mp3", "a<5C>b.mp3"},                                          // the catalog's separator
      {"K\xF6ln", "K<%F6>ln"},                                             // a Latin-1 byte, no UTF-8
      {"a\xE2\x82", "a<%E2><%82>"},                                        // a cut-off sequence
      {"\xC0\xAF", "<%C0><%AF>"},                                          // an overlong form
      {"\xED\xA0\x80", "<%ED><%A0><%80>"},                                 // a surrogate
      {"x:?*|\"", "x:?*|\""},                                              // stays: Linux names may hold them
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CatalogName(c.native), c.catalog) << c.native;
    EXPECT_EQ(CatalogNameToNative(c.catalog), c.native) << c.catalog;
    EXPECT_EQ(IsPlainCatalogName(c.native), std::string(c.native) == c.catalog) << c.native;
  }
}

TEST(CatalogName, EveryNameComesBackExactly) {
  // Random names over all bytes a Linux name may hold, biased towards the
  // interesting ones: distinct names must give distinct components, each of
  // which spells its own name again.
  std::mt19937 rng(12345);
  const std::string interesting = "<>\\%\xC3\xA4\xE6\x97\xA5\x80\xFF\xF0\x9F\x8E\xB5" "aZ09";
  std::set<std::string> names, components;
  for (int n = 0; n < 20000; ++n) {
    std::string name;
    const int length = 1 + int(rng() % 12);
    for (int i = 0; i < length; ++i) {
      char c = (rng() % 2) ? interesting[rng() % interesting.size()] : char(1 + rng() % 255);
      if (c == '/') c = '_';
      name += c;
    }
    const std::string component = CatalogName(name);
    ASSERT_EQ(CatalogNameToNative(component), name) << component;
    ASSERT_EQ(component.find('\\'), std::string::npos) << component;
    if (names.insert(name).second) {
      EXPECT_TRUE(components.insert(component).second) << component;
    }
  }
}

TEST(CatalogName, ReadingIsCaseBlindAndLeavesWhatIsNoSpelling) {
  struct Case {
    const char* catalog;
    const char* native;
  };
  const Case cases[] = {
      {"<65e5><672c>.mp3", "\xE6\x97\xA5\xE6\x9C\xAC.mp3"},  // search paths are stored lower-cased
      {"k<%f6>ln", "k\xF6ln"},
      {"<", "<"},
      {"a<b.mp3", "a<b.mp3"},  // a catalog written before the spelling
      {"<>", "<>"},
      {"<zz>", "<zz>"},
      {"<110000>", "<110000>"},  // past Unicode
      {"<D800>", "<D800>"},      // a surrogate is no character
      {"<00065E5>", "<00065E5>"},  // seven digits
      {"<%E>", "<%E>"},
      {"<%E4", "<%E4"},
      {"<65E5", "<65E5"},
      {"<<41>", "<A"},
      {"\xC4<3C>", "\xC3\x84<"},
  };
  for (const Case& c : cases) EXPECT_EQ(CatalogNameToNative(c.catalog), c.native) << c.catalog;
}

TEST(CatalogName, TypedTextSpellsWhatTheCodePageCannotHold) {
  EXPECT_EQ(ToCatalogSpelling(QString::fromUtf8("z:\\Musik\\\xE6\x97\xA5 \xC3\xA4<")), "z:\\Musik\\<65E5> \xE4<");
  EXPECT_EQ(ToCatalogSpelling(QString::fromUtf8("\xF0\x9F\x8E\xB5")), "<1F3B5>");
}

TEST(CatalogTextToDisplay, DecodesThePathOnly) {
  struct Case {
    std::string text;
    const char* shown;  // UTF-8
  };
  const Case cases[] = {
      // A track line: the path is decoded, the tag part stands as it is.
      {"z:\\<65E5>\\<672C> <%E4>.mp3 [<41> - \xC4<5C>]", "z:\\\xE6\x97\xA5\\\xE6\x9C\xAC \xC3\xA4.mp3 [<41> - \xC3\x84<5C>]"},
      // The path ends at the first ".mp3 [", letter case ignored.
      {"d:\\a<5C>b.MP3 [x - y.mp3 [<3C>]", "d:\\a\\b.MP3 [x - y.mp3 [<3C>]"},
      // A folder line or a tree caption: all of it is path.
      {"d:\\<1F3B5>\\sub", "d:\\\xF0\x9F\x8E\xB5\\sub"},
      {"<65e5>", "\xE6\x97\xA5"},
      // An entry of a folder view: the file name and its tag part.
      {"<65E5>.mp3 [ - ]", "\xE6\x97\xA5.mp3 [ - ]"},
      // No spelling: the plain Windows-1252 text.
      {"d:\\M\xE4nner.mp3 [\x80 - a<b]", "d:\\M\xC3\xA4nner.mp3 [\xE2\x82\xAC - a<b]"},
      {"d:\\a<b\\<zz>.mp3 [ - ]", "d:\\a<b\\<zz>.mp3 [ - ]"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CatalogTextToDisplay(c.text), QString::fromUtf8(c.shown)) << c.text;
}

}  // namespace
}  // namespace kt
