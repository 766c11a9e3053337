// The synchronisation dialog over the main window: opened by Synchronisieren,
// empty at every opening, checking its folders with the three messages, and
// a run that reports its counts, closes and then copies the missing tracks.

#include "app/TGauge.h"
#include "catalog/CatalogFiles.h"
#include "platform/Cp1252.h"
#include "tests/support/Mp3Fixtures.h"
#include "tests/ui/FormFixture.h"
#include "tests/ui/Keyboard.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

namespace kt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class SyncDialog : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    music = tmp / "musik";
    friendFolder = tmp / "freund";
    // The catalog: one track by its name, one by its tag.
    const std::string m = paths->ToCatalog(music);
    WriteCatalog(Lines({m + "\\Kraftwerk\\Autobahn.mp3 [Kraftwerk - Autobahn]",
                        m + "\\ABBA\\01 Waterloo (Live).mp3 [ABBA - Waterloo]"}),
                 Lines({m}));
    Show();
  }
  static TLineList Lines(std::initializer_list<std::string> lines) {
    TLineList l;
    for (const std::string& s : lines) l.Append(s);
    return l;
  }
  static void Track(const fs::path& file, std::string_view artist = "", std::string_view title = "") {
    std::string bytes(300, '\xFF');
    if (!artist.empty()) bytes += Id3v1Block(artist, title);
    WriteBytes(file, bytes);
  }
  // Opens the dialog as a person does: a click on Synchronisieren.
  void Open() {
    QTest::mouseClick(form->Button23, Qt::LeftButton);
    Process();
    ASSERT_TRUE(sync->isVisible());
  }
  // Types into the field that has the focus, after a click into it.
  void Fill(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    TypeText(field, text);
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> b;
    for (const auto& s : dialogs.shown) b.push_back(s.Caption + ": " + s.Text);
    return b;
  }

  fs::path music, friendFolder;
};

TEST_F(SyncDialog, OpensEmptyEveryTimeAndEscapeClosesIt) {
  Open();
  EXPECT_EQ(QApplication::focusWidget(), sync->Edit1);
  EXPECT_EQ(sync->windowTitle(), "Synchronisieren...");
  EXPECT_EQ(sync->size(), QSize(386, 101));
  EXPECT_FALSE(form->Button22->isEnabled());  // the main window waits for the dialog
  Fill(sync->Edit1, "d:\\\\etwas");
  Fill(sync->Edit2, "e:\\\\anderes");
  QTest::mouseClick(sync->CheckBox1, Qt::LeftButton);
  ASSERT_TRUE(sync->CheckBox1->isChecked());
  TypeKey(QApplication::focusWidget(), Qt::Key_Escape);
  Process();
  EXPECT_FALSE(sync->isVisible());
  EXPECT_TRUE(form->Button22->isEnabled());
  EXPECT_TRUE(dialogs.shown.size() <= 1);  // only the start's question about the player

  Open();
  EXPECT_EQ(sync->Edit1->text(), "");
  EXPECT_EQ(sync->Edit2->text(), "");
  EXPECT_FALSE(sync->CheckBox1->isChecked());
  QTest::mouseClick(sync->Button2, Qt::LeftButton);  // Abbrechen
  Process();
  EXPECT_FALSE(sync->isVisible());
}

TEST_F(SyncDialog, OkChecksBothFoldersBeforeAnythingRuns) {
  fs::create_directories(friendFolder);
  const QString source = QString::fromStdString(friendFolder.string());
  const QString target = QString::fromStdString((tmp / "neu").string());
  dialogs.shown.clear();
  Open();
  const auto ok = [&](const QString& from, const QString& to) {
    sync->Edit1->setText(from);
    sync->Edit2->setText(to);
    QTest::mouseClick(sync->Button1, Qt::LeftButton);
    Process();
  };
  ok(source + "/fehlt", target);
  ok(source, "/gibt-es-nicht/neu");
  ok(source, "ohne-laufwerk");
  dialogs.Answer(TAnswer::No);
  ok(source, target);
  EXPECT_THAT(Boxes(), ElementsAre("Fehler: Das angegebene Quellverzeichnis existiert nicht!",
                                   "Fehler: Das angegebene Zielverzeichnis existiert nicht!",
                                   "Fehler: Das angegebene Zielverzeichnis existiert nicht!",
                                   "Fehler: Das angegebene Zielverzeichnis existiert nicht! Soll es erstellt werden?"));
  for (const auto& box : dialogs.shown) EXPECT_EQ(box.Owner, "Form3");
  EXPECT_TRUE(sync->isVisible());  // every message keeps the dialog open
  EXPECT_FALSE(fs::exists(tmp / "neu"));

  // Yes creates the folder, and the run goes on: an empty source has nothing to copy.
  dialogs.shown.clear();
  dialogs.Answer(TAnswer::Yes);
  ok(source + "\\", target);
  EXPECT_TRUE(fs::is_directory(tmp / "neu"));
  EXPECT_THAT(Boxes(), ElementsAre("Fehler: Das angegebene Zielverzeichnis existiert nicht! Soll es erstellt werden?",
                                   "Fertig: Synchronisierung abgeschlossen. Zu kopieren: 0 von 0 Tracks."));
  EXPECT_FALSE(sync->isVisible());
  EXPECT_EQ(sync->Edit1->text(), source);  // the trailing "\" went
}

// The whole run: what the catalog holds by name or by tag stays, the rest is
// reported and copied after the dialog has closed, with the folder structure.
TEST_F(SyncDialog, RunReportsTheCountsClosesAndThenCopies) {
  Track(friendFolder / "Elektro" / "Autobahn.mp3");                  // by its name
  Track(friendFolder / "Pop" / "ABBA - Waterloo.mp3", "ABBA", "Waterloo");  // by its tag
  Track(friendFolder / "Pop" / "Abba" / "SOS.mp3", "ABBA", "SOS");   // missing
  Track(friendFolder / "Rock" / "Laut.MP3");                          // missing, any letter case
  Track(friendFolder / "Rock" / "Laut.mp3.bak");                      // no track
  const fs::path target = tmp / "ziel";
  fs::create_directories(target);

  bool syncShownAtReport = true, dialogShownAtCopy = true;
  int gaugeAtReport = -1;
  std::vector<std::string> copies;
  dialogs.shown.clear();
  OnCopyTrackFiles = [&](const std::vector<TSyncCopy>& pairs) {
    dialogShownAtCopy = sync->isVisible();
    for (const TSyncCopy& p : pairs) copies.push_back(p.TargetCatalog);
  };
  Open();
  Fill(sync->Edit1, QString::fromStdString(friendFolder.string()));
  Fill(sync->Edit2, QString::fromStdString(target.string()) + "\\");
  QTest::mouseClick(sync->CheckBox1, Qt::LeftButton);
  QTest::mouseClick(sync->Button1, Qt::LeftButton);
  Process();
  gaugeAtReport = syncProgress->Gauge1->Position();
  syncShownAtReport = syncProgress->isVisible();

  const std::string t = paths->ToCatalog(target);
  ASSERT_THAT(Boxes(), ElementsAre("Fertig: Synchronisierung abgeschlossen. Zu kopieren: 2 von 4 Tracks."));
  EXPECT_EQ(dialogs.shown[0].Owner, "Form3");
  EXPECT_EQ(gaugeAtReport, 10000);
  EXPECT_FALSE(syncShownAtReport);
  EXPECT_FALSE(dialogShownAtCopy);
  EXPECT_THAT(copies, ElementsAre(t + "\\Pop\\Abba\\SOS.mp3", t + "\\Rock\\Laut.MP3"));
  EXPECT_TRUE(fs::is_regular_file(target / "Pop" / "Abba" / "SOS.mp3"));
  EXPECT_TRUE(fs::is_regular_file(target / "Rock" / "Laut.MP3"));
  EXPECT_FALSE(copyProgress->isVisible());
  EXPECT_TRUE(form->Button22->isEnabled());
}

TEST_F(SyncDialog, BrowseButtonsTakeAnExistingFolderInLowerCase) {
  fs::create_directories(music / "Pop");
  const std::string pop = paths->ToCatalog(music / "Pop");
  Open();
  dialogs.AnswerFolder(pop);
  QTest::mouseClick(sync->Button5, Qt::LeftButton);
  EXPECT_EQ(sync->Edit1->text().toStdString(), AsciiLower(pop));
  dialogs.AnswerFolder(paths->ToCatalog(music / "gibt es nicht"));
  QTest::mouseClick(sync->Button3, Qt::LeftButton);
  EXPECT_EQ(sync->Edit2->text(), "");
  EXPECT_EQ(QApplication::focusWidget(), sync->Edit2);
  EXPECT_TRUE(sync->isEnabled());
}

// While the run goes on, its progress window takes the foreground back.
TEST_F(SyncDialog, ProgressWindowStaysInFront) {
  syncProgress->ShowOnTop();
  Process();
  ASSERT_EQ(QApplication::activeWindow(), syncProgress.get());
  EXPECT_EQ(syncProgress->size(), QSize(249, 27));
  form->activateWindow();
  Process(100);
  EXPECT_EQ(QApplication::activeWindow(), syncProgress.get());
  syncProgress->HideWindow();
  form->activateWindow();
  Process(100);
  EXPECT_EQ(QApplication::activeWindow(), form.get());
}

TEST_F(FormFixture, SynchronisierenIsOffInPartyMode) {
  Show({QStringLiteral("klangtruhe"), QStringLiteral("-nowinamp"), QStringLiteral("-party")});
  EXPECT_FALSE(form->Button23->isEnabled());
  QTest::mouseClick(form->Button23, Qt::LeftButton);
  EXPECT_FALSE(sync->isVisible());
}

// Abbrechen (also Escape and the close box) asks the copy to stop.
TEST_F(SyncDialog, CopyProgressStopsOnAbbrechen) {
  copyProgress->show();
  Process();
  EXPECT_FALSE(copyProgress->ProcessEvents());
  QTest::mouseClick(copyProgress->Button1, Qt::LeftButton);
  EXPECT_TRUE(copyProgress->ProcessEvents());
  EXPECT_FALSE(copyProgress->Button1->isEnabled());
  copyProgress->hide();
  // Escape, and the close box, which leaves the window up until the file under way is done.
  for (bool closeBox : {false, true}) {
    TCopyProgress window(dialogs, form.get());
    window.show();
    Process();
    if (closeBox) window.close();
    else TypeKey(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
    Process();
    EXPECT_TRUE(window.ProcessEvents()) << closeBox;
    EXPECT_TRUE(window.isVisible()) << closeBox;
  }
}

}  // namespace
}  // namespace kt::test
