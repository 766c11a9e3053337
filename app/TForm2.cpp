/*
 * A dialog for editing the list of search folders and, on OK, rebuilding the catalog from them.
 * Each time it is shown it reloads the list from `kSearchPathFile` in the program folder and
 * converts the entries to catalog form. It fills the list widget with tristate boxes, one per
 * entry, whose states mirror each entry's mode. Adding, removing or touching an entry calls
 * `MarkChanged`, which forces the rebuild box on. OK then hands the list to `RunIndexingSteps`
 * while the `TScan` window shows progress, and afterwards resets the main window's search. The
 * `filling_` flag keeps the widget's own signals during `FillList` from counting as user changes.
 */
#include "app/TForm2.h"

#include "app/TForm1.h"
#include "app/TSplash.h"
#include "catalog/CatalogFiles.h"
#include "catalog/IndexingRun.h"
#include "platform/Cp1252.h"
#include "search/ResultList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <sys/stat.h>

namespace kt {
namespace {

// `StateOf` and `ModeOf` are inverse maps between an entry's mode and its box state. `pmIndex`
// maps to checked, `pmAtEnd` to partly checked, and everything else falls to the default branch:
// unchecked in one direction, `pmSkip` in the other.
Qt::CheckState StateOf(TSearchPathMode mode) {
  switch (mode) {
    case TSearchPathMode::pmIndex: return Qt::Checked;
    case TSearchPathMode::pmAtEnd: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

TSearchPathMode ModeOf(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked: return TSearchPathMode::pmIndex;
    case Qt::PartiallyChecked: return TSearchPathMode::pmAtEnd;
    default: return TSearchPathMode::pmSkip;
  }
}

// A check box as the legend draws it.
QPixmap BoxPicture(Qt::CheckState state) {
  // The picture is 13×13 to fill the 13×13 label the legend gives it. `drawRect` to 12 with a
  // one-pixel pen covers pixels 0 to 12, so the frame touches all four borders.
  QPixmap p(13, 13);
  p.fill(state == Qt::PartiallyChecked ? QColor(212, 208, 200) : Qt::white);
  QPainter g(&p);
  g.setPen(Qt::gray);
  g.drawRect(0, 0, 12, 12);
  if (state != Qt::Unchecked) {
    // The same tick is drawn for both marked states: black at two pixels for checked, grey for
    // partly checked, which also gets the grey fill.
    g.setPen(QPen(state == Qt::Checked ? Qt::black : Qt::gray, 2));
    g.drawPolyline(QPolygon({QPoint(3, 6), QPoint(5, 9), QPoint(10, 3)}));
  }
  return p;
}

}  // namespace

TForm2::TForm2(TForm1& main, TScan& scan) : main_(main), scan_(scan) {
  setObjectName(QStringLiteral("TForm2"));
  setWindowTitle(QStringLiteral("Suchpfade festlegen..."));
  setFixedSize(386, 226);
  setFont(main.font());

  NewFolderField(this, "Edit1", "Button5", QRect(8, 8, 281, 21), Edit1, Button5);
  Button2 = new QPushButton(QStringLiteral("Hinzufügen"), this);
  Button2->setGeometry(296, 8, 81, 25);
  Button3 = new QPushButton(QStringLiteral("Entfernen"), this);
  Button3->setGeometry(296, 40, 81, 25);
  pfade = new QListWidget(this);
  pfade->setObjectName(QStringLiteral("pfade"));
  pfade->setGeometry(8, 32, 281, 121);

  // The legend row: what the three states of an entry's box mean.
  auto* legend = new QFrame(this);
  legend->setGeometry(8, 162, 369, 22);
  legend->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  legend->setFrameShape(QFrame::Box);
  // `x` is the running left edge of the legend row. Each text advances it by its label's width
  // plus 4, each box by 13 plus a 2-pixel gap. If "Legende:" is 50 wide, the first box starts at
  // 58 and the next text at 73.
  int x = 4;
  auto text = [&](const QString& s) {
    auto* l = new QLabel(s, legend);
    l->move(x, 4);
    l->adjustSize();
    x += l->width() + 4;
  };
  auto box = [&](Qt::CheckState state) {
    auto* l = new QLabel(legend);
    l->setPixmap(BoxPicture(state));
    l->setGeometry(x, 4, 13, 13);
    x += 15;
  };
  text(QStringLiteral("Legende:"));
  box(Qt::Checked);
  text(QStringLiteral(" = Indizieren"));
  box(Qt::Unchecked);
  text(QStringLiteral(" = nicht Indizieren"));
  box(Qt::PartiallyChecked);
  text(QStringLiteral(" = ans Ende stellen"));

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(8, 193, 75, 25);
  Button4 = new QPushButton(QStringLiteral("Abbrechen"), this);
  Button4->setGeometry(88, 193, 75, 25);
  CheckBox1 = new QCheckBox(QStringLiteral("Index neu erstellen"), this);
  CheckBox1->setGeometry(176, 193, 113, 17);

  setTabOrder(Edit1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button1);
  setTabOrder(Button1, Button4);
  setTabOrder(Button4, CheckBox1);
  setTabOrder(CheckBox1, Button5);
  setTabOrder(Button5, pfade);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Edit1, &QLineEdit::returnPressed, this, [this] { Button2Click(); });
  // Any click on an entry counts as a change, so even inspecting an entry forces a rebuild.
  connect(pfade, &QListWidget::itemClicked, this, [this] { MarkChanged(); });
  // Choosing an entry with the arrow keys is a click on it, as far as the list is concerned.
  connect(pfade, &QListWidget::currentRowChanged, this, [this] {
    // Row changes caused by `FillList` (`filling_`) or happening while the dialog is hidden do not
    // count.
    if (!filling_ && isVisible()) MarkChanged();
  });
  connect(pfade, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (filling_) return;
    // The box moved one step along its cycle (a click or the space bar).
    const size_t row = size_t(pfade->row(item));
    const TSearchPathMode wanted = ModeOf(item->checkState());
    for (int step = 0; step < 3 && row < List.size() && List.entries()[row].Mode != wanted; ++step) List.CycleMode(row);
    MarkChanged();
  });
}

void TForm2::showEvent(QShowEvent* e) {
  TDialogWindow::showEvent(e);
  FormShow();
}

void TForm2::FormShow() {
  // Every showing starts clean: no change recorded, and the rebuild box unchecked and usable again
  // after a previous `MarkChanged` locked it.
  PathsChanged = false;
  CheckBox1->setEnabled(true);
  CheckBox1->setChecked(false);
  LoadFromFile();
  Edit1->clear();
  Edit1->setFocus();
}

void TForm2::LoadFromFile() {
  // `Load` returns an error only on failure; the list is filled either way from whatever it holds.
  const std::optional<TFileError> error = List.Load(main_.ProgramFolderNative / kSearchPathFile);
  // Folders written by hand in native form are shown and compared in catalog form.
  List.ToCatalogForm(*main_.services().Paths);
  FillList();
  // A list that could not be read is never written over: OK stays off until it can be.
  Button1->setEnabled(!error);
  if (error) main_.services().Dialogs->MessageBox(this, UnreadableFileMessage(*error), "Fehler", TButtons::Ok);
}

void TForm2::FillList() {
  // `clear` and `setCheckState` emit `currentRowChanged` and `itemChanged`. While the flag is set,
  // those handlers neither mark a change nor cycle any modes.
  filling_ = true;
  pfade->clear();
  for (const TSearchPath& p : List.entries()) {
    auto* item = new QListWidgetItem(CatalogTextToDisplay(p.Text), pfade);
    // `ItemIsUserTristate` lets a click or the space bar run the box through all three states, not
    // just two.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
    item->setCheckState(StateOf(p.Mode));
  }
  filling_ = false;
}

void TForm2::MarkChanged() {
  // Once anything changes, the rebuild box is checked and disabled until the next `FormShow`, so
  // OK is sure to rebuild.
  PathsChanged = true;
  CheckBox1->setChecked(true);
  CheckBox1->setEnabled(false);
}

bool TForm2::FolderExists(std::string_view catalogPath) const {
  struct stat st{};
  // The catalog path is turned into native form for `stat`. The result is true only when `stat`
  // succeeds and the path is a directory; any failure counts as absent.
  return ::stat(main_.services().Paths->ToNative(catalogPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void TForm2::Button2Click() {
  // A folder may be typed in either form; it is kept in catalog form.
  const std::string typed = main_.services().Paths->FolderToCatalogForm(Edit1->text());
  // `Add` decides the outcome itself, using `FolderExists` as its test for whether the folder is
  // there.
  const TAddResult r = List.Add(typed, [this](std::string_view p) { return FolderExists(p); });
  if (r.Outcome != TAddOutcome::Added) {
    // A refused folder stays in the field as it was typed, in whichever
    // form, only without its one trailing backslash.
    QString field = Edit1->text();
    if (field.endsWith(QLatin1Char('\\'))) field.chop(1);
    Edit1->setText(field);
    main_.services().Dialogs->MessageBox(this, AddOutcomeMessage(r.Outcome), "Fehler", TButtons::Ok);
    return;
  }
  // On success the field shows the text `Add` returned, converted from CP1252, and the list is
  // redrawn from `List`.
  Edit1->setText(FromCp1252(r.FieldText));
  MarkChanged();
  FillList();
}

void TForm2::Button3Click() {
  const int row = pfade->currentRow();
  // Nothing is removed unless a row is current and its item is actually selected; a current but
  // deselected row is ignored.
  if (row < 0 || !pfade->currentItem() || !pfade->currentItem()->isSelected()) return;
  MarkChanged();
  List.Remove(size_t(row));
  FillList();
}

void TForm2::Button5Click() {
  BrowseFolderInto(this, Edit1, *main_.services().Dialogs, *main_.services().Paths, "Suchpfad w\xE4hlen");
}

void TForm2::Button1Click() {
  // OK with no change and no rebuild requested just closes; otherwise the whole indexing run
  // happens before the dialog closes.
  if (!PathsChanged && !CheckBox1->isChecked()) {
    CloseDialog();
    return;
  }
  RunIndexing();
}

void TForm2::Button4Click() {
  // Cancel reloads the file, throwing away the edits held in `List`.
  LoadFromFile();
  CloseDialog();
}

void TForm2::RunIndexing() {
  main_.Results->Clear();  // the entries point into the catalog that is rebuilt now
  scan_.Gauge()->SetRange(0, kIndexingGaugeRange);
  scan_.Gauge()->SetPosition(0);
  // The dialog is disabled and the progress window held on top for the duration of the run, which
  // happens synchronously inside this call.
  setEnabled(false);
  scan_.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  scan_.show();
  scan_.repaint();

  QElapsedTimer sinceEvents;
  sinceEvents.start();
  TIndexingSink sink;
  // The gauge is only touched when the position really moves. Each move pumps events, except user
  // input, so the window repaints.
  sink.Progress = [this](int position) {
    if (position == scan_.Gauge()->Position()) return;
    scan_.Gauge()->SetPosition(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  // Between progress steps, events are pumped at most once every 30 ms. `sinceEvents` is captured
  // by reference, which holds because the run finishes before this function returns.
  sink.ProcessEvents = [&sinceEvents] {
    if (sinceEvents.elapsed() < 30) return;
    sinceEvents.restart();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  const TIndexingResult result =
      RunIndexingSteps(List.entries(), *main_.services().Paths, main_.ProgramFolderNative, main_.Catalog, sink);
  // Each file the run could not write gets its own message box.
  for (const TUnwrittenFile& f : result.UnwrittenFiles)
    main_.services().Dialogs->MessageBox(this, UnwrittenFileMessage(f), "Fehler", TButtons::Ok);

  // The folder tree is rebuilt while the progress window is still shown, and the window is passed
  // to that rebuild.
  main_.BuildFolderTree(&scan_);
  scan_.setWindowFlag(Qt::WindowStaysOnTopHint, false);
  scan_.hide();
  setEnabled(true);
  main_.services().Dialogs->MessageBox(this, IndexingDoneMessage(main_.Catalog.Tracks.size()), "Fertig",
                                       TButtons::Ok);
  // After the run the main window records the new track count, sets its search field to "*",
  // clears the results again and updates the hits line.
  main_.DatabaseSize = main_.Catalog.Tracks.size();
  main_.Edit1->setEditText(QStringLiteral("*"));
  main_.Results->Clear();
  main_.SetHitsLine();
  CloseDialog();
}

}  // namespace kt
