// A log's values kept beside it at every save, and a log continued from its CSV on another day,
// without a window: what the files hold after each kind of save, with the setting off, when the CSV
// cannot be written; the continued lines, document and files against a log scored in one session;
// the CSV logs that are refused and leave everything as it was.
#include "log/continuedlog.h"
#include "log/csvlogreader.h"
#include "log/csvwriter.h"
#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logfile.h"
#include "log/logline.h"
#include "log/logsession.h"
#include "seams/dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace rira {
namespace {

    // Answers the session's questions from a script and remembers what it was shown.
    class Answers final : public Dialogs {
    public:
        std::vector<std::pair<QString, QString>> shown; // kind ("save", "message", "ask"), text
        std::deque<QString> saveAnswers; // "" or nothing left: cancelled
        std::deque<int> askAnswers; // nothing left: closed without a choice

        QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileIn(
            QWidget*, const QString&, const QString& filter, QString* selected, const QString&) override
        {
            shown.emplace_back(QStringLiteral("save"), filter);
            const QString answer = saveAnswers.empty() ? QString() : saveAnswers.front();
            if (!saveAnswers.empty())
                saveAnswers.pop_front();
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
        int count(const QString& kind) const
        {
            return static_cast<int>(
                std::count_if(shown.begin(), shown.end(), [&](const auto& s) { return s.first == kind; }));
        }
        QString last(const QString& kind) const
        {
            for (auto it = shown.rbegin(); it != shown.rend(); ++it)
                if (it->first == kind)
                    return it->second;
            return {};
        }
    };

    QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // The memo of line n: commas, quotes and line breaks, which the CSV quotes and the document
    // turns into spaces.
    QString memoOf(int n)
    {
        return n % 2 == 0 ? QStringLiteral("sign \"%1\", half hidden\nby a truck").arg(n)
                          : QStringLiteral("plain %1").arg(n);
    }

    class ContinueLogTest : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(m_dir.isValid());
            session = makeSession();
        }
        std::unique_ptr<LogSession> makeSession()
        {
            auto s = std::make_unique<LogSession>(dialogs, nullptr, path(QStringLiteral("data/recovery")));
            QObject::connect(
                s.get(), &LogSession::status, [this](const QString& text) { lastStatus = text; });
            return s;
        }
        QString path(const QString& name) const { return m_dir.filePath(name); }

        // Log Data of line n: the same values whichever session logs it, its time included.
        static LogEntrySource sourceOf(int n)
        {
            LogEntrySource source;
            source.fields = { QStringLiteral("0%1 - Post").arg(n % 3 + 4), QString::number(n % 4 + 1),
                QStringLiteral("0%1.50 m").arg(200 + n), QString::number(100 * n), QString::number(10 * n),
                memoOf(n) };
            source.videoFile = QStringLiteral("/videos/run7.mpg");
            source.dataFile = QStringLiteral("/tracks/run7.DAT");
            source.videoTimeSeconds = 4.0 * n;
            source.loggedAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0, n), Qt::OffsetFromUTC, 3600);
            source.framePeriodSeconds = 0.04;
            return source;
        }
        void logLines(int from, int to, LogSession& in)
        {
            for (int n = from; n <= to; ++n)
                in.writeLine(sourceOf(n));
        }
        // Lines 1 to n scored in one session and saved to `document`.
        void scoreInOneSession(int n, const QString& document)
        {
            auto one = makeSession();
            dialogs.saveAnswers = { document };
            logLines(1, n, *one);
            one->close();
        }
        LogContinuation continuation(const QString& csv) const
        {
            // Another machine: the same files in other folders.
            return { csv, QStringLiteral("/mnt/drive/run7.mpg"), QStringLiteral("/mnt/drive/run7.DAT"), '.' };
        }
        QByteArray csvOfSession() const { return LogCsvBytes(session->loggedLines().entries()); }
        // End Fixation on the most recent line at `frame` of the video, found in another folder.
        void endAt(int frame)
        {
            LogEndSource end;
            end.videoFile = QStringLiteral("/mnt/drive/run7.mpg");
            end.frame = frame;
            end.videoTimeSeconds = frame * 0.04;
            session->endFixation(end);
            ASSERT_EQ(
                session->loggedLines().lines().back().entry.endFrame, std::optional<std::int64_t>(frame))
                << lastStatus.toStdString();
        }
        std::vector<int> ends() const
        {
            std::vector<int> out;
            for (const LoggedLines::Line& line : session->loggedLines().lines())
                out.push_back(line.entry.endFrame ? static_cast<int>(*line.entry.endFrame) : -1);
            return out;
        }
        // A viewer that ends without closing its log, and the next start, which recovers it.
        void crashAndRecover(bool keepCsvBeside)
        {
            session.reset();
            session = makeSession();
            session->setKeepCsvBeside(keepCsvBeside);
            dialogs.askAnswers = { 0 }; // Recover
            session->offerRecovery();
            ASSERT_TRUE(session->isOpen()) << lastStatus.toStdString();
        }
        QString journalPath() const
        {
            const QDir folder(path(QStringLiteral("data/recovery")));
            return folder.filePath(folder.entryList({ QStringLiteral("*.journal") }, QDir::Files).value(0));
        }

        QTemporaryDir m_dir;
        Answers dialogs;
        std::unique_ptr<LogSession> session;
        QString lastStatus;
    };

    TEST(ContinuedLog, TheCsvBesideALogDocumentHasItsNameAndTheDocumentBesideACsvIsFoundByName)
    {
        EXPECT_EQ(ValuesBesidePath(QStringLiteral("/logs/drive3.txt")), QStringLiteral("/logs/drive3.csv"));
        EXPECT_EQ(ValuesBesidePath(QStringLiteral("/logs/drive.3.odt")), QStringLiteral("/logs/drive.3.csv"));
        QTemporaryDir dir;
        EXPECT_FALSE(FindDocumentBeside(dir.filePath(QStringLiteral("d.csv"))));
        ASSERT_TRUE(write(dir.filePath(QStringLiteral("d.odt")), "odt"));
        EXPECT_EQ(FindDocumentBeside(dir.filePath(QStringLiteral("d.csv")))->format, LogFormat::OpenDocument);
        ASSERT_TRUE(write(dir.filePath(QStringLiteral("d.txt")), "txt"));
        EXPECT_EQ(FindDocumentBeside(dir.filePath(QStringLiteral("d.csv")))->path,
            dir.filePath(QStringLiteral("d.txt")));
    }

    // Each kind of save writes the document and then, beside it, the values the export would write.
    TEST_F(ContinueLogTest, EveryKindOfSaveKeepsTheValuesBesideTheLog)
    {
        const QString txt = path(QStringLiteral("drive3.txt"));
        const QString csv = path(QStringLiteral("drive3.csv"));
        dialogs.saveAnswers = { txt };
        session->writeLine(sourceOf(1)); // the first save
        EXPECT_EQ(bytesOf(csv), csvOfSession());
        session->writeLine(sourceOf(2)); // the save after each line
        EXPECT_EQ(bytesOf(csv), csvOfSession());
        const QString exported = path(QStringLiteral("export.csv"));
        dialogs.saveAnswers = { exported };
        session->exportCsv();
        EXPECT_EQ(bytesOf(csv), bytesOf(exported)); // the same columns and values as the export

        ASSERT_TRUE(QFile::remove(csv));
        session->save(); // Save Log
        EXPECT_EQ(bytesOf(csv), csvOfSession());

        session->writeLine(sourceOf(3));
        ASSERT_TRUE(QFile::remove(csv));
        const QByteArray three = csvOfSession();
        session->close(); // the save at closing
        EXPECT_EQ(bytesOf(csv), three);

        // Save Elsewhere, when the log's file cannot be written at closing; an OpenDocument log.
        const QString odt = path(QStringLiteral("elsewhere/drive4.odt"));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
        dialogs.saveAnswers = { path(QStringLiteral("gone/drive4.txt")) };
        session->writeLine(sourceOf(4));
        dialogs.askAnswers = { 0 }; // Save Elsewhere...
        dialogs.saveAnswers = { odt };
        const QByteArray four = csvOfSession();
        session->close();
        EXPECT_EQ(bytesOf(path(QStringLiteral("elsewhere/drive4.csv"))), four);

        // The end of the desktop session, then recovery's save at the next start.
        dialogs.saveAnswers = { path(QStringLiteral("drive5.txt")) };
        session->writeLine(sourceOf(5));
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("drive5.csv"))));
        const QByteArray five = csvOfSession();
        EXPECT_TRUE(session->endSession());
        EXPECT_EQ(bytesOf(path(QStringLiteral("drive5.csv"))), five);

        session->writeLine(sourceOf(6)); // no file chosen: kept in the journal only
        dialogs.saveAnswers = {};
        EXPECT_FALSE(session->endSession());
        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        dialogs.saveAnswers = { path(QStringLiteral("drive6.txt")) };
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen());
        EXPECT_EQ(bytesOf(path(QStringLiteral("drive6.csv"))), csvOfSession());
    }

    TEST_F(ContinueLogTest, WithTheSettingOffNoCsvIsWrittenBesideTheLog)
    {
        session->setKeepCsvBeside(false);
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        logLines(1, 2, *session);
        session->save();
        session->close();
        EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("*.csv") }), QStringList());
    }

    // A folder in the CSV's place: the document is saved, its values are not, and that is said
    // (naming the file) at the save, once while lines go on being logged, and asked about at closing;
    // the end of the desktop session keeps the journal so that the next start writes them.
    TEST_F(ContinueLogTest, ACsvThatCannotBeWrittenIsNamedAndTheLogItselfIsSaved)
    {
        const QString csv = path(QStringLiteral("drive3.csv"));
        ASSERT_TRUE(QDir().mkpath(csv));
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        session->writeLine(sourceOf(1));
        EXPECT_TRUE(bytesOf(path(QStringLiteral("drive3.txt"))).contains("plain 1"));
        ASSERT_EQ(dialogs.count(QStringLiteral("message")), 1);
        EXPECT_TRUE(dialogs.last(QStringLiteral("message")).contains(QDir::toNativeSeparators(csv)))
            << dialogs.last(QStringLiteral("message")).toStdString();
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("NOT its values"))) << lastStatus.toStdString();

        logLines(2, 3, *session);
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 1); // said once, in the status after
        EXPECT_TRUE(lastStatus.contains(QDir::toNativeSeparators(csv))) << lastStatus.toStdString();
        EXPECT_TRUE(bytesOf(path(QStringLiteral("drive3.txt"))).contains("plain 3"));

        EXPECT_FALSE(session->endSession()); // the values are not on disk: the journal stays
        EXPECT_TRUE(session->isOpen());

        dialogs.askAnswers = { 0 }; // Write Values Elsewhere...
        const QString elsewhere = path(QStringLiteral("values.csv"));
        dialogs.saveAnswers = { elsewhere };
        const QByteArray values = csvOfSession();
        session->close();
        EXPECT_TRUE(dialogs.last(QStringLiteral("ask")).contains(QDir::toNativeSeparators(csv)));
        EXPECT_EQ(bytesOf(elsewhere), values);
        EXPECT_FALSE(session->isOpen());
    }

    // Lines 1-3 scored one day, 4-5 the next: the document and the CSV hold, byte for byte, what a
    // log scored in one session holds.
    TEST_F(ContinueLogTest, ALogContinuedBesideItsDocumentEndsAsIfScoredInOneSession)
    {
        ASSERT_TRUE(
            QDir().mkpath(path(QStringLiteral("whole"))) && QDir().mkpath(path(QStringLiteral("days"))));
        scoreInOneSession(5, path(QStringLiteral("whole/run7.txt")));
        scoreInOneSession(3, path(QStringLiteral("days/run7.txt")));
        const QString csv = path(QStringLiteral("days/run7.csv"));

        ASSERT_TRUE(session->continueLog(continuation(csv)));
        EXPECT_EQ(session->loggedLines().lines().size(), 3U);
        EXPECT_EQ(session->document().filePath(), path(QStringLiteral("days/run7.txt")));
        EXPECT_EQ(PlainTextBytes(session->document().paragraphs().mid(0, 9)),
            bytesOf(path(QStringLiteral("days/run7.txt"))));
        logLines(4, 5, *session);
        session->close();
        EXPECT_EQ(
            bytesOf(path(QStringLiteral("days/run7.txt"))), bytesOf(path(QStringLiteral("whole/run7.txt"))));
        EXPECT_EQ(bytesOf(csv), bytesOf(path(QStringLiteral("whole/run7.csv"))));
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 0);
    }

    // A lone exported CSV: the document's place is asked as at a first save; the CSV is written back
    // where it came from, and the document is the one Log Data would have written.
    TEST_F(ContinueLogTest, ALoneCsvAsksForItsDocumentsPlaceAndIsWrittenBackWhereItCameFrom)
    {
        ASSERT_TRUE(
            QDir().mkpath(path(QStringLiteral("whole"))) && QDir().mkpath(path(QStringLiteral("exports"))));
        scoreInOneSession(5, path(QStringLiteral("whole/run7.txt")));
        const QString exported = path(QStringLiteral("exports/run7 lines.csv"));
        {
            auto day1 = makeSession();
            day1->setKeepCsvBeside(false);
            dialogs.saveAnswers = { path(QStringLiteral("day1.txt")) };
            logLines(1, 3, *day1);
            dialogs.saveAnswers = { exported };
            day1->exportCsv();
            day1->close();
        }
        const QString document = path(QStringLiteral("day2.txt"));
        dialogs.saveAnswers = { document };
        const int saveDialogs = dialogs.count(QStringLiteral("save"));
        ASSERT_TRUE(session->continueLog(continuation(exported)));
        EXPECT_EQ(dialogs.count(QStringLiteral("save")), saveDialogs + 1);
        EXPECT_EQ(bytesOf(document), bytesOf(path(QStringLiteral("day1.txt"))));
        logLines(4, 5, *session);
        session->close();
        EXPECT_EQ(bytesOf(document), bytesOf(path(QStringLiteral("whole/run7.txt"))));
        EXPECT_EQ(bytesOf(exported), bytesOf(path(QStringLiteral("whole/run7.csv"))));
        EXPECT_EQ(bytesOf(path(QStringLiteral("day2.csv"))), bytesOf(exported)); // and beside the document
    }

    // Ends and computed values, and memos with commas, quotes and line breaks, come back as they
    // were written; the document shows each memo on one line.
    TEST_F(ContinueLogTest, TheContinuedLinesKeepTheirEndsAndComputedValues)
    {
        std::vector<LogEntry> entries;
        for (int n = 1; n <= 3; ++n) {
            LogEntry e = MakeLogEntry(sourceOf(n));
            e.startDistanceMetres = 250.0 - n;
            e.startSpeedKmh = 48.25;
            if (n != 2) {
                e.endFrame = 100 * n + 7;
                e.endVideoTimeSeconds = 4.0 * n + 0.28;
                e.endDataLine = 10 * n + 2;
                e.endDistanceMetres = 240.5 - n;
            }
            entries.push_back(e);
        }
        const QString csv = path(QStringLiteral("scored.csv"));
        const QByteArray written = LogCsvBytes(entries);
        ASSERT_TRUE(write(csv, written));
        dialogs.saveAnswers = { path(QStringLiteral("scored.txt")) };
        ASSERT_TRUE(session->continueLog(continuation(csv)));
        const std::vector<LogEntry> back = session->loggedLines().entries();
        ASSERT_EQ(back.size(), 3U);
        EXPECT_EQ(back[0].endFrame, 107);
        EXPECT_EQ(back[0].endDataLine, 12);
        EXPECT_EQ(back[0].endDistanceMetres, 239.5);
        EXPECT_EQ(back[1].endFrame, std::nullopt);
        EXPECT_EQ(back[1].memo, memoOf(2));
        EXPECT_EQ(back[2].startSpeedKmh, 48.25);
        EXPECT_EQ(LogCsvBytes(back), written);
        EXPECT_EQ(bytesOf(csv), written); // written back unchanged by the first save

        // The same log with a byte-order mark and LF line ends reads the same.
        const QString lf = path(QStringLiteral("lf.csv"));
        ASSERT_TRUE(write(lf, "\xEF\xBB\xBF" + QByteArray(written).replace("\r\n", "\n")));
        ASSERT_TRUE(session->continueLog(continuation(lf)));
        EXPECT_EQ(LogCsvBytes(session->loggedLines().entries()), written);
        const QStringList paragraphs = session->document().paragraphs();
        EXPECT_EQ(paragraphs.value(7), ComposeDocumentLine(sourceOf(2).fields).chopped(1));
        EXPECT_TRUE(paragraphs.value(7).contains(QStringLiteral("sign \"2\", half hidden by a truck")));
    }

    // Each refusal names what is wrong; the open log, its lines and its document stay as they were.
    TEST_F(ContinueLogTest, ACsvOfAnotherDriveOrADamagedOneIsRefusedAndNothingChanges)
    {
        dialogs.saveAnswers = { path(QStringLiteral("open.txt")) };
        logLines(1, 2, *session);
        const QString before = session->document().plainText();
        const QString rows = QString::fromUtf8(LogCsvBytes({ MakeLogEntry(sourceOf(1)) }));
        const QString header = QString::fromUtf8(CsvRow(LogCsvColumns()));
        struct Case {
            const char* name;
            QString content;
            QStringList named; // what the message must name
        } cases[] = {
            { "other video", QString(rows).replace(QStringLiteral("run7.mpg"), QStringLiteral("run8.mpg")),
                { QStringLiteral("/videos/run8.mpg"), QStringLiteral("/mnt/drive/run7.mpg") } },
            { "other track", QString(rows).replace(QStringLiteral("run7.DAT"), QStringLiteral("run9.DAT")),
                { QStringLiteral("/tracks/run9.DAT"), QStringLiteral("/mnt/drive/run7.DAT") } },
            { "no lines", header, { QStringLiteral("holds no logged line") } },
            { "bad number", QString(rows).replace(QStringLiteral("201.5"), QStringLiteral("20x")),
                { QStringLiteral("line 2, column 3 (distance_m)"),
                    QStringLiteral("\"20x\" is not a number") } },
            { "short row", rows + QStringLiteral("04 - Post,1\r\n"),
                { QStringLiteral("line 3"), QStringLiteral("2 fields") } },
            { "open quote", rows + QStringLiteral("\"04 - Post,1\r\n"),
                { QStringLiteral("line 3, column 1"), QStringLiteral("never closed") } },
        };
        for (const Case& c : cases) {
            const QString csv = path(QStringLiteral("bad.csv"));
            ASSERT_TRUE(write(csv, c.content.toUtf8()));
            const int messages = dialogs.count(QStringLiteral("message"));
            EXPECT_FALSE(session->continueLog(continuation(csv))) << c.name;
            ASSERT_EQ(dialogs.count(QStringLiteral("message")), messages + 1) << c.name;
            const QString told = dialogs.last(QStringLiteral("message"));
            for (const QString& named : c.named)
                EXPECT_TRUE(told.contains(named)) << c.name << ": " << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("Nothing was changed"))) << c.name;
            EXPECT_TRUE(session->isOpen());
            EXPECT_EQ(session->loggedLines().lines().size(), 2U) << c.name;
            EXPECT_EQ(session->document().plainText(), before) << c.name;
            EXPECT_EQ(session->document().filePath(), path(QStringLiteral("open.txt")));
        }
        // No video or track loaded.
        EXPECT_FALSE(session->continueLog(
            { path(QStringLiteral("open.csv")), QString(), QStringLiteral("run7.DAT"), '.' }));
        EXPECT_TRUE(dialogs.last(QStringLiteral("message")).contains(QStringLiteral("load the track")));
        EXPECT_EQ(session->document().plainText(), before);
    }

    // Undo takes back what was logged since, never the lines the log was continued with.
    TEST_F(ContinueLogTest, UndoTakesBackOnlyTheLinesLoggedSinceTheLogWasContinued)
    {
        scoreInOneSession(2, path(QStringLiteral("run7.txt")));
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("run7.csv")))));
        EXPECT_FALSE(session->canUndo());
        session->writeLine(sourceOf(3));
        const QByteArray continued = bytesOf(path(QStringLiteral("run7.txt")));
        session->undo();
        EXPECT_EQ(session->loggedLines().lines().size(), 2U);
        EXPECT_FALSE(session->canUndo());
        session->undo();
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("the 2 line(s) it was continued with stay")))
            << lastStatus.toStdString();
        EXPECT_EQ(session->loggedLines().lines().size(), 2U);
        session->redo();
        EXPECT_EQ(bytesOf(path(QStringLiteral("run7.txt"))), continued);
    }

    // The last continued line can still be ended (on the same video, found in another folder), and
    // that end is taken back and brought again; the line itself stays.
    TEST_F(ContinueLogTest, TheLastContinuedLineCanBeEndedAndTheEndUndone)
    {
        scoreInOneSession(2, path(QStringLiteral("run7.txt")));
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("run7.csv")))));
        LogEndSource end;
        end.videoFile = QStringLiteral("/mnt/drive/run7.mpg");
        end.frame = 230; // line 2 starts at frame 200
        end.videoTimeSeconds = 9.2;
        session->endFixation(end);
        ASSERT_EQ(session->loggedLines().lines().back().entry.endFrame, std::optional<std::int64_t>(230))
            << lastStatus.toStdString();
        EXPECT_TRUE(session->canUndo());
        session->undo();
        EXPECT_FALSE(session->loggedLines().lines().back().entry.endFrame.has_value());
        EXPECT_EQ(session->loggedLines().lines().size(), 2U);
        EXPECT_FALSE(session->canUndo());
        session->redo();
        EXPECT_EQ(session->loggedLines().lines().back().entry.endFrame, std::optional<std::int64_t>(230));
        EXPECT_EQ(bytesOf(path(QStringLiteral("run7.csv"))), csvOfSession());
    }

    // A viewer that crashes while scoring a continued log: the recovered log is the one it left. Undo
    // still stops at the lines it was continued with (whose last one keeps the end it was given), and
    // its saves write back to the same files: the CSV it came from (with Keep CSV Beside Log off, so
    // only that CSV is written), or, for a lone CSV, that CSV and the document whose place recovery
    // asks (none was chosen before the crash).
    TEST_F(ContinueLogTest, ARecoveredContinuedLogStopsUndoAtItsContinuedLinesAndWritesBackToItsFiles)
    {
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("exports"))));
        const struct {
            const char* name;
            QString csv; // continued from
            QString document; // where its document is saved
            bool keepCsvBeside;
        } cases[] = {
            { "beside its document", path(QStringLiteral("run7.csv")), path(QStringLiteral("run7.txt")),
                false },
            { "a lone csv", path(QStringLiteral("exports/run7 lines.csv")), path(QStringLiteral("day2.txt")),
                true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            scoreInOneSession(3, path(QStringLiteral("run7.txt")));
            if (c.csv != path(QStringLiteral("run7.csv"))) {
                QFile::remove(c.csv);
                ASSERT_TRUE(QFile::copy(path(QStringLiteral("run7.csv")), c.csv));
                QFile::remove(c.document);
            }
            const QByteArray dayOne = bytesOf(path(QStringLiteral("run7.txt")));
            session = makeSession();
            session->setKeepCsvBeside(c.keepCsvBeside);
            dialogs.saveAnswers = {}; // a lone CSV's document: its place is not chosen yet
            ASSERT_TRUE(session->continueLog(continuation(c.csv)));
            endAt(330); // the last continued line
            session->writeLine(sourceOf(4));
            endAt(430);
            const std::vector<LogEntry> before = session->loggedLines().entries();
            const QString text = session->document().plainText();

            dialogs.saveAnswers = { c.document };
            crashAndRecover(c.keepCsvBeside);
            EXPECT_EQ(session->document().plainText(), text);
            EXPECT_EQ(LogCsvBytes(session->loggedLines().entries()), LogCsvBytes(before));
            EXPECT_TRUE(
                dialogs.last(QStringLiteral("ask"))
                    .contains(QStringLiteral("continued from \"%1\"").arg(QDir::toNativeSeparators(c.csv))))
                << dialogs.last(QStringLiteral("ask")).toStdString();
            EXPECT_EQ(session->document().filePath(), c.document);
            EXPECT_EQ(bytesOf(c.csv), csvOfSession());
            const auto journal = ReadJournal(bytesOf(journalPath())).journal;
            ASSERT_TRUE(journal);
            EXPECT_EQ(journal->keptLines, 3);
            EXPECT_EQ(journal->continuedFrom, c.csv);

            session->undo(); // today's end, then today's line
            EXPECT_EQ(ends(), (std::vector<int> { -1, -1, 330, -1 }));
            session->undo();
            EXPECT_EQ(ends(), (std::vector<int> { -1, -1, 330 }));
            EXPECT_FALSE(session->canUndo());
            session->undo();
            EXPECT_TRUE(lastStatus.contains(QStringLiteral("the 3 line(s) it was continued with stay")))
                << lastStatus.toStdString();
            EXPECT_EQ(session->loggedLines().lines().size(), 3U);
            // An end set after the recovery is taken back to the recovered one, and no further.
            endAt(340);
            session->undo();
            EXPECT_EQ(ends(), (std::vector<int> { -1, -1, 330 }));
            EXPECT_FALSE(session->canUndo());

            session->save();
            EXPECT_EQ(bytesOf(c.csv), csvOfSession());
            EXPECT_EQ(bytesOf(c.document), dayOne);
            EXPECT_EQ(QFile::exists(ValuesBesidePath(c.document)),
                c.keepCsvBeside || c.csv == ValuesBesidePath(c.document));

            // It goes on with the track of its name loaded again, from any folder; another track closes it.
            session->trackLoaded(QStringLiteral("/media/usb/run7.DAT"));
            EXPECT_TRUE(session->isOpen());
            session->trackLoaded(QStringLiteral("/media/usb/run8.DAT"));
            EXPECT_FALSE(session->isOpen());
            EXPECT_EQ(bytesOf(c.csv), LogCsvBytes(std::vector<LogEntry>(before.begin(), before.end() - 1)));
        }
    }

    // A journal written before it named what a log was continued from recovers as it always did: every
    // line can be taken back, and only the CSV beside the document is written.
    TEST_F(ContinueLogTest, AJournalThatNamesNoContinuationRecoversAsALogBegunThatDay)
    {
        scoreInOneSession(2, path(QStringLiteral("run7.txt")));
        session->setKeepCsvBeside(false);
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("run7.csv")))));
        session->writeLine(sourceOf(3));
        const QByteArray csvBefore = bytesOf(path(QStringLiteral("run7.csv")));
        // The journal as such a viewer wrote it: whole, without the two members.
        QFile f(journalPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        JournalReadResult read = ReadJournal(f.readAll());
        f.close();
        ASSERT_TRUE(read.journal) << read.error.toStdString();
        read.journal->continuedFrom.clear();
        read.journal->keptLines = 0;
        const QByteArray older = JournalBytes(*read.journal);
        ASSERT_FALSE(older.contains("kept_lines") || older.contains("continued_from")) << older.toStdString();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(older);
        f.close();

        crashAndRecover(false);
        EXPECT_EQ(session->loggedLines().lines().size(), 3U);
        session->undo();
        session->undo();
        EXPECT_EQ(session->loggedLines().lines().size(), 1U);
        EXPECT_EQ(bytesOf(path(QStringLiteral("run7.csv"))), csvBefore); // not written back
    }

    // An open log with lines not in its file is asked about; Cancel leaves it. Saved, it is closed
    // as a track load closes it, without a question; the very log that is open can be continued.
    TEST_F(ContinueLogTest, AnOpenLogIsSavedAndClosedFirstAskingWhenItHasUnsavedLines)
    {
        scoreInOneSession(2, path(QStringLiteral("earlier.txt")));
        const QString csv = path(QStringLiteral("earlier.csv"));
        dialogs.saveAnswers = { QString() }; // the first save cancelled: the line is in no file
        session->writeLine(sourceOf(7));
        dialogs.askAnswers = { 1 }; // Cancel
        EXPECT_FALSE(session->continueLog(continuation(csv)));
        EXPECT_EQ(session->loggedLines().lines().size(), 1U);
        EXPECT_EQ(session->loggedLines().lines().front().entry.memo, memoOf(7));

        dialogs.askAnswers = { 0 }; // Save It and Continue
        dialogs.saveAnswers = { path(QStringLiteral("other.txt")) };
        ASSERT_TRUE(session->continueLog(continuation(csv)));
        EXPECT_TRUE(bytesOf(path(QStringLiteral("other.txt"))).contains("plain 7"));
        EXPECT_EQ(session->loggedLines().lines().size(), 2U);

        // The open log is the CSV's own, with a line more than its CSV held when chosen.
        session->writeLine(sourceOf(3));
        const int asked = dialogs.count(QStringLiteral("ask"));
        ASSERT_TRUE(session->continueLog(continuation(csv)));
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), asked); // saved: nothing to ask
        EXPECT_EQ(session->loggedLines().lines().size(), 3U);
    }

    // The analyst's own changes to the document (typed into the log window before a save, or in an
    // editor) are kept; an OpenDocument log changed by hand is left alone and the log goes beside it.
    TEST_F(ContinueLogTest, ADocumentChangedByHandIsNeverWrittenOverWithLess)
    {
        scoreInOneSession(2, path(QStringLiteral("run7.txt")));
        QByteArray text = bytesOf(path(QStringLiteral("run7.txt")));
        text.insert(text.indexOf("0"), "note: glare from 09:40\n");
        ASSERT_TRUE(write(path(QStringLiteral("run7.txt")), text));
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("run7.csv")))));
        session->writeLine(sourceOf(3));
        session->close();
        const QByteArray after = bytesOf(path(QStringLiteral("run7.txt")));
        EXPECT_TRUE(after.startsWith(text)) << after.toStdString();
        EXPECT_TRUE(after.endsWith(
            (ComposeDocumentLine(sourceOf(3).fields).chopped(1) + QLatin1Char('\n')).toUtf8()));

        // Notes of the same name beside an exported CSV are no log: the log's place is asked.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("notes"))));
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("run7.csv")), path(QStringLiteral("notes/run7.csv"))));
        ASSERT_TRUE(write(path(QStringLiteral("notes/run7.txt")), "rain after minute 12\n"));
        dialogs.saveAnswers = { path(QStringLiteral("notes/run7 log.txt")) };
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("notes/run7.csv")))));
        EXPECT_EQ(session->document().filePath(), path(QStringLiteral("notes/run7 log.txt")));
        EXPECT_EQ(bytesOf(path(QStringLiteral("notes/run7.txt"))), QByteArray("rain after minute 12\n"));
        session->close();

        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("odt"))));
        scoreInOneSession(2, path(QStringLiteral("odt/run7.odt")));
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("odt/run7.csv")))));
        EXPECT_EQ(
            session->document().filePath(), path(QStringLiteral("odt/run7.odt"))); // as saved: goes on there
        session->close();
        ASSERT_TRUE(write(path(QStringLiteral("odt/run7.odt")),
            OpenDocumentBytes({ QStringLiteral("Fixation-Log"), QStringLiteral("by hand") })));
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("odt/run7.csv")))));
        EXPECT_EQ(session->document().filePath(), path(QStringLiteral("odt/run7 (continued).odt")));
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("left as it is"))) << lastStatus.toStdString();
        EXPECT_TRUE(dialogs.last(QStringLiteral("message")).contains(path(QStringLiteral("odt/run7.odt"))));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("odt/run7 (continued).csv"))));
    }

} // namespace
} // namespace rira
