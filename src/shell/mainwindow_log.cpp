// The window's side of the fixation log: Log Data, End Fixation, Save Log, Undo / Redo, the CSV
// export and recovery are forwarded to the log session; the log window, the buttons and the status
// bar show what it says. The fixation number's buttons are the window's own.
#include "mainwindow.h"

#include "frametime.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/loggedname.h"
#include "log/logline.h"
#include "log/logsession.h"
#include "logsources.h"
#include "logwindow.h"
#include "measurescontroller.h"
#include "textread.h"
#include "video/mediaplayer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace rira {

namespace {
    // How long after the log window is shown its activation counts as the window system's, not the
    // analyst's.
    constexpr int kActivationWatchMs = 500;
}

void frmMediaViewer::buildLogActions()
{
    mnuUndoLogLine = mnuEdit->addAction(tr("&Undo Last Log Line"));
    mnuUndoLogLine->setObjectName(QStringLiteral("mnuUndoLogLine"));
    // A text box with the focus keeps Ctrl+Z for its own undo (it claims the key before any
    // shortcut), so this acts only when the focus is elsewhere.
    mnuUndoLogLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuRedoLogLine = mnuEdit->addAction(tr("&Redo"));
    mnuRedoLogLine->setObjectName(QStringLiteral("mnuRedoLogLine"));
    mnuRedoLogLine->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    m_log = std::make_unique<LogSession>(
        m_dialogs, this, QDir(m_dataFolder).filePath(QStringLiteral("recovery")));
    m_measures = new MeasuresController(
        this, mnuFile, mnuView, m_dialogs, m_settings, m_state, *m_log, viewerMoves());

    mnuExportCsv = new QAction(tr("&Export Log as CSV..."), this);
    mnuExportCsv->setObjectName(QStringLiteral("mnuExportCsv"));
    mnuExportCsv->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuFile->insertAction(findChild<QAction*>(QStringLiteral("mnuSeperator")), mnuExportCsv);

    m_logWindow = std::make_unique<LogWindow>();
    m_logWindow->attach(&m_log->document());

    m_journalWarning = new QLabel(tr("Logged lines NOT yet safe on disk"), this);
    m_journalWarning->setObjectName(QStringLiteral("journalWarning"));
    m_journalWarning->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: #b00020; padding: 0 6px; }"));
    statusBar()->addPermanentWidget(m_journalWarning);
    m_journalWarning->hide();

    connect(mnuUndoLogLine, &QAction::triggered, m_log.get(), &LogSession::undo);
    connect(mnuRedoLogLine, &QAction::triggered, m_log.get(), &LogSession::redo);
    connect(mnuExportCsv, &QAction::triggered, m_log.get(), &LogSession::exportCsv);
    connect(m_log.get(), &LogSession::status, this, &frmMediaViewer::setStatus);
    connect(m_log.get(), &LogSession::openChanged, this, &frmMediaViewer::onLogOpenChanged);
    connect(m_log.get(), &LogSession::linesChanged, this, &frmMediaViewer::updateLogActions);
    connect(m_log.get(), &LogSession::safetyChanged, m_journalWarning,
        [this](bool safe) { m_journalWarning->setVisible(!safe); });
    connect(m_log.get(), &LogSession::showRequested, this, &frmMediaViewer::showLogWindow);
    connect(m_logWindow.get(), &LogWindow::hiddenByUser, this,
        [this] { setStatus(tr("The fixation log stays open; File > Show Fixation Log shows it again.")); });
    buildContinueActions();
    updateLogActions();
}

void frmMediaViewer::onLogOpenChanged(bool open)
{
    m_state.blnLogOpen = open;
    m_state.objLogApp = open ? &m_log->document() : nullptr;
    if (open)
        cmdSaveDataLog->setEnabled(true);
    else
        m_logWindow->hide();
    mnuShowLog->setEnabled(open);
    updateLogActions();
}

void frmMediaViewer::updateLogActions()
{
    mnuUndoLogLine->setEnabled(m_log->canUndo());
    mnuRedoLogLine->setEnabled(m_log->canRedo());
    mnuExportCsv->setEnabled(m_log->isOpen());
}

void frmMediaViewer::showLogWindow()
{
    if (!m_log->isOpen())
        return;
    // Shown, not activated: the keyboard stays where the analyst scores.
    const QPointer<QWidget> scoring = QApplication::activeWindow();
    m_logWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_logWindow->show();
    m_logWindow->raise();
    if (!scoring || scoring == m_logWindow.get())
        return;
    // Some window systems activate a newly shown window all the same; the keyboard goes back then.
    // Only the first change of the focus counts, and only for a moment.
    auto first = std::make_shared<QMetaObject::Connection>();
    *first
        = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, scoring, first](QWindow* focused) {
              disconnect(*first);
              if (focused && focused == m_logWindow->windowHandle() && scoring)
                  scoring->activateWindow();
          });
    QTimer::singleShot(kActivationWatchMs, this, [first] { disconnect(*first); });
}

void frmMediaViewer::WriteLogLine()
{
    const LogLineFields fields {
        lstSignPost->currentText(),
        txtFixation->text(),
        txtDistance->text(),
        txtCurrentFrame->text(),
        txtDataLine->text(),
        txtMemo->text(),
    };
    m_log->writeLine(
        LogDataSource({ m_state, m_player, decimalSeparator() }, fields, QDateTime::currentDateTime()));
}

void frmMediaViewer::onEndFixation()
{
    m_log->endFixation(EndFixationSource(
        { m_state, m_player, decimalSeparator() }, txtCurrentFrame->text(), txtDataLine->text()));
}

void frmMediaViewer::offerRecovery()
{
    m_log->offerRecovery();
}

void frmMediaViewer::endSession()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The close below skips the unload step, which would have kept the window's place.
    saveSettings();
    m_player.CloseVideo();
    if (!m_log->endSession())
        m_logWindow->hide();
    close();
}

void frmMediaViewer::onFixationBackClicked()
{
    stepFixation(FixationDown);
}

void frmMediaViewer::onFixationNextClicked()
{
    stepFixation(FixationUp);
}

void frmMediaViewer::stepFixation(std::int16_t (*step)(std::int16_t))
{
    const auto n = readInt16(txtFixation->text(), decimalSeparator());
    if (!n) {
        setStatus(tr("Fixation: \"%1\" is not a whole number from -32768 to 32767; nothing was changed.")
                      .arg(txtFixation->text()));
        return;
    }
    txtFixation->setText(QString::number(step(*n)));
}

} // namespace rira
