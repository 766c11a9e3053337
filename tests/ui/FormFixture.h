/*
 * Gives each UI test a main window of its own, offscreen, on a fresh temporary program folder,
 * with its own registry file, runtime directory and scripted dialogs. SetUp prepares the folder,
 * path mapper and registry. Create then builds the main form and every secondary window and wires
 * each one into the form. A test may write catalog files before Create, queue dialog answers and
 * hook the synchronisation's copy. TearDown takes the pieces down in a fixed order and clears the
 * form's pointer to the full-screen view before that view goes away.
 */
#pragma once
// A main window on a program folder of its own, with scripted dialogs and a
// registry file of its own, offscreen.

#include "app/TCopyProgress.h"
#include "app/TForm1.h"
#include "app/TForm10.h"
#include "app/TForm13.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "app/TForm7.h"
#include "app/TForm9.h"
#include "app/TSplash.h"
#include "app/TSync.h"
#include "player/TForm12.h"
#include "catalog/CatalogFiles.h"
#include "platform/DialogService.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kt::test {

class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runtime directory lives inside the temporary folder, so each test starts with none of
    // the previous test's runtime files; TearDown unsets the variable again.
    setenv("KLANGTRUHE_RUNTIME_DIR", (tmp / "run").c_str(), 1);
    folder = tmp / "prog";
    std::filesystem::create_directories(folder);
    paths = std::make_unique<TPathMapper>(folder);
    registry = std::make_unique<TRegistry>(tmp / "registry.reg");
  }
  void TearDown() override {
    sync.reset();
    // The form holds a raw pointer to the full-screen view, so it is cleared before the view is
    // destroyed; the form itself is reset only after all the windows it points to.
    if (form) form->FullScreen = nullptr;
    fullScreen.reset();
    copyProgress.reset();
    syncProgress.reset();
    searchPaths.reset();
    defaultAction.reset();
    remote.reset();
    form.reset();
    unsetenv("KLANGTRUHE_RUNTIME_DIR");
  }

  // Writes both lists under the catalog file names in the program folder, for the form to read
  // when Create builds it.
  void WriteCatalog(const TLineList& tracks, const TLineList& folders) {
    std::error_code ec;
    WriteLineFile(folder / kTrackFile, tracks, ec);
    WriteLineFile(folder / kFolderFile, folders, ec);
  }

  // Creates the main window (and its windows) as the entry sequence does.
  TForm1& Create(QStringList args = {QStringLiteral("klangtruhe"), QStringLiteral("-nowinamp")}) {
    // A Yes is queued only when no dialog has been recorded yet, so a test that already put up or
    // cleared dialogs controls the answers itself.
    if (dialogs.shown.empty()) dialogs.Answer(TAnswer::Yes);  // run without the player
    services = TAppServices{folder / "klangtruhe", paths.get(), &dialogs, registry.get()};
    // The form must exist before the windows below, because they take references to it or to its
    // members (Remote, Catalog).
    form = std::make_unique<TForm1>(services, args);
    splash = std::make_unique<TSplash>();
    help = std::make_unique<TForm13>();
    about = std::make_unique<TForm9>(folder / "klangtruhe");
    scan = std::make_unique<TScan>();
    searchPaths = std::make_unique<TForm2>(*form, *scan);
    form->SearchPathWindow = searchPaths.get();
    form->AddDialog(searchPaths.get());
    form->SetSplash(splash.get());
    form->HelpWindow = help.get();
    form->AboutWindow = about.get();
    form->AddDialog(help.get());
    form->AddDialog(about.get());
    // The two callbacks capture the fixture, not the form, so they reach whatever form is current
    // when the default-action window calls them.
    defaultAction = std::make_unique<TForm7>(dialogs, *paths, [this] { return form->MenuDefaultAction(); },
                                             [this](TDefaultAction a) { form->MarkMenuDefault(a); });
    form->DefaultActionWindow = defaultAction.get();
    form->AddDialog(defaultAction.get());
    remote = std::make_unique<TForm10>(form->Remote, dialogs, folder / kRemoteSettingsFile);
    form->SetRemoteWindow(remote.get());
    syncProgress = std::make_unique<TSync>();
    copyProgress = std::make_unique<TCopyProgress>(dialogs, form.get());
    sync = std::make_unique<TForm3>(dialogs, *paths, form->Catalog, *syncProgress,
                                    [this](const std::vector<TSyncCopy>& pairs) { CopyTrackFiles(pairs); });
    fullScreen = std::make_unique<TForm12>();
    form->FullScreen = fullScreen.get();
    form->SyncWindow = sync.get();
    form->AddDialog(sync.get());
    return *form;
  }
  TForm1& Show(QStringList args = {QStringLiteral("klangtruhe"), QStringLiteral("-nowinamp")}) {
    Create(args);
    form->show();
    // Lets the shown window lay itself out before the test reads geometry or focus.
    Process();
    return *form;
  }
  // The do-while runs the event loop at least once, even for ms of zero, then keeps pumping until
  // ms milliseconds have passed.
  static void Process(int ms = 20) {
    QElapsedTimer t;
    t.start();
    do QApplication::processEvents(); while (t.elapsed() < ms);
  }

  // Declared first, so it is destroyed last, after every object that uses files inside it.
  TempDir tmp;
  std::filesystem::path folder;
  std::unique_ptr<TPathMapper> paths;
  std::unique_ptr<TRegistry> registry;
  TScriptedDialogs dialogs;
  TAppServices services;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TSplash> splash;
  std::unique_ptr<TForm13> help;
  std::unique_ptr<TForm9> about;
  std::unique_ptr<TScan> scan;
  std::unique_ptr<TForm2> searchPaths;
  std::unique_ptr<TForm7> defaultAction;
  std::unique_ptr<TForm10> remote;
  std::unique_ptr<TSync> syncProgress;
  std::unique_ptr<TCopyProgress> copyProgress;
  std::unique_ptr<TForm3> sync;
  std::unique_ptr<TForm12> fullScreen;
  // The synchronisation's copy: the program's own, unless a test looks at it first.
  std::function<void(const std::vector<TSyncCopy>&)> OnCopyTrackFiles;
  // The hook only observes: the real copy through copyProgress runs in either case.
  void CopyTrackFiles(const std::vector<TSyncCopy>& pairs) {
    if (OnCopyTrackFiles) OnCopyTrackFiles(pairs);
    copyProgress->Run(pairs);
  }
};

}  // namespace kt::test
