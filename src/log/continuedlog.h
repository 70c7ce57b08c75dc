// A log carried on from a CSV log this program wrote (Continue Log), and the CSV kept beside every
// saved log document (Keep CSV Beside Log): where that CSV goes, which files a CSV log must belong
// to, and the document its lines stand for, as Log Data would have written it.
#pragma once

#include "log/csvlogreader.h"
#include "log/logentry.h"
#include "log/logfile.h"
#include "log/logline.h"
#include "track/numbertext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace rira {

// What Continue Log is asked: the CSV log chosen, the video and track loaded in the viewer, and the
// decimal separator the viewer shows distances with (the document's lines hold it).
struct LogContinuation {
    QString csvPath;
    QString videoFile;
    QString dataFile;
    DecimalSeparator decimalSeparator = '.';
};

// The CSV kept beside a log document: "drive3.txt" and "drive3.odt" keep "drive3.csv".
QString ValuesBesidePath(const QString& documentPath);

// A log document standing beside a CSV log: the same name with .txt (looked for first) or .odt, or
// the document the CSV names whole ("drive3.odt.csv" is the CSV of "drive3.odt").
struct DocumentBeside {
    QString path;
    LogFormat format = LogFormat::PlainText;
};
std::optional<DocumentBeside> FindDocumentBeside(const QString& csvPath);
// Every such document, in that order.
std::vector<DocumentBeside> DocumentsBeside(const QString& csvPath);

// The file of the decisions on candidates (candidatedecisions.h) that go with the CSV log at
// `csvPath` whose document is `documentPath`: that document's own. For a lone CSV (`documentPath`
// ""), that of the document it would have had ("drive3.txt", then "drive3.odt"). "" when there is
// no such file.
QString DecisionsPathOfCsvLog(const QString& csvPath, const QString& documentPath);
// The same for the document FindDocumentBeside finds, or none.
QString DecisionsPathOfCsvLog(const QString& csvPath);

// The columns a CSV log read holds, to be written back as they stand (csvwriter.h); plain when they
// are the log's own in its order.
CsvLayout CsvLayoutOf(const CsvLogReadResult& read);

// Why these lines, read from `csvPath`, cannot go on as the log of the loaded video and track;
// "" when they can. Every line must name a video file and a data file with the file names of the
// loaded ones (their folders may differ: a drive's files are moved between machines), as the
// comparison of two logs checks it; a log of no line names neither and cannot go on.
QString CannotContinue(const std::vector<CsvLogLine>& lines, const LogContinuation& continuation);

// The fields a logged line was made of, back from its values: the distance as the Distance command
// writes it ("0243.61 m") with `decimalSeparator`, the other texts as they were.
LogLineFields FieldsOfEntry(const LogEntry& entry, DecimalSeparator decimalSeparator);

// The document of a log whose lines are these, as Log Data writes it: the header naming the first
// line's files, one paragraph per line (ComposeDocumentLine without its carriage return), then the
// empty paragraph where the next line goes. Empty for no lines.
QStringList ContinuedParagraphs(const std::vector<LogEntry>& entries, DecimalSeparator decimalSeparator);

// The paragraphs of a saved plain-text log (UTF-8, a line each, a line's carriage return dropped),
// with the empty paragraph where the next line goes.
QStringList ParagraphsOfPlainText(const QByteArray& bytes);

// For each line text, in order, the paragraph at or after the previous one found that holds exactly
// that text; -1 for one not found (the analyst rewrote or deleted it).
std::vector<int> FindLinesInOrder(const QStringList& paragraphs, const QStringList& lines);

// Whether an OpenDocument package as this program writes it holds exactly these paragraphs: its
// content entry has the checksum and size of OpenDocumentContent(paragraphs).
bool OpenDocumentHolds(const QByteArray& package, const QStringList& paragraphs);

// A name beside `path`, not yet taken, that says `word`: "drive3 (continued).odt".
QString UnusedNameBeside(const QString& path, const QString& word);

} // namespace rira
