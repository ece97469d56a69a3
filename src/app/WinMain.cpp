/*
 * The main window of the converter: it builds the task list, preview player, output settings and
 * menus by hand at fixed positions and sends each user action and engine event to a handler
 * method. Most handlers run wrapped in RunGuarded, as do the first show and the close query. The
 * task list tasks_ is the shared state: edits, checks, editor dialogs and conversion progress
 * change it, then RefreshList or RowChanged redraws it and KeepQueue saves it, so that
 * RestoreLeftQueue can offer a list left by a session that ended abnormally. The preview goes
 * through transport_, which drives FFPlayer and says which buttons are enabled; conversions go
 * through CCAVC, whose callbacks BindEncoderEvents sets and DetachEncoderEvents clears before the
 * encoder is stopped. The constructor calls FormCreate, the first show calls FormShow once, and
 * closing goes through FormCloseQuery, which tears things down in a set order.
 */
#include "app/WinMain.h"

#include "app/Skins.h"
#include "app/WinSkins.h"
#include "app/WinTaskList.h"
#include "editors/WinAbout.h"
#include "editors/WinCrop.h"
#include "editors/WinFileInfo.h"
#include "editors/WinPreference.h"
#include "editors/WinTrim.h"
#include "editors/WinWaterMark.h"
#include "engine/Encoder.h"
#include "engine/EngineLoader.h"
#include "engine/Player.h"
#include "jobs/Concurrency.h"
#include "jobs/ConversionSession.h"
#include "jobs/OutputPath.h"
#include "jobs/QueueFile.h"
#include "jobs/QueueKeeper.h"
#include "jobs/Snapshot.h"
#include "jobs/TimeTexts.h"
#include "jobs/WinProgress.h"
#include "platform/Platform.h"
#include "platform/PowerOff.h"
#include "platform/Prompts.h"
#include "profiles/WinFormatList.h"
#include "profiles/WinSettings.h"
#include "settings/FormatFileInstall.h"
#include "settings/GlobalUnit.h"
#include "settings/HelpPages.h"
#include "settings/IniFile.h"
#include "widgets/WinEngineLibraries.h"
#include "widgets/WinErrorHandler.h"
#include "widgets/WinPlacement.h"
#include "widgets/WinPlayerView.h"
#include "widgets/WinResources.h"
#include "widgets/WinTrackBar.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace fw {

namespace {

// The window's client area below the menu bar; the controls keep the layout
// of the original design, whose coordinates counted from the top of a skinned
// title bar and menu (56 pixels above this area).
constexpr int kClientWidth = 770;
constexpr int kClientHeight = 424;
constexpr int kDesignTop = 56;
constexpr int kToolTop = 4;  // title bar + 3 + menu bar + 4, in design terms
constexpr int kToolHeight = 51;

// Only top is shifted, by kDesignTop; e.g. Design(7, 116, 484, 277) puts the task list at y = 60
// of the client area.
QRect Design(int left, int top, int width, int height) {
    return QRect(left, top - kDesignTop, width, height);
}

}  // namespace

// A file the preview cannot play leaves the preview stopped; the panel says why.
TfrmMain::TfrmMain(IPrompts& prompts, IPowerOff& powerOff, QWidget* parent)
    : QMainWindow(parent),
      prompts_(prompts),
      powerOff_(powerOff),
      FFPlayer(std::make_unique<engine::TFFPlayer>()),
      transport_(*FFPlayer, {.UnplayableLooksLike = TTransportState::Closed}),
      queueKeeper_(std::make_unique<TQueueKeeper>(platform::StateFolder())) {
    // transport_ is built from *FFPlayer in the initializer list, which works only because members
    // are initialized in declaration order and FFPlayer is declared before transport_.
    setObjectName("frmMain");
    InitWindowResources();
    // Being a member, the opener can be reassigned; the folder and address openings below call
    // through it, not the platform function directly.
    OpenDesktop = [](const QString& target) { return platform::OpenInDesktop(target); };
    // FormCreate uses prompts_ and FFPlayer, both already made by the initializer list.
    FormCreate();
}

TfrmMain::~TfrmMain() {
    FFPlayer.reset();  // its threads end before any control goes
    // The callbacks capture this, so they are cleared before StopTasks, when tasks may still end
    // and report.
    DetachEncoderEvents();
    // CCAVC is only made inside FormCreate, hence the check.
    if (CCAVC) CCAVC->StopTasks(true);
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    // The handler is unregistered only if it still points at this window's prompts, so a
    // registration made by someone else is left alone.
    if (app && app->ErrorPrompts() == &prompts_) app->SetErrorPrompts(nullptr);
}

// ---------------------------------------------------------------- creation

void TfrmMain::FormCreate() {
    // The scope comes first: GlobalObject(), used for the title just below, depends on it.
    global_ = std::make_unique<GlobalObjectScope>();
    QString installError;
    // A failed install does not stop creation; the message is kept and written to the log once
    // mmoLog exists.
    EnsureFormatFileInstalled(&installError);
    TApplication::SetTitle(GlobalObject().ProductName());

    const int skin = ReadSkinIndex();
    // The base style is set before any theme, so a stored index SkinOfIndex rejects leaves the
    // base style and currentSkin_ unchanged.
    SkinPalette(-1);  // the style every theme builds on
    if (SkinOfIndex(skin)) {
        ApplySkin(skin);
        currentSkin_ = skin;
    }
    InstallApplicationErrorHandler(&prompts_);

    // Made before BindEncoderEvents, which sets the encoder's callbacks and switches.
    CCAVC = std::make_unique<engine::TFFmpegEncoder>();
    // Controls before menus and bindings: the handlers and FFPlayer->OnLog use widgets such as
    // mmoLog made here.
    BuildControls();
    BuildMenus();
    BindEncoderEvents();
    // The main window draws nothing into the pictures, so its player runs
    // without the hook and saves the per-picture colour conversion.
    BindPlayerEvents(*FFPlayer, this);
    FFPlayer->OnLog = [this](const QString& line) {
        if (mmoLog) mmoLog->appendPlainText(line);
    };

    if (!installError.isEmpty()) mmoLog->appendPlainText(installError);
    // A missing engine leaves the window usable; its reason is logged, and Add and Play try
    // loading again.
    if (!EnsureEngineLibraries()) mmoLog->appendPlainText(engine::EngineLoadError());
}

// Every tool button shares one top and height in the client area; only left and width vary. It is
// parented to the central widget, which owns and deletes it.
QToolButton* TfrmMain::ToolButton(const char* name, const QString& caption, const QString& icon,
                                  int left, int width) {
    auto* b = new QToolButton(centralWidget());
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setGeometry(left, kToolTop, width, kToolHeight);
    return b;
}

void TfrmMain::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName("suiFrmMain");
    setCentralWidget(client);
    // A fixed client size, around which FormShow later fixes the window's size.
    client->setFixedSize(kClientWidth, kClientHeight);

    // ToolButton parents to centralWidget(), so these calls must follow setCentralWidget above.
    btnAdd = ToolButton("btnAdd", "&Add", ":/icons/add.png", 7, 73);
    btnRemove = ToolButton("btnRemove", "&Remove", ":/icons/remove.png", 81, 94);
    btnClear = ToolButton("btnClear", "&Clear", ":/icons/clear.png", 176, 78);
    BtnEdit = ToolButton("BtnEdit", "E&dit", ":/icons/edit.png", 255, 76);
    btnSettings = ToolButton("btnSettings", "Setti&ngs", ":/icons/settings.png", 332, 91);
    btnStart = ToolButton("btnStart", "&Start", ":/icons/start.png", 424, 75);
    btnExit = ToolButton("btnExit", "E&xit", ":/icons/exit.png", 500, 72);

    // The product's mark in the free space right of the tool buttons.
    auto* imgLogo = new QLabel(client);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setPixmap(QIcon(":/icons/framewright.png").pixmap(40, 40));
    imgLogo->setGeometry(586, kToolTop + 5, 40, 40);
    auto* lblProduct = new QLabel(client);
    lblProduct->setObjectName("lblProduct");
    lblProduct->setText("<b style='font-size:11pt'>Orvex Tarnwell</b><br>Video Converter");
    lblProduct->setGeometry(632, kToolTop + 5, 134, 42);

    // Wraps a handler so each signal runs it inside RunGuarded; fn is captured by value, so the
    // wrapper outlives this function.
    auto guarded = [](auto fn) { return [fn] { RunGuarded(fn); }; };
    connect(btnAdd, &QToolButton::clicked, this, guarded([this] { btnAddClick(); }));
    connect(btnRemove, &QToolButton::clicked, this, guarded([this] { btnRemoveClick(); }));
    connect(btnClear, &QToolButton::clicked, this, guarded([this] { btnClearClick(); }));
    connect(BtnEdit, &QToolButton::clicked, this, guarded([this] { BtnEditClick(); }));
    connect(btnStart, &QToolButton::clicked, this, guarded([this] { btnStartClick(); }));
    connect(btnSettings, &QToolButton::clicked, this, guarded([this] { btnSettingsClick(); }));
    connect(btnExit, &QToolButton::clicked, this, guarded([this] { btnExitClick(); }));

    // The task list.
    lvFiles = new TTaskListView(client);
    lvFiles->setGeometry(Design(7, 116, 484, 277));
    // The model is made over tasks_; RefreshList and RowChanged tell it when tasks_ changes.
    lvFilesModel = new TTaskItemModel(tasks_, lvFiles);
    lvFiles->setModel(lvFilesModel);
    // The tint is asked for at paint time, so a skin change shows at the next viewport repaint,
    // which SkinClick requests.
    lvFiles->OddRowTint = [this] { return OddRowColor(); };
    lvFiles->header()->hide();
    // Moving the view's current row is what sets tasks_'s selection; an invalid index, with no
    // current row, selects -1.
    connect(lvFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                tasks_.Select(current.isValid() ? current.row() : -1);
            });
    // row is captured by copy into the guarded call, so the handler gets the clicked row's number.
    connect(lvFiles, &TTaskListView::checkClicked, this,
            [this](int row) { RunGuarded([=, this] { lvFilesCheckClick(row); }); });
    connect(lvFiles, &TTaskListView::rightClicked, this,
            [this](const QPoint& pos) { RunGuarded([=, this] { lvFilesMouseDown(pos); }); });
    connect(lvFiles, &TTaskListView::rowDoubleClicked, this,
            guarded([this] { lvFilesDblClick(); }));
    connect(lvFiles, &TTaskListView::filesDropped, this,
            [this](const QStringList& files) { RunGuarded([=, this] { AddFiles(files); }); });

    // The preview area.
    suiGroupBox1 = new QGroupBox("Preview", client);
    suiGroupBox1->setObjectName("suiGroupBox1");
    suiGroupBox1->setGeometry(Design(495, 110, 268, 283));
    pan1 = new TPlayerView(suiGroupBox1);
    pan1->setObjectName("pan1");
    pan1->setGeometry(6, 20, 256, 183);
    pan1->setAutoFillBackground(true);
    QPalette panel = pan1->palette();
    panel.setColor(QPalette::Window, QColor(128, 128, 128));
    pan1->setPalette(panel);
    pan1->setFrameShape(QFrame::StyledPanel);
    pan1->SetIdlePicture(QIcon(":/icons/film.png").pixmap(48, 48));
    trcPreview = new TTrackBar(suiGroupBox1);
    trcPreview->setObjectName("trcPreview");
    trcPreview->setGeometry(6, 206, 256, 16);
    trcPreview->setEnabled(false);
    // trcPreviewMouseUp, which seeks to the bar's time, is what the bar calls back.
    BindSeekingBar(trcPreview, this, [this] { trcPreviewMouseUp(); });
    lblTime = new QLabel("00:00:00", suiGroupBox1);
    lblTime->setObjectName("lblTime");
    lblTime->setGeometry(8, 222, 100, 16);
    lblPTS = new QLabel("00:00:00", suiGroupBox1);
    lblPTS->setObjectName("lblPTS");
    lblPTS->setGeometry(160, 222, 100, 16);
    lblPTS->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Player buttons start disabled; ShowTransport sets them from transport_.Buttons() once
    // FormShow runs.
    auto playerButton = [&](const char* name, const QString& tip, const QString& icon, int left) {
        auto* b = MakePlayerButton(name, tip, icon, QRect(left, 240, 26, 24), suiGroupBox1);
        b->setEnabled(false);
        return b;
    };
    imgbtnPlay = playerButton("imgbtnPlay", "play", ":/icons/play.png", 6);
    imgbtnPAuse = playerButton("imgbtnPAuse", "pause", ":/icons/pause.png", 34);
    imgbtnStop = playerButton("imgbtnStop", "stop", ":/icons/stop.png", 62);
    imgbtnSnap = playerButton("imgbtnSnap", "capture image", ":/icons/snapshot.png", 90);
    connect(imgbtnPlay, &QToolButton::clicked, this, guarded([this] { imgbtnPlayClick(); }));
    connect(imgbtnPAuse, &QToolButton::clicked, this, guarded([this] { imgbtnPAuseClick(); }));
    connect(imgbtnStop, &QToolButton::clicked, this, guarded([this] { imgbtnStopClick(); }));
    connect(imgbtnSnap, &QToolButton::clicked, this, guarded([this] { imgbtnSnapClick(); }));
    // controls_ groups the transport's widgets so ShowTransport can set them all from one button
    // state.
    controls_ = {.Play = imgbtnPlay,
                 .Pause = imgbtnPAuse,
                 .Stop = imgbtnStop,
                 .Capture = imgbtnSnap,
                 .Bar = trcPreview};
    ckMute = new QCheckBox("Mute", suiGroupBox1);
    ckMute->setObjectName("ckMute");
    ckMute->setGeometry(196, 242, 66, 20);
    auto* lblVolume = new QLabel("Volume:", suiGroupBox1);
    lblVolume->setGeometry(8, 263, 56, 16);
    trcVolume = new TTrackBar(suiGroupBox1);
    trcVolume->setObjectName("trcVolume");
    trcVolume->setGeometry(64, 263, 198, 16);
    // 0..128 is also the range FormShow accepts for a stored volume; a stored value outside it
    // becomes 64 there.
    trcVolume->setRange(0, 128);
    trcVolume->setPageStep(2);
    trcVolume->setSingleStep(1);
    // valueChanged sets the player's volume at every step, while only leftReleased writes it to
    // the settings, so a drag stores one value.
    connect(trcVolume, &QSlider::valueChanged, this, guarded([this] { trcVolumeChange(); }));
    connect(trcVolume, &TTrackBar::leftReleased, this, guarded([this] { trcVolumeMouseUp(); }));
    connect(ckMute, &QCheckBox::clicked, this, guarded([this] { ckMuteClick(); }));

    // Output settings.
    suiGroupBox2 = new QGroupBox("Output Settings", client);
    suiGroupBox2->setObjectName("suiGroupBox2");
    suiGroupBox2->setGeometry(Design(7, 392, 484, 73));
    auto* lblFormat = new QLabel("Output Format:", suiGroupBox2);
    lblFormat->setGeometry(8, 18, 106, 22);
    formatDropDown = new TFormatDropDown(TFormatDropDown::Mode::MainWindow, suiGroupBox2, client);
    formatDropDown->SetBoxGeometry(QRect(116, 18, 278, 22));
    btnOptions = new QToolButton(suiGroupBox2);
    btnOptions->setObjectName("btnOptions");
    btnOptions->setText("Settings");
    btnOptions->setGeometry(400, 17, 76, 24);
    // This button and the Settings tool button open the same dialog.
    connect(btnOptions, &QToolButton::clicked, this, guarded([this] { btnSettingsClick(); }));
    auto* lblDirectory = new QLabel("Output Directory:", suiGroupBox2);
    lblDirectory->setGeometry(8, 45, 106, 22);
    edDirectory = new QLineEdit(suiGroupBox2);
    edDirectory->setObjectName("edDirectory");
    // Read-only: the folder changes only through Brows, and each textChanged then stores it as
    // OutPutDir.
    edDirectory->setReadOnly(true);
    edDirectory->setGeometry(116, 45, 200, 22);
    btnBrows = new QToolButton(suiGroupBox2);
    btnBrows->setObjectName("btnBrows");
    btnBrows->setText("Brows");
    btnBrows->setGeometry(322, 44, 74, 24);
    btnOpen = new QToolButton(suiGroupBox2);
    btnOpen->setObjectName("btnOpen");
    btnOpen->setText("Open");
    btnOpen->setGeometry(400, 44, 76, 24);
    connect(btnBrows, &QToolButton::clicked, this, guarded([this] { btnBrowsClick(); }));
    connect(btnOpen, &QToolButton::clicked, this, guarded([this] { btnOpenClick(); }));
    connect(edDirectory, &QLineEdit::textChanged, this, guarded([this] { edDirectoryChange(); }));

    SpeedButton1 = new QToolButton(client);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("Start");  // Alt+S is the tool button's
    SpeedButton1->setIcon(QIcon(":/icons/start.png"));
    SpeedButton1->setIconSize(QSize(32, 32));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Design(586, 411, ...) puts the large Start button at y = 355 of the client area, under the
    // preview group.
    SpeedButton1->setGeometry(Design(586, 411, 105, 59));
    QFont big = SpeedButton1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    SpeedButton1->setFont(big);
    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { btnStartClick(); }));

    mmoLog = new QPlainTextEdit(client);
    mmoLog->setObjectName("mmoLog");
    mmoLog->setReadOnly(true);
    // The log is made hidden and given no geometry; lines are still appended to it.
    mmoLog->hide();

    // Raised last so the drop-down's list draws above the controls made after it.
    formatDropDown->lst1->raise();
}

// A null handler leaves the action unconnected; otherwise the handler, copied into the lambda,
// runs inside RunGuarded. The object name is what the pop-up handlers find the action by.
QAction* TfrmMain::MenuItem(QMenu* menu, const char* name, const QString& caption,
                            const std::function<void()>& handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (handler) connect(a, &QAction::triggered, this, [handler] { RunGuarded(handler); });
    return a;
}

void TfrmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("suiMainMenu1");

    File1 = bar->addMenu("&File");
    File1->setObjectName("File1");
    MenuItem(File1, "Add1", "&Add", [this] { btnAddClick(); });
    MenuItem(File1, "Remove1", "&Remove", [this] { btnRemoveClick(); });
    MenuItem(File1, "Clear1", "&Clear", [this] { btnClearClick(); });
    MenuItem(File1, "Start1", "&Start", [this] { btnStartClick(); });
    File1->addSeparator();
    MenuItem(File1, "OpenQueue1", "&Open Queue...", [this] { OpenQueue1Click(); });
    MenuItem(File1, "SaveQueue1", "Save &Queue...", [this] { SaveQueue1Click(); });
    File1->addSeparator();
    // The item stays in the menu but hidden; the tool button and the Output Settings button open
    // the dialog.
    QAction* settings = MenuItem(File1, "Settings1", "Se&ttings", [this] { btnSettingsClick(); });
    settings->setVisible(false);
    MenuItem(File1, "Exit1", "&Exit", [this] { btnExitClick(); });

    Edit1 = bar->addMenu("&Edit");
    Edit1->setObjectName("Edit1");
    MenuItem(Edit1, "Crop1", "&Crop", [this] { Crop1Click(); });
    MenuItem(Edit1, "Trim1", "&Trim", [this] { Trim1Click(); });
    MenuItem(Edit1, "WaterMark1", "&Video Effect && Water Mark", [this] { WaterMark1Click(); });
    Edit1->addSeparator();
    MenuItem(Edit1, "CheckAll1", "Check &All", [this] { CheckAll1Click(); });
    MenuItem(Edit1, "UncheckAll1", "&Uncheck All", [this] { UncheckAll1Click(); });
    MenuItem(Edit1, "ReverseCheck1", "&Reverse Check", [this] { ReverseCheck1Click(); });
    Edit1->addSeparator();
    MenuItem(Edit1, "Check1", "C&heck", [this] { Check1Click(); });
    MenuItem(Edit1, "Uncheck1", "U&ncheck", [this] { Uncheck1Click(); });
    // Edit1Popup sets the row items' enabled state each time the menu is about to open, from the
    // selection at that moment.
    connect(Edit1, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { Edit1Popup(); }); });

    Tools1 = bar->addMenu("&Tools");
    Tools1->setObjectName("Tools1");
    MenuItem(Tools1, "Preference1", "&Preference", [this] { Preference1Click(); });
    Skin1 = Tools1->addMenu("&Skin");
    Skin1->setObjectName("Skin1");
    // One checkable item per theme in table order, so SkinItems[i] matches SkinThemes()[i] and the
    // index SkinClick stores.
    for (int i = 0; i < kSkinCount; ++i) {
        const TSkinTheme& t = SkinThemes()[size_t(i)];
        QAction* item = MenuItem(Skin1, t.MenuItem, t.Caption, [this, i] { SkinClick(i); });
        item->setCheckable(true);
        SkinItems.append(item);
    }
    connect(Skin1, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { Skin1Popup(); }); });

    Help1 = bar->addMenu("&Help");
    Help1->setObjectName("Help1");
    MenuItem(Help1, "Help2", "&Help", [this] { Help2Click(); });
    Help1->addSeparator();
    MenuItem(Help1, "WebSite1", "&Web Site", [this] { WebSite1Click(); });
    MenuItem(Help1, "SupportandContact1", "&Support and Contact",
             [this] { SupportandContact1Click(); });
    MenuItem(Help1, "About1", "&About", [this] { About1Click(); });

    suiPopupMenu1 = new QMenu(this);
    suiPopupMenu1->setObjectName("suiPopupMenu1");
    MenuItem(suiPopupMenu1, "PopCrop", "&Crop", [this] { Crop1Click(); });
    MenuItem(suiPopupMenu1, "PopTrim", "&Trim", [this] { Trim1Click(); });
    // The pop-up's effects item has its own handler, which calls the Edit menu's.
    MenuItem(suiPopupMenu1, "WaterMark2", "&Video Effect && Water Mark",
             [this] { WaterMark2Click(); });
    suiPopupMenu1->addSeparator();
    MenuItem(suiPopupMenu1, "PopAdd", "Add", [this] { btnAddClick(); });
    MenuItem(suiPopupMenu1, "PopRemove", "Remove", [this] { btnRemoveClick(); });
    MenuItem(suiPopupMenu1, "PopClear", "Clear", [this] { btnClearClick(); });
    MenuItem(suiPopupMenu1, "PopStart", "Start", [this] { btnStartClick(); });
    suiPopupMenu1->addSeparator();
    MenuItem(suiPopupMenu1, "PopVideoInfo", "Video Infomation", [this] { PopVideoInfoClick(); });
    connect(suiPopupMenu1, &QMenu::aboutToShow, this,
            [this] { RunGuarded([this] { suiPopupMenu1Popup(); }); });
}

void TfrmMain::BindEncoderEvents() {
    // This switch on is what asks the encoder for the pictures CCAVCPreviewBitmap receives.
    CCAVC->PreviewBitmap = true;
    CCAVC->OnProgress = [this](const engine::TProgressInfo& info) {
        RunGuarded([&] { CCAVCProgress(info); });
    };
    CCAVC->OnPreviewBitmap = [this](const engine::TPreviewInfo& info) {
        RunGuarded([&] { CCAVCPreviewBitmap(info); });
    };
    CCAVC->OnTerminate = [this](const engine::TTerminateInfo& info) {
        RunGuarded([&] { CCAVCTerminate(info); });
    };
    // Unlike the three callbacks above, the hook and the log line are passed straight through
    // without RunGuarded.
    CCAVC->OnCustomHook = [this](engine::THookInfo& info) { CCAVCCustomHook(info); };
    CCAVC->HookInBands = true;  // the conversion session works band by band
    CCAVC->HookScaled = true;   // and on frames scaled down to the output's size
    // CCAVCLog itself posts the line to the window's thread.
    CCAVC->OnLog = [this](const QString& line) { CCAVCLog(line); };
}

void TfrmMain::DetachEncoderEvents() {
    // Callable before the encoder is made and more than once: the destructor calls it even after
    // FormCloseQuery has.
    if (!CCAVC) return;
    CCAVC->OnCustomHook = nullptr;
    CCAVC->OnProgress = nullptr;
    CCAVC->OnPreviewBitmap = nullptr;
    CCAVC->OnTerminate = nullptr;
    CCAVC->OnLog = nullptr;
}

// ---------------------------------------------------------------- first show

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ keeps FormShow to the first show; later show events only run the base class's
    // handling.
    if (!shown_) {
        shown_ = true;
        RunGuarded([this] { FormShow(); });
    }
}

void TfrmMain::FormShow() {
    // SetFixedSize makes the window take its layout's size hint and forbids resizing; adjustSize
    // applies that before the window is centred.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CentreOnScreen(this);
    // Cleared here; PlayFromTheList sets it on an empty list and AddFiles uses it up.
    PlayAfterAdd = false;
    ShowTransport();
    previewPicture_ = QImage();

    // The repaired output folder is shown; the snapshot folder's key is repaired too, and its
    // result is not used.
    const QString outputDir = RepairFolderKey("OutPutDir");
    RepairFolderKey("SnapOutPutDir");
    {
        const QSignalBlocker quiet(edDirectory);  // showing the folder is not a change
        edDirectory->setText(outputDir);
    }
    // Cursor at 0 so a long path shows its start.
    edDirectory->setCursorPosition(0);
    QPalette p = edDirectory->palette();
    p.setColor(QPalette::Base, QColor(246, 247, 248));
    edDirectory->setPalette(p);

    const IniFile settings = SettingsIni();
    // Stored values are checked before use: a volume outside 0..128, e.g. 200, becomes 64, and a
    // mute other than 0 or 1 leaves the box as built. A missing key reads as 0.
    const int volume = settings.ReadInteger("settings", "volume", 0);
    {
        // Blocked so the load does not reach the player through valueChanged; the player is set
        // once, just below.
        const QSignalBlocker quiet(trcVolume);
        trcVolume->setRange(0, 128);
        trcVolume->setValue(volume < 0 || volume > 128 ? 64 : volume);
    }
    const int mute = settings.ReadInteger("settings", "mute", 0);
    if (mute == 0 || mute == 1) {
        const QSignalBlocker quiet(ckMute);
        ckMute->setChecked(mute == 1);
    }
    // The player takes the controls' final values, loaded or left as built.
    FFPlayer->AudioVolume = trcVolume->value();
    FFPlayer->Mute = ckMute->isChecked();

    lvFilesModel->SetStartColumns(true);
    RefreshList();
    // Once the window is up, so that the question shows over it.
    QTimer::singleShot(0, this, [this] { RunGuarded([this] { RestoreLeftQueue(); }); });
    GlobalObject().SetVersionText(TGlobalObject::BuildVersionText());
    setWindowTitle(GlobalObject().ProductName() + GlobalObject().VersionText());
    formatDropDown->BuildFormatList();
}

// ---------------------------------------------------------------- closing

void TfrmMain::closeEvent(QCloseEvent* event) {
    // ok starts false, so if FormCloseQuery does not return normally the close is ignored and the
    // window stays.
    bool ok = false;
    RunGuarded([&] { ok = FormCloseQuery(); });
    if (ok)
        event->accept();
    else
        event->ignore();
}

bool TfrmMain::FormCloseQuery() {
    // Once a close has been confirmed, later close events pass without asking again.
    if (closing_) return true;
    if (prompts_.MessageBox("Warning", "Do you really want to exit?", MsgIcon::Question,
                            MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    // Teardown order: the list's state is saved, the encoder's callbacks cleared before its tasks
    // stop, the preview closed, the queue kept as closed normally, and the global scope released
    // last.
    closing_ = true;
    formatDropDown->CloseList();
    formatDropDown->SaveFormatListState();
    DetachEncoderEvents();
    CCAVC->StopTasks(true);
    transport_.Close(false);
    queueKeeper_->Close();  // closed normally: nothing to restore next time
    previewPicture_ = QImage();
    run_ = TRunStart{};
    session_.reset();
    global_.reset();
    return true;
}

// ---------------------------------------------------------------- the task list

void TfrmMain::RefreshList() {
    // Reload rebuilds the model from tasks_; the header is shown, and its sections sized, only
    // when the model shows columns.
    lvFilesModel->Reload();
    lvFiles->header()->setVisible(lvFilesModel->ColumnsShown());
    if (lvFilesModel->ColumnsShown()) {
        const QList<int>& widths = TaskListModel::ColumnWidths();
        for (int c = 0; c < widths.size(); ++c) lvFiles->header()->resizeSection(c, widths[c]);
    }
    // tasks_'s selected row is made current again after the reload and scrolled into view; -1
    // skips this.
    const int selected = tasks_.Selected();
    if (selected >= 0) {
        const QModelIndex index = lvFilesModel->index(selected, 0);
        lvFiles->setCurrentIndex(index);
        lvFiles->scrollTo(index);
    }
    lvFiles->viewport()->update();
    // Every full refresh also saves the queue.
    KeepQueue();
}

// One row redrawn and the queue saved, for changes that keep the number of rows.
void TfrmMain::RowChanged(int row) {
    lvFilesModel->RowChanged(row);
    KeepQueue();
}

void TfrmMain::KeepQueue() {
    QString error;
    // A queue that cannot be kept is only logged; nothing else changes.
    if (!queueKeeper_->Keep(tasks_, &error) && mmoLog) mmoLog->appendPlainText(error);
}

// What a session that did not end normally left: offered back, rows already
// converted unchecked and rows whose source is gone marked.
void TfrmMain::RestoreLeftQueue() {
    // When Acquire fails this returns at once, skipping the KeepQueue at the end as well.
    if (!queueKeeper_->Acquire()) return;
    TQueue left;
    QString message;
    switch (queueKeeper_->TakeLeftOver(&left, &message)) {
        case TQueueKeeper::TLeft::Nothing:
            break;
        case TQueueKeeper::TLeft::Unreadable:
            prompts_.MessageBox("Warning", message, MsgIcon::Warning, MsgButtons::Ok);
            break;
        case TQueueKeeper::TLeft::Rows: {
            // Rows whose outcome is not Converted count as waiting; e.g. 5 rows of which 2 were
            // converted ask about "5 files, 3 not converted yet".
            int waiting = 0;
            for (const TTaskRow& r : left.Rows)
                waiting += r.Outcome != TRowOutcome::Converted ? 1 : 0;
            const qsizetype files = left.Rows.size();
            const QString question =
                QString(
                    "The last session ended without closing its task list (%1 %2, %3 not "
                    "converted yet).\nRestore it?")
                    .arg(files)
                    .arg(files == 1 ? "file" : "files")
                    .arg(waiting);
            if (prompts_.MessageBox("Warning", question, MsgIcon::Question, MsgButtons::YesNo) ==
                MsgResult::Yes)
                ShowQueueRows(left.Rows);
            break;
        }
    }
    // Kept whatever the outcome or answer, so from here on the keeper holds the list as it now is.
    KeepQueue();
}

// rows is taken by value because PrepareReopenedRows changes it before it replaces tasks_.
void TfrmMain::ShowQueueRows(QList<TTaskRow> rows) {
    PrepareReopenedRows(rows);
    // The preview stops before the rows it may be playing are replaced.
    imgbtnStopClick();
    ReplaceRows(tasks_, rows);
    // With no rows the run buttons are left as they were.
    lvFilesModel->SetStartColumns(!tasks_.IsEmpty());
    if (!tasks_.IsEmpty()) EnableRunButtons();
    RefreshList();
}

void TfrmMain::OpenQueue1Click() {
    // Only the first chosen file is read.
    const QStringList chosen = prompts_.OpenFiles(QueueFileFilter());
    if (chosen.isEmpty()) return;
    TQueue queue;
    QString error;
    if (!ReadQueueFile(chosen.first(), &queue, &error)) {
        prompts_.MessageBox("Warning", error, MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    // An empty list is replaced without asking; a non-empty one only after Yes, e.g. "Replace the
    // 4 files of the list with the 7 of the queue?".
    if (!tasks_.IsEmpty() &&
        prompts_.MessageBox("Warning",
                            QString("Replace the %1 files of the list with the %2 of the queue?")
                                .arg(tasks_.Count())
                                .arg(queue.Rows.size()),
                            MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    ShowQueueRows(queue.Rows);
}

void TfrmMain::SaveQueue1Click() {
    const QString path = prompts_.SaveFile(QueueFileFilter());
    if (path.isEmpty()) return;
    QString error;
    if (!WriteQueueFile(path, QueueOf(tasks_), &error))
        prompts_.MessageBox("Warning", error, MsgIcon::Warning, MsgButtons::Ok);
}

QString TfrmMain::QueueFileFilter() {
    return "Queue files (*.json);;All files (*)";
}

bool TfrmMain::HasSelectedRow() const {
    // Both tasks_'s selection and the view's selection model must hold a row; either alone is not
    // enough.
    return !tasks_.IsEmpty() && tasks_.Selected() >= 0 && lvFiles->selectionModel()->hasSelection();
}

QColor TfrmMain::OddRowColor() const {
    // Follows currentSkin_, so an index outside the table gets OddRowTint's grey.
    return ToColor(OddRowTint(currentSkin_));
}

QString TfrmMain::OpenDialogFilter() {
    return "FLV files (*.flv);;"
           "All media files (*.flv *.mp4 *.m4v *.mov *.avi *.wmv *.asf *.mkv *.webm *.mpg *.mpeg "
           "*.vob *.ts *.m2ts *.mts *.3gp *.3g2 *.dv *.ogv *.ogg *.mp3 *.aac *.m4a *.wma *.wav "
           "*.ac3 *.flac *.opus *.swf);;"
           "All files (*)";
}

void TfrmMain::btnAddClick() {
    // The engine libraries are loaded before the dialog opens, so a failed load shows no dialog.
    if (!engine::LoadEngineLibraries(platform::ExecutableFolder() + "LibAV")) return;
    const QStringList files = prompts_.OpenFiles(OpenDialogFilter());
    if (files.isEmpty()) return;
    AddFiles(files);
}

void TfrmMain::AddFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // Loaded here as well, since dropped files reach AddFiles without passing through btnAddClick.
    if (!engine::LoadEngineLibraries(platform::ExecutableFolder() + "LibAV")) return;
    // Only when files were added are the run buttons enabled; the list is refreshed either way.
    const int added = tasks_.AddFiles(paths, *CCAVC, prompts_);
    if (added > 0) {
        btnStart->setEnabled(true);
        btnClear->setEnabled(true);
        btnRemove->setEnabled(true);
    }
    RefreshList();
    lvFiles->setFocus();
    // The flag is used up on the first AddFiles with paths, and Play then runs only if the list
    // holds rows.
    if (PlayAfterAdd) {
        // Play was pressed on the empty list.
        PlayAfterAdd = false;
        if (!tasks_.IsEmpty()) imgbtnPlayClick();
    }
}

void TfrmMain::btnRemoveClick() {
    // The caption is taken before removal, to compare with the file the preview has open.
    if (tasks_.Selected() < 0 || !HasSelectedRow()) return;
    const QString removed = tasks_.Row(tasks_.Selected()).Caption;
    tasks_.RemoveSelected();
    if (tasks_.IsEmpty()) lvFilesModel->SetStartColumns(false);
    // The preview stops with the file it shows leaving the list.
    if (tasks_.IsEmpty() || removed == transport_.FileName()) ClosePreview();
    RefreshList();
    if (!tasks_.IsEmpty()) lvFiles->setFocus();
}

void TfrmMain::btnClearClick() {
    if (tasks_.IsEmpty()) return;
    // The encoder's tasks are cleared as well as the rows; the preview stops after the list has
    // been redrawn.
    CCAVC->ClearTasks();
    tasks_.Clear();
    lvFilesModel->SetStartColumns(false);
    RefreshList();
    imgbtnStopClick();
}

void TfrmMain::CheckAll1Click() {
    // Bulk check changes repaint the viewport and save the queue without reloading the model, as
    // the rows stay the same.
    tasks_.CheckAll();
    lvFiles->viewport()->update();
    KeepQueue();
}
void TfrmMain::UncheckAll1Click() {
    tasks_.UncheckAll();
    lvFiles->viewport()->update();
    KeepQueue();
}
void TfrmMain::ReverseCheck1Click() {
    tasks_.ReverseCheck();
    lvFiles->viewport()->update();
    KeepQueue();
}
void TfrmMain::Check1Click() {
    if (!HasSelectedRow()) return;
    // Only the selected row changes, so RowChanged redraws that one row.
    tasks_.CheckSelected();
    RowChanged(tasks_.Selected());
}
void TfrmMain::Uncheck1Click() {
    if (!HasSelectedRow()) return;
    tasks_.UncheckSelected();
    RowChanged(tasks_.Selected());
}

void TfrmMain::lvFilesCheckClick(int row) {
    // A row outside 0..Count()-1 is ignored; a valid one has its checked state flipped.
    if (row < 0 || row >= tasks_.Count()) return;
    tasks_.SetChecked(row, !tasks_.Row(row).Checked);
    RowChanged(row);
}

void TfrmMain::lvFilesMouseDown(const QPoint& globalPos) {
    // suiPopupMenu1Popup sets the items' enabled state before the menu shows.
    suiPopupMenu1->popup(globalPos);
}

// A double click plays the row clicked, even while another file is paused.
void TfrmMain::lvFilesDblClick() {
    if (!HasSelectedRow()) return;
    PlayFromTheList();
}

// ---------------------------------------------------------------- menus

void TfrmMain::Edit1Popup() {
    // All listed items share one switch: with no selected row even Check All is disabled.
    const bool e = HasSelectedRow();
    for (const char* name : {"CheckAll1", "UncheckAll1", "ReverseCheck1", "Check1", "Uncheck1",
                             "Crop1", "Trim1", "WaterMark1"})
        if (auto* a = Edit1->findChild<QAction*>(name)) a->setEnabled(e);
}

void TfrmMain::suiPopupMenu1Popup() {
    const bool e = HasSelectedRow();
    for (const char* name :
         {"PopRemove", "PopClear", "PopStart", "PopVideoInfo", "PopCrop", "PopTrim", "WaterMark2"})
        if (auto* a = suiPopupMenu1->findChild<QAction*>(name)) a->setEnabled(e);
    // Add is the one pop-up item that is always enabled.
    if (auto* a = suiPopupMenu1->findChild<QAction*>("PopAdd")) a->setEnabled(true);
}

void TfrmMain::BtnEditClick() {
    // The pop-up opens under the button's bottom-left corner, mapped to screen coordinates.
    suiPopupMenu1->popup(BtnEdit->mapToGlobal(QPoint(0, BtnEdit->height())));
}

void TfrmMain::btnExitClick() {
    // close() goes through closeEvent, so Exit asks the same question as any other close.
    close();
}

void TfrmMain::Skin1Popup() {
    // The check mark comes from the stored index; a value outside the items checks nothing.
    const int index = ReadSkinIndex();
    if (index >= 0 && index < SkinItems.size()) SkinItems[index]->setChecked(true);
}

void TfrmMain::SkinClick(int skinIndex) {
    if (skinIndex < 0 || skinIndex >= SkinItems.size()) return;
    // A checkable item flips itself before its handler runs: "already checked"
    // means it was checked before this click.
    QAction* item = SkinItems[skinIndex];
    // E.g. clicking the theme already in use: the flip leaves it unchecked, so it is checked again
    // and the theme is not applied again.
    if (!item->isChecked()) {
        item->setChecked(true);
        return;
    }
    ApplySkin(skinIndex);
    currentSkin_ = skinIndex;
    // The items share no exclusive group, so the others are unchecked here one by one.
    for (int i = 0; i < SkinItems.size(); ++i) SkinItems[i]->setChecked(i == skinIndex);
    lvFiles->viewport()->update();
    // Stored last; the write's result is not checked.
    WriteSkinIndex(skinIndex);
}

// ---------------------------------------------------------------- output folder

void TfrmMain::btnBrowsClick() {
    const QString chosen = prompts_.ChooseFolder(edDirectory->text());
    QString shown;
    // ApplyBrowsedFolder decides what to show; only Accepted and Replaced change the box, whose
    // textChanged then stores the folder.
    const BrowseOutcome outcome = ApplyBrowsedFolder(chosen, edDirectory->text(), prompts_, &shown);
    if (outcome == BrowseOutcome::Accepted || outcome == BrowseOutcome::Replaced) {
        edDirectory->setText(shown);
        edDirectory->setCursorPosition(0);
    }
}

void TfrmMain::btnOpenClick() {
    OpenOutputFolder(edDirectory->text(), OpenDesktop);
}

void TfrmMain::edDirectoryChange() {
    // A change made before the global scope exists, or after FormCloseQuery has released it, is
    // not stored.
    if (!GlobalObjectExists()) return;
    IniFile settings = SettingsIni();
    settings.WriteString("settings", "OutPutDir", edDirectory->text());
}

void TfrmMain::trcVolumeChange() {
    FFPlayer->AudioVolume = trcVolume->value();
}

void TfrmMain::trcVolumeMouseUp() {
    IniFile settings = SettingsIni();
    settings.WriteInteger("settings", "volume", trcVolume->value());
}

void TfrmMain::ckMuteClick() {
    // Mute takes effect and is stored on each click, as 1 or 0, the two values FormShow accepts.
    FFPlayer->Mute = ckMute->isChecked();
    IniFile settings = SettingsIni();
    settings.WriteInteger("settings", "mute", ckMute->isChecked() ? 1 : 0);
}

// The effects editor works on the selected row's record; a fresh one every
// time, with the preview stopped first.
void TfrmMain::WaterMark1Click() {
    if (!HasSelectedRow()) return;
    imgbtnStopClick();
    // The old dialog is destroyed before the new one is made, so at most one exists and it starts
    // from the current row's record.
    frmWaterMark_.reset();
    frmWaterMark_ =
        std::make_unique<TfrmWaterMark>(tasks_.Row(tasks_.Selected()).Record, prompts_, this);
    frmWaterMark_->OpenHelp = [this](const QString& address) { OpenAddress(address); };
    // Only an accepted dialog reloads the list.
    if (frmWaterMark_->exec() == QDialog::Accepted) RefreshList();
}

void TfrmMain::WaterMark2Click() {
    WaterMark1Click();
}

void TfrmMain::PopVideoInfoClick() {
    // Made once and reused; with no valid selected row it is shown for an empty file name.
    if (!frmFileInfo_) frmFileInfo_ = std::make_unique<TfrmFileInfo>(prompts_, this);
    const int row = tasks_.Selected();
    const bool has = !tasks_.IsEmpty() && row >= 0 && row < tasks_.Count();
    frmFileInfo_->ShowFor(has ? tasks_.Row(row).Record.SourceFile : QString());
}

// The editors work on the selected row's record (the first row when none is
// selected); the preview stops first, and the row shows what "Ok" stored.
void TfrmMain::Trim1Click() {
    imgbtnStopClick();
    // The trim dialog is kept between uses, while Crop1Click makes a new crop dialog each time.
    if (!frmTrim_) frmTrim_ = std::make_unique<TfrmTrim>(this);
    // The selection is noted before the editor runs, to tell afterwards whether it moved.
    const int before = tasks_.Selected();
    frmTrim_->ShowFor(tasks_);
    ShowEditedRow(before);
}

void TfrmMain::Crop1Click() {
    imgbtnStopClick();
    frmCrop_.reset();
    frmCrop_ = std::make_unique<TfrmCrop>(this);
    const int before = tasks_.Selected();
    frmCrop_->ShowFor(tasks_);
    ShowEditedRow(before);
}

// Chooses between a one-row redraw and a full refresh by whether the editor changed the selection.
void TfrmMain::ShowEditedRow(int selectedBefore) {
    const int row = tasks_.Selected();
    if (row < 0 || row >= tasks_.Count()) return;
    // Same row: only that row is redrawn; e.g. with nothing selected (-1) and the editor picking
    // row 0, the whole list is refreshed and focused.
    if (row == selectedBefore) {
        RowChanged(row);
    } else {
        RefreshList();  // the editor chose the first row
        lvFiles->setFocus();
    }
}

// ---------------------------------------------------------------- preview

void TfrmMain::ShowTransport() {
    controls_.Show(transport_.Buttons());
}

void TfrmMain::imgbtnPlayClick() {
    // A paused player continues where it was instead of opening the file again.
    if (PlayerPaused) {
        transport_.Continue();
        ShowTransport();
        return;
    }
    PlayFromTheList();
}

// The selected row from its start (the first row when none is selected;
// with an empty list the add-files dialog first).
void TfrmMain::PlayFromTheList() {
    // Without the engine nothing plays, and the reason goes to the log.
    if (!EnsureEngineLibraries()) {
        mmoLog->appendPlainText(engine::EngineLoadError());
        return;
    }
    // Recorded for FFPlayerFileOpen, which reads this panel's size.
    DisplayPanel = pan1;
    // An empty list opens the add dialog with PlayAfterAdd set, so AddFiles starts playback once
    // files arrive.
    if (tasks_.IsEmpty()) {
        PlayAfterAdd = true;
        btnAddClick();
        return;
    }
    // With no selected row, row 0 is selected and shown; the check that follows makes sure the
    // view took it before playing.
    if (!HasSelectedRow()) {
        tasks_.Select(0);
        RefreshList();
        lvFiles->setFocus();
    }
    if (HasSelectedRow()) PlaySelectedRow();
}

void TfrmMain::PlaySelectedRow() {
    // The previous file's picture is cleared before the open, whether or not it succeeds.
    pan1->ClearPicture();
    const QString file = tasks_.Row(tasks_.Selected()).Caption;
    if (transport_.Open(file, pan1)) {
        ShowTransport();
        return;
    }
    // Stopped, with nothing left of the file played before; the panel says why.
    const QString why = FFPlayer->LastError();
    ClosePreview();
    pan1->ShowMessage(CannotPlayLine(file, why));
}

void TfrmMain::imgbtnPAuseClick() {
    transport_.Pause();
    ShowTransport();
}

void TfrmMain::imgbtnStopClick() {
    // If PlayerStopped, returns at once without clearing the panel.
    if (PlayerStopped) return;
    ClosePreview();
}

void TfrmMain::ClosePreview() {
    // The player is closed, then the bar, times and buttons show stopped, then the panel is
    // blanked.
    transport_.Close(true);
    ShowStopped();
    pan1->ClearPicture();
}

// Stopped, or back at the start after the end: the bar and both times at 0.
void TfrmMain::ShowStopped() {
    RewindBar(trcPreview);
    ShowTransport();
    lblTime->setText("00:00:00");
    lblPTS->setText("00:00:00");
}

void TfrmMain::imgbtnSnapClick() {
    const QImage frame = FFPlayer->GrabCurrentFrame();
    // A zero-width frame means there is no picture to grab, and nothing is saved.
    if (frame.width() <= 0) return;
    // The full picture is made at the player's display size from a copy of the frame; the small
    // one is stretched to the panel's size.
    const QImage full = DisplayedPicture(frame.copy(), FFPlayer->DisplaySize());
    const QImage small = StretchedPicture(full, pan1->size());
    const QString folder = SnapshotFolder(prompts_);
    SaveSnapshot(full, small, folder, ReadSnapshotSwitches());
    // The folder is opened after saving, only when an opener is set.
    if (OpenDesktop) OpenDesktop(folder);
}

void TfrmMain::trcPreviewMouseUp() {
    // The bar's position is turned into a time against the duration FFPlayerFileOpen stored.
    transport_.SeekTo(BarTime(trcPreview, PreviewDuration));
}

void TfrmMain::FFPlayerFileOpen(int64_t duration, int frameWidth, int frameHeight, int& screenWidth,
                                int& screenHeight) {
    mmoLog->appendPlainText(FFPlayer->PlayerProber().ProbeInfoText());
    // duration is in microseconds; e.g. 90500000 logs as "duration: 90.50".
    mmoLog->appendPlainText(QString::asprintf("duration: %.2f, frame size: %dx%d",
                                              double(duration) / 1e6, frameWidth, frameHeight));
    // screenWidth and screenHeight are out-parameters; with no panel set they keep the values they
    // came in with.
    if (DisplayPanel) {
        // The panel's drawing area, in the pixels the picture is made of.
        const QSize area = DisplayPanel->ScreenSize();
        screenWidth = area.width();
        screenHeight = area.height();
    }
    // Kept for seeking and position updates; lblPTS shows the length rounded to the nearest
    // second.
    PreviewDuration = duration;
    lblPTS->setText(SecondsToClock(NearestSecond(duration)));
    PrepareBar(trcPreview, duration);
}

void TfrmMain::FFPlayerPosition(int64_t pts) {
    // After the end the window shows the stopped state; the player's report
    // of its rewind does not change that.
    if (PlayerStopped) return;
    lblTime->setText(MicrosToClock(pts));
    FollowPosition(trcPreview, pts, PreviewDuration);
}

// At the end the file stays open, paused at its start; the next Play opens it again.
void TfrmMain::FFPlayerState(engine::TPlayState state) {
    // The controls are reset to stopped only when StateReported returns true.
    if (transport_.StateReported(state)) ShowStopped();
}

// ---------------------------------------------------------------- help

QString TfrmMain::SupportAddress() {
    return DefaultSupportAddress();
}

// The addresses lead to the manual installed with the program unless the
// build names real pages; a manual that has gone missing is said so.
void TfrmMain::OpenAddress(const QString& address) {
    if (address.isEmpty()) {
        prompts_.MessageBox("Warning",
                            "The manual is not installed. It belongs in " +
                                ManualPageCandidates().join(" or ") + ".",
                            MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    if (OpenDesktop) OpenDesktop(address);
}

void TfrmMain::Help2Click() {
    OpenAddress(GlobalObject().HelpAddress());
}
void TfrmMain::WebSite1Click() {
    OpenAddress(GlobalObject().WebSiteAddress());
}
void TfrmMain::SupportandContact1Click() {
    OpenAddress(SupportAddress());
}

void TfrmMain::About1Click() {
    // Made once; its links go through OpenAddress, so a missing manual gets the same warning.
    if (!frmAbout_) {
        frmAbout_ = std::make_unique<TfrmAbout>(this);
        frmAbout_->OpenAddress = [this](const QString& a) { OpenAddress(a); };
    }
    frmAbout_->exec();
}

// ---------------------------------------------------------------- settings dialogs

// The three openers of the settings dialog. The dialog opens with this list's
// collapsed states; after its OK this list takes the dialog's states and shows
// the profile it stored.
void TfrmMain::btnSettingsClick() {
    formatDropDown->CloseList();
    formatDropDown->SaveFormatListState();
    if (!frmSettings_) frmSettings_ = std::make_unique<TfrmSettings>(prompts_, this);
    // Only OK rebuilds the list; Cancel leaves it as before.
    if (frmSettings_->exec() == QDialog::Accepted) formatDropDown->BuildFormatList();
}

void TfrmMain::Preference1Click() {
    if (!frmPreference_) {
        frmPreference_ = std::make_unique<TfrmPreference>(prompts_, this);
        // Gives false when no opener is set, without calling one.
        frmPreference_->OpenDesktop = [this](const QString& folder) {
            return OpenDesktop && OpenDesktop(folder);
        };
    }
    frmPreference_->exec();
}

// ---------------------------------------------------------------- a run

void TfrmMain::EnableRunButtons() {
    for (QToolButton* b : {btnAdd, btnRemove, btnClear, btnStart}) b->setEnabled(true);
}

void TfrmMain::btnStartClick() {
    formatDropDown->CloseList();
    // The preview stops only when at least one row is checked.
    if (tasks_.CheckedCount() > 0) imgbtnStopClick();
    // run_ keeps the run's result, including the map from encoder task indexes to rows that the
    // callbacks below use.
    run_ = StartRun(tasks_, *CCAVC, prompts_);
    RefreshList();
    // Refused rows are logged whether or not the run started.
    for (const auto& [row, reason] : run_.RefusedRows) LogFailure(row);
    for (const QString& line : run_.Warnings) mmoLog->appendPlainText("Warning: " + line);
    // When nothing started no session or progress window is made; with no refused rows, e.g.
    // nothing checked, it returns silently.
    if (!run_.Started) {
        // Every checked row was refused: say so, since no progress window follows.
        if (!run_.RefusedRows.isEmpty()) {
            QStringList lines;
            for (const auto& [row, reason] : run_.RefusedRows)
                lines << tasks_.Row(row).Caption + ": " + reason;
            prompts_.MessageBox("Warning", "No file could be converted:\n" + lines.join("\n"),
                                MsgIcon::Warning, MsgButtons::Ok);
        }
        return;
    }
    // The session is built before the progress window opens; CCAVCCustomHook reads it on the hook
    // thread.
    session_ = std::make_unique<TConversionSession>(tasks_, run_);
    previewPicture_ = QImage();

    if (!frmProgress_) {
        // Made once and given previewPicture_, which CCAVCPreviewBitmap updates with each picture
        // it accepts.
        frmProgress_ = std::make_unique<TfrmProgress>(*CCAVC, previewPicture_, this);
        frmProgress_->Prompts = &prompts_;
    }
    // How many tasks run at once is chosen from the stored setting, the run's loads and this
    // machine.
    const int simultaneous =
        ChooseSimultaneous(SimultaneousSetting(SettingsIni()), run_.Loads, ThisMachine());
    frmProgress_->PrepareBatch(run_.Durations, simultaneous);
    // exec runs a modal event loop, during which the encoder callbacks update the rows and the
    // progress window.
    frmProgress_->exec();
}

// Every task's row shows its own percentage; the labels and the preview
// follow the earliest running task.
void TfrmMain::CCAVCProgress(const engine::TProgressInfo& info) {
    // A task index missing from TaskToRow gives -1 and is dropped, as is a row no longer in the
    // list, or any report before a progress window exists.
    const int row = run_.TaskToRow.value(info.TaskIndex, -1);
    if (row < 0 || row >= tasks_.Count() || !frmProgress_) return;
    TBatchProgress& batch = frmProgress_->Batch();
    batch.Progress(info);
    tasks_.Row(row).Progress = ProgressColumnText(info);
    RowChanged(row);
    frmProgress_->ShowBatch();
    // Every task updates its row, but the labels follow one task only: the one EarliestRunning
    // names.
    if (info.TaskIndex != batch.EarliestRunning()) return;
    frmProgress_->lblTime->setText(SecondsText(info.CurrentTime));
    frmProgress_->lblLength->setText(SecondsText(info.TotalTime));
    frmProgress_->lblSize->setText(SizeKbText(info.OutputSize));
    frmProgress_->lblOutput->setText(ShortenedFileName(tasks_.Row(row).Caption));
    frmProgress_->lblOutput->setToolTip(tasks_.Row(row).Caption);
}

void TfrmMain::CCAVCPreviewBitmap(const engine::TPreviewInfo& info) {
    // Without a progress window every picture is taken.
    if (frmProgress_ && info.TaskIndex != frmProgress_->Batch().EarliestRunning()) return;
    // Empty pictures are skipped; a deep copy is kept rather than the image the engine passed.
    if (info.FrameBitmap.width() > 0 && info.FrameBitmap.height() > 0)
        previewPicture_ = info.FrameBitmap.copy();
}

void TfrmMain::CCAVCTerminate(const engine::TTerminateInfo& info) {
    // A TaskIndex below 0 marks the end of the whole batch; any other value is one task's end.
    if (info.TaskIndex < 0) {
        // The after-batch actions run once, after the last task has ended.
        const bool complete =
            frmProgress_ && CompletesBatch(frmProgress_->Batch().RanToItsEnd(), run_);
        // The run buttons come back and the encoder's tasks are cleared in either case; opening
        // the folder and powering off need a complete batch and their boxes checked.
        EnableRunButtons();
        CCAVC->ClearTasks();
        if (complete && frmProgress_->ckOpen->isChecked())
            OpenOutputFolder(edDirectory->text(), OpenDesktop);
        if (complete && frmProgress_->ckShutDown->isChecked()) powerOff_.PowerOff();
        if (frmProgress_) frmProgress_->CloseAfterRun();
        return;
    }
    const int row = run_.TaskToRow.value(info.TaskIndex, -1);
    if (row < 0 || row >= tasks_.Count()) return;
    // The row's end is recorded before the failure is logged and the row redrawn.
    ShowTaskEnd(info, run_, tasks_);
    if (info.Failed) LogFailure(row);  // the log tells why too
    RowChanged(row);
    if (frmProgress_) {
        frmProgress_->Batch().Ended(info);
        frmProgress_->ShowBatch();
    }
}

// Runs on the encoder's hook stage thread, never on the window's; the
// session's effects are fixed for the run.
void TfrmMain::CCAVCCustomHook(engine::THookInfo& info) {
    // With no session, none started or released at close, nothing is done to the frame here.
    if (session_) session_->Hook(info);
}

// Engine messages are queued to the window's thread, but a caller that turns
// that off would have them on the conversion threads; the log memo is written
// on the window's own thread either way.
// The log names the file, where the engine's own line only counts tasks.
void TfrmMain::LogFailure(int row) {
    // E.g. a row captioned clip.avi whose reason is "no codec" logs "clip.avi: failed: no codec".
    const TTaskRow& r = tasks_.Row(row);
    mmoLog->appendPlainText(QString("%1: failed: %2").arg(r.Caption, r.FailReason));
}

void TfrmMain::CCAVCLog(const QString& line) {
    // The line is copied into the lambda and appended when the window's event loop runs it, so a
    // line logged during a conversion shows once control returns there.
    QMetaObject::invokeMethod(
        this,
        [this, line] {
            if (mmoLog) mmoLog->appendPlainText(line);
        },
        Qt::QueuedConnection);
}

}  // namespace fw
