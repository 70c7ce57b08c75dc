// The window's side of the Sign Report: opening it, telling it the log's fixations whenever the
// logged lines or the track change, and showing the fixation the analyst clicks on its chart.
#include "mainwindow.h"

#include "log/logsession.h"
#include "measures/glances.h"
#include "measures/logfixations.h"
#include "measures/signreportwindow.h"
#include "video/mediaplayer.h"

#include <QAction>
#include <QMenu>

namespace rira {

// Turns the log's entries, the loaded track and the video's timing into a FixationLog and hands it
// to the Sign Report. The window is created on opening, and without it updateSignReport returns
// before converting anything. From then on changed log lines and newly loaded tracks refill it,
// and a click on its chart comes back to showFixationChosenOnReport as a start frame and an
// optional data line. m_passedPosts holds the posts passed on the current track, so it has to be
// dropped whenever the track changes.
void frmMediaViewer::buildSignReportMenu()
{
    mnuSignReport = mnuView->addAction(tr("Sign &Report"));
    mnuSignReport->setObjectName(QStringLiteral("mnuSignReport"));
    mnuSignReport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    mnuSignReport->setToolTip(
        tr("Per sign post: looked at, glances, first- and last-look distance, glance times (Ctrl+R)"));
    connect(mnuSignReport, &QAction::triggered, this, &frmMediaViewer::openSignReport);
}

void frmMediaViewer::openSignReport()
{
    if (!m_signReport) {
        m_signReport = new SignReportWindow(m_dialogs, this);
        connect(m_log.get(), &LogSession::linesChanged, this, &frmMediaViewer::updateSignReport);
        connect(m_signReport, &SignReportWindow::fixationChosen, this,
            &frmMediaViewer::showFixationChosenOnReport);
        // linesChanged reports only later changes, so the entries already logged are handed over
        // here.
        updateSignReport();
    }
    m_signReport->show();
    m_signReport->raise();
    m_signReport->activateWindow();
}

void frmMediaViewer::signReportTrackLoaded()
{
    // Reset before the update, which would otherwise reuse the posts passed on the earlier track.
    m_passedPosts.reset();
    updateSignReport();
}

void frmMediaViewer::updateSignReport()
{
    if (!m_signReport)
        return;
    m_signReport->setLog(fixationsOfLog());
}

FixationLog frmMediaViewer::fixationsOfLog()
{
    const bool hasTrack = m_state.intRecordCount > 0;
    // Worked out when first needed and kept for the later log changes, which leave the track as it
    // is.
    if (hasTrack && !m_passedPosts)
        m_passedPosts = PassedPosts(m_state.trackTable, m_state.signPostTable);
    LogFixationsSource source;
    source.videoFile = m_log->loggedLines().videoFile();
    source.dataFile = m_log->loggedLines().dataFile();
    // The source points at the tables in m_state instead of copying them. Without a track this
    // pointer is null and passedPosts stays unset.
    source.track = hasTrack ? &m_state.trackTable : nullptr;
    source.posts = &m_state.signPostTable;
    if (hasTrack)
        source.passedPosts = m_passedPosts;
    source.framePeriodSeconds = videoFramePeriod();
    return FixationLogOfEntries(m_log->loggedLines().entries(), source);
}

std::optional<double> frmMediaViewer::videoFramePeriod() const
{
    const std::int32_t frames = m_state.lngVideoFrames;
    // One frame has no interval to measure.
    if (frames < 2)
        return std::nullopt;
    const std::optional<double> first = m_player.FrameTime(0);
    const std::optional<double> last = m_player.FrameTime(frames - 1);
    // Equal or falling times would give a zero or negative period, so the period is left unknown.
    if (!first || !last || *last <= *first)
        return std::nullopt;
    // The mean over the whole video: n frames enclose n - 1 intervals, so 301 frames whose times
    // run from 0 to 10 s give 10 / 300, about 0.033 s.
    return (*last - *first) / (frames - 1);
}

void frmMediaViewer::showFixationChosenOnReport(std::int64_t startFrame, std::optional<std::int32_t> dataLine)
{
    // Record and video are checked separately: a missing or out-of-range line leaves the record as
    // it is but still lets the video move, and the other way round.
    if (dataLine && *dataLine >= 1 && *dataLine <= m_state.intRecordCount)
        ShowRecord(*dataLine, ShowRecordMode::Full);
    if (m_state.lngVideoFrames > 0 && !m_state.strVideoFile.isEmpty() && startFrame >= 0
        && startFrame < m_state.lngVideoFrames) {
        const QString at = QString::number(startFrame);
        m_player.PlayFrames(m_state.strVideoFile, at, at);
    }
}

} // namespace rira
