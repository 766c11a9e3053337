#include "tools/Synchronisation.h"

#include "catalog/CatalogLoader.h"
#include "search/FoldSearchKey.h"
#include "tests/support/Mp3Fixtures.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kt {
namespace {

using test::Id3v1Block;
using test::TempDir;
using test::WithoutPrivileges;
using test::WithoutThreads;
using test::WriteBytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// An MP3 as far as the comparison cares: some audio bytes, then the tag
// (none when artist and title are both empty).
void Track(const fs::path& file, std::string_view artist = "", std::string_view title = "") {
  std::string bytes(300, '\xFF');
  if (!artist.empty() || !title.empty()) bytes += Id3v1Block(artist, title);
  WriteBytes(file, bytes);
}

TCatalog CatalogOf(std::initializer_list<std::string_view> trackLines) {
  TCatalog catalog;
  for (std::string_view line : trackLines) catalog.Tracks.Append(line);
  BuildSearchKeys(catalog);
  return catalog;
}

std::vector<std::string> CatalogPaths(const TMp3FileList& files) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < files.size(); ++i) paths.push_back(files.CatalogPath(i));
  return paths;
}

std::vector<std::string> Names(const TMp3FileList& files, const std::vector<size_t>& indexes) {
  std::vector<std::string> names;
  for (size_t i : indexes) names.push_back(files.Files[i].CatalogName);
  return names;
}

// The comparison as written out plainly: the keys joined one per line with
// CR LF, and for each file one or two searches through the whole text.
std::vector<size_t> ReferenceMissing(const std::vector<std::string>& names, const std::vector<TId3v1Tag>& tags,
                                     const TLineList& keys) {
  std::string text;
  for (std::string_view key : keys) {
    text += key;
    text += "\r\n";
  }
  const auto occurs = [&](const std::string& pattern) {
    return !pattern.empty() && text.find(pattern) != std::string::npos;
  };
  std::vector<size_t> missing;
  for (size_t i = 0; i < names.size(); ++i) {
    bool present = occurs(FoldSearchKey(names[i]));
    if (!present && !tags[i].Artist.empty() && !tags[i].Title.empty())
      present = occurs(FoldSearchKey(tags[i].Artist + " - " + tags[i].Title));
    if (!present) missing.push_back(i);
  }
  return missing;
}

class SynchronisationTest : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path src = dir / "quelle";
};

// ---------------------------------------------------------------------------
// Collecting the files.

TEST_F(SynchronisationTest, CollectsEveryMp3EntryByItsNameEndingOnly) {
  for (const char* name : {"a.mp3", "b.MP3", "c.Mp3", ".versteckt.mp3", ".mp3", "d.mp3.bak", "mp3", "e.mp4",
                           "f.mp3 ", "g.wav"})
    Track(src / name);
  fs::create_directories(src / "ordner.mp3");  // a folder: walked, not a file
  Track(src / "ordner.mp3" / "h.mp3");
  Track(src / ".versteckter ordner" / "i.mp3");
  fs::create_symlink("a.mp3", src / "verweis.mp3");          // a link to a file is a file
  fs::create_symlink("nirgends", src / "tot.mp3");           // so is a dead link
  ASSERT_EQ(::mkfifo((src / "rohr.mp3").c_str(), 0644), 0);  // and a pipe
  const TMp3FileList files = CollectMp3Files("d:\\quelle", src);
  EXPECT_THAT(CatalogPaths(files),
              UnorderedElementsAre("d:\\quelle\\a.mp3", "d:\\quelle\\b.MP3", "d:\\quelle\\c.Mp3",
                                   "d:\\quelle\\.versteckt.mp3", "d:\\quelle\\.mp3", "d:\\quelle\\ordner.mp3\\h.mp3",
                                   "d:\\quelle\\.versteckter ordner\\i.mp3", "d:\\quelle\\verweis.mp3",
                                   "d:\\quelle\\tot.mp3", "d:\\quelle\\rohr.mp3"));
  // Reading their tags neither hangs on the pipe nor trips over the dead link.
  EXPECT_EQ(FindMissingTracks(files, CatalogOf({})).size(), files.size());
}

TEST_F(SynchronisationTest, WalksDepthFirstInBothFormsAndEntersNoFolderTwiceOnOnePath) {
  Track(src / "1.mp3");
  Track(src / "Pop" / "2.mp3");
  Track(src / "Pop" / "Abba" / "3.mp3");
  Track(src / "Pop" / "Abba" / "4.mp3");
  Track(src / "Pop" / "5.mp3");
  Track(src / "M\xC3\xA4" "dchen" / "\xE6\x97\xA5.mp3");  // UTF-8 on disk
  // Links back up the path: to the root, to the parent, to the folder itself.
  fs::create_directory_symlink("../..", src / "Pop" / "Abba" / "hoch");
  fs::create_directory_symlink("..", src / "Pop" / "Abba" / "eltern");
  fs::create_directory_symlink(".", src / "Pop" / "selbst");
  fs::create_directory_symlink(src, src / "Pop" / "Abba" / "wurzel");

  const TMp3FileList files = CollectMp3Files("d:\\quelle\\", src.string() + "/");
  const std::vector<std::string> paths = CatalogPaths(files);
  EXPECT_THAT(paths, UnorderedElementsAre("d:\\quelle\\1.mp3", "d:\\quelle\\Pop\\2.mp3", "d:\\quelle\\Pop\\Abba\\3.mp3",
                                          "d:\\quelle\\Pop\\Abba\\4.mp3", "d:\\quelle\\Pop\\5.mp3",
                                          "d:\\quelle\\M\xE4" "dchen\\<65E5>.mp3"));
  // Depth first: a folder's files, its subfolders' included, follow each other.
  const auto at = [&](std::string_view p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
  const auto abba3 = at("d:\\quelle\\Pop\\Abba\\3.mp3"), abba4 = at("d:\\quelle\\Pop\\Abba\\4.mp3");
  EXPECT_EQ(std::abs(abba3 - abba4), 1);
  std::vector<long> pop{at("d:\\quelle\\Pop\\2.mp3"), abba3, abba4, at("d:\\quelle\\Pop\\5.mp3")};
  std::sort(pop.begin(), pop.end());
  EXPECT_EQ(pop.back() - pop.front(), 3);

  for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(fs::is_regular_file(files.NativePath(i))) << files.NativePath(i);
  EXPECT_EQ(files.NativePath(size_t(at("d:\\quelle\\M\xE4" "dchen\\<65E5>.mp3"))),
            src / "M\xC3\xA4" "dchen" / "\xE6\x97\xA5.mp3");
}

TEST_F(SynchronisationTest, MissingOrUnlistableSourceGivesNoFiles) {
  EXPECT_TRUE(CollectMp3Files("d:\\fehlt", dir / "fehlt").empty());
  Track(src / "datei.mp3");
  EXPECT_TRUE(CollectMp3Files("d:\\quelle\\datei.mp3", src / "datei.mp3").empty());
}

// A folder that cannot be listed is passed over; a file whose tag cannot be
// read counts as untagged, so only its name can find it in the catalog.
TEST_F(SynchronisationTest, UnreadableFolderIsSkippedAndUnreadableFileCountsAsUntagged) {
  Track(src / "offen" / "frei.mp3");
  Track(src / "zu" / "gesperrt.mp3");
  Track(src / "geheim.mp3", "ABBA", "Waterloo");     // present by its tag, if it could be read
  Track(src / "lesbar.mp3", "Queen", "Innuendo");    // present by its tag
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(src.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((src / "zu").c_str(), 0), 0);
  ASSERT_EQ(::chmod((src / "geheim.mp3").c_str(), 0), 0);
  const TCatalog catalog = CatalogOf({"d:\\m\\x.mp3 [ABBA - Waterloo]", "d:\\m\\y.mp3 [Queen - Innuendo]"});

  // One line per file found ("F path") and per missing file ("M name").
  const std::string result = WithoutPrivileges([&] {
    const TMp3FileList files = CollectMp3Files("d:\\quelle", src);
    std::string out;
    for (const std::string& p : CatalogPaths(files)) out += "F " + p + "\n";
    for (const std::string& n : Names(files, FindMissingTracks(files, catalog))) out += "M " + n + "\n";
    return out;
  });
  ::chmod((src / "zu").c_str(), 0755);
  ::chmod((src / "geheim.mp3").c_str(), 0644);
  std::vector<std::string> found, missing;
  for (size_t p = 0, q; (q = result.find('\n', p)) != std::string::npos; p = q + 1) {
    const std::string line = result.substr(p, q - p);
    (line.starts_with("F ") ? found : missing).push_back(line.substr(2));
  }
  EXPECT_THAT(found, UnorderedElementsAre("d:\\quelle\\geheim.mp3", "d:\\quelle\\lesbar.mp3",
                                          "d:\\quelle\\offen\\frei.mp3"))
      << result;
  EXPECT_THAT(missing, UnorderedElementsAre("geheim.mp3", "frei.mp3"));
}

// ---------------------------------------------------------------------------
// Comparing with the catalog.

TEST_F(SynchronisationTest, AllTracksInTheCatalogLeaveNothingToCopy) {
  Track(src / "Waterloo.mp3", "ABBA", "Waterloo");
  Track(src / "Pop" / "Angie.mp3");
  Track(src / "Pop" / "Dancing Queen.MP3");
  const TCatalog catalog = CatalogOf({"d:\\musik\\abba\\waterloo.mp3 [ABBA - Waterloo]",
                                      "d:\\musik\\stones\\angie.mp3 [ - ]", "e:\\Dancing Queen.mp3 [ABBA - Dancing Queen]"});
  const TMp3FileList files = CollectMp3Files("d:\\quelle", src);
  ASSERT_EQ(files.size(), 3u);
  const std::vector<size_t> missing = FindMissingTracks(files, catalog);
  EXPECT_THAT(missing, IsEmpty());
  EXPECT_THAT(CopyPairs(files, missing, "e:\\ziel", dir / "ziel", true), IsEmpty());
}

TEST_F(SynchronisationTest, PresentByFoldedNameAnywhereOrByTag) {
  const TCatalog catalog = CatalogOf({
      "d:\\musik\\My Song.mp3 [ - ]",
      "d:\\musik\\01 b\xF6hmisch.mp3 [Queen - Bohemian Rhapsody]",
      "d:\\musik\\M\xC4" "DCHEN.MP3 [ - ]",
      "d:\\musik\\tracks\\kiss.mp3 [ - ]",
  });
  struct Case {
    fs::path file;
    std::string artist, title;
    bool present;
  } cases[] = {
      {"Song.mp3", "", "", true},                          // inside "My Song.mp3"
      {"my_song.mp3", "", "", false},                      // "_" folds to "\", the blank to nothing
      {"Other.mp3", "Queen", "Bohemian Rhapsody", true},   // by its tag
      {"Other2.mp3", "queen", "bohemian-rhapsody", false}, // "-" folds to "\", the blank to nothing
      {"Other3.mp3", "Queen", "", false},                  // one empty field: the tag is not asked
      {"Other4.mp3", "", "Bohemian Rhapsody", false},
      {"m\xC3\xA4" "dchen.mp3", "", "", true},             // UTF-8 "ä" on disk, the catalog's "\xC4": both "AE"
      {"ciss.mp3", "", "", true},                          // K folds to C: "kiss.mp3" is in the catalog
      {"Neu.mp3", "ABBA", "Waterloo", false},
  };
  for (const Case& c : cases) Track(src / c.file, c.artist, c.title);

  const TMp3FileList files = CollectMp3Files("d:\\quelle", src);
  ASSERT_EQ(files.size(), std::size(cases));
  std::set<std::string> missing;
  for (const std::string& n : Names(files, FindMissingTracks(files, catalog))) missing.insert(n);
  for (const Case& c : cases) {
    std::string catalogName;
    for (const auto& f : files.Files)
      if (f.NativeName == c.file.string()) catalogName = f.CatalogName;
    EXPECT_EQ(missing.count(catalogName) == 0, c.present) << c.file;
  }
}

// ---------------------------------------------------------------------------
// The one-pass comparison against the plain per-file search.

struct ComparisonCase {
  std::vector<std::string> keys;
  std::vector<std::string> names;
  std::vector<TId3v1Tag> tags;
};

// The number of missing files.
size_t ExpectSameAsReference(const ComparisonCase& c, const std::string& what) {
  TLineList keys;
  for (const std::string& k : c.keys) keys.Append(k);
  const std::vector<size_t> expected = ReferenceMissing(c.names, c.tags, keys);
  EXPECT_EQ(MissingTrackIndexes(c.names, c.tags, keys.Bytes()), expected) << what;
  // In small batches of files, one pass each, as a large source folder goes.
  for (size_t states : {1, 7, 40})
    EXPECT_EQ(MissingTrackIndexes(c.names, c.tags, keys.Bytes(), {}, states), expected) << what << ", batches " << states;
  return expected.size();
}

TEST(SynchronisationComparisonTest, OnePassAgreesWithPerFileSearchOnTrickyCases) {
  const ComparisonCase cases[] = {
      // A pattern inside another, both, only the longer or only the shorter one in the text.
      {{"D:\\MYSONGMP3"}, {"Song.mp3", "MySong.mp3", "yMySong.mp3"}, {{}, {}, {}}},
      {{"SONGMP3"}, {"Song.mp3", "MySong.mp3"}, {{}, {}}},
      // Overlapping occurrences; patterns at the very start and end of the text.
      {{"ABABAB", "CD"}, {"abab", "babab", "ababab", "abababa", "a", "d", "cd"}, {{}, {}, {}, {}, {}, {}, {}}},
      // No match across a line end: "C" ends one key, "D" begins the next.
      {{"ABC", "DEF"}, {"cd", "cdef", "bc\r\nde", "bc\nde"}, {{}, {}, {}, {}}},
      // Names that fold to nothing occur nowhere; their tag still decides.
      {{"X\\Y"}, {"!!!", "...", "!?"}, {{}, {"x", "y"}, {"x", ""}}},
      // A tag whose fields fold to nothing still leaves the "\" of " - ".
      {{"D:\\A"}, {"zzz", "zzz"}, {{"!!", "??"}, {"!!", ""}}},
      {{"DANCE"}, {"zzz"}, {{"!!", "??"}}},
      // Fold rules inside patterns: K/C, Z/S, umlauts, separators.
      {{"CAESE\\SUESS"}, {"k\xE4se-s\xFC\xDF", "Kaese_Suess", "ka se suess"}, {{}, {}, {}}},
      // A prefix of one pattern ends a failure chain of another.
      {{"XABCY"}, {"abcd", "bc", "zabc"}, {{}, {}, {}}},
      {{"AAAAB"}, {"aaab", "aaaab", "aaaaab", "b"}, {{}, {}, {}, {}}},
      // Empty catalog, empty source.
      {{}, {"a", ""}, {{"a", "b"}, {}}},
      {{"A", ""}, {}, {}},
      // Keys with bytes no folded pattern holds.
      {{"A.B", "a\xE4" "b"}, {"a", "b", "ab"}, {{}, {}, {}}},
      // The same pattern from many files; name and tag pattern alike.
      {{"ABBA\\WATERLOO"}, {"abba-waterloo", "x", "ABBA \\ Waterloo"}, {{}, {"ABBA", "Waterloo"}, {"a", "b"}}},
      // Names that fold to "MP3" and little more; the text begins and ends with one.
      {{"MP3XY", "ABMP3"}, {".mp3", "b.mp3", "ab.mp3", "zab.mp3", "y.mp3", "mp3x", "mp3.mp3"}, {{}, {}, {}, {}, {}, {}, {}}},
      {{"XY"}, {".mp3", "Mp3"}, {{}, {}}},
      // "\" with nothing, or one letter, on either side; a name with two of them.
      {{"\\A", "B\\", "C\\D\\E"}, {"-", "a-", "-b", "b-", "-a", "c-d-e", "d-e", "c-e"}, {{}, {}, {}, {}, {}, {}, {}, {}}},
      {{"AB"}, {"-", "x"}, {{}, {"!", "?"}}},
      // Tags that leave one letter on either side of the "\", or end in "MP3".
      {{"A\\", "\\B", "C\\DMP3"}, {"x", "x", "x", "x", "x"}, {{"a", "!"}, {"!", "b"}, {"b", "!"}, {"c", "d.mp3"}, {"c", "e.mp3"}}},
      // Across a line end nothing is found, around an anchor or not.
      {{"AB", "MP3C", "D\\", "E"}, {"b\nmp3", "bmp3", "d-\ne", "d-e", "mp3c"}, {{}, {}, {}, {}, {}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) ExpectSameAsReference(cases[i], "case " + std::to_string(i));
  // A text without a single line end or other byte to split the pass at.
  EXPECT_THAT(MissingTrackIndexes({"ab", "ba", "abc", "babab"}, {{}, {}, {}, {}}, "ABABABABAB"), ElementsAre(2));
}

TEST(SynchronisationComparisonTest, OnePassAgreesWithPerFileSearchOnRandomCatalogs) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  // Few letters, so patterns overlap, nest and recur; raw text bytes that fold
  // to nothing, to two letters, or to the separator; and keys that were
  // folded from such texts or hold stray bytes.
  const std::string raw = "aAbBcCkK -_.\\/*:z\xE4\xDF!";
  const auto rawText = [&](size_t maxLength) {
    std::string s;
    for (size_t n = pick(maxLength + 1); n > 0; --n) s += raw[pick(raw.size())];
    return s;
  };
  size_t files = 0, missing = 0;
  for (int round = 0; round < 400; ++round) {
    ComparisonCase c;
    const size_t keyCount = pick(30);
    for (size_t k = 0; k < keyCount; ++k)
      c.keys.push_back(pick(5) == 0 ? rawText(12) : FoldSearchKey(rawText(24)));
    const size_t fileCount = pick(25);
    for (size_t f = 0; f < fileCount; ++f) {
      // Half the names are cut from the catalog text, so many are present.
      if (!c.keys.empty() && pick(2) == 0) {
        const std::string& k = c.keys[pick(c.keys.size())];
        const size_t from = pick(k.size() + 1);
        c.names.push_back(k.substr(from, pick(k.size() - from + 2)));
      } else {
        c.names.push_back(rawText(6));
      }
      TId3v1Tag tag;
      if (pick(2) == 0) tag = {rawText(4), rawText(4)};
      c.tags.push_back(tag);
    }
    missing += ExpectSameAsReference(c, "round " + std::to_string(round));
    files += c.names.size();
    if (HasFailure()) return;
  }
  // Both outcomes are common, so the comparison was put to the test.
  EXPECT_GT(missing, files / 5);
  EXPECT_LT(missing, files * 4 / 5);
}

// The names of a source folder end in "MP3" and a tag holds the "\" of
// " - "; the search takes its patterns by these. Catalogs of such pieces,
// small and large (the large ones repeat their keys, so patterns are found
// over and over), with names cut from them anywhere: ending in "MP3" or
// not, with and without "\", next to the text's edges and across line
// ends, the anchors alone or with a letter on one side, and many that end
// alike.
TEST(SynchronisationComparisonTest, AnchoredSearchAgreesWithPerFileSearchOnRandomCatalogs) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  // Folded text is its own fold, so keys and names can share these pieces.
  const std::vector<std::string> pieces = {"A", "B", "C", "3", "M", "P", "MP3", "MP3", "\\", "\\", ":"};
  const auto piecesText = [&](size_t maxPieces) {
    std::string s;
    for (size_t n = pick(maxPieces + 1); n > 0; --n) s += pieces[pick(pieces.size())];
    return s;
  };
  const std::vector<std::string> shortNames = {"mp3", ".mp3", "-", "a-", "-b", "", "3", "p3", "a.mp3", "-.mp3"};
  const auto tagPart = [&] {
    switch (pick(4)) {
      case 0: return std::string();
      case 1: return std::string("!!");  // folds to nothing
      default: return piecesText(3);
    }
  };
  size_t files = 0, missing = 0;
  for (int round = 0; round < 300; ++round) {
    ComparisonCase c;
    const bool large = round % 10 == 9;
    // Large catalogs draw their keys from a smaller stock, so they repeat.
    std::vector<std::string> stock(large ? 60 : 30);
    for (std::string& k : stock) k = piecesText(8);
    for (size_t k = large ? 1500 : pick(30); k > 0; --k) c.keys.push_back(stock[pick(stock.size())]);
    std::string text;
    for (const std::string& k : c.keys) text += k + "\n";

    const size_t nameCount = large ? 200 : pick(25);
    const std::string commonEnd = piecesText(2) + "ABCA";
    for (size_t f = 0; f < nameCount; ++f) {
      std::string name;
      const size_t from = text.empty() ? 0 : pick(text.size());
      switch (pick(8)) {
        case 0:  // anywhere in the text, across line ends too
          name = text.substr(from, pick(12));
          break;
        case 1: {  // ending at an "MP3" of the text
          const size_t at = text.find("MP3", from);
          if (at != std::string::npos) {
            const size_t before = std::min(at, pick(10));
            name = text.substr(at - before, before + 3);
          }
          break;
        }
        case 2: {  // around a "\" of the text
          const size_t at = text.find('\\', from);
          if (at != std::string::npos) {
            const size_t before = std::min(at, pick(6));
            name = text.substr(at - before, before + 1 + pick(6));
          }
          break;
        }
        case 3:  // at the very start or end of the text
          name = pick(2) ? text.substr(0, pick(8)) : text.substr(text.size() - std::min(text.size(), pick(8)));
          break;
        case 4:
          name = shortNames[pick(shortNames.size())];
          break;
        case 5:  // many that end alike: one fingerprint for all
          name = piecesText(3) + commonEnd + (pick(2) ? ".mp3" : "");
          break;
        default:
          name = piecesText(5) + (pick(2) ? "MP3" : "");
          break;
      }
      c.names.push_back(name);
      TId3v1Tag tag;
      if (pick(2) == 0) tag = {tagPart(), tagPart()};
      c.tags.push_back(tag);
    }
    missing += ExpectSameAsReference(c, "round " + std::to_string(round));
    files += c.names.size();
    if (HasFailure()) return;
  }
  EXPECT_GT(missing, files / 5);
  EXPECT_LT(missing, files * 4 / 5);
}

// A thousand names whose last bytes before "MP3" agree share one counter
// of the fingerprint, which cannot count them all. Between the names in
// the catalog stand many keys that end alike but are none of them, so
// that each name is found on its own, long after the one before: a count
// that ran out early would lose the rest for good.
TEST(SynchronisationComparisonTest, ManyNamesWithOneFingerprint) {
  std::vector<std::string> names;
  std::vector<size_t> expected;
  std::string text;
  const std::string letters = "ABCDEFGHIJ";
  for (char a : letters)
    for (char b : letters)
      for (char c : std::string("0123456789:L")) {
        names.push_back(std::string{a, b, c} + "WXYA.mp3");
        // Nine in ten are in the catalog.
        if (names.size() % 10 == 0)
          expected.push_back(names.size() - 1);
        else
          text += "X" + FoldSearchKey(names.back()) + "\n";
        for (int k = 0; k < 200; ++k) text += std::string{b, c} + "WXYAMP3\n";
      }
  EXPECT_EQ(MissingTrackIndexes(names, std::vector<TId3v1Tag>(names.size()), text), expected);
}

// The keys as the catalog keeps them, from track lines: the same answer
// through FindMissingTracks, with the tags read from files.
TEST_F(SynchronisationTest, FindMissingTracksMatchesPerFileSearchOverRealFiles) {
  std::mt19937 rng(7);
  const char* words[] = {"abba", "queen", "waterloo", "angie", "song", "my song", "k\xE4se", "s\xFC\xDF", "a-b"};
  const auto word = [&] { return std::string(words[rng() % std::size(words)]); };
  TCatalog catalog;
  for (int i = 0; i < 40; ++i)
    catalog.Tracks.Append("d:\\m\\" + word() + "\\" + word() + ".mp3 [" + word() + " - " + word() + "]");
  BuildSearchKeys(catalog);
  for (int i = 0; i < 60; ++i) {
    const bool tagged = rng() % 2;
    Track(src / ("f" + std::to_string(i)) / (word() + " " + word() + ".mp3"), tagged ? word() : "",
          tagged ? word() : "");
  }
  const TMp3FileList files = CollectMp3Files("d:\\quelle", src);
  ASSERT_GT(files.size(), 30u);
  std::vector<std::string> names;
  for (const auto& f : files.Files) names.push_back(f.CatalogName);
  const std::vector<size_t> expected = ReferenceMissing(names, ReadTags(files), catalog.Keys);
  int gaugeCalls = 0, lastGauge = -1;
  const std::vector<size_t> missing =
      FindMissingTracks(files, catalog, {{}, [&](int gauge) { ++gaugeCalls, lastGauge = gauge; }});
  EXPECT_EQ(missing, expected);
  EXPECT_FALSE(expected.empty());
  EXPECT_LT(expected.size(), files.size());
  EXPECT_EQ(gaugeCalls, int(files.size()));
  EXPECT_EQ(lastGauge, kSyncGaugeRange);
}

// With many files, tags are read by a second thread as well; the gauge and
// the events still come on the calling thread only, the gauge once per
// file in list order, and the result is that of the plain search.
TEST_F(SynchronisationTest, GaugeAndEventsStayOnTheCallingThreadInListOrder) {
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i)
    Track(src / ("f" + std::to_string(i % 7)) / ("t" + std::to_string(i) + ".mp3"), "Band", "Lied " + std::to_string(i % 50));
  TCatalog catalog;
  for (int i = 0; i < 20; ++i) catalog.Tracks.Append("d:\\m\\t" + std::to_string(3 * i) + ".mp3 [Band - Lied " + std::to_string(i) + "]");
  BuildSearchKeys(catalog);
  const TMp3FileList files = CollectMp3Files("d:\\quelle", src);
  ASSERT_EQ(files.size(), size_t(kFiles));
  std::vector<std::string> names;
  for (const auto& f : files.Files) names.push_back(f.CatalogName);

  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> gauges;
  int events = 0;
  bool elsewhere = false;
  const TSyncSink sink{[&] {
                         ++events;
                         elsewhere |= std::this_thread::get_id() != caller;
                       },
                       [&](int gauge) {
                         gauges.push_back(gauge);
                         elsewhere |= std::this_thread::get_id() != caller;
                       }};
  const std::vector<size_t> missing = FindMissingTracks(files, catalog, sink);
  EXPECT_EQ(missing, ReferenceMissing(names, ReadTags(files), catalog.Keys));
  std::vector<int> expected;
  for (size_t i = 0; i < files.size(); ++i) expected.push_back(SyncGaugePosition(i + 1, files.size()));
  EXPECT_EQ(gauges, expected);
  EXPECT_FALSE(elsewhere);
  EXPECT_GT(events, 0);
}

// Where no second thread can be started, everything runs on the calling
// thread, with the same results and the same gauge.
TEST_F(SynchronisationTest, WithoutASecondThreadAllRunsOnTheCallingThread) {
  for (int i = 0; i < 80; ++i)
    Track(src / ("f" + std::to_string(i % 3)) / ("t" + std::to_string(i) + ".mp3"), "Band", "Lied " + std::to_string(i % 20));
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(src.c_str(), 0755), 0);
  TCatalog catalog;
  for (int i = 0; i < 30; ++i) catalog.Tracks.Append("d:\\m\\t" + std::to_string(3 * i) + ".mp3 [Band - Lied " + std::to_string(i % 10) + "]");
  BuildSearchKeys(catalog);

  // One line per disagreement; none at all when everything agrees.
  const std::string result = WithoutThreads([&]() -> std::string {
    try {
      std::thread([] {}).join();
      return "a thread could be started";
    } catch (const std::system_error&) {
    }
    std::string out;
    const TMp3FileList files = CollectMp3Files("d:\\quelle", src);
    std::vector<std::string> names;
    for (const auto& f : files.Files) names.push_back(f.CatalogName);
    const std::vector<TId3v1Tag> tags = ReadTags(files);
    const std::vector<size_t> expected = ReferenceMissing(names, tags, catalog.Keys);
    if (MissingTrackIndexes(names, tags, catalog.Keys.Bytes()) != expected) out += "MissingTrackIndexes\n";
    std::vector<int> gauges;
    if (FindMissingTracks(files, catalog, {{}, [&](int gauge) { gauges.push_back(gauge); }}) != expected)
      out += "FindMissingTracks\n";
    for (size_t i = 0; i < gauges.size() || i < files.size(); ++i)
      if (i >= gauges.size() || gauges[i] != SyncGaugePosition(i + 1, files.size())) out += "gauge\n";
    // Enough pairs for two threads, were there two.
    std::vector<size_t> many;
    for (size_t k = 0; k < 1200; ++k) many.push_back(k % files.size());
    const std::vector<TSyncCopy> pairs = CopyPairs(files, many, "e:\\ziel", "/ziel", true);
    for (size_t k = 0; k < many.size(); ++k)
      if (pairs.at(k) != CopyPairs(files, {many[k]}, "e:\\ziel", "/ziel", true).at(0)) out += "pair\n";
    return out.empty() && !files.empty() ? "" : out + "files: " + std::to_string(files.size());
  });
  EXPECT_EQ(result, "");
}

TEST(SynchronisationGaugeTest, RoundsHalvesToEven) {
  EXPECT_EQ(SyncGaugePosition(1, 3), 3333);
  EXPECT_EQ(SyncGaugePosition(2, 3), 6667);
  EXPECT_EQ(SyncGaugePosition(1, 20000), 0);      // 0.5
  EXPECT_EQ(SyncGaugePosition(3, 20000), 2);      // 1.5
  EXPECT_EQ(SyncGaugePosition(5, 20000), 2);      // 2.5
  EXPECT_EQ(SyncGaugePosition(7, 7), 10000);
  EXPECT_EQ(SyncGaugePosition(0, 0), 10000);
  EXPECT_EQ(SyncGaugePosition(3'000'000'000u, 4'000'000'000u), 7500);
}

// ---------------------------------------------------------------------------
// Where the copies go.

TEST_F(SynchronisationTest, TargetsFlatOrWithTheFolderStructure) {
  Track(src / "Pop" / "Abba" / "Waterloo.mp3");
  Track(src / "Rock" / "Waterloo.mp3");
  Track(src / "Oben.mp3");
  Track(src / "\xE6\x97\xA5" / "\xE6\x9C\xAC.mp3");
  const TMp3FileList files = CollectMp3Files("d:\\quelle", src);
  ASSERT_EQ(files.size(), 4u);
  std::vector<size_t> all(files.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  const fs::path target = dir / "ziel";

  const auto targetOf = [](const std::vector<TSyncCopy>& pairs, std::string_view source) {
    for (const TSyncCopy& p : pairs)
      if (p.SourceCatalog == source) return std::make_pair(p.TargetCatalog, p.Target);
    return std::make_pair(std::string("?"), fs::path());
  };
  const std::vector<TSyncCopy> flat = CopyPairs(files, all, "e:\\ziel", target, false);
  const std::vector<TSyncCopy> kept = CopyPairs(files, all, "e:\\ziel", target, true);
  struct Case {
    std::string source;
    std::string flatCatalog;
    fs::path flatNative;
    std::string keptCatalog;
    fs::path keptNative;
  } cases[] = {
      {"d:\\quelle\\Pop\\Abba\\Waterloo.mp3", "e:\\ziel\\Waterloo.mp3", target / "Waterloo.mp3",
       "e:\\ziel\\Pop\\Abba\\Waterloo.mp3", target / "Pop" / "Abba" / "Waterloo.mp3"},
      {"d:\\quelle\\Rock\\Waterloo.mp3", "e:\\ziel\\Waterloo.mp3", target / "Waterloo.mp3",
       "e:\\ziel\\Rock\\Waterloo.mp3", target / "Rock" / "Waterloo.mp3"},
      {"d:\\quelle\\Oben.mp3", "e:\\ziel\\Oben.mp3", target / "Oben.mp3", "e:\\ziel\\Oben.mp3", target / "Oben.mp3"},
      {"d:\\quelle\\<65E5>\\<672C>.mp3", "e:\\ziel\\<672C>.mp3", target / "\xE6\x9C\xAC.mp3",
       "e:\\ziel\\<65E5>\\<672C>.mp3", target / "\xE6\x97\xA5" / "\xE6\x9C\xAC.mp3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(targetOf(flat, c.source), std::make_pair(c.flatCatalog, c.flatNative)) << c.source;
    EXPECT_EQ(targetOf(kept, c.source), std::make_pair(c.keptCatalog, c.keptNative)) << c.source;
  }
  // The pairs keep the list's order and name the file on disk as the source.
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(flat[i].SourceCatalog, files.CatalogPath(i));
    EXPECT_EQ(flat[i].Source, files.NativePath(i));
  }
  // Only the missing ones, in list order.
  EXPECT_THAT(CopyPairs(files, {3, 1}, "e:\\ziel", target, false),
              ElementsAre(flat[3], flat[1]));
}

// A large list is made on two threads: the same pairs in the same order as
// one at a time, an index past the list left out.
TEST(SynchronisationCopyTest, ManyPairsAreThoseMadeOneByOne) {
  TMp3FileList files;
  files.CatalogRoot = "d:\\quelle";
  files.NativeRoot = "/quelle";
  files.Folders = {{"", ""}, {"\\Pop", "Pop"}, {"\\Pop\\Abba", "Pop/Abba"}};
  for (uint32_t i = 0; i < 2500; ++i)
    files.Files.push_back({i % 3, "n" + std::to_string(i) + ".mp3", "n" + std::to_string(i) + ".mp3"});
  std::vector<size_t> missing;
  for (size_t i = files.size(); i-- > 0;)
    if (i % 5 != 0) missing.push_back(i);
  missing.insert(missing.begin() + 700, 99999);
  for (bool keep : {false, true}) {
    std::vector<TSyncCopy> oneByOne;
    for (size_t i : missing)
      for (TSyncCopy& pair : CopyPairs(files, {i}, "e:\\ziel", "/ziel", keep)) oneByOne.push_back(std::move(pair));
    ASSERT_EQ(oneByOne.size(), missing.size() - 1);
    EXPECT_EQ(CopyPairs(files, missing, "e:\\ziel", "/ziel", keep), oneByOne) << keep;
  }
}

// Native paths are put together as text; they come out as path's "/" would
// make them, to the byte.
TEST(SynchronisationCopyTest, NativePathsJoinLikeFilesystemPaths) {
  struct Case {
    std::string root, folder, name;
  } cases[] = {
      {"/quelle", "", "a.mp3"},   {"/quelle", "Pop", "a.mp3"}, {"/quelle", "Pop/Abba", "a.mp3"},
      {"/", "Pop", "a.mp3"},      {"", "Pop", "a.mp3"},        {"", "", "a.mp3"},
      {"quelle", "Pop", "a.mp3"}, {"/quelle/", "Pop", "a.mp3"}, {"/quelle", "/anders", "a.mp3"},
      {"/quelle", "Pop", "/a.mp3"}, {"/quelle", "Pop", ""},
  };
  for (const Case& c : cases) {
    TMp3FileList files;
    files.NativeRoot = c.root;
    files.Folders = {{"\\x", c.folder}};
    files.Files = {{0, "a.mp3", c.name}};
    fs::path expected = files.NativeRoot;
    if (!c.folder.empty()) expected /= c.folder;
    expected /= c.name;
    EXPECT_EQ(files.NativePath(0).native(), expected.native()) << c.root << " | " << c.folder << " | " << c.name;
    // The target of a copy, the same way below a target folder.
    fs::path target = "/ziel";
    if (!c.folder.empty()) target /= c.folder;
    target /= c.name;
    EXPECT_EQ(CopyPairs(files, {0}, "e:\\ziel", "/ziel", true).at(0).Target.native(), target.native())
        << c.folder << " | " << c.name;
  }
}

TEST_F(SynchronisationTest, TrailingBackslashGivesTheSamePaths) {
  Track(src / "Pop" / "a.mp3");
  Track(src / "b.mp3");
  EXPECT_EQ(WithoutTrailingBackslash("d:\\quelle\\"), "d:\\quelle");
  EXPECT_EQ(WithoutTrailingBackslash("d:\\quelle"), "d:\\quelle");
  EXPECT_EQ(WithoutTrailingBackslash("d:\\"), "d:");
  EXPECT_EQ(WithoutTrailingBackslash(""), "");

  const TMp3FileList plain = CollectMp3Files("d:\\quelle", src);
  const TMp3FileList slashed = CollectMp3Files("d:\\quelle\\", src.string() + "/");
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(CatalogPaths(slashed), CatalogPaths(plain));
  const std::vector<size_t> all{0, 1};
  for (bool keep : {false, true})
    EXPECT_EQ(CopyPairs(slashed, all, "e:\\ziel\\", (dir / "ziel").string() + "/", keep),
              CopyPairs(plain, all, "e:\\ziel", dir / "ziel", keep))
        << keep;
}

}  // namespace
}  // namespace kt
