// The log's values kept beside its document at every save, and Continue Log: a CSV log this program
// wrote goes on as the open log (see logsession.h).
#include "log/logsession.h"

#include "log/continuedlog.h"
#include "log/csvlogreader.h"
#include "log/csvwriter.h"
#include "log/durablefile.h"
#include "log/logdocument.h"
#include "log/savepath.h"
#include "seams/dialogs.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace rira {

namespace {

    const QString kTitle = QStringLiteral("Riradurid");

    QString native(const QString& path)
    {
        return QDir::toNativeSeparators(path);
    }

    QString sameFileKey(const QString& path)
    {
        return QDir::cleanPath(QDir(path).absolutePath());
    }

} // namespace

QString LogSession::writeValues(const QString& documentPath)
{
    QStringList targets;
    if (!m_continuedCsv.isEmpty())
        targets.append(m_continuedCsv);
    if (m_keepCsvBeside) {
        const QString beside = ValuesBesidePath(documentPath);
        if (m_continuedCsv.isEmpty() || sameFileKey(beside) != sameFileKey(m_continuedCsv))
            targets.append(beside);
    }
    if (targets.isEmpty())
        return {};
    const QByteArray bytes = LogCsvBytes(m_lines.entries());
    QStringList errors;
    for (const QString& target : targets) {
        const FileWriteResult written = WriteFileDurably(target, bytes);
        if (!written.ok)
            errors.append(tr("\"%1\": %2").arg(native(target), written.error));
    }
    return errors.join(QLatin1Char('\n'));
}

void LogSession::warnValuesNotWritten(bool quietly)
{
    say(tr("The fixation log was saved, but NOT its values: %1")
            .arg(QString(m_valuesError).replace(QLatin1Char('\n'), QStringLiteral("; "))));
    if (quietly)
        return;
    m_dialogs.message(m_dialogParent, kTitle,
        tr("The fixation log was saved to \"%1\", but its values could not be written as CSV:\n%2\n\nThe log "
           "stays "
           "open with every line; each save tries again, and File > Export Log as CSV writes them elsewhere.")
            .arg(native(m_document->filePath()), m_valuesError),
        Dialogs::Icon::Warning);
}

void LogSession::keepValuesBeforeClosing()
{
    while (!m_valuesError.isEmpty()) {
        const int choice = m_dialogs.ask(m_dialogParent, kTitle,
            tr("The fixation log was saved to \"%1\", but its values could not be written as "
               "CSV:\n%2\n\nWrite them "
               "elsewhere before the log closes, or close it without them (the log document keeps its "
               "lines)?")
                .arg(native(m_document->filePath()), m_valuesError),
            { tr("Write Values Elsewhere..."), tr("Close Without Them") });
        if (choice != 0) {
            say(tr("The fixation log closes without its values as CSV."));
            return;
        }
        const auto chosen = ChooseSavePath(m_dialogs, m_dialogParent, tr("Write the Log's Values as CSV"),
            { { QStringLiteral("CSV (*.csv)"), QStringLiteral("csv") } });
        if (!chosen)
            continue;
        const FileWriteResult written = WriteFileDurably(chosen->path, LogCsvBytes(m_lines.entries()));
        m_valuesError = written.ok ? QString() : tr("\"%1\": %2").arg(native(chosen->path), written.error);
    }
}

bool LogSession::continueLog(const LogContinuation& c)
{
    const QString caption = tr("Continue Log");
    const auto refuse = [&](const QString& why, const QString& outcome) {
        m_dialogs.message(m_dialogParent, caption,
            tr("The log cannot be continued:\n%1\n\n%2").arg(why, outcome), Dialogs::Icon::Warning);
        say(tr("Continue Log refused: %1").arg(why));
        return false;
    };
    const QString unchanged = tr("Nothing was changed.");
    if (c.videoFile.isEmpty() || c.dataFile.isEmpty())
        return refuse(tr("a log goes on with its video and track; open the video and load the track first."),
            unchanged);
    CsvLogReadResult read = ReadCsvLogFile(c.csvPath);
    if (read.error)
        return refuse(read.error->message(), unchanged);
    if (const QString why = CannotContinue(read.lines, c); !why.isEmpty())
        return refuse(why, unchanged);

    const QString closed = tr("The log that was open was saved and closed.");
    bool closedOpenLog = false;
    if (m_open) {
        // As a track load replaces a log: saved and closed, asking only when the save fails. Lines
        // not yet in its file are asked about first, since this replacement was not asked for.
        if (m_document->filePath().isEmpty() || m_document->isModified()) {
            const int choice = m_dialogs.ask(m_dialogParent, caption,
                tr("The open fixation log has lines not yet saved to its file. It is saved and closed before "
                   "\"%1\" goes on.")
                    .arg(native(c.csvPath)),
                { tr("Save It and Continue"), tr("Cancel") });
            if (choice != 0) {
                say(tr("Continue Log cancelled; the open fixation log stays as it is."));
                return false;
            }
        }
        close();
        closedOpenLog = true;
        // Closing may have written this very CSV (kept beside the log just closed): it is read again.
        read = ReadCsvLogFile(c.csvPath);
        if (read.error)
            return refuse(read.error->message(), closed);
        if (const QString why = CannotContinue(read.lines, c); !why.isEmpty())
            return refuse(why, closed);
    }

    std::vector<LogEntry> entries;
    entries.reserve(read.lines.size());
    for (const CsvLogLine& line : read.lines)
        entries.push_back(line.entry);
    QStringList paragraphs = ContinuedParagraphs(entries, c.decimalSeparator);
    const qsizetype headerLines = paragraphs.size() - static_cast<qsizetype>(entries.size()) - 1;
    QStringList lineTexts;
    std::vector<int> lineParagraphs;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        lineTexts.append(paragraphs[headerLines + static_cast<qsizetype>(i)]);
        lineParagraphs.push_back(static_cast<int>(headerLines + static_cast<qsizetype>(i)));
    }

    // The document beside the CSV is the log itself: it is never written over with less than it holds.
    QString target;
    LogFormat format = LogFormat::PlainText;
    QString continuedCsv = c.csvPath;
    QString note;
    bool leftAlone = false; // the document beside the CSV is not written over
    if (const std::optional<DocumentBeside> beside = FindDocumentBeside(c.csvPath)) {
        QFile file(beside->path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(tr("its log document \"%1\" cannot be read: %2")
                              .arg(native(beside->path), file.errorString()),
                closedOpenLog ? closed : unchanged);
        const QByteArray bytes = file.readAll();
        QStringList fileLines = paragraphs;
        fileLines.removeLast(); // the paragraph awaiting the next line is not in the file
        target = beside->path;
        format = beside->format;
        if (format == LogFormat::PlainText && !bytes.startsWith("Fixation-Log\n")) {
            // A text of the same name that is no fixation log (notes on the drive): not the log's.
            target.clear();
            note = tr(" \"%1\" beside it is no fixation log and is left as it is.").arg(native(beside->path));
        } else if (format == LogFormat::PlainText && bytes != PlainTextBytes(fileLines)) {
            // Changed by hand (in the log window before a save, or in an editor): its text is kept, and
            // the lines are found in it where they still stand.
            paragraphs = ParagraphsOfPlainText(bytes);
            lineParagraphs = FindLinesInOrder(paragraphs, lineTexts);
            note = tr(" Its document holds changes made by hand; they are kept.");
        } else if (format == LogFormat::OpenDocument && !OpenDocumentHolds(bytes, fileLines)) {
            target = UnusedNameBeside(beside->path, QStringLiteral("continued"));
            continuedCsv.clear(); // the values go beside the new document
            leftAlone = true;
            note = tr(
                " Its document \"%1\" holds changes made by hand, so it is left as it is; the continued log "
                "goes beside it as \"%2\".")
                       .arg(native(beside->path), native(target));
        }
    }

    m_lines.start(entries.front().videoFile, entries.front().dataFile);
    std::vector<std::pair<int, int>> tags;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int tag = m_lines.add(entries[i], lineTexts[static_cast<qsizetype>(i)]);
        if (lineParagraphs[i] >= 0)
            tags.emplace_back(tag, lineParagraphs[i]);
    }
    m_lines.keepAll();
    m_document->RestoreDocument(paragraphs, std::numeric_limits<int>::max(), target, format, tags);
    m_open = true;
    m_continuedCsv = continuedCsv;
    emit openChanged(true);
    emit linesChanged();

    writeJournal();
    const QString lines = tr("%n logged line(s)", nullptr, static_cast<int>(entries.size()));
    const SaveResult saved = saveDocument(); // a lone CSV's document: the first save asks where
    if (saved.ok) {
        writeJournal(); // names the file
        say(tr("Continued the fixation log of %1 with %2, saved to %3; the next Log Data goes after them.%4")
                .arg(native(c.csvPath), lines, native(saved.path), note));
        if (!m_valuesError.isEmpty())
            warnValuesNotWritten();
    } else if (saved.cancelled) {
        say(tr("Continued the fixation log of %1 with %2; it is not saved to a log document yet (no file "
               "chosen): "
               "Save Log saves it.%3")
                .arg(native(c.csvPath), lines, note));
    } else {
        reportSave(saved);
    }
    if (leftAlone)
        m_dialogs.message(m_dialogParent, caption, note.trimmed(), Dialogs::Icon::Information);
    emit showRequested();
    return true;
}

} // namespace rira
