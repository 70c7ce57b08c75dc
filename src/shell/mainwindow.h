// frmMediaViewer: the one window of the viewer. It builds its controls, wires their events to the
// handlers and keeps the viewer state; the work itself lives in the subsystem libraries.
#pragma once

#include "track/showrecord.h"
#include "viewerstate.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QPushButton;
class QTimer;

namespace rira {

class Dialogs;
class MediaPlayer;
class Settings;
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

    // Fixation log.
    void WriteLogLine();
    void StartLog();
    void CloseLog();
    void onSaveLogClicked();
    void onFixationBackClicked();
    void onFixationNextClicked();
    void stepFixation(std::int16_t (*step)(std::int16_t));
    bool reportSave(const struct SaveResult& result);

    // Helpers.
    DecimalSeparator decimalSeparator() const;
    // Reads a box as a whole number; on failure names the box and its text in the status area.
    std::optional<std::int32_t> readWholeNumber(QLineEdit* box, const QString& boxName);
    std::optional<double> readNumber(QLineEdit* box, const QString& boxName);
    void setStatus(const QString& text);
    std::unique_ptr<QProgressDialog> makeProgress(const QString& label, int maximum);
    void refuse(const QString& text);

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
};

} // namespace rira
