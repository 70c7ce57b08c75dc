// frmMediaViewer: the one window of the viewer. It builds its controls, wires their events to the
// handlers and keeps the viewer state; the work itself lives in the subsystem libraries.
#pragma once

#include "track/showrecord.h"
#include "viewermoves.h"
#include "viewerstate.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QDialog;
class QEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QPushButton;
class QTimer;

namespace rira {

class Dialogs;
class LogSession;
class LogWindow;
class MediaPlayer;
class Settings;
class MeasuresController;
class TrackMapController;
class VideoView;
struct TrackTimesResult;

// What the window takes from outside: the program passes the real ones, tests their stand-ins.
struct ViewerServices {
    MediaPlayer& player;
    Dialogs& dialogs;
    Settings& settings;
    // The user's data folder (recovery journals and other files the viewer keeps for itself).
    QString dataFolder;
};

inline constexpr char kAppTitle[] = "Riradurid";
inline constexpr char kWindowCaption[] = "Riradurid - Rovorivized Track - July 2002";
inline constexpr char kNoVideoCaption[] = "Current Video: none";

class frmMediaViewer : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMediaViewer(const ViewerServices& services, QWidget* parent = nullptr);
    ~frmMediaViewer() override;

    // The same as choosing the file in the open dialog of Change Video / Load Data.
    bool openVideoFile(const QString& path);
    bool loadTrackFile(const QString& path);

    const ViewerState& state() const { return m_state; }

    // Offers back the fixation logs of viewers that ended without closing them (a crash, a power
    // cut), one after the other. The program calls it once the window is up.
    void offerRecovery();
    // The desktop session ends or the program is told to stop: saves the log as Exit does, but asks
    // nothing; a log that cannot be saved keeps its recovery journal for the next start.
    void endSession();

signals:
    // The unload step has run; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Building and the load / unload steps.
    void buildControls();
    void buildMenus();
    void wireEvents();
    void loadStep();
    void unloadStep();
    void onAbout();
    void onExit();

    // Track: load, show, navigation, search.
    void onLoadDataClicked();
    void ShowRecord(std::int32_t line, ShowRecordMode mode);
    void onBackClicked();
    void onNextClicked();
    void onLatSearchClicked();
    void onLongSearchClicked();
    void onTimeSearchClicked();

    // Sign posts and distance.
    void fillSignPosts();
    void onSignPostChosen();
    void onDistanceClicked();

    // Video.
    void onChangeVideoClicked();
    void onPlayClicked();
    void onPauseClicked();
    void onFrameBackClicked();
    void onFrameForwardClicked();
    void onUpdateStartClicked();
    void onTimerTick();
    void onPositionReport();

    // Playback speed and sound (mainwindow_playback.cpp).
    void buildPlaybackMenu();
    void setSpeed(double factor);
    void stepSpeed(int direction);
    void onMuteToggled(bool muted);
    void changeVolume(int delta);
    void showPlaybackState();

    // Synchronization.
    void onSyncClicked();
    void FollowVideoFrame();

    // Following by the GPS clock, and finding a record by its GPS time (mainwindow_sync.cpp).
    void buildGpsTimeActions();
    void onFollowGpsTimeToggled(bool on);
    void onFindGpsTimeTriggered();
    void onTrackLoadedForGpsTime();
    bool acceptTrackTimes();
    std::int32_t followedLine(std::int32_t frame);
    const TrackTimesResult& trackTimes();
    void showGpsFollowStatus(const QString& text);

    // Fixation log (mainwindow_log.cpp): the controls wired to the log session.
    void buildLogActions();
    void WriteLogLine();
    void onEndFixation();
    void onLogOpenChanged(bool open);
    void updateLogActions();
    void showLogWindow();
    void onFixationBackClicked();
    void onFixationNextClicked();
    void stepFixation(std::int16_t (*step)(std::int16_t));
    // Keep CSV Beside Log and Continue Log (mainwindow_continue.cpp).
    void buildContinueActions();
    void continueLog();

    // What the panels (track map, sign report, comparison) may ask of the viewer.
    ViewerMoves viewerMoves();

    // Helpers.
    DecimalSeparator decimalSeparator() const;
    // Reads a box as a whole number; on failure names the box and its text in the status area.
    std::optional<std::int32_t> readWholeNumber(QLineEdit* box, const QString& boxName);
    std::optional<double> readNumber(QLineEdit* box, const QString& boxName);
    void setStatus(const QString& text);
    std::unique_ptr<QProgressDialog> makeProgress(const QString& label, int maximum);
    void refuse(const QString& text);

    // Keys (mainwindow_keys.cpp): the commands on the menus with their keys, where the keys act,
    // frame steps that add up, Go to Frame, the Keyboard Shortcuts window.
    void buildKeys();
    bool filterKeys(QObject* watched, QEvent* event);
    void onPlayPauseKey();
    void stepFrames(std::int32_t delta);
    void showFrame(std::int32_t frame);
    void askFrame(std::int32_t from, std::int32_t frame);
    void noteShownFrame(std::int32_t shown);
    std::optional<std::int32_t> frameToStepFrom();
    void onGoToFrame();

    // What the viewer remembers between runs, the recent files, the position in the status bar
    // (mainwindow_settings.cpp).
    void buildComforts();
    void restoreSettings();
    void saveSettings();
    void videoOpened(const QString& path);
    void trackLoaded(const QString& path);
    void rebuildRecentMenus();
    void openRecent(bool video, const QString& path);
    void updatePositionText();

    // Files dropped on the window (mainwindow_drop.cpp).
    bool filterDrop(QObject* watched, QEvent* event);
    void openDropped(const QStringList& paths);

    // The dialogs as given, wrapped so that each file dialog starts where it was last used.
    std::unique_ptr<Dialogs> m_folderDialogs;
    MediaPlayer& m_player;
    Dialogs& m_dialogs;
    Settings& m_settings;
    QString m_dataFolder;
    ViewerState m_state;
    bool m_unloaded = false;
    bool m_loading = false; // a track load or a video open is under way (input is held off)

    // Controls, named as the window's layout names them.
    VideoView* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdVideo = nullptr;
    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdFrameBack = nullptr;
    QPushButton* cmdFrameForward = nullptr;
    QLabel* lblNFrames = nullptr;
    QLineEdit* txtNFrames = nullptr;
    QLabel* lblFrameStart = nullptr;
    QLineEdit* txtFrameStart = nullptr;
    QLabel* lblCurrentFrame = nullptr;
    QLineEdit* txtCurrentFrame = nullptr;
    QPushButton* cmdUpdateStart = nullptr;
    QPushButton* cmdLoadData = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtCurrentData = nullptr;
    QWidget* boxDataLogging = nullptr;
    QLabel* lblCurrentLine = nullptr;
    QLineEdit* txtDataLine = nullptr;
    QLabel* lblRealLine = nullptr;
    QLineEdit* txtRealLine = nullptr;
    QPushButton* cmdBackData = nullptr;
    QPushButton* cmdNextData = nullptr;
    QPushButton* cmdSyncData = nullptr;
    QLabel* lblSignPost = nullptr;
    QComboBox* lstSignPost = nullptr;
    QLabel* lblMemo = nullptr;
    QLineEdit* txtMemo = nullptr;
    QPushButton* cmdLatSearch = nullptr;
    QLineEdit* txtLatitude = nullptr;
    QPushButton* cmdLongSearch = nullptr;
    QLineEdit* txtLongitude = nullptr;
    QPushButton* cmdTimeSearch = nullptr;
    QLineEdit* txtGPSTime = nullptr;
    QPushButton* cmdDistance = nullptr;
    QLineEdit* txtDistance = nullptr;
    QPushButton* cmdRecordData = nullptr;
    QLabel* lblFixation = nullptr;
    QLineEdit* txtFixation = nullptr;
    QPushButton* cmdFixationBack = nullptr;
    QPushButton* cmdFixationNext = nullptr;
    QLabel* lblLatitude = nullptr;
    QPushButton* cmdSaveDataLog = nullptr;
    QTimer* Timer1 = nullptr;

    QAction* cvf = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuAVIView = nullptr;
    QAction* mnuShowLog = nullptr;
    QAction* filelabel = nullptr;
    QAction* mnuFollowGpsTime = nullptr;
    QAction* mnuFindGpsTime = nullptr;
    QLabel* lblGpsFollow = nullptr;
    std::shared_ptr<const TrackTimesResult> m_trackTimes; // of the loaded track, read when first needed

    // Menus beside File and Help; each feature adds its actions (and their keys) to one of them.
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuSync = nullptr;
    QMenu* mnuPlayback = nullptr;
    QMenu* mnuHelp = nullptr;

    // Playback speed and sound.
    class QActionGroup* grpSpeed = nullptr;
    QAction* mnuSlower = nullptr;
    QAction* mnuFaster = nullptr;
    QAction* mnuMute = nullptr;
    QAction* mnuVolumeDown = nullptr;
    QAction* mnuVolumeUp = nullptr;
    QLabel* lblPlayback = nullptr;
    int m_volume = 100; // percent

    // The fixation log: its session (the log's whole life) and the window that shows its document.
    QAction* mnuUndoLogLine = nullptr;
    QAction* mnuRedoLogLine = nullptr;
    QAction* mnuExportCsv = nullptr;
    QAction* mnuContinueLog = nullptr;
    QAction* mnuKeepCsvBeside = nullptr;
    std::unique_ptr<LogSession> m_log;
    std::unique_ptr<LogWindow> m_logWindow; // goes before the session whose document it shows
    QLabel* m_journalWarning = nullptr; // shown while logged lines are not yet safe on disk

    TrackMapController* m_trackMap = nullptr; // View > Track Map
    MeasuresController* m_measures = nullptr; // View > Sign Report, File > Compare With Log

    QMenu* mnuTrack = nullptr;
    QMenu* mnuRecentVideos = nullptr;
    QMenu* mnuRecentTracks = nullptr;

    // The frame the last step or jump asked for until a report shows it: quick steps count on from
    // it rather than from the box that the next report refreshes. The run of steps began on
    // m_askedFromFrame; a report outside the two means the video is somewhere else now.
    std::optional<std::int32_t> m_askedFrame;
    std::int32_t m_askedFromFrame = 0;
    // Each command whose key presses a button, with that button (the command is enabled with it).
    std::vector<std::pair<QAbstractButton*, QAction*>> m_buttonKeys;
    QAction* mnuPlayPause = nullptr;
    // The commands whose Ctrl keys act from the log window too.
    std::vector<QAction*> m_logWindowKeys;
    QLabel* lblPosition = nullptr;
    class ShortcutsWindow* m_shortcutsWindow = nullptr; // made at its first opening
    // Sees the application's key and drop events for this window; goes first when the window does.
    std::unique_ptr<QObject> m_eventHook;
};

} // namespace rira
