/*
 * Reads a CSV log row by row and refuses it at the first thing wrong, naming the place. Bytes come
 * from a source callback into RowStream's buffer, Tokenizer cuts rows out of it, and readLog
 * checks the header, then turns the rows into lines that go to the caller's sink as they are read.
 * An error can therefore follow lines already handed over; the functions that return a whole
 * result drop those lines. ReadCsvRecords uses the same row stream without the log's rules on
 * columns.
 */
#include "log/csvlogreader.h"

#include "log/csvwriter.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace rira {

namespace {

    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Counted in QString's UTF-16 units; a longer value is cut there and "..." added, so a damaged
    // cell cannot flood a message.
    constexpr int kShownCharacters = 40; // of a wrong value, in a message
    // The largest frame number a log may hold: 2^31, more than a day of video at 20,000 frames per
    // second. Beyond it a number is damage, and differences of frames could overflow.
    constexpr std::int64_t kLastFrameNumber = std::int64_t { 1 } << 31;

    // One field of a row: its text (quotes taken away) and where it starts.
    struct Field {
        std::string text;
        // The line of the file the field begins on, counted from 1. In a row with quoted line
        // breaks it can be later than the row's own line, and errors about a cell name this one.
        int line = 0;
    };

    struct Row {
        std::vector<Field> fields;
        // The line of the row's first field, after any empty lines skipped before it.
        int line = 0;
    };

    // Where the text breaks the CSV rules. Both numbers count from 1, and the column is a field's
    // place in its row, not a character's place in the line.
    struct TokenError {
        int line = 0;
        int column = 0;
        QString reason;
    };

    // Splits RFC 4180 text into rows, one at a time, from a buffer that holds part of the file and is
    // filled as the rows are read. Lines end in LF or CRLF; a line with nothing on it between rows is
    // no row.
    class Tokenizer {
    public:
        // NeedMore stays between Tokenizer and RowStream: RowStream answers it by reading more, so
        // its own callers see the other three.
        enum class Outcome { Row, End, Error, NeedMore };

        // `final`: the buffer holds the rest of the file.
        void setFinal(bool final) { m_final = final; }

        // The next row into `row`. NeedMore: the row may go on past the buffer; nothing was taken,
        // and the same row is read again once the buffer holds more.
        Outcome next(const std::string& text, Row& row)
        {
            // Set again on every call, because the caller's buffer is erased from and grown
            // between calls and an older view would dangle.
            m_text = text;
            m_ranOut = false;
            const std::size_t startPos = m_pos;
            const int startLine = m_line;
            const Outcome outcome = parse(row);
            // Whatever parse returned, even an error, rests on a guess about bytes not read yet.
            // Position and line go back to the start of the row and the error is cleared, so that
            // the second reading counts no line twice.
            if (m_ranOut) {
                m_pos = startPos;
                m_line = startLine;
                m_error.reset();
                return Outcome::NeedMore;
            }
            return outcome;
        }

        const std::optional<TokenError>& error() const { return m_error; }
        std::size_t position() const { return m_pos; }
        int line() const { return m_line; }
        // The buffer's first `count` bytes were dropped.
        void dropped(std::size_t count) { m_pos -= count; }

    private:
        // Reads one row from m_pos. The result counts only if m_ranOut stayed false, which next()
        // checks.
        Outcome parse(Row& row)
        {
            row.fields.clear();
            while (!atEnd(m_pos) && atLineEnd()) // lines with nothing on it
                skipLineEnd();
            // Reached after the empty lines were skipped, so empty lines at the end of a file give
            // End and not a row with one empty field.
            if (atEnd(m_pos))
                return Outcome::End;
            row.line = m_line;
            for (;;) {
                Field field;
                field.line = m_line;
                // A quote opens a quoted field only as the first byte of the field; in an unquoted
                // one it is an error.
                if (!atEnd(m_pos) && m_text[m_pos] == '"') {
                    if (!quoted(field.text, static_cast<int>(row.fields.size()) + 1))
                        return Outcome::Error;
                } else {
                    const std::size_t start = m_pos;
                    while (!atEnd(m_pos) && m_text[m_pos] != ',' && !atLineEnd()) {
                        if (m_text[m_pos] == '"') {
                            m_error = { m_line, static_cast<int>(row.fields.size()) + 1,
                                QStringLiteral("a quote inside a field that does not start with one") };
                            return Outcome::Error;
                        }
                        ++m_pos;
                    }
                    field.text.assign(m_text.substr(start, m_pos - start));
                }
                row.fields.push_back(std::move(field));
                // The end is tested after the field is stored, so a last row without a line end
                // still counts. A comma as the last byte goes round once more: "a,b," gives three
                // fields, the last one empty.
                if (atEnd(m_pos))
                    return Outcome::Row;
                if (m_text[m_pos] == ',') {
                    ++m_pos;
                    continue;
                }
                skipLineEnd();
                return Outcome::Row;
            }
        }

        // Whether `at` lies past the buffer; past a buffer that is not the whole rest of the file,
        // the row read is not to be trusted (m_ranOut).
        bool atEnd(std::size_t at)
        {
            // Asking is not free of effect: a true answer on an unfinished buffer marks the whole
            // row as not yet readable. Ask only where the answer decides how the row is read.
            if (at < m_text.size())
                return false;
            if (!m_final)
                m_ranOut = true;
            return true;
        }

        bool atLineEnd()
        {
            // A CR ends a line only with an LF after it; a lone CR in an unquoted field is text.
            // With the CR as the buffer's last byte, the test through atEnd asks for more bytes,
            // so a CRLF split between two chunks is still taken as one line end.
            return m_text[m_pos] == '\n'
                || (m_text[m_pos] == '\r' && !atEnd(m_pos + 1) && m_text[m_pos + 1] == '\n');
        }

        void skipLineEnd()
        {
            // Call this only where atLineEnd() is true: it steps over two bytes at a CR without
            // looking at the second.
            m_pos += m_text[m_pos] == '\r' ? 2 : 1;
            ++m_line;
        }

        // Reads a quoted field from its opening quote to just past the closing one, adding the
        // text to `out`. It jumps from quote to quote, so commas and line breaks between them are
        // plain text. `column` is used for errors alone.
        bool quoted(std::string& out, int column)
        {
            const int startLine = m_line;
            ++m_pos; // the opening quote
            for (;;) {
                const std::size_t quote = m_text.find('"', m_pos);
                if (quote == std::string_view::npos) {
                    // Called for its effect on m_ranOut: in an unfinished buffer the closing quote
                    // may be in the next chunk, and next() then throws away the error set below.
                    // Only at the end of the file does that error stand, naming the line the field
                    // opened on.
                    atEnd(m_text.size());
                    m_error = { startLine, column, QStringLiteral("a quoted field that is never closed") };
                    return false;
                }
                const std::string_view part = m_text.substr(m_pos, quote - m_pos);
                // Line breaks inside quotes do not pass through skipLineEnd(), so they are counted
                // here to keep later line numbers right.
                for (const char c : part)
                    if (c == '\n')
                        ++m_line;
                out.append(part);
                m_pos = quote + 1;
                // A quote as the last byte of the buffer could close the field or be half of a
                // doubled one; atEnd asks for more bytes then. For example, "a""b" in the file
                // gives a"b: the first part, one quote, then the second part.
                if (!atEnd(m_pos) && m_text[m_pos] == '"') { // a doubled quote
                    out.push_back('"');
                    ++m_pos;
                    continue;
                }
                if (!atEnd(m_pos) && m_text[m_pos] != ',' && !atLineEnd()) {
                    m_error = { m_line, column, QStringLiteral("text after the closing quote of a field") };
                    return false;
                }
                return true;
            }
        }

        std::string_view m_text;
        std::size_t m_pos = 0;
        int m_line = 1;
        bool m_final = false;
        bool m_ranOut = false;
        std::optional<TokenError> m_error;
    };

    // The rows of a CSV text as it is read from its source, a chunk at a time: the buffer holds the
    // row being read and what follows it in the chunk, never the whole file.
    class RowStream {
    public:
        // Reads up to `size` bytes into `into`; 0 at the end, -1 on an error.
        using Source = std::function<qint64(char* into, qint64 size)>;

        explicit RowStream(Source source)
            : m_source(std::move(source))
        {
        }

        // Gives the next row, filling the buffer as often as the row needs. The loop ends because
        // a source that has run dry sets m_final, after which the tokenizer no longer asks for
        // more.
        Tokenizer::Outcome next(Row& row)
        {
            for (;;) {
                if (m_buffer.empty() && !m_final && !fill())
                    return Tokenizer::Outcome::Error;
                // The mark is three bytes and a source may give fewer at first, so nothing is
                // split into fields until three bytes are there or the file has ended. Left in
                // place, it would become part of the first column's name.
                if (m_startOfFile && (m_final || m_buffer.size() >= kByteOrderMark.size())) {
                    m_startOfFile = false;
                    if (std::string_view(m_buffer).starts_with(kByteOrderMark))
                        m_buffer.erase(0, kByteOrderMark.size());
                }
                m_tokens.setFinal(m_final);
                // Taken before the tokenizer moves on: the start is needed both to cut out the
                // row's bytes and to know what may be dropped from the buffer.
                const std::size_t rowStart = m_tokens.position();
                m_rowFirstLine = m_tokens.line();
                const Tokenizer::Outcome outcome
                    = m_startOfFile ? Tokenizer::Outcome::NeedMore : m_tokens.next(m_buffer, row);
                if (outcome == Tokenizer::Outcome::Row) {
                    m_rowBytes = std::string_view(m_buffer).substr(rowStart, m_tokens.position() - rowStart);
                    return outcome;
                }
                if (outcome != Tokenizer::Outcome::NeedMore)
                    return outcome;
                // Keep the row being read; drop what was read before it.
                m_buffer.erase(0, rowStart);
                // The tokenizer has gone back to rowStart, so this brings its position to 0,
                // matching the shortened buffer. The erase and this call must stay together.
                m_tokens.dropped(rowStart);
                if (!fill())
                    return Tokenizer::Outcome::Error;
            }
        }

        // The bytes of the row last read, as they stand in the file (valid until the next row), with
        // any empty lines before it, and the line of the file they start on.
        std::string_view rowBytes() const { return m_rowBytes; }
        // Can be smaller than Row::line, since it counts from the empty lines before the row. It
        // goes with rowBytes(), which starts at the same place.
        int rowFirstLine() const { return m_rowFirstLine; }
        const std::optional<TokenError>& error() const { return m_tokens.error(); }
        bool readFailed() const { return m_readFailed; }

    private:
        bool fill()
        {
            // At least as much again as the buffer holds, so a long row is read in few steps.
            const std::size_t chunk = std::max<std::size_t>(kChunkBytes, m_buffer.size());
            const std::size_t had = m_buffer.size();
            m_buffer.resize(had + chunk);
            // A short read is fine and just leads to another fill; 0 alone means the end. The
            // unused part of the buffer is cut off afterwards, or its filler bytes would be read
            // as text.
            const qint64 got = m_source(m_buffer.data() + had, static_cast<qint64>(chunk));
            if (got < 0) {
                m_buffer.resize(had);
                m_readFailed = true;
                return false;
            }
            m_buffer.resize(had + static_cast<std::size_t>(got));
            if (got == 0)
                m_final = true;
            return true;
        }

        static constexpr std::size_t kChunkBytes = std::size_t { 1 } << 20;

        Source m_source;
        std::string m_buffer;
        Tokenizer m_tokens;
        // A view into m_buffer, so it is stale once the buffer is erased from or filled. The
        // fields of a Row are copies and do not depend on it.
        std::string_view m_rowBytes;
        int m_rowFirstLine = 1;
        bool m_final = false;
        bool m_startOfFile = true;
        bool m_readFailed = false;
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
        // readLog uses a name's index in LogCsvColumns() directly as one of these values, so the
        // order here must follow that list. The order of columns in a file is free.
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
        CandidateId,
        ColumnCount
    };
    // The first 14 columns, 0 to 13, must be in the header. The seven from 14 to 20 describe
    // fixation ends, and CandidateId, 21, may be missing on its own.
    constexpr int kLineColumns = EndFrame;
    // The columns of fixation ends and computed values: all of them or none.
    constexpr int kEndColumnsEnd = CandidateId;

    // Reads the cells of one row into a line, or says which cell is wrong.
    class RowReader {
    public:
        // Keeps references, so the row, the places and the header must outlive the reader. The row
        // must have as many fields as the header, because cells are fetched without a range check.
        RowReader(const Row& row, const std::array<int, ColumnCount>& place, const QStringList& header)
            : m_row(row)
            , m_place(place)
            , m_header(header)
        {
        }

        // Null means that the header lacks the column; an empty string means that the cell is
        // empty.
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

        // An absent column or empty cell succeeds and leaves `out` as it was.
        bool number(Column c, std::optional<double>& out)
        {
            const std::string* t = cell(c);
            if (!t || t->empty())
                return true;
            double value = 0.0;
            const char* end = t->data() + t->size();
            // from_chars ignores the locale and skips no spaces, and comparing `ptr` with the end
            // refuses leftovers: "12.5" is read, "12,5" and " 12.5" are not. It also accepts "inf"
            // and "nan", hence the test for a finite value.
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
            // A number too large for Int fails here as well, with the same message, instead of
            // wrapping round. "12.0" is refused because reading stops at the point.
            const auto [ptr, ec] = std::from_chars(t->data(), end, value);
            if (ec != std::errc() || ptr != end)
                return fail(c, shown(*t) + QStringLiteral(" is not a whole number"));
            out = value;
            return true;
        }

        // The column must be in the header, since its place is used as an index. Callers keep to
        // this by failing on a cell that held a value or on a required column. The file name stays
        // empty until readLog fills it in, and the false returned lets number() and integer() end
        // with this call.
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

    // Fills `line` from one row and returns the first error found, or nothing. On an error the
    // line is partly filled and must not be used.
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
        e.candidateId = r.text(CandidateId); // "" in a log written before lines were scored from candidates
        std::optional<std::int64_t> frame;
        // This number and the data line's are read just to check the cells; the entry keeps their
        // text as it stands in the file. Both cells may be empty.
        std::optional<std::int32_t> fixationNumber;
        std::optional<std::int32_t> dataLine;
        if (!r.integer(FixationText, fixationNumber) || !r.number(DistanceM, e.distanceMetres)
            || !r.integer(VideoFrame, frame) || !r.integer(DataLine, dataLine)
            || !r.number(VideoTimeS, e.videoTimeSeconds) || !r.integer(RealLine, e.realLine)
            || !r.number(Latitude, e.latitude) || !r.number(Longitude, e.longitude)
            || !r.integer(EndFrame, line.endFrame) || !r.number(EndVideoTimeS, line.endVideoTimeSeconds)
            || !r.integer(EndDataLine, line.endDataLine)
            || !r.number(StartDistanceM, line.startDistanceMetres)
            || !r.number(EndDistanceM, line.endDistanceMetres) || !r.number(DurationS, line.durationSeconds)
            || !r.number(StartSpeedKmh, line.startSpeedKmh))
            return r.takeError();
        // integer() lets an empty cell pass, so the one number a line cannot do without is checked
        // here.
        if (!frame) {
            r.fail(VideoFrame, QStringLiteral("no video frame"));
            return r.takeError();
        }
        // Checked before the two frames are compared and subtracted; an absent end frame is
        // skipped.
        for (const auto& [column, value] :
            { std::pair { VideoFrame, frame }, std::pair { EndFrame, line.endFrame } }) {
            if (value && (*value < 0 || *value > kLastFrameNumber)) {
                r.fail(column,
                    QStringLiteral("the frame %1 is beyond what a video can have (0 to %2)")
                        .arg(*value)
                        .arg(kLastFrameNumber));
                return r.takeError();
            }
        }
        line.videoFrame = *frame;
        // An end frame equal to the start is allowed and stands for a single frame. Refusing an
        // earlier one also keeps the frame count below at 1 or more, so the division cannot be by
        // zero.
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
        // An empty cell leaves the time unset and is no error; text that does not parse is one.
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

namespace {

    // What a path names when it is no regular file.
    QString notRegular(mode_t mode)
    {
        if (S_ISDIR(mode))
            return QStringLiteral("it is a folder");
        if (S_ISFIFO(mode))
            return QStringLiteral("it is a named pipe, not a regular file");
        if (S_ISSOCK(mode))
            return QStringLiteral("it is a socket, not a regular file");
        if (S_ISCHR(mode) || S_ISBLK(mode))
            return QStringLiteral("it is a device, not a regular file");
        return QStringLiteral("it is not a regular file");
    }

    // Reads the rows of `rows` as a log, handing each line to `take`.
    CsvLogStreamResult readLog(RowStream& rows, const QString& name, const CsvLogLineSink& take)
    {
        // Errors made further down have no file name; it is added here so that all failures of
        // this function carry it.
        const auto failed = [&](CsvLogError error) {
            error.file = name;
            return CsvLogStreamResult { false, std::move(error), {} };
        };
        const auto tokenError = [&](const QStringList& names) {
            // Must come first: after a failed read there may be no token error, and the
            // dereference below would be undefined.
            if (rows.readFailed())
                return failed({ {}, 0, 0, {}, QStringLiteral("cannot be read") });
            const TokenError& e = *rows.error();
            return failed({ {}, e.line, e.column,
                e.column > 0 && e.column <= names.size() ? names[e.column - 1] : QString(), e.reason });
        };
        // Text that is not UTF-8 is refused at the first line of a row that holds such bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Runs on the raw bytes before any cell is converted, because fromUtf8 would quietly
        // replace bad bytes. Going line by line lets the error name the right line inside a quoted
        // field of several lines; cutting at LF cannot split a character, as UTF-8 does not use
        // that byte within one.
        const auto notText = [&]() -> std::optional<int> {
            const std::string_view text = rows.rowBytes();
            int line = rows.rowFirstLine();
            for (std::size_t lineStart = 0; lineStart < text.size(); ++line) {
                std::size_t end = text.find('\n', lineStart);
                end = end == std::string_view::npos ? text.size() : end + 1;
                const QString decoded = decoder.decode(
                    QByteArrayView(text.data() + lineStart, static_cast<qsizetype>(end - lineStart)));
                // The decoding happens as the result becomes a string.
                if (decoder.hasError())
                    return line;
                lineStart = end;
            }
            return std::nullopt;
        };
        const auto notTextError = [&](int line) {
            return failed({ {}, line, 0, {}, QStringLiteral("bytes that are not UTF-8 text") });
        };

        Row header;
        switch (rows.next(header)) {
        case Tokenizer::Outcome::Row:
            break;
        case Tokenizer::Outcome::End:
            return failed({ {}, 0, 0, {}, QStringLiteral("no header row; the file is empty") });
        default:
            return tokenError({});
        }
        if (const std::optional<int> line = notText())
            return notTextError(*line);
        QStringList names;
        for (const Field& f : header.fields)
            names.append(QString::fromUtf8(f.text.data(), static_cast<qsizetype>(f.text.size())));

        std::array<int, ColumnCount> place {};
        // -1 marks a column the header does not have, which RowReader::cell() turns into null.
        place.fill(-1);
        const QStringList wanted = LogCsvColumns();
        // Names must match exactly. Names the log does not know are passed over and may repeat; a
        // known one appearing twice is refused, as it would be unclear which cell counts.
        for (qsizetype i = 0; i < names.size(); ++i) {
            const qsizetype known = wanted.indexOf(names[i]);
            if (known < 0)
                continue;
            if (place[static_cast<std::size_t>(known)] >= 0)
                return failed({ {}, header.line, static_cast<int>(i) + 1, names[i],
                    QStringLiteral("the column %1 appears twice").arg(names[i]) });
            place[static_cast<std::size_t>(known)] = static_cast<int>(i);
        }
        for (int c = 0; c < kLineColumns; ++c)
            if (place[static_cast<std::size_t>(c)] < 0)
                return failed(
                    { {}, header.line, 0, {}, QStringLiteral("the header has no column %1").arg(wanted[c]) });
        // None or all seven pass. With six, the loop below names the missing one.
        int endColumns = 0;
        for (int c = kLineColumns; c < kEndColumnsEnd; ++c)
            endColumns += place[static_cast<std::size_t>(c)] >= 0 ? 1 : 0;
        if (endColumns > 0 && endColumns < kEndColumnsEnd - kLineColumns)
            for (int c = kLineColumns; c < kEndColumnsEnd; ++c)
                if (place[static_cast<std::size_t>(c)] < 0)
                    return failed({ {}, header.line, 0, {},
                        QStringLiteral(
                            "the header has no column %1, though it has other columns of fixation ends")
                            .arg(wanted[c]) });

        const bool hasEndColumns = endColumns > 0;
        std::vector<std::size_t> added; // the columns another program added, kept on a write back
        for (qsizetype i = 0; i < names.size(); ++i)
            if (!wanted.contains(names[i]))
                added.push_back(static_cast<std::size_t>(i));
        // Reused for all rows; the tokenizer clears its fields before reading the next one.
        Row row;
        for (;;) {
            const Tokenizer::Outcome outcome = rows.next(row);
            // A file with a header and no rows ends here too, as a valid log of no lines.
            if (outcome == Tokenizer::Outcome::End)
                return { hasEndColumns, std::nullopt, names };
            if (outcome != Tokenizer::Outcome::Row)
                return tokenError(names);
            if (const std::optional<int> line = notText())
                return notTextError(*line);
            // Also protects the cell look-ups: places found in the header are used as indexes into
            // this row.
            if (row.fields.size() != header.fields.size())
                return failed({ {}, row.line, 0, {},
                    QStringLiteral("%1 fields where the header has %2")
                        .arg(row.fields.size())
                        .arg(header.fields.size()) });
            CsvLogLine line;
            line.fileLine = row.line;
            RowReader reader(row, place, names);
            if (std::optional<CsvLogError> error = readLine(reader, line))
                return failed(std::move(*error));
            // Runs in header order, so these cells line up with the unknown names among the
            // columns returned.
            for (const std::size_t at : added)
                line.addedCells.append(QString::fromUtf8(
                    row.fields[at].text.data(), static_cast<qsizetype>(row.fields[at].text.size())));
            take(std::move(line), hasEndColumns);
        }
    }

    // Turns a streaming read into a whole result: `read` is given a sink that stores the lines.
    CsvLogReadResult collected(const std::function<CsvLogStreamResult(const CsvLogLineSink&)>& read)
    {
        CsvLogReadResult result;
        const CsvLogStreamResult streamed = read([&result](CsvLogLine&& line, bool) {
            // Pushed together with the line, so addedCells[i] belongs to lines[i]. The clear()
            // gives the moved-from list a definite, empty state.
            result.addedCells.push_back(std::move(line.addedCells));
            line.addedCells.clear();
            result.lines.push_back(std::move(line));
        });
        result.hasEndColumns = streamed.hasEndColumns;
        result.columns = streamed.columns;
        // Drops the lines before the error too, so that a log read in part cannot pass for a
        // shorter whole one.
        if (streamed.error) {
            result.lines.clear();
            result.addedCells.clear();
            result.columns.clear();
            result.error = streamed.error;
        }
        return result;
    }

} // namespace

// The device must already be open for reading. A read of 0 bytes counts as the end of the log, so
// this does not suit a device that gives 0 while more is still to come.
CsvLogStreamResult ReadCsvLogStream(QIODevice& device, const QString& name, const CsvLogLineSink& take)
{
    RowStream rows([&device](char* into, qint64 size) { return device.read(into, size); });
    return readLog(rows, name, take);
}

CsvLogStreamResult ReadCsvLogFileStream(const QString& path, const CsvLogLineSink& take)
{
    const auto refused = [&](const QString& why) {
        return CsvLogStreamResult { false, CsvLogError { path, 0, 0, {}, why }, {} };
    };
    // Only a regular file is opened: opening a named pipe for reading waits for a writer for good,
    // and a device may never end. Checked again on what was opened, in case the name changed.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st { };
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(encoded.constData(), &st) != 0)
        return refused(
            QStringLiteral("cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(st.st_mode))
        return refused(QStringLiteral("cannot be read: %1").arg(notRegular(st.st_mode)));
    // If the name has become a pipe since the check, O_NONBLOCK keeps this open from waiting for a
    // writer; O_NOCTTY keeps a terminal from becoming the process's controlling one.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refused(
            QStringLiteral("cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(QStringLiteral("cannot be opened: %1").arg(file.errorString()));
    }
    // From here the QFile owns the descriptor and closes it on every return, so it must not be
    // closed by hand as above.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refused(QStringLiteral("cannot be read: %1").arg(notRegular(st.st_mode)));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    CsvLogStreamResult result = ReadCsvLogStream(file, path, take);
    if (result.error && result.error->line == 0 && file.error() != QFileDevice::NoError)
        result.error->reason = QStringLiteral("cannot be read: %1").arg(file.errorString());
    return result;
}

CsvLogReadResult ReadCsvLogBytes(QByteArrayView bytes, const QString& name)
{
    return collected([&](const CsvLogLineSink& take) {
        qsizetype at = 0;
        // Hands the bytes over in pieces and gives 0 once all are out. With short rows, 2.5 MiB
        // goes over as 1, 1 and 0.5 MiB, then 0. `bytes` has to stay valid for the length of the
        // call.
        RowStream rows([&](char* into, qint64 size) {
            const qint64 n = std::min<qint64>(size, bytes.size() - at);
            std::memcpy(into, bytes.data() + at, static_cast<std::size_t>(n));
            at += n;
            return n;
        });
        return readLog(rows, name, take);
    });
}

// Returns the rows as plain text, the first one included: no header is looked for and rows may
// differ in length. On an error no rows are returned.
CsvRecordsResult ReadCsvRecords(QByteArrayView bytes, const QString& name)
{
    qsizetype at = 0;
    RowStream rows([&](char* into, qint64 size) {
        const qint64 n = std::min<qint64>(size, bytes.size() - at);
        std::memcpy(into, bytes.data() + at, static_cast<std::size_t>(n));
        at += n;
        return n;
    });
    const auto refused = [&](int line, int column, const QString& reason) {
        return CsvRecordsResult { {}, CsvLogError { name, line, column, {}, reason } };
    };
    CsvRecordsResult result;
    Row row;
    for (;;) {
        const Tokenizer::Outcome outcome = rows.next(row);
        if (outcome == Tokenizer::Outcome::End)
            return result;
        if (outcome != Tokenizer::Outcome::Row) {
            if (rows.readFailed() || !rows.error())
                return refused(0, 0, QStringLiteral("cannot be read"));
            return refused(rows.error()->line, rows.error()->column, rows.error()->reason);
        }
        CsvRecord record;
        record.line = row.line;
        for (const Field& field : row.fields) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(
                QByteArrayView(field.text.data(), static_cast<qsizetype>(field.text.size())));
            // The field is not in the record yet, so its size plus 1 is this field's column. The
            // line is where the field starts, even if the bad bytes lie further down in it.
            if (decoder.hasError())
                return refused(field.line, static_cast<int>(record.fields.size()) + 1,
                    QStringLiteral("bytes that are not UTF-8 text"));
            record.fields.append(text);
            // Kept in step with `fields`, one start line for each field.
            record.fieldLines.push_back(field.line);
        }
        result.rows.push_back(std::move(record));
    }
}

// The path is opened and checked by ReadCsvLogFileStream; this adds the rule that an error leaves
// no lines.
CsvLogReadResult ReadCsvLogFile(const QString& path)
{
    return collected([&](const CsvLogLineSink& take) { return ReadCsvLogFileStream(path, take); });
}

} // namespace rira
