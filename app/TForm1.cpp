/*
 * The main window: a frameless window with its own caption bar, the search field, the now-playing
 * display, the folder tree and the result list. It wires these to the player link, the track
 * actions, the play monitor, the starter and the remote. Construction builds the widgets and reads
 * the arguments. The first show loads the catalog, builds the tree and registers a handle other
 * processes can message; Timer1 then drives the monitor, which calls back into the Show methods.
 * ShowDialog disables the panels and closes the remote link until CloseDialog. Once closed,
 * closed_ makes the event and sleep callbacks return at once.
 */
#include "app/TForm1.h"

#include "app/Artwork.h"
#include "app/ListPrinter.h"
#include "app/TForm7.h"
#include "app/TGauge.h"
#include "platform/Random.h"
#include "app/TForm10.h"
#include "player/TForm12.h"
#include "app/TSplash.h"
#include "catalog/CatalogFiles.h"
#include "catalog/CatalogLoader.h"
#include "catalog/IndexingRun.h"
#include "catalog/FolderTreeModel.h"
#include "platform/Cp1252.h"
#include "platform/Tones.h"
#include "player/PlayerInterface.h"
#include "player/helper-plugin/HelperResource.h"
#include "search/FolderListing.h"
#include "search/ListDocument.h"
#include "search/ResultList.h"
#include "search/SearchFieldKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QThread>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kt {

namespace {

// Whether the selection holds exactly one row, told from its ranges: a
// million selected entries are never listed one by one for it.
bool ExactlyOneRowSelected(const QItemSelectionModel& selection) {
  // Each range must be exactly one row tall, and every range must be that same row. Rows 3–3 in
  // two ranges count as one row; rows 3–4 do not; an empty selection gives false.
  int row = -1;
  for (const QItemSelectionRange& r : selection.selection()) {
    if (r.height() != 1 || (row >= 0 && r.top() != row)) return false;
    row = r.top();
  }
  return row >= 0;
}

QFrame* NewPanel(QWidget* parent, const char* name) {
  auto* p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setFrameStyle(QFrame::Panel | QFrame::Raised);
  return p;
}

QFrame* NewBevel(QWidget* parent, const char* name) {
  auto* b = new QFrame(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return b;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment align = Qt::AlignLeft) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(geometry);
  // Tab focus only: a mouse click on a button does not take the focus away from the search field.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

// The walk includes o itself and climbs the QObject parent chain up to the root.
bool IsDescendantOf(QObject* o, const QWidget* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

TForm1::TForm1(const TAppServices& services, const QStringList& arguments)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      Player(*services.Paths),
      Actions(Player, *services.Paths, *services.Dialogs, this, *this, PlaylistGate),
      Monitor(Player, *services.Paths, PlaylistGate, *this, embedded::HelperPluginLibrary()),
      Starter(*this),
      Remote(Catalog, Actions, *services.Dialogs, this),
      WaStartSplash(std::make_unique<TWaStartSplash>()),
      services_(services) {
  setObjectName(QStringLiteral("TForm1"));
  // BuildWindow must come first: FormCreate disables transport buttons and menu actions and starts
  // Timer3, all of which BuildWindow creates.
  BuildWindow();
  FormCreate(arguments);
}

TForm1::~TForm1() {
  // Undoes the application-wide key filter installed in BuildWindow and the handle registered in
  // FormShow.
  qApp->removeEventFilter(this);
  if (Window) UnregisterWindow(Window);
}

QString TForm1::CaptionText() const {
  // The same text serves as the caption bar's text, the window title and the registered window's
  // name.
  return QStringLiteral("Varnik's Klangtruhe 2.0 alpha") + (PartyMode ? QStringLiteral("   -- Party-Mode --") : QString());
}

void TForm1::BuildWindow() {
  setFont(art::DesignFont());
  setWindowIcon(art::ProgramIcon());
  // The minimum size is relaxed again by FitToWorkArea when the work area is smaller.
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  Caption = new TCaptionBar(this);
  Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("Client"));

  Panel_ol = NewPanel(Client, "Panel_ol");
  Panel_or = NewPanel(Client, "Panel_or");
  Panel_or2 = NewPanel(Panel_or, "Panel_or2");
  Panel_m = NewPanel(Client, "Panel_m");
  Panel_ul = NewPanel(Client, "Panel_ul");
  Panel_ur = NewPanel(Client, "Panel_ur");
  // These are the panels ShowDialog disables and CloseDialog re-enables; a new panel must be
  // listed here to follow along.
  panels_ = {Panel_m, Panel_ul, Panel_ur, Panel_or, Panel_ol, Panel_or2};

  // Top left: the search field and its buttons.
  Edit1 = new QComboBox(Panel_ol);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setEditable(true);
  // With NoInsert, Enter does not add the text to the list; the history is kept by Button1Click
  // instead.
  Edit1->setInsertPolicy(QComboBox::NoInsert);
  Edit1->setGeometry(8, 6, 303, 21);
  Edit1->setEditText(QStringLiteral("*"));
  Button1 = NewButton(Panel_ol, "Button1", QStringLiteral("Suchen"), QRect(316, 6, 61, 21));
  Button22 = NewButton(Panel_ol, "Button22", QStringLiteral("Suchpfade festlegen"), QRect(7, 30, 114, 21));
  Button23 = NewButton(Panel_ol, "Button23", QStringLiteral("Synchronisieren"), QRect(126, 30, 91, 21));
  Button24 = NewButton(Panel_ol, "Button24", QStringLiteral("Standardaktion"), QRect(222, 30, 89, 21));
  Button2 = NewButton(Panel_ol, "Button2", QStringLiteral("WinLIRC"), QRect(316, 30, 61, 21));

  // Top right: the now-playing display.
  Bevel1 = NewBevel(Panel_or, "Bevel1");
  Bevel2 = NewBevel(Panel_or, "Bevel2");
  Bevel3 = NewBevel(Panel_or, "Bevel3");
  Bevel4 = NewBevel(Panel_or, "Bevel4");
  Bevel5 = NewBevel(Panel_or, "Bevel5");
  Bevel6 = NewBevel(Panel_or, "Bevel6");
  Label1 = NewLabel(Panel_or, "Label1", QStringLiteral("Current Track"));
  Label1->setGeometry(8, 8, 70, 13);
  Label9 = NewLabel(Panel_or, "Label9", QStringLiteral("Next Track"));
  Label9->setGeometry(8, 34, 70, 13);
  Label2 = NewLabel(Panel_or, "Label2", QStringLiteral("---"));
  Label10 = NewLabel(Panel_or, "Label10", QStringLiteral("---"));
  Label3 = NewLabel(Panel_or, "Label3", QStringLiteral("Length"));
  Label11 = NewLabel(Panel_or, "Label11", QStringLiteral("Length"));
  Label5 = NewLabel(Panel_or, "Label5", QStringLiteral("Time played"));
  Label7 = NewLabel(Panel_or, "Label7", QStringLiteral("Time to play"));
  Label4 = NewLabel(Panel_or, "Label4", QStringLiteral("---"), Qt::AlignRight);
  Label6 = NewLabel(Panel_or, "Label6", QStringLiteral("---"), Qt::AlignRight);
  Label8 = NewLabel(Panel_or, "Label8", QStringLiteral("---"), Qt::AlignRight);
  Label12 = NewLabel(Panel_or, "Label12", QStringLiteral("---"), Qt::AlignRight);
  // The name labels show plain text, so a title that looks like markup is shown literally.
  for (QLabel* name : {Label2, Label10}) name->setTextFormat(Qt::PlainText);
  for (int i = 0; i < 7; ++i) {
    Images[i] = new QLabel(Panel_or);
    Images[i]->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    Images[i]->setPixmap(art::HiddenPicture(i));
    Images[i]->setGeometry(0, 0, 17, 17);
    Images[i]->hide();
  }
  const char* transportNames[5] = {"WaPrev", "WaPlay", "WaPause", "WaStop", "WaNext"};
  QPushButton** transport[5] = {&WaPrev, &WaPlay, &WaPause, &WaStop, &WaNext};
  const uint64_t commands[5] = {player::kCommandPrevious, player::kCommandPlay, player::kCommandPause,
                                player::kCommandStop, player::kCommandNext};
  // The five transport buttons never take the focus, and Transport puts it back on the search
  // field after sending the command.
  for (int i = 0; i < 5; ++i) {
    QPushButton* b = NewButton(Panel_or2, transportNames[i], QString(), QRect(8 + 40 * i, 6, 33, 15));
    b->setIcon(QIcon(art::TransportGlyph(i)));
    b->setIconSize(QSize(17, 9));
    b->setFocusPolicy(Qt::NoFocus);
    const uint64_t command = commands[i];
    connect(b, &QPushButton::clicked, this, [this, command] { Transport(command); });
    *transport[i] = b;
  }

  // Middle: the folder tree, the splitter and the result list.
  Splitter1 = new QSplitter(Qt::Horizontal, Panel_m);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  TreeView1 = new TTreeView(Splitter1);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  TreeView1->setUniformRowHeights(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setMinimumWidth(100);
  ListBox2 = new TListBox(Splitter1);
  ListBox2->setObjectName(QStringLiteral("ListBox2"));
  ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox2->setUniformItemSizes(true);
  ListBox2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox2->setMinimumWidth(100);
  // These are the initial widths; the stretch factors below decide how later size changes are
  // shared.
  Splitter1->setSizes({250, 765});
  // The tree keeps its width when the window grows or shrinks; the list takes the difference.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Results = new TResultList(this);
  Results->SetCatalog(&Catalog);
  ListBox2->setModel(Results);
  TreeModel = new TFolderTreeModel(this);
  std::vector<QIcon> icons;
  for (int i = 0; i < art::kTreeImageCount; ++i) icons.emplace_back(art::TreeImage(i));
  // An image index outside the loaded icons yields an empty QVariant, so that node shows no icon.
  TreeModel->SetDecoration([icons](int image) {
    return image >= 0 && size_t(image) < icons.size() ? QVariant(icons[size_t(image)]) : QVariant();
  });
  TreeView1->setModel(TreeModel);
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView1->setExpandsOnDoubleClick(true);
  // Both a selection change and a plain click relist the folder; a click relists even when the
  // selection stays the same.
  connect(TreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TreeView1Change(); });
  connect(TreeView1, &QTreeView::expanded, this, [this](const QModelIndex& i) { TreeView1Expanded(i, true); });
  connect(TreeView1, &QTreeView::collapsed, this, [this](const QModelIndex& i) { TreeView1Expanded(i, false); });
  TreeView1->OnClick = [this] { TreeView1Change(); };
  TreeView1->OnRightClickNode = [this](const QModelIndex& n, QPoint at) { TreeView1MouseDown(n, at); };
  ListBox2->OnMouseDown = [this](Qt::MouseButton b, QPoint at) { ListBox2MouseDown(b, at); };
  ListBox2->OnDblClick = [this] { ListBox2DblClick(); };
  ListBox2->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu shows whatever enabled state ListBox2MouseDown last gave its actions.
  connect(ListBox2, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupMenu1.popup(ListBox2->viewport()->mapToGlobal(at)); });
  BuildMenus();

  // Bottom: the hits line and the play-position gauge.
  Label13 = NewLabel(Panel_ul, "Label13", QString());
  Label13->setGeometry(2, 2, 229, 14);
  Gauge1 = new TGauge(Panel_ur);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));

  // Both timers tick every 200 ms. Timer1 drives the monitor once FormShow starts it. Timer3 only
  // closes the window while CloseAtStart is set.
  Timer1.setInterval(200);
  Timer3.setInterval(200);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(&Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button22, &QPushButton::clicked, this, [this] { Button22Click(); });
  connect(Button23, &QPushButton::clicked, this, [this] { Button23Click(); });
  connect(Button24, &QPushButton::clicked, this, [this] { Button24Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  Remote.OnEntryShown = [this](const std::string& text) { ShowRemoteEntry(text); };

  Caption->SetCaption(CaptionText());
  // Glyph 0 opens full screen, 1 the player, 2 the volume and anything else help, matching F1 to
  // F4 in FormKeyDown.
  Caption->OnGlyphButton = [this](int i) {
    switch (i) {
      case 0: CaptionButton3Click(); break;
      case 1: CaptionButton1Click(); break;
      case 2: CaptionButton2Click(); break;
      default: CaptionButton4Click(); break;
    }
  };
  Caption->OnSystemMenu = [this](QPoint at) { SystemMenu.popup(at); };
  Caption->OnMinimize = [this] { showMinimized(); };
  Caption->OnClose = [this] { close(); };
  // These three go through SystemCommand like the entries AddSystemMenuEntries adds after the
  // catalog is loaded.
  SystemMenu.addAction(QStringLiteral("&Verschieben"), this, [this] { SystemCommand(kCommandMove); });
  SystemMenu.addAction(QStringLiteral("Mi&nimieren"), this, [this] { SystemCommand(kCommandMinimize); });
  SystemMenu.addSeparator();
  SystemMenu.addAction(QStringLiteral("&Schließen\tAlt+F4"), this, [this] { SystemCommand(kCommandClose); });

  Border = std::make_unique<TSizeGrips>(this);

  // Key preview: the window sees every key before the focused control.
  qApp->installEventFilter(this);

  // The caption bar's height is added so the client area starts at the design size 1018 × 715,
  // where LayOutMainWindow reproduces the design.
  resize(kDesignClientWidth, kDesignClientHeight + TCaptionBar::kHeight);
  // Only the primary screen is watched: a change of its work area refits the window.
  if (QScreen* s = QGuiApplication::primaryScreen())
    connect(s, &QScreen::availableGeometryChanged, this, [this] { FitToWorkArea(); });
}

void TForm1::AddDialog(TDialogWindow* dialog) {
  dialogs_.push_back(dialog);
  // A dialog added here is handed back through CloseDialog, which re-enables the panels and
  // reopens the remote. A dialog not added just hides.
  dialog->OnCloseDialog = [this](QWidget* d) { CloseDialog(d); };
}

void TForm1::FormCreate(const QStringList& arguments) {
  // The seed is the clock in whole seconds.
  ProgramRandom().Seed(uint64_t(std::time(nullptr)));
  Catalog.Clear();
  NoWarn = NoPlayer = PartyMode = false;
  // Argument 0 is the program itself. Unknown arguments are ignored, and repeating one changes
  // nothing.
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("-nowarn")) NoWarn = true;
    else if (arguments[i] == QLatin1String("-nowinamp")) NoPlayer = true;
    else if (arguments[i] == QLatin1String("-party")) PartyMode = true;
  }
  Caption->SetCaption(CaptionText());
  setWindowTitle(CaptionText());
  Player.LocatePlayer(*services_.Registry);
  DesktopFolder = services_.Paths->ToCatalog(
      std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString()));
  Actions.TargetFolder = DesktopFolder;

  // Three outcomes. Accepted goes on. NoPlayer disables the transport buttons and every play and
  // enqueue action. EndProgram sets CloseAtStart, starts Timer3 and skips EnvironmentCheck, so the
  // program folder stays unset.
  switch (Player.CheckPlayer(*services_.Dialogs, this, NoPlayer)) {
    case TPlayerLink::TCheck::Accepted: break;
    case TPlayerLink::TCheck::NoPlayer:
      NoPlayer = true;
      Monitor.NoPlayer = true;
      for (QPushButton* b : {WaPrev, WaPlay, WaPause, WaStop, WaNext}) b->setEnabled(false);
      for (QAction* a : {Abspielen1, Einreihen1, Einreihenjetzt1, Abspielen2, Einreihen2, Einreihenjetzt2})
        a->setEnabled(false);
      break;
    case TPlayerLink::TCheck::EndProgram:
      CloseAtStart = true;
      Timer3.start();
      return;
  }
  EnvironmentCheck();
}

void TForm1::EnvironmentCheck() {
  ProgramFolderNative = services_.ProgramFile.parent_path();
  // The catalog form of the folder gets a trailing backslash.
  ProgramFolder = services_.Paths->ToCatalog(ProgramFolderNative) + "\\";
  // Writability probe.
  const std::filesystem::path probe = ProgramFolderNative / "test.dat";
  // Creating and removing test.dat tests whether the folder is writable. Only the open is checked;
  // -nowarn suppresses the warning but not the test.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (!NoWarn)
      services_.Dialogs->MessageBox(this,
                                    "Die Klangtruhe wurde von einem schreibgesch\xFCtzten Datentr\xE4ger gestartet.\r\n"
                                    "Alle Schreibvorg\xE4nge bleiben wirkungslos!",
                                    "Hinweis", TButtons::Ok);
  } else {
    ::close(fd);
    ::unlink(probe.c_str());
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen the size is 0 × 0, which counts as too small and ends the program.
  const QSize size = screen ? screen->size() : QSize(0, 0);
  if (size.width() < kMinimumWidth || size.height() < kMinimumHeight) {
    services_.Dialogs->MessageBox(this, "Die Klangtruhe ben\xF6tigt eine Aufl\xF6sung von mindestens 800x600 Pixeln!",
                                  "Fehler", TButtons::Ok);
    CloseAtStart = true;
    Timer3.start();
    return;
  }
  CloseAtStart = false;
  Monitor.LastPlayState = -1;
  FitToWorkArea();
}

void TForm1::FitToWorkArea() {
  const QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // A border drag stops at the minimum size; a smaller work area still gets
  // a window of exactly its size, never one that runs under a task bar.
  setMinimumSize(std::min(kMinimumWidth, area.width()), std::min(kMinimumHeight, area.height()));
  setGeometry(area);
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // FormShow runs on the first show only, so restoring the window later does not reload the
  // catalog.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TForm1::FormShow() {
  // The comma joins both calls under the same check for a splash.
  if (splash_) splash_->Gauge()->SetRange(0, 10000), splash_->Gauge()->SetPosition(0);
  // A catalog file that is there but cannot be read is named, not taken as empty.
  for (const TFileError& e : LoadCatalog(ProgramFolderNative, Catalog))
    services_.Dialogs->MessageBox(this, UnreadableFileMessage(e), "Fehler", TButtons::Ok);
  // The search keys and DatabaseSize must exist before the hits line is set and the tree is built.
  BuildSearchKeys(Catalog);
  DatabaseSize = Catalog.Tracks.size();
  SetHitsLine();
  BuildFolderTree();
  Edit1->setFocus();
  AddSystemMenuEntries();
  Cursors.LoadCursorSet();
  if (DefaultActionWindow) {
    DefaultActionWindow->SetTargetFolder(DesktopFolder);
    DefaultActionWindow->NoPlayer = NoPlayer;
  }
  if (PartyMode) {
    for (QPushButton* b : {Button22, Button23, Button2}) b->setEnabled(false);
    if (DefaultActionWindow) DefaultActionWindow->DisableCopyTo();
  }
  if (splash_) splash_->hide();
  // Without a player the window waits, disabled, for the starter.
  if (!NoPlayer) {
    // The window stays disabled until HandleMessage receives WM_USER + 8; Timer1 is still started
    // below.
    Player.PlayerWindow = FindWindow(player::kPlayerWindowClass);
    if (Player.PlayerWindow == 0) setEnabled(false);
  }
  // The window's handle for other processes: it answers WM_USER + 8.
  if (!Window)
    Window = RegisterWindow("TForm1", ToCp1252(CaptionText()), [this](const TMessage& m) { return HandleMessage(m); });
  Timer1.start();
  // The remote, once the catalog is there.
  Remote.NoPlayer = NoPlayer;
  // Loaded only after the catalog, so the remote sees the loaded catalog.
  Remote.LoadRemoteSettings(ProgramFolderNative / kRemoteSettingsFile);
  Remote.OpenIfEnabled();
}

int64_t TForm1::HandleMessage(const TMessage& m) {
  // Besides enabling the window, this starts Timer1, unless the window has been closed.
  if (m.Msg == WM_USER + 8) {
    setEnabled(true);
    SetMonitorRunning(true);
  } else if (m.Msg == kProbeMessage) {
    // The variable is read once, at the first probe message, and kept for later ones.
    static const QString probe = qEnvironmentVariable("KLANGTRUHE_PROBE_FILE");
    // Answering 0 tells the sender that probing is off.
    if (probe.isEmpty()) return 0;
    WriteProbe(probe);
    return 1;
  } else if (m.Msg == WM_CLOSE) {
    // As any window: asked to close, it closes (after the answer is out).
    QTimer::singleShot(0, this, [this] { close(); });
  }
  return 0;
}

void TForm1::WriteProbe(const QString& file) const {
  QString out;
  auto line = [&out](const QString& name, const QString& value) { out += name + QLatin1Char('=') + value + QLatin1Char('\n'); };
  auto rect = [](const QRect& r) { return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
  line(QStringLiteral("hits"), Label13->text());
  line(QStringLiteral("search"), Edit1->currentText());
  QStringList history;
  for (int i = 0; i < Edit1->count(); ++i) history << Edit1->itemText(i);
  line(QStringLiteral("history"), history.join(QLatin1Char('|')));
  line(QStringLiteral("rows"), QString::number(Results->size()));
  // Only the first 20 rows are written out, here and for their screen points below.
  for (size_t i = 0; i < std::min<size_t>(Results->size(), 20); ++i)
    line(QStringLiteral("row%1").arg(i), Results->data(Results->index(int(i)), Qt::DisplayRole).toString());
  QStringList selected;
  for (const QModelIndex& i : ListBox2->selectionModel()->selectedRows()) selected << QString::number(i.row());
  selected.sort();
  line(QStringLiteral("selected"), selected.join(QLatin1Char(',')));
  line(QStringLiteral("caret"), QString::number(ListBox2->currentIndex().row()));
  const QWidget* focus = QApplication::focusWidget();
  line(QStringLiteral("focus"), focus ? focus->objectName() : QString());
  const QWidget* active = QApplication::activeWindow();
  line(QStringLiteral("active"), active ? active->objectName() : QString());
  line(QStringLiteral("enabled"), isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
  line(QStringLiteral("title"), Label2->text());
  line(QStringLiteral("next"), Label10->text());
  line(QStringLiteral("window"), rect(frameGeometry()));
  line(QStringLiteral("tree"), rect(TreeView1->geometry()));
  line(QStringLiteral("list"), rect(ListBox2->geometry()));
  // Where a person points to reach things, in screen coordinates.
  auto at = [](const QWidget* w, QPoint p) {
    const QPoint g = w->mapToGlobal(p);
    return QStringLiteral("%1,%2").arg(g.x()).arg(g.y());
  };
  line(QStringLiteral("at.field"), at(Edit1, Edit1->rect().center()));
  line(QStringLiteral("at.close"), at(Caption, Caption->CloseRect().center()));
  line(QStringLiteral("at.help"), at(Caption, Caption->GlyphButtonRect(3).center()));
  for (const QPushButton* b : {Button1, Button22, Button23, Button24, Button2})
    line(QStringLiteral("at.") + b->objectName(), at(b, b->rect().center()));
  for (size_t i = 0; i < std::min<size_t>(Results->size(), 20); ++i)
    line(QStringLiteral("at.row%1").arg(i), at(ListBox2->viewport(), ListBox2->visualRect(Results->index(int(i))).center()));
  // The remote: the entry under way, the link, and the dialog's rows.
  line(QStringLiteral("remote.entry"),
       FromCp1252(Remote.Interpreter().EntryText().substr(0, size_t(std::max(0, Remote.Interpreter().EntryCount())))));
  line(QStringLiteral("remote.link"), Remote.Link.IsConnected() ? QStringLiteral("connected")
                                      : Remote.Link.IsOpen()    ? QStringLiteral("open")
                                                                : QStringLiteral("closed"));
  line(QStringLiteral("remote.error"), Remote.Link.LinkError ? QStringLiteral("1") : QStringLiteral("0"));
  if (RemoteWindow) {
    for (int slot = 0; slot < kRemoteSlotCount; ++slot) {
      line(QStringLiteral("remote.name%1").arg(slot), RemoteWindow->Names[size_t(slot)]->text());
      const QPushButton* b = RemoteWindow->Records[size_t(slot)];
      line(QStringLiteral("at.record%1").arg(slot), at(b, b->rect().center()));
      line(QStringLiteral("remote.record%1").arg(slot), b->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    line(QStringLiteral("at.remote.ok"), at(RemoteWindow->Button1, RemoteWindow->Button1->rect().center()));
    line(QStringLiteral("at.remote.check"), at(RemoteWindow->CheckBox1, QPoint(8, RemoteWindow->CheckBox1->height() / 2)));
    line(QStringLiteral("at.remote.edit2"), at(RemoteWindow->Edit2, RemoteWindow->Edit2->rect().center()));
    line(QStringLiteral("remote.check"), RemoteWindow->CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  }
  // Only visible top-level windows with an object name are listed. The main window gets its frame
  // line, but its children are skipped.
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->objectName().isEmpty()) continue;
    line(QStringLiteral("visible.") + w->objectName(), rect(w->frameGeometry()));
    if (w == this) continue;
    // The other windows' named fields, buttons and labels: where they are and what they hold.
    for (const QWidget* c : w->findChildren<QWidget*>()) {
      // Unnamed children and Qt's own internal widgets, whose names start with "qt_", are skipped.
      if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_"))) continue;
      const QString name = w->objectName() + QLatin1Char('.') + c->objectName();
      QString text;
      if (const auto* e = qobject_cast<const QLineEdit*>(c)) text = e->text();
      else if (const auto* b = qobject_cast<const QAbstractButton*>(c))
        text = b->isCheckable() ? (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) : b->text();
      else if (const auto* l = qobject_cast<const QLabel*>(c)) text = l->text();
      else if (const auto* g = dynamic_cast<const TGauge*>(c)) text = QString::number(g->Position());
      line(QStringLiteral("at.") + name, at(c, c->rect().center()));
      line(QStringLiteral("text.") + name, text);
      line(QStringLiteral("enabled.") + name, c->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
      line(QStringLiteral("shown.") + name, c->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    }
  }
  // The text goes to file.new, the old file is removed, and the new one is renamed into place, so
  // the file is either absent or complete.
  QFile f(file + QStringLiteral(".new"));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    f.write(out.toUtf8());
    f.close();
    QFile::remove(file);
    f.rename(file);
  }
}

void TForm1::SetHitsLine() { Label13->setText(FromCp1252(HitsLine(Results->size(), DatabaseSize))); }

void TForm1::LoadingProgress(size_t done, size_t total, TScan* scan) {
  // Both gauges are set, whichever window shows; events are let through
  // when a gauge moves.
  bool moved = false;
  // The splash gauge and the indexing gauge use separate scales. Events are let through only when
  // one actually moves, and user input is excluded so clicks cannot act mid-build.
  const int position = kt::LoadingProgress(done, total);
  if (splash_ && splash_->Gauge()->Position() != position) {
    splash_->Gauge()->SetPosition(position);
    moved = true;
  }
  const int stage3 = IndexingGaugePosition(kTreeStage, done, total);
  if (scan && scan->Gauge()->Position() != stage3) {
    scan->Gauge()->SetPosition(stage3);
    moved = true;
  }
  if (moved) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::BuildFolderTree(TScan* scan) {
  // No selection is reported while the tree is built.
  TreeView1->setUpdatesEnabled(false);
  // Each progress report from the rebuild moves the gauges through LoadingProgress.
  TreeModel->Rebuild(Catalog.Folders, [this, scan](size_t p, size_t n) { LoadingProgress(p, n, scan); });
  TreeView1->setUpdatesEnabled(true);
}

void TForm1::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

void TForm1::FormResize() {
  Caption->setGeometry(0, 0, width(), TCaptionBar::kHeight);
  Client->setGeometry(0, TCaptionBar::kHeight, width(), height() - TCaptionBar::kHeight);
  // The value labels' current widths go into the layout so that their right edges stay fixed as
  // their text widens.
  TValueWidths w;
  w.Label4 = Label4->width();
  w.Label6 = Label6->width();
  w.Label8 = Label8->width();
  w.Label12 = Label12->width();
  const TMainLayout l = LayOutMainWindow(Client->width(), Client->height(), w);
  Panel_ol->setGeometry(l.Panel_ol);
  Panel_or->setGeometry(l.Panel_or);
  Panel_or2->setGeometry(l.Panel_or2);
  Label2->setGeometry(l.Label2);
  Bevel1->setGeometry(l.Bevel1);
  Label10->setGeometry(l.Label10);
  Bevel5->setGeometry(l.Bevel5);
  Label3->setGeometry(l.Label3);
  Label4->setGeometry(l.Label4);
  Bevel2->setGeometry(l.Bevel2);
  Label11->setGeometry(l.Label11);
  Label12->setGeometry(l.Label12);
  Bevel6->setGeometry(l.Bevel6);
  Label5->setGeometry(l.Label5);
  Label6->setGeometry(l.Label6);
  Bevel3->setGeometry(l.Bevel3);
  Label7->setGeometry(l.Label7);
  Label8->setGeometry(l.Label8);
  Bevel4->setGeometry(l.Bevel4);
  Panel_m->setGeometry(l.Panel_m);
  // The splitter always fills the middle panel.
  Splitter1->setGeometry(Panel_m->rect());
  Panel_ul->setGeometry(l.Panel_ul);
  Panel_ur->setGeometry(l.Panel_ur);
  Gauge1->setGeometry(l.Gauge1);
  // The size grips are placed last, after the window's new size is known.
  if (Border) Border->Place();
}

void TForm1::ShowDialog(QWidget* dialog) {
  // No remote commands while a dialog is open.
  Remote.CloseLink();
  for (QFrame* p : panels_) p->setEnabled(false);
  // Stays-on-top is set before showing and cleared again in CloseDialog.
  dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  // repaint draws the dialog at once rather than at the next event round.
  dialog->repaint();
}

void TForm1::CloseDialog(QWidget* dialog) {
  dialog->setWindowFlag(Qt::WindowStaysOnTopHint, false);
  dialog->hide();
  for (QFrame* p : panels_) p->setEnabled(true);
  // The search field always gets the focus back, whichever control had it before.
  Edit1->setFocus();
  Remote.OpenIfEnabled();
}

bool TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  // Only Shift, Ctrl and Alt count as held. The F keys act only with none of these held and no
  // mouse button down.
  const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (held == Qt::NoModifier && buttons == Qt::NoButton) {
    switch (key) {
      case Qt::Key_F1: CaptionButton3Click(); return true;
      case Qt::Key_F2: CaptionButton1Click(); return true;
      case Qt::Key_F3: CaptionButton2Click(); return true;
      case Qt::Key_F4: CaptionButton4Click(); return true;
    }
  }
  // Alt+Space opens the system menu under the caption's system-menu area.
  if (key == Qt::Key_Space && held == Qt::AltModifier) {
    SystemMenu.popup(Caption->mapToGlobal(Caption->SystemMenuRect().bottomLeft()));
    return true;
  }
  return false;
}

void TForm1::SystemCommand(int id) {
  // The window's own commands first, then the entries of the program.
  switch (id & 0xFFF0) {
    case kCommandMove:
      if (windowHandle()) windowHandle()->startSystemMove();
      break;
    case kCommandMinimize: showMinimized(); break;
    case kCommandClose: close(); break;
    case kMenuFullScreen: CaptionButton3Click(); break;
    case kMenuPlayer: CaptionButton1Click(); break;
    case kMenuVolume: CaptionButton2Click(); break;
    case kMenuHelp: CaptionButton4Click(); break;
    case kMenuAbout:
      if (AboutWindow) ShowDialog(AboutWindow);
      break;
  }
}

void TForm1::AddSystemMenuEntries() {
  struct Entry {
    int id;
    const char* text;
    QPixmap bitmap;
  };
  const Entry entries[] = {
      {kMenuSeparator1, nullptr, {}},
      {kMenuFullScreen, "Voll&bild", art::CaptionGlyph(0)},
      {kMenuPlayer, "Wina&mp", art::CaptionGlyph(1)},
      {kMenuVolume, "&Lautstärkekontrolle", art::CaptionGlyph(2)},
      {kMenuHelp, "&Hilfe", art::CaptionGlyph(3)},
      {kMenuSeparator2, nullptr, {}},
      {kMenuAbout, "&About", art::HiddenPicture(6)},
  };
  for (const Entry& e : entries) {
    // Separators carry their id as data but get no handler.
    QAction* a = e.text ? SystemMenu.addAction(QIcon(e.bitmap), QString::fromUtf8(e.text)) : SystemMenu.addSeparator();
    a->setData(e.id);
    if (e.text) {
      const int id = e.id;
      connect(a, &QAction::triggered, this, [this, id] { SystemCommand(id); });
    }
  }
}

void TForm1::Button1Click() {
  const std::string t = ToCp1252(Edit1->currentText());
  // The combo is refilled only when the history changed. Signals are blocked during the refill,
  // and the typed text is put back because clear() removes it.
  if (History.Add(t)) {
    QStringList items;
    for (const std::string& h : History.Items()) items << FromCp1252(h);
    const QString text = Edit1->currentText();
    Edit1->blockSignals(true);
    Edit1->clear();
    Edit1->addItems(items);
    Edit1->setEditText(text);
    Edit1->blockSignals(false);
  }
  // RunQuery fills Results and may change the cursor through this callback while it searches.
  const TQueryOutcome outcome = RunQuery(t, Catalog, Remote.Map.DigitCount, *Results, [this](int id) {
    Cursors.Set(id);
  });
  if (!outcome.Message.empty()) services_.Dialogs->MessageBox(this, outcome.Message, "Fehler", TButtons::Ok);
  // Only a text search moves the selection and updates the hits line.
  if (outcome.IsTextSearch()) {
    if (Results->size() > 0) MarkFirstHit(*ListBox2->selectionModel());
    else ListBox2->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    Cursors.Set(0);
    SetHitsLine();
  }
  Edit1->setFocus();
}

bool TForm1::Edit1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // HandleSearchFieldKey decides what the key means and may move the list's selection itself; here
  // only the resulting action is carried out.
  const TSearchFieldKeyResult r =
      HandleSearchFieldKey(TSearchFieldKeyPress::FromQt(key, modifiers), *ListBox2->selectionModel());
  switch (r.Action) {
    case TSearchFieldAction::RunQueryThenSelectAll:
      Button1Click();
      // The text is selected after the query so that the next typed key replaces it.
      Edit1->lineEdit()->selectAll();
      break;
    case TSearchFieldAction::Play: Abspielen1Click(); break;
    case TSearchFieldAction::Enqueue: Einreihen1Click(); break;
    case TSearchFieldAction::None: break;
  }
  // A key that was swallowed without an action, such as one that moved the caret, scrolls the list
  // to the caret.
  if (r.Swallowed && r.Action == TSearchFieldAction::None) ListBox2->scrollTo(ListBox2->currentIndex());
  return r.Swallowed;
}

void TForm1::Transport(uint64_t command) {
  Player.Transport(command);
  Edit1->setFocus();
}

void TForm1::Timer1Timer() { Monitor.Tick(); }

// Track actions.

std::vector<std::string> TForm1::SelectedEntries() const {
  // The rows are sorted so the entries follow the list's order, not the order they were selected
  // in.
  QModelIndexList rows = ListBox2->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<std::string> entries;
  entries.reserve(size_t(rows.size()));
  for (const QModelIndex& i : rows) entries.emplace_back(Results->Text(size_t(i.row())));
  return entries;
}

std::vector<std::string> TForm1::AllEntries() const {
  std::vector<std::string> entries;
  entries.reserve(Results->size());
  for (size_t i = 0; i < Results->size(); ++i) entries.emplace_back(Results->Text(i));
  return entries;
}

void TForm1::ActOnEntries(const std::vector<std::string>& entries, bool play, bool copy, bool behindCurrent) {
  // Actions gets the folder the list currently shows together with the entries.
  Actions.CurrentFolder = CurrentFolder;
  // Every copy goes to the default-action dialog's folder as it stands now.
  if (DefaultActionWindow) Actions.TargetFolder = DefaultActionWindow->TargetFolder();
  Actions.ActOnList(entries, play, copy);
  // Without a player there is no playlist to reorder, and its file is not ours to touch.
  if (behindCurrent && !NoPlayer) Actions.MoveBehindCurrent(entries.size());
}

void TForm1::Abspielen1Click() { ActOnEntries(SelectedEntries(), true, false); }
void TForm1::Einreihen1Click() { ActOnEntries(SelectedEntries(), false, false); }
// The "jetzt" actions enqueue and then move the new entries behind the current track.
void TForm1::Einreihenjetzt1Click() { ActOnEntries(SelectedEntries(), false, false, true); }
void TForm1::Kopierennach1Click() { ActOnEntries(SelectedEntries(), false, true); }
void TForm1::Abspielen2Click() { ActOnEntries(AllEntries(), true, false); }
void TForm1::Einreihen2Click() { ActOnEntries(AllEntries(), false, false); }
void TForm1::Einreihenjetzt2Click() { ActOnEntries(AllEntries(), false, false, true); }
void TForm1::Kopierennach2Click() { ActOnEntries(AllEntries(), false, true); }

// The menus of the result list and of the folder tree.

void TForm1::BuildMenus() {
  auto add = [this](QMenu& menu, const char* name, const QString& caption, void (TForm1::*handler)()) {
    QAction* a = menu.addAction(caption);
    a->setObjectName(QLatin1String(name));
    // Each action gets an object name and calls a member handler that takes no arguments.
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  PopupMenu1.setObjectName(QStringLiteral("PopupMenu1"));
  Abspielen1 = add(PopupMenu1, "Abspielen1", QStringLiteral("Abspielen"), &TForm1::Abspielen1Click);
  Einreihen1 = add(PopupMenu1, "Einreihen1", QStringLiteral("Einreihen"), &TForm1::Einreihen1Click);
  Einreihenjetzt1 = add(PopupMenu1, "Einreihenjetzt1", QStringLiteral("Einreihen jetzt"), &TForm1::Einreihenjetzt1Click);
  PopupMenu1.addSeparator();
  Kopierennach1 = add(PopupMenu1, "Kopierennach1", QStringLiteral("Kopieren"), &TForm1::Kopierennach1Click);
  PopupMenu1.addSeparator();
  Ordneranzeigen1 = add(PopupMenu1, "Ordneranzeigen1", QStringLiteral("Ordner anzeigen"), &TForm1::Ordneranzeigen1Click);
  PopupMenu1.addSeparator();
  Eintraegekopieren1 =
      add(PopupMenu1, "Eintraegekopieren1", QStringLiteral("Einträge kopieren"), &TForm1::Eintraegekopieren1Click);
  Listedrucken1 = add(PopupMenu1, "Listedrucken1", QStringLiteral("Liste drucken"), &TForm1::Listedrucken1Click);
  // The default action is what a double click does. MenuDefaultAction reads it back, and
  // MarkMenuDefault sets it from the default-action dialog.
  PopupMenu1.setDefaultAction(Abspielen1);

  PopupMenu2.setObjectName(QStringLiteral("PopupMenu2"));
  Aufklappen2 = add(PopupMenu2, "Aufklappen2", QStringLiteral("Aufklappen"), &TForm1::Aufklappen2Click);
  Allesaufklappen2 = add(PopupMenu2, "Allesaufklappen2", QStringLiteral("Alles Aufklappen"), &TForm1::Allesaufklappen2Click);
  Zuklappen2 = add(PopupMenu2, "Zuklappen2", QStringLiteral("Zuklappen"), &TForm1::Zuklappen2Click);
  Alleszuklappen2 = add(PopupMenu2, "Alleszuklappen2", QStringLiteral("Alles Zuklappen"), &TForm1::Alleszuklappen2Click);
  PopupMenu2.addSeparator();
  Abspielen2 = add(PopupMenu2, "Abspielen2", QStringLiteral("Abspielen"), &TForm1::Abspielen2Click);
  Einreihen2 = add(PopupMenu2, "Einreihen2", QStringLiteral("Einreihen"), &TForm1::Einreihen2Click);
  Einreihenjetzt2 = add(PopupMenu2, "Einreihenjetzt2", QStringLiteral("Einreihen jetzt"), &TForm1::Einreihenjetzt2Click);
  PopupMenu2.addSeparator();
  Kopierennach2 = add(PopupMenu2, "Kopierennach2", QStringLiteral("Kopieren"), &TForm1::Kopierennach2Click);
  PopupMenu2.addSeparator();
  Eintraegekopieren2 =
      add(PopupMenu2, "Eintraegekopieren2", QStringLiteral("Einträge kopieren"), &TForm1::Eintraegekopieren1Click);
  Listedrucken2 = add(PopupMenu2, "Listedrucken2", QStringLiteral("Liste drucken"), &TForm1::Listedrucken1Click);
  PopupMenu2.setDefaultAction(Aufklappen2);
  // Once the tree's menu has closed, the folder is listed again.
  connect(&PopupMenu2, &QMenu::aboutToHide, this, [this] { TreeView1Change(); });
}

TDefaultAction TForm1::MenuDefaultAction() const {
  const QAction* a = PopupMenu1.defaultAction();
  // Any default other than Einreihen1 or Kopierennach1, including none, counts as Play.
  return a == Einreihen1 ? TDefaultAction::Enqueue : a == Kopierennach1 ? TDefaultAction::CopyTo : TDefaultAction::Play;
}

void TForm1::MarkMenuDefault(TDefaultAction action) {
  PopupMenu1.setDefaultAction(action == TDefaultAction::Enqueue  ? Einreihen1
                              : action == TDefaultAction::CopyTo ? Kopierennach1
                                                                 : Abspielen1);
}

void TForm1::Button2Click() {
  if (RemoteWindow) ShowDialog(RemoteWindow);
}

void TForm1::SetRemoteWindow(TForm10* window) {
  RemoteWindow = window;
  AddDialog(window);
  // The remote's learning and link-error events are forwarded to the remote window.
  Remote.OnLearn = [window](const std::string& key) { window->LearnButton(key); };
  Remote.OnLinkError = [window] { window->LinkFailed(); };
}

void TForm1::ShowRemoteEntry(const std::string& text) {
  // An empty entry restores the hits line.
  if (text.empty()) SetHitsLine();
  else Label13->setText(QStringLiteral("Fernbedienung: ") + FromCp1252(text));
}

void TForm1::Button24Click() {
  if (DefaultActionWindow) ShowDialog(DefaultActionWindow);
}

// Folder browsing.

QModelIndex TForm1::SelectedNode() const {
  const QModelIndexList selected = TreeView1->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? QModelIndex() : selected.first();
}

void TForm1::TreeView1Change() {
  const QModelIndex node = SelectedNode();
  // The folder path is ASCII upper case. With no node selected it is an empty string.
  CurrentFolder = node.isValid() ? AsciiUpper(NodeFolderPath(TreeModel->PathOf(node))) : std::string();
  ListFolder(Catalog, CurrentFolder, *Results);
  // The old selection is cleared because its rows belonged to the previous listing.
  ListBox2->selectionModel()->clear();
  SetHitsLine();
}

void TForm1::TreeView1Expanded(const QModelIndex& node, bool expanded) {
  // The view has no event before a node opens; the image follows right after,
  // before anything is drawn.
  TreeModel->SetExpanded(node, expanded);
}

void TForm1::TreeView1MouseDown(const QModelIndex& node, QPoint globalAt) {
  // Selecting the node relists its folder through the selection signal, so the checks below
  // already see the new listing.
  TreeView1->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
  const bool children = TreeModel->hasChildren(node);
  for (QAction* a : {Aufklappen2, Allesaufklappen2, Zuklappen2, Alleszuklappen2}) a->setEnabled(children);
  const bool entries = Results->size() > 0;
  Listedrucken2->setEnabled(entries && !PartyMode);
  // Copying an entry needs a caret row in the list; party mode disables both this and printing.
  Eintraegekopieren2->setEnabled(ListBox2->currentIndex().isValid() && !PartyMode);
  PopupMenu2.popup(globalAt);
}

void TForm1::Aufklappen2Click() {
  const QModelIndex node = SelectedNode();
  if (node.isValid()) TreeView1->expand(node);
}

void TForm1::Zuklappen2Click() {
  const QModelIndex node = SelectedNode();
  if (node.isValid()) TreeView1->collapse(node);
}

void TForm1::WithTreeSuspended(const std::function<void()>& change) {
  // ExpandGuard is true and drawing is suspended for the whole change, so one repaint follows at
  // the end.
  ExpandGuard = true;
  TreeView1->setUpdatesEnabled(false);
  change();
  TreeView1->setUpdatesEnabled(true);
  ExpandGuard = false;
}

void TForm1::Allesaufklappen2Click() {
  const QModelIndex node = SelectedNode();
  if (node.isValid()) WithTreeSuspended([&] { TreeView1->expandRecursively(node); });
}

void TForm1::Alleszuklappen2Click() {
  const QModelIndex node = SelectedNode();
  if (node.isValid()) WithTreeSuspended([&] { TreeView1->CollapseSubtree(node); });
}

// The result list's mouse paths.

void TForm1::ListBox2MouseDown(Qt::MouseButton button, QPoint at) {
  const QModelIndex under = ListBox2->indexAt(at);
  QItemSelectionModel& selection = *ListBox2->selectionModel();
  // A right click on an unselected row selects only that row, so the menu acts on it. A right
  // click on a selected row keeps a multiple selection.
  if (under.isValid() && button == Qt::RightButton && !selection.isSelected(under)) {
    ListBox2->setUpdatesEnabled(false);
    selection.setCurrentIndex(under, QItemSelectionModel::ClearAndSelect);
    ListBox2->setUpdatesEnabled(true);
  }
  if (!under.isValid()) {
    // A click below the last row disables every list action.
    for (QAction* a : {Abspielen1, Einreihen1, Einreihenjetzt1, Kopierennach1, Ordneranzeigen1, Eintraegekopieren1,
                       Listedrucken1})
      a->setEnabled(false);
  } else {
    if (!NoPlayer)
      for (QAction* a : {Abspielen1, Einreihen1, Einreihenjetzt1}) a->setEnabled(true);
    Eintraegekopieren1->setEnabled(true);
    const QModelIndex caret = selection.currentIndex();
    // Show folder is offered only when the caret entry contains a backslash.
    Ordneranzeigen1->setEnabled(caret.isValid() && Results->Text(size_t(caret.row())).find('\\') != std::string_view::npos);
    Listedrucken1->setEnabled(Results->size() > 0);
    // Show folder and copy entry act on one row only, so any other selection turns them off.
    if (!ExactlyOneRowSelected(selection)) {
      Ordneranzeigen1->setEnabled(false);
      Eintraegekopieren1->setEnabled(false);
    }
    Kopierennach1->setEnabled(selection.hasSelection());
  }
  // Party mode always removes copying and printing, whatever was enabled above.
  if (PartyMode)
    for (QAction* a : {Kopierennach1, Eintraegekopieren1, Listedrucken1}) a->setEnabled(false);
}

void TForm1::ListBox2DblClick() {
  // A double click does whatever the menu's default action is.
  switch (MenuDefaultAction()) {
    case TDefaultAction::Play: Abspielen1Click(); break;
    case TDefaultAction::Enqueue: Einreihen1Click(); break;
    case TDefaultAction::CopyTo: Kopierennach1Click(); break;
  }
}

void TForm1::Ordneranzeigen1Click() {
  const QModelIndex caret = ListBox2->currentIndex();
  if (!caret.isValid()) return;
  const std::string entry(Results->Text(size_t(caret.row())));
  // RevealTargetOf splits the entry into the folder components to walk and the name to find in the
  // listing.
  const TRevealTarget target = RevealTargetOf(entry);
  std::vector<TFolderNode*> reached;
  WithTreeSuspended([&] {
    // Every top-level subtree is collapsed first, so only the path to the entry ends up open.
    for (int r = 0; r < TreeModel->rowCount(); ++r) TreeView1->CollapseSubtree(TreeModel->index(r, 0));
    reached = WalkFolderPath(TreeModel->Tree(), target.Components);
    // Expanding each reached node's parent opens the path down to the last folder found.
    for (const TFolderNode* n : reached)
      if (n->Parent) TreeView1->expand(TreeModel->IndexOf(n->Parent));
    if (!reached.empty())
      TreeView1->selectionModel()->setCurrentIndex(TreeModel->IndexOf(reached.back()),
                                                   QItemSelectionModel::ClearAndSelect);
    TreeView1->setFocus();
    // The folder found is listed, then the entry's name is searched for in that listing, ignoring
    // case.
    TreeView1Change();
    const long long k = FindEntryIgnoringCase(*Results, target.Name);
    if (k >= 0) {
      // Two rows are kept above the entry: for k = 10, row 8 is at the top. For k < 2, row 0 is at
      // the top.
      ListBox2->scrollTo(Results->index(int(std::max(k - 2, 0LL))), QAbstractItemView::PositionAtTop);
      ListBox2->selectionModel()->setCurrentIndex(Results->index(int(k)), QItemSelectionModel::ClearAndSelect);
    }
  });
  // The tree is scrolled only after drawing is back on, so the selected node is brought into view.
  if (!reached.empty()) TreeView1->scrollTo(TreeModel->IndexOf(reached.back()));
}

void TForm1::Listedrucken1Click() {
  // A large list must be confirmed first; any answer other than Ja stops.
  if (PrintNeedsConfirmation(Results->size()) &&
      services_.Dialogs->MessageBox(this, kPrintManyQuestion, kApplicationTitle, TButtons::YesNo, TIcon::None) !=
          TAnswer::Yes)
    return;
  // The document holds every row of the listing, not only the selected ones, and goes to the
  // default printer.
  const std::string document = ListDocument(Results->size(), [this](size_t i) { return Results->Text(i); });
  QString error;
  // The printer's error text is converted back to CP1252 for the message box.
  if (!PrintPlainText(document, QStringLiteral("Report"), &error))
    services_.Dialogs->MessageBox(this, ToCp1252(error), "Fehler", TButtons::Ok);
}

void TForm1::Eintraegekopieren1Click() {
  const QModelIndex caret = ListBox2->currentIndex();
  if (!caret.isValid()) return;
  // The clipboard gets the path built from the caret entry and the current folder, in display
  // form.
  QGuiApplication::clipboard()->setText(
      CatalogTextToDisplay(CopiedEntryPath(Results->Text(size_t(caret.row())), CurrentFolder)));
}

void TForm1::SetCursor(int id) { Cursors.Set(id); }
// A round that waits while events go on (the confirmation cursor, a wait for
// the player) ends at once when the window has been closed meanwhile, so the
// program ends at once too.
void TForm1::ProcessEvents() {
  // Once the window has closed, no further events are processed.
  if (!closed_) QCoreApplication::processEvents();
}
void TForm1::Sleep(int milliseconds) {
  // A zero or negative time returns at once, as does any call after the window has closed.
  if (milliseconds > 0 && !closed_) QThread::msleep(unsigned(milliseconds));
}

// The now-playing monitor's view.

void TForm1::ShowLabel(int label, const std::string& text) {
  // Slot 0 is empty so the label numbers 1 to 12 index the array directly; numbers outside that
  // range are ignored.
  QLabel* const labels[13] = {nullptr, Label1, Label2, Label3, Label4, Label5, Label6,
                              Label7,  Label8, Label9, Label10, Label11, Label12};
  if (label < 1 || label > 12) return;
  QString shown = FromCp1252(text);
  // The titles come with every "&" doubled, as a label taking "&" for an
  // accelerator mark needs them; ours shows plain text, so one is shown.
  if (label == kLabelTitle || label == kLabelNextTitle) shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
  // The change is measured before setText, so only a new title reaches the full-screen view.
  const bool titleChanged = label == kLabelTitle && labels[label]->text() != shown;
  labels[label]->setText(shown);
  // The full-screen view follows the title, open or not.
  if (titleChanged && FullScreen) FullScreen->ShowTitle(ToCp1252(shown));
}

void TForm1::ShowGlyphs(int play, int pause, int stop) {
  const int glyphs[3] = {play, pause, stop};
  QPushButton* const buttons[3] = {WaPlay, WaPause, WaStop};
  for (int i = 0; i < 3; ++i) {
    // Only glyphs whose value changed are redrawn. The second argument to TransportGlyph is
    // whether the value is even.
    if (ShownGlyphs[i] == glyphs[i]) continue;
    ShownGlyphs[i] = glyphs[i];
    // Image 1 … 6: play, pause and stop, each unlit and lit.
    buttons[i]->setIcon(QIcon(art::TransportGlyph(1 + i, glyphs[i] % 2 == 0)));
  }
}

void TForm1::ShowProgress(int64_t maximum, int64_t position) {
  // The maximum is clamped to −1 … INT32_MAX, so 5 000 000 000 becomes 2147483647. The position is
  // clamped into −1 … top.
  const int top = int(std::clamp<int64_t>(maximum, -1, INT32_MAX));
  Gauge1->SetRange(-1, top);
  Gauge1->SetPosition(int(std::clamp<int64_t>(position, -1, top)));
  if (FullScreen) FullScreen->SetProgress(Gauge1->MinValue(), Gauge1->MaxValue(), Gauge1->Position());
}

bool TForm1::FullScreenInFront() { return FullScreen && FullScreen->InFront(); }

void TForm1::ShowAdded(std::string_view path) {
  if (FullScreen) FullScreen->ShowAdded(std::string(path));
}

void TForm1::CaptionButton3Click() {
  // Full screen opens with the current title and the gauge's current range and position.
  if (FullScreen)
    FullScreen->Open(ToCp1252(Label2->text()), Gauge1->MinValue(), Gauge1->MaxValue(), Gauge1->Position());
}

void TForm1::SetMonitorRunning(bool on) {
  // The monitor never restarts once the window has closed.
  if (on && !closed_) Timer1.start();
  else Timer1.stop();
}

void TForm1::StartPlayer() { Starter.Start(Player.NativePlayerPath()); }

void TForm1::ReportError(const std::string& text) {
  services_.Dialogs->MessageBox(this, text, kApplicationTitle, TButtons::Ok);
}

// The player starter's windows.

void TForm1::SetMainTopmost(bool on) {
  if (closed_) return;
  // Changing a window flag hides a top-level widget and can move it, so the geometry is saved, put
  // back and the window shown again.
  const QRect frame = geometry();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  setGeometry(frame);
  show();
  raise();
  activateWindow();
}

void TForm1::PrepareSplash() {
  // The splash gets a native window first so that its transient parent can be set; this only
  // happens once the main window has a handle.
  if (windowHandle() && !WaStartSplash->windowHandle()) WaStartSplash->winId();
  if (WaStartSplash->windowHandle()) WaStartSplash->windowHandle()->setTransientParent(windowHandle());
  WaStartSplash->Gauge()->SetPosition(0);
}

void TForm1::ShowSplash() {
  if (closed_) return;
  WaStartSplash->CentreOnScreen();
  WaStartSplash->show();
  WaStartSplash->repaint();
  WaStartSplash->raise();
  WaStartSplash->activateWindow();
}

void TForm1::SetSplashGauge(int position) { WaStartSplash->Gauge()->SetPosition(position); }
void TForm1::CloseSplash() { WaStartSplash->hide(); }

void TForm1::ReportStartFailure() {
  services_.Dialogs->MessageBox(this, "Winamp konnte nicht gestartet werden!", "Fehler", TButtons::Ok);
}

void TForm1::Timer3Timer() {
  // Timer3 closes the window only when CloseAtStart is set.
  if (CloseAtStart) close();
}

void TForm1::closeEvent(QCloseEvent* e) {
  // The application is quit explicitly because closing the last window does not end it.
  FormClose();
  e->accept();
  QCoreApplication::quit();
}

void TForm1::FormClose() {
  // Repeated calls do nothing.
  if (closed_) return;
  closed_ = true;
  Timer1.stop();
  Remote.CloseLink();
  Remote.Timer2.stop();
  CloseRemoteSound();
  WaStartSplash->hide();
  Results->Clear();
  // The tree model gets an empty tree before the catalog it was built from is cleared.
  TreeModel->SetTree(TFolderTree());
  Catalog.Clear();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application, so every widget's keys pass here; ShortcutOverride is let
  // through untouched.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(event);
    // A key counts only for a widget inside this form that is not in a separate window of its own,
    // so other windows' keys are left alone.
    const bool ours = watched->isWidgetType() && IsDescendantOf(watched, this) && static_cast<QWidget*>(watched)->window() == this;
    if (ours && event->type() == QEvent::KeyPress) {
      if (FormKeyDown(k->key(), k->modifiers(), QGuiApplication::mouseButtons())) return true;
      // An editable combo box takes the keyboard focus itself and hands the
      // keys to its line edit directly, so the keys typed into the search
      // field arrive here at the combo box.
      if ((watched == Edit1 || watched == Edit1->lineEdit()) && Edit1KeyDown(k->key(), k->modifiers())) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kt
