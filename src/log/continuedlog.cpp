/*
 * Supports going on with an existing CSV log: it finds the document and decisions file that belong
 * to it, checks that the log fits the loaded video and track, and rebuilds the document's
 * paragraphs from the logged entries. Files are matched by names within one folder.
 * ContinuedParagraphs and ParagraphsOfPlainText give paragraphs in the same form, without line
 * ends and with an empty last one, so that FindLinesInOrder can look up logged lines in them and
 * OpenDocumentHolds can compare a package with them.
 */
#include "log/continuedlog.h"

#include "log/candidatedecisions.h"
#include "log/logfile.h"

#include <QDir>
#include <QFileInfo>

#include <zlib.h>

#include <cstdint>

namespace rira {

namespace {

    QString fileNameOf(const QString& path)
    {
        return QFileInfo(path).fileName();
    }

    // Zip numbers are stored lowest byte first, so the bytes 50 4b 03 04 give 0x04034b50 on any
    // processor. Going through unsigned char keeps bytes from 0x80 up from turning negative. The
    // caller makes sure that four bytes exist at this place.
    std::uint32_t read32(const QByteArray& bytes, qsizetype at)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        return std::uint32_t { p[0] } | std::uint32_t { p[1] } << 8 | std::uint32_t { p[2] } << 16
            | std::uint32_t { p[3] } << 24;
    }

    std::uint16_t read16(const QByteArray& bytes, qsizetype at)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }

} // namespace

// Only the last suffix is replaced: "drive3.odt" gives "drive3.csv", and "a.b.txt" gives
// "a.b.csv".
QString ValuesBesidePath(const QString& documentPath)
{
    const QFileInfo document(documentPath);
    return document.dir().filePath(document.completeBaseName() + QStringLiteral(".csv"));
}

// The result has no entry, one or two. When both "drive3.txt" and "drive3.odt" lie beside
// "drive3.csv", both are returned, plain text first, and FindDocumentBeside relies on that order
// for its choice.
std::vector<DocumentBeside> DocumentsBeside(const QString& csvPath)
{
    const QFileInfo csv(csvPath);
    const QString base = csv.completeBaseName();
    std::vector<DocumentBeside> found;
    for (const auto& [suffix, format] : { std::pair { QStringLiteral(".txt"), LogFormat::PlainText },
             std::pair { QStringLiteral(".odt"), LogFormat::OpenDocument } }) {
        // "drive3.odt.csv" belongs to "drive3.odt" alone.
        if (base.endsWith(suffix, Qt::CaseInsensitive) && QFileInfo(csv.dir().filePath(base)).isFile())
            return { DocumentBeside { csv.dir().filePath(base), format } };
    }
    for (const auto& [suffix, format] : { std::pair { QStringLiteral(".txt"), LogFormat::PlainText },
             std::pair { QStringLiteral(".odt"), LogFormat::OpenDocument } }) {
        const QString path = csv.dir().filePath(base + suffix);
        if (QFileInfo(path).isFile())
            found.push_back({ path, format });
    }
    return found;
}

std::optional<DocumentBeside> FindDocumentBeside(const QString& csvPath)
{
    const std::vector<DocumentBeside> found = DocumentsBeside(csvPath);
    return found.empty() ? std::nullopt : std::optional<DocumentBeside>(found.front());
}

// A known document is tied to its own decisions file, and no other is tried. Without one,
// "drive3.csv" leads to "drive3.txt.candidates.csv" and then to the .odt counterpart, so decisions
// are still found when the document is gone. The result is empty when no such file exists.
QString DecisionsPathOfCsvLog(const QString& csvPath, const QString& documentPath)
{
    QStringList names;
    if (!documentPath.isEmpty()) {
        names.append(CandidatesPathOf(documentPath));
    } else {
        const QFileInfo csv(csvPath);
        for (const char* suffix : { ".txt", ".odt" })
            names.append(
                CandidatesPathOf(csv.dir().filePath(csv.completeBaseName() + QLatin1String(suffix))));
    }
    for (const QString& name : names)
        if (QFileInfo::exists(name))
            return name;
    return {};
}

QString DecisionsPathOfCsvLog(const QString& csvPath)
{
    const std::optional<DocumentBeside> document = FindDocumentBeside(csvPath);
    return DecisionsPathOfCsvLog(csvPath, document ? document->path : QString());
}

// An empty layout stands for our own columns. It is also given when the file has just the first
// few of them in our order; any other order or an added column keeps the file's own layout along
// with its added cells.
CsvLayout CsvLayoutOf(const CsvLogReadResult& read)
{
    const QStringList ours = LogCsvColumns();
    if (read.columns.size() <= ours.size() && ours.mid(0, read.columns.size()) == read.columns)
        return {};
    return { read.columns, read.addedCells };
}

// An empty result means the log can be continued; otherwise it is the message for the user. Every
// line is checked, not just the first, as one log could hold lines of several videos. Only file
// names are compared, so a video or track moved to another folder still fits.
QString CannotContinue(const std::vector<CsvLogLine>& lines, const LogContinuation& c)
{
    const QString csv = QDir::toNativeSeparators(c.csvPath);
    if (lines.empty())
        return QStringLiteral(
            "%1 holds no logged line, so nothing names the video and track it was scored on; "
            "a new log starts with Log Data")
            .arg(csv);
    for (const CsvLogLine& line : lines) {
        const LogEntry& e = line.entry;
        if (fileNameOf(e.videoFile) != fileNameOf(c.videoFile))
            return QStringLiteral("%1 is a log of the video \"%2\" (line %3), not of the loaded video \"%4\"")
                .arg(csv, e.videoFile)
                .arg(line.fileLine)
                .arg(c.videoFile);
        if (fileNameOf(e.dataFile) != fileNameOf(c.dataFile))
            return QStringLiteral("%1 is a log of the track \"%2\" (line %3), not of the loaded track \"%4\"")
                .arg(csv, e.dataFile)
                .arg(line.fileLine)
                .arg(c.dataFile);
    }
    return {};
}

// The optional is tested, not the number in it: a distance of 0 still gets its text and unit, and
// only a missing one leaves the field empty.
LogLineFields FieldsOfEntry(const LogEntry& e, DecimalSeparator decimalSeparator)
{
    const QString distance = e.distanceMetres
        ? QString::fromStdString(formatDistance(*e.distanceMetres, decimalSeparator)) + QStringLiteral(" m")
        : QString();
    return { e.signPost, e.fixation, distance, e.videoFrame, e.dataLine, e.memo };
}

// The header takes its video and track from the first entry, so entries should have passed
// CannotContinue. Each composed line loses its last character, the line end, because paragraphs
// are kept without one. The empty paragraph at the end is where the next line goes.
QStringList ContinuedParagraphs(const std::vector<LogEntry>& entries, DecimalSeparator decimalSeparator)
{
    if (entries.empty())
        return {};
    QStringList paragraphs;
    for (const QString& line : LogHeaderLines(entries.front().videoFile, entries.front().dataFile))
        paragraphs.append(line.chopped(1));
    for (const LogEntry& entry : entries)
        paragraphs.append(ComposeDocumentLine(FieldsOfEntry(entry, decimalSeparator)).chopped(1));
    paragraphs.append(QString());
    return paragraphs;
}

QStringList ParagraphsOfPlainText(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The file's last line ends with a line end too: what follows it is the paragraph awaiting the
    // next line.
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // Both "a\r\nb\r\n" and "a\nb" come out as "a", "b" and an empty paragraph; the first already
    // has it from the split, the second gets it here.
    if (lines.isEmpty() || !lines.last().isEmpty())
        lines.append(QString());
    return lines;
}

// Gives one index per line, or -1 for a line not found. The search goes on after the last hit, so
// equal lines match successive paragraphs, and a miss leaves the starting place alone: lines A, C,
// A in paragraphs A, B, A give 0, -1, 2.
std::vector<int> FindLinesInOrder(const QStringList& paragraphs, const QStringList& lines)
{
    std::vector<int> found;
    found.reserve(static_cast<std::size_t>(lines.size()));
    qsizetype from = 0;
    for (const QString& line : lines) {
        const qsizetype at = paragraphs.indexOf(line, from);
        found.push_back(at < 0 ? -1 : static_cast<int>(at));
        if (at >= 0)
            from = at + 1;
    }
    return found;
}

// Builds the content these paragraphs would have and compares its checksum and unpacked size with
// those in the package's header, so nothing needs unpacking. Any difference in the content, even
// one of formatting alone, therefore gives false.
bool OpenDocumentHolds(const QByteArray& package, const QStringList& paragraphs)
{
    const QByteArray content = OpenDocumentContent(paragraphs);
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
        reinterpret_cast<const Bytef*>(content.constData()), static_cast<uInt>(content.size())));
    // The local entries one after the other, as the package is written: signature, version, flags,
    // method, time, date, checksum, packed size, size, name length, extra length, name, data.
    constexpr qsizetype kHeader = 30;
    qsizetype at = 0;
    // The size test keeps every fixed header read below within the package. The signature test
    // ends the walk at the central directory, which follows the last entry.
    while (at + kHeader <= package.size() && read32(package, at) == 0x04034b50) {
        const std::uint32_t packed = read32(package, at + 18);
        const std::uint16_t nameLength = read16(package, at + 26);
        const std::uint16_t extraLength = read16(package, at + 28);
        if (at + kHeader + nameLength > package.size())
            return false;
        const QByteArray name = package.mid(at + kHeader, nameLength);
        if (name == "content.xml")
            return read32(package, at + 14) == crc
                && read32(package, at + 22) == static_cast<std::uint32_t>(content.size());
        // Steps to the next entry: one at 0 with an 8-byte name, no extra field and 39 packed
        // bytes puts the next at 77. This needs the packed size to be in the local header.
        at += kHeader + nameLength + extraLength + packed;
    }
    return false;
}

// For "drive3.odt" and the word "copy" this tries "drive3 (copy).odt", then "drive3 (copy 2).odt"
// and so on until a name is free. It creates nothing, so a second call before the file is written
// gives the same name.
QString UnusedNameBeside(const QString& path, const QString& word)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    for (int n = 1;; ++n) {
        const QString name = n == 1
            ? QStringLiteral("%1 (%2)%3").arg(file.completeBaseName(), word, suffix)
            : QStringLiteral("%1 (%2 %4)%3").arg(file.completeBaseName(), word, suffix).arg(n);
        const QString candidate = file.dir().filePath(name);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace rira
