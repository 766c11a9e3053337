// The remote's dialog in the main window, learning from the real infrared
// server, and the digit count reaching the search field.

#include "platform/FileIO.h"
#include "tests/support/Lircd.h"
#include "tests/support/QtApp.h"
#include "tests/ui/FormFixture.h"
#include "tests/ui/Keyboard.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>


namespace kt::test {
namespace {

using namespace std::chrono_literals;

bool Pump(const std::function<bool()>& pred, int ms = 5000) {
  return ProcessEventsUntil(pred, std::chrono::milliseconds(ms));
}

class RemoteDialog : public FormFixture {
 protected:
  Lircd lircd{tmp / "lircd"};

  void StartServer() {
    std::string why;
    ASSERT_TRUE(lircd.Start(&why)) << why;
  }
  // Opens the dialog with its button, as a click does.
  TForm10& OpenDialog() {
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    Process();
    EXPECT_TRUE(remote->isVisible());
    return *remote;
  }
  void Click(QWidget* w) {
    ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    Process();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : dialogs.shown) t.push_back(b.Text);
    return t;
  }
  std::string Settings() { return ReadBytes(folder / kRemoteSettingsFile); }
  // The link is connected and the server has taken it in.
  void Listening() {
    ASSERT_TRUE(Pump([&] { return form->Remote.Link.IsConnected(); }));
    ASSERT_TRUE(lircd.WaitForClients(1));
  }
  // The main window, past the question about the missing player.
  void ShowForm() {
    Show();
    dialogs.shown.erase(dialogs.shown.begin());
  }
};

TEST_F(RemoteDialog, FirstVisitLearnsFromRealPressesAndOkWritesTheWholeFile) {
  StartServer();
  ShowForm();
  TForm10& d = OpenDialog();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("WinLIRC konfiurieren..."));
  EXPECT_EQ(d.size(), QSize(385, 473));
  EXPECT_EQ(d.Edit2->text(), QStringLiteral("4"));
  EXPECT_EQ(d.Edit3->text(), QStringLiteral("4"));
  EXPECT_FALSE(d.CheckBox1->isChecked());
  for (int slot = 0; slot < kRemoteSlotCount; ++slot) {
    EXPECT_EQ(d.Names[size_t(slot)]->text(), QStringLiteral("---"));
    EXPECT_FALSE(d.Records[size_t(slot)]->isEnabled());
  }
  EXPECT_FALSE(d.Edit2->isEnabled());
  EXPECT_FALSE(form->Remote.Link.IsOpen());  // closed while a dialog is open

  Click(d.CheckBox1);
  ASSERT_TRUE(d.Records[1]->isEnabled());
  // Record for "Taste <1>": the row waits, only one row at a time.
  Click(d.Records[1]);
  EXPECT_TRUE(form->Remote.LearnPending);
  EXPECT_FALSE(d.Records[2]->isEnabled());
  Listening();
  // A held button: its repeats follow its first frame; it is learned once.
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_1")));
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_1", 1)));
  ASSERT_TRUE(Pump([&] { return !form->Remote.LearnPending; }));
  EXPECT_EQ(d.Names[1]->text(), QStringLiteral("KEY_1 myremote"));
  EXPECT_TRUE(d.Records[2]->isEnabled());
  EXPECT_FALSE(form->Remote.Link.IsOpen());  // closed with the learn
  // A second row in the same visit.
  Click(d.Records[rsPlay]);
  Listening();
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_PLAY")));
  ASSERT_TRUE(Pump([&] { return !form->Remote.LearnPending; }));
  EXPECT_EQ(d.Names[rsPlay]->text(), QStringLiteral("KEY_PLAY myremote"));

  d.Edit2->setText(QStringLiteral("3"));
  Click(d.Button1);
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(dialogs.shown.empty()) << Texts()[0];
  EXPECT_EQ(Settings(),
            "[Einstellungen]\r\nAktiviert=1\r\nAnzahl=3\r\nDauer=4\r\n[Tasten]\r\nTaste1=KEY_1 myremote\r\n"
            "Taste2=---\r\nTaste3=---\r\nTaste4=---\r\nTaste5=---\r\nTaste6=---\r\nTaste7=---\r\nTaste8=---\r\n"
            "Taste9=---\r\nTaste0=---\r\nReset=---\r\nAbspielen=KEY_PLAY myremote\r\nEinreihen=---\r\n"
            "Einr.jetzt=---\r\nVon-Bis=---\r\n");
  // Support is on now: closing the dialog opened the link for commands.
  Listening();
  EXPECT_EQ(form->Remote.Map.DigitCount, 3);
  // The digit count is the length of a "#" number in the search field too.
  EXPECT_EQ(form->Remote.Map.ButtonNames[1], "KEY_1 myremote");
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_1")));
  ASSERT_TRUE(Pump([&] { return form->Remote.Interpreter().EntryCount() == 1; }));
  EXPECT_EQ(form->Remote.Interpreter().EntryText().substr(0, 1), "1");
  // Without "Anzeige" the hits line stays as it is.
  EXPECT_FALSE(form->Label13->text().startsWith(QStringLiteral("Fernbedienung")));
}

TEST_F(RemoteDialog, LeavingAWaitingRowAsksAndCancelHandsTheKeysBackToTheMainWindow) {
  StartServer();
  WriteBytes(folder / kRemoteSettingsFile,
             "[Einstellungen]\r\nAktiviert=1\r\nAnzeige=1\r\n[Tasten]\r\nTaste1=KEY_1 myremote\r\n");
  ShowForm();
  Listening();
  TForm10& d = OpenDialog();
  EXPECT_FALSE(form->Remote.Link.IsOpen());
  Click(d.Records[5]);
  // Escape from the keyboard, Retry: the row goes on waiting.
  dialogs.Answer(TAnswer::Retry);
  TypeKey(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Escape);
  Process();
  ASSERT_EQ(Texts(), std::vector<std::string>{"Konfiguration nicht abgeschlossen!"});
  EXPECT_EQ(dialogs.shown[0].Caption, "Fehler");
  EXPECT_EQ(dialogs.shown[0].Buttons, TButtons::RetryCancel);
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(form->Remote.LearnPending);
  // The close box, Cancel: the learn is abandoned and the dialog closes unsaved.
  dialogs.Answer(TAnswer::Cancel);
  d.close();
  Process();
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(form->Remote.LearnPending);
  EXPECT_EQ(d.Names[5]->text(), QStringLiteral("---"));
  // The next key is a command for the main window, not a learned name.
  Listening();
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_1")));
  ASSERT_TRUE(Pump([&] { return form->Remote.Interpreter().EntryCount() == 1; }));
  EXPECT_EQ(form->Remote.Map.ButtonNames[5], "---");
  // "Anzeige=1": the hits line shows what the remote has taken.
  EXPECT_EQ(form->Label13->text(), QStringLiteral("Fernbedienung: 1"));
}

TEST_F(RemoteDialog, WithoutAServerOneMessageAndTheDialogOnlyCloses) {
  ASSERT_FALSE(Lircd::PortAccepts());
  WriteBytes(folder / kRemoteSettingsFile, "[Einstellungen]\r\nAktiviert=1\r\nAnzahl=5\r\n");
  ShowForm();
  ASSERT_TRUE(Pump([&] { return !dialogs.shown.empty(); }));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Keine Verbindung zu WinLIRC!"});
  EXPECT_EQ(dialogs.shown[0].Caption, "Fehler");
  EXPECT_EQ(dialogs.shown[0].Owner, "TForm1");
  // The program goes on; the dialog can only be closed, and closing it
  // reconnects nothing, even with a server there now.
  StartServer();
  TForm10& d = OpenDialog();
  EXPECT_FALSE(d.CheckBox1->isEnabled());
  EXPECT_FALSE(d.Edit2->isEnabled());
  for (QPushButton* b : d.Records) EXPECT_FALSE(b->isEnabled());
  const std::string before = Settings();
  Click(d.Button1);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(Settings(), before);  // nothing written
  Process(300);
  EXPECT_FALSE(form->Remote.Link.IsOpen());
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(form->Remote.Map.DigitCount, 5);
}

TEST_F(RemoteDialog, BadValuesAndAnUnwritableFileKeepTheDialogOpen) {
  ShowForm();
  TForm10& d = OpenDialog();
  Click(d.CheckBox1);
  struct Case {
    const char *count, *interval, *message;
  };
  const Case cases[] = {
      {"x4", "4", "'x4' ist kein g\xFCltiger Integerwert"},
      {"4", "", "'' ist kein g\xFCltiger Integerwert"},
      {"0", "4", "Die Anzahl der Ziffern muss mindestens 1 sein."},
      {"4", "-1", "Der Zeitabstand zwischen 2 Ziffern darf nicht negativ sein."},
  };
  for (const Case& c : cases) {
    dialogs.shown.clear();
    d.Edit2->setText(QString::fromLatin1(c.count));
    d.Edit3->setText(QString::fromLatin1(c.interval));
    Click(d.Button1);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.count << " " << c.interval;
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(std::filesystem::exists(folder / kRemoteSettingsFile));
  }
  // A settings file that cannot be written (a folder stands in its place):
  // the file is named and the dialog stays.
  std::filesystem::create_directory(folder / kRemoteSettingsFile);
  dialogs.shown.clear();
  d.Edit2->setText(QStringLiteral("4"));
  d.Edit3->setText(QStringLiteral("0"));
  Click(d.Button1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Die Datei \x84Winlirc.txt\x93 konnte nicht geschrieben werden."});
  EXPECT_TRUE(d.isVisible());
  std::filesystem::remove(folder / kRemoteSettingsFile);
  // Unticked, OK is a real switch: off is written as off.
  Click(d.CheckBox1);
  dialogs.shown.clear();
  Click(d.Button1);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(Settings().substr(0, 40), std::string("[Einstellungen]\r\nAktiviert=0\r\nAnzahl=4\r\n").substr(0, 40));
  EXPECT_FALSE(form->Remote.Map.RemoteEnabled);
}

TEST_F(RemoteDialog, AbbrechenDiscardsLearnedNamesAndTheNextVisitShowsTheKeyMap) {
  StartServer();
  WriteBytes(folder / kRemoteSettingsFile, "[Tasten]\r\nTaste0=KEY_0 myremote\r\n");
  ShowForm();
  TForm10& d = OpenDialog();
  EXPECT_EQ(d.Names[0]->text(), QStringLiteral("KEY_0 myremote"));
  Click(d.CheckBox1);
  Click(d.Records[0]);
  Listening();
  ASSERT_TRUE(lircd.Simulate(Lircd::Press("KEY_X")));
  ASSERT_TRUE(Pump([&] { return !form->Remote.LearnPending; }));
  EXPECT_EQ(d.Names[0]->text(), QStringLiteral("KEY_X myremote"));
  Click(d.Button2);
  EXPECT_FALSE(d.isVisible());
  OpenDialog();
  EXPECT_EQ(d.Names[0]->text(), QStringLiteral("KEY_0 myremote"));
  EXPECT_FALSE(d.CheckBox1->isChecked());
  EXPECT_FALSE(d.Records[0]->isEnabled());
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace kt::test
