// The log's values kept beside its document at every save, and Continue Log: a CSV log this program
// wrote goes on as the open log (see logsession.h).
#include "log/logsession.h"

#include "log/candidatedecisions.h"
#include "log/continuedlog.h"
#include "log/csvlogreader.h"
#include "log/csvwriter.h"
#include "log/durablefile.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/savepath.h"
#include "seams/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <limits>

namespace rira {

namespace {

    const QString kTitle = QStringLiteral("Riradurid");

    QString native(const QString& path)
    {
        return QDir::toNativeSeparators(path);
    }

    // Why a line of this CSV log could not be kept as it is in every form the log is written in.
    QString CannotKeep(const CsvLogReadResult& read, const QString& csvPath)
    {
        for (const CsvLogLine& line : read.lines)
            if (const QString why = CheckLogEntry(line.entry); !why.isEmpty())
                return QStringLiteral("%1, line %2, %3").arg(native(csvPath)).arg(line.fileLine).arg(why);
        return {};
    }

    // The first line (1-based) of `bytes` that is not UTF-8 text; 0 when all are.
    int FirstLineNotUtf8(const QByteArray& bytes)
    {
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder.decode(lines[i]); // converted only when taken as text
            Q_UNUSED(decoded);
            if (decoder.hasError())
                return static_cast<int>(i) + 1;
        }
        return 0;
    }

    QString sameFileKey(const QString& path)
    {
        return QDir::cleanPath(QDir(path).absolutePath());
    }

} // namespace

QString LogSession::writeValues(const QString& documentPath)
{
    if (m_continuedCsv.isEmpty() && !m_keepCsvBeside)
        return {};
    const std::vector<LogEntry> entries = m_lines.entries();
    QStringList errors;
    const QString continuedBefore = m_continuedCsv; // the CSV the log goes on writing, before any move
    if (!m_continuedCsv.isEmpty()) {
        QString writtenTo;
        const FileWriteResult written = writeValuesTo(m_continuedCsv, m_continuedRows.bytes(entries, m_csvLayout),
            UnusedNameBeside(m_continuedCsv, QStringLiteral("saved apart")), &writtenTo);
        m_continuedCsv = writtenTo;
        if (writtenTo != continuedBefore) {
            // Moved beside the one changed by hand: the values beside the document are these too.
            m_valuesFile = writtenTo;
            m_valuesFileFor = documentPath;
        }
        if (!written.ok)
            errors.append(tr("\"%1\": %2").arg(native(writtenTo), written.error));
    }
    if (m_keepCsvBeside) {
        if (m_valuesFileFor != documentPath)
            m_valuesFile.clear(); // chosen for a document the log no longer goes to
        const QString beside = m_valuesFile.isEmpty() ? ValuesBesidePath(documentPath) : m_valuesFile;
        const bool continued = !continuedBefore.isEmpty()
            && (sameFileKey(beside) == sameFileKey(continuedBefore)
                || sameFileKey(beside) == sameFileKey(m_continuedCsv));
        if (!continued) {
            // "drive3.txt" keeps "drive3.csv"; when that is another file (vehicle data of the drive,
            // the CSV of "drive3.odt"), "drive3.txt.csv", which names its document whole.
            QString apart = documentPath + QStringLiteral(".csv");
            if (sameFileKey(apart) == sameFileKey(beside)
                || m_owned.standing(apart) == OwnedFiles::Standing::NotOurs
                || m_owned.standing(apart) == OwnedFiles::Standing::ChangedSince)
                apart = UnusedNameBeside(apart, QStringLiteral("saved apart"));
            QString writtenTo;
            const FileWriteResult written = writeValuesTo(beside, m_besideRows.bytes(entries, CsvLayout {}), apart, &writtenTo);
            if (writtenTo != beside || !m_valuesFile.isEmpty()) {
                m_valuesFile = writtenTo;
                m_valuesFileFor = documentPath;
            }
            if (!written.ok)
                errors.append(tr("\"%1\": %2").arg(native(writtenTo), written.error));
        }
    }
    return errors.join(QLatin1Char('\n'));
}

FileWriteResult LogSession::writeValuesTo(
    const QString& path, const QByteArray& bytes, const QString& apart, QString* writtenTo)
{
    *writtenTo = path;
    const FileWriteResult written = m_owned.write(path, bytes);
    if (written.refusal == WriteRefusal::None)
        return written;
    *writtenTo = apart;
    const FileWriteResult instead = m_owned.write(apart, bytes);
    if (instead.ok)
        tellLeftAlone(path, written.error, apart);
    return instead;
}

void LogSession::tellLeftAlone(const QString& leftAlone, const QString& why, const QString& instead)
{
    say(tr("%1, so it is left as it is; the log's version went to \"%2\".").arg(why, native(instead)));
    m_dialogs.message(m_dialogParent, kTitle,
        tr("%1, so it is left as it is: nothing in it is replaced.\n\nThe log's version was written beside "
           "it "
           "as \"%2\", with every line, and the log goes on there. Compare the two and keep what you "
           "need.\n\n(%3)")
            .arg(why, native(instead), native(leftAlone)),
        Dialogs::Icon::Warning);
}

void LogSession::warnValuesNotWritten(bool quietly)
{
    say(tr("The fixation log was saved, but NOT its values: %1")
            .arg(notWritten().replace(QLatin1Char('\n'), QStringLiteral("; "))));
    if (quietly)
        return;
    m_dialogs.message(m_dialogParent, kTitle,
        tr("The fixation log was saved to \"%1\", but its values could not be written as CSV:\n%2\n\nThe log "
           "stays "
           "open with every line; each save tries again, and File > Export Log as CSV writes them elsewhere.")
            .arg(native(m_document->filePath()), notWritten()),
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
        // The save dialog asked before a file of that name is replaced.
        const FileWriteResult written
            = m_owned.write(chosen->path, LogCsvBytes(m_lines.entries()), OwnedFiles::Replace::Confirmed);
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
    if (const QString why = CannotKeep(read, c.csvPath); !why.isEmpty())
        return refuse(why, unchanged);

    // One log, one viewer: a log another viewer has open is not written by this one too.
    QString holder;
    bool asCopy = false;
    QStringList files { c.csvPath };
    for (const DocumentBeside& document : DocumentsBeside(c.csvPath))
        files.append(document.path);
    for (const QString& file : files) {
        if (m_owned.identity(file) || !OwnedFiles::heldElsewhere(file, &holder))
            continue; // this viewer's own open log is saved and closed first
        const int choice = m_dialogs.ask(m_dialogParent, caption,
            tr("\"%1\" is open in %2. Two viewers writing one log would lose each other's lines.\n\nGo on "
               "with a copy of it in a file of its own beside it, or cancel?")
                .arg(native(file), holder),
            { tr("Continue a Copy"), tr("Cancel") });
        if (choice != 0) {
            say(tr("Continue Log refused: \"%1\" is open in %2; nothing was changed.")
                    .arg(native(file), holder));
            return false;
        }
        asCopy = true;
        break;
    }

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
        if (const QString why = CannotKeep(read, c.csvPath); !why.isEmpty())
            return refuse(why, closed);
    }

    std::vector<LogEntry> entries;
    entries.reserve(read.lines.size());
    for (const CsvLogLine& line : read.lines)
        entries.push_back(line.entry);

    // The document beside the CSV is the log itself: it is never written over with less than it holds.
    // Of two documents of the CSV's name, the one that holds its lines.
    const std::vector<DocumentBeside> besides = DocumentsBeside(c.csvPath);
    std::optional<DocumentBeside> beside;
    QByteArray bytes;
    DecimalSeparator separator = c.decimalSeparator;
    const auto fileLinesWith = [&](DecimalSeparator s) {
        QStringList lines = ContinuedParagraphs(entries, s);
        lines.removeLast(); // the paragraph awaiting the next line is not in the file
        return lines;
    };
    // The lines as the document holds them: written with the decimal separator of the machine the
    // log was scored on, which may not be this one's.
    const DecimalSeparator other = c.decimalSeparator == ',' ? '.' : ',';
    for (const DocumentBeside& candidate : besides) {
        QFile file(candidate.path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(tr("its log document \"%1\" cannot be read: %2")
                              .arg(native(candidate.path), file.errorString()),
                closedOpenLog ? closed : unchanged);
        const QByteArray candidateBytes = file.readAll();
        for (const DecimalSeparator s : { c.decimalSeparator, other }) {
            const bool holds = candidate.format == LogFormat::PlainText
                ? candidateBytes == PlainTextBytes(fileLinesWith(s))
                : OpenDocumentHolds(candidateBytes, fileLinesWith(s));
            if (holds && !beside) {
                beside = candidate;
                bytes = candidateBytes;
                separator = s;
            }
        }
        if (!beside && &candidate == &besides.back()) {
            beside = besides.front(); // none holds them as written: the first, as before
            QFile first(beside->path);
            bytes = first.open(QIODevice::ReadOnly) ? first.readAll() : QByteArray();
        }
    }

    QStringList paragraphs = ContinuedParagraphs(entries, separator);
    const qsizetype headerLines = paragraphs.size() - static_cast<qsizetype>(entries.size()) - 1;
    QStringList lineTexts;
    std::vector<int> lineParagraphs;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        lineTexts.append(paragraphs[headerLines + static_cast<qsizetype>(i)]);
        lineParagraphs.push_back(static_cast<int>(headerLines + static_cast<qsizetype>(i)));
    }

    QString target;
    LogFormat format = LogFormat::PlainText;
    QString continuedCsv = c.csvPath;
    QString note;
    bool leftAlone = false; // the document beside the CSV is not written over
    if (beside) {
        QStringList fileLines = paragraphs;
        fileLines.removeLast();
        target = beside->path;
        format = beside->format;
        const int notText = format == LogFormat::PlainText ? FirstLineNotUtf8(bytes) : 0;
        if (format == LogFormat::PlainText && !bytes.startsWith("Fixation-Log\n")) {
            // A text of the same name that is no fixation log (notes on the drive): not the log's.
            target.clear();
            note = tr(" \"%1\" beside it is no fixation log and is left as it is.").arg(native(beside->path));
        } else if (notText > 0) {
            // Its text cannot be read without changing it: the analyst's changes are kept by leaving it.
            target = UnusedNameBeside(beside->path, QStringLiteral("continued"));
            continuedCsv.clear(); // the values go beside the new document
            leftAlone = true;
            note = tr(" Its document \"%1\" holds text that is not UTF-8 (line %2), so it is left as it is, "
                      "byte for byte; the continued log goes beside it as \"%3\".")
                       .arg(native(beside->path))
                       .arg(notText)
                       .arg(native(target));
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
    // The decisions taken on candidates come back with the lines; a damaged file of them is refused
    // as a damaged CSV is.
    const QString decisionsPath = DecisionsPathOfCsvLog(c.csvPath, beside ? beside->path : QString());
    std::vector<CandidateDecision> decisions;
    if (!decisionsPath.isEmpty()) {
        CandidateDecisionsReadResult readDecisions = ReadCandidateDecisionsFile(decisionsPath);
        if (readDecisions.error)
            return refuse(readDecisions.error->message(), closedOpenLog ? closed : unchanged);
        decisions = std::move(readDecisions.decisions);
    }
    if (asCopy) {
        // Another viewer goes on writing the log: this one goes on with a copy of its own.
        if (!target.isEmpty())
            target = UnusedNameBeside(leftAlone ? beside->path : target, QStringLiteral("copy"));
        continuedCsv.clear();
        leftAlone = true;
        note = tr(" \"%1\" is open in %2, which goes on writing it; this viewer goes on with a copy%3.")
                   .arg(native(c.csvPath), holder,
                       target.isEmpty() ? tr(" (Save Log asks where)")
                                        : tr(" saved as \"%1\"").arg(native(target)));
    } else {
        // From here on the log's own files: what another program does to them is seen at the next save.
        QString error;
        const bool claimed = (continuedCsv.isEmpty() || m_owned.claim(c.csvPath, &error))
            && (target.isEmpty() || leftAlone || m_owned.claim(target, &error))
            && (decisionsPath.isEmpty() || leftAlone || m_owned.claim(decisionsPath, &error));
        if (!claimed) {
            m_owned.clear();
            return refuse(error, closedOpenLog ? closed : unchanged);
        }
        m_csvLayout = CsvLayoutOf(read);
    }

    m_lines.start(entries.front().videoFile, entries.front().dataFile);
    std::vector<std::pair<int, int>> tags;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int tag = m_lines.add(entries[i], lineTexts[static_cast<qsizetype>(i)]);
        if (lineParagraphs[i] >= 0)
            tags.emplace_back(tag, lineParagraphs[i]);
    }
    m_lines.setDecisions(std::move(decisions));
    m_lines.keepAll();
    m_document->RestoreDocument(paragraphs, std::numeric_limits<int>::max(), target, format, tags);
    m_open = true;
    m_continuedCsv = continuedCsv;
    emit openChanged(true);
    emit linesChanged();
    emit decisionsChanged();

    writeJournal();
    const QString lines = tr("%n logged line(s)", nullptr, static_cast<int>(entries.size()));
    const SaveResult saved = saveDocument(); // a lone CSV's document: the first save asks where
    if (saved.ok) {
        writeJournal(); // names the file
        say(tr("Continued the fixation log of %1 with %2, saved to %3; the next Log Data goes after them.%4")
                .arg(native(c.csvPath), lines, native(saved.path), note));
        if (!notWritten().isEmpty())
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
