// The structured log lines and their CSV, read back by an independent CSV reader.
#include "../csvreader.h"

#include "geo/signposts.h"
#include "log/csvwriter.h"
#include "measures/glances.h"
#include "log/durablefile.h"
#include "track/tracktable.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rira {
namespace {

    TEST(CsvField, QuotesOnlyWhatNeedsItAndDoublesInnerQuotes)
    {
        // Each pair gives a raw value and the exact cell expected. A separator, a quote or either
        // line-end character forces quotes, and so do outer spaces, which some readers would trim.
        // A semicolon is no separator here, so it stays bare.
        const std::pair<const char*, const char*> cases[] = {
            { "plain", "plain" },
            { "", "" },
            { "a,b", "\"a,b\"" },
            { "say \"hi\"", "\"say \"\"hi\"\"\"" },
            { "two\nlines", "\"two\nlines\"" },
            { "cr\rhere", "\"cr\rhere\"" },
            { " padded ", "\" padded \"" },
            { "semi;colon", "semi;colon" },
        };
        for (const auto& [value, expected] : cases)
            EXPECT_EQ(CsvField(QString::fromUtf8(value)).toStdString(), expected) << value;
    }

    // Read back by an independent reader, as a statistics program reads the file.
    TEST(CsvRow, RowsOfOneEmptyFieldAreNotLost)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.csv"));
        // A row of one empty field is the hard case: written as nothing but a line end it would be
        // a blank line, which CSV readers may skip. It stands here both in the middle and at the
        // end.
        const std::vector<QStringList> rows { { QStringLiteral("a") }, { QString() }, { QString(), QString() },
            { QStringLiteral("b") }, { QString() } };
        QByteArray bytes;
        // Rows are joined with nothing between them, so each must bring its own line end.
        for (const QStringList& row : rows)
            bytes += CsvRow(row);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the buffered bytes, which the outside reader needs to find in the file.
        f.close();
        const test::CsvReadResult read = test::ReadCsvWithPython(path);
        ASSERT_TRUE(read.rows) << read.error.toStdString();
        EXPECT_EQ(*read.rows, rows);
    }

    TEST(CsvNumber, ShortestRoundTripWithAPointAndNoExponentWhateverTheLocale)
    {
        // The default locale belongs to the whole process, so it is put back at the end. The
        // checks between are EXPECTs, not ASSERTs, so that a failing one still reaches that line.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(CsvNumber(243.61), "243.61");
        EXPECT_EQ(CsvNumber(0.1), "0.1");
        // German text would be "12.345,6", with a grouping point and a decimal comma.
        EXPECT_EQ(CsvNumber(12345.6), "12345.6");
        EXPECT_EQ(CsvNumber(0.00001), "0.00001");
        EXPECT_EQ(CsvNumber(-3.0), "-3");
        // A missing number is an empty cell, not a zero.
        EXPECT_EQ(CsvNumber(std::nullopt), "");
        QLocale::setDefault(before);
    }

    // A track whose record 412 is known.
    TrackTable trackWithRecord412()
    {
        TrackTable table;
        for (int line = 1; line <= 420; ++line) {
            TrackRecord r;
            r.intRealLine = line + 100;
            const QByteArray time = line == 412 ? "12:34:56.7" : "00:00:00.0";
            // Exactly ten characters are copied, without a terminator; both time texts are ten
            // long.
            std::copy_n(time.constData(), 10, r.strGPSTime.begin());
            // Degrees and minutes run together: 4447.12345 is 44 degrees and 47.12345 minutes, so
            // 44 + 47.12345 / 60 = 44.78539083 in the CSV.
            r.dblLatitude = line == 412 ? 4447.12345 : 4447.0;
            r.dblLongitude = line == 412 ? 9255.54321 : 9255.0;
            table.append(r);
        }
        return table;
    }

    LogEntrySource workedSource(const TrackTable& track, char separator)
    {
        // The distance is a displayed text, padded with a zero and followed by its unit; the
        // number must be read out of it with the given separator.
        const QString distance = separator == ',' ? QStringLiteral("0243,61 m") : QStringLiteral("0243.61 m");
        // The source keeps a pointer to the track, so the caller's table must outlive it. Frame
        // 1234 at 30000/1001 frames a second lies at 41.174467 s.
        return { { QStringLiteral("04 - State"), QStringLiteral("3"), distance, QStringLiteral("1234"),
                     QStringLiteral("412"), QStringLiteral("glance at sign") },
            QStringLiteral("/drives/run7.mpg"), QStringLiteral("/drives/run7.DAT"), 1234 * 1001.0 / 30000.0, &track,
            separator, QDateTime(QDate(2026, 7, 2), QTime(14, 3, 5, 250), Qt::OffsetFromUTC, 3600), nullptr,
            std::nullopt };
    }

    TEST(LogCsv, WorkedLineHasEveryColumnAsAStatisticsProgramWantsIt)
    {
        const TrackTable track = trackWithRecord412();
        // The separator matters only for reading the distance text: both runs must give the same
        // cells, with a point.
        for (const char separator : { '.', ',' }) {
            SCOPED_TRACE(separator);
            const LogEntry entry = MakeLogEntry(workedSource(track, separator));
            const QStringList expected { "04 - State", "3", "243.61", "1234", "41.174467", "412", "512",
                "12:34:56.7", "44.78539083", "92.92572017", "glance at sign", "/drives/run7.mpg",
                "/drives/run7.DAT", "2026-07-02T14:03:05.250+01:00", "", "", "", "", "", "", "", "" };
            EXPECT_EQ(LogCsvCells(entry), expected);
        }
        // Order counts as much as the names: the tests below pick cells by position, such as 14
        // for end_frame and 19 for duration_s.
        EXPECT_EQ(LogCsvColumns().join(QLatin1Char(',')),
            "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,latitude,"
            "longitude,memo,video_file,data_file,logged_at,end_frame,end_video_time_s,end_data_line,"
            "start_distance_m,end_distance_m,duration_s,start_speed_kmh,candidate_id");
    }

    // After the 14 columns of the logged line: its end, the distances and speed computed for it, and
    // its duration, (e - s + 1) frame periods (7 * 1001 / 30000 = 0.2335666... s), one without an end.
    TEST(LogCsv, EndAndComputedColumnsFollowTheLinesOwn)
    {
        const TrackTable track = trackWithRecord412();
        SignPostTable posts;
        posts.fill();
        LogEntrySource source = workedSource(track, '.');
        source.signPosts = &posts;
        source.framePeriodSeconds = 1001.0 / 30000.0;
        LogEntry entry = MakeLogEntry(source);
        // Without this check, two missing distances would compare equal below and prove nothing.
        ASSERT_TRUE(entry.startDistanceMetres);
        EXPECT_EQ(entry.startDistanceMetres, DistanceToPost(track, 412, posts, QStringLiteral("04")));
        EXPECT_EQ(LogCsvCells(entry).mid(14),
            (QStringList { "", "", "", CsvNumber(entry.startDistanceMetres), "", "0.033367", "", "" }));

        // The end is set by hand, so these cells test only the writing of given values. The
        // duration alone is still worked out, from frames 1234 to 1240.
        entry.endFrame = 1240;
        entry.endVideoTimeSeconds = 1240 * 1001.0 / 30000.0;
        entry.endDataLine = 414;
        entry.startDistanceMetres = 243.5;
        entry.endDistanceMetres = 230.25;
        entry.startSpeedKmh = 51.2;
        EXPECT_EQ(LogCsvCells(entry).mid(14),
            (QStringList { "1240", "41.374667", "414", "243.5", "230.25", "0.233567", "51.2", "" }));
        entry.framePeriodSeconds.reset();
        EXPECT_EQ(LogCsvCells(entry)[19], "") << "no frame period, no duration";
    }

    TEST(LogCsv, EmptyValuesAreEmptyCellsAndTrickyMemosReadBackWhole)
    {
        const TrackTable track = trackWithRecord412();
        LogEntrySource source = workedSource(track, '.');
        // The first entry is made before the source is changed, so it stays the complete line to
        // compare with.
        std::vector<LogEntry> entries { MakeLogEntry(source) };
        source.fields.memo = QStringLiteral("a, \"quoted\" word\nand a second line – größer");
        source.fields.distance.clear(); // after a record move
        source.fields.signPost.clear();
        // The track ends at record 420. The number typed is kept in its own cell, while the four
        // values looked up from the record stay empty.
        source.fields.dataLine = QStringLiteral("9999"); // no such record
        source.videoTimeSeconds.reset(); // no video
        entries.push_back(MakeLogEntry(source));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        const QByteArray bytes = LogCsvBytes(entries);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        ASSERT_TRUE(WriteFileDurably(path, bytes).ok);
        const test::CsvReadResult read = test::ReadCsvWithPython(path);
        ASSERT_TRUE(read.rows) << read.error.toStdString();
        // The header and two entries. The line break inside the second memo must not count as a
        // row of its own.
        ASSERT_EQ(read.rows->size(), 3U);
        EXPECT_EQ((*read.rows)[0], LogCsvColumns());
        EXPECT_EQ((*read.rows)[1], LogCsvCells(entries[0]));
        const QStringList second = (*read.rows)[2];
        ASSERT_EQ(second.size(), 22);
        EXPECT_EQ(second[0], "");
        EXPECT_EQ(second[2], "");
        EXPECT_EQ(second[4], "");
        EXPECT_EQ(second[5], "9999");
        for (int column : { 6, 7, 8, 9 })
            EXPECT_EQ(second[column], "") << column;
        EXPECT_EQ(second[10], source.fields.memo);
    }

} // namespace
} // namespace rira
