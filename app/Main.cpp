// Klangtruhe: the program's entry.

#include "app/Artwork.h"
#include "app/QtDialogs.h"
#include "app/TForm1.h"
#include "app/TForm13.h"
#include "app/TCopyProgress.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "app/TForm7.h"
#include "app/TForm10.h"
#include "app/TForm9.h"
#include "app/TSplash.h"
#include "app/TSync.h"
#include "player/TForm12.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>

// The program's own path comes from the /proc/self/exe link, so the path mapper and later the
// program folder follow the real executable. read_symlink is called without an error_code, so a
// failure throws instead of returning an empty path.
int main(int argc, char** argv) {
  const std::filesystem::path programFile = std::filesystem::read_symlink("/proc/self/exe");
  kt::TPathMapper paths(programFile.parent_path());

  // Only one copy runs; the lock is the kernel's and goes with the process.
  kt::TInstanceLock lock("##VKT");
  // A second copy builds a QApplication only so that the message box can be shown, then returns 0
  // without creating any window.
  if (lock.AlreadyHeld()) {
    QApplication app(argc, argv);
    kt::TQtDialogs dialogs(paths);
    dialogs.MessageBox(nullptr, "Varnik's Klangtruhe l\xE4uft bereits!", "Fehler", kt::TButtons::Ok);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Klangtruhe"));
  QApplication::setFont(kt::art::DesignFont());
  QApplication::setQuitOnLastWindowClosed(false);  // closing the main window ends the program
  kt::TQtDialogs dialogs(paths);
  kt::TRegistry registry;
  const kt::TAppServices services{programFile, &paths, &dialogs, &registry};

  // The constructor already parses the arguments and checks the player and the screen. Either
  // check can set CloseAtStart and start Timer3 before anything below runs.
  kt::TForm1 form(services, app.arguments());
  if (form.CloseAtStart) {
    // The main window is never seen; Timer3 closes it about 200 ms later.
    app.exec();
    return 0;
  }
  kt::TSplash splash;
  kt::TScan scan;  // the search-path dialog's run reports to it
  kt::TForm2 searchPaths(form, scan);
  kt::TForm9 about(programFile);
  kt::TForm13 help;
  // TForm7 reaches the result list's default action only through these two callbacks: one reads it
  // from the menu, the other marks it there.
  kt::TForm7 defaultAction(dialogs, paths, [&form] { return form.MenuDefaultAction(); },
                           [&form](kt::TDefaultAction a) { form.MarkMenuDefault(a); });
  form.SetSplash(&splash);
  form.DefaultActionWindow = &defaultAction;
  form.AddDialog(&defaultAction);
  form.AboutWindow = &about;
  form.SearchPathWindow = &searchPaths;
  form.AddDialog(&searchPaths);
  // ProgramFolderNative is set by EnvironmentCheck during construction, so the settings path is
  // known here.
  kt::TForm10 remote(form.Remote, dialogs, form.ProgramFolderNative / kt::kRemoteSettingsFile);
  form.SetRemoteWindow(&remote);
  kt::TSync syncProgress;
  kt::TCopyProgress copyProgress(dialogs, &form);
  // The sync dialog hands its list of copies to copyProgress.Run through this callback.
  kt::TForm3 sync(dialogs, paths, form.Catalog, syncProgress,
                  [&copyProgress](const std::vector<kt::TSyncCopy>& pairs) { copyProgress.Run(pairs); });
  form.SyncWindow = &sync;
  form.AddDialog(&sync);
  kt::TForm12 fullScreen;
  form.FullScreen = &fullScreen;
  form.HelpWindow = &help;
  form.AddDialog(&about);
  form.AddDialog(&help);
  splash.ShowPainted();
  // Queued with a zero delay, the first show happens inside app.exec, after the splash has been
  // painted. That first show runs FormShow, which loads the catalog while the splash gauge moves.
  QTimer::singleShot(0, &form, [&form] { form.show(); });
  app.exec();
  return 0;
}
