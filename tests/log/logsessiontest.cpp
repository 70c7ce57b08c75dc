// The fixation log's life without a window: lines logged, the journal after each change, Undo and
// Redo, the saves, recovery of a viewer that ended without closing its log, the end of the desktop
// session, End Fixation, and disks that fill up or folders that cannot be written. A viewer that "crashes" is a
// session destroyed without closing its log: its journal stays, its lock goes.
#include "log/journal.h"
#include "log/logdocument.h"
#include "log/logentry.h"
#include "log/logline.h"
#include "log/logsession.h"
#include "geo/signposts.h"
#include "measures/glances.h"
#include "seams/dialogs.h"
#include "track/tracktable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

    // Stands in for the dialog boxes: each save box, message and question is noted in `shown` and
    // answered from a queue that the test fills beforehand. A queue that has run out acts like a
    // user who closes the box, so a test that forgets an answer goes on along the cancel path
    // instead of hanging. openFileIn is neither noted nor answered from a queue.
    class ScriptedDialogs final : public Dialogs {
    public:
        struct Shown {
            QString kind; // "save", "message", "ask"
            QString text;
        };
        // Grows for the whole test, across every session the test makes, and is never cleared. A
        // test that checks that nothing more was shown takes the count before the step and
        // compares it after.
        std::vector<Shown> shown;
        // Tests assign the whole queue, which drops answers left over from an earlier step. The
        // log's file name and the CSV export both take their path from here.
        std::deque<QString> saveAnswers; // "" cancels
        std::deque<int> askAnswers; // nothing left: the box is closed without a choice

        QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        // With the queue empty it returns before touching `selectedFilter`. A queued answer, even
        // an empty one, reports the first filter as chosen: of "A (*.a);;B (*.b)" that is "A
        // (*.a)".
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
        // The answer is the position of the button in the question's list, counted from 0. What 0
        // and 1 mean therefore depends on which question comes up, and the queue must follow the
        // order in which the questions are asked.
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
        // Searches from the newest entry back. If no box of that kind was shown the result is an
        // empty text, so a following contains() check fails with a readable message.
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
        // The signal is ignored before the limit is lowered; the other way round, a write in
        // between could end the whole test process. Only the soft limit changes: the hard one
        // stays as it was, so the destructor may raise the soft limit again without special
        // rights.
        explicit FileSizeLimit(rlim_t bytes)
        {
            ::getrlimit(RLIMIT_FSIZE, &m_old);
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = m_old;
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Undoes the constructor in reverse: the old limit comes back first, so no write meets the
        // small limit while the old signal handler is in place. Tests put the object in a block of
        // its own, and the end of that block is the moment the disk has room again.
        ~FileSizeLimit()
        {
            ::setrlimit(RLIMIT_FSIZE, &m_old);
            std::signal(SIGXFSZ, m_oldHandler);
        }
        // A copy would put the old limit back when it ends, while the first object still counts on
        // the small one.
        FileSizeLimit(const FileSizeLimit&) = delete;
        FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    private:
        rlimit m_old {};
        void (*m_oldHandler)(int) = nullptr;
    };

    // Reads the file afresh at each call, so it shows what is on disk and not what the session
    // holds. "<missing>" tells a file that cannot be opened from an empty one in a failed
    // comparison.
    QString readText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    // Six paragraphs, numbered 0 to 5 in the document, so the first logged line is paragraph 6 and
    // the second is paragraph 7; the tests that edit the document count on this. The two file
    // names are those that logLine and logAt pass in.
    const QString kHeader = QStringLiteral("Fixation-Log\nVideo File: run7.mpg\nData File:  run7.DAT\n\n"
                                           "sign fix   dist  video   data  memo\n---- ---   ----  -----   ----  ----\n");

    // Holds one viewer at a time in `session`, over a temporary folder with the log file and the
    // journal folder. Destroying the session and calling makeSession again plays the next start of
    // the viewer: `dialogs`, the files and the line counter carry over, the session's own state
    // does not.
    class LogSessionTest : public testing::Test {
    protected:
        // The session is made here and not in the constructor, so that an unusable temporary
        // folder stops the test before anything is written.
        void SetUp() override
        {
            ASSERT_TRUE(m_dir.isValid());
            logPath = m_dir.filePath(QStringLiteral("fixations.txt"));
            session = makeSession();
        }

        // Every session gets the same dialogs and the same journal folder, which is how a later
        // one finds what an earlier one left. In `session = makeSession()` the new session is
        // built before the old one is destroyed, so a test that plays a crash calls crash() first.
        std::unique_ptr<LogSession> makeSession()
        {
            auto s = std::make_unique<LogSession>(dialogs, nullptr, journalFolder());
            QObject::connect(s.get(), &LogSession::status, [this](const QString& text) { lastStatus = text; });
            return s;
        }
        // Two levels deep and not created here. A test that puts its own journal there makes the
        // folder first, and a plain file named "data" is enough to keep the folder from being
        // created.
        QString journalFolder() const { return m_dir.filePath(QStringLiteral("data/recovery")); }
        // Counts by the ending alone, so lock files, discarded copies and ".unreadable" files are
        // left out. A folder that does not exist gives an empty list.
        QStringList journals() const
        {
            return QDir(journalFolder()).entryList({ QStringLiteral("*.journal") }, QDir::Files);
        }
        // Gives a value only when the folder holds exactly one journal and it can be read. With
        // two, as while a viewer still keeps an adopted journal beside its own, it gives none. It
        // parses the file at each call, so a test sees the state that a crash at this moment would
        // leave.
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
            // No track, sign posts or frame period are given here, so these lines carry just the
            // texts from fieldsOf; EndFixationTest has its own logAt for lines with computed
            // values.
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
        // The text in memory; readText(logPath) is the text on disk. Comparing the two shows
        // whether a change has reached the file.
        QString documentText() const { return session->document().plainText(); }
        // A viewer that ends without closing its log: its journal stays behind, unlocked.
        void crash() { session.reset(); }

        // Declared first and so destroyed last: the session is gone before the folder it writes to
        // is removed.
        QTemporaryDir m_dir;
        ScriptedDialogs dialogs;
        std::unique_ptr<LogSession> session;
        QString logPath;
        QString lastStatus;
        int m_logged = 0;
    };

    TEST_F(LogSessionTest, TheFirstLineStartsTheLogSavesItJournalsItAndAsksToShowIt)
    {
        // The spies must be in place before the first line, because logging it is what opens the
        // log.
        QSignalSpy opened(session.get(), &LogSession::openChanged);
        QSignalSpy shown(session.get(), &LogSession::showRequested);
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("first"));
        ASSERT_TRUE(session->isOpen());
        EXPECT_EQ(opened.count(), 1);
        EXPECT_EQ(shown.count(), 1);
        // No save was asked for: logging a line writes the file by itself, header included.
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
        // The journal keeps, for each line, its values and the number of the paragraph that shows
        // it. Both must agree, because a recovered log needs to know which paragraph belongs to
        // which line.
        EXPECT_EQ(j->paragraphs.value(j->lines[1].paragraph), lineOf(2, QStringLiteral("second")));

        session->close();
        EXPECT_FALSE(session->isOpen());
        // A log closed in the ordinary way takes its journal with it; one that stays behind is the
        // mark of a viewer that did not close its log.
        EXPECT_TRUE(journals().isEmpty());
        // openChanged comes once for the opening and once for the closing, and not for the second
        // line.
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
        // Undo saves the file as well, without a call from the test. The next lines check the same
        // for the journal.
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
        // One Undo more than there are lines: it changes nothing and says so in the status. The
        // header is not a step, so it stays in the document.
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
        // Taken while it is the only journal. The recovering session writes under a name of its
        // own, so this name is needed below to tell the old journal from the new one.
        const QString crashed = journals().value(0);
        crash();

        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen());
        EXPECT_EQ(documentText(), text);
        EXPECT_EQ(readText(logPath), text);
        // "one" and "three": the line taken back before the crash is missing from the values as
        // well as from the text.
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
            // The first question takes 0 for Recover and 1 for discard; the one that follows a
            // discard takes 0 for sure and 1 for going back. So { 1, 1, 0 } discards, goes back to
            // the first question and recovers, while { 1, 0 } discards for good.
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
            // The rows leave journals and discarded copies behind, and the counts below are for
            // one row alone. Without this the journal that the first row keeps would be offered
            // again in the second.
            QDir(journalFolder()).removeRecursively();
            // Each row's line is then fixation 1 again, which the comparison with lineOf(1, ...)
            // needs.
            m_logged = 0;
            session = makeSession();
            // An empty queue cancels the save box, yet the line is still logged and journalled.
            dialogs.saveAnswers = {}; // the log is never saved: its only copy is the journal
            logLine(QStringLiteral("unsaved"));
            crash();
            session = makeSession();
            dialogs.askAnswers = c.answers;
            session->offerRecovery();
            EXPECT_EQ(session->isOpen(), c.open);
            // One journal is left both when the question is closed and when the log is recovered:
            // in the first case it is the old one, still waiting, in the second it belongs to the
            // open log.
            EXPECT_EQ(journals().size(), c.journalsLeft);
            const QStringList copies = QDir(journalFolder()).entryList({ QStringLiteral("*.discarded.txt") });
            EXPECT_EQ(copies.size(), c.discardedCopies);
            if (!copies.isEmpty()) {
                // This log has no file, so the discarded copy has to hold its whole text, header
                // included.
                EXPECT_EQ(readText(QDir(journalFolder()).filePath(copies.front())),
                    kHeader + lineOf(1, QStringLiteral("unsaved")) + QLatin1Char('\n'));
            }
            // The session must be gone before the next row clears the folder, or an open log would
            // lose its journal while still using it.
            session.reset();
        }
    }

    TEST_F(LogSessionTest, ADamagedJournalIsNamedWithWhereAndKeptAsACopyOrDeletedAsChosen)
    {
        // No line is logged in this test, so no session has created the folder yet.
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
            // Whatever is chosen, nothing with the journal ending may stay, or the same damaged
            // file would come up at the next start. The kept copy differs from it by its ending.
            EXPECT_TRUE(journals().isEmpty());
            const QString copy = QDir(journalFolder()).filePath(QStringLiteral("log-7-7.unreadable"));
            EXPECT_EQ(QFileInfo::exists(copy), choice == 0);
            // Clears the copy of the first round; otherwise the second, where the file is to be
            // deleted, would find it and fail.
            QFile::remove(copy);
        }
    }

    TEST_F(LogSessionTest, AJournalFolderThatCannotBeWrittenSaysNotYetSafeUntilAWriteSucceeds)
    {
        // A file in the folder's place blocks its creation whatever rights the tests run with,
        // which taking away write permission would not do for an administrator.
        QFile blocker(m_dir.filePath(QStringLiteral("data")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
        blocker.close();
        // Set up before the first line, since the change to "not safe" happens during that call.
        QSignalSpy safety(session.get(), &LogSession::safetyChanged);
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("one"));
        EXPECT_FALSE(session->isSafe());
        ASSERT_EQ(safety.count(), 1);
        EXPECT_FALSE(safety.at(0).at(0).toBool());
        EXPECT_TRUE(readText(logPath).contains(QStringLiteral("one"))); // the file is saved all the same

        // Nothing else is repaired by hand: the next logged line has to create the folder and
        // write the journal.
        ASSERT_TRUE(QFile::remove(blocker.fileName()));
        logLine(QStringLiteral("two"));
        EXPECT_TRUE(session->isSafe());
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("safe on disk"))) << lastStatus.toStdString();
        // Both lines are there although the first one's write failed, because the journal is
        // written with the whole log and not just with the newest line.
        EXPECT_EQ(journal()->lines.size(), 2U);
    }

    TEST_F(LogSessionTest, ClosingALogThatCannotBeSavedAsksAndKeepsACopyWhenDiscarded)
    {
        dialogs.saveAnswers = { m_dir.filePath(QStringLiteral("gone/fixations.txt")) }; // no such folder
        logLine(QStringLiteral("kept"));
        // The save failed while the line was logged and one message said so; the log itself stays
        // open.
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 1);
        // close() asks, gets Save Elsewhere, meets the cancelled save box and must ask again
        // instead of dropping the log. The second answer discards it, which makes two questions in
        // all.
        dialogs.askAnswers = { 0 /* Save Elsewhere */, 1 /* Discard Log */ };
        dialogs.saveAnswers = { QString() }; // Save Elsewhere: cancelled
        session->close();
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), 2);
        EXPECT_FALSE(session->isOpen());
        EXPECT_TRUE(journals().isEmpty());
        // These copies are named differently from those that offerRecovery leaves when a found
        // journal is discarded ("*.discarded.txt").
        const QStringList copies = QDir(journalFolder()).entryList({ QStringLiteral("discarded-log-*.txt") });
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(readText(QDir(journalFolder()).filePath(copies.front())).endsWith(lineOf(1, QStringLiteral("kept")) + QLatin1Char('\n')));
    }

    TEST_F(LogSessionTest, TheSessionsEndSavesALogWithAFileAndKeepsTheJournalOfOneWithout)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("saved"));
        // True means that the log is in its file and its journal is no longer needed; false, as
        // below, that the journal is kept for the next start.
        EXPECT_TRUE(session->endSession());
        EXPECT_TRUE(journals().isEmpty());
        EXPECT_TRUE(readText(logPath).contains(QStringLiteral("saved")));

        session = makeSession();
        dialogs.saveAnswers = {};
        logLine(QStringLiteral("no file"));
        // Counts boxes of every kind, since at the end of the desktop session no box may appear,
        // be it a question, a message or a save box.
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
        // After a recovery the analyst has to load the track again to go on working, so this load
        // must not close the log that was just brought back.
        session->trackLoaded(QStringLiteral("run7.DAT"));
        EXPECT_TRUE(session->isOpen());
        // The same data file again, and yet the log closes: what counts is that the one exception
        // after the recovery has been used, not the name of the file.
        session->trackLoaded(QStringLiteral("run7.DAT")); // only the first load goes on with it
        EXPECT_FALSE(session->isOpen());
    }

    TEST_F(LogSessionTest, TheCsvExportHoldsTheLinesValues)
    {
        dialogs.saveAnswers = { logPath };
        // The memo has both characters that CSV must protect: the comma calls for quotes around
        // the cell, and the quotes inside are doubled.
        logLine(QStringLiteral("a, \"quoted\" memo"));
        const QString csv = m_dir.filePath(QStringLiteral("lines.csv"));
        dialogs.saveAnswers = { csv };
        session->exportCsv();
        const QString text = readText(csv);
        EXPECT_TRUE(text.startsWith(QStringLiteral("sign_post,fixation,distance_m,"))) << text.toStdString();
        // The distance is exported as a number: "0243.61 m" in the log line becomes 243.61,
        // without its leading zero and unit.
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
        // Measured with one line logged, to set a limit that fits this run: the journal's size
        // depends on the paths in it, and the temporary folder has a new name each time.
        const qint64 journalSize = QFileInfo(QDir(journalFolder()).filePath(journals().front())).size();
        {
            // One byte less than the journal of a single line. A journal of two or three lines
            // cannot fit, while the much shorter log text can, so from here on the file moves
            // ahead of the journal.
            const FileSizeLimit full(static_cast<rlim_t>(journalSize - 1));
            logLine(QStringLiteral("two"));
            logLine(QStringLiteral("three"));
            EXPECT_FALSE(session->isSafe());
        }
        const QString newer = readText(logPath);
        ASSERT_TRUE(newer.contains(QStringLiteral("three"))) << newer.toStdString();
        // Ending the session must not write the journal once more, now that there is room again:
        // the recovery below relies on finding "one" alone.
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
        // The journal's state goes into the file beside the log, so neither text is lost: "one"
        // here, and all three lines in the log's own file.
        EXPECT_EQ(readText(besidePath), kHeader + lineOf(1, QStringLiteral("one")) + QLatin1Char('\n'));
        EXPECT_EQ(session->document().filePath(), besidePath); // later lines go there too
        // The analyst has to learn of both files, as the log now goes on under another name than
        // before the crash.
        const QString told = dialogs.last(QStringLiteral("message"));
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(logPath)) && told.contains(QDir::toNativeSeparators(besidePath)))
            << told.toStdString();

        // A second crash and recovery of the file beside it replaces nothing either.
        logLine(QStringLiteral("four"), session.get());
        // Saves follow the document's new path, so the line logged after the recovery leaves the
        // original file as it was.
        EXPECT_EQ(readText(logPath), newer);
        EXPECT_TRUE(readText(besidePath).contains(QStringLiteral("four")));
    }

    // The counterpart of the test before: here journal and file hold the same two lines, so the
    // recovered log keeps its old path, makes no second file and has nothing to tell.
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
        // Kept by name, because the recovering viewer writes its journal under another name and
        // the test has to follow this one.
        const QString orphan = journals().value(0);
        const qint64 journalSize = QFileInfo(QDir(journalFolder()).filePath(orphan)).size();
        crash();

        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        {
            // The recovering viewer's journal would hold the same line and be about as large as
            // the old one, so half that size makes its first write fail.
            const FileSizeLimit full(static_cast<rlim_t>(journalSize / 2));
            session->offerRecovery();
            ASSERT_TRUE(session->isOpen());
            EXPECT_FALSE(session->isSafe());
        }
        EXPECT_TRUE(journals().contains(orphan));

        const int asked = dialogs.count(QStringLiteral("ask"));
        {
            // Both sessions live at the same time here, so `session` still holds its lock on the
            // old journal. The other one must pass it by without a question and without opening a
            // log.
            auto other = makeSession(); // a second viewer started meanwhile
            other->offerRecovery();
            EXPECT_FALSE(other->isOpen());
        }
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), asked);

        // The first journal write that succeeds is what lets go of the old journal. Deleting it
        // any earlier would leave a moment in which a crash loses the log.
        logLine(QStringLiteral("two"), session.get()); // the journal can be written again
        EXPECT_TRUE(session->isSafe());
        EXPECT_FALSE(journals().contains(orphan));
        session->close();
        EXPECT_TRUE(journals().isEmpty());
        EXPECT_TRUE(readText(logPath).contains(lineOf(2, QStringLiteral("two"))));

        // A further start finds nothing: had either journal been left behind, the question would
        // come up again.
        session = makeSession();
        session->offerRecovery();
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), asked);
    }

    TEST_F(LogSessionTest, AJournalOfANewerVersionIsLeftWhereItIsAndSaidSo)
    {
        ASSERT_TRUE(QDir().mkpath(journalFolder()));
        const QString path = QDir(journalFolder()).filePath(QStringLiteral("log-9-9.journal"));
        // Version 2, with a member that version 1 does not have. This viewer cannot know what it
        // would lose by rewriting or removing the file.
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
            // Once for each start: `dialogs` counts on over both sessions, so the total is 1 and
            // then 2.
            EXPECT_EQ(dialogs.count(QStringLiteral("message")), start + 1);
            EXPECT_TRUE(dialogs.last(QStringLiteral("message")).contains(QStringLiteral("newer version")))
                << dialogs.last(QStringLiteral("message")).toStdString();
            // Nothing may be added to the folder either, such as a renamed copy or a lock file.
            EXPECT_EQ(QDir(journalFolder()).entryList(QDir::Files), QStringList { QStringLiteral("log-9-9.journal") });
            QFile again(path);
            ASSERT_TRUE(again.open(QIODevice::ReadOnly));
            // Compared byte for byte, so that reading the file and writing it back in another form
            // would show as well.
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
        // Paragraph 7 is the second logged line: 0 to 5 are the header and 6 is "one". The check
        // that follows stops the test if this count no longer holds.
        QTextCursor analyst(text->findBlockByNumber(7));
        ASSERT_EQ(analyst.block().text(), lineOf(2, QStringLiteral("two")));
        // The cursor stands after the inserted "note", so the new paragraph splits the text there:
        // "note" keeps paragraph 7 and the logged line becomes paragraph 8. An Undo that trusted
        // the old number would delete the note.
        analyst.insertText(QStringLiteral("note"));
        analyst.insertBlock();
        ASSERT_TRUE(documentText().contains(QStringLiteral("note\n") + lineOf(2, QStringLiteral("two"))));

        session->undo();
        EXPECT_EQ(documentText(), kHeader + lineOf(1, QStringLiteral("one")) + QStringLiteral("\nnote\n"));
        EXPECT_EQ(readText(logPath), kHeader + lineOf(1, QStringLiteral("one")) + QStringLiteral("\nnote\n"));
        EXPECT_EQ(journal()->lines.size(), 1U);
        // Redo has to bring the line back without writing over the note.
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
        // Selects the whole line, so the next insert replaces it while the paragraph itself stays.
        // Undo can still find the paragraph but no longer the text it logged there.
        analyst.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        analyst.insertText(QStringLiteral("the analyst's own words"));
        const QString before = documentText();

        session->undo();
        EXPECT_EQ(documentText(), before);
        // Line, values and journal must agree. Taking away just the values would leave a paragraph
        // in the document with no line behind it.
        EXPECT_EQ(session->loggedLines().lines().size(), 2U); // its values stay too
        EXPECT_EQ(journal()->lines.size(), 2U);
        EXPECT_TRUE(lastStatus.contains(QStringLiteral("changed in the log window"))) << lastStatus.toStdString();
        // A refused Undo takes nothing back, so there is nothing for Redo to bring again.
        EXPECT_FALSE(session->canRedo());
    }

    TEST_F(LogSessionTest, ALineBreakInAMemoIsASpaceInTheLogAndKeptInTheCsv)
    {
        dialogs.saveAnswers = { logPath };
        logLine(QStringLiteral("left\nright"));
        // A Windows line break is two characters but becomes a single space: "a b".
        logLine(QStringLiteral("a\r\nb"));
        EXPECT_EQ(documentText(), kHeader + lineOf(1, QStringLiteral("left right")) + QLatin1Char('\n')
                + lineOf(2, QStringLiteral("a b")) + QLatin1Char('\n'));
        // The entry keeps the memo as it was typed; the space is made when the line is composed
        // for the document. A CSV cell can hold the break because it is quoted.
        EXPECT_EQ(session->loggedLines().lines()[0].entry.memo, "left\nright");
        const QString csv = m_dir.filePath(QStringLiteral("lines.csv"));
        dialogs.saveAnswers = { csv };
        session->exportCsv();
        EXPECT_TRUE(readText(csv).contains(QStringLiteral("\"left\nright\""))) << readText(csv).toStdString();

        // Undo must find these lines by the text in the document, which differs from the memos.
        // Two steps back to the bare header show that it does.
        session->undo();
        session->undo();
        EXPECT_EQ(documentText(), kHeader);
    }

    // End Fixation on a ten-record track that runs north, away from sign post 04, at 25 frames a second.
    class EndFixationTest : public LogSessionTest {
    protected:
        // Seconds per frame: 1 / 25. Frame 100 is therefore at 4.0 s.
        static constexpr double kPeriod = 0.04;

        void SetUp() override
        {
            // Must come first: it makes the folder, the session and the `logPath` used at the end
            // of this function.
            LogSessionTest::SetUp();
            posts.fill();
            for (int k = 1; k <= 10; ++k) {
                TrackRecord r;
                r.intRealLine = 100 + k;
                r.dblLatitude = 4448.07607 + 0.01 * k; // a hundredth of a minute (18.52 m) a record
                r.dblLongitude = 9255.36074;
                track.append(r);
            }
            dialogs.saveAnswers = { logPath };
        }
        // Log Data at `frame` with the data line `line` on post 04.
        void logAt(int frame, int line, const QString& video = QStringLiteral("run7.mpg"))
        {
            ++m_logged;
            LogEntrySource source;
            // The distance text is left empty on purpose: the line's start distance is worked out
            // from the track and the sign posts given below.
            source.fields = { QStringLiteral("04 - State"), QString::number(m_logged), QString(), QString::number(frame),
                QString::number(line), QStringLiteral("memo %1").arg(m_logged) };
            source.videoFile = video;
            source.dataFile = QStringLiteral("run7.DAT");
            source.videoTimeSeconds = frame * kPeriod;
            source.track = &track;
            source.loggedAt = QDateTime::currentDateTime();
            source.signPosts = &posts;
            // Kept with the line, because End Fixation is not told the frame period: the duration
            // in its status line comes from what was stored here.
            source.framePeriodSeconds = kPeriod;
            session->writeLine(source);
        }
        // Describes what the viewer shows when End Fixation is pressed. Without a frame the video
        // time stays unset too, though a video name is still given, so that a frame that could not
        // be read can be tried apart from a closed video.
        LogEndSource endSource(std::optional<int> frame, int line, const QString& video = QStringLiteral("run7.mpg")) const
        {
            LogEndSource source;
            source.videoFile = video;
            source.frame = frame;
            if (frame)
                source.videoTimeSeconds = *frame * kPeriod;
            source.dataLine = QString::number(line);
            source.track = &track;
            source.signPosts = &posts;
            return source;
        }
        // The usual case: the same video as the logged lines, with a frame that is known.
        void endAt(int frame, int line) { session->endFixation(endSource(frame, line)); }
        // The end frames of the logged lines (-1: no end), in the session and in its journal.
        std::vector<int> ends() const
        {
            std::vector<int> out;
            for (const auto& line : session->loggedLines().lines())
                out.push_back(line.entry.endFrame ? static_cast<int>(*line.entry.endFrame) : -1);
            return out;
        }
        // Reads the ends back from disk, so a test can compare them with ends(). The result is
        // empty when no line is logged, and also when there is not exactly one readable journal.
        std::vector<int> journaledEnds() const
        {
            std::vector<int> out;
            if (const auto j = journal())
                for (const JournalLine& line : j->lines)
                    out.push_back(line.entry.endFrame ? static_cast<int>(*line.entry.endFrame) : -1);
            return out;
        }

        SignPostTable posts;
        TrackTable track;
    };

    TEST_F(EndFixationTest, SetsTheLastLinesEndFromTheFrameAndRecordShownAndLeavesTheDocumentAsItIs)
    {
        logAt(100, 2);
        const QString file = readText(logPath);
        const QString text = documentText();
        // Made after the line is logged, so it counts the End Fixation alone.
        QSignalSpy changed(session.get(), &LogSession::linesChanged);
        endAt(130, 5);

        const LogEntry& e = session->loggedLines().lines().back().entry;
        EXPECT_EQ(e.endFrame, 130);
        EXPECT_DOUBLE_EQ(*e.endVideoTimeSeconds, 130 * kPeriod);
        EXPECT_EQ(e.endDataLine, 5);
        EXPECT_EQ(e.endDistanceMetres, DistanceToPost(track, 5, posts, QStringLiteral("04")));
        // Five hundredths of a minute of latitude: 0.05 / 60 degrees on a sphere of 6367 km (by hand).
        EXPECT_NEAR(*e.endDistanceMetres, 92.6043, 1e-3);
        EXPECT_NEAR(*e.startDistanceMetres, 37.0417, 1e-3);
        // 31 frames of 40 ms.
        EXPECT_EQ(lastStatus, QStringLiteral("End Fixation: sign post 04, fixation 1 ends at frame 130 (frames 100 to 130, 1.240 s)."));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(journaledEnds(), std::vector<int> { 130 });
        EXPECT_EQ(journal()->lines[0].entry.endDistanceMetres, e.endDistanceMetres);
        // The end belongs to the values and the journal; the log's text and file keep the line as
        // it was logged.
        EXPECT_EQ(documentText(), text);
        EXPECT_EQ(readText(logPath), file);

        // Pressed again: the end moves, to the fixation's own frame too (one frame long).
        endAt(100, 2);
        EXPECT_EQ(ends(), std::vector<int> { 100 });
        EXPECT_EQ(session->loggedLines().lines().back().entry.endDataLine, 2);
        EXPECT_EQ(lastStatus, QStringLiteral("End Fixation: sign post 04, fixation 1 now ends at frame 100 instead of 130 "
                                             "(frames 100 to 100, 0.040 s)."));
        EXPECT_EQ(journaledEnds(), std::vector<int> { 100 });

        // The CSV export holds the end; the duration counts both end frames.
        const QString csv = m_dir.filePath(QStringLiteral("lines.csv"));
        // Frames 100 to 149 are 50 frames, as both ends count: 50 x 0.04 s = 2.0 s, the duration
        // expected below. Leaving one end out would give 1.96 s.
        endAt(149, 5);
        dialogs.saveAnswers = { csv };
        session->exportCsv();
        const QStringList rows = readText(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), 2);
        // Splitting at commas is enough here because the cells of this line have none. A column
        // that is missing gives index -1 and an empty text, so the check fails instead of reading
        // out of range.
        const QStringList names = rows[0].split(QLatin1Char(','));
        const QStringList cells = rows[1].split(QLatin1Char(','));
        EXPECT_EQ(cells.value(names.indexOf(QStringLiteral("end_frame"))), QStringLiteral("149"));
        EXPECT_EQ(cells.value(names.indexOf(QStringLiteral("end_data_line"))), QStringLiteral("5"));
        EXPECT_NEAR(cells.value(names.indexOf(QStringLiteral("duration_s"))).toDouble(), 2.0, 1e-9) << rows[1].toStdString();
    }

    // Each step of the undo history, as a row: what is done, then the end frames of the lines (-1: no
    // end). End Fixations and logged lines are taken back and brought again one at a time, in order.
    TEST_F(EndFixationTest, UndoAndRedoTakeBackAndBringAgainEachEndAsOneStep)
    {
        enum Step { Log, End, Undo, Redo };
        const struct {
            // Undo and Redo take no frame, so their rows have 0 there.
            Step step;
            int frame;
            // One entry for each line still logged, in order: { 120, -1 } is a first line that
            // ends at 120 and a second without an end; {} means that every line is taken back.
            std::vector<int> ends;
            const char* status; // a part of the status line; "" for none to check
        } steps[] = {
            { Log, 100, { -1 }, "" },
            { End, 110, { 110 }, "ends at frame 110" },
            { End, 120, { 120 }, "now ends at frame 120 instead of 110" },
            { Log, 200, { 120, -1 }, "" },
            { End, 205, { 120, 205 }, "fixation 2 ends at frame 205 (frames 200 to 205, 0.240 s)" },
            { Undo, 0, { 120, -1 }, "Took back the End Fixation at frame 205: sign post 04, fixation 2 has no end again" },
            { Undo, 0, { 120 }, "Removed the last logged line" },
            { Undo, 0, { 110 }, "Took back the End Fixation at frame 120: sign post 04, fixation 1 ends at frame 110 again (frames 100 to 110, 0.440 s)" },
            { Undo, 0, { -1 }, "has no end again" },
            { Undo, 0, {}, "Removed the last logged line" },
            { Redo, 0, { -1 }, "Put back the logged line" },
            { Redo, 0, { 110 }, "Put back the End Fixation: sign post 04, fixation 1 ends at frame 110" },
            { Redo, 0, { 120 }, "ends at frame 120" },
            { Redo, 0, { 120, -1 }, "Put back the logged line" },
            { Redo, 0, { 120, 205 }, "fixation 2 ends at frame 205" },
            { Undo, 0, { 120, -1 }, "" },
            // A new End Fixation drops what Undo took back, as a new line does.
            { End, 230, { 120, 230 }, "fixation 2 ends at frame 230" },
        };
        int n = 0;
        for (const auto& s : steps) {
            SCOPED_TRACE(++n);
            switch (s.step) {
            case Log: logAt(s.frame, 3); break;
            case End: endAt(s.frame, 4); break;
            case Undo: session->undo(); break;
            case Redo: session->redo(); break;
            }
            EXPECT_EQ(ends(), s.ends);
            // Checked after every step, because a crash may come between any two of them.
            EXPECT_EQ(journaledEnds(), s.ends);
            EXPECT_TRUE(lastStatus.contains(QString::fromUtf8(s.status))) << lastStatus.toStdString();
        }
        // The last Undo left the end at 205 waiting for Redo. The End Fixation at 230 took its
        // place, so Redo must not be able to bring 205 back over it.
        EXPECT_FALSE(session->canRedo());
        // The document and its file hold the two Log Data lines as they were logged, nothing of their ends.
        const QString expected = kHeader
            + ComposeLogLine({ QStringLiteral("04 - State"), QStringLiteral("1"), QString(), QStringLiteral("100"),
                QStringLiteral("3"), QStringLiteral("memo 1") }).chopped(1)
            + QLatin1Char('\n') + ComposeLogLine({ QStringLiteral("04 - State"), QStringLiteral("2"), QString(), QStringLiteral("200"),
                QStringLiteral("3"), QStringLiteral("memo 2") }).chopped(1)
            + QLatin1Char('\n');
        // Seven End Fixations done, taken back or brought again leave no trace in the text.
        EXPECT_EQ(documentText(), expected);
        EXPECT_EQ(readText(logPath), expected);
    }

    TEST_F(EndFixationTest, IsRefusedWithItsReasonAndChangesNothing)
    {
        // No log is open yet. End Fixation must not start one, as Log Data would: no save box, no
        // file, no journal.
        endAt(100, 2);
        EXPECT_EQ(lastStatus, QStringLiteral("End Fixation: no line is logged, so there is no fixation to end; nothing was changed."));
        EXPECT_FALSE(session->isOpen());

        logAt(100, 2);
        endAt(120, 3);
        logAt(200, 6);
        // Gives the refusals something to spoil: an accepted End Fixation drops the lines waiting
        // for Redo, a refused one must keep them. It also makes fixation 1, from frame 100 to 120,
        // the last line again, which is why every message below names it.
        session->undo(); // the line at 200 waits for Redo
        // Kept as raw bytes, so that any rewrite with other contents shows, not just a changed
        // end.
        const QByteArray journalBefore = [&] {
            QFile f(session->journalPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QString fileBefore = readText(logPath);
        const struct {
            const char* name;
            LogEndSource source;
            const char* status;
        } cases[] = {
            { "no video", endSource(130, 3, QString()),
                "End Fixation: no video is open, so there is no frame for the end of sign post 04, fixation 1; nothing was changed." },
            { "frame unread", endSource(std::nullopt, 3),
                "End Fixation: no video is open, so there is no frame for the end of sign post 04, fixation 1; nothing was changed." },
            { "before the line's frame", endSource(99, 3),
                "End Fixation: the current frame 99 lies before frame 100, where sign post 04, fixation 1 starts; its end "
                "must be frame 100 or later. Nothing was changed." },
            { "another video", endSource(130, 3, QStringLiteral("run8.mpg")),
                "End Fixation: sign post 04, fixation 1 was logged on the video run7.mpg, not on the one open (run8.mpg); "
                "nothing was changed." },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // A new spy for each case, so the count starts at 0 each time.
            QSignalSpy changed(session.get(), &LogSession::linesChanged);
            session->endFixation(c.source);
            EXPECT_EQ(lastStatus, QString::fromUtf8(c.status));
            EXPECT_EQ(ends(), std::vector<int> { 120 });
            EXPECT_EQ(changed.count(), 0);
            EXPECT_TRUE(session->canRedo()); // Redo still brings the line back
            QFile f(session->journalPath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), journalBefore);
            EXPECT_EQ(readText(logPath), fileBefore);
        }
        session->redo();
        EXPECT_EQ(ends(), (std::vector<int> { 120, -1 }));

        // A line logged while no video was open has no frame to end after.
        logAt(300, 7, QString());
        // Here a video is open now, but the line has none. Its frame 300 alone must not be enough
        // to measure an end from.
        session->endFixation(endSource(310, 7));
        EXPECT_EQ(lastStatus,
            QStringLiteral("End Fixation: sign post 04, fixation 3 was logged while no video was open, so it has no frame "
                           "to end after; nothing was changed."));
        EXPECT_EQ(ends(), (std::vector<int> { 120, -1, -1 }));
    }

    TEST_F(EndFixationTest, EndsComeBackAfterACrashAndAnEndMovedThenIsTakenBackToTheRecoveredOne)
    {
        logAt(100, 2);
        endAt(125, 4);
        logAt(200, 6);
        endAt(240, 8);
        crash();

        session = makeSession();
        dialogs.askAnswers = { 0 }; // Recover
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen());
        // Each end has to come back to its own line, not just the last one.
        EXPECT_EQ(ends(), (std::vector<int> { 125, 240 }));
        // Points into the session's lines, so it is read here, before the next End Fixation or
        // Undo changes them.
        const LogEntry& e = session->loggedLines().lines().back().entry;
        EXPECT_EQ(e.endDataLine, 8);
        EXPECT_EQ(e.endDistanceMetres, DistanceToPost(track, 8, posts, QStringLiteral("04")));
        EXPECT_DOUBLE_EQ(*e.endVideoTimeSeconds, 240 * kPeriod);

        endAt(260, 9);
        EXPECT_EQ(ends(), (std::vector<int> { 125, 260 }));
        // Back to 240, the end from before the crash, and not to no end: the recovered end is the
        // one that the move to 260 replaced.
        session->undo();
        EXPECT_EQ(ends(), (std::vector<int> { 125, 240 }));
        // Each recovered end is one step, taken back before its line, as it was before the crash.
        session->undo();
        EXPECT_EQ(ends(), (std::vector<int> { 125, -1 }));
        EXPECT_EQ(journaledEnds(), (std::vector<int> { 125, -1 }));
        session->undo();
        EXPECT_EQ(ends(), std::vector<int> { 125 });
        session->undo();
        EXPECT_EQ(ends(), std::vector<int> { -1 });
        EXPECT_EQ(journaledEnds(), std::vector<int> { -1 });
        // Redo brings them back in order: the recovered ends, then the end moved after the recovery.
        session->redo();
        session->redo();
        EXPECT_EQ(ends(), (std::vector<int> { 125, -1 }));
        session->redo();
        EXPECT_EQ(ends(), (std::vector<int> { 125, 240 }));
        session->redo();
        EXPECT_EQ(ends(), (std::vector<int> { 125, 260 }));
        EXPECT_EQ(journaledEnds(), (std::vector<int> { 125, 260 }));
        EXPECT_FALSE(session->canRedo());
    }

    // A journal written before lines had ends (nor computed values) recovers its lines without ends;
    // End Fixation then works on them, saying that the duration is not known.
    TEST_F(EndFixationTest, AJournalWrittenBeforeEndsRecoversItsLinesWithoutEnds)
    {
        logAt(100, 2);
        logAt(200, 6);
        // Asked for before crash(), since the path comes from the session that is about to go.
        const QString path = session->journalPath();
        crash();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        // Turns a journal of today into an older one by cutting out these members. The pattern
        // takes the comma before the key and all up to the next comma or closing brace, so what is
        // left is still valid JSON. It works for members that are not the first in their object
        // and whose values hold no comma or brace.
        for (const char* key : { "start_distance_m", "start_speed_kmh", "frame_period_s", "end_frame", "end_video_time_s",
                 "end_data_line", "end_distance_m" })
            text.remove(QRegularExpression(QStringLiteral(",\"%1\":[^,}]*").arg(QString::fromLatin1(key))));
        // Stops the test if a member about ends is missing from the list above, since the journal
        // would then not be an old one.
        ASSERT_FALSE(text.contains(QStringLiteral("end_"))) << text.toStdString();
        // The text is shorter than before, so the old contents must go first, or their tail would
        // stay and damage the JSON.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();

        session = makeSession();
        dialogs.askAnswers = { 0 };
        session->offerRecovery();
        ASSERT_TRUE(session->isOpen());
        EXPECT_EQ(ends(), (std::vector<int> { -1, -1 }));
        // Left unset and not set to some usual frame rate, so that no duration can be made up from
        // it.
        EXPECT_FALSE(session->loggedLines().lines()[0].entry.framePeriodSeconds);

        // Frames 200 to 209 are 10 frames with both ends counted. That number needs no frame
        // period, so the status can still give it in place of the seconds.
        endAt(209, 7);
        EXPECT_EQ(ends(), (std::vector<int> { -1, 209 }));
        EXPECT_EQ(lastStatus,
            QStringLiteral("End Fixation: sign post 04, fixation 2 ends at frame 209 (frames 200 to 209, 10 frames; the "
                           "video's frame period is not known, so neither is the duration)."));
        EXPECT_EQ(journaledEnds(), (std::vector<int> { -1, 209 }));
    }

} // namespace
} // namespace rira
