/*
 * Builds the viewer's main window: lays the controls out at fixed places, makes the menus, joins
 * buttons and menu items to their handlers, and runs the load and unload steps. The constructor
 * calls the build steps in a set order, because later ones use the widgets, menus and log session
 * made before them, and ends with loadStep, which starts the timer. Closing or destroying the
 * window leads to unloadStep, which m_unloaded keeps to a single run. The number readers report
 * bad text in the status bar and return nothing, while refuse puts up a dialog.
 */
#include "mainwindow.h"

#include "appicon.h"
#include "candidatescontroller.h"
#include "folderdialogs.h"
#include "gazecontroller.h"
#include "log/logdocument.h"
#include "log/logsession.h"
#include "logwindow.h"
#include "seams/dialogs.h"
#include "textread.h"
#include "trackmapcontroller.h"
#include "video/mediaplayer.h"
#include "video/videoview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace rira {

namespace {

    // Places on the window are laid out in twips, 15 to the pixel.
    constexpr int kTwipsPerPixel = 15;
    // Rounds to the nearest pixel by adding 7 before the whole-number division: 550 twips give 557
    // / 15 = 37, where plain division would give 36.
    constexpr int px(int twips)
    {
        return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
    }

    // The client area comes to 847 by 688 pixels. buildControls fixes it at that size, so the
    // places given there never have to be rescaled.
    constexpr int kClientWidthTwips = 12705;
    constexpr int kClientHeightTwips = 10320;

    // The family the layout was drawn with, or the nearest sans-serif face this system has. That
    // face is narrow; a condensed face a little smaller keeps every caption inside its control.
    QFont layoutFont(double pointSize, bool bold)
    {
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setStyleHint(QFont::SansSerif);
        if (!QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))) {
            // Replaces the single family set above; Qt tries these names in order and takes the
            // first it can use.
            font.setFamilies({ QStringLiteral("Microsoft Sans Serif"),
                QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif") });
            // Only small text shrinks, and only with a substitute face: 8.25 points become 7.5,
            // while the 18-point captions keep their size.
            if (pointSize < 10)
                pointSize = pointSize * 7.5 / 8.25;
        }
        font.setPointSizeF(pointSize);
        font.setBold(bold);
        return font;
    }

    // All four values are in twips, and left and top count from the parent widget's corner.
    struct Place {
        int left, top, width, height;
    };

    void place(QWidget* w, Place p)
    {
        w->setGeometry(px(p.left), px(p.top), px(p.width), px(p.height));
    }

} // namespace

// m_dialogs refers to the object held by m_folderDialogs, so that object has to be made first and
// must live as long as the window. Whatever is shown through m_dialogs therefore passes through
// the folder-keeping wrapper, not straight to the caller's dialogs.
frmMediaViewer::frmMediaViewer(const ViewerServices& services, QWidget* parent)
    : QMainWindow(parent)
    , m_folderDialogs(std::make_unique<FolderKeepingDialogs>(services.dialogs, services.settings))
    , m_player(services.player)
    , m_dialogs(*m_folderDialogs)
    , m_settings(services.settings)
    , m_dataFolder(services.dataFolder)
{
    setObjectName(QStringLiteral("frmMediaViewer"));
    setWindowTitle(QString::fromLatin1(kWindowCaption));
    setWindowIcon(appIcon());
    setFont(layoutFont(8.25, false));
    // The order of these calls matters. Controls and menus come before wireEvents, which connects
    // them, and m_log must exist by then too, since the Save Log button is connected straight to
    // it.
    buildControls();
    buildMenus();
    buildLogActions();
    wireEvents();
    buildGpsTimeActions();
    buildKeys();
    buildComforts();
    // The eye tracker's data: menus, key, status line and the gaze over the picture.
    auto* gaze = new GazeController(
        { this, Picture1, mnuFile, mnuShowLog, mnuView, m_player, m_dialogs, m_settings });
    // The candidates pass: the gaze's fixations scored one by one (View > Candidates).
    new CandidatesController({ this, mnuView, m_dialogs, m_state, m_player, *m_log, *gaze, viewerMoves() });
    // Kept last: it restores the settings and starts the timer, whose ticks must find the controls
    // and connections in place.
    loadStep();
}

// Covers a window destroyed without a close event, so that the settings are still saved and the
// video and log still closed.
frmMediaViewer::~frmMediaViewer()
{
    if (!m_unloaded)
        unloadStep();
}

void frmMediaViewer::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setFixedSize(px(kClientWidthTwips), px(kClientHeightTwips));
    setCentralWidget(client);

    const QFont bigBold = layoutFont(18, true);

    // Writes the new widget into the member passed by reference; the client area is its Qt parent
    // and deletes it. The object name repeats the member's name, so a lookup by name breaks if
    // only one of the two is changed. The label and text box helpers below work the same way.
    auto button = [&](QPushButton*& b, const char* name, const char* caption, Place p) {
        b = new QPushButton(QString::fromLatin1(caption), client);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        place(b, p);
    };
    auto label = [&](QLabel*& l, const char* name, const char* caption, Place p) {
        l = new QLabel(QString::fromLatin1(caption), client);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(l, p);
    };
    auto textBox = [&](QLineEdit*& t, const char* name, const char* text, Place p) {
        t = new QLineEdit(QString::fromLatin1(text), client);
        t->setObjectName(QString::fromLatin1(name));
        place(t, p);
    };

    Picture1 = new VideoView(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFont(layoutFont(8.25, true));
    // Lets the picture take the focus by click as well as by Tab; without it the first entry of
    // the tab order below could not be reached by a click.
    Picture1->setFocusPolicy(Qt::StrongFocus);
    place(Picture1, { 0, 0, 9975, 7815 });

    // A child of the picture, so its place counts from the picture's corner and it moves and hides
    // with it.
    Label1 = new QLabel(Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->setWordWrap(true);
    place(Label1, { 840, 720, 4695, 2535 });
    Label1->hide();

    button(cmdVideo, "cmdVideo", "&Change Video", { 0, 7920, 1215, 375 });
    button(cmdPlay, "cmdPlay", "&Play", { 1200, 7920, 1215, 375 });
    button(cmdPause, "cmdPause", "P&ause", { 2400, 7920, 1215, 375 });
    button(cmdFrameBack, "cmdFrameBack", "<", { 3840, 7920, 375, 435 });
    button(cmdFrameForward, "cmdFrameForward", ">", { 4200, 7920, 375, 435 });
    cmdFrameBack->setFont(bigBold);
    cmdFrameForward->setFont(bigBold);
    cmdFrameBack->setToolTip(tr("One frame back"));
    cmdFrameForward->setToolTip(tr("One frame forward"));

    label(lblNFrames, "lblNFrames", "Length (Frames)", { 0, 8400, 1215, 255 });
    textBox(txtNFrames, "txtNFrames", "0", { 1200, 8400, 735, 285 });
    // Read-only rather than disabled, so the number can still be selected and copied.
    txtNFrames->setReadOnly(true);
    txtNFrames->setToolTip(QStringLiteral("Length of current video (read only)"));
    label(lblFrameStart, "lblFrameStart", "Start Frame:", { 2040, 8400, 855, 255 });
    textBox(txtFrameStart, "txtFrameStart", "0", { 3000, 8400, 735, 285 });
    txtFrameStart->setAlignment(Qt::AlignRight);
    label(lblCurrentFrame, "lblCurrentFrame", "Current Frame:", { 3840, 8400, 1215, 255 });
    textBox(txtCurrentFrame, "txtCurrentFrame", "", { 4920, 8400, 855, 285 });
    txtCurrentFrame->setReadOnly(true);
    txtCurrentFrame->setAlignment(Qt::AlignRight);
    button(cmdUpdateStart, "cmdUpdateStart", "Update Start", { 5880, 8400, 1215, 255 });

    button(cmdLoadData, "cmdLoadData", "&Load Data", { 120, 8760, 1215, 375 });
    label(Label2, "Label2", "Current Data File:", { 1440, 8880, 1335, 255 });
    textBox(txtCurrentData, "txtCurrentData", "none", { 2880, 8760, 2175, 375 });

    auto* box = new QFrame(client);
    box->setObjectName(QStringLiteral("boxDataLogging"));
    box->setFrameShape(QFrame::Box);
    box->setFrameShadow(QFrame::Plain);
    // The frame spans the area of the memo and logging controls. It is made before them, so they
    // stack above it, and it lets mouse events through, so it cannot take a click meant for
    // something else.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    place(box, { 8880, 9120, 3255, 1215 });
    boxDataLogging = box;

    label(lblCurrentLine, "lblCurrentLine", "File Line:", { 0, 9240, 975, 255 });
    textBox(txtDataLine, "txtDataLine", "", { 720, 9240, 975, 285 });
    label(lblRealLine, "lblRealLine", "(Real Line):", { 1800, 9240, 855, 255 });
    textBox(txtRealLine, "txtRealLine", "", { 2640, 9240, 975, 285 });
    button(cmdBackData, "cmdBackData", "Back", { 3720, 9240, 550, 295 });
    button(cmdNextData, "cmdNextData", "Next", { 4320, 9240, 550, 295 });
    button(cmdSyncData, "cmdSyncData", "Sync On", { 4920, 9240, 855, 295 });
    label(lblSignPost, "lblSignPost", "Select Sign Post:", { 5880, 9240, 1335, 255 });
    lstSignPost = new QComboBox(client);
    lstSignPost->setObjectName(QStringLiteral("lstSignPost"));
    lstSignPost->setEditable(false);
    place(lstSignPost, { 7200, 9240, 1575, 315 });
    label(lblMemo, "lblMemo", "Memo:", { 9000, 9240, 495, 255 });
    textBox(txtMemo, "txtMemo", "", { 9480, 9240, 2535, 285 });

    button(cmdLatSearch, "cmdLatSearch", "Lat", { 0, 9600, 495, 255 });
    textBox(txtLatitude, "txtLatitude", "", { 600, 9600, 1335, 285 });
    button(cmdLongSearch, "cmdLongSearch", "Long", { 2040, 9600, 615, 255 });
    textBox(txtLongitude, "txtLongitude", "", { 2760, 9600, 1335, 285 });
    button(cmdTimeSearch, "cmdTimeSearch", "Time", { 4200, 9600, 615, 255 });
    textBox(txtGPSTime, "txtGPSTime", "", { 4920, 9600, 1215, 285 });
    button(cmdDistance, "cmdDistance", "Distance", { 6240, 9600, 855, 255 });
    textBox(txtDistance, "txtDistance", "", { 7200, 9600, 1575, 285 });
    button(cmdRecordData, "cmdRecordData", "Log Data", { 9000, 9600, 975, 255 });
    label(lblFixation, "lblFixation", "Fixation:", { 10080, 9600, 615, 255 });
    textBox(txtFixation, "txtFixation", "1", { 10680, 9600, 375, 285 });
    button(cmdFixationBack, "cmdFixationBack", "<", { 11160, 9600, 375, 375 });
    button(cmdFixationNext, "cmdFixationNext", ">", { 11520, 9600, 375, 375 });
    cmdFixationBack->setFont(bigBold);
    cmdFixationNext->setFont(bigBold);
    label(lblLatitude, "lblLatitude", "Lat", { 1080, 9960, 255, 255 });
    button(cmdSaveDataLog, "cmdSaveDataLog", "Save Log", { 9000, 9960, 975, 255 });

    // Each label names the box beside it, for screen readers and Alt-key access.
    const std::vector<std::pair<QLabel*, QWidget*>> buddies {
        { lblNFrames, txtNFrames },
        { lblFrameStart, txtFrameStart },
        { lblCurrentFrame, txtCurrentFrame },
        { Label2, txtCurrentData },
        { lblCurrentLine, txtDataLine },
        { lblRealLine, txtRealLine },
        { lblSignPost, lstSignPost },
        { lblMemo, txtMemo },
        { lblFixation, txtFixation },
        { lblLatitude, txtLatitude },
    };
    for (const auto& [l, w] : buddies) {
        l->setBuddy(w);
        // text() returns a copy, so the label keeps its colon while the box is named without it:
        // "Start Frame:" gives "Start Frame".
        w->setAccessibleName(l->text().remove(QLatin1Char(':')).trimmed());
    }
    // These three boxes have a button beside them instead of a label, so there is no caption for
    // the loop above to take a name from.
    txtLongitude->setAccessibleName(QStringLiteral("Longitude"));
    txtGPSTime->setAccessibleName(QStringLiteral("GPS Time"));
    txtDistance->setAccessibleName(QStringLiteral("Distance"));

    // Start states: the track, distance and log buttons wait for the first track.
    for (QPushButton* b : { cmdBackData, cmdNextData, cmdSyncData, cmdLatSearch, cmdLongSearch, cmdTimeSearch,
             cmdDistance, cmdRecordData, cmdSaveDataLog })
        b->setEnabled(false);

    // Keyboard order of the layout's tab indexes.
    const std::vector<QWidget*> tabOrder {
        Picture1,
        txtRealLine,
        cmdTimeSearch,
        cmdLongSearch,
        cmdLatSearch,
        txtGPSTime,
        cmdSyncData,
        cmdNextData,
        cmdBackData,
        txtDataLine,
        txtLongitude,
        txtLatitude,
        txtCurrentData,
        cmdLoadData,
        cmdFrameForward,
        cmdFrameBack,
        txtCurrentFrame,
        txtFrameStart,
        txtNFrames,
        cmdVideo,
        cmdPause,
        cmdPlay,
        cmdDistance,
        txtDistance,
        cmdUpdateStart,
        lstSignPost,
        cmdRecordData,
        txtMemo,
        txtFixation,
        cmdFixationBack,
        cmdFixationNext,
        cmdSaveDataLog,
    };
    // Each call puts the second widget straight after the first, so the pairs must be set from
    // front to back for the chain to hold. Counting starts at 1 because the first entry has none
    // before it.
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Ticks every five seconds, but only once loadStep starts it; until then no tick can reach a
    // half-built window.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);

    statusBar()->setObjectName(QStringLiteral("statusArea"));
    statusBar()->setSizeGripEnabled(true);
}

void frmMediaViewer::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Keeps the menu bar inside the window on desktops that would otherwise move it to a shared
    // bar at the top of the screen.
    bar->setNativeMenuBar(false);

    mnuFile = bar->addMenu(tr("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    cvf = mnuFile->addAction(tr("&Choose Video File..."));
    cvf->setObjectName(QStringLiteral("cvf"));
    mnuShowLog = mnuFile->addAction(tr("Show Fixation &Log"));
    mnuShowLog->setObjectName(QStringLiteral("mnuShowLog"));
    mnuShowLog->setEnabled(false);
    QAction* separator = mnuFile->addSeparator();
    separator->setObjectName(QStringLiteral("mnuSeperator"));
    mnuExit = mnuFile->addAction(tr("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));

    mnuEdit = bar->addMenu(tr("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuView = bar->addMenu(tr("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    // Made here because it needs mnuView, and before the Sync menu is added to the bar. The window
    // is passed in first, and the controller shares the window's settings and state.
    m_trackMap = new TrackMapController(this, mnuView, m_settings, m_state, viewerMoves());
    mnuSync = bar->addMenu(tr("&Sync"));
    mnuSync->setObjectName(QStringLiteral("mnuSync"));
    mnuPlayback = bar->addMenu(tr("&Playback"));
    mnuPlayback->setObjectName(QStringLiteral("mnuPlayback"));
    buildPlaybackMenu();

    mnuHelp = bar->addMenu(tr("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAVIView = mnuHelp->addAction(tr("&About..."));
    mnuAVIView->setObjectName(QStringLiteral("mnuAVIView"));

    // A top-level item with no items: it only shows which video is chosen.
    filelabel = bar->addAction(QString::fromLatin1(kNoVideoCaption));
    filelabel->setObjectName(QStringLiteral("filelabel"));
}

void frmMediaViewer::wireEvents()
{
    connect(mnuAVIView, &QAction::triggered, this, &frmMediaViewer::onAbout);
    connect(mnuExit, &QAction::triggered, this, &frmMediaViewer::onExit);
    // Goes through the button instead of calling the handler, so the menu item does what the
    // button does, and does nothing while the button is disabled.
    connect(cvf, &QAction::triggered, cmdVideo, &QPushButton::click);
    connect(mnuShowLog, &QAction::triggered, this, [this] {
        // Asked for by the analyst, who goes there.
        showLogWindow();
        m_logWindow->activateWindow();
    });

    connect(cmdLoadData, &QPushButton::clicked, this, &frmMediaViewer::onLoadDataClicked);
    connect(cmdBackData, &QPushButton::clicked, this, &frmMediaViewer::onBackClicked);
    connect(cmdNextData, &QPushButton::clicked, this, &frmMediaViewer::onNextClicked);
    connect(cmdLatSearch, &QPushButton::clicked, this, &frmMediaViewer::onLatSearchClicked);
    connect(cmdLongSearch, &QPushButton::clicked, this, &frmMediaViewer::onLongSearchClicked);
    connect(cmdTimeSearch, &QPushButton::clicked, this, &frmMediaViewer::onTimeSearchClicked);

    // activated is sent only when the user picks an entry, so filling or changing the list from
    // code does not run the handler.
    connect(lstSignPost, &QComboBox::activated, this, &frmMediaViewer::onSignPostChosen);
    connect(cmdDistance, &QPushButton::clicked, this, &frmMediaViewer::onDistanceClicked);

    connect(cmdVideo, &QPushButton::clicked, this, &frmMediaViewer::onChangeVideoClicked);
    connect(cmdPlay, &QPushButton::clicked, this, &frmMediaViewer::onPlayClicked);
    connect(cmdPause, &QPushButton::clicked, this, &frmMediaViewer::onPauseClicked);
    connect(cmdFrameBack, &QPushButton::clicked, this, &frmMediaViewer::onFrameBackClicked);
    connect(cmdFrameForward, &QPushButton::clicked, this, &frmMediaViewer::onFrameForwardClicked);
    connect(cmdUpdateStart, &QPushButton::clicked, this, &frmMediaViewer::onUpdateStartClicked);
    connect(Timer1, &QTimer::timeout, this, &frmMediaViewer::onTimerTick);
    // The player comes from the caller's services and may outlast the window; with the window as
    // receiver, Qt drops the connection when the window is destroyed.
    connect(&m_player, &MediaPlayer::PositionReport, this, &frmMediaViewer::onPositionReport);

    connect(cmdSyncData, &QPushButton::clicked, this, &frmMediaViewer::onSyncClicked);

    connect(cmdRecordData, &QPushButton::clicked, this, &frmMediaViewer::WriteLogLine);
    // Connected to the session itself with no handler between, so the LogSession object in m_log
    // must stay the same one; replacing it would leave the button connected to nothing.
    connect(cmdSaveDataLog, &QPushButton::clicked, m_log.get(), &LogSession::save);
    connect(cmdFixationBack, &QPushButton::clicked, this, &frmMediaViewer::onFixationBackClicked);
    connect(cmdFixationNext, &QPushButton::clicked, this, &frmMediaViewer::onFixationNextClicked);
}

// Brings the finished window to its starting state. The move to the screen's corner has to come
// before restoreSettings, or it would undo a restored position.
void frmMediaViewer::loadStep()
{
    m_player.ConfigurePlayer();

    Label1->setText(QStringLiteral("Video output is in the Video window. To turn this option off, do the "
                                   "following:\n\n1. Stop any playing video.\n2. Choose the 'Play in "
                                   "Seperate Window' option in the File menu."));

    // The screen's top-left corner, outer edges.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    else
        move(0, 0);
    // Where the window stood when the viewer last closed, if it did.
    restoreSettings();

    // The box is built empty; from here on it holds a number that can be parsed.
    txtCurrentFrame->setText(QStringLiteral("0"));
    m_state.resetForLoad();

    fillSignPosts();

    // Started after the state is reset and the sign posts are filled, so the first tick comes five
    // seconds after the window is ready.
    Timer1->start();
}

// Reached from closeEvent and from the destructor, both of which check m_unloaded first; a new
// caller has to do the same.
void frmMediaViewer::unloadStep()
{
    // Set before the work, so that a second close arriving while the steps below run does not
    // start them again.
    m_unloaded = true;
    saveSettings();
    m_player.CloseVideo();
    m_log->close();
}

// The close is always accepted: nothing in the unload step can call it off. A second close event
// skips that step but still emits closed, so listeners must bear hearing it more than once.
void frmMediaViewer::closeEvent(QCloseEvent* event)
{
    if (!m_unloaded)
        unloadStep();
    event->accept();
    emit closed();
}

void frmMediaViewer::onAbout()
{
    m_dialogs.message(this, QStringLiteral("About Riradurid"),
        QStringLiteral("Riradurid\n\n\nScores eye fixations against a test-track drive: its video, its GPS "
                       "track and a fixation log."),
        Dialogs::Icon::Information);
}

void frmMediaViewer::onExit()
{
    // Exit leaves through the unload step like the close box, so an open log is saved.
    close();
}

// Takes the mark from the window's own locale, asked afresh on each call, so a change of locale
// counts from the next number read. toStdString gives UTF-8, which fromUtf8 expects.
DecimalSeparator frmMediaViewer::decimalSeparator() const
{
    return DecimalSeparator::fromUtf8(locale().decimalPoint().toStdString());
}

// An empty result means the user has already been told in the status bar, so the caller only has
// to stop. The text in the box is left as typed, ready to be corrected.
std::optional<std::int32_t> frmMediaViewer::readWholeNumber(QLineEdit* box, const QString& boxName)
{
    if (auto value = readInt32(box->text(), decimalSeparator()))
        return value;
    setStatus(tr("%1: \"%2\" is not a whole number; nothing was changed.").arg(boxName, box->text()));
    return std::nullopt;
}

// The same contract as readWholeNumber, for values that may have a fraction; the text is parsed
// with the locale's decimal mark.
std::optional<double> frmMediaViewer::readNumber(QLineEdit* box, const QString& boxName)
{
    if (auto value = readDouble(box->text(), decimalSeparator()))
        return value;
    setStatus(tr("%1: \"%2\" is not a number; nothing was changed.").arg(boxName, box->text()));
    return std::nullopt;
}

// The caller owns the dialog through the returned pointer, although the window is also its Qt
// parent; letting the pointer go closes it. The range runs from 0 to maximum.
std::unique_ptr<QProgressDialog> frmMediaViewer::makeProgress(const QString& label, int maximum)
{
    // Shown only when the work lasts long enough to notice, so a short one never flashes it.
    auto progress = std::make_unique<QProgressDialog>(label, tr("Cancel"), 0, maximum, this);
    progress->setWindowTitle(QString::fromLatin1(kAppTitle));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(400);
    // Without this the dialog would reset and hide itself on reaching the maximum; now it stays
    // until the caller lets it go or the user cancels.
    progress->setAutoReset(false);
    // Starts the clock for the minimum duration. On a modal dialog setValue also processes events,
    // which is how Cancel gets through during the work, so callers must expect other handlers to
    // run inside their setValue calls.
    progress->setValue(0);
    return progress;
}

void frmMediaViewer::setStatus(const QString& text)
{
    // Given no timeout, the text stays until another message replaces it or the bar is cleared.
    statusBar()->showMessage(text);
}

// For refusals the user must not miss: a warning dialog, where setStatus only leaves a line at the
// foot of the window.
void frmMediaViewer::refuse(const QString& text)
{
    m_dialogs.message(this, QString::fromLatin1(kAppTitle), text, Dialogs::Icon::Warning);
}

} // namespace rira
