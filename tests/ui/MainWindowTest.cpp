/*
 * Checks the main window as a whole. It covers its layout at several client sizes and the minimum
 * size a dragged border is held to. It covers the border grips that resize the window from each
 * edge and corner, the error shown for an unreadable catalog file, and dialogs that disable only
 * the six panels. It also covers function keys with and without modifiers, system menu commands
 * matched with their low bits set, and transport buttons that send commands to a registered player
 * window and hand the focus back to the search field.
 */
#include "tests/ui/FormFixture.h"
#include "tests/ui/Keyboard.h"

#include "catalog/FolderTreeModel.h"

#include "platform/WinMsg.h"
#include "player/PlayerInterface.h"
#include "search/ResultList.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>

namespace kt::test {
namespace {

// Top right corner of w in its parent's coordinates; x plus width is one past the last column, so
// only differences between two calls are compared.
QPoint RightEdgeInPanel(const QWidget* w) { return QPoint(w->x() + w->width(), w->y()); }


TEST_F(FormFixture, LayoutFollowsTheClientSize) {
  TForm1& f = Show();
  // The caption bar's height is added so that the client area comes out at exactly 1018 × 715.
  f.resize(1018, 715 + TCaptionBar::kHeight);
  Process();
  ASSERT_EQ(f.Client->size(), QSize(1018, 715));
  struct Expect {
    QWidget* w;
    QRect r;
  };
  const Expect design[] = {
      {f.Panel_ol, {0, 0, 385, 57}},     {f.Panel_or, {387, 0, 631, 57}},   {f.Panel_m, {0, 59, 1018, 636}},
      {f.Panel_ul, {0, 697, 233, 18}},   {f.Panel_ur, {235, 697, 783, 18}}, {f.Panel_or2, {422, 28, 209, 29}},
      {f.Edit1, {8, 6, 303, 21}},        {f.Button1, {316, 6, 61, 21}},     {f.Button22, {7, 30, 114, 21}},
      {f.Button23, {126, 30, 91, 21}},   {f.Button24, {222, 30, 89, 21}},   {f.Button2, {316, 30, 61, 21}},
      {f.Gauge1, {2, 2, 779, 14}},       {f.WaPrev, {8, 6, 33, 15}},        {f.WaNext, {168, 6, 33, 15}},
  };
  for (const Expect& e : design) EXPECT_EQ(e.w->geometry(), e.r) << e.w->objectName().toStdString();
  EXPECT_EQ(f.Label2->width(), 250);
  EXPECT_EQ(f.Bevel1->width(), 257);
  EXPECT_EQ(f.Bevel4->width(), 33);
  const int timeToPlayRight = RightEdgeInPanel(f.Label8).x();

  // At 800 pixels the top right panel is 413 wide and its display moves with the right edge.
  f.resize(800, 715 + TCaptionBar::kHeight);
  Process();
  EXPECT_EQ(f.Panel_or->width(), 413);
  // Shrinking from 1018 to 800 loses 218 pixels, so Label8's right edge moves left by the same
  // 218, and Panel_or goes from 631 to 413.
  EXPECT_EQ(RightEdgeInPanel(f.Label8).x(), timeToPlayRight - 218);
  // The same rules give the design table at 1018: 1018 - 596 = 422 for Panel_or2, 1018 - 674 - 94
  // = 250 for Label2, 1018 - 239 = 779 for Gauge1 and 715 - 79 = 636 for Panel_m.
  EXPECT_EQ(f.Panel_or2->x(), 800 - 596);
  EXPECT_EQ(f.Label2->width(), (800 - 674) - 94);
  EXPECT_EQ(f.Gauge1->width(), 800 - 239);
  EXPECT_EQ(f.Panel_m->height(), 715 - 79);
  // The tree keeps its 250 pixels; the list takes what the window lost, and gives it back.
  EXPECT_EQ(f.TreeView1->width(), 250);
  f.resize(1400, 715 + TCaptionBar::kHeight);
  Process();
  EXPECT_EQ(f.TreeView1->width(), 250);
  // At 1400 the list is 1400 - 250 - 3 = 1147 wide while the tree stays at 250.
  EXPECT_EQ(f.ListBox2->width(), 1400 - 250 - 3);

  // Never smaller than 800 × 600.
  f.resize(500, 400);
  Process();
  EXPECT_GE(f.width(), 800);
  EXPECT_GE(f.height(), 600);
}

// In each case the dragged edge gives way and the opposite edge stays put. With kSizeLeft, for
// example, the proposed 400 + 700 and the corrected 300 + 800 both end at 1100. An edge that is
// not dragged keeps a size below the minimum, as the last case shows.
TEST(MainLayout, ADraggedBorderStopsAtTheMinimumOnItsOwnSide) {
  // A window at (100, 50) whose right edge lies at x 1099 and bottom at y 849.
  struct Case {
    unsigned edges;
    QRect proposed, corrected;
  } const cases[] = {
      {kSizeLeft, QRect(400, 50, 700, 800), QRect(300, 50, 800, 800)},
      {kSizeRight, QRect(100, 50, 500, 800), QRect(100, 50, 800, 800)},
      {kSizeTop, QRect(100, 400, 1000, 450), QRect(100, 250, 1000, 600)},
      {kSizeBottom, QRect(100, 50, 1000, 300), QRect(100, 50, 1000, 600)},
      {kSizeLeft | kSizeTop, QRect(500, 500, 600, 350), QRect(300, 250, 800, 600)},
      {kSizeRight | kSizeBottom, QRect(100, 50, 10, 10), QRect(100, 50, 800, 600)},
      {kSizeRight | kSizeTop, QRect(100, 700, 1000, 150), QRect(100, 250, 1000, 600)},
      // Large enough: unchanged, whatever the edge.
      {kSizeLeft | kSizeBottom, QRect(0, 0, 801, 601), QRect(0, 0, 801, 601)},
      {kSizeLeft, QRect(300, 50, 800, 100), QRect(300, 50, 800, 100)},  // height not dragged
  };
  // Streaming the edge flags names the failing case.
  for (const Case& c : cases) EXPECT_EQ(CorrectSizing(c.edges, c.proposed), c.corrected) << c.edges;
}

TEST_F(FormFixture, TheBorderResizesTheWindowFromEveryEdgeAndCorner) {
  // Offscreen no window manager takes the drag, so the border follows the mouse itself.
  TForm1& f = Show();
  f.setGeometry(100, 50, 1000, 800);
  Process();
  struct Case {
    QPoint at;  // on the border, in window coordinates
    QPoint drag;
    QRect expected;
    Qt::CursorShape cursor;
  } const cases[] = {
      {{1, 400}, {-50, 0}, QRect(50, 50, 1050, 800), Qt::SizeHorCursor},
      {{998, 400}, {-600, 0}, QRect(100, 50, 800, 800), Qt::SizeHorCursor},
      {{500, 1}, {0, 30}, QRect(100, 80, 1000, 770), Qt::SizeVerCursor},
      {{500, 798}, {0, -500}, QRect(100, 50, 1000, 600), Qt::SizeVerCursor},
      {{998, 798}, {40, 20}, QRect(100, 50, 1040, 820), Qt::SizeFDiagCursor},
      {{1, 798}, {10, -10}, QRect(110, 50, 990, 790), Qt::SizeBDiagCursor},
  };
  for (const Case& c : cases) {
    f.setGeometry(100, 50, 1000, 800);
    Process();
    // A point one pixel inside the window's edge must hit a size grip whose cursor matches that
    // edge or corner.
    QWidget* grip = f.childAt(c.at);
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(dynamic_cast<TSizeGrip*>(grip)) << grip->objectName().toStdString();
    EXPECT_EQ(grip->cursor().shape(), c.cursor);
    const QPoint local = grip->mapFrom(&f, c.at);
    const QPoint global = grip->mapToGlobal(local);
    // Press, move and release go straight to the grip, so the grip alone carries out the resize.
    // In the first case the left edge moves by -50 to x 50 and the width grows to 1050. In the
    // second the right edge dragged by -600 stops at the 800 minimum.
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &down);
    QMouseEvent move(QEvent::MouseMove, local + c.drag, global + c.drag, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, local + c.drag, global + c.drag, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(grip, &up);
    Process();
    EXPECT_EQ(f.geometry(), c.expected) << c.at.x() << "," << c.at.y();
  }
  // The border lies over the edges only: a point just inside is the window's content.
  EXPECT_FALSE(dynamic_cast<TSizeGrip*>(f.childAt(QPoint(TSizeGrips::kBorder, 400))));
}

// A directory named Index.txt makes reading that file fail while Baum.txt still loads; dialog 0 is
// the player question Create answers with Yes.
TEST_F(FormFixture, AnUnreadableCatalogFileIsNamedAtStart) {
  // "Index.txt" is there but cannot be read (a folder stands in its place); "Baum.txt" loads.
  std::filesystem::create_directories(folder / "Index.txt");
  WriteBytes(folder / "Baum.txt", "d:\\m\r\n");
  TForm1& f = Show();
  ASSERT_EQ(dialogs.shown.size(), 2u);  // the player question, then the file
  EXPECT_EQ(dialogs.shown[1].Text, "Die Datei \x84Index.txt\x93 konnte nicht gelesen werden.");
  EXPECT_EQ(dialogs.shown[1].Caption, "Fehler");
  EXPECT_EQ(dialogs.shown[1].Owner, "TForm1");
  // No tracks are loaded, and the tree gets one top-level row.
  EXPECT_EQ(f.DatabaseSize, 0u);
  EXPECT_EQ(f.TreeModel->rowCount(), 1);
}

TEST_F(FormFixture, DialogsDisableExactlyTheSixPanels) {
  TForm1& f = Show();
  f.ShowDialog(f.AboutWindow);
  Process();
  EXPECT_TRUE(f.AboutWindow->isVisible());
  // Only the six panels are disabled; the form and its caption bar stay enabled, so the caption's
  // buttons still respond.
  for (QFrame* p : f.SixPanels()) EXPECT_FALSE(p->isEnabled()) << p->objectName().toStdString();
  EXPECT_TRUE(f.isEnabled());
  EXPECT_TRUE(f.Caption->isEnabled());
  // The caption buttons still work: the help opens over the about window.
  const QRect help = f.Caption->GlyphButtonRect(3);
  // Glyph button 3 is the one the test expects to open the help; the events go straight to the
  // caption bar.
  QMouseEvent down(QEvent::MouseButtonPress, help.center(), f.Caption->mapToGlobal(help.center()), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, help.center(), f.Caption->mapToGlobal(help.center()), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(f.Caption, &down);
  QApplication::sendEvent(f.Caption, &up);
  EXPECT_TRUE(f.HelpWindow->isVisible());
  // Escape closes the help; OK and Abbrechen of the about window do the same.
  TypeKey(f.HelpWindow, Qt::Key_Escape);
  EXPECT_FALSE(f.HelpWindow->isVisible());
  for (QFrame* p : f.SixPanels()) EXPECT_TRUE(p->isEnabled());
  f.ShowDialog(f.AboutWindow);
  about->CancelButton()->click();
  EXPECT_FALSE(f.AboutWindow->isVisible());
  f.ShowDialog(f.AboutWindow);
  about->OkButton()->click();
  EXPECT_FALSE(f.AboutWindow->isVisible());
  for (QFrame* p : f.SixPanels()) EXPECT_TRUE(p->isEnabled());
}

TEST_F(FormFixture, FunctionKeysOnlyWithoutModifiers) {
  TForm1& f = Show();
  // A player window that counts its raise requests.
  int raised = 0;
  // Counts only WM_USER messages whose LParam asks the player window to come to the front.
  const HWND player = RegisterWindow("Counting", "player", [&](const TMessage& m) -> int64_t {
    if (m.Msg == WM_USER && m.LParam == player::kStandinRaiseWindow) ++raised;
    return 0;
  });
  f.Player.PlayerWindow = player;
  QWidget* field = &f;
  // F2 with Ctrl or with Shift must send no raise request; plain F2 sends exactly one.
  TypeKey(field, Qt::Key_F2, Qt::ControlModifier);
  TypeKey(field, Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_EQ(raised, 0);
  TypeKey(field, Qt::Key_F2);
  EXPECT_EQ(raised, 1);
  // Alt+F4 must not open the help, plain F4 must.
  TypeKey(field, Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(f.HelpWindow->isVisible());
  TypeKey(field, Qt::Key_F4);
  EXPECT_TRUE(f.HelpWindow->isVisible());
  UnregisterWindow(player);
}

TEST_F(FormFixture, SystemMenuCommandsMatchWithTheirLowBitsSet) {
  TForm1& f = Show();
  // The entries are there in their order, each with its id.
  std::vector<int> ids;
  // Only actions carrying data are menu entries; actions without data, such as separators, are
  // skipped.
  for (QAction* a : f.SystemMenu.actions())
    if (a->data().isValid()) ids.push_back(a->data().toInt());
  EXPECT_EQ(ids, (std::vector<int>{0xF200, 0xF240, 0xF210, 0xF220, 0xF2A0, 0xF230, 0xF260}));
  // 0xF2A3 differs from the listed 0xF2A0 only in its low four bits and must still open the help;
  // 0xF26F matches 0xF260 the same way.
  f.SystemCommand(0xF2A3);
  EXPECT_TRUE(f.HelpWindow->isVisible());
  f.CloseDialog(f.HelpWindow);
  f.SystemCommand(0xF26F);
  EXPECT_TRUE(f.AboutWindow->isVisible());
  f.CloseDialog(f.AboutWindow);
  // 0xF250 matches no entry, even with its low four bits ignored, so nothing opens.
  f.SystemCommand(0xF250);  // no such entry
  EXPECT_FALSE(f.HelpWindow->isVisible() || f.AboutWindow->isVisible());
}

TEST_F(FormFixture, TransportButtonsSendTheirCommandsAndKeepTheFocus) {
  dialogs.Answer(TAnswer::Yes);
  // Without -nowinamp the form asks about the player; the queued Yes leaves it without one, so
  // Play stays disabled.
  TForm1& f = Show({QStringLiteral("klangtruhe")});  // no player installed: the question, Yes
  ASSERT_TRUE(f.NoPlayer);
  EXPECT_FALSE(f.WaPlay->isEnabled());
  form.reset();
  // With the recorded dialogs cleared, the second Show's Create queues its own Yes again.
  dialogs.shown.clear();

  std::vector<uint64_t> commands;
  const HWND player = RegisterWindow("Counting", "player", [&](const TMessage& m) -> int64_t {
    if (m.Msg == WM_COMMAND) commands.push_back(m.WParam);
    return 0;
  });
  TForm1& g = Show();
  g.Player.PlayerWindow = player;
  // Each button is enabled by hand and the focus moved to the list first, so that after the click
  // the focus can be seen back on the search field or its line edit.
  for (QPushButton* b : {g.WaPrev, g.WaPlay, g.WaPause, g.WaStop, g.WaNext}) {
    b->setEnabled(true);
    g.ListBox2->setFocus();
    b->click();
    EXPECT_TRUE(g.Edit1->hasFocus() || g.Edit1->lineEdit()->hasFocus());
  }
  // The recorded WParam values follow the button order prev, play, pause, stop, next.
  EXPECT_EQ(commands, (std::vector<uint64_t>{40044, 40045, 40046, 40047, 40048}));
  UnregisterWindow(player);
}

}  // namespace
}  // namespace kt::test
