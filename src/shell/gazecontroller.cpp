/*
 * Joins a gaze recording to the open video and shows the result over the picture and in the status
 * bar. A loaded recording goes through setRecording, which restores its offset, builds the mapping
 * onto the video's frames and settles the fixations; gazeShown then answers for both the overlay
 * and the status text. The player's position reports refresh the status line and drop the
 * recording once another video is open. Changes to the offset or the detection settings redo just
 * the step that depends on them, then reset m_statusFrame so that the line is written again for an
 * unchanged frame.
 */
#include "gazecontroller.h"

#include "fixationdetectiondialog.h"
#include "gazepainter.h"
#include "seams/dialogs.h"
#include "seams/settings.h"
#include "video/mediaplayer.h"
#include "video/videoview.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rira {

namespace {

    constexpr char kShowGazeKey[] = "gaze/show";
    constexpr qint64 kStatusWhileMovingMs = 400;
    constexpr char kTableColumnsKey[] = "gaze/tableColumns"; // the columns of the last plain gaze table
    constexpr char kFovSetKey[] = "gaze/detection/fieldOfViewXDeg"; // present once the user set one

    // Drawn over the picture after the frame: the gaze of the frame the picture shows, whichever
    // picture it is (the exact frame or the proxy's). Paints nothing else, takes no input.
    class GazeOverlay final : public QWidget {
    public:
        // The overlay is a child of the picture, so it lies above it and is destroyed with it. It
        // keeps no gaze of its own but asks the callback at each paint, so a plain update() is
        // enough after any change.
        GazeOverlay(VideoView* picture, std::function<GazeAtFrame()> gaze)
            : QWidget(picture)
            , m_gaze(std::move(gaze))
        {
            setObjectName(QStringLiteral("gazeOverlay"));
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_NoSystemBackground);
            setGeometry(picture->rect());
            // No layout manages the overlay, so it watches the picture's resize events to keep
            // covering it.
            picture->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
                setGeometry(static_cast<QWidget*>(watched)->rect());
            // Returning false lets the picture go on to handle the event itself.
            return false;
        }
        void paintEvent(QPaintEvent*) override
        {
            const GazeAtFrame g = m_gaze();
            if (g.current.empty() && g.trail.empty())
                return;
            QPainter painter(this);
            PaintGaze(painter, g, size());
        }

    private:
        std::function<GazeAtFrame()> m_gaze;
    };

    // The number brings its own minus sign, so just the plus has to be added: 40 gives "+40 ms"
    // and -40 gives "-40 ms".
    QString signedMs(double ms)
    {
        return (ms >= 0 ? QStringLiteral("+") : QString()) + QLocale::c().toString(ms, 'f', 0)
            + QStringLiteral(" ms");
    }

} // namespace

// The window is the parent and deletes the controller. The parts are kept as pointers and
// references, so the player, dialogs and settings must outlive it. The overlay's callback reads
// mnuShowGaze, which buildActions creates afterwards; it runs on painting, not during
// construction.
GazeController::GazeController(const Parts& parts, GazeLoader loader)
    : QObject(parts.window)
    , m_parts(parts)
    , m_loader(std::move(loader))
    , m_detection(LoadDetectionSettings(parts.settings))
{
    setObjectName(QStringLiteral("gazeController"));
    m_overlay = new GazeOverlay(parts.picture, [this] { return gazeShown(); });
    buildActions();
    connect(&m_parts.player, &MediaPlayer::PositionReport, this, &GazeController::onPositionReport);
    updateActions();
}

void GazeController::buildActions()
{
    QWidget* window = m_parts.window;
    mnuOpenGaze = new QAction(tr("Open &Eye-Tracking Data..."), window);
    mnuOpenGaze->setObjectName(QStringLiteral("mnuOpenGaze"));
    mnuOpenGaze->setToolTip(tr("Reads a tracker's export (a folder or a file) for the video open now"));
    m_parts.fileMenu->insertAction(m_parts.fileMenuBefore, mnuOpenGaze);
    connect(mnuOpenGaze, &QAction::triggered, this, &GazeController::onOpenTriggered);

    m_parts.viewMenu->addSeparator();
    mnuShowGaze = new QAction(tr("Show &Gaze"), window);
    mnuShowGaze->setObjectName(QStringLiteral("mnuShowGaze"));
    mnuShowGaze->setCheckable(true);
    mnuShowGaze->setShortcut(QKeySequence(Qt::Key_G));
    mnuShowGaze->setToolTip(tr("Draws the gaze of the frame shown over the picture (G)"));
    // The remembered state is set before the signal is connected. Otherwise restoring it could run
    // onShowGazeToggled, which writes the setting back and uses lblGaze before it exists.
    mnuShowGaze->setChecked(m_parts.settings.value(QString::fromLatin1(kShowGazeKey), true).toBool());
    m_parts.viewMenu->addAction(mnuShowGaze);
    connect(mnuShowGaze, &QAction::toggled, this, &GazeController::onShowGazeToggled);

    mnuFixationDetection = new QAction(tr("&Fixation Detection..."), window);
    mnuFixationDetection->setObjectName(QStringLiteral("mnuFixationDetection"));
    m_parts.viewMenu->addAction(mnuFixationDetection);
    connect(mnuFixationDetection, &QAction::triggered, this, &GazeController::onDetectionTriggered);

    mnuMarkGazeOffset = new QAction(tr("Gaze Time of This &Frame..."), window);
    mnuMarkGazeOffset->setObjectName(QStringLiteral("mnuMarkGazeOffset"));
    mnuMarkGazeOffset->setToolTip(tr("Ties the frame shown to a time of the eye-tracking data"));
    m_parts.viewMenu->addAction(mnuMarkGazeOffset);
    connect(mnuMarkGazeOffset, &QAction::triggered, this, &GazeController::onMarkOffset);

    mnuGazeOffset = new QAction(tr("Gaze &Offset..."), window);
    mnuGazeOffset->setObjectName(QStringLiteral("mnuGazeOffset"));
    mnuGazeOffset->setToolTip(tr("The video's time minus the eye-tracking data's, in milliseconds"));
    m_parts.viewMenu->addAction(mnuGazeOffset);
    connect(mnuGazeOffset, &QAction::triggered, this, &GazeController::onTypeOffset);

    lblGaze = new QLabel(window);
    lblGaze->setObjectName(QStringLiteral("lblGaze"));
    // A permanent widget stays visible while showMessage, used by sayNotes, displays its temporary
    // text.
    m_parts.window->statusBar()->addPermanentWidget(lblGaze);
    lblGaze->hide();
}

// A video with a known length must be open first, because the mapping and the stored offset both
// depend on it. Nothing in the controller changes until a reader has returned a recording, so each
// failing path leaves the open data as it was.
bool GazeController::openGaze(const QString& path)
{
    QWidget* window = m_parts.window;
    const QString video = m_parts.player.GetVideoFile();
    if (video.isEmpty() || m_parts.player.QueryLength().trimmed().isEmpty()) {
        m_parts.dialogs.message(window, tr("Open Eye-Tracking Data"),
            tr("Open the video the eye-tracking data belongs to first."), Dialogs::Icon::Warning);
        return false;
    }
    // Exports in pixels that give no picture size are taken at the video's.
    GazeReadOptions options;
    if (const QSize size = m_parts.player.VideoSize(); size.isValid())
        options.videoSize = GazePictureSize { size.width(), size.height() };
    // Without a loader the result has unknownKind false, so loadAsTable, which calls m_loader
    // unchecked, is not reached.
    GazeLoadResult loaded = m_loader ? m_loader(path, options) : GazeLoadResult { {}, tr("no reader") };
    if (!loaded.recording && loaded.unknownKind) {
        loaded = loadAsTable(path);
        // Neither a recording nor an error is how loadAsTable reports that the question was
        // cancelled; no message follows.
        if (!loaded.recording && loaded.error.isEmpty())
            return false; // cancelled: what was open stays
    }
    if (!loaded.recording) {
        m_parts.dialogs.message(window, tr("Open Eye-Tracking Data"),
            tr("%1 was not opened: %2").arg(QDir::toNativeSeparators(path), loaded.error),
            Dialogs::Icon::Warning);
        return false;
    }
    setRecording(*loaded.recording);
    return true;
}

// Tries the remembered columns first and asks just when they are missing or do not fit the file.
// The result carries a recording, an error text to show, or neither when the question was
// cancelled.
GazeLoadResult GazeController::loadAsTable(const QString& path)
{
    const QString caption = tr("Plain Gaze Table");
    const QString key = QString::fromLatin1(kTableColumnsKey);
    const QString remembered = m_parts.settings.value(key, QString()).toString();
    // "TIME,X,Y" or "TIME,X,Y,WIDTH,HEIGHT" (positions in pixels of a picture of that size).
    const auto optionsOf = [](const QString& text) -> std::optional<GazeReadOptions> {
        // "t,gx,gy" gives three column names, and "t,gx,gy,1280,720" adds a picture of 1280 by 720
        // pixels. Four parts are refused, as a width without a height says nothing.
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() != 3 && parts.size() != 5)
            return std::nullopt;
        GazeReadOptions options;
        GazeTableColumns columns { parts[0].trimmed().toStdString(), parts[1].trimmed().toStdString(),
            parts[2].trimmed().toStdString() };
        if (columns.time.empty() || columns.x.empty() || columns.y.empty())
            return std::nullopt;
        options.table = columns;
        if (parts.size() == 5) {
            bool okW = false;
            bool okH = false;
            const int w = parts[3].trimmed().toInt(&okW);
            const int h = parts[4].trimmed().toInt(&okH);
            if (!okW || !okH || w <= 0 || h <= 0)
                return std::nullopt;
            options.pixels = GazePictureSize { w, h };
        }
        return options;
    };
    // A failure here is not reported: the remembered columns may belong to another table, so the
    // question below follows with them as its starting text.
    if (const std::optional<GazeReadOptions> last = optionsOf(remembered)) {
        GazeLoadResult loaded = m_loader(path, *last);
        if (loaded.recording)
            return loaded;
    }
    const std::optional<QString> typed = m_parts.dialogs.askText(m_parts.window, caption,
        tr("%1 is no export of a tracker this program knows. If it is a table of gaze samples, name its "
           "columns of time (seconds; milliseconds when the name ends in [ms] or _ms), x and y (0 to 1 "
           "from the top left), separated by commas. When x and y are pixels, add the picture's width "
           "and height, e.g. t,gx,gy,1280,720:")
            .arg(QDir::toNativeSeparators(path)),
        remembered);
    if (!typed)
        return {};
    const std::optional<GazeReadOptions> options = optionsOf(*typed);
    if (!options)
        return { {},
            tr("\"%1\" names no columns: type the time, x and y columns, and the width and height "
               "after them for pixels")
                .arg(*typed) };
    GazeLoadResult loaded = m_loader(path, *options);
    // Columns are remembered once they have read a file, so a mistyped answer does not replace a
    // good one.
    if (loaded.recording)
        m_parts.settings.setValue(key, typed->trimmed());
    return loaded;
}

// The order matters. The recording and the video path come first because offsetKey hashes both;
// the offset comes next because the mapping is built with it; the status, the overlay and the
// notes come last because they read the mapping.
void GazeController::setRecording(GazeRecording recording)
{
    m_recording = std::move(recording);
    m_videoPath = m_parts.player.GetVideoFile();
    // The default field of view of the recording's kind applies until the user's own is in the
    // settings; after that the user's value is kept for every recording.
    if (!m_parts.settings.value(QString::fromLatin1(kFovSetKey)).isValid()) {
        const FieldOfView f = DefaultFieldOfView(m_recording->kind);
        m_detection.fieldOfViewXDeg = f.xDeg;
        m_detection.fieldOfViewYDeg = f.yDeg;
    }
    m_offsetMs = m_parts.settings.value(offsetKey(), 0.0).toDouble();
    rebuildMapping();
    updateFixations();
    updateActions();
    // Makes updateStatus write the line even though the picture may still show the same frame.
    m_statusFrame = -2;
    updateStatus();
    m_overlay->update();
    sayNotes();
}

// Gathers the notes of the reader and of the mapping, then the counts of samples outside the
// video, into one message. The counts depend on the offset, so setOffsetMs calls this again after
// rebuilding the mapping.
void GazeController::sayNotes()
{
    if (!m_recording)
        return;
    QStringList said;
    for (const std::string& note : m_recording->notes)
        said << QString::fromStdString(note);
    if (m_mapping) {
        for (const std::string& note : m_mapping->notes())
            said << QString::fromStdString(note);
        const OutsideVideo outside = CountOutside(*m_mapping, m_recording->samples);
        // The count is 64 bits wide while tr() takes an int for %n, so it is capped at the largest
        // int rather than wrapped.
        if (outside.before > 0)
            said << tr("%n sample(s) lie before the video's first frame and are shown on none", nullptr,
                static_cast<int>(std::min<std::int64_t>(outside.before, std::numeric_limits<int>::max())));
        if (outside.after > 0)
            said << tr("%n sample(s) lie after the video's last frame and are shown on none", nullptr,
                static_cast<int>(std::min<std::int64_t>(outside.after, std::numeric_limits<int>::max())));
    }
    if (!said.isEmpty())
        m_parts.window->statusBar()->showMessage(
            tr("Eye-tracking data: %1.").arg(said.join(QStringLiteral("; "))));
}

// Clears the data in memory; the offset saved in the settings stays and is found again when the
// same pair is opened.
void GazeController::closeRecording()
{
    m_recording.reset();
    m_mapping.reset();
    m_fixations.clear();
    m_videoPath.clear();
    m_offsetMs = 0;
    updateActions();
    // With no recording, updateStatus does not skip an unchanged frame, so m_statusFrame needs no
    // reset here. The text comes out empty, which hides the label and lets its width shrink back.
    updateStatus();
    m_overlay->update();
    emit dataChanged();
}

// Needs m_videoPath and m_recording to be set already. Absolute paths make the key independent of
// how a path was written, and the line break keeps the two paths apart in the hashed text.
QString GazeController::offsetKey() const
{
    // One entry per video and recording; their paths hashed, as settings keys take no slashes.
    const QByteArray both = QFileInfo(m_videoPath).absoluteFilePath().toUtf8() + '\n'
        + (m_recording ? QFileInfo(QString::fromStdString(m_recording->path)).absoluteFilePath().toUtf8()
                       : QByteArray());
    return QStringLiteral("gaze/offsets/")
        + QString::fromLatin1(QCryptographicHash::hash(both, QCryptographicHash::Sha1).toHex());
}

// The detector's confidence limit also serves for display, so changing it in the dialog affects
// the gaze drawn, even for a recording that brings its own fixations.
GazeViewOptions GazeController::viewOptions() const
{
    GazeViewOptions o;
    o.minConfidence = m_detection.minConfidence;
    return o;
}

// The one source for overlay and status text, so both describe the same frame. It asks the picture
// for its frame and not the player, whose position may differ from what is on screen.
GazeAtFrame GazeController::gazeShown() const
{
    if (!m_recording || !mnuShowGaze->isChecked() || !m_parts.picture->hasFrame())
        return {};
    if (!m_mapping)
        return {};
    return GazeForFrame(*m_recording, m_fixations, *m_mapping, m_parts.picture->shownFrame(), viewOptions());
}

QString GazeController::statusText() const
{
    if (!m_recording || !mnuShowGaze->isChecked())
        return {};
    const GazeAtFrame g = gazeShown();
    QString text;
    if (g.current.empty()) {
        text = tr("Gaze: none on this frame");
    } else {
        // Several samples can fall on one frame, and the line gives their mean. Positions are
        // fractions of the picture: x values of 0.4 and 0.6 average 0.5, which is pixel 640 at a
        // width of 1280.
        double x = 0, y = 0;
        for (const GazeSample& s : g.current) {
            x += s.x / static_cast<double>(g.current.size());
            y += s.y / static_cast<double>(g.current.size());
        }
        const QSize size = m_parts.player.VideoSize();
        if (size.isValid())
            text
                = tr("Gaze %1, %2 px").arg(std::lround(x * size.width())).arg(std::lround(y * size.height()));
        else
            text = tr("Gaze %1, %2").arg(QLocale::c().toString(x, 'f', 3), QLocale::c().toString(y, 'f', 3));
    }
    // Start and end are in seconds: a fixation from 1.20 to 1.45 is shown as 250 ms. It is added
    // even when the frame has no sample of its own.
    if (g.fixation)
        text += tr(" · fixation %1 (%2 ms)")
                    .arg(g.fixation->id)
                    .arg(std::lround((g.fixation->end - g.fixation->start) * 1000.0));
    text += tr(" · offset %1").arg(signedMs(m_offsetMs));
    return text;
}

// Runs at each report of the player. The check for another video comes first, so that the status
// line is not written with the former video's data.
void GazeController::onPositionReport()
{
    // The data belongs to the video it was opened with and goes with it.
    if (m_recording && m_parts.player.GetVideoFile() != m_videoPath)
        closeRecording();
    // While the video plays (another frame at each report) the line is rewritten at most every
    // 400 ms: nobody reads it faster, and each rewrite lays out and redraws the status bar on the
    // thread that draws the pictures. The frame the video stops on gets its line at the next report.
    const std::int64_t frame = m_parts.picture->shownFrame();
    const bool moving = frame != m_reportFrame;
    // Stored before the early return, so a second report on the same frame counts as not moving.
    // If frame 11 comes 40 ms after the last writing it is skipped, and the next report, still on
    // 11, writes its line.
    m_reportFrame = frame;
    if (moving && m_recording && m_statusWritten.isValid()
        && m_statusWritten.elapsed() < kStatusWhileMovingMs)
        return;
    updateStatus();
}

void GazeController::updateStatus()
{
    const std::int64_t frame = m_parts.picture->shownFrame();
    // Anything that changes the text without changing the frame must first set m_statusFrame to
    // -2, or this returns before the new text is made.
    if (frame == m_statusFrame && m_recording)
        return; // once per frame shown: nothing to do between them
    m_statusFrame = frame;
    m_statusWritten.start();
    const QString text = statusText();
    lblGaze->setText(text);
    lblGaze->setVisible(!text.isEmpty());
    // Its width only grows while the data is open: while a video plays, the status bar is not laid
    // out again and redrawn each time the numbers change their width.
    lblGaze->setMinimumWidth(
        m_recording ? std::max(lblGaze->minimumWidth(), lblGaze->sizeHint().width()) : 0);
}

// The frame has not changed, so its mark is reset to have the line shown or hidden at once.
void GazeController::onShowGazeToggled(bool on)
{
    m_parts.settings.setValue(QString::fromLatin1(kShowGazeKey), on);
    m_statusFrame = -2;
    updateStatus();
    m_overlay->update();
}

void GazeController::onOpenTriggered()
{
    const QString path = m_parts.dialogs.openFile(m_parts.window, tr("Open Eye-Tracking Data"),
        tr("Eye-Tracking Data (*.csv *.tsv *.txt *.json *.gz);;All Files (*)"));
    if (!path.isEmpty())
        openGaze(path);
}

// open() returns at once, so the new settings are taken in the accepted handler. The dialog
// deletes itself after closing; Qt defers that to the event loop, so its boxes can still be read
// in the handler. The mapping is left alone, as detection does not move any times.
void GazeController::onDetectionTriggered()
{
    auto* dialog = new FixationDetectionDialog(m_detection, m_parts.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        m_detection = dialog->settings();
        SaveDetectionSettings(m_parts.settings, m_detection);
        updateFixations();
        m_statusFrame = -2;
        updateStatus();
        m_overlay->update();
    });
    dialog->open();
}

// Sets the offset from one matching moment. If the frame shown lies at 12.5 s in the video and the
// user types 10, the offset becomes (12.5 - 10) * 1000 = +2500 ms.
void GazeController::onMarkOffset()
{
    if (!m_recording)
        return;
    // The picture's frame number is 64 bits wide and FrameTime takes 32, so the range is checked
    // before the cast. A negative number has no time and ends in the message below.
    const std::int64_t frame = m_parts.picture->shownFrame();
    // The offset ties the data to this video's own clock, whatever frame times the export has.
    const std::optional<double> video = frame >= 0 && frame <= std::numeric_limits<std::int32_t>::max()
        ? m_parts.player.FrameTime(static_cast<std::int32_t>(frame))
        : std::nullopt;
    if (!video) {
        m_parts.dialogs.message(
            m_parts.window, tr("Gaze Time of This Frame"), tr("No frame is shown."), Dialogs::Icon::Warning);
        return;
    }
    const std::optional<QString> answer
        = m_parts.dialogs.askText(m_parts.window, tr("Gaze Time of This Frame"),
            tr("Time of the eye-tracking data at frame %1, in seconds:").arg(frame), QString());
    if (!answer)
        return;
    bool ok = false;
    // The C locale expects a point as decimal sign whatever the system's language. The finite
    // check is separate because "inf" and "nan" can parse as numbers.
    const double seconds = QLocale::c().toDouble(answer->trimmed(), &ok);
    if (!ok || !std::isfinite(seconds)) {
        m_parts.dialogs.message(m_parts.window, tr("Gaze Time of This Frame"),
            tr("\"%1\" is not a time in seconds; the offset stays %2.").arg(*answer, signedMs(m_offsetMs)),
            Dialogs::Icon::Warning);
        return;
    }
    // The frame's own time on the data's clock without any offset is `video`; the data's moment
    // shown on it is to be `seconds`.
    setOffsetMs((*video - seconds) * 1000.0);
}

// A positive offset moves the data later in the video: with 250 ms, a sample at 10 s belongs to
// 10.25 s of video. Cancelling or typing something unreadable leaves the offset as it is.
void GazeController::onTypeOffset()
{
    if (!m_recording)
        return;
    const std::optional<QString> answer = m_parts.dialogs.askText(m_parts.window, tr("Gaze Offset"),
        tr("Video time minus eye-tracking data time, in milliseconds:"),
        QLocale::c().toString(m_offsetMs, 'f', 0));
    if (!answer)
        return;
    bool ok = false;
    const double ms = QLocale::c().toDouble(answer->trimmed(), &ok);
    if (!ok || !std::isfinite(ms)) {
        m_parts.dialogs.message(m_parts.window, tr("Gaze Offset"),
            tr("\"%1\" is not a number of milliseconds; the offset stays %2.")
                .arg(*answer, signedMs(m_offsetMs)),
            Dialogs::Icon::Warning);
        return;
    }
    setOffsetMs(ms);
}

// Builds the mapping anew from the recording, the offset and the video's frame times, and
// announces it. It asks the player for the time of each frame, so the work grows with the video's
// length, also when just the offset changes.
void GazeController::rebuildMapping()
{
    m_mapping.reset();
    if (!m_recording) {
        emit dataChanged();
        return;
    }
    GazeMappingSettings settings;
    settings.offsetMs = m_offsetMs;
    settings.videoName = m_videoPath.toStdString();
    bool ok = false;
    // The player gives its length as text. If that is no usable frame count, the mapping is still
    // built, with an empty list of frame times.
    const qlonglong frames = m_parts.player.QueryLength().trimmed().toLongLong(&ok);
    if (ok && frames > 0 && frames <= std::numeric_limits<std::int32_t>::max()) {
        settings.videoFrameTimes.reserve(static_cast<std::size_t>(frames));
        for (std::int32_t f = 0; f < frames; ++f) {
            const std::optional<double> t = m_parts.player.FrameTime(f);
            if (!t) {
                // One frame without a time discards the whole list: the mapping gets the times of
                // all frames or none, never a list that stops partway.
                settings.videoFrameTimes.clear();
                break;
            }
            settings.videoFrameTimes.push_back(*t);
        }
    }
    m_mapping.emplace(*m_recording, settings);
    emit dataChanged();
}

// Needs an open recording, since the offset is saved under the key of this video and recording and
// is loaded from there by setRecording. The mapping is rebuilt before the notes and the status
// line, which both read it.
void GazeController::setOffsetMs(double ms)
{
    m_offsetMs = ms;
    m_parts.settings.setValue(offsetKey(), ms);
    rebuildMapping();
    sayNotes();
    m_statusFrame = -2;
    updateStatus();
    m_overlay->update();
}

// Fixations that came with the export take precedence, and the detector runs just when there are
// none. They are kept in the recording's own times, so a new offset needs a new mapping but no new
// detection.
void GazeController::updateFixations()
{
    if (!m_recording)
        m_fixations.clear();
    else
        m_fixations = m_recording->hasExportFixations ? m_recording->fixations
                                                      : DetectFixations(m_recording->samples, m_detection);
    emit dataChanged();
}

// The two offset actions need a recording to act on. Show Gaze and Fixation Detection stay enabled
// without one, as their choices are saved and apply to the next recording.
void GazeController::updateActions()
{
    mnuMarkGazeOffset->setEnabled(m_recording.has_value());
    mnuGazeOffset->setEnabled(m_recording.has_value());
}

} // namespace rira
