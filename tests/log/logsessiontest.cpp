// The fixation log's life without a window: lines logged, the journal after each change, Undo and
// Redo, the saves, recovery of a viewer that ended without closing its log, the end of the desktop
// session, and disks that fill up or folders that cannot be written. A viewer that "crashes" is a
// session destroyed without closing its log: its journal stays, its lock goes.
#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logline.h"
#include "log/logsession.h"
#include "seams/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <memory>
#include <sys/resource.h>

// Texts in failures, as text.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace rira {
namespace {

    class ScriptedDialogs final : public Dialogs {
    public:
        struct Shown {
            QString kind; // "save", "message", "ask"
            QString text;
        };
        std::vector<Shown> shown;
        std::deque<QString> saveAnswers; // "" cancels
        std::deque<int> askAnswers; // nothing left: the box is closed without a choice

        QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        QString saveFileIn(QWidget*, const QString&, const QString& filter, QString* selectedFilter, const QString&) override
        {
            shown.push_back({ QStringLiteral("save"), filter });
            if (saveAnswers.empty())
                return {};
            const QString answer = saveAnswers.front();
            saveAnswers.pop_front();
            if (selectedFilter)
                *selectedFilter = filter.section(QStringLiteral(";;"), 0, 0);
            return answer;
        }
        void message(QWidget*, const QString&, const QString& text, Icon) override
        {
            shown.push_back({ QStringLiteral("message"), text });
        }
        int ask(QWidget*, const QString&, const QString& text, const QStringList&) override
        {
            shown.push_back({ QStringLiteral("ask"), text });
            if (askAnswers.empty())
                return -1;
            const int answer = askAnswers.front();
            askAnswers.pop_front();
            return answer;
        }
        int count(const QString& kind) const
        {
            return static_cast<int>(std::count_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.kind == kind; }));
        }
        QString last(const QString& kind) const
        {
            for (auto it = shown.rbegin(); it != shown.rend(); ++it)
                if (it->kind == kind)
                    return it->text;
            return {};
        }
    };

    // A full disk, for this process: files may not grow past `bytes` (writes fail with EFBIG, as
    // they do with ENOSPC, instead of raising SIGXFSZ).
    class FileSizeLimit {
    public:
        explicit FileSizeLimit(rlim_t bytes)
        {
            ::getrlimit(RLIMIT_FSIZE, &m_old);
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = m_old;
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit()
        {
            ::setrlimit(RLIMIT_FSIZE, &m_old);
            std::signal(SIGXFSZ, m_oldHandler);
        }
        FileSizeLimit(const FileSizeLimit&) = delete;
        FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    private:
        rlimit m_old {};
        void (*m_oldHandler)(int) = nullptr;
    };

    QString readText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    const QString kHeader = QStringLiteral("Fixation-Log\nVideo File: run7.mpg\nData File:  run7.DAT\n\n"
                                           "sign fix   dist  video   data  memo\n---- ---   ----  -----   ----  ----\n");

    class LogSessionTest : public testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(m_dir.isValid());
            logPath = m_dir.filePath(QStringLiteral("fixations.txt"));
            session = makeSession();
        }

        std::unique_ptr<LogSession> makeSession()
        {
            auto s = std::make_unique<LogSession>(dialogs, nullptr, journalFolder());
            QObject::connect(s.get(), &LogSession::status, [this](const QString& text) { lastStatus = text; });
            return s;
        }
        QString journalFolder() const { return m_dir.filePath(QStringLiteral("data/recovery")); }
        QStringList journals() const
        {
            return QDir(journalFolder()).entryList({ QStringLiteral("*.journal") }, QDir::Files);
        }
        std::optional<Journal> journal() const
        {
            const QStringList files = journals();
            if (files.size() != 1)
                return std::nullopt;
            QFile f(QDir(journalFolder()).filePath(files.front()));
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            return ReadJournal(f.readAll()).journal;
        }

        // Log Data with this memo (the fixation number counts the lines).
        void logLine(const QString& memo, LogSession* in = nullptr)
        {
            ++m_logged;
            LogEntrySource source;
            source.fields = fieldsOf(m_logged, memo);
            source.videoFile = QStringLiteral("run7.mpg");
            source.dataFile = QStringLiteral("run7.DAT");
            source.loggedAt = QDateTime::currentDateTime();
            (in ? in : session.get())->writeLine(source);
        }
        static LogLineFields fieldsOf(int n, const QString& memo)
        {
            return { QStringLiteral("04 - State"), QString::number(n), QStringLiteral("0243.61 m"), QString::number(100 * n),
                QString::number(10 * n), memo };
        }
        // The document's line of the n-th Log Data.
        static QString lineOf(int n, const QString& memo) { return ComposeLogLine(fieldsOf(n, memo)).chopped(1); }
        QString documentText() const { return session->document().plainText(); }
        // A viewer that ends without closing its log: its journal stays behind, unlocked.
        void crash() { session.reset(); }

        QTemporaryDir m_dir;
        ScriptedDialogs dialogs;
        std::unique_ptr<LogSession> session;
        QString logPath;
        QString lastStatus;
        int m_logged = 0;
    };

    TEST_F(LogSessionTest, TheFirstLineStartsTheLogSavesItJournalsItAndAsksToShowIt)
    {
        QSignalSpy opened(session.get(), &LogSession::openChanged);
        QSignalSpy shown(session.get(), &LogSession::showRequested);
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("first"));
        ASSERT_TRUE(session->isOpen());
        EXPECT_EQ(opened.count(), 1);
        EXPECT_EQ(shown.count(), 1);
        EXPECT_EQ(readText(logPath), kHeader + lineOf(1, QStringLiteral("first")) + QLatin1Char('\n'));

        logLine(QStringLiteral("second"));
        EXPECT_EQ(dialogs.count(QStringLiteral("save")), 1);
        EXPECT_EQ(shown.count(), 1); // shown once, updated after
        EXPECT_TRUE(readText(logPath).endsWith(lineOf(2, QStringLiteral("second")) + QLatin1Char('\n')));
        const auto j = journal();
        ASSERT_TRUE(j);
        EXPECT_EQ(j->filePath, logPath);
        ASSERT_EQ(j->lines.size(), 2U);
        EXPECT_EQ(j->lines[1].entry.memo, "second");
        EXPECT_EQ(j->paragraphs.value(j->lines[1].paragraph), lineOf(2, QStringLiteral("second")));

        session->close();
        EXPECT_FALSE(session->isOpen());
        EXPECT_TRUE(journals().isEmpty());
        EXPECT_EQ(opened.count(), 2);
    }

    TEST_F(LogSessionTest, UndoAndRedoReachTheDocumentTheFileAndTheJournal)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        logLine(QStringLiteral("two"));
        const QString both = documentText();
        session->undo();
        EXPECT_FALSE(documentText().contains(QStringLiteral("two")));
        EXPECT_FALSE(readText(logPath).contains(QStringLiteral("two")));
        EXPECT_EQ(journal()->lines.size(), 1U);
        EXPECT_TRUE(session->canRedo());
        session->redo();
        EXPECT_EQ(documentText(), both);
        EXPECT_EQ(journal()->lines.size(), 2U);
        EXPECT_EQ(readText(logPath), both);
        session->undo();
        session->undo();
        EXPECT_FALSE(session->canUndo());
        session->undo();
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("No logged line"))) << lastStatus.toStdString();
        EXPECT_EQ(documentText(), kHeader);
    }

    TEST_F(LogSessionTest, ACrashedViewersLogComesBackWholeAndItsJournalGoesOnlyOnceOursIsWritten)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        logLine(QStringLiteral("two"));
        session->undo(); // taken back before the crash: stays out
        logLine(QStringLiteral("three"));
        const QString text = documentText();
        const QString crashed = journals().value(0);
        crash();

        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen());
        EXPECT_EQ(documentText(), text);
        EXPECT_EQ(readText(logPath), text);
        ASSERT_EQ(session->loggedLines().lines().size(), 2U);
        EXPECT_EQ(session->loggedLines().lines()[1].entry.memo, "three");
        EXPECT_FALSE(journals().contains(crashed));
        EXPECT_EQ(journals().size(), 1);

        // The recovered log goes on: Undo takes back the last line logged before the crash.
        session->undo();
        EXPECT_FALSE(readText(logPath).contains(QStringLiteral("three")));
        EXPECT_TRUE(readText(logPath).contains(QStringLiteral("one")));
    }

    TEST_F(LogSessionTest, RecoveryChoicesTable)
    {
        // Each row: the answers to the questions, then what stays in the journal folder.
        const struct {
            const char* name;
            std::deque<int> answers;
            bool open;
            int journalsLeft;
            int discardedCopies;
        } cases[] = {
            { "closed without a choice: offered again later", {}, false, 1, 0 },
            { "discard, then go back and recover", { 1, 1, 0 }, true, 1, 0 },
            { "discard, and sure", { 1, 0 }, false, 0, 1 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QDir(journalFolder()).removeRecursively();
            m_logged = 0;
            session = makeSession();
            dialogs.saveAnswers = {}; // the log is never saved: its only copy is the journal
            logLine(QStringLiteral("unsaved"));
            crash();
            session = makeSession();
            dialogs.askAnswers = c.answers;
            session->offerRecovery();
            EXPECT_EQ(session->isOpen(), c.open);
            EXPECT_EQ(journals().size(), c.journalsLeft);
            const QStringList copies = QDir(journalFolder()).entryList({ QStringLiteral("*.discarded.txt") });
            EXPECT_EQ(copies.size(), c.discardedCopies);
            if (!copies.isEmpty()) {
                EXPECT_EQ(readText(QDir(journalFolder()).filePath(copies.front())),
                    kHeader + lineOf(1, QStringLiteral("unsaved")) + QLatin1Char('\n'));
            }
            session.reset();
        }
    }

    TEST_F(LogSessionTest, ADamagedJournalIsNamedWithWhereAndKeptAsACopyOrDeletedAsChosen)
    {
        ASSERT_TRUE(QDir().mkpath(journalFolder()));
        for (int choice : { 0 /* Keep a Copy */, 1 /* Delete It */ }) {
            SCOPED_TRACE(choice);
            const QString path = QDir(journalFolder()).filePath(QStringLiteral("log-7-7.journal"));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(R"({"format":"riradurid-fixation-log-journal","version":1,"viewer_pid":12,"writ)");
            f.close();
            dialogs.askAnswers = { choice };
            session->offerRecovery();
            EXPECT_TRUE(dialogs.last(QStringLiteral("ask")).contains(QStringLiteral("line 1, column")));
            EXPECT_FALSE(session->isOpen());
            EXPECT_TRUE(journals().isEmpty());
            const QString copy = QDir(journalFolder()).filePath(QStringLiteral("log-7-7.unreadable"));
            EXPECT_EQ(QFileInfo::exists(copy), choice == 0);
            QFile::remove(copy);
        }
    }

    TEST_F(LogSessionTest, AJournalFolderThatCannotBeWrittenSaysNotYetSafeUntilAWriteSucceeds)
    {
        QFile blocker(m_dir.filePath(QStringLiteral("data")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
        blocker.close();
        QSignalSpy safety(session.get(), &LogSession::safetyChanged);
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        EXPECT_FALSE(session->isSafe());
        ASSERT_EQ(safety.count(), 1);
        EXPECT_FALSE(safety.at(0).at(0).toBool());
        EXPECT_TRUE(readText(logPath).contains(QStringLiteral("one"))); // the file is saved all the same

        ASSERT_TRUE(QFile::remove(blocker.fileName()));
        logLine(QStringLiteral("two"));
        EXPECT_TRUE(session->isSafe());
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("safe on disk"))) << lastStatus.toStdString();
        EXPECT_EQ(journal()->lines.size(), 2U);
    }

    TEST_F(LogSessionTest, ClosingALogThatCannotBeSavedAsksAndKeepsACopyWhenDiscarded)
    {
        dialogs.saveAnswers = { m_dir.filePath(QStringLiteral("gone/fixations.txt")) }; // no such folder
        logLine(QStringLiteral("kept"));
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 1);
        dialogs.askAnswers = { 0 /* Save Elsewhere */, 1 /* Discard Log */ };
        dialogs.saveAnswers = { QString() }; // Save Elsewhere: cancelled
        session->close();
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), 2);
        EXPECT_FALSE(session->isOpen());
        EXPECT_TRUE(journals().isEmpty());
        const QStringList copies = QDir(journalFolder()).entryList({ QStringLiteral("discarded-log-*.txt") });
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(readText(QDir(journalFolder()).filePath(copies.front())).endsWith(lineOf(1, QStringLiteral("kept")) + QLatin1Char('\n')));
    }

    TEST_F(LogSessionTest, TheSessionsEndSavesALogWithAFileAndKeepsTheJournalOfOneWithout)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("saved"));
        EXPECT_TRUE(session->endSession());
        EXPECT_TRUE(journals().isEmpty());
        EXPECT_TRUE(readText(logPath).contains(QStringLiteral("saved")));

        session = makeSession();
        dialogs.saveAnswers = {};
        logLine(QStringLiteral("no file"));
        const int asked = static_cast<int>(dialogs.shown.size());
        EXPECT_FALSE(session->endSession());
        EXPECT_EQ(static_cast<int>(dialogs.shown.size()), asked); // nobody is asked
        ASSERT_TRUE(journal());
        EXPECT_EQ(journal()->lines.back().entry.memo, "no file");
    }

    TEST_F(LogSessionTest, ATrackLoadClosesTheLogUnlessItGoesOnWithTheRecoveredOne)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("before"));
        crash();
        session = makeSession();
        dialogs.askAnswers = { 0 };
        session->offerRecovery();
        session->trackLoaded(QStringLiteral("run7.DAT"));
        EXPECT_TRUE(session->isOpen());
        session->trackLoaded(QStringLiteral("run7.DAT")); // only the first load goes on with it
        EXPECT_FALSE(session->isOpen());
    }

    TEST_F(LogSessionTest, TheCsvExportHoldsTheLinesValues)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("a, \"quoted\" memo"));
        const QString csv = m_dir.filePath(QStringLiteral("lines.csv"));
        dialogs.saveAnswers = { csv };
        session->exportCsv();
        const QString text = readText(csv);
        EXPECT_TRUE(text.startsWith(QStringLiteral("sign_post,fixation,distance_m,"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("04 - State,1,243.61,100,"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"a, \"\"quoted\"\" memo\""))) << text.toStdString();
    }

    // A full disk that the journal (several times the size of the log) meets first: the log file still
    // saves newer lines, the journal keeps older ones. Recovering must not put the older text over the
    // newer file.
    TEST_F(LogSessionTest, RecoverNeverWritesAnOlderJournalOverANewerSavedLog)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        ASSERT_TRUE(journal());
        const qint64 journalSize = QFileInfo(QDir(journalFolder()).filePath(journals().front())).size();
        {
            const FileSizeLimit full(static_cast<rlim_t>(journalSize - 1));
            logLine(QStringLiteral("two"));
            logLine(QStringLiteral("three"));
            EXPECT_FALSE(session->isSafe());
        }
        const QString newer = readText(logPath);
        ASSERT_TRUE(newer.contains(QStringLiteral("three"))) << newer.toStdString();
        crash();

        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen());
        EXPECT_EQ(readText(logPath), newer); // the newer file stays as it is
        // The recovered log keeps its values beside it, as every saved log does.
        const QStringList beside = QDir(m_dir.path()).entryList({ QStringLiteral("*recovered*.txt") }, QDir::Files);
        ASSERT_EQ(beside.size(), 1) << beside.join(QLatin1Char(' ')).toStdString();
        const QString besidePath = m_dir.filePath(beside.front());
        EXPECT_EQ(readText(besidePath), kHeader + lineOf(1, QStringLiteral("one")) + QLatin1Char('\n'));
        EXPECT_EQ(session->document().filePath(), besidePath); // later lines go there too
        const QString told = dialogs.last(QStringLiteral("message"));
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(logPath)) && told.contains(QDir::toNativeSeparators(besidePath)))
            << told.toStdString();

        // A second crash and recovery of the file beside it replaces nothing either.
        logLine(QStringLiteral("four"), session.get());
        EXPECT_EQ(readText(logPath), newer);
        EXPECT_TRUE(readText(besidePath).contains(QStringLiteral("four")));
    }

    TEST_F(LogSessionTest, RecoverWritesOverTheFileWhenItIsStillWhatTheJournalSaw)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        logLine(QStringLiteral("two"));
        const QString text = readText(logPath);
        crash();
        session = makeSession();
        dialogs.askAnswers = { 0 };
        session->offerRecovery();
        EXPECT_EQ(session->document().filePath(), logPath);
        EXPECT_EQ(readText(logPath), text);
        EXPECT_TRUE(QDir(m_dir.path()).entryList({ QStringLiteral("*recovered*") }).isEmpty());
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 0);
    }

    // While the recovering viewer cannot write its own journal, the old one is all there is: it stays,
    // locked, so that no other viewer offers it, and goes once this viewer's journal is written.
    TEST_F(LogSessionTest, AnAdoptedJournalStaysLockedUntilOursIsWrittenAndNoOtherViewerIsOfferedIt)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        const QString orphan = journals().value(0);
        const qint64 journalSize = QFileInfo(QDir(journalFolder()).filePath(orphan)).size();
        crash();

        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        {
            const FileSizeLimit full(static_cast<rlim_t>(journalSize / 2));
            session->offerRecovery();
            ASSERT_TRUE(session->isOpen());
            EXPECT_FALSE(session->isSafe());
        }
        EXPECT_TRUE(journals().contains(orphan));

        const int asked = dialogs.count(QStringLiteral("ask"));
        {
            auto other = makeSession(); // a second viewer started meanwhile
            other->offerRecovery();
            EXPECT_FALSE(other->isOpen());
        }
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), asked);

        logLine(QStringLiteral("two"), session.get()); // the journal can be written again
        EXPECT_TRUE(session->isSafe());
        EXPECT_FALSE(journals().contains(orphan));
        session->close();
        EXPECT_TRUE(journals().isEmpty());
        EXPECT_TRUE(readText(logPath).contains(lineOf(2, QStringLiteral("two"))));

        session = makeSession();
        session->offerRecovery();
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), asked);
    }

    TEST_F(LogSessionTest, AJournalOfANewerVersionIsLeftWhereItIsAndSaidSo)
    {
        ASSERT_TRUE(QDir().mkpath(journalFolder()));
        const QString path = QDir(journalFolder()).filePath(QStringLiteral("log-9-9.journal"));
        const QByteArray bytes = R"({"format":"riradurid-fixation-log-journal","version":2,"viewer_pid":9,"new":[]})";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        for (int start = 0; start < 2; ++start) { // and so again at the next start
            session = makeSession();
            session->offerRecovery();
            EXPECT_FALSE(session->isOpen());
            EXPECT_EQ(dialogs.count(QStringLiteral("ask")), 0);
            EXPECT_EQ(dialogs.count(QStringLiteral("message")), start + 1);
            EXPECT_TRUE(dialogs.last(QStringLiteral("message")).contains(QStringLiteral("newer version")))
                << dialogs.last(QStringLiteral("message")).toStdString();
            EXPECT_EQ(QDir(journalFolder()).entryList(QDir::Files), QStringList { QStringLiteral("log-9-9.journal") });
            QFile again(path);
            ASSERT_TRUE(again.open(QIODevice::ReadOnly));
            EXPECT_EQ(again.readAll(), bytes);
        }
    }

    // The analyst types a note at the start of the last logged line and presses Return: the line moves
    // down a paragraph. Undo takes back that line, not the note.
    TEST_F(LogSessionTest, UndoRemovesTheLoggedLineWhereverASplitMovedIt)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        logLine(QStringLiteral("two"));
        QTextDocument* text = session->document().textDocument();
        QTextCursor analyst(text->findBlockByNumber(7));
        ASSERT_EQ(analyst.block().text(), lineOf(2, QStringLiteral("two")));
        analyst.insertText(QStringLiteral("note"));
        analyst.insertBlock();
        ASSERT_TRUE(documentText().contains(QStringLiteral("note\n") + lineOf(2, QStringLiteral("two"))));

        session->undo();
        EXPECT_EQ(documentText(), kHeader + lineOf(1, QStringLiteral("one")) + QStringLiteral("\nnote\n"));
        EXPECT_EQ(readText(logPath), kHeader + lineOf(1, QStringLiteral("one")) + QStringLiteral("\nnote\n"));
        EXPECT_EQ(journal()->lines.size(), 1U);
        session->redo();
        EXPECT_TRUE(documentText().contains(lineOf(2, QStringLiteral("two"))));
        EXPECT_TRUE(documentText().contains(QStringLiteral("note")));
    }

    TEST_F(LogSessionTest, UndoRefusesALineTheAnalystRewroteAndSaysWhy)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        logLine(QStringLiteral("two"));
        QTextCursor analyst(session->document().textDocument()->findBlockByNumber(7));
        analyst.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        analyst.insertText(QStringLiteral("the analyst's own words"));
        const QString before = documentText();

        session->undo();
        EXPECT_EQ(documentText(), before);
        EXPECT_EQ(session->loggedLines().lines().size(), 2U); // its values stay too
        EXPECT_EQ(journal()->lines.size(), 2U);
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("changed in the log window"))) << lastStatus.toStdString();
        EXPECT_FALSE(session->canRedo());
    }

    TEST_F(LogSessionTest, ALineBreakInAMemoIsASpaceInTheLogAndKeptInTheCsv)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("left\nright"));
        logLine(QStringLiteral("a\r\nb"));
        EXPECT_EQ(documentText(), kHeader + lineOf(1, QStringLiteral("left right")) + QLatin1Char('\n')
                + lineOf(2, QStringLiteral("a b")) + QLatin1Char('\n'));
        EXPECT_EQ(session->loggedLines().lines()[0].entry.memo, "left\nright");
        const QString csv = m_dir.filePath(QStringLiteral("lines.csv"));
        dialogs.saveAnswers = { csv };
        session->exportCsv();
        EXPECT_TRUE(readText(csv).contains(QStringLiteral("\"left\nright\""))) << readText(csv).toStdString();

        session->undo();
        session->undo();
        EXPECT_EQ(documentText(), kHeader);
    }

} // namespace
} // namespace rira
