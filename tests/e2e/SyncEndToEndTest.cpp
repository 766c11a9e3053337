// Synchronisation through the real program: a click on Synchronisieren, the
// folders typed, "Ordnerstruktur übernehmen" ticked, OK; the question to
// create the target and the report answered; the missing tracks copied.

#include "tests/e2e/EndToEnd.h"

#include <gtest/gtest.h>

#include <thread>

namespace kt::test {
namespace {

TEST_F(EndToEnd, SynchronisationCopiesWhatTheCatalogLacks) {
  StartDisplay();
  MakeMusic();  // track0 … track2, tagged "Alpha Band - Erster Song" …
  const fs::path friendFolder = tmp / "freund";
  fs::create_directories(friendFolder / "Rock");
  fs::copy_file(tmp / "music" / "track0.mp3", friendFolder / "track0.mp3");  // present by its name
  WriteBytes(friendFolder / "Pop" / "Anders.mp3", std::string(300, '\xFF') + Id3v1Block("Beta Band", "Zweiter Song"));
  WriteBytes(friendFolder / "Pop" / "Abba" / "Neu.mp3", std::string(300, '\xFF'));
  WriteBytes(friendFolder / "Rock" / "Laut.MP3", std::string(300, '\xEE'));
  WriteBytes(friendFolder / "Rock" / "Laut.mp3.bak", "no track");
  fs::create_directory_symlink("..", friendFolder / "Rock" / "schleife");  // a loop the walk must not follow
  fs::create_directories(tmp / "ziel");
  const fs::path log = tmp / "dialogs.log";
  // Yes: run without the player; Yes: create the target; Ok: the report.
  StartProgram({"-nowinamp"}, {{"KLANGTRUHE_DIALOG_LOG", log.string()}, {"KLANGTRUHE_DIALOG_ANSWERS", "Yes,Yes,Ok"}});

  Click("Button23");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.Form3"].empty() && p["focus"] == "Edit1"; })) << Dump();
  x->Type(friendFolder.string());
  Click("Form3.Edit2");
  x->Type((tmp / "ziel" / "neu").string() + "\\");
  Click("Form3.CheckBox1");
  ASSERT_TRUE(Until([](auto& p) { return p["text.Form3.CheckBox1"] == "1"; })) << Dump();
  Click("Form3.Button1");

  const fs::path target = tmp / "ziel" / "neu";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(target / "Rock" / "Laut.MP3"); }, 20s)) << ReadBytes(log) << Dump();
  ASSERT_TRUE(Until([](auto& p) { return p["visible.Form3"].empty() && p["visible.CopyProgress"].empty(); }))
      << Dump();
  EXPECT_EQ(ReadBytes(log),
            "Fehler\tTForm1\tDie Klangtruhe ben\xC3\xB6tigt Winamp 2.05 oder neuer! Programm trotzdem ausf\xC3\xBChren?\n"
            "Fehler\tForm3\tDas angegebene Zielverzeichnis existiert nicht! Soll es erstellt werden?\n"
            "Fertig\tForm3\tSynchronisierung abgeschlossen. Zu kopieren: 2 von 4 Tracks.\n");
  std::vector<std::string> copied;
  for (const auto& e : fs::recursive_directory_iterator(target))
    if (!e.is_directory()) copied.push_back(fs::relative(e.path(), target).string());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"Pop/Abba/Neu.mp3", "Rock/Laut.MP3"}));
  EXPECT_EQ(ReadBytes(target / "Rock" / "Laut.MP3"), std::string(300, '\xEE'));
  // Back at the main window, which takes keys again.
  ASSERT_TRUE(Until([](auto& p) { return p["focus"] == "Edit1" && p["active"] == "TForm1"; })) << Dump();
  Search("song");
  EXPECT_TRUE(Until([](auto& p) { return p["rows"] == "3"; })) << Dump();

  // Opened again, the dialog is empty.
  Click("Button23");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.Form3"].empty(); })) << Dump();
  auto p = Probe();
  EXPECT_EQ(p["text.Form3.Edit1"], "");
  EXPECT_EQ(p["text.Form3.Edit2"], "");
  EXPECT_EQ(p["text.Form3.CheckBox1"], "0");
  x->Key("Escape");
  EXPECT_TRUE(Until([](auto& p) { return p["visible.Form3"].empty() && p["focus"] == "Edit1"; })) << Dump();
}

}  // namespace
}  // namespace kt::test
