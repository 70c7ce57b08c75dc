// The window's fixation-log handlers: Log Data, Save Log, the fixation number, closing the log.
#include "mainwindow.h"

#include "seams/dialogs.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logline.h"
#include "video/mediaplayer.h"
#include "textread.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace rira {

void frmMediaViewer::WriteLogLine()
{
    const bool started = !m_state.blnLogOpen;
    if (started)
        StartLog();
    LogDocument& log = *m_state.objLogApp;
    const LogLineFields fields {
        lstSignPost->currentText(),
        txtFixation->text(),
        txtDistance->text(),
        txtCurrentFrame->text(),
        txtDataLine->text(),
        txtMemo->text(),
    };
    const auto frame = readInt32(fields.videoFrame, decimalSeparator());
    const int tag = m_loggedLines.add(MakeLogEntry({
        fields,
        m_state.strVideoFile,
        m_state.strDataFile,
        frame ? m_player.FrameTime(*frame) : std::nullopt,
        &m_state.trackTable,
        decimalSeparator(),
        QDateTime::currentDateTime(),
    }));
    log.InsertLoggedLine(ComposeLogLine(fields), tag);
    log.AdvanceParagraph();
    // The journal first: from here on the line survives a crash, whatever the saves below do.
    if (started) {
        const bool journaled = writeJournal();
        const QString journalStatus = statusBar()->currentMessage();
        if (reportSave(log.SaveDocument()))
            writeJournal(); // now naming the file
        else if (!journaled)
            setStatus(journalStatus); // in no file and no journal: the most important thing to say
        log.ShowServer();
    } else {
        persistLogChange();
    }
    updateLogActions();
}

void frmMediaViewer::StartLog()
{
    auto* log = new LogDocument(m_dialogs, this, this);
    log->BeginDocument();
    connect(log, &LogDocument::windowHidden, this, [this] {
        setStatus(tr("The fixation log stays open; File > Show Fixation Log shows it again."));
    });
    connect(log, &LogDocument::editedByAnalyst, this, &frmMediaViewer::onLogEditedByAnalyst);
    m_state.objLogApp = log;
    m_state.blnLogOpen = true;
    cmdSaveDataLog->setEnabled(true);
    mnuShowLog->setEnabled(true);
    m_loggedLines.start(m_state.strVideoFile, m_state.strDataFile);
    for (const QString& line : LogHeaderLines(m_state.strVideoFile, m_state.strDataFile)) {
        log->InsertText(line);
        log->AdvanceParagraph();
    }
}

bool frmMediaViewer::reportSave(const SaveResult& result)
{
    if (result.ok) {
        setStatus(tr("Fixation log saved to %1.").arg(result.path));
        return true;
    }
    if (result.cancelled) {
        setStatus(tr("The fixation log was not saved (no file chosen); it stays open and can be saved with "
                     "Save Log."));
    } else {
        m_dialogs.message(this, QString::fromLatin1(kAppTitle),
            tr("The fixation log could not be saved:\n%1\n\nIt stays open with every line; save it again with "
               "Save Log.")
                .arg(result.error),
            Dialogs::Icon::Warning);
    }
    return false;
}

void frmMediaViewer::onSaveLogClicked()
{
    if (!m_state.blnLogOpen) {
        setStatus(tr("No fixation log is open; there is nothing to save."));
        return;
    }
    reportSave(m_state.objLogApp->SaveDocument());
}

void frmMediaViewer::CloseLog()
{
    LogDocument* log = m_state.objLogApp;
    SaveResult saved = log->SaveDocument();
    // Lines are never dropped silently: when the log cannot be saved, the analyst chooses
    // another place or discards it knowingly.
    while (!saved.ok) {
        const QString why = saved.cancelled ? tr("No file was chosen for it.") : saved.error;
        const int choice = m_dialogs.ask(this, QString::fromLatin1(kAppTitle),
            tr("The fixation log could not be saved before closing:\n%1\n\nSave it elsewhere, or discard its "
               "unsaved lines?")
                .arg(why),
            { tr("Save Elsewhere..."), tr("Discard Log") });
        if (choice == 1)
            break;
        saved = log->SaveDocumentAs();
    }
    if (saved.ok) {
        setStatus(tr("Fixation log saved to %1 and closed.").arg(saved.path));
        const FileWriteResult removed = m_journal->remove();
        if (!removed.ok)
            setStatus(tr("Fixation log saved to %1 and closed; its recovery journal %2 could not be removed (%3).")
                          .arg(saved.path, m_journal->path(), removed.error));
    } else {
        discardLogKeepingCopy();
    }
    log->QuitServer();
    m_state.objLogApp = nullptr;
    log->deleteLater();
    m_state.blnLogOpen = false;
    mnuShowLog->setEnabled(false);
    m_loggedLines.clear();
    m_recoveredDataFile.clear();
    m_journalTimer->stop();
    m_editsPendingSince = -1;
    updateLogActions();
}

void frmMediaViewer::onFixationBackClicked() { stepFixation(FixationDown); }

void frmMediaViewer::onFixationNextClicked() { stepFixation(FixationUp); }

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
