// riradurid agree as a process: two CSV logs (or a list of pairs) in; the figures, the CSV files
// and the exit status out.
#include "csvreader.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

namespace {

ProgramRun agree(const QStringList& args, const QString& folder)
{
    return RunProgram(QStringList { QStringLiteral("agree") } + args, folder);
}

const QByteArray kHeader
    = "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,"
      "latitude,longitude,memo,video_file,data_file,logged_at,end_frame,end_video_time_s,"
      "end_data_line,start_distance_m,end_distance_m,duration_s,start_speed_kmh\r\n";

// One row at 25 frames a second; `end` < 0 for none, `distance` < 0 for none.
QByteArray row(const char* post, int frame, int end, double distance, const char* video = "drive07.avi")
{
    auto number = [](double v) { return QByteArray::number(v, 'f', 2); };
    const QByteArray d = distance < 0 ? QByteArray() : number(distance);
    return QByteArray(post) + ",1," + d + "," + QByteArray::number(frame) + "," + number(frame * 0.04) + ","
        + QByteArray::number(frame / 3 + 1) + ",,,,,," + video + ",drive.dat,,"
        + (end < 0 ? QByteArray(",,") : QByteArray::number(end) + "," + number(end * 0.04) + ",") + "," + d
        + ",," + number(((end < 0 ? frame : end) - frame + 1) * 0.04) + ",\r\n";
}

// Post 04 stands at 4448.076075 N, 9255.360736; a tenth of a minute north of it (185 m) the track
// passes it and no other post (the nearest others are more than 240 m away).
const QByteArray kTrack = "101,\"12:00:01\",3,4448.17608,9255.360736,0,0,0,0,7,11,12,13.5\r\n"
                          "102,\"12:00:02\",3,4449.17608,9255.360736,0,0,0,0,7,11,12,13.5\r\n";

// The two scorings of the library's tests: pairs at +2, −1 (05) and +3 (no post); only in A the 04
// at 130; only in B the 05 at 250 and the 06 at 400.
const QByteArray kLogA = kHeader + row("04 - State", 100, 109, 150) + row("04 - State", 130, 135, 120)
    + row("05 - Grape", 200, -1, 90) + row("", 300, -1, -1);
const QByteArray kLogB = kHeader + row("04 - State", 102, 110, 145) + row("05 - Grape", 199, 205, 100)
    + row("05 - Grape", 250, -1, 80) + row("", 303, -1, -1) + row("06 - Six", 400, 404, 60);

class AgreeCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray read(const QString& name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The value printed for `name`, or "(missing)".
    static QString figure(const QString& out, const QString& name)
    {
        for (const QString& line : out.split(QLatin1Char('\n'))) {
            if (line.startsWith(name + QStringLiteral(": ")))
                return line.mid(name.size() + 2);
        }
        return QStringLiteral("(missing)");
    }
};

TEST_F(AgreeCommand, PrintsTheFiguresAndWritesTheDisagreements)
{
    write(QStringLiteral("a.csv"), kLogA);
    write(QStringLiteral("b.csv"), kLogB);
    write(QStringLiteral("drive.dat"), kTrack);

    const ProgramRun run = agree({ QStringLiteral("--csv"), QStringLiteral("list.csv"),
                                     QStringLiteral("a.csv"), QStringLiteral("b.csv") },
        dir.path());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Expected values: the library's worked example (tests/measures/agreementtest.cpp), except that
    // the track passes 04 alone, which both looked at.
    const std::pair<const char*, const char*> expected[] = {
        { "fixations_a", "4" },
        { "fixations_b", "5" },
        { "matched", "3" },
        { "only_a", "1" },
        { "only_b", "2" },
        { "f1", "0.666667" },
        { "onset_offset_mean_frames", "1.333333" },
        { "onset_offset_sd_frames", "2.081666" },
        { "onset_offset_max_frames", "3" },
        { "onset_offset_max_ms", "120" },
        { "tolerance_ms", "120" },
        { "kappa_posts", "passed" },
        { "kappa_signs", "1" },
        { "kappa_looked_at",
            "undefined (both analysts marked the one sign post looked at, so kappa is undefined)" },
        { "icc_first_look_distance", "0.977376" },
        { "icc_signs", "2" },
        { "overlap_min", "0.727273" },
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(figure(run.text(), QLatin1String(name)), QLatin1String(value)) << name;

    const rira::test::CsvReadResult list
        = rira::test::ReadCsvWithPython(dir.filePath(QStringLiteral("list.csv")));
    ASSERT_TRUE(list.rows) << list.error.toStdString();
    const std::vector<QStringList> rows = *list.rows;
    ASSERT_EQ(rows.size(), 6u); // the header and five: 06 is not passed, so "looked at" is not listed
    EXPECT_EQ(rows[0].mid(0, 6),
        (QStringList { "kind", "sign_post", "frame", "frame_a", "frame_b", "offset_frames" }));
    EXPECT_EQ(rows[1].mid(0, 10),
        (QStringList {
            "offset beyond half the tolerance", "04", "100", "100", "102", "2", "34", "35", "150", "145" }));
    EXPECT_EQ(rows[2].mid(0, 5), (QStringList { "only in A", "04", "130", "130", "" }));
    EXPECT_EQ(rows[3].mid(0, 5), (QStringList { "only in B", "05", "250", "", "250" }));
    EXPECT_EQ(rows[5].mid(0, 5), (QStringList { "only in B", "06", "400", "", "400" }));

    // Neither log changed.
    EXPECT_EQ(read(QStringLiteral("a.csv")), kLogA);
    EXPECT_EQ(read(QStringLiteral("b.csv")), kLogB);
}

TEST_F(AgreeCommand, WithoutTheTrackKappaIsOverEveryPostAndSaysSo)
{
    write(QStringLiteral("a.csv"), kLogA);
    write(QStringLiteral("b.csv"), kLogB);
    const ProgramRun run = agree({ QStringLiteral("a.csv"), QStringLiteral("b.csv") }, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(figure(run.text(), QStringLiteral("kappa_posts"))
                    .startsWith(QStringLiteral("all (the track could not")));
    EXPECT_EQ(figure(run.text(), QStringLiteral("kappa_signs")), QStringLiteral("18"));
    // p_o = 17/18, p_e = 246/324: kappa = 60/78 (see the library's test).
    EXPECT_EQ(figure(run.text(), QStringLiteral("kappa_looked_at")), QStringLiteral("0.769231"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("track cannot be read"))) << run.err.toStdString();

    // A wider tolerance is taken: at 0 no pair matches.
    const ProgramRun exact = agree({ QStringLiteral("--tolerance"), QStringLiteral("0"),
                                       QStringLiteral("a.csv"), QStringLiteral("b.csv") },
        dir.path());
    EXPECT_EQ(figure(exact.text(), QStringLiteral("matched")), QStringLiteral("0"));
    EXPECT_TRUE(figure(exact.text(), QStringLiteral("onset_offset_mean_frames"))
                    .startsWith(QStringLiteral("undefined (")));
}

// The decisions of a candidates pass are read from beside each log's document ("a.txt" beside
// "a.csv") or, for a lone CSV, where its document would be; with them kappa_decisions is printed.
TEST_F(AgreeCommand, TheDecisionsBesideBothLogsGiveKappaOverTheCandidatesBothDecided)
{
    write(QStringLiteral("a.csv"), kLogA);
    write(QStringLiteral("b.csv"), kLogB);
    write(QStringLiteral("drive.dat"), kTrack);
    const QStringList logs { QStringLiteral("a.csv"), QStringLiteral("b.csv") };
    const ProgramRun before = agree(logs, dir.path());
    ASSERT_EQ(before.status, 0) << before.err.toStdString();
    EXPECT_EQ(figure(before.text(), QStringLiteral("kappa_decisions")), QStringLiteral("(missing)"));

    const auto decisions = [](const std::vector<std::pair<const char*, const char*>>& calls) {
        QByteArray bytes = "candidate_id,state,sign_post,decided_at\r\n";
        for (const auto& [id, post] : calls)
            bytes
                += QByteArray(id) + (*post ? ",scored," : ",rejected,") + post + ",2026-12-01T10:00:00Z\r\n";
        return bytes;
    };
    // A's document stands beside its CSV; B's CSV is alone, its decisions where its document would be.
    write(QStringLiteral("a.txt"), "Fixation-Log\n");
    write(QStringLiteral("a.txt.candidates.csv"),
        decisions(
            { { "c1", "04" }, { "c2", "04" }, { "c3", "" }, { "c4", "05" }, { "c5", "" }, { "c6", "04" } }));
    // One side's decisions alone give no decision figures: the output stays as it was, byte for byte.
    const ProgramRun oneSide = agree(logs, dir.path());
    ASSERT_EQ(oneSide.status, 0) << oneSide.err.toStdString();
    EXPECT_EQ(oneSide.out, before.out);

    write(QStringLiteral("b.txt.candidates.csv"),
        decisions(
            { { "c1", "04" }, { "c2", "05" }, { "c3", "" }, { "c4", "05" }, { "c5", "" }, { "c7", "" } }));
    const ProgramRun run = agree(logs, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Both decided c1..c5: (04,04) (04,05) (rejected,rejected) (05,05) (rejected,rejected), 4 alike:
    // p_o = 4/5. A's categories 04: 2, 05: 1, rejected: 2; B's 04: 1, 05: 2, rejected: 2; so
    // p_e = (2*1 + 1*2 + 2*2) / 25 = 8/25, and kappa = (4/5 - 8/25) / (1 - 8/25) = 12/17.
    const std::pair<const char*, const char*> expected[] = {
        { "decisions_a", "6" },
        { "decisions_b", "6" },
        { "decisions_both", "5" },
        { "decisions_alike", "4" },
        { "kappa_decisions", "0.705882" },
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(figure(run.text(), QLatin1String(name)), QLatin1String(value)) << name;
    // Every other figure is printed as before, in its place: the decisions come after them.
    QStringList withoutDecisions;
    for (const QString& line : run.text().split(QLatin1Char('\n')))
        if (!line.startsWith(QStringLiteral("decisions_"))
            && !line.startsWith(QStringLiteral("kappa_decisions")))
            withoutDecisions << line;
    EXPECT_EQ(withoutDecisions.join(QLatin1Char('\n')), before.text());
    EXPECT_TRUE(run.text().endsWith(QStringLiteral("kappa_decisions: 0.705882\n")))
        << run.text().toStdString();

    // A damaged file of decisions is an error naming it and its line, never taken for none.
    write(QStringLiteral("b.txt.candidates.csv"),
        "candidate_id,state,sign_post,decided_at\r\nc1,scored,04,2026-12-01T10:00:00Z\r\nc2,maybe,,"
        "2026-12-01T10:00:00Z\r\n");
    const ProgramRun damaged = agree(logs, dir.path());
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.err.contains(QStringLiteral("b.txt.candidates.csv, line 3, column 2 (state)")))
        << damaged.err.toStdString();
    EXPECT_TRUE(damaged.text().isEmpty()) << damaged.text().toStdString();
}

TEST_F(AgreeCommand, RefusesBadInputNamingItAndWritesNothing)
{
    write(QStringLiteral("a.csv"), kLogA);
    write(QStringLiteral("b.csv"), kLogB);
    write(QStringLiteral("other.csv"), kHeader + row("04 - State", 100, -1, 150, "drive08.avi"));
    write(QStringLiteral("empty.csv"), kHeader);
    write(QStringLiteral("empty14.csv"),
        kHeader.left(kHeader.indexOf(",end_frame")) + "\r\n"); // the older 14 columns
    write(QStringLiteral("noposts.csv"), kHeader + row("", 100, -1, -1) + row("", 200, -1, -1));
    QByteArray damaged = kLogB;
    damaged.replace(",199,", ",19x9,");
    write(QStringLiteral("damaged.csv"), damaged);
    QByteArray slipped = kLogB;
    slipped.replace("05 - Grape,1,", "05 - Grape,x1,");
    write(QStringLiteral("slipped.csv"), slipped);
    EXPECT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.csv"))).constData(), 0600), 0);

    struct Case {
        QStringList args;
        int status;
        QString says;
    };
    const Case cases[] = {
        { { "--tolerance", "-1", "a.csv", "b.csv" }, 2,
            "--tolerance \"-1\" is not a whole number of frames" },
        { { "--tolerance", "2.5", "a.csv", "b.csv" }, 2, "--tolerance \"2.5\" is not a whole number" },
        { { "--tolerance", "three", "a.csv", "b.csv" }, 2, "--tolerance \"three\"" },
        { { "a.csv" }, 2, "needs two CSV logs" },
        { { "--frobnicate", "a.csv", "b.csv" }, 2, "frobnicate" },
        { { "a.csv", "missing.csv" }, 1, "missing.csv" },
        { { "a.csv", "damaged.csv" }, 1, "damaged.csv, line 3" },
        { { "a.csv", "other.csv" }, 1, "are logs of different videos: \"drive07.avi\" and \"drive08.avi\"" },
        { { "a.csv", "noposts.csv" }, 1, "no fixation on a sign post" },
        // A log of only its header is refused for having no fixation (it names no video either).
        { { "empty.csv", "b.csv" }, 1, "empty.csv has no logged fixation" },
        { { "a.csv", "empty.csv" }, 1, "empty.csv has no logged fixation" },
        { { "a.csv", "empty14.csv" }, 1, "empty14.csv has no logged fixation" },
        { { "a.csv", "slipped.csv" }, 1,
            "slipped.csv, line 3, column 2 (fixation): \"x1\" is not a whole number" },
        { { "a.csv", "pipe.csv" }, 1, "pipe.csv: cannot be read: it is a named pipe" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run
            = agree(QStringList { QStringLiteral("--csv"), QStringLiteral("list.csv") } + c.args, dir.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.text().isEmpty()) << run.text().toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("list.csv"))));
    }
}

// A log and an output named by bytes that are no UTF-8 text are read and written under exactly those
// bytes, never under a name with U+FFFD.
TEST_F(AgreeCommand, NamesThatAreNotTextAreReadAndWrittenExactly)
{
    write(QStringLiteral("b.csv"), kLogB);
    write(QStringLiteral("drive.dat"), kTrack);
    const QByteArray folder = QFile::encodeName(dir.path());
    std::FILE* f = std::fopen((folder + "/a-\xff.csv").constData(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kLogA.constData(), 1, static_cast<std::size_t>(kLogA.size()), f);
    std::fclose(f);

    const ProgramRun run
        = RunProgram({ QStringLiteral("exec \"$0\" agree --csv \"$(printf 'dis-\\377.csv')\" "
                                      "\"$(printf 'a-\\377.csv')\" b.csv") },
            dir.path(), true);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(figure(run.text(), QStringLiteral("matched")), QStringLiteral("3"));
    std::FILE* written = std::fopen((folder + "/dis-\xff.csv").constData(), "rb");
    ASSERT_NE(written, nullptr) << "the disagreements are written under the bytes given";
    std::fclose(written);
    EXPECT_EQ(
        NamesInFolder(dir.path()), QList<QByteArray>({ "a-\xff.csv", "b.csv", "dis-\xff.csv", "drive.dat" }))
        << "nothing under another name, no stand-in left";
    // QTemporaryDir cannot remove names that are no text.
    ::unlink((folder + "/a-\xff.csv").constData());
    ::unlink((folder + "/dis-\xff.csv").constData());
}

TEST_F(AgreeCommand, StudyWritesOneRowPerPairOrNothing)
{
    write(QStringLiteral("a.csv"), kLogA);
    write(QStringLiteral("b.csv"), kLogB);
    write(QStringLiteral("drive.dat"), kTrack);
    QDir(dir.path()).mkdir(QStringLiteral("pairs"));
    write(QStringLiteral("pairs/study.csv"),
        "b,a,note\r\n../b.csv,../a.csv,\"first, then\"\r\n../a.csv,../a.csv,same\r\n");

    const ProgramRun run = agree({ QStringLiteral("--study"), QStringLiteral("pairs/study.csv"),
                                     QStringLiteral("--csv"), QStringLiteral("t.csv") },
        dir.path());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const rira::test::CsvReadResult table
        = rira::test::ReadCsvWithPython(dir.filePath(QStringLiteral("t.csv")));
    ASSERT_TRUE(table.rows) << table.error.toStdString();
    ASSERT_EQ(table.rows->size(), 3u);
    const QStringList& header = (*table.rows)[0];
    auto cell = [&](std::size_t r, const char* name) {
        return (*table.rows)[r][header.indexOf(QLatin1String(name))];
    };
    EXPECT_EQ(header.mid(0, 2), (QStringList { "a", "b" }));
    for (const char* name : { "fixations_a", "fixations_b", "matched", "only_a", "only_b", "f1",
             "onset_offset_mean_frames", "onset_offset_sd_frames", "onset_offset_max_frames",
             "kappa_looked_at", "icc_first_look_distance", "icc_signs" })
        EXPECT_TRUE(header.contains(QLatin1String(name))) << name;
    EXPECT_EQ(cell(1, "a"), QStringLiteral("../a.csv"));
    EXPECT_EQ(cell(1, "matched"), QStringLiteral("3"));
    EXPECT_EQ(cell(1, "f1"), QStringLiteral("0.666667"));
    EXPECT_EQ(cell(1, "kappa_looked_at"), QString()) << "undefined is an empty cell";
    EXPECT_EQ(cell(2, "f1"), QStringLiteral("1")) << "a log against itself";
    EXPECT_EQ(cell(2, "onset_offset_sd_frames"), QStringLiteral("0"));

    // A pair that cannot be compared: the list's file and line are named and no table is written.
    write(QStringLiteral("pairs/bad.csv"), "a,b\n../a.csv,../b.csv\n../a.csv,../gone.csv\n");
    const ProgramRun bad = agree({ QStringLiteral("--study"), QStringLiteral("pairs/bad.csv"),
                                     QStringLiteral("--csv"), QStringLiteral("u.csv") },
        dir.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(
        bad.err.contains(QStringLiteral("pairs/bad.csv:3: ")) && bad.err.contains(QStringLiteral("gone.csv")))
        << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("u.csv"))));

    write(QStringLiteral("pairs/nob.csv"), "a,c\n../a.csv,../b.csv\n");
    const ProgramRun noColumn
        = agree({ QStringLiteral("--study"), QStringLiteral("pairs/nob.csv") }, dir.path());
    EXPECT_EQ(noColumn.status, 1);
    EXPECT_TRUE(
        noColumn.err.contains(QStringLiteral("pairs/nob.csv:1: the header needs the columns a and b")))
        << noColumn.err.toStdString();
}

TEST_F(AgreeCommand, HelpNeedsNoDisplayAndExplainsTheFigures)
{
    const ProgramRun run = agree({ QStringLiteral("--help") }, dir.path());
    EXPECT_EQ(run.status, 0);
    for (const char* text :
        { "--tolerance FRAMES", "--study PAIRS.csv", "kappa_looked_at", "ICC(2,1)", "f1" })
        EXPECT_TRUE(run.text().contains(QLatin1String(text))) << text;
}

} // namespace
