#include "platform/Profile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace kt {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Lines = std::vector<std::string>;

TProfile Parsed(std::string_view bytes) {
  TProfile p;
  p.Parse(bytes);
  return p;
}

// A byte string that may hold NULs.
template <size_t N>
std::string Bin(const char (&s)[N]) {
  return std::string(s, N - 1);
}

std::string WithCrLf(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

TEST(Profile, LineEnds) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},  // the last line without a line end
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n\r", {"", ""}},
      {"\r\n\r\n", {"", ""}},
      {Bin("k=\0v\r\n\0"), {Bin("k=\0v"), Bin("\0")}},  // NULs are bytes like any other
  };
  for (const Case& c : cases) {
    const TProfile p = Parsed(c.bytes);
    EXPECT_EQ(p.Lines(), c.lines) << "bytes: " << c.bytes;
    EXPECT_EQ(p.Bytes(), WithCrLf(c.lines)) << "bytes: " << c.bytes;
  }
}

TEST(Profile, ReadingFindsNamesWithoutRegardToCase) {
  const TProfile p = Parsed(
      "top=before any section\r\n"
      "; Kommentar\r\n"
      "  [Einstellungen]  \n"
      "Aktiviert = 1\r"
      " anzahl\t=\t6\t \r\n"
      "Leer=\r\n"
      "Dauer=3\r\n"
      "DAUER=9\r\n"
      "Formel = a = b\r\n"
      "ohne Gleichheitszeichen\r\n"
      "[tasten]\r\n"
      "Taste1=KEY_1 mit Worten\r\n"
      "[Halb\r\n"
      "Taste2=b\r\n"
      "\xC4nderung=\xE4\xF6\xFC\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      {"Einstellungen", "Aktiviert", "1"},
      {"EINSTELLUNGEN", "ANZAHL", "6"},  // tabs around the name and value dropped
      {"Einstellungen", "Leer", ""},     // there, but empty: not the default
      {"Einstellungen", "dauer", "3"},   // the first of two
      {"Einstellungen", "Formel", "a = b"},
      {"Einstellungen", "ohne Gleichheitszeichen", "def"},
      {"Tasten", "TASTE1", "KEY_1 mit Worten"},
      {"Tasten", "Taste2", "b"},  // "[Halb" is no section header
      {"Halb", "Taste2", "def"},
      {"Tasten", "\xC4nderung", "\xE4\xF6\xFC"},
      {"Tasten", "\xE4nderung", "def"},  // only ASCII letters fold
      {"Einstellungen", "top", "def"},    // before any section
      {"Tasten", "Aktiviert", "def"},     // in another section
      {"Fehlt", "Aktiviert", "def"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p.ReadString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
}

TEST(Profile, WholeNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {"2", true, 2},
      {"0", true, 0},
      {"-1", true, -1},
      {"+7", true, 7},
      {"007", true, 7},
      {" \t12 ", true, 12},
      {"$10", true, 16},
      {"0x10", true, 16},
      {"0XfF", true, 255},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"$7FFFFFFF", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999", false, 0},
      {"$80000000", false, 0},
      {"0x100000000", false, 0},
      {"", false, 0},
      {"abc", false, 0},
      {"12abc", false, 0},
      {"1 2", false, 0},
      {"-", false, 0},
      {"--1", false, 0},
      {"-$10", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"0x-1", false, 0},
      {"$G", false, 0},
      {"1e3", false, 0},
      {"1.0", false, 0},
  };
  for (const Case& c : cases) {
    const TProfile p = Parsed(std::string("[S]\r\nv=") + c.text + "\r\n");
    EXPECT_EQ(p.ReadInteger("s", "V", 4), c.ok ? c.value : 4) << '"' << c.text << '"';
  }
  EXPECT_EQ(Parsed("[S]\r\n").ReadInteger("S", "v", -9), -9);
}

// The file every write below starts from: comments, garbage, lines without a
// CR, a key of the same name in another section and before any section.
const Lines kFixture = {
    "Aktiviert=before any section",
    "; Einstellungen der Fernbedienung",
    "[Einstellungen]",
    "  AKTIVIERT = 0  ",
    Bin("M\xFCll\0\xFF ohne Gleichheitszeichen"),
    "Anzeige=1",
    "",
    "[Tasten]",
    "Aktiviert=in another section",
    "Taste1=KEY_1",
    "",
    "",
    "[Leer]",
};
const std::string kFixtureBytes = kFixture[0] + "\n" + kFixture[1] + "\r" + kFixture[2] + "\r\n" + kFixture[3] + "\n" +
                                  kFixture[4] + "\r\n" + kFixture[5] + "\r\n\r\n" + kFixture[7] + "\r\n" + kFixture[8] +
                                  "\r" + kFixture[9] + "\r\n\r\n\r\n" + kFixture[12];

TEST(Profile, WritingChangesOnlyItsOwnLine) {
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    Lines expected;  // kFixture with the change
  };
  auto with = [](std::initializer_list<std::pair<size_t, const char*>> replaced,
                 std::initializer_list<std::pair<size_t, const char*>> inserted) {
    Lines l = kFixture;
    for (const auto& [at, line] : replaced) l[at] = line;
    // From the back, so that the positions are those of kFixture.
    for (auto it = std::rbegin(inserted); it != std::rend(inserted); ++it)
      l.insert(l.begin() + std::ptrdiff_t(it->first), it->second);
    return l;
  };
  const Case cases[] = {
      {"replaced in place, other case", "einstellungen", "Aktiviert", "1", with({{3, "Aktiviert=1"}}, {})},
      {"replaced in the second section", "TASTEN", "taste1", "KEY_OK", with({{9, "taste1=KEY_OK"}}, {})},
      {"appended after the section's last line", "Einstellungen", "Anzahl", "5", with({}, {{6, "Anzahl=5"}})},
      {"appended before the blank lines", "Tasten", "Taste2", "KEY_2", with({}, {{10, "Taste2=KEY_2"}})},
      {"appended to a section of its header alone", "leer", "a", "b", with({}, {{13, "a=b"}})},
      {"a new section at the end", "Neu", "Dauer", "4", with({}, {{13, "[Neu]"}, {13, "Dauer=4"}})},
      {"a line end in the value is cut off", "Einstellungen", "Aktiviert", "1\r\n[Tasten]",
       with({{3, "Aktiviert=1"}}, {})},
  };
  for (const Case& c : cases) {
    TProfile p = Parsed(kFixtureBytes);
    ASSERT_EQ(p.Lines(), kFixture);
    p.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(p.Bytes(), WithCrLf(c.expected)) << c.what;
  }
}

TEST(Profile, SaveAndLoadTheFile) {
  TempDir dir;
  const auto file = dir / "Winlirc.txt";
  std::error_code ec;

  // No file yet: an empty profile; the first write creates file and section.
  TProfile p;
  ASSERT_TRUE(p.Load(file, ec));
  EXPECT_FALSE(ec);
  EXPECT_TRUE(p.Lines().empty());
  p.WriteString("Einstellungen", "Aktiviert", "1");
  p.WriteInteger("Einstellungen", "Anzahl", -12);
  p.WriteString("Tasten", "Taste1", "  KEY_1  ");
  ASSERT_TRUE(p.Save(file, ec)) << ec.message();
  EXPECT_EQ(ReadBytes(file), "[Einstellungen]\r\nAktiviert=1\r\nAnzahl=-12\r\n[Tasten]\r\nTaste1=  KEY_1  \r\n");

  TProfile q;
  ASSERT_TRUE(q.Load(file, ec));
  EXPECT_EQ(q.ReadInteger("Einstellungen", "Anzahl", 0), -12);
  EXPECT_EQ(q.ReadString("Tasten", "Taste1", ""), "KEY_1");

  // An existing file keeps every other line; only its line ends become CR LF.
  WriteBytes(file, kFixtureBytes);
  ASSERT_TRUE(q.Load(file, ec));
  q.WriteInteger("Einstellungen", "Aktiviert", 1);
  ASSERT_TRUE(q.Save(file, ec));
  Lines expected = kFixture;
  expected[3] = "Aktiviert=1";
  EXPECT_EQ(ReadBytes(file), WithCrLf(expected));

  // A file that is there but cannot be read: false, the reason and nothing from before.
  std::filesystem::create_directory(dir / "Ordner.txt");
  EXPECT_FALSE(q.Load(dir / "Ordner.txt", ec));
  EXPECT_TRUE(ec);
  EXPECT_TRUE(q.Lines().empty());
  // A folder that does not exist cannot take the file.
  EXPECT_FALSE(p.Save(dir / "fehlt" / "Winlirc.txt", ec));
  EXPECT_TRUE(ec);
}

// At most one old line changed and at most two new ones: what one write may do.
bool OneWriteApart(const Lines& before, const Lines& after) {
  size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  return before.size() - prefix - suffix <= 1 && after.size() - prefix - suffix <= 2;
}

TEST(Profile, SurvivesArbitraryBytes) {
  std::mt19937 rng(1252);
  const std::string alphabet = Bin("\r\n\r\n\0[]=[Tasten]=Taste1 \t;xyz\x84\xFF");
  std::vector<std::string> texts;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const size_t len = rng() % 300;
    for (size_t i = 0; i < len; ++i)
      text += rng() % 4 == 0 ? char(rng() % 256) : alphabet[rng() % alphabet.size()];
    texts.push_back(std::move(text));
  }
  const std::string huge(1 << 20, 'x');
  texts.push_back("[Tasten]\r\nTaste1=" + huge + "\r\n");
  texts.push_back("[Tasten]\r\n" + huge);                        // a huge line without "="
  texts.push_back("[" + huge + "\r\n[Tasten\r\nTaste1=1\r\n");  // a huge "[" without "]"
  texts.push_back(std::string(1 << 20, '\0'));
  texts.push_back(std::string(100000, '\r'));

  for (const std::string& text : texts) {
    TProfile p = Parsed(text);
    (void)p.ReadString("Tasten", "Taste1", "");
    (void)p.ReadInteger("Tasten", "Taste1", 0);
    const Lines before = p.Lines();
    p.WriteString("Tasten", "Taste1", "KEY_1");
    EXPECT_EQ(p.ReadString("tasten", "TASTE1", ""), "KEY_1");
    EXPECT_TRUE(OneWriteApart(before, p.Lines()));
    // What is written reads back as the same lines.
    EXPECT_EQ(Parsed(p.Bytes()).Lines(), p.Lines());
  }
}

}  // namespace
}  // namespace kt
