#include "platform/Paths.h"
#include "platform/Cp1252.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace kt {
namespace {

using test::TempDir;
using test::WriteBytes;

// A program folder with drive d: linked to a music folder and a network share.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    music = tmp / "Medien" / "Musik";
    WriteBytes(music / "Rock" / "Die \xC3\x84rzte - Zu Sp\xC3\xA4t.mp3", "x");  // UTF-8 name on disk
    WriteBytes(music / "Rock" / "\xCE\xA9mega - Song.mp3", "x");               // Greek capital omega
    WriteBytes(music / "MiXed" / "CaSe.MP3", "x");
    share = tmp / "server-share";
    WriteBytes(share / "Jazz" / "Take Five.mp3", "x");
    prog = tmp / "prog";
    fs::create_directories(prog / "dosdevices" / "unc" / "Srv");
    fs::create_symlink(music, prog / "dosdevices" / "d:");
    fs::create_symlink(share, prog / "dosdevices" / "unc" / "Srv" / "Music");
  }

  TempDir tmp;
  fs::path music, share, prog;
};

TEST_F(PathsTest, LowerCasedCatalogFormFindsTheFiles) {
  TPathMapper m(prog);
  for (bool caching : {false, true}) {
    m.SetCaching(caching);
    struct Case {
      const char* catalog;
      fs::path native;
    };
    const Case cases[] = {
        {"d:\\rock\\die \xc4rzte - zu sp\xe4t.mp3", prog / "dosdevices/d:/Rock/Die \xC3\x84rzte - Zu Sp\xC3\xA4t.mp3"},
        {"d:\\rock\\?mega - song.mp3", prog / "dosdevices/d:/Rock/\xCE\xA9mega - Song.mp3"},
        {"D:\\MIXED\\case.mp3", prog / "dosdevices/d:/MiXed/CaSe.MP3"},
        {"d:\\mixed\\\\case.mp3", prog / "dosdevices/d:/MiXed/CaSe.MP3"},  // a doubled backslash
        {"\\\\srv\\music\\jazz\\take five.mp3", prog / "dosdevices/unc/Srv/Music/Jazz/Take Five.mp3"},
        {"d:", prog / "dosdevices/d:"},
        {"d:\\", prog / "dosdevices/d:"},
    };
    for (const Case& c : cases) {
      const fs::path native = m.ToNative(c.catalog);
      EXPECT_EQ(native, c.native) << c.catalog << " caching " << caching;
      EXPECT_TRUE(fs::exists(native)) << c.catalog;
    }
  }
}

TEST_F(PathsTest, NativeToCatalog) {
  TPathMapper m(prog);
  struct Case {
    fs::path native;
    std::string catalog;
  };
  const Case cases[] = {
      {music / "Rock" / "Die \xC3\x84rzte - Zu Sp\xC3\xA4t.mp3", "d:\\Rock\\Die \xC4rzte - Zu Sp\xE4t.mp3"},
      {music / "Rock" / "\xCE\xA9mega - Song.mp3", "d:\\Rock\\<3A9>mega - Song.mp3"},
      {music, "d:"},
      {music / "Rock" / "", "d:\\Rock"},
      {prog / "dosdevices" / "d:" / "MiXed", "d:\\MiXed"},  // the form ToNative gives
      {share / "Jazz", "\\\\Srv\\Music\\Jazz"},
      {"/", "z:"},
      {"/home/anna/Musik", "z:\\home\\anna\\Musik"},
      {tmp / "Medien", "z:" + [&] {
         std::string s = (tmp / "Medien").string();
         for (char& c : s) if (c == '/') c = '\\';
         return s;
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(m.ToCatalog(c.native), c.catalog) << c.native;
}

TEST_F(PathsTest, ZDriveRoundTrip) {
  TPathMapper m(prog);
  const fs::path file = music / "MiXed" / "CaSe.MP3";
  const std::string catalog = m.ToCatalog(tmp / "Medien" / ".." / "Medien" / "Musik" / "MiXed" / "CaSe.MP3");
  EXPECT_EQ(catalog, "d:\\MiXed\\CaSe.MP3");
  // Through z: the same file is found from its lower-cased form as well.
  std::string z = "z:" + file.string();
  for (char& c : z) c = c == '/' ? '\\' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  EXPECT_TRUE(fs::equivalent(m.ToNative(z), file)) << z;
  EXPECT_EQ(m.ToNative("z:"), fs::path("/"));
}

TEST_F(PathsTest, LongestDriveWinsAndLinksLeadToTheirDrive) {
  // A second drive inside the first: its files belong to e:.
  fs::create_symlink(music / "Rock", prog / "dosdevices" / "e:");
  // A link elsewhere that leads into d:'s folder.
  fs::create_symlink(music / "MiXed", tmp / "shortcut");
  TPathMapper m(prog);
  EXPECT_EQ(m.ToCatalog(music / "Rock" / "x.mp3"), "e:\\x.mp3");
  EXPECT_EQ(m.ToCatalog(music / "MiXed" / "x.mp3"), "d:\\MiXed\\x.mp3");
  EXPECT_EQ(m.ToCatalog(tmp / "shortcut" / "CaSe.MP3"), "d:\\MiXed\\CaSe.MP3");
}

TEST_F(PathsTest, MissingPiecesGiveAPathThatDoesNotExist) {
  TPathMapper m(prog);
  for (const char* p : {"q:\\x.mp3", "d:\\nothing\\here.mp3", "\\\\nosrv\\share\\x.mp3", "\\\\srv\\noshare"}) {
    EXPECT_FALSE(fs::exists(m.ToNative(p))) << p;
  }
  TPathMapper noDrives(tmp / "elsewhere");
  EXPECT_FALSE(fs::exists(noDrives.ToNative("d:\\rock")));
}

TEST_F(PathsTest, CacheIsReadOnceUntilCleared) {
  TPathMapper m(prog);
  m.SetCaching(true);
  EXPECT_TRUE(fs::exists(m.ToNative("d:\\mixed\\case.mp3")));
  WriteBytes(music / "MiXed" / "New.mp3", "x");
  // The listing of the folder was cached: only the exact name is found.
  EXPECT_EQ(m.ToNative("d:\\mixed\\new.mp3").filename(), "new.mp3");
  m.ClearCache();
  EXPECT_EQ(m.ToNative("d:\\mixed\\new.mp3").filename(), "New.mp3");
}

TEST_F(PathsTest, TypedFolderInEitherForm) {
  TPathMapper m(prog);
  EXPECT_EQ(m.FolderToCatalogForm(QString::fromStdString(music.string() + "/Rock")), "d:\\Rock");
  EXPECT_EQ(m.FolderToCatalogForm(QStringLiteral("d:\\sounds\\R\u00f6ck")), "d:\\sounds\\R\xF6" "ck");
  EXPECT_EQ(m.FolderToCatalogForm(QStringLiteral("\\\\srv\\music")), "\\\\srv\\music");
  EXPECT_EQ(m.FolderToCatalogForm(QStringLiteral("/home/anna/Musik")), "z:\\home\\anna\\Musik");
  EXPECT_EQ(m.FolderToCatalogForm(QStringLiteral("relativ")), "relativ");
  // What the code page cannot hold is spelled, in either form.
  EXPECT_EQ(m.FolderToCatalogForm(QString::fromUtf8("d:\\\xE6\x97\xA5")), "d:\\<65E5>");
  EXPECT_EQ(m.FolderToCatalogForm(QString::fromUtf8("/home/\xE6\x97\xA5/a\\b")), "z:\\home\\<65E5>\\a<5C>b");
  EXPECT_TRUE(IsCatalogPath("d:"));
  EXPECT_TRUE(IsCatalogPath("\\\\s"));
  EXPECT_FALSE(IsCatalogPath("\\x"));
  EXPECT_FALSE(IsCatalogPath("1:"));
}

// Names Windows-1252 cannot hold: eight Japanese names that all were "??.mp3"
// once, a backslash inside a name, "<" in a name, a Latin-1 name beside its
// UTF-8 twin, all below a folder whose name needs spelling too.
TEST_F(PathsTest, EveryNameKeepsItsOwnCatalogPath) {
  const fs::path folder = music / "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
  std::vector<fs::path> files;
  for (const char* name : {"\xE6\x97\xA5\xE6\x9C\xAC.mp3", "\xE6\x9D\xB1\xE4\xBA\xAC.mp3", "\xE5\xA4\xA7\xE9\x98\xAA.mp3",
                           "\xE4\xBA\xAC\xE9\x83\xBD.mp3", "\xE5\x90\x8D\xE5\x8F\xA4.mp3", "\xE7\xA6\x8F\xE5\xB2\xA1.mp3",
                           "\xE7\xA5\x9E\xE6\x88\xB8.mp3", "\xE6\x9C\xAD\xE5\xB9\x8C.mp3", "a\\b.mp3", "a<3C>b.mp3", "a<b.mp3",
                           "K\xF6ln.mp3", "K\xC3\xB6ln.mp3", "<%F6>.mp3"}) {
    files.push_back(folder / name);
    WriteBytes(files.back(), name);
  }
  TPathMapper m(prog);
  for (bool caching : {false, true}) {
    m.SetCaching(caching);
    std::set<std::string> seen;
    for (const fs::path& file : files) {
      const std::string catalog = m.ToCatalog(file);
      EXPECT_TRUE(seen.insert(catalog).second) << catalog;
      EXPECT_EQ(catalog.rfind("d:\\<65E5><672C>\\", 0), 0u) << catalog;
      EXPECT_EQ(std::count(catalog.begin(), catalog.end(), '\\'), 2) << catalog;
      // Back to exactly this file, from the stored form and from its lower-cased form.
      EXPECT_EQ(m.ToNative(catalog), prog / "dosdevices/d:" / file.lexically_relative(music)) << catalog;
      EXPECT_TRUE(fs::equivalent(m.ToNative(AsciiLower(catalog)), file)) << catalog;
    }
  }
}

TEST_F(PathsTest, CatalogsWrittenBeforeTheSpellingStillResolve) {
  // Their "?" stood for any one character Windows-1252 cannot hold, a stray
  // byte for itself, a "<" or "\\" in a name for itself.
  WriteBytes(music / "Alt" / "\xE6\x97\xA5\xE6\x9C\xAC.mp3", "x");
  WriteBytes(music / "Alt" / "K\xF6ln.mp3", "x");
  WriteBytes(music / "Alt" / "a<41>.mp3", "x");
  TPathMapper m(prog);
  for (bool caching : {false, true}) {
    m.SetCaching(caching);
    EXPECT_EQ(m.ToNative("d:\\alt\\??.MP3").filename(), "\xE6\x97\xA5\xE6\x9C\xAC.mp3") << caching;
    EXPECT_EQ(m.ToNative("d:\\alt\\k\xF6ln.mp3").filename(), "K\xF6ln.mp3") << caching;
    EXPECT_EQ(m.ToNative("d:\\alt\\A<41>.mp3").filename(), "a<41>.mp3") << caching;
    EXPECT_FALSE(fs::exists(m.ToNative("d:\\alt\\???.mp3"))) << caching;
  }
}

}  // namespace
}  // namespace kt
