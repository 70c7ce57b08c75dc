// The window's side of the comparison of two scorings: File > "Compare With Log..." compares the
// log being scored (or a CSV log chosen first, when none is) with a CSV log chosen, shows the
// comparison, and goes to a disagreement the analyst chooses there: the video to its frame, the
// record shown, the sign post chosen. Neither log is changed.
#include "mainwindow.h"

#include "log/logsession.h"
#include "measures/agreement.h"
#include "measures/comparisonwindow.h"
#include "measures/csvfixations.h"
#include "measures/glances.h"
#include "measures/logfixations.h"
#include "seams/dialogs.h"
#include "seams/settings.h"
#include "shell/filefilters.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

namespace rira {

namespace {

    // Changing this text orphans the tolerance already stored: compareToleranceFrames would find
    // nothing under the new key and fall back to the default.
    const QString kToleranceKey = QStringLiteral("compare/toleranceFrames");

} // namespace

// Each action goes in directly before the mnuSeperator action, so the comparison ends up above its
// tolerance. mnuFile and that separator must exist first; when the lookup finds nothing, Qt
// appends the action at the menu's end instead.
void frmMediaViewer::buildCompareMenu()
{
    mnuCompareWithLog = new QAction(tr("Co&mpare With Log..."), this);
    mnuCompareWithLog->setObjectName(QStringLiteral("mnuCompareWithLog"));
    mnuCompareWithLog->setToolTip(
        tr("Agreement of this log with another analyst's scoring of the drive: matched fixations, F1, "
           "kappa, ICC, and the list of disagreements"));
    mnuFile->insertAction(findChild<QAction*>(QStringLiteral("mnuSeperator")), mnuCompareWithLog);
    connect(mnuCompareWithLog, &QAction::triggered, this, &frmMediaViewer::compareWithLog);

    mnuCompareTolerance = new QAction(tr("Compa&rison Tolerance..."), this);
    mnuCompareTolerance->setObjectName(QStringLiteral("mnuCompareTolerance"));
    mnuCompareTolerance->setToolTip(
        tr("How many frames apart two analysts' fixations on one sign post may start and still match"));
    mnuFile->insertAction(findChild<QAction*>(QStringLiteral("mnuSeperator")), mnuCompareTolerance);
    connect(mnuCompareTolerance, &QAction::triggered, this, &frmMediaViewer::askCompareTolerance);
}

// A stored value that is not a whole number, or is below 0, yields the default, so callers can use
// the result unchecked. 0 is a valid tolerance and is kept.
std::int32_t frmMediaViewer::compareToleranceFrames() const
{
    bool ok = false;
    const int frames = m_settings.value(kToleranceKey, kDefaultMatchToleranceFrames).toInt(&ok);
    return ok && frames >= 0 ? frames : kDefaultMatchToleranceFrames;
}

void frmMediaViewer::askCompareTolerance()
{
    const QString caption = tr("Comparison Tolerance");
    const std::int32_t now = compareToleranceFrames();
    QString label = tr("Fixations of two logs on the same sign post match when their start frames are at "
                       "most this many frames apart (a whole number, 0 or more; %1 by default):")
                        .arg(kDefaultMatchToleranceFrames);
    // The period is in seconds, so frames times period times 1000 gives milliseconds: 15 frames at
    // 0.04 s show as 600.0 ms. Without a known period the label does without this line.
    if (const std::optional<double> period = videoFramePeriod())
        label += tr("\nNow %1 frames, %2 ms at this video's rate.").arg(now).arg(now * *period * 1000.0, 0, 'f', 1);
    const std::optional<QString> typed = m_dialogs.askText(this, caption, label, QString::number(now));
    if (!typed)
        return;
    bool ok = false;
    const QString text = typed->trimmed();
    // Empty text and text such as "2.5" fail the conversion. The range check after it also keeps
    // the number small enough for the cast to int when it is stored.
    const qlonglong frames = text.toLongLong(&ok);
    if (!ok || frames < 0 || frames > 100000) {
        m_dialogs.message(this, caption,
            tr("\"%1\" is not a tolerance: type a whole number of frames, 0 or more. The tolerance stays %2.")
                .arg(*typed)
                .arg(now),
            Dialogs::Icon::Warning);
        return;
    }
    m_settings.setValue(kToleranceKey, static_cast<int>(frames));
}

// Log A is the log being scored or a chosen CSV, log B always a chosen CSV. Each cancel or refusal
// returns before the comparison window is touched, so an earlier comparison stays on show.
void frmMediaViewer::compareWithLog()
{
    const QString caption = tr("Compare With Log");
    auto refuse = [&](const QString& why) { m_dialogs.message(this, caption, why, Dialogs::Icon::Warning); };
    FixationLog a;
    QString nameA;
    QStringList notes;
    // A log that is open but has no logged lines counts as none, and the first log is asked for as
    // well.
    if (!m_log->loggedLines().entries().empty()) {
        a = fixationsOfLog();
        nameA = tr("the log being scored");
    } else {
        const QString path = m_dialogs.openFile(
            this, tr("Compare With Log: the First Log (A)"), QString::fromLatin1(kCsvLogFilter));
        if (path.isEmpty())
            return;
        LoadedLog loaded = LoadCsvLogWithTrack(path);
        if (!loaded.log) {
            refuse(loaded.error);
            return;
        }
        a = std::move(*loaded.log);
        nameA = path;
        if (!loaded.note.isEmpty())
            notes << loaded.note;
    }
    const QString pathB = m_dialogs.openFile(
        this, tr("Compare With Log: the Other Log (B)"), QString::fromLatin1(kCsvLogFilter));
    if (pathB.isEmpty())
        return;
    const LoadedLog b = LoadCsvLogWithTrack(pathB);
    if (!b.log) {
        refuse(b.error);
        return;
    }
    if (const QString why = CannotCompare(a, *b.log, nameA, pathB, compareToleranceFrames()); !why.isEmpty()) {
        refuse(why);
        return;
    }
    if (!b.note.isEmpty())
        notes << b.note;
    // The warning about the pair goes ahead of the notes on the single files, whichever of those
    // were added before it.
    if (const QString warning = CompareWarning(a, *b.log); !warning.isEmpty())
        notes.prepend(warning);
    // The window is made once and used again. Connecting here, not at each comparison, keeps one
    // chosen place from running goToComparedPlace several times.
    if (!m_comparison) {
        m_comparison = new ComparisonWindow(m_dialogs, this);
        connect(m_comparison, &ComparisonWindow::placeChosen, this, &frmMediaViewer::goToComparedPlace);
    }
    m_comparison->setComparison(nameA, pathB, CompareScorings(a, *b.log, AgreementOptions { compareToleranceFrames() }), notes.join(QLatin1Char('\n')));
    // The window may already be open behind the viewer, where show alone would not bring it
    // forward.
    m_comparison->show();
    m_comparison->raise();
    m_comparison->activateWindow();
}

void frmMediaViewer::goToComparedPlace(const ComparedPlace& place)
{
    showFixationChosenOnReport(place.frame, place.record);
    if (place.signPost.isEmpty())
        return;
    for (int i = 0; i < lstSignPost->count(); ++i) {
        // The added space keeps a sign post from matching a longer one: "12" finds "12 ..." but
        // not "120 ...". The first match wins; with no match the list keeps its present choice.
        if (lstSignPost->itemText(i).startsWith(place.signPost + QLatin1Char(' '))) {
            lstSignPost->setCurrentIndex(i);
            // Called directly because setCurrentIndex signals no change when the entry was already
            // the current one.
            onSignPostChosen();
            return;
        }
    }
}

} // namespace rira
