#include "log/csvlogreader.h"

#include "log/csvwriter.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace rira {

namespace {

    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    constexpr int kShownCharacters = 40; // of a wrong value, in a message

    // One field of a row: its text (quotes taken away) and where it starts.
    struct Field {
        std::string text;
        int line = 0;
    };

    struct Row {
        std::vector<Field> fields;
        int line = 0;
    };

    struct TokenError {
        int line = 0;
        int column = 0;
        QString reason;
    };

    // Splits RFC 4180 text into rows, one at a time. Lines end in LF or CRLF; a line with nothing on
    // it between rows is no row.
    class Tokenizer {
    public:
        explicit Tokenizer(std::string_view text)
            : m_text(text)
        {
        }

        // The next row into `row`; false at the end of the text or on an error (then error()).
        bool next(Row& row)
        {
            row.fields.clear();
            while (m_pos < m_text.size() && atLineEnd()) // lines with nothing on them
                skipLineEnd();
            if (m_pos >= m_text.size())
                return false;
            row.line = m_line;
            for (;;) {
                Field field;
                field.line = m_line;
                if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                    if (!quoted(field.text, static_cast<int>(row.fields.size()) + 1))
                        return false;
                } else {
                    const std::size_t start = m_pos;
                    while (m_pos < m_text.size() && m_text[m_pos] != ',' && !atLineEnd()) {
                        if (m_text[m_pos] == '"') {
                            m_error = { m_line, static_cast<int>(row.fields.size()) + 1,
                                QStringLiteral("a quote inside a field that does not start with one") };
                            return false;
                        }
                        ++m_pos;
                    }
                    field.text.assign(m_text.substr(start, m_pos - start));
                }
                row.fields.push_back(std::move(field));
                if (m_pos >= m_text.size())
                    return true;
                if (m_text[m_pos] == ',') {
                    ++m_pos;
                    continue;
                }
                skipLineEnd();
                return true;
            }
        }

        const std::optional<TokenError>& error() const { return m_error; }

    private:
        bool atLineEnd() const
        {
            return m_text[m_pos] == '\n'
                || (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n');
        }

        void skipLineEnd()
        {
            m_pos += m_text[m_pos] == '\r' ? 2 : 1;
            ++m_line;
        }

        bool quoted(std::string& out, int column)
        {
            const int startLine = m_line;
            ++m_pos; // the opening quote
            for (;;) {
                const std::size_t quote = m_text.find('"', m_pos);
                if (quote == std::string_view::npos) {
                    m_error = { startLine, column, QStringLiteral("a quoted field that is never closed") };
                    return false;
                }
                const std::string_view part = m_text.substr(m_pos, quote - m_pos);
                for (const char c : part)
                    if (c == '\n')
                        ++m_line;
                out.append(part);
                m_pos = quote + 1;
                if (m_pos < m_text.size() && m_text[m_pos] == '"') { // a doubled quote
                    out.push_back('"');
                    ++m_pos;
                    continue;
                }
                if (m_pos < m_text.size() && m_text[m_pos] != ',' && !atLineEnd()) {
                    m_error = { m_line, column, QStringLiteral("text after the closing quote of a field") };
                    return false;
                }
                return true;
            }
        }

        std::string_view m_text;
        std::size_t m_pos = 0;
        int m_line = 1;
        std::optional<TokenError> m_error;
    };

    QString shown(const std::string& text)
    {
        QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (value.size() > kShownCharacters)
            value = value.left(kShownCharacters) + QStringLiteral("...");
        return QLatin1Char('"') + value + QLatin1Char('"');
    }

    // The columns of a log's lines, by their place in LogCsvColumns() and then LogCsvEndColumns().
    enum Column {
        SignPost,
        FixationText,
        DistanceM,
        VideoFrame,
        VideoTimeS,
        DataLine,
        RealLine,
        GpsTime,
        Latitude,
        Longitude,
        Memo,
        VideoFile,
        DataFile,
        LoggedAt,
        EndFrame,
        EndVideoTimeS,
        EndDataLine,
        StartDistanceM,
        EndDistanceM,
        DurationS,
        StartSpeedKmh,
        ColumnCount
    };
    constexpr int kLineColumns = EndFrame;

    // Reads the cells of one row into a line, or says which cell is wrong.
    class RowReader {
    public:
        RowReader(const Row& row, const std::array<int, ColumnCount>& place, const QStringList& header)
            : m_row(row)
            , m_place(place)
            , m_header(header)
        {
        }

        const std::string* cell(Column c) const
        {
            const int at = m_place[c];
            return at < 0 ? nullptr : &m_row.fields[static_cast<std::size_t>(at)].text;
        }

        QString text(Column c) const
        {
            const std::string* t = cell(c);
            return t ? QString::fromUtf8(t->data(), static_cast<qsizetype>(t->size())) : QString();
        }

        bool number(Column c, std::optional<double>& out)
        {
            const std::string* t = cell(c);
            if (!t || t->empty())
                return true;
            double value = 0.0;
            const char* end = t->data() + t->size();
            const auto [ptr, ec] = std::from_chars(t->data(), end, value);
            if (ec != std::errc() || ptr != end || !std::isfinite(value))
                return fail(c, shown(*t) + QStringLiteral(" is not a number"));
            out = value;
            return true;
        }

        template <typename Int> bool integer(Column c, std::optional<Int>& out)
        {
            const std::string* t = cell(c);
            if (!t || t->empty())
                return true;
            Int value = 0;
            const char* end = t->data() + t->size();
            const auto [ptr, ec] = std::from_chars(t->data(), end, value);
            if (ec != std::errc() || ptr != end)
                return fail(c, shown(*t) + QStringLiteral(" is not a whole number"));
            out = value;
            return true;
        }

        bool fail(Column c, const QString& reason)
        {
            const int at = m_place[c];
            const Field& field = m_row.fields[static_cast<std::size_t>(at)];
            m_error = CsvLogError { {}, field.line, at + 1, m_header[at], reason };
            return false;
        }

        std::optional<CsvLogError> takeError() { return std::move(m_error); }

    private:
        const Row& m_row;
        const std::array<int, ColumnCount>& m_place;
        const QStringList& m_header;
        std::optional<CsvLogError> m_error;
    };

    std::optional<CsvLogError> readLine(RowReader& r, CsvLogLine& line)
    {
        LogEntry& e = line.entry;
        e.signPost = r.text(SignPost);
        e.fixation = r.text(FixationText);
        e.videoFrame = r.text(VideoFrame);
        e.dataLine = r.text(DataLine);
        e.gpsTime = r.text(GpsTime);
        e.memo = r.text(Memo);
        e.videoFile = r.text(VideoFile);
        e.dataFile = r.text(DataFile);
        std::optional<std::int64_t> frame;
        if (!r.number(DistanceM, e.distanceMetres) || !r.integer(VideoFrame, frame)
            || !r.number(VideoTimeS, e.videoTimeSeconds) || !r.integer(RealLine, e.realLine)
            || !r.number(Latitude, e.latitude) || !r.number(Longitude, e.longitude)
            || !r.integer(EndFrame, line.endFrame) || !r.number(EndVideoTimeS, line.endVideoTimeSeconds)
            || !r.integer(EndDataLine, line.endDataLine)
            || !r.number(StartDistanceM, line.startDistanceMetres)
            || !r.number(EndDistanceM, line.endDistanceMetres) || !r.number(DurationS, line.durationSeconds)
            || !r.number(StartSpeedKmh, line.startSpeedKmh))
            return r.takeError();
        if (!frame) {
            r.fail(VideoFrame, QStringLiteral("no video frame"));
            return r.takeError();
        }
        line.videoFrame = *frame;
        if (line.endFrame && *line.endFrame < line.videoFrame) {
            r.fail(EndFrame,
                QStringLiteral("the end frame %1 lies before the start frame %2")
                    .arg(*line.endFrame)
                    .arg(line.videoFrame));
            return r.takeError();
        }
        e.endFrame = line.endFrame;
        e.endVideoTimeSeconds = line.endVideoTimeSeconds;
        e.endDataLine = line.endDataLine;
        e.startDistanceMetres = line.startDistanceMetres;
        e.endDistanceMetres = line.endDistanceMetres;
        e.startSpeedKmh = line.startSpeedKmh;
        if (line.durationSeconds)
            e.framePeriodSeconds = *line.durationSeconds
                / static_cast<double>(line.endFrame.value_or(line.videoFrame) - line.videoFrame + 1);
        const QString loggedAt = r.text(LoggedAt);
        if (!loggedAt.isEmpty()) {
            e.loggedAt = QDateTime::fromString(loggedAt, Qt::ISODateWithMs);
            if (!e.loggedAt.isValid()) {
                r.fail(LoggedAt,
                    shown(r.cell(LoggedAt) ? *r.cell(LoggedAt) : std::string())
                        + QStringLiteral(" is not a time"));
                return r.takeError();
            }
        }
        return std::nullopt;
    }

    CsvLogReadResult refused(CsvLogError error, const QString& name)
    {
        error.file = name;
        CsvLogReadResult result;
        result.error = std::move(error);
        return result;
    }

} // namespace

QString CsvLogError::message() const
{
    QString where = file;
    if (line > 0)
        where += QStringLiteral(", line %1").arg(line);
    if (column > 0) {
        where += QStringLiteral(", column %1").arg(column);
        if (!columnName.isEmpty())
            where += QStringLiteral(" (%1)").arg(columnName);
    }
    return where + QStringLiteral(": ") + reason;
}

CsvLogReadResult ReadCsvLogBytes(QByteArrayView bytes, const QString& name)
{
    std::string_view text(bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());

    // Text that is not UTF-8 is refused at the first line that holds such bytes.
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        std::size_t lineStart = 0;
        int line = 1;
        while (lineStart < text.size()) {
            std::size_t end = text.find('\n', lineStart);
            end = end == std::string_view::npos ? text.size() : end + 1;
            const QString decoded = decoder.decode(
                QByteArrayView(text.data() + lineStart, static_cast<qsizetype>(end - lineStart)));
            if (decoder.hasError())
                return refused({ {}, line, 0, {}, QStringLiteral("bytes that are not UTF-8 text") }, name);
            lineStart = end;
            ++line;
        }
    }

    Tokenizer tokens(text);
    Row header;
    if (!tokens.next(header)) {
        if (const auto& e = tokens.error())
            return refused({ {}, e->line, e->column, {}, e->reason }, name);
        return refused({ {}, 0, 0, {}, QStringLiteral("no header row; the file is empty") }, name);
    }
    QStringList names;
    for (const Field& f : header.fields)
        names.append(QString::fromUtf8(f.text.data(), static_cast<qsizetype>(f.text.size())));

    std::array<int, ColumnCount> place {};
    place.fill(-1);
    const QStringList wanted = LogCsvColumns();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const qsizetype known = wanted.indexOf(names[i]);
        if (known < 0)
            continue;
        if (place[static_cast<std::size_t>(known)] >= 0)
            return refused({ {}, header.line, static_cast<int>(i) + 1, names[i],
                               QStringLiteral("the column %1 appears twice").arg(names[i]) },
                name);
        place[static_cast<std::size_t>(known)] = static_cast<int>(i);
    }
    for (int c = 0; c < kLineColumns; ++c)
        if (place[static_cast<std::size_t>(c)] < 0)
            return refused(
                { {}, header.line, 0, {}, QStringLiteral("the header has no column %1").arg(wanted[c]) },
                name);
    int endColumns = 0;
    for (int c = kLineColumns; c < ColumnCount; ++c)
        endColumns += place[static_cast<std::size_t>(c)] >= 0 ? 1 : 0;
    if (endColumns > 0 && endColumns < ColumnCount - kLineColumns)
        for (int c = kLineColumns; c < ColumnCount; ++c)
            if (place[static_cast<std::size_t>(c)] < 0)
                return refused(
                    { {}, header.line, 0, {},
                        QStringLiteral(
                            "the header has no column %1, though it has other columns of fixation ends")
                            .arg(wanted[c]) },
                    name);

    CsvLogReadResult result;
    result.hasEndColumns = endColumns > 0;
    result.columns = names;
    std::vector<std::size_t> added; // the columns another program added, kept on a write back
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!wanted.contains(names[i]))
            added.push_back(static_cast<std::size_t>(i));
    Row row;
    while (tokens.next(row)) {
        if (row.fields.size() != header.fields.size())
            return refused({ {}, row.line, 0, {},
                               QStringLiteral("%1 fields where the header has %2")
                                   .arg(row.fields.size())
                                   .arg(header.fields.size()) },
                name);
        CsvLogLine line;
        line.fileLine = row.line;
        RowReader reader(row, place, names);
        if (std::optional<CsvLogError> error = readLine(reader, line))
            return refused(std::move(*error), name);
        result.lines.push_back(std::move(line));
        QStringList addedCells;
        for (const std::size_t at : added)
            addedCells.append(QString::fromUtf8(row.fields[at].text.data(), static_cast<qsizetype>(row.fields[at].text.size())));
        result.addedCells.push_back(std::move(addedCells));
    }
    if (const auto& e = tokens.error())
        return refused(
            { {}, e->line, e->column,
                e->column > 0 && e->column <= names.size() ? names[e->column - 1] : QString(), e->reason },
            name);
    return result;
}

CsvLogReadResult ReadCsvLogFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(
            { {}, 0, 0, {}, QStringLiteral("cannot be opened: %1").arg(file.errorString()) }, path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refused({ {}, 0, 0, {}, QStringLiteral("cannot be read: %1").arg(file.errorString()) }, path);
    return ReadCsvLogBytes(bytes, path);
}

} // namespace rira
