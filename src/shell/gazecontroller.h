// The eye tracker's data in the window: File > Open Eye-Tracking Data, View > Show Gaze (key G),
// View > Fixation Detection, the offset between the tracker's clock and the video, the gaze drawn
// over the picture and its line in the status bar. The window creates it and hands it its parts;
// the work is in the gaze library.
#pragma once

#include "gaze/fixationdetection.h"
#include "gaze/gazeatframe.h"
#include "gaze/gazedata.h"
#include "gaze/gazeread.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QWidget;

namespace rira {

class Dialogs;
class MediaPlayer;
class Settings;
class VideoView;

// A recording read from a file or folder, or why it could not be: the message names the file,
// line and column where the reader found the fault.
struct GazeLoadResult {
    std::optional<GazeRecording> recording;
    QString error;
    bool unknownKind = false; // no export the readers know; it may be a plain gaze table
};
using GazeLoader = std::function<GazeLoadResult(const QString& path, const GazeReadOptions& options)>;

// The readers' entry point as the window calls it (gazeloader.cpp).
GazeLoadResult LoadGazeRecording(const QString& path, const GazeReadOptions& options);

class GazeController final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QMainWindow* window;
        VideoView* picture;
        QMenu* fileMenu;
        QAction* fileMenuBefore; // Open Eye-Tracking Data goes before this item
        QMenu* viewMenu;
        MediaPlayer& player;
        Dialogs& dialogs;
        Settings& settings;
    };
    explicit GazeController(const Parts& parts, GazeLoader loader = LoadGazeRecording);

    // As if chosen in File > Open Eye-Tracking Data: reads it for the video open now. On failure
    // says why and keeps what was open before.
    bool openGaze(const QString& path);
    // Takes a recording read elsewhere as the open video's data.
    void setRecording(GazeRecording recording);
    // The readers openGaze uses from now on.
    void setLoader(GazeLoader loader) { m_loader = std::move(loader); }

    bool hasRecording() const { return m_recording.has_value(); }
    double offsetMs() const { return m_offsetMs; }
    const std::vector<GazeFixation>& fixations() const { return m_fixations; }
    const FixationDetectionSettings& detectionSettings() const { return m_detection; }
    // The recording's times on the open video's frames; none while no recording is open.
    const GazeFrameMapping* mapping() const { return m_mapping ? &*m_mapping : nullptr; }
    // The gaze of the frame the picture shows now (nothing shown: empty).
    GazeAtFrame gazeShown() const;
    // The status bar's gaze text for the frame shown ("" while the gaze is not shown).
    QString statusText() const;

signals:
    // The recording, its fixations or its mapping onto the frames changed (opened, closed, detected
    // again, another offset).
    void dataChanged();

private:
    void buildActions();
    void onPositionReport();
    void onShowGazeToggled(bool on);
    void onOpenTriggered();
    void onDetectionTriggered();
    void onMarkOffset();
    void onTypeOffset();
    void closeRecording();
    // A file of no known kind as a plain gaze table: the columns remembered from the last such file,
    // else asked (and then remembered). Empty when the analyst cancels or the answer is no columns.
    GazeLoadResult loadAsTable(const QString& path);
    void setOffsetMs(double ms);
    // The recording's times onto the open video's frames, made again when either or the offset changes.
    void rebuildMapping();
    // Says in the status bar what the reader and the mapping noted: frame counts that differ, times
    // that need an offset, samples outside the video (kept, and counted).
    void sayNotes();
    void updateFixations();
    void updateStatus();
    void updateActions();
    QString offsetKey() const;
    GazeViewOptions viewOptions() const;

    Parts m_parts;
    GazeLoader m_loader;
    std::optional<GazeRecording> m_recording;
    QString m_videoPath; // the video the recording belongs to
    std::optional<GazeFrameMapping> m_mapping;
    std::vector<GazeFixation> m_fixations; // the export's own, or detected
    FixationDetectionSettings m_detection;
    double m_offsetMs = 0.0;
    std::int64_t m_statusFrame = -2; // the frame the status line was made for
    std::int64_t m_reportFrame = -2; // the frame shown at the player's last report
    QElapsedTimer m_statusWritten; // since the status line was last made

    QAction* mnuOpenGaze = nullptr;
    QAction* mnuShowGaze = nullptr;
    QAction* mnuFixationDetection = nullptr;
    QAction* mnuMarkGazeOffset = nullptr;
    QAction* mnuGazeOffset = nullptr;
    QLabel* lblGaze = nullptr;
    QWidget* m_overlay = nullptr;
};

} // namespace rira
