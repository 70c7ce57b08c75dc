// The window's side of the Track Map: opening it, telling it the track, the chosen sign post and
// the shown record, and showing the line the analyst clicks on it.
#include "mainwindow.h"

#include "geo/signposts.h"
#include "map/trackmapwindow.h"
#include "sync/follow.h"
#include "textread.h"
#include "video/mediaplayer.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

namespace rira {

void frmMediaViewer::buildTrackMapMenu()
{
    mnuTrackMap = mnuView->addAction(tr("&Track Map"));
    mnuTrackMap->setObjectName(QStringLiteral("mnuTrackMap"));
    mnuTrackMap->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuTrackMap->setToolTip(tr("The drive on a map with the sign posts, and the distance along it (Ctrl+M)"));
    connect(mnuTrackMap, &QAction::triggered, this, &frmMediaViewer::openTrackMap);
}

void frmMediaViewer::openTrackMap()
{
    if (!m_trackMap) {
        m_trackMap = new TrackMapWindow(m_settings, m_state.signPostTable, this);
        connect(m_trackMap, &TrackMapWindow::lineChosen, this, &frmMediaViewer::showLineChosenOnMap);
        trackMapTrackLoaded();
    }
    m_trackMap->show();
    m_trackMap->raise();
    m_trackMap->activateWindow();
}

void frmMediaViewer::noteRecordShown(std::int32_t line)
{
    m_shownLine = line;
    if (m_trackMap)
        m_trackMap->setShownLine(line);
}

void frmMediaViewer::trackMapTrackLoaded()
{
    if (!m_trackMap)
        return;
    m_trackMap->setTrack(m_state.trackTable, m_state.strDataFile);
    m_trackMap->setShownLine(m_state.intRecordCount > 0 ? m_shownLine : 0);
    trackMapPostChosen();
}

void frmMediaViewer::trackMapPostChosen()
{
    if (!m_trackMap)
        return;
    m_trackMap->setChosenPost(
        m_state.blnSignPostChosen ? SignPostTable::slotOf(latin1(lstSignPost->currentText())) : std::nullopt);
}

void frmMediaViewer::showLineChosenOnMap(std::int32_t line)
{
    if (line < 1 || line > m_state.intRecordCount)
        return;
    // As a jump to that line would show it.
    ShowRecord(line, ShowRecordMode::Full);
    if (!m_state.blnSyncOn || m_state.lngVideoFrames <= 0 || m_state.strVideoFile.isEmpty())
        return;
    // Synchronized: the video goes to the first frame whose followed line is this one, so that
    // the next position report keeps it; by the GPS clock when the video follows that.
    const auto frame = mnuFollowGpsTime && mnuFollowGpsTime->isChecked()
        ? FirstFrameOfLine(line, m_state.lngVideoFrames, [this](std::int32_t f) { return followedLine(f); })
        : FrameOfLine(
            m_state.lngSyncLine, m_state.lngSyncFrame, line, m_state.intRecordCount, m_state.lngVideoFrames);
    if (!frame) {
        setStatus(tr("Line %1 lies outside the video as it is synchronized; the video stays where it is.")
                      .arg(line));
        return;
    }
    const QString at = QString::number(*frame);
    m_player.PlayFrames(m_state.strVideoFile, at, at);
}

} // namespace rira
