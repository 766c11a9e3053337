/*
 * Tests reading and writing the remote-control settings file. LoadRemoteSettings turns a file, or
 * its absence, into a TRemoteKeyMap holding three settings, a show flag and one key text per slot.
 * SaveRemoteSettings writes such a map back and returns an empty string on success, or else a
 * message naming the file. Every file is built byte for byte in a TempDir with WriteBytes and
 * checked with ReadBytes, so case and line endings are compared exactly. Saving must rewrite only
 * its own keys, keep every other line and section, and leave the old file as it was when writing
 * fails.
 */
#include "remote/RemoteKeyMap.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kt {
namespace {

using test::ReadBytes;
using test::FileSizeLimit;
using test::TempDir;
using test::WriteBytes;

TEST(RemoteKeyMap, FirstStartWithoutFileGivesTheDefaults) {
  TempDir dir;
  const TRemoteKeyMap map = LoadRemoteSettings(dir / kRemoteSettingsFile);
  EXPECT_FALSE(map.RemoteEnabled);
  EXPECT_EQ(map.DigitCount, 4);
  EXPECT_EQ(map.DigitInterval, 4);
  EXPECT_FALSE(map.ShowEntry);
  // Every slot starts with the text "---".
  for (const std::string& name : map.ButtonNames) EXPECT_EQ(name, "---");
  // Reading does not create the file.
  EXPECT_FALSE(std::filesystem::exists(dir / kRemoteSettingsFile));
}

TEST(RemoteKeyMap, SettingsAreWholeNumbersWithDefaults) {
  struct Case {
    const char* lines;  // of section "Einstellungen"
    bool enabled;
    int32_t count, interval;
    bool showEntry;
  };
  // From the rows: any non-zero whole number switches a flag on, so 2 and -1 both count. A value
  // that is not wholly a number, such as "12abc", "ja" or an empty one, keeps the default. A
  // leading "$" or "0x" reads as hexadecimal, so both give 16. 99999999999 is too large for
  // int32_t and keeps the default, while -1 is taken as it stands. Key names match in any case,
  // and blanks and tabs around names and values are dropped.
  const Case cases[] = {
      {"Aktiviert=1\r\nAnzahl=3\r\nDauer=7\r\nAnzeige=1", true, 3, 7, true},
      {"Aktiviert=2\r\nAnzeige=-1", true, 4, 4, true},
      {"Aktiviert=0\r\nAnzeige=0", false, 4, 4, false},
      {"Aktiviert=abc\r\nAnzahl=abc\r\nDauer=12abc\r\nAnzeige=ja", false, 4, 4, false},
      {"Aktiviert=\r\nAnzahl=\r\nDauer=", false, 4, 4, false},
      {"Aktiviert=$10\r\nAnzahl=$10\r\nDauer=0x10", true, 16, 16, false},
      {"Anzahl=-1\r\nDauer=99999999999", false, -1, 4, false},
      {"  aktiviert  =  1  \r\nANZAHL=\t5\t", true, 5, 4, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // The header and each line end in CRLF, the way SaveRemoteSettings writes them.
    WriteBytes(dir / kRemoteSettingsFile, std::string("[Einstellungen]\r\n") + c.lines + "\r\n");
    const TRemoteKeyMap map = LoadRemoteSettings(dir / kRemoteSettingsFile);
    EXPECT_EQ(map.RemoteEnabled, c.enabled) << c.lines;
    EXPECT_EQ(map.DigitCount, c.count) << c.lines;
    EXPECT_EQ(map.DigitInterval, c.interval) << c.lines;
    EXPECT_EQ(map.ShowEntry, c.showEntry) << c.lines;
  }
}

TEST(RemoteKeyMap, KeyTextsAreTakenTrimmedAndMissingOnesAreNotLearned) {
  TempDir dir;
  // Lines end in LF, CR or CRLF. Names match in any case and with blanks around them. Blanks
  // inside a value, as in "KEY_1 extra", are kept. An empty value gives an empty key text, not the
  // default. A Taste line under another section is not read as a key.
  WriteBytes(dir / kRemoteSettingsFile,
             "[TASTEN]\n"
             "  taste1 =  KEY_1 extra\t\n"
             "Taste0=KEY_0\r"
             "VON-BIS=KEY_STOP\r\n"
             "einr.jetzt=\r\n"
             "[Einstellungen]\r\n"
             "Taste2=in another section\r\n");
  const TRemoteKeyMap map = LoadRemoteSettings(dir / kRemoteSettingsFile);
  // Slots that the file does not name keep DefaultButtonNames, so only four slots differ from it.
  TRemoteButtonNames expected = TRemoteKeyMap::DefaultButtonNames();
  expected[1] = "KEY_1 extra";
  expected[0] = "KEY_0";
  expected[rsRange] = "KEY_STOP";
  expected[rsEnqueueNow] = "";
  EXPECT_EQ(map.ButtonNames, expected);
}

// Every setting is changed from its default, and each slot's text is "K" plus its slot number, so
// a row written under the wrong name shows at once.
TRemoteKeyMap Learned() {
  TRemoteKeyMap map;
  map.RemoteEnabled = true;
  map.DigitCount = 3;
  map.DigitInterval = 5;
  for (int slot = 0; slot < kRemoteSlotCount; ++slot) map.ButtonNames[size_t(slot)] = "K" + std::to_string(slot);
  return map;
}

TEST(RemoteKeyMap, SaveWritesTheKeysInTheDialogsOrder) {
  TempDir dir;
  const auto file = dir / kRemoteSettingsFile;
  ASSERT_EQ(SaveRemoteSettings(file, Learned()), "");
  // The expected bytes fix the layout. [Einstellungen] comes first with Aktiviert, Anzahl and
  // Dauer; no Anzeige line is written. [Tasten] follows with digits 1 to 9, then 0, then slots 10
  // to 14, each line in CRLF.
  EXPECT_EQ(ReadBytes(file),
            "[Einstellungen]\r\nAktiviert=1\r\nAnzahl=3\r\nDauer=5\r\n"
            "[Tasten]\r\nTaste1=K1\r\nTaste2=K2\r\nTaste3=K3\r\nTaste4=K4\r\nTaste5=K5\r\nTaste6=K6\r\n"
            "Taste7=K7\r\nTaste8=K8\r\nTaste9=K9\r\nTaste0=K0\r\nReset=K10\r\nAbspielen=K11\r\n"
            "Einreihen=K12\r\nEinr.jetzt=K13\r\nVon-Bis=K14\r\n");

  const TRemoteKeyMap back = LoadRemoteSettings(file);
  EXPECT_TRUE(back.RemoteEnabled);
  EXPECT_EQ(back.DigitCount, 3);
  EXPECT_EQ(back.DigitInterval, 5);
  EXPECT_EQ(back.ButtonNames, Learned().ButtonNames);

  // Switched off, with keys forgotten.
  TRemoteKeyMap off = Learned();
  off.RemoteEnabled = false;
  // A slot set to kNotLearned must also come back as it was saved.
  off.ButtonNames[rsPlay] = kNotLearned;
  ASSERT_EQ(SaveRemoteSettings(file, off), "");
  const TRemoteKeyMap back2 = LoadRemoteSettings(file);
  EXPECT_FALSE(back2.RemoteEnabled);
  EXPECT_EQ(back2.ButtonNames, off.ButtonNames);

  // The dialog's rows follow the same order.
  std::string rows;
  // kRemoteSlotRowOrder lists the slots in the same sequence as the saved [Tasten] lines, so each
  // caption sits on the row for its file key.
  for (const int slot : kRemoteSlotRowOrder) rows += std::string(RemoteSlotCaption(slot)) + "|";
  EXPECT_EQ(rows,
            "Taste <1>|Taste <2>|Taste <3>|Taste <4>|Taste <5>|Taste <6>|Taste <7>|Taste <8>|Taste <9>|"
            "Taste <0>|Reset|Abspielen|Einreihen|Einr. jetzt|Von - Bis|");
}

TEST(RemoteKeyMap, SaveKeepsEveryOtherLine) {
  TempDir dir;
  const auto file = dir / kRemoteSettingsFile;
  // The file has a comment line, section and key names in mixed case, one line ending in LF alone,
  // an unknown key, a blank line and a foreign section that also has a Taste2 line.
  WriteBytes(file,
             "; von Hand bearbeitet\r\n"
             "[einstellungen]\r\n"
             "anzeige=1\r\n"
             "DAUER = 9\n"
             "Unbekannt=x\r\n"
             "\r\n"
             "[Tasten]\r\n"
             "von-bis=ALT\r\n"
             "Taste1=ALT\r\n"
             "[Fremd]\r\n"
             "Taste2=bleibt\r\n");
  ASSERT_EQ(SaveRemoteSettings(file, Learned()), "");
  // Keys already in the file are rewritten where they stand, with their usual spelling and CRLF.
  // Keys the section lacked are added after its last key line, ahead of the blank line, so
  // Aktiviert and Anzahl follow Unbekannt, and Taste2 to Einr.jetzt come before [Fremd]. The
  // Taste2 line in [Fremd] stays untouched.
  EXPECT_EQ(ReadBytes(file),
            "; von Hand bearbeitet\r\n"
            "[einstellungen]\r\n"
            "anzeige=1\r\n"
            "Dauer=5\r\n"
            "Unbekannt=x\r\n"
            "Aktiviert=1\r\n"
            "Anzahl=3\r\n"
            "\r\n"
            "[Tasten]\r\n"
            "Von-Bis=K14\r\n"
            "Taste1=K1\r\n"
            "Taste2=K2\r\nTaste3=K3\r\nTaste4=K4\r\nTaste5=K5\r\nTaste6=K6\r\nTaste7=K7\r\nTaste8=K8\r\n"
            "Taste9=K9\r\nTaste0=K0\r\nReset=K10\r\nAbspielen=K11\r\nEinreihen=K12\r\nEinr.jetzt=K13\r\n"
            "[Fremd]\r\n"
            "Taste2=bleibt\r\n");
  // The anzeige=1 line survives the save, so ShowEntry still reads true.
  EXPECT_TRUE(LoadRemoteSettings(file).ShowEntry);
}

TEST(RemoteKeyMap, AFailedSaveLeavesTheFileAndSaysWhich) {
  TempDir dir;
  const std::string old = "[Einstellungen]\r\nAktiviert=0\r\nAnzeige=1\r\n";
  // Only the file name appears, not its folder, so this one text serves every case whose file is
  // kRemoteSettingsFile.
  const std::string message = "Die Datei \x84" "Winlirc.txt\x93 konnte nicht geschrieben werden.";

  // A full disk: the new file cannot be written.
  {
    WriteBytes(dir / "voll" / kRemoteSettingsFile, old);
    std::string result;
    {
      // The inner block confines the size limit to the save call, so ReadBytes below runs without
      // it.
      FileSizeLimit limit(16);
      result = SaveRemoteSettings(dir / "voll" / kRemoteSettingsFile, Learned());
    }
    EXPECT_EQ(result, message);
    EXPECT_EQ(ReadBytes(dir / "voll" / kRemoteSettingsFile), old);
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir / "voll")) (void)e, ++entries;
    // A count of one means nothing besides the settings file is left in the folder after the
    // failed save.
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
  }

  // A folder without write permission (root may write anyway).
  {
    const auto folder = dir / "nurlesen";
    WriteBytes(folder / kRemoteSettingsFile, old);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // If the process can still write, as root can, the assertions are skipped because the save
    // would succeed.
    if (access(folder.c_str(), W_OK) != 0) {
      EXPECT_EQ(SaveRemoteSettings(folder / kRemoteSettingsFile, Learned()), message);
      EXPECT_EQ(ReadBytes(folder / kRemoteSettingsFile), old);
    }
    // Write permission is given back so the folder's contents can be removed afterwards.
    chmod(folder.c_str(), 0755);
  }

  // A file that is there but cannot be read is not written over: its other
  // lines would be lost. A link to itself cannot be opened, but a new file
  // could take its place.
  std::filesystem::create_directory(dir / "schleife");
  // The link points to its own name in the same folder, so opening it loops. The save must refuse
  // and leave the link in place.
  std::filesystem::create_symlink(kRemoteSettingsFile, dir / "schleife" / kRemoteSettingsFile);
  EXPECT_EQ(SaveRemoteSettings(dir / "schleife" / kRemoteSettingsFile, Learned()), message);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "schleife" / kRemoteSettingsFile));
  // A directory with the settings file's name also exists but cannot be read as a file. It must
  // survive with its contents.
  std::filesystem::create_directories(dir / "ordner" / kRemoteSettingsFile / "drin");
  EXPECT_EQ(SaveRemoteSettings(dir / "ordner" / kRemoteSettingsFile, Learned()), message);
  EXPECT_TRUE(std::filesystem::exists(dir / "ordner" / kRemoteSettingsFile / "drin"));

  // The message names the file given, in the program's code page.
  EXPECT_EQ(SaveRemoteSettings(dir / "fehlt" / "Fernbedienung \xC3\x84.txt", Learned()),
            "Die Datei \x84" "Fernbedienung \xC4.txt\x93 konnte nicht geschrieben werden.");
}

TEST(RemoteKeyMap, GarbageFilesGiveDefaultsOrWhatTheyHold) {
  TempDir dir;
  const auto file = dir / kRemoteSettingsFile;
  // The fixed seed makes the fifty random files the same on every run. rng() % 2000 gives lengths
  // from 0 to 1999 bytes.
  std::mt19937 rng(84);
  std::vector<std::string> files;
  for (int round = 0; round < 50; ++round) {
    std::string bytes;
    const size_t len = rng() % 2000;
    for (size_t i = 0; i < len; ++i) bytes += char(rng() % 256);
    files.push_back(std::move(bytes));
  }
  files.push_back(std::string(1 << 20, '\0'));
  // A key text one megabyte long, followed by a section header with no closing bracket.
  files.push_back("[Tasten]\r\nTaste1=" + std::string(1 << 20, 'k') + "\r\n[Einstellungen\r\nAktiviert=1");
  for (const std::string& bytes : files) {
    WriteBytes(file, bytes);
    (void)LoadRemoteSettings(file);
    ASSERT_EQ(SaveRemoteSettings(file, Learned()), "");
    const TRemoteKeyMap back = LoadRemoteSettings(file);
    EXPECT_EQ(back.ButtonNames, Learned().ButtonNames);
    EXPECT_TRUE(back.RemoteEnabled);
  }
}

}  // namespace
}  // namespace kt
