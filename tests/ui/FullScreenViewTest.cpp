// The full-screen view: opened by F1 over the main window, laid out for the
// screen, closed by Escape, a click or another window in front, its picture
// drawn in slices, and its banners one after the other without blocking.

#include "platform/Random.h"
#include "player/TForm12.h"
#include "tests/ui/FormFixture.h"
#include "tests/ui/Keyboard.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace kt::test {
namespace {

bool CursorHidden() {
  return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
}

class FullScreenView : public FormFixture {
 protected:
  void Open() {
    TypeKey(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_F1);
    Process(50);
  }
  void SetUp() override {
    FormFixture::SetUp();
    Show();
    form->NowPlayingView().ShowLabel(kLabelTitle, "Die \xC4rzte - Westerland");
    form->NowPlayingView().ShowProgress(200, 49);
  }
  TForm12& v() { return *fullScreen; }
};

TEST_F(FullScreenView, F1OpensItOverTheScreenAndEscapeOrAClickClosesIt) {
  Open();
  ASSERT_TRUE(v().isVisible());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(v().geometry(), screen);
  EXPECT_EQ(v().Label1->text(), QString::fromUtf8("Die Ärzte"));
  EXPECT_EQ(v().Label2->text(), "Westerland");
  EXPECT_TRUE(CursorHidden());
  EXPECT_TRUE(v().Timer4.isActive());
  // The lines are centred; the bar lies at the bottom.
  EXPECT_NEAR(v().Label1->geometry().center().x(), screen.width() / 2, 1);
  EXPECT_EQ(v().Gauge1->geometry(), QRect(16, screen.height() - screen.height() / 25 - 20, screen.width() - 40,
                                          screen.height() / 25));

  TypeKey(QApplication::focusWidget() ? QApplication::focusWidget() : &v(), Qt::Key_Escape);
  Process();
  EXPECT_FALSE(v().isVisible());
  EXPECT_FALSE(CursorHidden());
  EXPECT_FALSE(v().Timer4.isActive());

  // Any mouse button, on a line as well.
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
    form->activateWindow();
    Process();
    Open();
    ASSERT_TRUE(v().isVisible());
    QTest::mouseClick(v().Label2, b);
    Process();
    EXPECT_FALSE(v().isVisible());
    EXPECT_FALSE(CursorHidden());
  }
}

TEST_F(FullScreenView, FollowsTheTitleAndProgressWhileHidden) {
  form->NowPlayingView().ShowLabel(kLabelTitle, "Nena - 99 Luftballons");
  form->NowPlayingView().ShowProgress(100, 25);
  EXPECT_EQ(v().Label1->text(), "Nena");
  EXPECT_EQ(v().Label2->text(), "99 Luftballons");
  form->NowPlayingView().ShowLabel(kLabelTitle, "---");
  EXPECT_EQ(v().Label1->text(), "");
  EXPECT_EQ(v().Label2->text(), "");
  form->NowPlayingView().ShowLabel(kLabelTitle, "track07.mp3");
  Open();
  EXPECT_EQ(v().Label1->text(), "track07");
  EXPECT_EQ(v().Label2->text(), "");
  v().Close();
}

// A tick with another window in front closes the view; in front it draws a
// picture in slices, lighting only black pixels, and a tick while it draws
// changes nothing.
TEST_F(FullScreenView, TickDrawsAPictureOrClosesTheView) {
  Open();
  ASSERT_TRUE(v().InFront());
  v().Timer4Timer();
  ASSERT_TRUE(v().Drawing());
  // A tick while the picture is drawn starts nothing: it draws no random numbers.
  TRandom before = ProgramRandom();
  v().Timer4Timer();
  TRandom after = ProgramRandom();
  EXPECT_EQ(before.Real(), after.Real());
  for (int i = 0; i < 500 && v().Drawing(); ++i) Process(5);
  ASSERT_FALSE(v().Drawing());
  const QImage& picture = v().Picture();
  int lit = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) lit += (picture.pixel(x, y) & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 0);
  // No point on the title's letters: they were white when the picture began.
  const QRect title = v().Label1->geometry();
  const QImage shown = v().grab().toImage();
  int onTitle = 0;
  for (int y = title.top(); y < title.bottom(); y += 2)
    for (int x = title.left(); x < title.right(); x += 2)
      if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF && (picture.pixel(x, y) & 0xFFFFFF) != 0) ++onTitle;
  EXPECT_EQ(onTitle, 0);

  form->activateWindow();
  Process(50);
  ASSERT_FALSE(v().InFront());
  v().Timer4Timer();
  EXPECT_FALSE(v().isVisible());
  EXPECT_FALSE(CursorHidden());
}

// Each banner shows for its full time, one after the other, in order, and
// the program goes on meanwhile.
TEST_F(FullScreenView, BannersFollowEachOtherWithoutBlocking) {
  Open();
  v().BannerMilliseconds = 150;
  v().ShowAdded("d:\\musik\\a.mp3");
  v().ShowAdded("d:\\musik\\b.mp3");
  EXPECT_TRUE(v().Label3->isVisible());
  EXPECT_FALSE(v().Gauge1->isVisible());
  EXPECT_EQ(v().Label3->text(), "Added: d:\\musik\\a.mp3");
  Process(100);
  EXPECT_EQ(v().Label3->text(), "Added: d:\\musik\\a.mp3");
  Process(100);
  EXPECT_EQ(v().Label3->text(), "Added: d:\\musik\\b.mp3");
  Process(200);
  EXPECT_FALSE(v().Label3->isVisible());
  EXPECT_TRUE(v().Gauge1->isVisible());
  v().Close();
}

// The quick font growth gives the size the step-by-step rule gives with the
// real title font.
TEST(FullScreenFont, QuickGrowthMatchesTheStepwiseRule) {
  const TMeasure measure = TForm12::TitleMeasure();
  for (const char* text : {"X", "i", "Autobahn", "Die \xC4rzte", "Trans Europa Express (Remastered Version 2009)",
                           "Einst\xFCrzende Neubauten und noch viel mehr Text als auf eine Zeile passt"})
    for (const auto& s : {QSize(800, 600), QSize(1024, 768), QSize(1920, 1080), QSize(3840, 2160)})
      EXPECT_EQ(GrowFont(text, s.width(), s.height(), measure), GrowFontStepwise(text, s.width(), s.height(), measure))
          << text << " " << s.width();
}

}  // namespace
}  // namespace kt::test
