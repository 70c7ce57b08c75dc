// riradurid report as a process: CSV logs in, the study table and the exit status out.
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

namespace {

ProgramRun report(const QStringList& args, const QString& folder)
{
    return RunProgram(QStringList { QStringLiteral("report") } + args, folder);
}

const QByteArray kHeader
    = "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,"
      "latitude,longitude,memo,video_file,data_file,logged_at";
const QByteArray kEndHeader
    = ",end_frame,end_video_time_s,end_data_line,start_distance_m,end_distance_m,duration_s,start_speed_kmh";
const QByteArray kStudyHeader
    = "log_file,video_file,data_file,sign_post,passed,looked_at,fixations,glances,"
      "first_look_distance_m,last_look_distance_m,first_look_speed_kmh,total_glance_s,"
      "mean_glance_s,longest_glance_s,glances_over_2s,fixations_without_end";

// Post 04 stands at 4448.076075 N, 9255.360736; a tenth of a minute north of it (185 m) the track
// passes it and no other post (the nearest others are more than 240 m away).
const QByteArray kTrack = "101,\"12:00:01\",3,4448.17608,9255.360736,0,0,0,0,7,11,12,13.5\r\n"
                          "102,\"12:00:02\",3,4449.17608,9255.360736,0,0,0,0,7,11,12,13.5\r\n";

// a.csv, with fixation ends, 25 frames per second: on 04 frames 100-109 and 117-126 (a gap of 7
// frames, 0.28 s: one glance of 4.00 .. 5.08 s = 1.08 s); on 05 frame 300 without an end (0.04 s).
const QByteArray kLogA = kHeader + kEndHeader
    + "\r\n04 - State,1,,100,4,10,,,,,,drive-a.avi,drive-a.dat,,109,4.36,10,150.5,140.25,0.4,51.2\r\n"
      "04 - State,2,,117,4.68,11,,,,,\"looked twice, \"\"long\"\"\nsecond "
      "line\",drive-a.avi,drive-a.dat,,126,5.04,11,"
      "130,120,0.4,50\r\n"
      "05 - Grape,1,,300,12,20,,,,,,drive-a.avi,drive-a.dat,,,,,80,,0.04,\r\n";

// c.csv: one glance of frames 0..50 (2.04 s, over 2 s) on 09, the same track as a.csv.
const QByteArray kLogC
    = kHeader + kEndHeader + "\r\n09 - Z9,1,,0,0,1,,,,,,drive-c.avi,drive-a.dat,,50,2,1,90,70,2.04,48\r\n";

// b.csv, as the export wrote it before fixations had ends (its 14 columns): two lines on 04, 50
// frames (2.0 s) apart, so 25 frames per second; each one frame long, two glances.
const QByteArray kLogB = kHeader
    + "\r\n04 - State,1,200,10,0.4,3,,,,,,drive-b.avi,/nowhere/drive-b.dat,\r\n"
      "04 - State,2,180,60,2.4,3,,,,,,drive-b.avi,/nowhere/drive-b.dat,\r\n";

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write(QStringLiteral("a.csv"), kLogA);
        write(QStringLiteral("b.csv"), kLogB);
        write(QStringLiteral("c.csv"), kLogC);
        write(QStringLiteral("drive-a.dat"), kTrack);
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray read(const QString& name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    QTemporaryDir dir;
};

QList<QByteArray> rowsOf(const QByteArray& table)
{
    return table.split('\n');
}

QByteArray rowOf(const QByteArray& table, const QByteArray& start)
{
    for (const QByteArray& row : rowsOf(table))
        if (row.startsWith(start))
            return row.trimmed();
    return "(no row " + start + ")";
}

TEST_F(Report, OneRowPerLogAndSignPostWithItsMeasures)
{
    const ProgramRun run
        = report({ QStringLiteral("a.csv"), QStringLiteral("b.csv"), QStringLiteral("c.csv") }, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(kStudyHeader + "\r\n"));
    // Header, 18 posts for each of three logs, and the empty piece after the last CRLF.
    EXPECT_EQ(rowsOf(run.out).size(), 1 + 3 * 18 + 1);

    const std::pair<QByteArray, QByteArray> expected[] = {
        { "a.csv,drive-a.avi,drive-a.dat,04,",
            "a.csv,drive-a.avi,drive-a.dat,04,1,1,2,1,150.5,120,51.2,1.08,1.08,1.08,0,0" },
        { "a.csv,drive-a.avi,drive-a.dat,05,",
            "a.csv,drive-a.avi,drive-a.dat,05,0,1,1,1,80,80,,0.04,0.04,0.04,0,1" },
        { "a.csv,drive-a.avi,drive-a.dat,01,", "a.csv,drive-a.avi,drive-a.dat,01,0,0,0,0,,,,0,,,0,0" },
        // The track of b.csv cannot be read: passed is empty; distances from distance_m; one frame each.
        { "b.csv,drive-b.avi,/nowhere/drive-b.dat,04,",
            "b.csv,drive-b.avi,/nowhere/drive-b.dat,04,,1,2,2,200,180,,0.08,0.04,0.04,0,2" },
        { "b.csv,drive-b.avi,/nowhere/drive-b.dat,19,",
            "b.csv,drive-b.avi,/nowhere/drive-b.dat,19,,0,0,0,,,,0,,,0,0" },
        { "c.csv,drive-c.avi,drive-a.dat,09,",
            "c.csv,drive-c.avi,drive-a.dat,09,0,1,1,1,90,70,48,2.04,2.04,2.04,1,0" },
        { "c.csv,drive-c.avi,drive-a.dat,04,", "c.csv,drive-c.avi,drive-a.dat,04,1,0,0,0,,,,0,,,0,0" },
    };
    for (const auto& [start, row] : expected)
        EXPECT_EQ(rowOf(run.out, start).toStdString(), row.toStdString());
    EXPECT_TRUE(run.err.contains(QStringLiteral("b.csv: its track cannot be read"))) << run.err.toStdString();
}

TEST_F(Report, TheSameTableWhateverTheOrderOfTheLogs)
{
    const ProgramRun abc
        = report({ QStringLiteral("a.csv"), QStringLiteral("b.csv"), QStringLiteral("c.csv") }, dir.path());
    const ProgramRun cab
        = report({ QStringLiteral("c.csv"), QStringLiteral("a.csv"), QStringLiteral("b.csv") }, dir.path());
    ASSERT_EQ(abc.status, 0);
    ASSERT_EQ(cab.status, 0);
    EXPECT_NE(abc.out, cab.out); // the rows follow the arguments
    QList<QByteArray> one = rowsOf(abc.out);
    QList<QByteArray> other = rowsOf(cab.out);
    EXPECT_EQ(one.front(), other.front()); // the header stays first
    std::sort(one.begin(), one.end());
    std::sort(other.begin(), other.end());
    EXPECT_EQ(one, other);
}

TEST_F(Report, TheGlanceGapIsAnOption)
{
    // a.csv's two fixations on 04 are 280 ms apart: two glances of 0.4 s with a gap of 200 ms.
    const ProgramRun run = report(
        { QStringLiteral("--glance-gap"), QStringLiteral("200"), QStringLiteral("a.csv") }, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(rowOf(run.out, "a.csv,drive-a.avi,drive-a.dat,04,").toStdString(),
        "a.csv,drive-a.avi,drive-a.dat,04,1,1,2,2,150.5,120,51.2,0.8,0.4,0.4,0,0");

    for (const char* bad : { "-1", "soon", "nan" }) {
        const ProgramRun refused
            = report({ QStringLiteral("--glance-gap"), QString::fromLatin1(bad), QStringLiteral("a.csv") },
                dir.path());
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_TRUE(refused.out.isEmpty());
        EXPECT_TRUE(refused.err.contains(QStringLiteral("--glance-gap"))) << refused.err.toStdString();
    }
}

TEST_F(Report, ADamagedLogIsNamedAndNothingIsWritten)
{
    write(QStringLiteral("bad.csv"),
        kHeader + "\r\n04 - State,1,,100,4,10,,,,,,v,d,\r\n04 - State,1,12;5,117,4,10,,,,,,v,d,\r\n");
    write(QStringLiteral("kept.csv"), "an earlier table\n");

    const ProgramRun toOut = report({ QStringLiteral("a.csv"), QStringLiteral("bad.csv") }, dir.path());
    EXPECT_EQ(toOut.status, 1);
    EXPECT_TRUE(toOut.out.isEmpty()) << toOut.out.toStdString();
    EXPECT_TRUE(toOut.err.contains(
        QStringLiteral("bad.csv, line 3, column 3 (distance_m): \"12;5\" is not a number")))
        << toOut.err.toStdString();

    const ProgramRun toFile
        = report({ QStringLiteral("--out"), QStringLiteral("kept.csv"), QStringLiteral("bad.csv"),
                     QStringLiteral("missing.csv"), QStringLiteral("a.csv") },
            dir.path());
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(read(QStringLiteral("kept.csv")), "an earlier table\n");
    EXPECT_TRUE(toFile.err.contains(QStringLiteral("missing.csv: cannot be opened")))
        << toFile.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6) << "no temporary file left";
}

TEST_F(Report, WritesTheTableToAFile)
{
    const ProgramRun toStdout = report({ QStringLiteral("a.csv") }, dir.path());
    const ProgramRun toFile = report(
        { QStringLiteral("a.csv"), QStringLiteral("--out"), QStringLiteral("study.csv") }, dir.path());
    ASSERT_EQ(toFile.status, 0) << toFile.err.toStdString();
    EXPECT_TRUE(toFile.out.isEmpty());
    EXPECT_EQ(read(QStringLiteral("study.csv")), toStdout.out);

    const ProgramRun noFolder = report(
        { QStringLiteral("--out"), QStringLiteral("no/such/folder/study.csv"), QStringLiteral("a.csv") },
        dir.path());
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_TRUE(noFolder.err.contains(QStringLiteral("no/such/folder/study.csv: cannot be written")))
        << noFolder.err.toStdString();
}

// Names that are no UTF-8 text (copied from an old machine) are the files' names all the same: the log
// is read and the table written under exactly the bytes given, never under a name with U+FFFD.
TEST_F(Report, NamesThatAreNotTextAreReadAndWrittenExactly)
{
    const QByteArray folder = QFile::encodeName(dir.path());
    {
        std::FILE* f = std::fopen((folder + "/log-\xff\xfe.csv").constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(kLogA.constData(), 1, static_cast<std::size_t>(kLogA.size()), f);
        std::fclose(f);
    }
    const ProgramRun run
        = RunProgram({ QStringLiteral("exec \"$0\" report --out \"$(printf 'out-\\377.csv')\" "
                                      "\"$(printf 'log-\\377\\376.csv')\"") },
            dir.path(), true);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    std::FILE* written = std::fopen((folder + "/out-\xff.csv").constData(), "rb");
    ASSERT_NE(written, nullptr) << "the table is written under the bytes given";
    QByteArray table(1 << 16, '\0');
    table.resize(
        static_cast<qsizetype>(std::fread(table.data(), 1, static_cast<std::size_t>(table.size()), written)));
    std::fclose(written);
    EXPECT_EQ(rowOf(table, "log-\\xFF\\xFE.csv,drive-a.avi,drive-a.dat,04,").toStdString(),
        "log-\\xFF\\xFE.csv,drive-a.avi,drive-a.dat,04,1,1,2,1,150.5,120,51.2,1.08,1.08,1.08,0,0")
        << "the log named as given, its track found beside it";
    EXPECT_EQ(NamesInFolder(dir.path()),
        QList<QByteArray>({ "a.csv", "b.csv", "c.csv", "drive-a.dat", "log-\xff\xfe.csv", "out-\xff.csv" }))
        << "nothing under another name, no stand-in left";

    const ProgramRun missing = RunProgram(
        { QStringLiteral("exec \"$0\" report \"$(printf 'gone-\\377.csv')\"") }, dir.path(), true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("\"gone-\\xFF.csv\" is not valid text")))
        << missing.err.toStdString();
    // QTemporaryDir cannot remove names that are no text.
    ::unlink((folder + "/log-\xff\xfe.csv").constData());
    ::unlink((folder + "/out-\xff.csv").constData());
}

// A named pipe is refused at once, not waited on for a writer that never comes.
TEST_F(Report, ANamedPipeIsRefused)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.csv"))).constData(), 0600), 0);
    const ProgramRun run = report({ QStringLiteral("pipe.csv") }, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("pipe.csv: cannot be read: it is a named pipe")))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

// Every number column is read as a number, and frames beyond what a video can have are damage: such
// a log is refused with its line and column, not measured.
TEST_F(Report, DamagedNumbersAreRefusedWithLineAndColumn)
{
    struct Case {
        const char* what;
        QByteArray from, to;
        QString says;
    };
    const Case cases[] = {
        { "a byte slipped into the fixation number", "04 - State,2,", "04 - State,x2,",
            "line 3, column 2 (fixation): \"x2\" is not a whole number" },
        { "a data line that is no number", ",4.68,11,", ",4.68,1l,",
            "line 3, column 6 (data_line): \"1l\" is not a whole number" },
        { "a frame near the end of 64 bits", ",117,", ",9223372036854775806,",
            "line 3, column 4 (video_frame): the frame 9223372036854775806 is beyond what a video can have" },
        // The row starts on line 3; its memo's line break puts the end frame on line 4.
        { "an end frame beyond 2^31", ",126,5.04,", ",2147483649,5.04,",
            "line 4, column 15 (end_frame): the frame 2147483649 is beyond what a video can have" },
        { "a negative frame", ",117,", ",-117,", "line 3, column 4 (video_frame): the frame -117 is beyond" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray log = kLogA;
        ASSERT_TRUE(log.contains(c.from));
        write(QStringLiteral("damaged.csv"), log.replace(log.indexOf(c.from), c.from.size(), c.to));
        const ProgramRun run = report({ QStringLiteral("damaged.csv") }, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QStringLiteral("damaged.csv, ") + c.says)) << run.err.toStdString();
    }
}

TEST_F(Report, HelpAndWrongArgumentsWithoutADisplay)
{
    const ProgramRun help = report({ QStringLiteral("--help") }, dir.path());
    EXPECT_EQ(help.status, 0);
    const QString text = QString::fromLocal8Bit(help.out);
    EXPECT_TRUE(text.contains(QStringLiteral("report [options] LOG.csv..."))) << text.toStdString();
    for (const char* term : { "glance", "first_look_distance_m", "200 m", "2 s", "--glance-gap", "--out" })
        EXPECT_TRUE(text.contains(QString::fromLatin1(term))) << term;
    EXPECT_LE(text.count(QLatin1Char('\n')), 40) << "one screen";

    const ProgramRun none = report({}, dir.path());
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no log given")));
    const ProgramRun unknown
        = report({ QStringLiteral("--frobnicate"), QStringLiteral("a.csv") }, dir.path());
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("frobnicate")));
}

} // namespace
