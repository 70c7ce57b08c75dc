/*
 * Runs a pass over the eye tracker's fixations, in which the user steps from one candidate to the
 * next and scores it on a sign post or rejects it. Candidates are built from the gaze data, the
 * track and the sync state, while the decisions live in the log and are laid over the list after
 * each change. m_current and the entries of shown() are indexes into candidates(), and a table row
 * is a position in shown(). The key commands first rebuild a list whose inputs have changed, then
 * act on m_current; a logged decision leads on to the next open candidate.
 */
#include "candidatescontroller.h"

#include "gazecontroller.h"
#include "keytext.h"
#include "log/loggedname.h"
#include "log/logsession.h"
#include "logsources.h"
#include "seams/dialogs.h"
#include "textread.h"
#include "track/showrecord.h"
#include "viewerstate.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "video/mediaplayer.h"

namespace rira {

namespace {
    // The order of the table's columns: the header labels in buildPanel() and the cells in
    // fillTable() are listed by position and have to follow it. ColumnCount stays last, as it
    // gives their number.
    enum Column { ColId, ColStart, ColEnd, ColDuration, ColPost, ColDistance, ColState, ColumnCount };

    QString frameText(const std::optional<std::int64_t>& frame)
    {
        return frame ? QString::number(*frame) : QStringLiteral("-");
    }

    QString stateText(const Candidate& c)
    {
        // Tested before the state, so a candidate that cannot be scored shows its reason even if
        // it has been decided.
        if (!c.scorable())
            return QObject::tr("not scorable: %1").arg(c.notScorable);
        switch (c.state) {
        case CandidateState::Open:
            return QObject::tr("open");
        case CandidateState::Scored:
            // Keeps the text up to the first space, the post's number in the list text. Without a
            // space indexOf() gives -1, and left(-1) returns the whole text.
            return QObject::tr("scored on %1").arg(c.scoredPost.left(c.scoredPost.indexOf(QLatin1Char(' '))));
        case CandidateState::Rejected:
            return QObject::tr("rejected");
        }
        return {};
    }
} // namespace

// The panel comes before the actions, which connect to the dock and set the table's tool tip, and
// both come before rebuild(), which fills the table and enables the actions. The session start is
// taken here and is what updateHeader() hands on for the pace of decisions.
CandidatesController::CandidatesController(const Parts& parts)
    : QObject(parts.window)
    , m_parts(parts)
    , m_sessionStart(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("candidatesController"));
    buildPanel();
    buildActions();
    connect(&m_parts.gaze, &GazeController::dataChanged, this, &CandidatesController::rebuild);
    connect(&m_parts.log, &LogSession::decisionsChanged, this, &CandidatesController::onDecisionsChanged);
    // Sync switched on or off, a track loaded, the GPS clock followed: seen at the next report.
    connect(&m_parts.player, &MediaPlayer::PositionReport, this, &CandidatesController::rebuildIfMoved);
    rebuild();
}

void CandidatesController::buildPanel()
{
    m_dock = new QDockWidget(tr("Candidates"), m_parts.window);
    m_dock->setObjectName(QStringLiteral("dockCandidates"));
    auto* panel = new QWidget(m_dock);
    auto* layout = new QVBoxLayout(panel);
    lblCandidates = new QLabel(panel);
    lblCandidates->setObjectName(QStringLiteral("lblCandidates"));
    lblCandidates->setWordWrap(true);
    cboCandidateFilter = new QComboBox(panel);
    cboCandidateFilter->setObjectName(QStringLiteral("cboCandidateFilter"));
    cboCandidateFilter->addItem(
        tr("Within 200 m of a sign post"), static_cast<int>(CandidateFilter::NearPost));
    cboCandidateFilter->addItem(tr("Open only"), static_cast<int>(CandidateFilter::OpenOnly));
    cboCandidateFilter->addItem(tr("All"), static_cast<int>(CandidateFilter::All));
    cboCandidateFilter->setFocusPolicy(Qt::ClickFocus);
    tblCandidates = new QTableWidget(0, ColumnCount, panel);
    tblCandidates->setObjectName(QStringLiteral("tblCandidates"));
    tblCandidates->setHorizontalHeaderLabels(
        { tr("Id"), tr("Start"), tr("End"), tr("Duration"), tr("Post"), tr("Distance"), tr("State") });
    tblCandidates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblCandidates->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblCandidates->setSelectionMode(QAbstractItemView::SingleSelection);
    tblCandidates->verticalHeader()->hide();
    tblCandidates->horizontalHeader()->setStretchLastSection(true);
    // The keys stay the window's: a letter typed here is a command, not a search in the list.
    tblCandidates->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(lblCandidates);
    layout->addWidget(cboCandidateFilter);
    layout->addWidget(tblCandidates);
    m_dock->setWidget(panel);
    m_parts.window->addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->hide();

    // Connected only after the items are in: adding the first item to an empty box already changes
    // its index, and the handler would then fill a table that does not exist yet.
    connect(cboCandidateFilter, &QComboBox::currentIndexChanged, this, [this] {
        // Read from the item's data and not from its position, so the items can be reordered
        // without changing what they select.
        m_pass.setFilter(static_cast<CandidateFilter>(cboCandidateFilter->currentData().toInt()));
        fillTable();
        updateHeader();
    });
    connect(tblCandidates, &QTableWidget::cellClicked, this, [this](int row, int) {
        // The clicked row is a place in the filtered list, so it is translated to a candidate
        // index before goTo() gets it.
        const std::vector<std::size_t> shown = m_pass.shown();
        if (row >= 0 && static_cast<std::size_t>(row) < shown.size())
            goTo(shown[static_cast<std::size_t>(row)]);
    });
}

void CandidatesController::buildActions()
{
    QMenu* view = m_parts.viewMenu;
    view->addSeparator();
    mnuCandidates = view->addAction(tr("&Candidates"));
    mnuCandidates->setObjectName(QStringLiteral("mnuCandidates"));
    mnuCandidates->setCheckable(true);
    // Ticking the item shows the dock and the dock's visibility ticks the item. This does not go
    // round in circles, because setChecked() with the state the item already has emits no toggled
    // signal.
    connect(mnuCandidates, &QAction::toggled, this, [this](bool on) {
        m_dock->setVisible(on);
        // Shown, the pass starts at its first open candidate: the first key is already a decision.
        if (on && !m_current && m_pass.nextOpen(std::nullopt))
            goNextOpen();
    });
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // Hidden by its own close button, or shown: the item says so.
        if (!m_dock->isHidden() || !visible)
            mnuCandidates->setChecked(!m_dock->isHidden());
        // The inputs may have changed while the panel was out of sight, so they are compared again
        // when it appears.
        if (visible)
            rebuildIfMoved();
    });

    // Makes one menu command with its shortcuts and a tool tip that names them, so the keys are
    // written down once, in the call.
    auto command = [this, view](const char* name, const QString& text, const QList<QKeySequence>& keys,
                       const QString& tip, void (CandidatesController::*slot)()) {
        auto* action = view->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setToolTip(tr("%1 (%2)").arg(tip, keysText(keys)));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    mnuNextCandidate = command("mnuNextCandidate", tr("&Next Candidate"), { QKeySequence(Qt::Key_N) },
        tr("Shows the next candidate's start frame"), &CandidatesController::goNext);
    mnuPreviousCandidate
        = command("mnuPreviousCandidate", tr("&Previous Candidate"), { QKeySequence(Qt::SHIFT | Qt::Key_N) },
            tr("Shows the previous candidate's start frame"), &CandidatesController::goPrevious);
    mnuScoreCandidate
        = command("mnuScoreCandidate", tr("&Score Candidate on Suggested Post"), { QKeySequence(Qt::Key_S) },
            tr("Logs the candidate on its suggested post, with its end, and goes to the next open one"),
            &CandidatesController::scoreOnSuggestion);
    mnuScoreCandidateOnPost = command("mnuScoreCandidateOnPost", tr("Score Candidate on P&ost..."),
        { QKeySequence(Qt::Key_P) }, tr("Logs the candidate on the post whose number you type"),
        &CandidatesController::scoreOnTypedPost);
    mnuRejectCandidate = command("mnuRejectCandidate", tr("&Reject Candidate"), { QKeySequence(Qt::Key_X) },
        tr("Marks the candidate as no fixation on a sign post and goes to the next open one"),
        &CandidatesController::reject);
    // Set after the commands exist, because the keys named here are read back from their
    // shortcuts.
    mnuCandidates->setToolTip(
        tr("The eye tracker's fixations, one by one, for scoring (%1, %2, %3, %4, %5)")
            .arg(keysText(mnuNextCandidate->shortcuts()), keysText(mnuPreviousCandidate->shortcuts()),
                keysText(mnuScoreCandidate->shortcuts()), keysText(mnuScoreCandidateOnPost->shortcuts()),
                keysText(mnuRejectCandidate->shortcuts())));
    tblCandidates->setToolTip(mnuCandidates->toolTip());
    updateActions();
}

// The conditions are tested from the most basic on, and the first that fails gives the reason:
// with neither a video nor a track, the text speaks of the video.
TrackInStep CandidatesController::trackInStep() const
{
    const ViewerState& s = m_parts.state;
    if (s.lngVideoFrames <= 0)
        return { false, tr("no video is open") };
    if (s.intRecordCount < 1)
        return { false, tr("no track is loaded") };
    if (!s.blnSyncOn)
        return { false, tr("the track does not follow the video (Sync is off)") };
    return { true, {} };
}

// Joins the parts of the state that the candidates depend on into one text, to be compared with
// that of the last rebuild. An input that is added to rebuild() and has no signal of its own has
// to be added here too, or its change goes unnoticed.
QString CandidatesController::inputsKey() const
{
    const ViewerState& s = m_parts.state;
    // A callback that was not supplied counts as not following the GPS clock.
    const bool gps = m_parts.moves.followsGpsTime && m_parts.moves.followsGpsTime();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(s.strVideoFile, s.strDataFile)
        .arg(s.lngVideoFrames)
        .arg(s.intRecordCount)
        .arg(s.blnSyncOn)
        .arg(s.lngSyncLine)
        .arg(s.lngSyncFrame)
        .arg(gps);
}

// Called at each position report of the player, so the usual case has to be cheap: one text is put
// together and compared, and the list stays as it is.
void CandidatesController::rebuildIfMoved()
{
    if (inputsKey() != m_inputsKey)
        rebuild();
}

// Makes the list anew from the present inputs, lays the log's decisions over it and then refreshes
// table, header and actions. The current candidate is carried over by its id, because its index
// may differ in the new list: an id that was at index 4 and is now at 2 sets m_current to 2. If
// the id is gone, no candidate is current.
void CandidatesController::rebuild()
{
    // Noted at each rebuild, whatever caused it, so that the next position report does not build
    // the same list again.
    m_inputsKey = inputsKey();
    const std::optional<QString> currentId = m_current && *m_current < m_pass.candidates().size()
        ? std::optional(m_pass.candidates()[*m_current].id)
        : std::nullopt;
    CandidateInputs inputs;
    inputs.fixations = &m_parts.gaze.fixations();
    inputs.mapping = m_parts.gaze.mapping();
    inputs.track = &m_parts.state.trackTable;
    inputs.posts = &m_parts.state.signPostTable;
    inputs.trackInStep = trackInStep();
    // Without this callback recordOfFrame stays empty. The lambda holds its own copy of the
    // callback and does not reach back into the controller.
    if (m_parts.moves.lineOfFrame) {
        const auto lineOfFrame = m_parts.moves.lineOfFrame;
        inputs.recordOfFrame
            = [lineOfFrame](std::int64_t frame) { return lineOfFrame(static_cast<std::int32_t>(frame)); };
    }
    // An export whose frame times count other frames than the video's is of another video: its
    // frames would be wrong ones, so none is offered for scoring, and the panel says why.
    const QString refusal = inputs.mapping && inputs.mapping->frameCountMismatch()
        ? tr("No candidate is offered: %1. The eye-tracking data seems to be of another video; open the "
             "export of this video.")
              .arg(QString::fromStdString(*inputs.mapping->frameCountMismatch()))
        : QString();
    // Compared before m_refusal is overwritten: the status line tells of a refusal once, when it
    // arises or its text changes, and not at each rebuild.
    const bool newRefusal = !refusal.isEmpty() && refusal != m_refusal;
    m_refusal = refusal;
    m_pass.setCandidates(m_refusal.isEmpty() ? MakeCandidates(inputs) : std::vector<Candidate> {});
    if (newRefusal)
        say(m_refusal);
    m_pass.applyDecisions(m_parts.log.candidateDecisions());
    m_current.reset();
    for (std::size_t i = 0; currentId && i < m_pass.candidates().size(); ++i)
        if (m_pass.candidates()[i].id == *currentId)
            m_current = i;
    fillTable();
    updateHeader();
    updateActions();
}

// Only the states change here. The candidates keep their indexes, so m_current stays valid and the
// actions need no update.
void CandidatesController::onDecisionsChanged()
{
    m_pass.applyDecisions(m_parts.log.candidateDecisions());
    fillTable();
    updateHeader();
}

// Writes a row for each candidate the filter lets through. Cells that exist are reused and only
// get new text; items are created for rows that were added.
void CandidatesController::fillTable()
{
    const std::vector<std::size_t> shown = m_pass.shown();
    tblCandidates->setRowCount(static_cast<int>(shown.size()));
    const DecimalSeparator separator
        = m_parts.moves.decimalSeparator ? m_parts.moves.decimalSeparator() : DecimalSeparator('.');
    int currentRow = -1;
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        const std::size_t index = shown[static_cast<std::size_t>(row)];
        const Candidate& c = m_pass.candidates()[index];
        const std::optional<SuggestedPost> post = c.suggestion();
        QString distance;
        if (post)
            distance = QString::fromStdString(formatDistance(post->distanceMetres, separator))
                + QStringLiteral(" m");
        // Without a suggestion the post shows as "-" and the distance column gives the reason
        // instead.
        const QString cells[ColumnCount] = { c.id, frameText(c.startFrame), frameText(c.endFrame),
            QStringLiteral("%1 ms").arg(qRound(c.durationSeconds * 1000.0)),
            post ? post->post : QStringLiteral("-"), post ? distance : c.noSuggestion, stateText(c) };
        for (int col = 0; col < ColumnCount; ++col) {
            auto* item = tblCandidates->item(row, col);
            if (!item) {
                item = new QTableWidgetItem;
                tblCandidates->setItem(row, col, item);
            }
            item->setText(cells[col]);
        }
        // An empty m_current equals no index, so without a current candidate no row is picked.
        if (m_current == index)
            currentRow = row;
    }
    // If the filter hides the current candidate this is -1 and the selection is cleared; m_current
    // itself is kept, and the next step goes on from it.
    selectRow(currentRow);
}

void CandidatesController::selectRow(int row)
{
    if (row >= 0) {
        tblCandidates->selectRow(row);
        tblCandidates->scrollToItem(tblCandidates->item(row, 0));
    } else {
        tblCandidates->clearSelection();
    }
}

// Shows the first that applies: the refusal, why the list is empty, or the progress of the pass.
// The refusal has to come first, because it empties the list as well and would otherwise be shown
// as data without fixations.
void CandidatesController::updateHeader()
{
    if (!m_refusal.isEmpty()) {
        lblCandidates->setText(m_refusal);
        return;
    }
    if (m_pass.candidates().empty()) {
        lblCandidates->setText(m_parts.gaze.hasRecording()
                ? tr("The eye-tracking data has no fixations.")
                : tr("No eye-tracking data is open (File > Open Eye-Tracking Data...)."));
        return;
    }
    std::vector<QDateTime> times;
    for (const CandidateDecision& d : m_parts.log.candidateDecisions())
        times.push_back(d.decidedAt);
    // The pace is measured up to the present moment, so it is only as fresh as the last call;
    // goNextOpen() calls this for that reason too.
    const std::optional<double> pace = DecisionPace(times, m_sessionStart, QDateTime::currentDateTime());
    QString text = tr("%1 of %2 decided").arg(m_pass.decided()).arg(m_pass.total());
    text += pace ? tr(" · %1 a minute").arg(*pace, 0, 'f', 1) : tr(" · no decision yet this session");
    if (m_pass.done())
        text += tr(" · the pass is done");
    lblCandidates->setText(text);
}

// Goes by the whole list and not by the filtered one: where the filter hides all candidates, the
// keys still work and the status line says that there is none to go to.
void CandidatesController::updateActions()
{
    const bool any = !m_pass.candidates().empty();
    for (QAction* a : { mnuNextCandidate, mnuPreviousCandidate, mnuScoreCandidate, mnuScoreCandidateOnPost,
             mnuRejectCandidate })
        a->setEnabled(any);
}

void CandidatesController::say(const QString& text) const
{
    if (m_parts.moves.setStatus)
        m_parts.moves.setStatus(text);
}

// Makes a candidate current, shows its start frame and selects its row. The index has to be valid
// in candidates(). One that cannot be scored is selected as well, but the video stays where it is
// and the status line gives the reason.
void CandidatesController::goTo(std::size_t index)
{
    m_current = index;
    const Candidate& c = m_pass.candidates()[index];
    if (c.scorable()) {
        // The gaze is what the candidate is judged by: shown with its frame.
        if (auto* showGaze = m_parts.window->findChild<QAction*>(QStringLiteral("mnuShowGaze"));
            showGaze && showGaze->isEnabled() && !showGaze->isChecked())
            showGaze->trigger();
        // Asked for first, so that its picture decodes while the panel follows.
        if (m_parts.moves.showFrame)
            m_parts.moves.showFrame(static_cast<std::int32_t>(*c.startFrame));
        // The next candidate is the likeliest next key's: its picture is made ready while this one
        // is looked at.
        if (const auto next = m_pass.next(index); next && m_pass.candidates()[*next].scorable())
            m_parts.player.PrepareFrame(static_cast<std::int32_t>(*m_pass.candidates()[*next].startFrame));
    }
    // Only the selection moves: the rows' texts change with decisions, filters and inputs, not here.
    const std::vector<std::size_t> shown = m_pass.shown();
    const auto row = std::find(shown.begin(), shown.end(), index);
    // A candidate that the filter hides has no row, and the selection is cleared.
    selectRow(row == shown.end() ? -1 : static_cast<int>(row - shown.begin()));
    if (!c.scorable()) {
        say(tr("Candidate %1 cannot be scored: %2.").arg(c.id, c.notScorable));
        return;
    }
    const std::optional<SuggestedPost> post = c.suggestion();
    say(post ? tr("Candidate %1: frames %2 to %3, suggested post %4 at %5 m.")
                   .arg(c.id, frameText(c.startFrame), frameText(c.endFrame), post->post)
                   .arg(post->distanceMetres, 0, 'f', 1)
             : tr("Candidate %1: frames %2 to %3, no suggested post: %4.")
                   .arg(c.id, frameText(c.startFrame), frameText(c.endFrame), c.noSuggestion));
}

// The rebuild comes first, so that the step is taken in a list that fits the present video, track
// and sync.
void CandidatesController::goNext()
{
    rebuildIfMoved();
    if (const auto next = m_pass.next(m_current))
        goTo(*next);
    else
        say(tr("No candidate after this one in the list."));
}

void CandidatesController::goPrevious()
{
    rebuildIfMoved();
    if (const auto previous = m_pass.previous(m_current))
        goTo(*previous);
    else
        say(tr("No candidate before this one in the list."));
}

void CandidatesController::goNextOpen()
{
    updateHeader();
    if (const auto next = m_pass.nextOpen(m_current))
        goTo(*next);
    else
        say(tr("The pass is done: no candidate in the list is left open."));
}

// With no current candidate the key only leads to the next open one, so nothing is logged that the
// user has not been shown. The next press scores it.
void CandidatesController::scoreOnSuggestion()
{
    rebuildIfMoved();
    if (!m_current) {
        goNextOpen();
        return;
    }
    const Candidate& c = m_pass.candidates()[*m_current];
    const std::optional<SuggestedPost> post = c.suggestion();
    if (!post) {
        say(tr("Candidate %1 has no suggested post (%2); P scores it on a post you type, X rejects it.")
                .arg(c.id, c.noSuggestion));
        return;
    }
    score(SignPostListText(post->post));
}

void CandidatesController::scoreOnTypedPost()
{
    rebuildIfMoved();
    if (!m_current) {
        say(tr("Go to a candidate first (%1).").arg(keysText(mnuNextCandidate->shortcuts())));
        return;
    }
    const Candidate& c = m_pass.candidates()[*m_current];
    const std::optional<SuggestedPost> post = c.suggestion();
    // The suggested number stands in the field already, so that OK alone accepts it.
    const std::optional<QString> typed
        = m_parts.dialogs.askText(m_parts.window, tr("Score Candidate on Post"),
            tr("Sign post number for candidate %1:").arg(c.id), post ? post->post : QString());
    if (!typed)
        return;
    QString number = typed->trimmed();
    // The list's numbers have two digits, so a typed "4" is looked up as "04".
    if (number.size() == 1)
        number.prepend(QLatin1Char('0'));
    // An empty list text means that no post has this number. Nothing is logged then, and the
    // message quotes what was typed.
    const QString listText = SignPostListText(number);
    if (listText.isEmpty()) {
        say(tr("There is no sign post \"%1\"; candidate %2 was not scored.").arg(typed->trimmed(), c.id));
        return;
    }
    score(listText);
}

// Logs the current candidate's start and end on the given post. m_current has to be set, which
// both callers check. The frames are read without a further check below, so the test for
// scorable() has to stay ahead of them. Returns true once the log has taken the entry.
bool CandidatesController::score(const QString& listText)
{
    // A copy, because the pass takes in the new decision when the log reports it, and the id is
    // still needed for the message.
    const Candidate c = m_pass.candidates()[*m_current];
    if (!c.scorable()) {
        say(tr("Candidate %1 cannot be scored: %2.").arg(c.id, c.notScorable));
        return false;
    }
    const ViewerState& state = m_parts.state;
    const DecimalSeparator separator = m_parts.moves.decimalSeparator();
    const LogLineFields shown = m_parts.moves.shownFields();
    const bool inStep = trackInStep().inStep;
    // The data line as the window shows it at a frame: followed from the video while in step.
    const auto dataLineAt = [&](std::int64_t frame) -> QString {
        if (!inStep)
            return shown.dataLine;
        return QString::fromStdString(recordTexts(
            state.trackTable, m_parts.moves.lineOfFrame(static_cast<std::int32_t>(frame)), separator)
                                          .dataLine);
    };
    LogLineFields fields;
    fields.signPost = listText;
    fields.fixation = QString::number(DefaultFixationNumber(m_parts.log.loggedLines().entries(), listText));
    fields.videoFrame = QString::number(*c.startFrame);
    fields.dataLine = dataLineAt(*c.startFrame);
    fields.memo = shown.memo;
    // The distance as the Distance button gives it for that post and the record shown.
    const std::optional<int> slot = SignPostTable::slotOf(latin1(listText));
    // The data line is read back from its text with the same separator it was written with. If it
    // is no number, the post has no slot or no track is loaded, the distance stays empty and the
    // candidate is logged without it.
    const std::optional<std::int32_t> typed = readInt32(fields.dataLine, separator);
    if (slot && typed && state.intRecordCount > 0) {
        const auto s = static_cast<std::size_t>(*slot);
        fields.distance = DistanceText(state.trackTable, DistanceLine(*typed, state.intRecordCount),
            state.signPostTable.dblSignPostLat[s], state.signPostTable.dblSignPostLong[s], separator);
    }
    const LogSourceContext context { state, m_parts.player, separator };
    LogEntrySource start = LogDataSource(context, fields, QDateTime::currentDateTime());
    // The id ties the log entry to this candidate.
    start.candidateId = c.id;
    const LogEndSource end
        = EndFixationSource(context, QString::number(*c.endFrame), dataLineAt(*c.endFrame));
    // Start and end go to the log in one call. If it refuses, the candidate stays current and the
    // pass does not move on.
    if (!m_parts.log.scoreCandidate(start, end))
        return false;
    say(tr("Candidate %1 scored on %2, fixation %3.").arg(c.id, listText, fields.fixation));
    goNextOpen();
    return true;
}

// Unlike score(), this does not ask whether the candidate is scorable, so one without usable
// frames can be rejected too and need not stay open.
void CandidatesController::reject()
{
    rebuildIfMoved();
    if (!m_current) {
        say(tr("Go to a candidate first (%1).").arg(keysText(mnuNextCandidate->shortcuts())));
        return;
    }
    // Copied out, because the decision changes the pass before the message is made.
    const QString id = m_pass.candidates()[*m_current].id;
    // The first decision of a pass opens the log, for the files the window has open.
    if (!m_parts.log.rejectCandidate(
            id, LoggedFileName(m_parts.state.strVideoFile), LoggedFileName(m_parts.state.strDataFile)))
        return;
    say(tr("Candidate %1 rejected.").arg(id));
    goNextOpen();
}

} // namespace rira
