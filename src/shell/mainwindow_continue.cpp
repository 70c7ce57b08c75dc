// The window's side of a log that goes on across days: File > "Keep CSV Beside Log" (a setting, on
// unless turned off) and File > "Continue Log...", which hands the CSV log chosen, with the video and
// track loaded, to the log session.
#include "mainwindow.h"

#include "shell/filefilters.h"

#include "log/continuedlog.h"
#include "log/loggedname.h"
#include "log/logsession.h"
#include "seams/dialogs.h"
#include "seams/settings.h"

#include <QAction>
#include <QMenu>

namespace rira {

namespace {

    // Read once while the menu is built and written at each toggle; both must use the same key for
    // the choice to last between runs.
    const QString kKeepCsvBesideKey = QStringLiteral("log/keepCsvBeside");

} // namespace

// m_log must exist before this runs, since the setting is handed to it here. Both actions go in
// before the same separator, so Continue Log stands above Keep CSV Beside Log.
void frmMediaViewer::buildContinueActions()
{
    QAction* separator = findChild<QAction*>(QStringLiteral("mnuSeperator"));
    mnuContinueLog = new QAction(tr("Co&ntinue Log..."), this);
    mnuContinueLog->setObjectName(QStringLiteral("mnuContinueLog"));
    mnuContinueLog->setToolTip(
        tr("Goes on with a saved log (its CSV) of the loaded video and track: new lines "
           "are added after its lines, and saving writes back to its files"));
    mnuFile->insertAction(separator, mnuContinueLog);
    connect(mnuContinueLog, &QAction::triggered, this, &frmMediaViewer::continueLog);

    mnuKeepCsvBeside = new QAction(tr("&Keep CSV Beside Log"), this);
    mnuKeepCsvBeside->setObjectName(QStringLiteral("mnuKeepCsvBeside"));
    mnuKeepCsvBeside->setToolTip(
        tr("Every save of the log also writes its lines' values as CSV beside it "
           "(drive3.txt keeps drive3.csv), so that it can be continued and measured"));
    mnuKeepCsvBeside->setCheckable(true);
    // With nothing stored yet the value reads as true, which makes keeping the CSV the default.
    mnuKeepCsvBeside->setChecked(m_settings.value(kKeepCsvBesideKey, true).toBool());
    // The toggled signal is connected further down, so the starting value has to be handed over
    // here. Connecting earlier would write the setting back and show a status text at start-up
    // whenever the box is checked.
    m_log->setKeepCsvBeside(mnuKeepCsvBeside->isChecked());
    mnuFile->insertAction(separator, mnuKeepCsvBeside);
    connect(mnuKeepCsvBeside, &QAction::toggled, this, [this](bool on) {
        m_settings.setValue(kKeepCsvBesideKey, on);
        m_log->setKeepCsvBeside(on);
        setStatus(on
                ? tr("Every save of the log now also writes its values as CSV beside it.")
                : tr("Saves of the log no longer write its values as CSV beside it (File > Export Log as "
                     "CSV still does, where you choose)."));
    });
}

// An empty path means the dialog was cancelled, and nothing changes. Otherwise the session gets
// the CSV path, the loaded video and track names as LoggedFileName gives them, and the decimal
// separator in use; the outcome is not examined here.
void frmMediaViewer::continueLog()
{
    const QString path = m_dialogs.openFile(this, tr("Continue Log"), QString::fromLatin1(kCsvLogFilter));
    if (path.isEmpty())
        return;
    m_log->continueLog({ path, LoggedFileName(m_state.strVideoFile), LoggedFileName(m_state.strDataFile),
        decimalSeparator() });
}

} // namespace rira
