/*
 * Keeps a map window in step with the viewer's state and turns a line clicked on the map into
 * moves of the viewer. The window exists only after the first open(), so the notifications may
 * come earlier: they then reach no window, and open() makes up for it by calling trackLoaded().
 * The state is held by reference, so it must outlive this object and be filled before
 * trackLoaded() is called.
 */
#include "trackmapcontroller.h"

#include "map/trackmapwindow.h"
#include "viewerstate.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace rira {

TrackMapController::TrackMapController(
    QWidget* window, QMenu* viewMenu, Settings& settings, const ViewerState& state, ViewerMoves moves)
    : QObject(window)
    , m_window(window)
    , m_settings(settings)
    , m_state(state)
    , m_moves(std::move(moves))
{
    m_action = viewMenu->addAction(tr("&Track Map"));
    m_action->setObjectName(QStringLiteral("mnuTrackMap"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_action->setToolTip(tr("The drive on a map with the sign posts, and the distance along it (Ctrl+M)"));
    connect(m_action, &QAction::triggered, this, &TrackMapController::open);
}

void TrackMapController::open()
{
    if (!m_map) {
        m_map = new TrackMapWindow(m_settings, m_state.signPostTable, m_window);
        connect(m_map, &TrackMapWindow::lineChosen, this, &TrackMapController::showLineChosen);
        trackLoaded();
    }
    m_map->show();
    m_map->raise();
    m_map->activateWindow();
}

void TrackMapController::recordShown(std::int32_t line)
{
    // Stored even while there is no map, because trackLoaded() hands it to a map made later.
    m_shownLine = line;
    if (m_map)
        m_map->setShownLine(line);
}

void TrackMapController::trackLoaded()
{
    if (!m_map)
        return;
    m_map->setTrack(m_state.trackTable, m_state.strDataFile);
    // With no records m_shownLine may still hold a line of an earlier track, so 0 is passed
    // instead.
    m_map->setShownLine(m_state.intRecordCount > 0 ? m_shownLine : 0);
    postChosen();
}

void TrackMapController::postChosen()
{
    if (m_map)
        m_map->setChosenPost(m_moves.chosenPostSlot());
}

void TrackMapController::showLineChosen(std::int32_t line)
{
    // showRecord leaves the range check to its caller; with no track the count is 0 and every line
    // is turned away.
    if (line < 1 || line > m_state.intRecordCount)
        return;
    // As a jump to that line would show it.
    m_moves.showRecord(line);
    if (!m_state.blnSyncOn || m_state.lngVideoFrames <= 0 || m_state.strVideoFile.isEmpty())
        return;
    // Synchronized: the video goes to the first frame whose followed line is this one, so that the
    // next position report keeps it.
    const std::optional<std::int32_t> frame = m_moves.frameOfLine(line);
    // The clicked record is already shown at this point; only the video stays behind.
    if (!frame) {
        m_moves.setStatus(
            tr("Line %1 lies outside the video as it is synchronized; the video stays where it is.")
                .arg(line));
        return;
    }
    m_moves.showFrame(*frame);
}

} // namespace rira
