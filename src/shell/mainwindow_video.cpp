// The window's playback controls and the track's following of the video.
#include "mainwindow.h"

#include "seams/dialogs.h"
#include "sync/follow.h"
#include "inputblock.h"
#include "inputcheck.h"
#include "textread.h"
#include "video/mediaplayer.h"
#include "video/videoview.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

namespace rira {

void frmMediaViewer::onChangeVideoClicked()
{
    // Tested here as well as in openVideoFile(), so that the file dialog does not even appear
    // while another open is under way.
    if (m_loading)
        return;
    const QString path = m_dialogs.openFile(
        this, QStringLiteral("Choose Video"), QStringLiteral("Video for Windows (*.MPG *.mpg);;All Files (*)"));
    if (path.isEmpty())
        return;
    openVideoFile(path);
}

// Returns true only when the new video is open and the window describes it. Every refusal, failure
// or cancellation returns before the label, the state or the frame fields are touched, so they go
// on describing the video shown before.
bool frmMediaViewer::openVideoFile(const QString& chosenPath)
{
    if (m_loading)
        return false; // never an open inside another
    // The test of m_loading has to come before this line, because the block is given that same
    // flag. It stays in force until the method returns, by whichever path.
    const InputBlock block(this, m_loading);
    const QString path = QDir::toNativeSeparators(chosenPath);
    // An empty reason means no objection so far. The second test runs only then, so the first
    // reason found is the one shown.
    QString why = notARegularFile(path);
    if (why.isEmpty() && !QFileInfo::exists(path))
        why = tr("there is no such file");
    if (!why.isEmpty()) {
        m_dialogs.message(this, QString::fromLatin1(kAppTitle),
            tr("The video %1 could not be opened:\n%2\n\nThe video shown before is kept.").arg(path, why),
            Dialogs::Icon::Warning);
        return false;
    }

    // Finding the exact length of a long video takes a while: say so, and let it be cancelled.
    const std::unique_ptr<QProgressDialog> dialog = makeProgress(tr("Opening %1 ...").arg(path), 100);
    QProgressDialog& progress = *dialog;
    // Returning false tells OpenVideo() that Cancel was pressed. The lambda refers to the local
    // progress dialog, so it must not be kept beyond that call.
    auto onProgress = [&](int percent) {
        progress.setValue(percent);
        return !progress.wasCanceled();
    };

    // The video open before stays open until the new one has opened.
    m_player.SetVideoFile(path);
    const OpenResult opened = m_player.OpenVideo(onProgress);
    progress.close();
    if (!opened.ok) {
        // Cancelling was the user's own choice, so a line in the status bar is enough; a failure
        // gets a message box with its reason.
        if (opened.cancelled) {
            setStatus(tr("Opening %1 was cancelled; the video shown before is kept.").arg(path));
        } else {
            m_dialogs.message(this, QString::fromLatin1(kAppTitle),
                tr("The video %1 could not be opened:\n%2\n\nThe video shown before is kept.").arg(path, opened.error),
                Dialogs::Icon::Warning);
        }
        return false;
    }

    filelabel->setText(QStringLiteral("Current Video: ") + path);
    m_state.strVideoFile = path;
    cmdPlay->setEnabled(true);
    m_player.AttachDisplay(Picture1);
    m_player.FitDisplay();
    // The length asked for next is taken as a count of frames, so the units are set first.
    m_player.UseFrameUnits();
    txtNFrames->setText(m_player.QueryLength().trimmed());
    // A length that cannot be read counts as 0 frames, which MeasuresController::showFixation()
    // takes as no video to move in.
    m_state.lngVideoFrames = readInt32(txtNFrames->text(), decimalSeparator()).value_or(0);
    txtFrameStart->setText(QStringLiteral("0"));
    setStatus(tr("Opened %1: %2 frames.").arg(path, txtNFrames->text()));
    videoOpened(path);
    return true;
}

void frmMediaViewer::onPlayClicked()
{
    if (m_player.GetVideoFile().isEmpty())
        return;
    const auto start = readWholeNumber(txtFrameStart, tr("Start Frame"));
    if (!start)
        return;
    m_askedFrame.reset();
    m_player.PlayFrames(m_state.strVideoFile, QString::number(*start), txtNFrames->text());
    cmdPause->setText(QStringLiteral("Pause"));
    cmdPause->setEnabled(true);
}

// The button's caption is the only record of whether playback is paused, so the texts set here and
// in onPlayClicked() must match the one compared. Continuing starts a new play from the Current
// Frame box: with 250 there and 9000 in the length box, it plays 250 to 9000.
void frmMediaViewer::onPauseClicked()
{
    if (cmdPause->text() == QLatin1String("Pause")) {
        cmdPause->setText(QStringLiteral("Continue"));
        m_askedFrame.reset();
        m_player.PauseVideo();
        return;
    }
    const auto current = readWholeNumber(txtCurrentFrame, tr("Current Frame"));
    if (!current)
        return;
    m_askedFrame.reset();
    cmdPause->setText(QStringLiteral("Pause"));
    m_player.PlayFrames(m_state.strVideoFile, QString::number(*current), txtNFrames->text());
}

void frmMediaViewer::onFrameBackClicked() { stepFrames(-1); }

void frmMediaViewer::onFrameForwardClicked() { stepFrames(1); }

void frmMediaViewer::onUpdateStartClicked() { txtFrameStart->setText(txtCurrentFrame->text()); }

// The label's caption tells whether a video was opened, since openVideoFile() replaces it. The
// tick only disables the buttons; opening and playing enable them.
void frmMediaViewer::onTimerTick()
{
    if (filelabel->text() == QLatin1String(kNoVideoCaption)) {
        cmdPlay->setEnabled(false);
        cmdPause->setEnabled(false);
    }
}

void frmMediaViewer::onPositionReport()
{
    const std::int32_t shown = m_player.GetVideoPosition();
    noteShownFrame(shown);
    // Must be written before FollowVideoFrame() runs, which reads the frame back from this box.
    txtCurrentFrame->setText(QString::number(shown));
    FollowVideoFrame();
}

void frmMediaViewer::onSyncClicked()
{
    // The caption names what the next click does, so it reads "Sync On" while following is off.
    if (m_state.blnSyncOn) {
        cmdSyncData->setText(QStringLiteral("Sync On"));
        m_state.blnSyncOn = false;
        return;
    }
    const auto typed = readWholeNumber(txtDataLine, tr("File Line"));
    if (!typed)
        return;
    const auto frame = readWholeNumber(txtCurrentFrame, tr("Current Frame"));
    if (!frame)
        return;
    const std::int32_t line = AnchorLine(*typed, m_state.intRecordCount);
    m_state.lngSyncLine = line;
    m_state.lngSyncFrame = *frame;
    ShowRecord(line, ShowRecordMode::PositionOnly);
    cmdSyncData->setText(QStringLiteral("Sync Off"));
    // Set last, so that following never starts from a half-stored pair of line and frame.
    m_state.blnSyncOn = true;
}

void frmMediaViewer::FollowVideoFrame()
{
    if (!m_state.blnSyncOn || m_state.intRecordCount < 1)
        return;
    // Text that is no number leaves the track where it is, without a message, since this runs at
    // every position report.
    const auto frame = readInt32(txtCurrentFrame->text(), decimalSeparator());
    if (!frame)
        return;
    ShowRecord(followedLine(*frame), ShowRecordMode::KeepDistance);
}

} // namespace rira
