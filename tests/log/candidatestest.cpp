// The candidates pass on the log's side, without a window: a candidate scored writes the very line
// and end Log Data and End Fixation write, one step of Undo with its decision; a rejection is a step
// of its own; the decisions' file beside the document, its bytes and its reader; Continue Log and
// recovery after a crash bring the decisions back; a file the log did not write is left alone.
#include "candidatesources.h"
#include "log/candidatedecisions.h"
#include "log/continuedlog.h"
#include "log/csvlogreader.h"
#include "log/csvwriter.h"
#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logsession.h"
#include "seams/dialogs.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

// GoogleTest finds PrintTo through the namespace of the argument's type, so this one stands in the
// global namespace with QString. It makes a failed comparison show the text in quotes.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace rira {

// Stands in rira beside CandidateDecision for the same lookup. The time is printed with
// milliseconds, as two decisions may differ only there.
static void PrintTo(const CandidateDecision& d, std::ostream* out)
{
    *out << '{' << d.candidateId.toStdString() << ' ' << CandidateStateName(d.state).toStdString() << ' '
         << d.signPost.toStdString() << ' ' << d.decidedAt.toString(Qt::ISODateWithMs).toStdString() << '}';
}

namespace {

    // Plays the analyst: a test queues the answers beforehand, each dialog takes the one in front,
    // and what was shown is kept in order. With an empty queue a save gets an empty path and a
    // question gets -1.
    class Answers final : public Dialogs {
    public:
        std::vector<std::pair<QString, QString>> shown; // kind, text
        std::deque<QString> saveAnswers;
        std::deque<int> askAnswers;

        QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileIn(
            QWidget*, const QString&, const QString& filter, QString* selected, const QString&) override
        {
            shown.emplace_back(QStringLiteral("save"), filter);
            const QString answer = saveAnswers.empty() ? QString() : saveAnswers.front();
            if (!saveAnswers.empty())
                saveAnswers.pop_front();
            // The filter text lists its choices separated by double semicolons; the first is
            // reported as the one selected.
            if (selected)
                *selected = filter.section(QStringLiteral(";;"), 0, 0);
            return answer;
        }
        void message(QWidget*, const QString&, const QString& text, Icon) override
        {
            shown.emplace_back(QStringLiteral("message"), text);
        }
        int ask(QWidget*, const QString&, const QString& text, const QStringList&) override
        {
            shown.emplace_back(QStringLiteral("ask"), text);
            if (askAnswers.empty())
                return -1;
            const int answer = askAnswers.front();
            askAnswers.pop_front();
            return answer;
        }
    };

    // A file that cannot be opened gives "<missing>", so an absent file does not compare equal to
    // an empty one.
    QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Opening with WriteOnly truncates, so the old content is replaced as a whole. A short write
    // counts as a failure.
    bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    QDateTime at(int second)
    {
        return test::CandidateTime(second);
    }

    // Builds the decision expected from a scoring. Its time is the source's loggedAt, which
    // CandidateSourceOf derives from the fixation number, so that number is what a test passes as
    // the second.
    CandidateDecision scored(const QString& id, const QString& post, int second)
    {
        return { id, CandidateState::Scored, post, at(second) };
    }

    // Gives each test a temporary folder and one session on it. Members are destroyed in reverse
    // order, so the session goes before the dialogs handed to it and before the folder is removed;
    // keep the declarations in this order.
    class CandidatesTest : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(m_dir.isValid());
            session = makeSession();
        }
        // Sessions made here share one journal folder, which lets a later one recover what an
        // earlier one left. Their status texts all land in lastStatus, which holds just the
        // latest.
        std::unique_ptr<LogSession> makeSession()
        {
            auto s = std::make_unique<LogSession>(dialogs, nullptr, path(QStringLiteral("data/recovery")));
            QObject::connect(
                s.get(), &LogSession::status, [this](const QString& text) { lastStatus = text; });
            return s;
        }
        QString path(const QString& name) const { return m_dir.filePath(name); }

        static LogEntrySource sourceOf(int n, const QString& candidate = {})
        {
            return test::CandidateSourceOf(n, candidate);
        }
        static LogEndSource endOf(int n) { return test::CandidateEndOf(n); }
        // The first line, logged by hand, opens the log and saves it to `document`.
        void open(const QString& document, LogSession* in = nullptr)
        {
            // Replaces any answers still queued, so that the next save question gets this
            // document.
            dialogs.saveAnswers = { document };
            (in ? in : session.get())->writeLine(sourceOf(1));
            ASSERT_TRUE((in ? in : session.get())->isOpen());
        }
        // The video and data paths differ from those in CandidateSourceOf, so the log is continued
        // with other paths than its lines were logged with.
        LogContinuation continuation(const QString& csv) const
        {
            return { csv, QStringLiteral("/mnt/run7.mpg"), QStringLiteral("/mnt/run7.DAT"), '.' };
        }
        // Returned by value, so a list taken before an undo or a close stays as it was and can be
        // compared later.
        std::vector<CandidateDecision> decisions() const { return session->candidateDecisions(); }

        QTemporaryDir m_dir;
        Answers dialogs;
        std::unique_ptr<LogSession> session;
        QString lastStatus;
    };

    // Two sessions take the same two fixations, one wholly by hand and one with the second scored.
    // Documents must agree byte for byte; entries and CSV rows may differ in the candidate id
    // alone.
    TEST_F(CandidatesTest, AScoredCandidateWritesTheLineLogDataAndEndFixationWriteAndItsIdInTheCsv)
    {
        // By hand in one log...
        auto byHand = makeSession();
        open(path(QStringLiteral("hand.txt")), byHand.get());
        byHand->writeLine(sourceOf(2));
        byHand->endFixation(endOf(2));
        // ...and scored from the candidates in another.
        open(path(QStringLiteral("scored.txt")));
        // The spy starts after the log is opened, so it counts the scoring alone: one signal,
        // although a line, its end and a decision are added together.
        QSignalSpy changed(session.get(), &LogSession::decisionsChanged);
        ASSERT_TRUE(session->scoreCandidate(sourceOf(2, QStringLiteral("fix-0042")), endOf(2)))
            << lastStatus.toStdString();
        EXPECT_EQ(changed.count(), 1);

        EXPECT_EQ(bytesOf(path(QStringLiteral("scored.txt"))), bytesOf(path(QStringLiteral("hand.txt"))));
        EXPECT_EQ(session->document().paragraphs(), byHand->document().paragraphs());
        // The expected entries are those logged by hand with the id filled in. Their last one has
        // its end already, set by endFixation.
        std::vector<LogEntry> expected = byHand->loggedLines().entries();
        expected.back().candidateId = QStringLiteral("fix-0042");
        EXPECT_EQ(session->loggedLines().entries(), expected);
        // Equality alone would also hold if both logs lacked the end, so its presence is checked
        // on its own.
        ASSERT_TRUE(expected.back().endFrame);

        // The CSV rows are the same but for the last column.
        const QList<QByteArray> hand = bytesOf(path(QStringLiteral("hand.csv"))).split('\n');
        const QList<QByteArray> scoredRows = bytesOf(path(QStringLiteral("scored.csv"))).split('\n');
        ASSERT_EQ(hand.size(), scoredRows.size());
        EXPECT_TRUE(hand[0].endsWith(",candidate_id\r"));
        EXPECT_EQ(hand[1], scoredRows[1]);
        // Splitting at LF leaves a CR at the end of each row. The id is the last column and empty
        // in the row logged by hand, so putting the id in front of that CR must give the scored
        // row.
        EXPECT_EQ(hand[2].chopped(1) + "fix-0042\r", scoredRows[2]);
        EXPECT_EQ(ReadCsvLogFile(path(QStringLiteral("scored.csv"))).lines.back().entry, expected.back());

        EXPECT_EQ(decisions(),
            (std::vector<CandidateDecision> { scored(QStringLiteral("fix-0042"), QStringLiteral("06"), 2) }));
        byHand->close();
    }

    // A pass may start the log: its first decision opens it and asks where to save it, as the first
    // Log Data does, and the document is the one Log Data would have begun.
    TEST_F(CandidatesTest, TheFirstDecisionOpensTheLogAsTheFirstLogDataDoes)
    {
        dialogs.saveAnswers = { path(QStringLiteral("rejected first.txt")) };
        // A rejection has no LogEntrySource to name the video and the data file, so both are
        // passed beside the id. It opens the log but adds no line.
        ASSERT_TRUE(session->rejectCandidate(
            QStringLiteral("c0"), QStringLiteral("/mnt/run7.mpg"), QStringLiteral("/mnt/run7.DAT")));
        EXPECT_TRUE(session->isOpen());
        EXPECT_EQ(session->loggedLines().lines().size(), 0u);
        EXPECT_EQ(decisions().size(), 1u);
        ASSERT_TRUE(QFile::exists(path(QStringLiteral("rejected first.txt"))));
        session->close();

        auto byHand = makeSession();
        open(path(QStringLiteral("by hand.txt")), byHand.get());
        dialogs.saveAnswers = { path(QStringLiteral("scored first.txt")) };
        ASSERT_TRUE(session->scoreCandidate(sourceOf(1, QStringLiteral("c1")), endOf(1)));
        EXPECT_EQ(decisions().size(), 1u);
        // Both documents are cut to one paragraph less than the one logged by hand has. What comes
        // after that in either is not compared.
        EXPECT_EQ(session->document().paragraphs().mid(0, byHand->document().paragraphs().size() - 1),
            byHand->document().paragraphs().mid(0, byHand->document().paragraphs().size() - 1));
        byHand->close();
    }

    // The document, both files and the decisions are noted first and compared after all the
    // refusals. A refusal must leave no half-finished step behind, neither in memory nor on disk.
    TEST_F(CandidatesTest, RefusedScoringsAndRejectionsChangeNothing)
    {
        open(path(QStringLiteral("log.txt")));
        ASSERT_TRUE(session->rejectCandidate(QStringLiteral("c1")));
        const QStringList text = session->document().paragraphs();
        const QByteArray file = bytesOf(path(QStringLiteral("log.txt")));
        const QByteArray csv = bytesOf(path(QStringLiteral("log.csv")));
        const auto decided = decisions();

        LogEntrySource noPost = sourceOf(3, QStringLiteral("c3"));
        noPost.fields.signPost.clear();
        LogEndSource before = endOf(3);
        before.frame = 299; // the fixation starts at frame 300
        LogEndSource noVideo = endOf(3);
        noVideo.videoFile.clear();
        // Each row breaks one condition and keeps the others valid, so that a refusal can be put
        // down to that condition. The third candidate is used in several rows, which works only
        // because a refused scoring leaves it undecided.
        const struct {
            const char* why;
            LogEntrySource start;
            LogEndSource end;
        } cases[] = {
            { "decided already", sourceOf(3, QStringLiteral("c1")), endOf(3) },
            { "no id", sourceOf(3), endOf(3) },
            { "no sign post", noPost, endOf(3) },
            { "an end before the start", sourceOf(3, QStringLiteral("c3")), before },
            { "no video open", sourceOf(3, QStringLiteral("c3")), noVideo },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.why);
            EXPECT_FALSE(session->scoreCandidate(c.start, c.end));
            EXPECT_TRUE(lastStatus.contains(QStringLiteral("not scored"))) << lastStatus.toStdString();
        }
        // c1 was rejected before the snapshot, so a second rejection is refused like a scoring; an
        // empty id names no candidate at all.
        EXPECT_FALSE(session->rejectCandidate(QStringLiteral("c1")));
        EXPECT_FALSE(session->rejectCandidate(QString()));
        EXPECT_EQ(session->document().paragraphs(), text);
        EXPECT_EQ(bytesOf(path(QStringLiteral("log.txt"))), file);
        EXPECT_EQ(bytesOf(path(QStringLiteral("log.csv"))), csv);
        EXPECT_EQ(decisions(), decided);
        EXPECT_EQ(session->loggedLines().lines().size(), 1U);

        // A line logged by hand scores no candidate, whatever its source says, and decides nothing.
        session->writeLine(sourceOf(4, QStringLiteral("c4")));
        // writeLine drops the id in the source, so c4 stays undecided and the scoring that follows
        // can still take it.
        EXPECT_EQ(session->loggedLines().lines().back().entry.candidateId, QString());
        EXPECT_EQ(decisions(), decided);
        EXPECT_TRUE(session->scoreCandidate(sourceOf(5, QStringLiteral("c4")), endOf(5)))
            << lastStatus.toStdString();
    }

    // Four steps follow the opening: a rejection, a line by hand, a scoring and a moved end. Undo
    // takes them back newest first and Redo puts them back oldest first, after which document,
    // entries and file must equal what was noted in between.
    TEST_F(CandidatesTest, UndoAndRedoTakeBackAndPutBackEveryStepInTheOrderTaken)
    {
        open(path(QStringLiteral("log.txt")));
        const QStringList opened = session->document().paragraphs();
        ASSERT_TRUE(session->rejectCandidate(QStringLiteral("r1")));
        session->writeLine(sourceOf(2));
        ASSERT_TRUE(session->scoreCandidate(sourceOf(3, QStringLiteral("s3")), endOf(3)));
        session->endFixation(endOf(4)); // moves the scored line's end: a step of its own
        const QStringList all = session->document().paragraphs();
        const QByteArray allDecisions = bytesOf(path(QStringLiteral("log.txt.candidates.csv")));
        const std::vector<LogEntry> allEntries = session->loggedLines().entries();
        const auto allDecided = decisions();
        ASSERT_EQ(allDecided.size(), 2U);

        session->undo(); // the moved end
        // The end is back at 307, which is 100 * 3 + 7 as the scoring set it; the extra step had
        // moved it to 407. Moving an end is no decision, so both decisions stay.
        EXPECT_EQ(session->loggedLines().lines().back().entry.endFrame, std::optional<std::int64_t>(307));
        EXPECT_EQ(decisions().size(), 2U);
        session->undo(); // the scoring: line, end and decision at once
        EXPECT_EQ(session->loggedLines().lines().size(), 2U);
        // The last line is now that of fixation 2, logged by hand and given no end.
        EXPECT_EQ(session->loggedLines().lines().back().entry.endFrame, std::nullopt);
        EXPECT_EQ(decisions(), std::vector<CandidateDecision> { allDecided[0] });
        // The scored line takes up one paragraph, and its end adds none, so one paragraph is gone.
        EXPECT_EQ(session->document().paragraphs().size(), all.size() - 1);
        EXPECT_FALSE(bytesOf(path(QStringLiteral("log.txt")))
                         .contains("memo"
                                   " \"3\""));
        EXPECT_EQ(ReadCandidateDecisionsFile(path(QStringLiteral("log.txt.candidates.csv"))).decisions,
            std::vector<CandidateDecision> { allDecided[0] });
        session->undo(); // the line logged by hand
        EXPECT_EQ(session->loggedLines().lines().size(), 1U);
        EXPECT_EQ(decisions().size(), 1U);
        session->undo(); // the rejection
        EXPECT_TRUE(decisions().empty());
        EXPECT_EQ(session->document().paragraphs(), opened);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("log.txt.candidates.csv"))))
            << "a log with no decision left keeps no file of them";
        for (int i = 0; i < 4; ++i)
            session->redo();
        EXPECT_EQ(session->document().paragraphs(), all);
        EXPECT_EQ(session->loggedLines().entries(), allEntries);
        EXPECT_EQ(decisions(), allDecided);
        // Equal bytes include the times: Redo puts back the decisions as first taken and does not
        // stamp them anew.
        EXPECT_EQ(bytesOf(path(QStringLiteral("log.txt.candidates.csv"))), allDecisions);
        EXPECT_FALSE(session->canRedo());

        // An id taken back can be decided again; one decided cannot.
        session->undo();
        session->undo();
        // The two undos took back the moved end and then the scoring. So r1 is still decided,
        // while s3 is free and can even be decided the other way.
        EXPECT_FALSE(session->rejectCandidate(QStringLiteral("r1")));
        EXPECT_TRUE(session->rejectCandidate(QStringLiteral("s3")));
        EXPECT_FALSE(session->canRedo()) << "a new decision ends what Redo could put back";
    }

    TEST_F(CandidatesTest, TheDecisionsFileHoldsOneRowPerDecisionInTheOrderTaken)
    {
        open(path(QStringLiteral("drive3.txt")));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("drive3.txt.candidates.csv")))) << "no decision yet";
        // The comma and the quotes in this id force the field into quotes, with the inner ones
        // doubled. The empty sign post of a rejection shows as two commas in a row.
        ASSERT_TRUE(session->rejectCandidate(QStringLiteral("fix 7, \"far\"")));
        ASSERT_TRUE(session->scoreCandidate(sourceOf(2, QStringLiteral("fix-8")), endOf(2)));
        // No time is passed to rejectCandidate, so the expected row borrows it from the decision
        // itself. The scored row has the fixed time of fixation 2 and can be written out in full.
        const QDateTime rejectedAt = decisions()[0].decidedAt;
        EXPECT_EQ(QString::fromUtf8(bytesOf(path(QStringLiteral("drive3.txt.candidates.csv")))),
            "candidate_id,state,sign_post,decided_at\r\n\"fix 7, \"\"far\"\"\",rejected,,"
                + IsoTimeWithOffset(rejectedAt).toUtf8()
                + "\r\nfix-8,scored,06,2026-12-01T10:00:02.250+01:00\r\n");
        const CandidateDecisionsReadResult read
            = ReadCandidateDecisionsFile(path(QStringLiteral("drive3.txt.candidates.csv")));
        ASSERT_FALSE(read.error) << read.error->message().toStdString();
        EXPECT_EQ(read.decisions, decisions());
        // The suffix is added to the whole name, extension included, so drive3.txt and drive3.odt
        // beside each other do not share a file.
        EXPECT_EQ(CandidatesPathOf(QStringLiteral("/logs/drive3.odt")),
            QStringLiteral("/logs/drive3.odt.candidates.csv"));
    }

    TEST(CandidateDecisions, ADamagedFileIsRefusedNamingFileLineAndColumn)
    {
        const QByteArray head = "candidate_id,state,sign_post,decided_at\r\n";
        const QByteArray good = "a,scored,04,2026-12-01T10:00:00.000+01:00\r\n";
        const struct {
            QByteArray bytes;
            int line;
            int column;
            const char* reason;
        } cases[] = {
            { "", 0, 0, "empty" },
            { "candidate_id,state,post,decided_at\r\n", 1, 3, "the header must be" },
            { "candidate_id,state,sign_post\r\n", 1, 4, "the header must be" },
            { head + "a,scored,04\r\n", 2, 0, "3 fields" },
            { head + ",rejected,,2026-12-01T10:00:00Z\r\n", 2, 1, "no candidate id" },
            { head + good + "a,rejected,,2026-12-01T10:00:01Z\r\n", 3, 1, "decided twice" },
            { head + "a,open,,2026-12-01T10:00:00Z\r\n", 2, 2, "neither" },
            { head + "a,scored,,2026-12-01T10:00:00Z\r\n", 2, 3, "without a sign post" },
            { head + "a,rejected,04,2026-12-01T10:00:00Z\r\n", 2, 3, "with a sign post" },
            { head + "a,scored,04,2026-12-01T10:00:00\r\n", 2, 4, "offset" },
            { head + "a,scored,04,yesterday\r\n", 2, 4, "not a time" },
            { head + "\"a,scored,04,2026-12-01T10:00:00Z\r\n", 2, 1, "never closed" },
            { head + "a,scored,\xff\xfe,2026-12-01T10:00:00Z\r\n", 2, 3, "not UTF-8" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.bytes.toStdString());
            const CandidateDecisionsReadResult read
                = ReadCandidateDecisions(c.bytes, QStringLiteral("d.candidates.csv"));
            ASSERT_TRUE(read.error);
            // One bad row refuses the whole file: the good row ahead of the repeated id is not
            // handed out either.
            EXPECT_TRUE(read.decisions.empty());
            EXPECT_EQ(read.error->file, "d.candidates.csv");
            EXPECT_EQ(read.error->line, c.line);
            EXPECT_EQ(read.error->column, c.column);
            EXPECT_TRUE(read.error->message().contains(QLatin1String(c.reason)))
                << read.error->message().toStdString();
        }
        // What the writer writes reads back, a byte-order mark and LF line ends too.
        const std::vector<CandidateDecision> written { scored(
                                                           QStringLiteral("x\ny"), QStringLiteral("19"), 3),
            { QStringLiteral("z"), CandidateState::Rejected, {},
                QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC) } };
        // The first id holds a line feed, so the reader must not end a row at a break inside
        // quotes. The second decision covers an empty sign post and a time in UTC.
        EXPECT_EQ(ReadCandidateDecisions(CandidateDecisionsBytes(written), {}).decisions, written);
        // chopped(2) takes off CR and LF and a lone LF is put back. The mark in front must not be
        // read as part of the first column's name, or the header would be refused.
        EXPECT_EQ(ReadCandidateDecisions("\xEF\xBB\xBF" + head.chopped(2) + "\n" + good.chopped(2) + "\n", {})
                      .decisions.size(),
            1U);
    }

    // The name is taken before the log opens, so the decisions go to a file marked "(saved
    // apart)". The other file is compared after the decisions are written, after they are all
    // undone and after the close.
    TEST_F(CandidatesTest, AFileTheLogDidNotWriteAtTheDecisionsNameIsLeftAlone)
    {
        const QByteArray theirs = "someone's own notes\n";
        ASSERT_TRUE(write(path(QStringLiteral("log.txt.candidates.csv")), theirs));
        open(path(QStringLiteral("log.txt")));
        ASSERT_TRUE(session->rejectCandidate(QStringLiteral("r1")));
        ASSERT_TRUE(session->scoreCandidate(sourceOf(2, QStringLiteral("s2")), endOf(2)));
        EXPECT_EQ(bytesOf(path(QStringLiteral("log.txt.candidates.csv"))), theirs);
        const QString apart = path(QStringLiteral("log.txt.candidates (saved apart).csv"));
        EXPECT_EQ(ReadCandidateDecisionsFile(apart).decisions, decisions());
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("saved apart")) || !dialogs.shown.empty());
        // Taken back to none: the file apart (the log's) goes, theirs stays.
        session->undo();
        session->undo();
        EXPECT_FALSE(QFile::exists(apart));
        EXPECT_EQ(bytesOf(path(QStringLiteral("log.txt.candidates.csv"))), theirs);
        session->close();
        EXPECT_EQ(bytesOf(path(QStringLiteral("log.txt.candidates.csv"))), theirs);
    }

    // The log is continued by naming its CSV, yet the decisions stand in a file named after the
    // document. The test goes through a close, a continued log with one more decision, and a
    // decisions file that is damaged.
    TEST_F(CandidatesTest, ContinueLogBringsTheDecisionsBackAndKeepsThem)
    {
        open(path(QStringLiteral("drive3.txt")));
        ASSERT_TRUE(session->rejectCandidate(QStringLiteral("r1")));
        ASSERT_TRUE(session->scoreCandidate(sourceOf(2, QStringLiteral("s2")), endOf(2)));
        const auto decided = decisions();
        const std::vector<LogEntry> entries = session->loggedLines().entries();
        session->close();

        // The new session shares no memory with the closed one, so what it knows of the decisions
        // has to come from the files.
        session = makeSession();
        QSignalSpy changed(session.get(), &LogSession::decisionsChanged);
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("drive3.csv")))))
            << lastStatus.toStdString();
        // How often the signal comes while a log is read in is left open; what matters is that
        // listeners hear of it.
        EXPECT_GE(changed.count(), 1);
        EXPECT_EQ(decisions(), decided);
        EXPECT_EQ(session->loggedLines().entries(), entries);
        EXPECT_FALSE(session->canUndo()) << "what the log was continued with stays";
        // A decision read from the file blocks a second one just as one taken in this session
        // does.
        EXPECT_FALSE(session->rejectCandidate(QStringLiteral("s2")));
        ASSERT_TRUE(session->scoreCandidate(sourceOf(3, QStringLiteral("s3")), endOf(3)))
            << lastStatus.toStdString();
        EXPECT_EQ(
            ReadCandidateDecisionsFile(path(QStringLiteral("drive3.txt.candidates.csv"))).decisions.size(),
            3U);
        // The first of these undos takes back s3. The second finds no step left, since what the
        // log was continued with cannot be undone, and must leave the decisions as they are.
        session->undo();
        session->undo();
        EXPECT_EQ(decisions(), decided);
        session->close();

        // A damaged file of decisions is refused, naming it, and nothing changes.
        ASSERT_TRUE(write(path(QStringLiteral("drive3.txt.candidates.csv")),
            "candidate_id,state,sign_post,decided_at\r\ns2,maybe,,2026-12-01T10:00:00Z\r\n"));
        session = makeSession();
        EXPECT_FALSE(session->continueLog(continuation(path(QStringLiteral("drive3.csv")))));
        EXPECT_FALSE(session->isOpen());
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("drive3.txt.candidates.csv, line 2, column 2")))
            << lastStatus.toStdString();
    }

    // Someone else changes a file of the log while it is open (a note added to the document, a memo
    // corrected in the CSV a continued log came from): the log goes on in "drive3 (saved apart)...",
    // and Continue Log on that CSV brings back every decision, those taken before the change and after.
    TEST_F(CandidatesTest, ContinueLogOnACsvSavedApartBringsEveryDecisionBack)
    {
        struct Case {
            const char* folder;
            bool continuedFirst; // the log is continued from its CSV before the change
            const char* changed; // the file changed by someone else
        };
        // In the first case the session that wrote the files goes on after the document is
        // changed. In the second a new session has continued from the CSV, and that CSV is changed
        // under it.
        const Case cases[] = {
            { "document", false, "drive3.txt" },
            { "continued", true, "drive3.csv" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.folder);
            // Each case works in a folder of its own, because both use the same file names.
            const QDir folder(path(QString::fromLatin1(c.folder)));
            ASSERT_TRUE(QDir().mkpath(folder.path()));
            open(folder.filePath(QStringLiteral("drive3.txt")));
            ASSERT_TRUE(session->rejectCandidate(QStringLiteral("r1")));
            ASSERT_TRUE(session->scoreCandidate(sourceOf(2, QStringLiteral("s2")), endOf(2)));
            if (c.continuedFirst) {
                session->close();
                session = makeSession();
                ASSERT_TRUE(session->continueLog(continuation(folder.filePath(QStringLiteral("drive3.csv")))))
                    << lastStatus.toStdString();
            }
            const QString changed = folder.filePath(QString::fromLatin1(c.changed));
            QByteArray bytes = bytesOf(changed);
            // Makes sure there is a memo to change: without a match the file would be written back
            // as it was and nothing would be tested.
            ASSERT_TRUE(bytes.contains("memo, "));
            // replace() alters bytes in place, so the comparison after the close is with the
            // changed content and not with what the log wrote.
            ASSERT_TRUE(write(changed, bytes.replace("memo, ", "memo (checked), ")));
            // This is the log's first step after the change. With the rejection that follows, two
            // decisions lie before the change and two after it.
            ASSERT_TRUE(session->scoreCandidate(sourceOf(3, QStringLiteral("s3")), endOf(3)));
            ASSERT_TRUE(session->rejectCandidate(QStringLiteral("r4")));
            const std::vector<CandidateDecision> decided = decisions();
            ASSERT_EQ(decided.size(), 4U);
            session->close();
            EXPECT_EQ(bytesOf(changed), bytes) << "the changed file is left as it is";

            const QString apart = folder.filePath(QStringLiteral("drive3 (saved apart).csv"));
            ASSERT_TRUE(QFile::exists(apart));
            session = makeSession();
            dialogs.saveAnswers = { folder.filePath(QStringLiteral("drive3 continued.txt")) }; // its document
            ASSERT_TRUE(session->continueLog(continuation(apart))) << lastStatus.toStdString();
            EXPECT_EQ(decisions(), decided);
            // Fixations 1, 2 and 3 have lines; the two rejections are decisions without one.
            EXPECT_EQ(session->loggedLines().entries().size(), 3U);
            session->close();
            session = makeSession();
        }
    }

    TEST_F(CandidatesTest, ACsvWrittenBeforeCandidateIdsStillContinuesAndKeepsAnotherProgramsColumn)
    {
        // Lines as an older version wrote them, with a column another program added in the middle.
        open(path(QStringLiteral("old.txt")));
        session->writeLine(sourceOf(2));
        const std::vector<LogEntry> entries = session->loggedLines().entries();
        session->close();
        // The old layout is made from the current one by dropping the last column and putting
        // "rater" in at index 3. The cells of each row get the same two changes, or values would
        // stand under the wrong names.
        QStringList columns = LogCsvColumns();
        columns.removeLast(); // candidate_id
        columns.insert(3, QStringLiteral("rater"));
        QByteArray old = CsvRow(columns);
        for (const LogEntry& e : entries) {
            QStringList cells = LogCsvCells(e);
            cells.removeLast();
            cells.insert(3, QStringLiteral("AK"));
            old += CsvRow(cells);
        }
        ASSERT_TRUE(write(path(QStringLiteral("old.csv")), old));
        // Makes sure that no decisions can be read back. If the file is not there, remove() just
        // returns false.
        QFile::remove(path(QStringLiteral("old.txt.candidates.csv")));

        // The session that wrote the old lines is used again: after close() it can continue a log.
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("old.csv")))))
            << lastStatus.toStdString();
        EXPECT_TRUE(decisions().empty());
        EXPECT_EQ(session->loggedLines().entries(), entries);
        ASSERT_TRUE(session->scoreCandidate(sourceOf(3, QStringLiteral("s3")), endOf(3)))
            << lastStatus.toStdString();
        session->close();
        const CsvLogReadResult read = ReadCsvLogFile(path(QStringLiteral("old.csv")));
        ASSERT_FALSE(read.error) << read.error->message().toStdString();
        // The missing candidate_id is added at the end, while the other program's column keeps its
        // place in the middle.
        EXPECT_EQ(read.columns, columns + QStringList { QStringLiteral("candidate_id") });
        ASSERT_EQ(read.lines.size(), 3U);
        // Cells of the unknown column are kept apart from the entries: "AK" for both old lines,
        // and an empty cell for the new one, for which the log has no value.
        EXPECT_EQ(read.addedCells, (std::vector<QStringList> { { "AK" }, { "AK" }, { "" } }));
        EXPECT_EQ(read.lines[1].entry.candidateId, QString());
        EXPECT_EQ(read.lines[2].entry.candidateId, QStringLiteral("s3"));
    }

    TEST_F(CandidatesTest, ACrashBringsEveryDecisionBackOnceAndUndoGoesOnInOrder)
    {
        open(path(QStringLiteral("log.txt")));
        ASSERT_TRUE(session->rejectCandidate(QStringLiteral("r1")));
        ASSERT_TRUE(session->scoreCandidate(sourceOf(2, QStringLiteral("s2")), endOf(2)));
        session->writeLine(sourceOf(3));
        ASSERT_TRUE(session->rejectCandidate(QStringLiteral("r4")));
        ASSERT_TRUE(session->scoreCandidate(sourceOf(5, QStringLiteral("s5")), endOf(5)));
        ASSERT_TRUE(session->rejectCandidate(QStringLiteral("r6")));
        session->undo(); // r6 taken back before the crash: stays out
        const auto decided = decisions();
        const std::vector<LogEntry> entries = session->loggedLines().entries();
        const QStringList text = session->document().paragraphs();
        // reset() destroys the session without a close(), and does so before the next one is made.
        // Assigning directly would build the new session while the old one still existed.
        session.reset(); // the crash: the journal stays

        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen()) << lastStatus.toStdString();
        EXPECT_EQ(decisions(), decided);
        EXPECT_EQ(session->loggedLines().entries(), entries);
        EXPECT_EQ(session->document().paragraphs(), text);
        EXPECT_EQ(
            ReadCandidateDecisionsFile(path(QStringLiteral("log.txt.candidates.csv"))).decisions, decided);

        // Undo goes on from the last step before the crash, a scoring as one step.
        session->undo();
        // Taking back s5 removes a decision and a line together, so four of each become three.
        EXPECT_EQ(decisions().size(), 3U);
        EXPECT_EQ(session->loggedLines().lines().size(), 3U);
        session->undo();
        // The rejection r4 is gone now. It had no line, so the number of lines does not change.
        EXPECT_EQ(decisions().back().candidateId, QStringLiteral("s2"));
        EXPECT_EQ(session->loggedLines().lines().size(), 3U);
        // These two undos take back the line of fixation 3 and then the scoring s2, which leaves
        // r1 and the first line.
        session->undo();
        session->undo();
        EXPECT_EQ(decisions(), std::vector<CandidateDecision> { decided[0] });
        EXPECT_EQ(session->loggedLines().lines().size(), 1U);
        session->undo();
        EXPECT_TRUE(decisions().empty());
        EXPECT_EQ(session->loggedLines().lines().size(), 1U);
        session->undo(); // the first line, logged by hand
        EXPECT_TRUE(session->loggedLines().lines().empty());
        // A recovered log can be undone back to its very start, unlike one continued from its CSV,
        // where canUndo() is false at first.
        EXPECT_FALSE(session->canUndo());
    }

    // The decisions' file cannot be written (a folder stands at its name): closing never drops them.
    // The analyst writes them elsewhere (a first place that fails asks again), or declines and a copy
    // is kept beside the journals; either way the journal goes only once they are on disk.
    TEST_F(CandidatesTest, ClosingKeepsDecisionsThatCouldNotBeWrittenBesideTheLog)
    {
        struct Case {
            const char* name;
            std::deque<int> asked; // the answers to "Write Decisions Elsewhere..." (0) or keep a copy (1)
            QStringList places; // the files chosen for them, in order
            const char* writtenTo; // where they end up: a file of the test folder, or "" beside the journals
        };
        const Case cases[] = {
            { "elsewhere", { 0 }, { "other/decisions.csv" }, "other/decisions.csv" },
            { "a place that fails, then another", { 0, 0 }, { "other/taken.csv", "other/second.csv" },
                "other/second.csv" },
            { "a copy beside the journals", { 1 }, {}, "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case has a folder and a session of its own, so no file or kept copy from the
            // case before can be counted. From the fixture only the dialogs are used.
            QTemporaryDir dir;
            // Makes a folder named taken.csv, so that writing a file there fails. It also creates
            // "other", where the places that work lie.
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("other/taken.csv"))));
            const QString journals = dir.filePath(QStringLiteral("recovery"));
            LogSession s(dialogs, nullptr, journals);
            const QString document = dir.filePath(QStringLiteral("drive3.txt"));
            // The folder stands at the decisions' name before the log opens, so no decision can
            // ever be written there.
            ASSERT_TRUE(QDir().mkpath(CandidatesPathOf(document)));
            dialogs.saveAnswers = { document };
            s.writeLine(sourceOf(1));
            ASSERT_TRUE(s.rejectCandidate(QStringLiteral("r1")));
            ASSERT_TRUE(s.scoreCandidate(sourceOf(2, QStringLiteral("s2")), endOf(2)));
            const QByteArray decided = CandidateDecisionsBytes(s.candidateDecisions());
            const QString journal = s.journalPath();
            // The journal has to exist before the close, or its absence afterwards would show
            // nothing.
            ASSERT_TRUE(QFile::exists(journal));

            // Forgets the dialogs shown while the log was opened and used, so that the question
            // looked for below is one that close() asked.
            dialogs.shown.clear();
            // With the answers 0 and 0 the first write goes to the folder taken.csv and fails, the
            // question comes again, and the second answer leads to second.csv.
            dialogs.askAnswers = c.asked;
            dialogs.saveAnswers.clear();
            for (const QString& place : c.places)
                dialogs.saveAnswers.push_back(dir.filePath(place));
            s.close();
            EXPECT_FALSE(s.isOpen());
            EXPECT_TRUE(dialogs.askAnswers.empty()) << "asked as many times as answered";
            ASSERT_FALSE(dialogs.shown.empty());
            // Save dialogs are recorded in the same list, so the first question is searched for by
            // its kind. It has to name the file that could not be written, with the platform's own
            // separators.
            const auto firstAsk = std::find_if(dialogs.shown.begin(), dialogs.shown.end(),
                [](const auto& shown) { return shown.first == QStringLiteral("ask"); });
            ASSERT_NE(firstAsk, dialogs.shown.end());
            EXPECT_TRUE(firstAsk->second.contains(QDir::toNativeSeparators(CandidatesPathOf(document))))
                << firstAsk->second.toStdString();
            QString keptIn;
            // An empty writtenTo stands for the copy beside the journals. The middle of its name
            // is not fixed here, so it is found by pattern, and there must be exactly one.
            if (*c.writtenTo) {
                keptIn = dir.filePath(QString::fromLatin1(c.writtenTo));
            } else {
                const QStringList copies = QDir(journals).entryList(
                    { QStringLiteral("kept-decisions-*.candidates.csv") }, QDir::Files);
                ASSERT_EQ(copies.size(), 1) << copies.join(QLatin1Char(' ')).toStdString();
                keptIn = QDir(journals).filePath(copies.front());
            }
            // These bytes were made from the decisions before the close, so wherever they end up
            // the file has the usual format and can be read as a decisions file.
            EXPECT_EQ(bytesOf(keptIn), decided);
            EXPECT_FALSE(QFile::exists(journal)) << "the decisions are on disk: the journal may go";
        }
    }

    // One journal is turned into bytes and read back three ways: as it is, then with an id decided
    // twice, and at last, looking at the bytes alone, without decisions.
    TEST(CandidateJournal, DecisionsGoThroughTheJournalAndOneDecidedTwiceIsRefused)
    {
        Journal j;
        j.writtenAt = at(0);
        j.paragraphs = QStringList { QStringLiteral("Fixation-Log"), QString() };
        j.lines.push_back({ LogEntry {}, -1, QStringLiteral("x") });
        j.lines.back().entry.candidateId = QStringLiteral("s1");
        j.decisions = { { { QStringLiteral("r0"), CandidateState::Rejected, {}, at(1) }, 0 },
            { scored(QStringLiteral("s1"), QStringLiteral("04"), 2), 0 } };
        j.keptDecisions = 1;
        j.decisionsFile = QStringLiteral("/logs/a (saved apart).csv");
        const JournalReadResult read = ReadJournal(JournalBytes(j));
        ASSERT_TRUE(read.journal) << read.error.toStdString();
        EXPECT_EQ(read.journal->lines[0].entry.candidateId, QStringLiteral("s1"));
        ASSERT_EQ(read.journal->decisions.size(), 2U);
        EXPECT_EQ(read.journal->decisions[1].decision, j.decisions[1].decision);
        EXPECT_EQ(read.journal->keptDecisions, 1);
        EXPECT_EQ(read.journal->decisionsFile, j.decisionsFile);

        // Gives the second decision the id of the first. The index in the error counts from 0, so
        // candidates[1] is the second, the one that repeats.
        j.decisions[1].decision.candidateId = QStringLiteral("r0");
        const JournalReadResult twice = ReadJournal(JournalBytes(j));
        EXPECT_FALSE(twice.journal);
        EXPECT_TRUE(twice.error.startsWith(QStringLiteral("candidates[1].candidate_id")))
            << twice.error.toStdString();
        // The list, the kept count and the file name are cleared together, so nothing about
        // decisions is left to write. The line still carries s1; what must be absent is the word
        // in the plural.
        j.decisions.clear();
        j.keptDecisions = 0;
        j.decisionsFile.clear();
        EXPECT_FALSE(JournalBytes(j).contains("candidates"))
            << "a log without decisions is journaled as before";
    }

} // namespace
} // namespace rira
