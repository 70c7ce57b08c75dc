// Reading back the CSV logs the program writes, and refusing damaged ones with line and column.
#include "log/csvlogreader.h"
#include "log/csvwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace rira {
namespace {

    // Fills each field it touches with a distinct value, so a column that is lost or swapped on
    // the way through a file shows up as a difference. Only the memo varies between entries, since
    // it is the free text that puts the quoting to the test.
    LogEntry entry(const QString& memo)
    {
        LogEntry e;
        e.signPost = QStringLiteral("04 - State");
        e.fixation = QStringLiteral("2");
        e.distanceMetres = 243.61;
        e.videoFrame = QStringLiteral("1234");
        e.videoTimeSeconds = 49.36;
        e.dataLine = QStringLiteral("412");
        e.realLine = 415;
        e.gpsTime = QStringLiteral("14:02:11.4");
        e.latitude = 44.80140533;
        e.longitude = 92.92268167;
        e.memo = memo;
        // The comma in the directory name makes the writer quote both paths. Left bare, it would
        // split the field and the row would have more fields than the header.
        e.videoFile = QStringLiteral("/data/drive, 7/run.avi");
        e.dataFile = QStringLiteral("/data/drive, 7/run.dat");
        // The milliseconds have to survive the round trip too. The offset is a fixed 3600 seconds
        // east of UTC, so the value does not depend on the time zone of the machine that runs the
        // test.
        e.loggedAt = QDateTime(QDate(2026, 12, 16), QTime(14, 50, 12, 123), QTimeZone(3600));
        return e;
    }

    TEST(ReadCsvLog, ReadsBackWhatTheExportWrites)
    {
        // The second memo holds what CSV has to quote: a comma, quotes, a CRLF and a lone LF, plus
        // text beyond ASCII. Both kinds of line end must come back as they were, not evened out to
        // one.
        std::vector<LogEntry> entries { entry(QStringLiteral("plain")),
            entry(QStringLiteral("comma, \"quoted\"\r\nsecond line\nthird, ünïcödé ✓")), entry(QString()) };
        // In the third entry the fields that may be absent are cleared. They must come back unset,
        // not as 0 or as a time made from empty text. The video frame stays, because a row without
        // one is refused.
        entries[2].distanceMetres.reset();
        entries[2].realLine.reset();
        entries[2].latitude.reset();
        entries[2].longitude.reset();
        entries[2].gpsTime.clear();
        entries[2].dataLine.clear();
        entries[2].loggedAt = QDateTime();
        const CsvLogReadResult read = ReadCsvLogBytes(LogCsvBytes(entries), QStringLiteral("log.csv"));
        ASSERT_FALSE(read.error) << read.error->message().toStdString();
        // This tells of the header, not of the values: it is true here although the rows below
        // have neither an end frame nor a duration.
        EXPECT_TRUE(read.hasEndColumns);
        ASSERT_EQ(read.lines.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(read.lines[i].entry, entries[i]) << i;
            // The entry keeps the frame as the text "1234", while the line carries it parsed as a
            // number.
            EXPECT_EQ(read.lines[i].videoFrame, 1234);
            EXPECT_FALSE(read.lines[i].endFrame);
            EXPECT_FALSE(read.lines[i].durationSeconds);
        }
        // Row 1 is the header; the memo of row 3 spans three lines of the file.
        EXPECT_EQ(read.lines[0].fileLine, 2);
        EXPECT_EQ(read.lines[1].fileLine, 3);
        EXPECT_EQ(read.lines[2].fileLine, 6);
    }

    // There are 14 columns, and the refusal cases below count on this order: distance_m is column
    // 3, video_frame 4, memo 11 and logged_at 14. There is no line end, so that a test can append
    // further columns or choose its own.
    const QByteArray kHeader
        = "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,"
          "latitude,longitude,memo,video_file,data_file,logged_at";
    // Starts with a comma so that it can be appended to kHeader. end_frame then becomes column 15
    // and a full row has 21 fields.
    const QByteArray kEndHeader = ",end_frame,end_video_time_s,end_data_line,start_distance_m,end_distance_m,"
                                  "duration_s,start_speed_kmh";

    TEST(ReadCsvLog, ReadsTheEndColumnsWithAByteOrderMarkAndLfLineEnds)
    {
        // A mark left in place would become part of the first column name, and sign_post would not
        // be found. The first row fills all seven end columns, the second only duration_s.
        const QByteArray bytes = "\xEF\xBB\xBF" + kHeader + kEndHeader
            + "\n04 - State,1,,100,4,12,,,,,,v.avi,d.dat,,109,4.36,13,150.5,140.25,0.4,51.2\n"
              "05 - Grape,1,,200,8,20,,,,,,v.avi,d.dat,,,,,,,0.04,\n";
        const CsvLogReadResult read = ReadCsvLogBytes(bytes, QStringLiteral("log.csv"));
        ASSERT_FALSE(read.error) << read.error->message().toStdString();
        EXPECT_TRUE(read.hasEndColumns);
        ASSERT_EQ(read.lines.size(), 2u);
        const CsvLogLine& a = read.lines[0];
        EXPECT_EQ(a.entry.signPost, QStringLiteral("04 - State"));
        EXPECT_EQ(a.videoFrame, 100);
        EXPECT_EQ(a.endFrame, 109);
        EXPECT_EQ(a.endVideoTimeSeconds, 4.36);
        EXPECT_EQ(a.endDataLine, 13);
        EXPECT_EQ(a.startDistanceMetres, 150.5);
        EXPECT_EQ(a.endDistanceMetres, 140.25);
        // The duration is taken from its own column. The two video times, 4 and 4.36, differ by
        // 0.36, so a value worked out from them would not match.
        EXPECT_EQ(a.durationSeconds, 0.4);
        EXPECT_EQ(a.startSpeedKmh, 51.2);
        const CsvLogLine& b = read.lines[1];
        EXPECT_FALSE(b.endFrame);
        EXPECT_FALSE(b.startDistanceMetres);
        EXPECT_EQ(b.durationSeconds, 0.04);
        EXPECT_FALSE(b.startSpeedKmh);
    }

    TEST(ReadCsvLog, FindsColumnsByNameWhateverTheirOrder)
    {
        // The known columns stand in reverse, after one that the reader does not know and has to
        // pass over. Fields taken by position would put "x" in the sign post.
        const QByteArray bytes
            = "extra,logged_at,data_file,video_file,memo,longitude,latitude,gps_time,real_line,"
              "data_line,video_time_s,video_frame,distance_m,fixation,sign_post\r\n"
              "x,,d.dat,v.avi,m,,,,,7,,42,12.5,3,09 - Z9\r\n";
        const CsvLogReadResult read = ReadCsvLogBytes(bytes, QStringLiteral("log.csv"));
        ASSERT_FALSE(read.error) << read.error->message().toStdString();
        ASSERT_EQ(read.lines.size(), 1u);
        EXPECT_EQ(read.lines[0].entry.signPost, QStringLiteral("09 - Z9"));
        EXPECT_EQ(read.lines[0].videoFrame, 42);
        EXPECT_EQ(read.lines[0].entry.distanceMetres, 12.5);
        EXPECT_EQ(read.lines[0].entry.memo, QStringLiteral("m"));
    }

    TEST(ReadCsvLog, RefusesDamagedLogsNamingLineAndColumn)
    {
        // A sound row of 14 fields, the last one empty, without a line end. A further "," makes it
        // 15 fields, and ",99,,,,,," completes it to the 21 of the header with end columns.
        const QByteArray row = "04 - State,1,,100,4,12,,,,,,v.avi,d.dat,";
        struct Case {
            const char* name;
            QByteArray bytes;
            // Counted from 1 in the file, and for a row it is the line where the row starts. It is
            // 0 when the refusal concerns the whole file.
            int line;
            // Counts fields, not characters, from 1. It is 0 when no single column is to blame, as
            // with a wrong number of fields.
            int column;
            const char* message; // the whole message
        };
        // Each case holds one kind of damage, so that no other check can answer first. The decimal
        // comma, for example, is quoted: bare, 12,5 would make 15 fields and be refused for its
        // length. The end frame 2147483649 is just one above the highest allowed.
        const Case cases[] = {
            { "empty file", "", 0, 0, "log.csv: no header row; the file is empty" },
            { "a missing column", kHeader.left(kHeader.lastIndexOf(',')) + "\n", 1, 0,
                "log.csv, line 1: the header has no column logged_at" },
            { "a column twice", kHeader + ",memo\n", 1, 15,
                "log.csv, line 1, column 15 (memo): the column memo appears twice" },
            { "some end columns only", kHeader + ",end_frame\n", 1, 0,
                "log.csv, line 1: the header has no column end_video_time_s, though it has other columns of "
                "fixation ends" },
            { "a row too short", kHeader + "\n" + row + "\n04,1\n", 3, 0,
                "log.csv, line 3: 2 fields where the header has 14" },
            { "a row too long", kHeader + "\n" + row + ",\n", 2, 0,
                "log.csv, line 2: 15 fields where the header has 14" },
            { "a decimal comma", kHeader + "\n04 - State,1,\"12,5\",100,4,12,,,,,,v.avi,d.dat,\n", 2, 3,
                "log.csv, line 2, column 3 (distance_m): \"12,5\" is not a number" },
            { "a frame that is no whole number", kHeader + "\n04 - State,1,,100.5,4,12,,,,,,v.avi,d.dat,\n",
                2, 4, "log.csv, line 2, column 4 (video_frame): \"100.5\" is not a whole number" },
            // Every number column is read as a number: a byte slipped into the fixation number or the
            // data line is damage, as in any other number.
            { "a fixation number that is no number",
                kHeader + "\n04 - State,x2,,100,4,12,,,,,,v.avi,d.dat,\n", 2, 2,
                "log.csv, line 2, column 2 (fixation): \"x2\" is not a whole number" },
            { "a data line that is no number", kHeader + "\n04 - State,1,,100,4,none,,,,,,v.avi,d.dat,\n", 2,
                6, "log.csv, line 2, column 6 (data_line): \"none\" is not a whole number" },
            // Frames beyond 2^31 (up to the end of 64 bits) are refused, so no difference of frames
            // can overflow.
            { "a frame beyond what a video can have",
                kHeader + "\n04 - State,1,,9223372036854775807,4,12,,,,,,v.avi,d.dat,\n", 2, 4,
                "log.csv, line 2, column 4 (video_frame): the frame 9223372036854775807 is beyond what a "
                "video "
                "can have (0 to 2147483648)" },
            { "an end frame beyond 2^31", kHeader + kEndHeader + "\n" + row + ",2147483649,,,,,,\n", 2, 15,
                "log.csv, line 2, column 15 (end_frame): the frame 2147483649 is beyond what a video can "
                "have "
                "(0 to 2147483648)" },
            { "no frame", kHeader + "\n04 - State,1,,,4,12,,,,,,v.avi,d.dat,\n", 2, 4,
                "log.csv, line 2, column 4 (video_frame): no video frame" },
            { "not a finite number", kHeader + "\n04 - State,1,inf,1,4,12,,,,,,v.avi,d.dat,\n", 2, 3,
                "log.csv, line 2, column 3 (distance_m): \"inf\" is not a number" },
            { "a bad time", kHeader + "\n04 - State,1,,1,4,12,,,,,,v.avi,d.dat,yesterday\n", 2, 14,
                "log.csv, line 2, column 14 (logged_at): \"yesterday\" is not a time" },
            { "an end before the start", kHeader + kEndHeader + "\n" + row + ",99,,,,,,\n", 2, 15,
                "log.csv, line 2, column 15 (end_frame): the end frame 99 lies before the start frame 100" },
            { "an unclosed quote", kHeader + "\n" + row + "\n04,1,,1,4,12,,,,,\"never\nclosed,v,d,\n", 3, 11,
                "log.csv, line 3, column 11 (memo): a quoted field that is never closed" },
            { "text after a closing quote", kHeader + "\n04,1,,1,4,12,,,,,\"memo\"x,v,d,\n", 2, 11,
                "log.csv, line 2, column 11 (memo): text after the closing quote of a field" },
            { "a quote inside a field", kHeader + "\n04,1,,1,4,12,,,,,me\"mo,v,d,\n", 2, 11,
                "log.csv, line 2, column 11 (memo): a quote inside a field that does not start with one" },
            { "bytes that are no UTF-8", kHeader + "\n" + row + "\n04,1,,1,4,12,,,,,caf\xE9,v,d,\n", 3, 0,
                "log.csv, line 3: bytes that are not UTF-8 text" },
            { "after a memo of two lines",
                kHeader + "\n04,1,,1,4,12,,,,,\"a\nb\",v,d,\n04,1,x,1,4,12,,,,,,v,d,\n", 4, 3,
                "log.csv, line 4, column 3 (distance_m): \"x\" is not a number" },
        };
        for (const Case& c : cases) {
            // The cases share the checks below, so a failure needs the name to tell which one it
            // was.
            SCOPED_TRACE(c.name);
            const CsvLogReadResult read = ReadCsvLogBytes(c.bytes, QStringLiteral("log.csv"));
            ASSERT_TRUE(read.error);
            EXPECT_TRUE(read.lines.empty());
            EXPECT_EQ(read.error->line, c.line);
            EXPECT_EQ(read.error->column, c.column);
            EXPECT_EQ(read.error->message().toStdString(), c.message);
        }
    }

    // A device that hands out its bytes a few at a time, as a pipe or a slow disk may: every boundary
    // between reads falls somewhere inside a row, a quoted field, a CRLF or the byte-order mark.
    class TrickleDevice : public QIODevice {
    public:
        // The step must be at least 1, or no byte would ever be handed out.
        TrickleDevice(QByteArray bytes, qint64 step)
            : m_bytes(std::move(bytes))
            , m_step(step)
        {
            // Unbuffered, so that QIODevice does not gather the small pieces in a read buffer of
            // its own and hide the boundaries.
            open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
        // A sequential device cannot seek, so the reader has to manage in one forward pass.
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char* data, qint64 size) override
        {
            // The smallest of what is asked for, the step and what is left. With 10 bytes and a
            // step of 7, the calls give 7, then 3, then 0. The cast is needed because std::min
            // over a list takes a single type.
            const qint64 n = std::min({ size, m_step, static_cast<qint64>(m_bytes.size()) - m_at });
            std::memcpy(data, m_bytes.constData() + m_at, static_cast<std::size_t>(n));
            m_at += n;
            return n;
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        QByteArray m_bytes;
        qint64 m_step;
        // Bytes already handed out; it never passes the size of m_bytes, because readData caps
        // each piece at the rest.
        qint64 m_at = 0;
    };

    // Read as a stream in pieces of 1 to 7 bytes, a log gives the same lines and the same refusals
    // as read whole.
    TEST(ReadCsvLog, AStreamReadInPiecesReadsAsTheWhole)
    {
        std::vector<LogEntry> entries { entry(QStringLiteral("plain")),
            entry(QStringLiteral("comma, \"quoted\"\r\nsecond line\nthird, ünïcödé ✓")), entry(QString()) };
        const QByteArray written = LogCsvBytes(entries);
        // Sound and damaged logs alike. They need no expected values, as the reading in one go
        // serves as the measure. The last is a byte-order mark cut off after two of its three
        // bytes.
        const QByteArray logs[] = {
            written,
            "\xEF\xBB\xBF" + written,
            kHeader + "\r\n\r\n04 - State,1,,100,4,12,,,,,,v.avi,d.dat,\n\n05 - Grape,1,,7,,,,,,,,v,d,",
            kHeader + "\n04,1,,1,4,12,,,,,\"a\nb\",v,d,\n04,1,x,1,4,12,,,,,,v,d,\n",
            kHeader + "\n04,1,,1,4,12,,,,,\"never\nclosed,v,d,\n",
            kHeader + "\n04,1,,1,4,12,,,,,caf\xE9,v,d,\n",
            "\xEF\xBB",
        };
        for (const QByteArray& log : logs) {
            const CsvLogReadResult whole = ReadCsvLogBytes(log, QStringLiteral("log.csv"));
            for (qint64 step = 1; step <= 7; ++step) {
                SCOPED_TRACE(log.left(60).toStdString() + ", by " + std::to_string(step));
                // A new device for each step, since one can be read through only once.
                TrickleDevice device(log, step);
                std::vector<CsvLogLine> lines;
                const CsvLogStreamResult streamed = ReadCsvLogStream(device, QStringLiteral("log.csv"),
                    [&](CsvLogLine&& line, bool) { lines.push_back(std::move(line)); });
                EXPECT_EQ(streamed.error.has_value(), whole.error.has_value());
                // The check above does not stop the test, so both errors must be there before
                // either is dereferenced. After a refusal the lines are not compared, as the
                // callback may have received rows that came before the damage.
                if (whole.error && streamed.error) {
                    EXPECT_EQ(streamed.error->message(), whole.error->message());
                    continue;
                }
                EXPECT_EQ(streamed.hasEndColumns, whole.hasEndColumns);
                EXPECT_EQ(lines, whole.lines);
            }
        }
    }

    TEST(ReadCsvLog, BlankLinesAndAMissingLastLineEndAreNoRows)
    {
        const QByteArray bytes
            = kHeader + "\r\n\r\n04 - State,1,,100,4,12,,,,,,v.avi,d.dat,\n\n05 - Grape,1,,7,,,,,,,,v,d,";
        const CsvLogReadResult read = ReadCsvLogBytes(bytes, QStringLiteral("log.csv"));
        ASSERT_FALSE(read.error) << read.error->message().toStdString();
        ASSERT_EQ(read.lines.size(), 2u);
        // Blank lines give no row but still count, so that the number matches what an editor
        // shows.
        EXPECT_EQ(read.lines[0].fileLine, 3);
        EXPECT_EQ(read.lines[1].fileLine, 5);
        EXPECT_EQ(read.lines[1].videoFrame, 7);
    }

    TEST(ReadCsvLog, AFileThatCannotBeOpenedIsNamed)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.csv"));
        const CsvLogReadResult read = ReadCsvLogFile(path);
        ASSERT_TRUE(read.error);
        // Only the start is compared, because what follows may depend on the system.
        EXPECT_TRUE(read.error->message().startsWith(path + QStringLiteral(": cannot be opened")))
            << read.error->message().toStdString();

        QFile f(dir.filePath(QStringLiteral("log.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LogCsvBytes({ entry(QStringLiteral("m")) }));
        // QFile buffers what is written; closing it puts the bytes in the file before it is read
        // by name.
        f.close();
        const CsvLogReadResult ok = ReadCsvLogFile(f.fileName());
        ASSERT_FALSE(ok.error);
        EXPECT_EQ(ok.lines.size(), 1u);

        // A named pipe is refused at once, not waited on for a writer (Continue Log reads here too).
        const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
        // Opening a pipe for reading normally blocks until a writer opens it, and none ever does
        // here. A reader that opened it that way would make this test hang instead of fail.
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const CsvLogReadResult refused = ReadCsvLogFile(pipe);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->message(),
            pipe + QStringLiteral(": cannot be read: it is a named pipe, not a regular file"));
    }

} // namespace
} // namespace rira
