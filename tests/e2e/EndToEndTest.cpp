// The real program and the real stand-in player on a private X display,
// driven only through real X input (xdotool): what a person's keyboard and
// mouse reach is what these tests prove. What the program shows is read back
// through its probe message, what the player does through its playlist.

#include "tests/e2e/EndToEnd.h"

#include <gtest/gtest.h>

#include <thread>

namespace kt::test {
namespace {

TEST_F(EndToEnd, SearchPlayAndEnqueueFromTheKeyboardAndTheMouse) {
  StartDisplay();
  MakeMusic();
  StartPlayer();
  StartProgram();

  // Return runs the query: the hits line, the rows, the history; the first hit is selected.
  Search("beta");
  ASSERT_TRUE(Until([](auto& p) { return p["hits"] == "1 Hits (Datenbankgröße: 3 Tracks)"; })) << Dump();
  auto p = Probe();
  EXPECT_NE(p["row0"].find("[Beta Band - Zweiter Song]"), std::string::npos) << p["row0"];
  EXPECT_EQ(p["selected"], "0");
  EXPECT_EQ(p["history"], "beta");
  EXPECT_EQ(p["focus"], "Edit1");

  // Ctrl+Return plays the selected hit.
  x->Key("ctrl+Return");
  EXPECT_TRUE(PlaylistBecomes({tracks[1]})) << Playlist()[0] << " / " << tracks[1];

  // Every track; Ctrl+Down moves the selection, Ctrl+Shift+Return enqueues it.
  Search("*");
  ASSERT_TRUE(Until([](auto& p) { return p["hits"] == "3 Hits (Datenbankgröße: 3 Tracks)"; })) << Dump();
  x->Key("ctrl+Down");
  ASSERT_TRUE(Until([](auto& p) { return p["selected"] == "1"; })) << Dump();
  x->Key("ctrl+shift+Return");
  EXPECT_TRUE(PlaylistBecomes({tracks[1], tracks[1]}));
  x->Key("ctrl+Down");
  x->Key("KP_Enter");  // the keypad's Enter runs the query again, as Return does
  ASSERT_TRUE(Until([](auto& p) { return p["selected"] == "0" && p["history"] == "*|beta"; })) << Dump();

  // A double click on a row runs the default action: play it.
  const TPoint row = At(Probe()["at.row2"]);
  ASSERT_GE(row.x, 0);
  x->DoubleClick(row.x, row.y);
  EXPECT_TRUE(PlaylistBecomes({tracks[2]}));

  // The caption's close glyph ends the program at once, with the player running on.
  Click("close");
  const auto clicked = Clock::now();
  int status = -1;
  ASSERT_TRUE(program.Wait(10s, &status));
  EXPECT_LT(Clock::now() - clicked, 1500ms);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(player.Running());
}

TEST_F(EndToEnd, HelpCaptionCloseAndASecondCopy) {
  StartDisplay();
  MakeMusic();
  StartProgram({"-nowinamp"}, {{"KLANGTRUHE_DIALOG_LOG", (tmp / "dialogs.log").string()},
                               {"KLANGTRUHE_DIALOG_ANSWERS", "Yes"}});

  // F4 opens the help, centred on the screen; Escape closes it.
  Click("field");
  x->Key("F4");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.TForm13"].empty(); })) << Dump();
  std::this_thread::sleep_for(300ms);
  const std::vector<int> help = Numbers(Probe()["visible.TForm13"]);
  ASSERT_EQ(help.size(), 4u);
  // Centred, the frame the window manager adds allowed for.
  EXPECT_NEAR(help[0] + help[2] / 2, 1280 / 2, 12);
  EXPECT_NEAR(help[1] + help[3] / 2, 1024 / 2, 24);
  x->Key("Escape");
  ASSERT_TRUE(Until([](auto& p) { return p["visible.TForm13"].empty(); })) << Dump();
  // The caption's help glyph opens it as well.
  Click("help");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.TForm13"].empty(); })) << Dump();
  x->Key("Escape");
  ASSERT_TRUE(Until([](auto& p) { return p["visible.TForm13"].empty(); })) << Dump();

  // "Standardaktion" opens its dialog, centred too; Escape closes it and the field has the keys again.
  Click("Button24");
  ASSERT_TRUE(Until([](auto& p) { return !p["visible.Form7"].empty(); })) << Dump();
  x->Key("Escape");
  ASSERT_TRUE(Until([](auto& p) { return p["visible.Form7"].empty() && p["focus"] == "Edit1" && p["active"] == "TForm1"; })) << Dump();

  // A second copy says so in a box of its own and ends when it is dismissed.
  auto second = env;
  ChildProcess copy(exe, {"-nowinamp"}, second);
  std::string box;
  ASSERT_TRUE(WaitFor([&] { return !(box = x->Xdotool({"search", "--onlyvisible", "--name", "^Fehler$"})).empty(); },
                      20s));
  x->Xdotool({"windowactivate", "--sync", box.substr(0, box.find('\n'))});
  x->Key("Return");
  int status = -1;
  ASSERT_TRUE(copy.Wait(10s, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(program.Running());

  // The caption's close glyph ends the program at once.
  Click("close");
  const auto clicked = Clock::now();
  ASSERT_TRUE(program.Wait(10s, &status));
  EXPECT_LT(Clock::now() - clicked, 1500ms);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(EndToEnd, TheWindowFillsTheWorkAreaAndItsBorderResizesIt) {
  StartDisplay({.Width = 1280, .Height = 1024, .WindowManager = true, .TaskBarHeight = 40});
  MakeMusic();
  StartProgram({"-nowinamp"}, {{"KLANGTRUHE_DIALOG_LOG", (tmp / "dialogs.log").string()},
                               {"KLANGTRUHE_DIALOG_ANSWERS", "Yes"}});
  ASSERT_TRUE(Until([](auto& p) { return p["window"] == "0,0,1280,984"; })) << Dump();
  EXPECT_EQ(Numbers(Probe()["tree"])[2], 250);

  // The right border, dragged to the left: the window follows, the tree keeps its width.
  x->Drag(1278, 500, 1000, 500);
  ASSERT_TRUE(Until([](auto& p) {
    const auto w = Numbers(p["window"]);
    return w.size() == 4 && w[2] >= 995 && w[2] <= 1005;
  })) << Dump();
  EXPECT_EQ(Numbers(Probe()["tree"])[2], 250);
  // The bottom right corner, dragged far up and left: it stops at 800 × 600.
  const auto w = Numbers(Probe()["window"]);
  x->Drag(w[0] + w[2] - 2, w[1] + w[3] - 2, 200, 200);
  ASSERT_TRUE(Until([](auto& p) { return p["window"] == "0,0,800,600"; })) << Dump();
  EXPECT_EQ(Numbers(Probe()["tree"])[2], 250);
}

TEST_F(EndToEnd, ASmallScreenWithATaskBarGetsAWindowOfTheWorkAreasSize) {
  StartDisplay({.Width = 800, .Height = 600, .WindowManager = true, .TaskBarHeight = 30});
  StartProgram({"-nowinamp"}, {{"KLANGTRUHE_DIALOG_LOG", (tmp / "dialogs.log").string()},
                               {"KLANGTRUHE_DIALOG_ANSWERS", "Yes"}});
  ASSERT_TRUE(Until([](auto& p) { return p["window"] == "0,0,800,570"; })) << Dump();
}

TEST_F(EndToEnd, TheLoadingSplashIsDrawnWhileTheCatalogIsRead) {
  StartDisplay({.Width = 1024, .Height = 768, .WindowManager = true, .TaskBarHeight = 0});
  MakeMusic();
  // A catalog that arrives as slowly as its writer wants: the program waits in its read.
  const std::string index = ReadBytes(folder / "Index.txt");
  fs::remove(folder / "Index.txt");
  ASSERT_EQ(mkfifo((folder / "Index.txt").c_str(), 0600), 0);
  auto e = env;
  e["KLANGTRUHE_DIALOG_LOG"] = (tmp / "dialogs.log").string();
  e["KLANGTRUHE_DIALOG_ANSWERS"] = "Yes";
  program = ChildProcess(exe, {"-nowinamp"}, e);
  ASSERT_TRUE(WaitFor([&] { return !x->Xdotool({"search", "--onlyvisible", "--name", "Klangtruhe"}).empty(); }, 20s));
  std::this_thread::sleep_for(700ms);

  // The splash in the middle of the screen shows its text over its gauge, not an empty box.
  const XSession::Picture shot = x->Screenshot();
  ASSERT_EQ(shot.Width, 1024);
  int light = 0, dark = 0, all = 0;
  for (int y = 768 / 2 - 6; y <= 768 / 2 + 6; ++y)
    for (int x0 = 1024 / 2 - 110; x0 <= 1024 / 2 + 110; ++x0, ++all) {
      const uint32_t c = shot.At(x0, y);
      const int brightness = int((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
      light += brightness > 160;
      dark += brightness < 80;
    }
  EXPECT_GT(light, all / 4) << "the splash's gauge";
  EXPECT_GT(dark, all / 50) << "the splash's text";

  // The catalog comes in, and the window is there with it.
  {
    const int fd = ::open((folder / "Index.txt").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, index.data(), index.size()), ssize_t(index.size()));
    ::close(fd);
  }
  ASSERT_TRUE(WaitFor([] { return FindWindow("TForm1") != 0; }, 20s));
  EXPECT_TRUE(Until([](auto& p) { return p["hits"] == "0 Hits (Datenbankgröße: 3 Tracks)" && p["visible.TSplash"].empty(); }))
      << Dump();
}

TEST_F(EndToEnd, AStoppedPlayerNeverFreezesTheWindow) {
  StartDisplay();
  MakeMusic();
  StartPlayer();
  StartProgram();
  Search("alpha");
  ASSERT_TRUE(Until([](auto& p) { return p["hits"] == "1 Hits (Datenbankgröße: 3 Tracks)"; })) << Dump();
  x->Key("ctrl+Return");
  ASSERT_TRUE(PlaylistBecomes({tracks[0]}));

  // The player stops answering. The window answers at once all the while,
  // and typing, searching and the track actions go on.
  player.Signal(SIGSTOP);
  auto longest = Clock::duration::zero();
  auto measure = [&](const std::function<void()>& act) {
    const auto t = Clock::now();
    act();
    longest = std::max(longest, Clock::now() - t);
  };
  const auto end = Clock::now() + 6s;
  bool searched = false, played = false;
  while (Clock::now() < end) {
    measure([&] { EXPECT_EQ(SendMessage(FindWindow("TForm1"), kProbeMessage, 0, 0), 1); });
    if (!searched && Clock::now() > end - 5s) {
      Search("gamma");
      searched = true;
    } else if (searched && !played && Clock::now() > end - 3s) {
      x->Key("ctrl+Return");
      x->Key("ctrl+shift+Return");
      played = true;
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_LT(longest, 1000ms);
  EXPECT_EQ(Probe()["hits"], "1 Hits (Datenbankgröße: 3 Tracks)");

  // Once it answers again it is used again at once, without a restart.
  player.Signal(SIGCONT);
  Search("beta");
  ASSERT_TRUE(Until([](auto& p) { return p["hits"] == "1 Hits (Datenbankgröße: 3 Tracks)" && p["row0"].find("Beta") != std::string::npos; }))
      << Dump();
  x->Key("ctrl+Return");
  EXPECT_TRUE(PlaylistBecomes({tracks[1]}));
  EXPECT_TRUE(player.Running());
}

}  // namespace
}  // namespace kt::test
