// The window's side of the comparison of two scorings: File > "Compare With Log..." compares the
// log being scored (or a CSV log chosen first, when none is) with a CSV log chosen, shows the
// comparison, and goes to a disagreement the analyst chooses there: the video to its frame, the
// record shown, the sign post chosen. Neither log is changed.
#include "mainwindow.h"

#include "agreeinput.h"
#include "log/logsession.h"
#include "measures/agreement.h"
#include "measures/comparisonwindow.h"
#include "measures/glances.h"
#include "measures/logfixations.h"
#include "seams/dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

namespace rira {

namespace {

    const QString kLogFilter = QStringLiteral("CSV Logs (*.csv);;All Files (*)");

} // namespace

void frmMediaViewer::buildCompareMenu()
{
    mnuCompareWithLog = new QAction(tr("Co&mpare With Log..."), this);
    mnuCompareWithLog->setObjectName(QStringLiteral("mnuCompareWithLog"));
    mnuCompareWithLog->setToolTip(
        tr("Agreement of this log with another analyst's scoring of the drive: matched fixations, F1, "
           "kappa, ICC, and the list of disagreements"));
    mnuFile->insertAction(findChild<QAction*>(QStringLiteral("mnuSeperator")), mnuCompareWithLog);
    connect(mnuCompareWithLog, &QAction::triggered, this, &frmMediaViewer::compareWithLog);
}

void frmMediaViewer::compareWithLog()
{
    const QString caption = tr("Compare With Log");
    auto refuse = [&](const QString& why) { m_dialogs.message(this, caption, why, Dialogs::Icon::Warning); };
    FixationLog a;
    QString nameA;
    QStringList notes;
    if (!m_log->loggedLines().entries().empty()) {
        a = fixationsOfLog();
        nameA = tr("the log being scored");
    } else {
        const QString path = m_dialogs.openFile(this, tr("Compare With Log: the First Log (A)"), kLogFilter);
        if (path.isEmpty())
            return;
        LoadedLog loaded = LoadLogForComparison(path);
        if (!loaded.log) {
            refuse(loaded.error);
            return;
        }
        a = std::move(*loaded.log);
        nameA = path;
        if (!loaded.note.isEmpty())
            notes << loaded.note;
    }
    const QString pathB = m_dialogs.openFile(this, tr("Compare With Log: the Other Log (B)"), kLogFilter);
    if (pathB.isEmpty())
        return;
    const LoadedLog b = LoadLogForComparison(pathB);
    if (!b.log) {
        refuse(b.error);
        return;
    }
    if (const QString why = CannotCompare(a, *b.log, nameA, pathB); !why.isEmpty()) {
        refuse(why);
        return;
    }
    if (!b.note.isEmpty())
        notes << b.note;
    if (const QString warning = CompareWarning(a, *b.log); !warning.isEmpty())
        notes.prepend(warning);
    if (!m_comparison) {
        m_comparison = new ComparisonWindow(m_dialogs, this);
        connect(m_comparison, &ComparisonWindow::placeChosen, this, &frmMediaViewer::goToComparedPlace);
    }
    m_comparison->setComparison(nameA, pathB, CompareScorings(a, *b.log), notes.join(QLatin1Char('\n')));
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
        if (lstSignPost->itemText(i).startsWith(place.signPost + QLatin1Char(' '))) {
            lstSignPost->setCurrentIndex(i);
            onSignPostChosen();
            return;
        }
    }
}

} // namespace rira
