// The candidates pass in the window: View > Candidates shows a panel beside the picture listing the
// eye tracker's fixations one per row (id, frames, duration, suggested post and distance, state),
// with the decided count and the pace in its header and a filter. The keys go from candidate to
// candidate (N, Shift+N), score the one shown on its suggested post (S) or on a post typed (P), or
// reject it (X); a decision moves on to the next open candidate. The window creates it and hands it
// its parts; the pass itself is in the candidates library and the decisions are kept by the log.
#pragma once

#include "candidates/candidatepass.h"
#include "viewermoves.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstddef>
#include <optional>

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QTableWidget;

namespace rira {

class Dialogs;
class GazeController;
class LogSession;
class MediaPlayer;
struct ViewerState;

class CandidatesController final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QMainWindow* window;
        QMenu* viewMenu;
        Dialogs& dialogs;
        const ViewerState& state;
        MediaPlayer& player;
        LogSession& log;
        GazeController& gaze;
        ViewerMoves moves;
    };
    explicit CandidatesController(const Parts& parts);

    const CandidatePass& pass() const { return m_pass; }
    const LogSession& log() const { return m_parts.log; }
    // The candidate gone to last; none before the first.
    std::optional<std::size_t> current() const { return m_current; }

    void goNext();
    void goPrevious();
    // Scores the candidate gone to on its suggested post / on a post the analyst types.
    void scoreOnSuggestion();
    void scoreOnTypedPost();
    void reject();

private:
    void buildPanel();
    void buildActions();
    // The candidates made again from the recording, the track and the sync as they are now.
    void rebuild();
    // Made again when what the candidates depend on (track, sync, video) changed since.
    void rebuildIfMoved();
    QString inputsKey() const;
    TrackInStep trackInStep() const;
    void onDecisionsChanged();
    void goTo(std::size_t index);
    void goNextOpen();
    bool score(const QString& listText);
    void fillTable();
    void selectRow(int row);
    void updateHeader();
    void updateActions();
    void say(const QString& text) const;

    Parts m_parts;
    CandidatePass m_pass;
    std::optional<std::size_t> m_current;
    QDateTime m_sessionStart;
    QString m_inputsKey;
    // Why no candidate is offered although the data has fixations ("" when they are offered).
    QString m_refusal;

    QDockWidget* m_dock = nullptr;
    QLabel* lblCandidates = nullptr;
    QComboBox* cboCandidateFilter = nullptr;
    QTableWidget* tblCandidates = nullptr;
    QAction* mnuCandidates = nullptr;
    QAction* mnuNextCandidate = nullptr;
    QAction* mnuPreviousCandidate = nullptr;
    QAction* mnuScoreCandidate = nullptr;
    QAction* mnuScoreCandidateOnPost = nullptr;
    QAction* mnuRejectCandidate = nullptr;
};

} // namespace rira
