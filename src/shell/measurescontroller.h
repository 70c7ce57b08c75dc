// The wiring of what is measured on the log being scored: View > "Sign Report" (Ctrl+R), told the
// log's fixations whenever the logged lines or the track change, and File > "Compare With Log..."
// with its tolerance, which compares the log (or a CSV log chosen first, when none is being scored)
// with another analyst's CSV log. A fixation or disagreement picked in either window is shown: the
// record, the video's frame and, for a disagreement, its sign post. Neither log is changed.
#pragma once

#include "viewermoves.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace rira {

class ComparisonWindow;
class Dialogs;
class LogSession;
class Settings;
class SignReportWindow;
struct ComparedPlace;
struct FixationLog;
struct ViewerState;

class MeasuresController : public QObject {
    Q_OBJECT
public:
    // Adds its items to `fileMenu` (before its separator) and `viewMenu`; its windows are made at
    // their first opening, as children of `window`.
    MeasuresController(QWidget* window, QMenu* fileMenu, QMenu* viewMenu, Dialogs& dialogs,
        Settings& settings, const ViewerState& state, const LogSession& log, ViewerMoves moves);

    void openSignReport();
    void compareWithLog();
    void askCompareTolerance();
    // A track was loaded: the posts it passes are worked out again.
    void trackLoaded();

private:
    void updateSignReport();
    std::int32_t compareToleranceFrames() const;
    // The log being scored as fixations, as the measures take them.
    FixationLog fixationsOfLog();
    void showFixation(std::int64_t startFrame, std::optional<std::int32_t> dataLine);
    void goToComparedPlace(const ComparedPlace& place);

    QWidget* m_window;
    Dialogs& m_dialogs;
    Settings& m_settings;
    const ViewerState& m_state;
    const LogSession& m_log;
    ViewerMoves m_moves;
    SignReportWindow* m_signReport = nullptr; // made at its first opening
    ComparisonWindow* m_comparison = nullptr; // made at the first comparison
    std::optional<std::vector<QString>> m_passedPosts; // of the loaded track, worked out once
};

} // namespace rira
