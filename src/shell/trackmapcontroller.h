// The Track Map's wiring: View > "Track Map" (Ctrl+M) opens it; it is told the loaded track, the
// chosen sign post and the shown record; a line clicked on it is shown, and the video goes there
// when it is synchronized.
#pragma once

#include "viewermoves.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QAction;
class QMenu;
class QWidget;

namespace rira {

class Settings;
class TrackMapWindow;
struct ViewerState;

class TrackMapController : public QObject {
    Q_OBJECT
public:
    // Adds its item to `viewMenu`; the map window is made at its first opening, as a child of `window`.
    TrackMapController(
        QWidget* window, QMenu* viewMenu, Settings& settings, const ViewerState& state, ViewerMoves moves);

    void open();
    // The record ShowRecord showed.
    void recordShown(std::int32_t line);
    // A track was loaded (or the chosen sign post changed).
    void trackLoaded();
    void postChosen();

private:
    void showLineChosen(std::int32_t line);

    QWidget* m_window;
    Settings& m_settings;
    const ViewerState& m_state;
    ViewerMoves m_moves;
    QAction* m_action = nullptr;
    TrackMapWindow* m_map = nullptr; // made at its first opening
    std::int32_t m_shownLine = 0; // the record shown last
};

} // namespace rira
