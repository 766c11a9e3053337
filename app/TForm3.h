#pragma once
// The synchronisation dialog: a source folder, a target folder and whether
// the folder structure below the source is kept. OK compares every MP3 file
// below the source with the catalog, reports how many are missing, closes,
// and has the missing ones copied.

#include "app/TDialogWindow.h"
#include "catalog/Catalog.h"
#include "platform/DialogService.h"
#include "platform/Paths.h"
#include "tools/Synchronisation.h"

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kt {

class TSync;

class TForm3 : public TDialogWindow {
 public:
  // copyTrackFiles: runs the copy (owned by the main window) once the dialog has closed.
  TForm3(IDialogService& dialogs, const TPathMapper& paths, const TCatalog& catalog, TSync& sync,
         std::function<void(const std::vector<TSyncCopy>&)> copyTrackFiles);

  void FormShow();
  void Button5Click();  // browse for the source
  void Button3Click();  // browse for the target
  void Button1Click();  // OK: the run
  void Button2Click();  // Abbrechen; also Escape and the close box

  QLineEdit *Edit1, *Edit2;
  QPushButton *Button5, *Button3, *Button1, *Button2;
  QCheckBox* CheckBox1;

 protected:
  void showEvent(QShowEvent* e) override;
  void Cancel() override { Button2Click(); }

 private:
  IDialogService& dialogs_;
  const TPathMapper& paths_;
  const TCatalog& catalog_;
  TSync& sync_;
  std::function<void(const std::vector<TSyncCopy>&)> copyTrackFiles_;
  bool running_ = false;
};

}  // namespace kt
