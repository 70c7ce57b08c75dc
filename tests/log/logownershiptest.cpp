// A file that is not the log's own is never written over: the identity every write records and the
// next one checks, the lock that makes one viewer the owner of a log, and the ways a log's files
// used to be lost (a CSV of the drive's name, a second viewer, hand edits, another program's columns,
// two documents of one name, text that is not UTF-8, another decimal separator, a crash between the
// document and the journal, a CSV line the journal could not hold).
#include "log/continuedlog.h"
#include "log/csvlogreader.h"
#include "log/csvwriter.h"
#include "log/durablefile.h"
#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logfile.h"
#include "log/loggedname.h"
#include "log/logsession.h"
#include "seams/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rira {
namespace {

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
        QString all(const QString& kind) const
        {
            QStringList texts;
            for (const auto& [k, text] : shown)
                if (k == kind)
                    texts.append(text);
            return texts.join(QStringLiteral("\n--\n"));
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

    bool append(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::Append) && f.write(bytes) == bytes.size();
    }

    std::vector<LogEntry> entriesOf(const QString& csv)
    {
        std::vector<LogEntry> entries;
        for (const CsvLogLine& line : ReadCsvLogFile(csv).lines)
            entries.push_back(line.entry);
        return entries;
    }

    QStringList memosOf(const QString& csv)
    {
        QStringList memos;
        for (const LogEntry& e : entriesOf(csv))
            memos.append(e.memo);
        return memos;
    }

    class LogOwnership : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(m_dir.isValid());
            session = makeSession();
        }
        std::unique_ptr<LogSession> makeSession(const QString& data = QStringLiteral("data"))
        {
            auto s = std::make_unique<LogSession>(dialogs, nullptr, path(data + QStringLiteral("/recovery")));
            QObject::connect(
                s.get(), &LogSession::status, [this](const QString& text) { lastStatus = text; });
            return s;
        }
        QString path(const QString& name) const { return m_dir.filePath(name); }

        static LogEntrySource sourceOf(int n, const QString& memo = {})
        {
            LogEntrySource source;
            source.fields = { QStringLiteral("04 - Post"), QString::number(n),
                QStringLiteral("0%1.50 m").arg(200 + n), QString::number(100 * n), QString::number(10 * n),
                memo.isEmpty() ? QStringLiteral("line %1").arg(n) : memo };
            source.videoFile = QStringLiteral("/videos/drive3.mpg");
            source.dataFile = QStringLiteral("/tracks/drive3.DAT");
            source.loggedAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0, n), Qt::OffsetFromUTC, 3600);
            source.framePeriodSeconds = 0.04;
            return source;
        }
        void logLines(int from, int to, LogSession& in)
        {
            for (int n = from; n <= to; ++n)
                in.writeLine(sourceOf(n));
        }
        LogContinuation continuation(const QString& csv, DecimalSeparator separator = '.') const
        {
            return { csv, QStringLiteral("/videos/drive3.mpg"), QStringLiteral("/tracks/drive3.DAT"),
                separator };
        }
        QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

        QTemporaryDir m_dir;
        Answers dialogs;
        std::unique_ptr<LogSession> session;
        QString lastStatus;
    };

    TEST(OwnedFilesTest, AFileIsWrittenOverOnlyWhileItIsWhatThisWriterLastWrote)
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.csv"));
        OwnedFiles owned;
        EXPECT_EQ(owned.standing(file), OwnedFiles::Standing::Absent);
        ASSERT_TRUE(owned.write(file, "one").ok);
        EXPECT_EQ(owned.standing(file), OwnedFiles::Standing::Ours);
        ASSERT_TRUE(owned.write(file, "two").ok);

        // Changed by someone else, even to the same size: refused, and left as it is.
        ASSERT_TRUE(write(file, "TWO"));
        EXPECT_EQ(owned.standing(file), OwnedFiles::Standing::ChangedSince);
        const FileWriteResult refused = owned.write(file, "three");
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.refusal, WriteRefusal::ChangedSince);
        EXPECT_TRUE(refused.error.contains(QStringLiteral("a.csv"))) << refused.error.toStdString();
        EXPECT_EQ(bytesOf(file), "TWO");

        // Never written by this writer: refused unless the analyst confirmed the replacement.
        OwnedFiles other;
        EXPECT_EQ(other.standing(file), OwnedFiles::Standing::NotOurs);
        EXPECT_EQ(other.write(file, "x").refusal, WriteRefusal::NotOurs);
        EXPECT_EQ(bytesOf(file), "TWO");
        EXPECT_TRUE(other.write(file, "x", OwnedFiles::Replace::Confirmed).ok);
        EXPECT_EQ(bytesOf(file), "x");

        // A file taken on as it is (a log read to be continued) is the writer's own from then on.
        OwnedFiles third;
        ASSERT_TRUE(third.claim(file));
        EXPECT_TRUE(third.write(file, "y").ok);
        // One of ours that someone removed holds nothing to lose.
        ASSERT_TRUE(QFile::remove(file));
        EXPECT_TRUE(third.write(file, "z").ok);
    }

    // A file this writer just wrote is not read again before the next write; whatever another
    // program does to it in between is still seen: a change of the same size with its modification
    // time put back, the same bytes written again, a copy renamed into its place.
    TEST(OwnedFilesTest, AChangeThatKeepsSizeAndModificationTimeIsStillSeen)
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.csv"));
        const QByteArray name = QFile::encodeName(file);
        const auto modified = [&] {
            struct stat st { };
            ::stat(name.constData(), &st);
            return st.st_mtim;
        };
        const auto setModified = [&](const timespec& time) {
            const timespec times[2] = { time, time };
            return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
        };
        OwnedFiles owned;
        ASSERT_TRUE(owned.write(file, "one").ok);
        EXPECT_EQ(owned.standing(file), OwnedFiles::Standing::Ours);
        EXPECT_TRUE(owned.write(file, "two").ok) << "unchanged since: written over";

        const timespec before = modified();
        ASSERT_TRUE(write(file, "TWO"));
        ASSERT_TRUE(setModified(before));
        EXPECT_EQ(owned.standing(file), OwnedFiles::Standing::ChangedSince);
        ASSERT_TRUE(write(file, "two"));
        ASSERT_TRUE(setModified(before));
        EXPECT_EQ(owned.standing(file), OwnedFiles::Standing::Ours) << "the same bytes: nothing to lose";

        ASSERT_TRUE(owned.write(file, "three").ok);
        const QString copy = dir.filePath(QStringLiteral("copy.csv"));
        ASSERT_TRUE(write(copy, "THREE"));
        const timespec now = modified();
        ASSERT_TRUE(::rename(QFile::encodeName(copy).constData(), name.constData()) == 0);
        ASSERT_TRUE(setModified(now));
        EXPECT_EQ(owned.standing(file), OwnedFiles::Standing::ChangedSince);
        EXPECT_EQ(owned.write(file, "four").refusal, WriteRefusal::ChangedSince);
        EXPECT_EQ(bytesOf(file), "THREE");
    }

    TEST(OwnedFilesTest, AFileHeldByAnotherViewerIsNotTakenUntilThatViewerLetsItGo)
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("drive3.txt"));
        auto first = std::make_unique<OwnedFiles>(true);
        ASSERT_TRUE(first->write(file, "first").ok);
        OwnedFiles second(true);
        QString holder;
        EXPECT_TRUE(OwnedFiles::heldElsewhere(file, &holder));
        EXPECT_TRUE(holder.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
            << holder.toStdString();
        const FileWriteResult refused = second.write(file, "second", OwnedFiles::Replace::Confirmed);
        EXPECT_EQ(refused.refusal, WriteRefusal::HeldElsewhere);
        EXPECT_FALSE(second.claim(file));
        EXPECT_EQ(bytesOf(file), "first");
        // The lock is hidden beside the file, and goes with its owner.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("drive3.txt") });
        first.reset();
        EXPECT_FALSE(OwnedFiles::heldElsewhere(file));
        EXPECT_TRUE(second.claim(file));
        EXPECT_TRUE(second.write(file, "second").ok);
    }

    TEST(LoggedNameTest, ANameThatIsNoTextIsLoggedEscapedAndReadBackToItsBytes)
    {
        const struct {
            QByteArray raw;
            QString logged;
        } cases[] = {
            { "/drives/Fahrt\xE4.MPG", QStringLiteral("/drives/Fahrt\\xE4.MPG") },
            { "/drives/caf\xC3\xA9 ok.DAT",
                QStringLiteral("/drives/caf\u00E9 ok.DAT") }, // valid UTF-8: as it is
            { "/d/a\\x41\xFF.DAT", QStringLiteral("/d/a\\x5Cx41\\xFF.DAT") }, // a backslash among escapes
            { "/d/\xC3\xA9\xC3", QStringLiteral("/d/\u00E9\\xC3") }, // cut short
            { "/d/back\\slash.DAT", QStringLiteral("/d/back\\slash.DAT") },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.raw.toStdString());
            EXPECT_EQ(EscapedFileName(c.raw), c.logged);
            EXPECT_EQ(FileNameBytes(c.logged), c.raw);
        }
        // A link the viewer made to stand in for such a name is logged as the file it stands for; a
        // link the analyst made is logged as it is.
        QTemporaryDir dir;
        const QByteArray real = QFile::encodeName(dir.path()) + "/Fahrt\xE4.MPG";
        const QString standIn = dir.filePath(QStringLiteral("Fahrt.MPG"));
        ASSERT_EQ(::symlink(real.constData(), QFile::encodeName(standIn).constData()), 0);
        EXPECT_EQ(LoggedFileName(standIn), EscapedFileName(real));
        const QString own = dir.filePath(QStringLiteral("mine.MPG"));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("x.MPG")), own));
        EXPECT_EQ(LoggedFileName(own), own);
        EXPECT_EQ(LoggedFileName(QStringLiteral("/plain/file.MPG")), QStringLiteral("/plain/file.MPG"));
    }

    // A drive folder holds drive3.csv of vehicle data; the log saved as drive3.txt leaves it as it is.
    TEST_F(LogOwnership, TheCsvOfTheDrivesNameBesideANewLogIsLeftAsItIsAndTheValuesGoToAFreeName)
    {
        const QByteArray vehicle = "t_s,speed_kmh,brake_pedal\r\n0.0,12.5,0\r\n0.1,12.7,1\r\n";
        ASSERT_TRUE(write(path(QStringLiteral("drive3.csv")), vehicle));
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        logLines(1, 2, *session);
        session->close();

        EXPECT_EQ(bytesOf(path(QStringLiteral("drive3.csv"))), vehicle);
        EXPECT_EQ(memosOf(path(QStringLiteral("drive3.txt.csv"))),
            (QStringList { QStringLiteral("line 1"), QStringLiteral("line 2") }));
        const QString said = dialogs.all(QStringLiteral("message"));
        EXPECT_TRUE(said.contains(path(QStringLiteral("drive3.csv")))
            && said.contains(QStringLiteral("drive3.txt.csv")))
            << said.toStdString();
        // And the log is continued from its own CSV, which finds its document.
        session = makeSession();
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("drive3.txt.csv")))))
            << lastStatus.toStdString();
        EXPECT_EQ(session->document().filePath(), path(QStringLiteral("drive3.txt")));
    }

    // While the log is open a supervisor appends a note to the document and corrects a memo in the
    // CSV: the next Log Data writes neither back; the log goes on beside them with every line.
    TEST_F(LogOwnership, FilesChangedByHandWhileTheLogIsOpenAreKeptAndTheLogGoesOnBesideThem)
    {
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        logLines(1, 2, *session);
        ASSERT_TRUE(append(path(QStringLiteral("drive3.txt")), "checked, R. Meyer\n"));
        QByteArray csv = bytesOf(path(QStringLiteral("drive3.csv")));
        csv.replace("line 2", "line 2 (sign hidden)");
        ASSERT_TRUE(write(path(QStringLiteral("drive3.csv")), csv));
        const QByteArray documentByHand = bytesOf(path(QStringLiteral("drive3.txt")));

        logLines(3, 3, *session);
        session->close();

        EXPECT_EQ(bytesOf(path(QStringLiteral("drive3.txt"))), documentByHand);
        EXPECT_EQ(bytesOf(path(QStringLiteral("drive3.csv"))), csv);
        const QString apart = path(QStringLiteral("drive3 (saved apart).txt"));
        const QString text = QString::fromUtf8(bytesOf(apart));
        for (const QString& memo :
            { QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("line 3") })
            EXPECT_TRUE(text.contains(memo)) << text.toStdString();
        EXPECT_EQ(memosOf(path(QStringLiteral("drive3 (saved apart).csv"))).size(), 3);
        const QString said = dialogs.all(QStringLiteral("message"));
        EXPECT_TRUE(said.contains(
            QStringLiteral("was changed by another program or viewer since this log last wrote it")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(apart)) << said.toStdString();
    }

    // The same for a continued log: the CSV it came from, corrected by hand meanwhile, is kept, and the
    // values go to one file beside it, once.
    TEST_F(LogOwnership, ACsvAContinuedLogCameFromChangedByHandIsKeptAndItsValuesGoBesideItOnce)
    {
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        logLines(1, 2, *session);
        session->close();
        session = makeSession();
        const QString csv = path(QStringLiteral("drive3.csv"));
        ASSERT_TRUE(session->continueLog(continuation(csv)));
        QByteArray corrected = bytesOf(csv);
        corrected.replace("line 1", "line 1 (checked)");
        ASSERT_TRUE(write(csv, corrected));

        logLines(3, 4, *session);
        session->close();
        EXPECT_EQ(bytesOf(csv), corrected);
        EXPECT_EQ(memosOf(path(QStringLiteral("drive3 (saved apart).csv"))).size(), 4);
        EXPECT_EQ(files(),
            (QStringList { QStringLiteral("drive3 (saved apart).csv"), QStringLiteral("drive3.csv"),
                QStringLiteral("drive3.txt") }));
        EXPECT_TRUE(QString::fromUtf8(bytesOf(path(QStringLiteral("drive3.txt"))))
                        .contains(QStringLiteral("line 4")));
    }

    // Viewer A has the log open; viewer B continues it: refused, or a copy of its own.
    TEST_F(LogOwnership, ASecondViewerIsRefusedALogAnotherHasOpenOrGoesOnWithACopy)
    {
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        logLines(1, 2, *session);
        auto b = makeSession(QStringLiteral("dataB"));
        const QByteArray before = bytesOf(path(QStringLiteral("drive3.csv")));

        dialogs.askAnswers = { 1 }; // Cancel
        EXPECT_FALSE(b->continueLog(continuation(path(QStringLiteral("drive3.csv")))));
        EXPECT_FALSE(b->isOpen());
        EXPECT_TRUE(dialogs.all(QStringLiteral("ask")).contains(QStringLiteral("is open in another viewer")));
        EXPECT_EQ(bytesOf(path(QStringLiteral("drive3.csv"))), before);

        dialogs.askAnswers = { 0 }; // Continue a Copy
        ASSERT_TRUE(b->continueLog(continuation(path(QStringLiteral("drive3.csv")))))
            << lastStatus.toStdString();
        const QString copy = path(QStringLiteral("drive3 (copy).txt"));
        EXPECT_EQ(b->document().filePath(), copy);
        logLines(3, 3, *session);
        b->writeLine(sourceOf(9, QStringLiteral("B's line")));
        session->close();
        b->close();

        EXPECT_EQ(memosOf(path(QStringLiteral("drive3.csv"))),
            (QStringList { QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("line 3") }));
        EXPECT_EQ(memosOf(path(QStringLiteral("drive3 (copy).csv"))),
            (QStringList { QStringLiteral("line 1"), QStringLiteral("line 2"), QStringLiteral("B's line") }));
        EXPECT_TRUE(QString::fromUtf8(bytesOf(path(QStringLiteral("drive3.txt"))))
                        .contains(QStringLiteral("line 3")));
    }

    // A column another program added to every row stays in its place with its values.
    TEST_F(LogOwnership, ColumnsAnotherProgramAddedAreKeptOnEveryWriteBack)
    {
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        logLines(1, 2, *session);
        session->close();
        const QString csv = path(QStringLiteral("drive3.csv"));
        QList<QByteArray> rows = bytesOf(csv).split('\n');
        rows[0].insert(rows[0].indexOf("memo"), "checked_by,");
        for (int i = 1; i <= 2; ++i)
            rows[i] = "RM" + QByteArray::number(i) + ',' + rows[i];
        rows[0] = "checked_by," + rows[0].replace("checked_by,", "");
        const QByteArray edited = rows.join('\n');
        ASSERT_TRUE(write(csv, edited));

        session = makeSession();
        ASSERT_TRUE(session->continueLog(continuation(csv))) << lastStatus.toStdString();
        EXPECT_EQ(bytesOf(csv), edited); // the continue itself changes nothing in it
        logLines(3, 3, *session);
        session->close();
        const CsvLogReadResult read = ReadCsvLogFile(csv);
        ASSERT_FALSE(read.error) << read.error->message().toStdString();
        EXPECT_EQ(read.columns.front(), QStringLiteral("checked_by"));
        ASSERT_EQ(read.addedCells.size(), 3u);
        EXPECT_EQ(read.addedCells[0], QStringList { QStringLiteral("RM1") });
        EXPECT_EQ(read.addedCells[1], QStringList { QStringLiteral("RM2") });
        EXPECT_EQ(read.addedCells[2], QStringList { QString() });
        EXPECT_EQ(read.lines.back().entry.memo, QStringLiteral("line 3"));
    }

    // Two analysts save the same drive as .txt and .odt: two CSVs, each continued with its document.
    TEST_F(LogOwnership, TwoDocumentsOfOneNameNeverShareACsv)
    {
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        logLines(1, 2, *session);
        session->close();
        session = makeSession();
        dialogs.saveAnswers = { path(QStringLiteral("drive3.odt")) };
        logLines(5, 7, *session);
        session->close();

        EXPECT_EQ(memosOf(path(QStringLiteral("drive3.csv"))),
            (QStringList { QStringLiteral("line 1"), QStringLiteral("line 2") }));
        EXPECT_EQ(memosOf(path(QStringLiteral("drive3.odt.csv"))).size(), 3);
        session = makeSession();
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("drive3.csv")))));
        EXPECT_EQ(session->document().filePath(), path(QStringLiteral("drive3.txt")));
        session->close();
        session = makeSession();
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("drive3.odt.csv")))));
        EXPECT_EQ(session->document().filePath(), path(QStringLiteral("drive3.odt")));
        EXPECT_EQ(session->document().format(), LogFormat::OpenDocument);
    }

    // A Latin-1 note in a plain-text log is never turned into replacement characters.
    TEST_F(LogOwnership, TextThatIsNotUtf8IsLeftByteForByteAndTheLineNamed)
    {
        dialogs.saveAnswers = { path(QStringLiteral("drive3.txt")) };
        logLines(1, 2, *session);
        session->close();
        ASSERT_TRUE(append(path(QStringLiteral("drive3.txt")),
            "Stra\xDF"
            "e, M\xFCller\n"));
        const QByteArray byHand = bytesOf(path(QStringLiteral("drive3.txt")));

        session = makeSession();
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("drive3.csv")))));
        logLines(3, 3, *session);
        session->close();
        EXPECT_EQ(bytesOf(path(QStringLiteral("drive3.txt"))), byHand);
        EXPECT_FALSE(session->document().plainText().contains(QChar(0xFFFD)));
        const QString said = dialogs.all(QStringLiteral("message"));
        EXPECT_TRUE(said.contains(QStringLiteral("not UTF-8 (line 9)"))) << said.toStdString();
        EXPECT_TRUE(QString::fromUtf8(bytesOf(path(QStringLiteral("drive3 (continued).txt"))))
                        .contains(QStringLiteral("line 3")));
        EXPECT_EQ(memosOf(path(QStringLiteral("drive3 (continued).csv"))).size(), 3);
    }

    // A log scored where the decimal separator is a comma, continued where it is a period, stays one log.
    TEST_F(LogOwnership, ALogContinuedUnderAnotherDecimalSeparatorStaysOneLog)
    {
        for (const QString& name : { QStringLiteral("comma odt.odt"), QStringLiteral("comma txt.txt") }) {
            SCOPED_TRACE(name.toStdString());
            session = makeSession();
            dialogs.saveAnswers = { path(name) };
            for (int n = 1; n <= 2; ++n) {
                LogEntrySource source = sourceOf(n);
                source.fields.distance = QStringLiteral("0%1,50 m").arg(200 + n);
                source.decimalSeparator = ',';
                session->writeLine(source);
            }
            session->close();
            const QByteArray scored = bytesOf(path(name));
            const QString csv = ValuesBesidePath(path(name));

            session = makeSession();
            const auto messagesBefore = dialogs.shown.size();
            ASSERT_TRUE(session->continueLog(continuation(csv, '.')));
            EXPECT_EQ(session->document().filePath(), path(name));
            EXPECT_EQ(dialogs.shown.size(), messagesBefore)
                << dialogs.all(QStringLiteral("message")).toStdString();
            EXPECT_EQ(
                bytesOf(path(name)), name.endsWith(QStringLiteral(".txt")) ? scored : bytesOf(path(name)));
            EXPECT_EQ(session->loggedLines().lines().size(), 2u);
            logLines(3, 3, *session);
            session->close();
            EXPECT_EQ(memosOf(csv).size(), 3);
            EXPECT_FALSE(files().join(' ').contains(QStringLiteral("continued")));
        }
    }

    // kill -9 between the .odt's write and the journal's: the journal names the file as the save
    // before left it, the file holds the text the journal holds. It is the log's, and stays one log.
    TEST_F(LogOwnership, AnOpenDocumentSavedJustBeforeACrashIsRecoveredAsTheLogsOwn)
    {
        const QString odt = path(QStringLiteral("drive3.odt"));
        dialogs.saveAnswers = { odt };
        logLines(1, 1, *session);
        const std::optional<FileIdentity> afterOne = IdentifyFile(odt);
        const std::optional<FileIdentity> csvAfterOne = IdentifyFile(path(QStringLiteral("drive3.csv")));
        const QByteArray csvOne = bytesOf(path(QStringLiteral("drive3.csv")));
        logLines(2, 2, *session);
        const QString journalPath = session->journalPath();
        session.reset(); // the crash

        // The journal as its first write of line 2 left it, and the CSV not yet written again.
        Journal journal = *ReadJournal(bytesOf(journalPath)).journal;
        journal.fileSaved = afterOne;
        for (auto& [file, identity] : journal.ownedFiles)
            identity = OwnedPathKey(file) == OwnedPathKey(odt) ? *afterOne : *csvAfterOne;
        ASSERT_TRUE(write(journalPath, JournalBytes(journal)));
        ASSERT_TRUE(write(path(QStringLiteral("drive3.csv")), csvOne));

        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen()) << lastStatus.toStdString();
        EXPECT_EQ(session->document().filePath(), odt);
        EXPECT_FALSE(dialogs.all(QStringLiteral("message")).contains(QStringLiteral("changed")))
            << dialogs.all(QStringLiteral("message")).toStdString();
        EXPECT_EQ(memosOf(path(QStringLiteral("drive3.csv"))).size(), 2);
        logLines(3, 3, *session);
        session->close();
        EXPECT_EQ(memosOf(path(QStringLiteral("drive3.csv"))).size(), 3);
        EXPECT_EQ(files(), (QStringList { QStringLiteral("drive3.csv"), QStringLiteral("drive3.odt") }));
    }

    // What Continue Log accepts, the journal writes and reads back, and a crash brings back: a table
    // of odd rows. And what the journal could not hold, Continue Log refuses with the line.
    TEST_F(LogOwnership, EveryRowContinueLogAcceptsComesBackThroughTheJournalAfterACrash)
    {
        // The columns before lines were scored from candidates: such a log still goes on.
        const QByteArray head = CsvRow(LogCsvColumns().mid(0, LogCsvColumns().indexOf(QStringLiteral("candidate_id"))));
        const QByteArray v = "/videos/drive3.mpg,/tracks/drive3.DAT";
        const QByteArray rows[] = {
            // empty cells in every column but the frame and the files
            ",,,7,,,,,,,," + v + ",,,,,,,,\r\n",
            // quotes, a line break, a comma and a long memo
            "04 - Post,2,201.5,8,0.32,3,3,10:00:01,48.1,11.5,\"a \"\"quoted\"\", two-line\nmemo\"," + v
                + ",2026-12-01T10:00:01.000+01:00,9,0.36,4,201.5,190.25,0.08,31.5\r\n",
            ",1,,9,,,,,,,\"" + QByteArray(5000, 'm') + "\"," + v + ",2026-12-01T10:00:02Z,,,,,,,\r\n",
            // the last frame a video can have, ended on itself
            ",1,,2147483648,,,,,,,x," + v + ",,2147483648,,,,,,\r\n",
        };
        QByteArray csv = "\xEF\xBB\xBF" + head;
        for (const QByteArray& row : rows)
            csv += row;
        ASSERT_TRUE(write(path(QStringLiteral("odd.csv")), csv));
        const std::vector<LogEntry> read = entriesOf(path(QStringLiteral("odd.csv")));
        ASSERT_EQ(read.size(), std::size(rows))
            << ReadCsvLogFile(path(QStringLiteral("odd.csv"))).error->message().toStdString();

        dialogs.saveAnswers = { path(QStringLiteral("odd.txt")) };
        ASSERT_TRUE(session->continueLog(continuation(path(QStringLiteral("odd.csv")))))
            << lastStatus.toStdString();
        const JournalReadResult journal = ReadJournal(bytesOf(session->journalPath()));
        ASSERT_TRUE(journal.journal) << journal.error.toStdString();
        std::vector<LogEntry> journaled;
        for (const JournalLine& line : journal.journal->lines)
            journaled.push_back(line.entry);
        EXPECT_EQ(journaled, read);

        session.reset(); // the crash
        session = makeSession();
        dialogs.askAnswers = { 0 };
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen()) << lastStatus.toStdString();
        EXPECT_EQ(session->loggedLines().entries(), read);

        // A frame no video can have (nor the journal keep exactly) is refused at the continue, naming
        // the line and the column.
        session->close();
        QByteArray huge = head + ",1,,9007199254740993,,,,,,,x," + v + ",,,,,,,,\r\n";
        ASSERT_TRUE(write(path(QStringLiteral("huge.csv")), huge));
        session = makeSession();
        EXPECT_FALSE(session->continueLog(continuation(path(QStringLiteral("huge.csv")))));
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("line 2"))
            && lastStatus.contains(QStringLiteral("video_frame")))
            << lastStatus.toStdString();
    }

} // namespace
} // namespace rira
