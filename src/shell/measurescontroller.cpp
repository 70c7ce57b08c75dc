/*
 * Adds the measuring commands to the menus and turns the logged lines into fixations for the sign
 * report and the comparison. Both draw on fixationsOfLog(): the report is refilled from it when
 * the lines or the track change, and the comparison takes it as log A when anything has been
 * logged. A pick in either window comes back through showFixation(), which moves the viewer
 * through m_moves. The viewer's state and log are held by reference, so they must outlive the
 * controller. Each window is made once and then reused.
 */
#include "measurescontroller.h"

#include "filefilters.h"
#include "log/logsession.h"
#include "measures/agreement.h"
#include "measures/comparisonwindow.h"
#include "measures/csvfixations.h"
#include "measures/glances.h"
#include "measures/logfixations.h"
#include "measures/signreportwindow.h"
#include "seams/dialogs.h"
#include "seams/settings.h"
#include "viewerstate.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace rira {

namespace {

    const QString kToleranceKey = QStringLiteral("compare/toleranceFrames");

    // show() alone does not bring forward a window that is already open behind others, so it is
    // also raised and activated.
    void bringUp(QWidget* w)
    {
        w->show();
        w->raise();
        w->activateWindow();
    }

} // namespace

MeasuresController::MeasuresController(QWidget* window, QMenu* fileMenu, QMenu* viewMenu, Dialogs& dialogs,
    Settings& settings, const ViewerState& state, const LogSession& log, ViewerMoves moves)
    : QObject(window)
    , m_window(window)
    , m_dialogs(dialogs)
    , m_settings(settings)
    , m_state(state)
    , m_log(log)
    , m_moves(std::move(moves))
{
    // Found by its object name, so the spelling must match the menu's. Without it insertAction()
    // gets null and appends the items at the menu's end. Both go before the same separator, which
    // keeps them in the order they are added.
    QAction* separator = window->findChild<QAction*>(QStringLiteral("mnuSeperator"));
    auto* compare = new QAction(tr("Co&mpare With Log..."), window);
    compare->setObjectName(QStringLiteral("mnuCompareWithLog"));
    compare->setToolTip(
        tr("Agreement of this log with another analyst's scoring of the drive: matched fixations, F1, "
           "kappa, ICC, and the list of disagreements"));
    fileMenu->insertAction(separator, compare);
    connect(compare, &QAction::triggered, this, &MeasuresController::compareWithLog);

    auto* tolerance = new QAction(tr("Compa&rison Tolerance..."), window);
    tolerance->setObjectName(QStringLiteral("mnuCompareTolerance"));
    tolerance->setToolTip(
        tr("How many frames apart two analysts' fixations on one sign post may start and still match"));
    fileMenu->insertAction(separator, tolerance);
    connect(tolerance, &QAction::triggered, this, &MeasuresController::askCompareTolerance);

    QAction* report = viewMenu->addAction(tr("Sign &Report"));
    report->setObjectName(QStringLiteral("mnuSignReport"));
    report->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    report->setToolTip(
        tr("Per sign post: looked at, glances, first- and last-look distance, glance times (Ctrl+R)"));
    connect(report, &QAction::triggered, this, &MeasuresController::openSignReport);
}

void MeasuresController::openSignReport()
{
    // The connections are made together with the window, so they exist once however often the
    // report is opened, and no fixations are worked out for the report before its first opening.
    if (!m_signReport) {
        m_signReport = new SignReportWindow(m_dialogs, m_window);
        connect(&m_log, &LogSession::linesChanged, this, &MeasuresController::updateSignReport);
        connect(m_signReport, &SignReportWindow::fixationChosen, this, &MeasuresController::showFixation);
        // Changes made before the connection above were not heard, so the first filling is done by
        // hand.
        updateSignReport();
    }
    bringUp(m_signReport);
}

void MeasuresController::trackLoaded()
{
    // Has to come before the update: fixationsOfLog() works the passed posts out again only when
    // none are kept.
    m_passedPosts.reset();
    updateSignReport();
}

void MeasuresController::updateSignReport()
{
    if (m_signReport)
        m_signReport->setLog(fixationsOfLog());
}

FixationLog MeasuresController::fixationsOfLog()
{
    // Without a track, the track pointer is null and passedPosts stays unset, which differs from a
    // track that passes no post and gives an empty list. The posts are worked out at the first
    // need and kept, since this runs at every change of the log.
    const bool hasTrack = m_state.intRecordCount > 0;
    if (hasTrack && !m_passedPosts)
        m_passedPosts = PassedPosts(m_state.trackTable, m_state.signPostTable);
    LogFixationsSource source;
    source.videoFile = m_log.loggedLines().videoFile();
    source.dataFile = m_log.loggedLines().dataFile();
    source.track = hasTrack ? &m_state.trackTable : nullptr;
    source.posts = &m_state.signPostTable;
    if (hasTrack)
        source.passedPosts = m_passedPosts;
    source.framePeriodSeconds = m_moves.framePeriod();
    return FixationLogOfEntries(m_log.loggedLines().entries(), source);
}

// The record and the frame are checked separately, so one is still shown when the other is missing
// or out of range. Records run from 1 to the count, frames from 0 to one below the count: in a
// video of 500 frames, 499 is shown and 500 is ignored.
void MeasuresController::showFixation(std::int64_t startFrame, std::optional<std::int32_t> dataLine)
{
    if (dataLine && *dataLine >= 1 && *dataLine <= m_state.intRecordCount)
        m_moves.showRecord(*dataLine);
    if (m_state.lngVideoFrames > 0 && !m_state.strVideoFile.isEmpty() && startFrame >= 0
        && startFrame < m_state.lngVideoFrames)
        m_moves.showFrame(static_cast<std::int32_t>(startFrame));
}

// A saved value that is negative or not a number gives way to the default, so callers always get 0
// or more.
std::int32_t MeasuresController::compareToleranceFrames() const
{
    bool ok = false;
    const int frames = m_settings.value(kToleranceKey, kDefaultMatchToleranceFrames).toInt(&ok);
    return ok && frames >= 0 ? frames : kDefaultMatchToleranceFrames;
}

void MeasuresController::askCompareTolerance()
{
    const QString caption = tr("Comparison Tolerance");
    const std::int32_t now = compareToleranceFrames();
    QString label = tr("Fixations of two logs on the same sign post match when their start frames are at "
                       "most this many frames apart (a whole number, 0 or more; %1 by default):")
                        .arg(kDefaultMatchToleranceFrames);
    // Added only when the frame period is known. With a period of 0.04 s, 5 frames read as 5 *
    // 0.04 * 1000 = 200.0 ms.
    if (const std::optional<double> period = m_moves.framePeriod())
        label += tr("\nNow %1 frames, %2 ms at this video's rate.")
                     .arg(now)
                     .arg(now * *period * 1000.0, 0, 'f', 1);
    const std::optional<QString> typed = m_dialogs.askText(m_window, caption, label, QString::number(now));
    // Only a cancelled dialog ends here quietly; an empty text goes on and is refused below.
    if (!typed)
        return;
    bool ok = false;
    const QString text = typed->trimmed();
    // Read as 64 bits and checked for range before it is narrowed to int, so 3000000000 is refused
    // instead of wrapping round. "2.5" fails the conversion itself.
    const qlonglong frames = text.toLongLong(&ok);
    if (!ok || frames < 0 || frames > 100000) {
        m_dialogs.message(m_window, caption,
            tr("\"%1\" is not a tolerance: type a whole number of frames, 0 or more. The tolerance stays %2.")
                .arg(*typed)
                .arg(now),
            Dialogs::Icon::Warning);
        return;
    }
    m_settings.setValue(kToleranceKey, static_cast<int>(frames));
}

// Gathers log A, then log B, and compares them only when both have loaded and passed the checks.
// Each cancellation or refusal returns before the comparison window is touched, so an earlier
// comparison stays as it was.
void MeasuresController::compareWithLog()
{
    const QString caption = tr("Compare With Log");
    auto refuse
        = [&](const QString& why) { m_dialogs.message(m_window, caption, why, Dialogs::Icon::Warning); };
    FixationLog a;
    QString nameA;
    QStringList notes;
    // The decisions of a candidates pass go with each log: the session's own, or those kept with a
    // CSV log (a damaged file of them is refused, naming it).
    const auto withDecisions = [&](FixationLog& log, const QString& csvPath) {
        // On failure the message has already been shown, so the callers just return.
        CsvLogDecisions decisions = DecisionsOfCsvLog(csvPath);
        if (!decisions.error.isEmpty()) {
            refuse(decisions.error);
            return false;
        }
        log.decisions = std::move(decisions.decisions);
        return true;
    };
    // A single logged entry is enough for the log being scored to be A; the user is asked for a
    // first file only when there is none.
    if (!m_log.loggedLines().entries().empty()) {
        a = fixationsOfLog();
        nameA = tr("the log being scored");
        if (!m_log.candidateDecisions().empty())
            a.decisions = CandidateCallsOf(m_log.candidateDecisions());
    } else {
        const QString path = m_dialogs.openFile(
            m_window, tr("Compare With Log: the First Log (A)"), QString::fromLatin1(kCsvLogFilter));
        if (path.isEmpty())
            return;
        LoadedLog loaded = LoadCsvLogWithTrack(path);
        if (!loaded.log) {
            refuse(loaded.error);
            return;
        }
        a = std::move(*loaded.log);
        if (!withDecisions(a, path))
            return;
        nameA = path;
        if (!loaded.note.isEmpty())
            notes << loaded.note;
    }
    const QString pathB = m_dialogs.openFile(
        m_window, tr("Compare With Log: the Other Log (B)"), QString::fromLatin1(kCsvLogFilter));
    if (pathB.isEmpty())
        return;
    LoadedLog b = LoadCsvLogWithTrack(pathB);
    if (!b.log) {
        refuse(b.error);
        return;
    }
    if (!withDecisions(*b.log, pathB))
        return;
    // An empty answer means the two can be compared. The check is given the same tolerance setting
    // as the comparison below.
    if (const QString why = CannotCompare(a, *b.log, nameA, pathB, compareToleranceFrames());
        !why.isEmpty()) {
        refuse(why);
        return;
    }
    if (!b.note.isEmpty())
        notes << b.note;
    // Put before the notes on the single logs, so the warning about the pair is read first.
    if (const QString warning = CompareWarning(a, *b.log); !warning.isEmpty())
        notes.prepend(warning);
    if (!m_comparison) {
        m_comparison = new ComparisonWindow(m_dialogs, m_window);
        connect(m_comparison, &ComparisonWindow::placeChosen, this, &MeasuresController::goToComparedPlace);
    }
    m_comparison->setComparison(nameA, pathB,
        CompareScorings(a, *b.log, AgreementOptions { compareToleranceFrames() }),
        notes.join(QLatin1Char('\n')));
    bringUp(m_comparison);
}

// The sign post is chosen after the move to the record and frame; a place without one leaves the
// current choice alone.
void MeasuresController::goToComparedPlace(const ComparedPlace& place)
{
    showFixation(place.frame, place.record);
    if (!place.signPost.isEmpty())
        m_moves.chooseSignPost(place.signPost);
}

} // namespace rira
