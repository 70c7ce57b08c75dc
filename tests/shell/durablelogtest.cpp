// The durable log through the window: the journal after every Log Data, Undo / Redo of logged lines,
// the CSV export, save places that already exist, recovery choices and journals that cannot be
// written or read.
#include "logfixture.h"

#include "log/journal.h"
#include "log/logdocument.h"
#include "shell/logwindow.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace rira::test {
namespace {

    // The tests log lines through the window and compare the places that hold them: the document,
    // the text file, the recovery journal and the CSV export. The fixture finds and parses the
    // journal, exports the memos and can copy the live journal to imitate one left by another
    // viewer. Reopening the window then brings up the recovery questions. Dialog answers are used
    // in order, so they must be queued before the action that asks. A save dialog without an
    // answer counts as cancelled.
    const QString kTextFilter = QStringLiteral("Plain text (*.txt)");

    class DurableLog : public LogWindowTest {
    protected:
        void SetUp() override
        {
            LogWindowTest::SetUp();
            prepareLog(50);
        }
        // The name must be that of an existing action: findChild gives null otherwise, and the
        // tests use the result directly.
        QAction* action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
        QString recoveryFolder() const { return dataDir.path() + QStringLiteral("/recovery"); }
        // Gives bare file names, so callers put the folder in front. A folder that does not exist
        // gives an empty list.
        QStringList recoveryFiles(const QString& pattern) const
        {
            return QDir(recoveryFolder()).entryList({ pattern }, QDir::Files);
        }
        // Empty unless there is exactly one journal and it can be opened and parsed. After
        // leaveOrphanJournal there are two, so this cannot be used until one is gone.
        std::optional<Journal> journal() const
        {
            const QStringList files = recoveryFiles(QStringLiteral("*.journal"));
            if (files.size() != 1)
                return std::nullopt;
            QFile f(recoveryFolder() + QLatin1Char('/') + files.front());
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            return ReadJournal(f.readAll()).journal;
        }
        // The memos of the log exported as CSV (through Ctrl+E).
        QStringList exportedMemos()
        {
            const QString csv = dir.filePath(QStringLiteral("export.csv"));
            // An export left from an earlier call would bring up the replace question, or could be
            // read as if it were the new one.
            QFile::remove(csv);
            dialogs.saveAnswers.push_back({ csv, QStringLiteral("CSV (*.csv)") });
            window->activateWindow();
            QTest::keyClick(control("Picture1"), Qt::Key_E, Qt::ControlModifier);
            return csvMemos(csv);
        }
        // Ctrl+Z or Ctrl+Shift+Z with the focus on the video picture, as the analyst presses them.
        void pressOnPicture(Qt::KeyboardModifiers modifiers)
        {
            window->activateWindow();
            QWidget* picture = control("Picture1");
            // The focus must leave the text boxes, because there Ctrl+Z undoes typing instead of a
            // logged line.
            picture->setFocus();
            QTest::keyClick(picture, Qt::Key_Z, modifiers);
        }
        // A copy of this viewer's journal under another name: a journal left by a viewer that is gone.
        void leaveOrphanJournal()
        {
            // Needs a log with a journal on disk. A failed ASSERT leaves only this helper, and the
            // calling test goes on.
            const QStringList files = recoveryFiles(QStringLiteral("*.journal"));
            ASSERT_EQ(files.size(), 1);
            ASSERT_TRUE(QFile::copy(recoveryFolder() + QLatin1Char('/') + files.front(),
                recoveryFolder() + QStringLiteral("/log-1-1.journal")));
        }
    };

    TEST_F(DurableLog, EveryLogDataIsInTheJournalAndTheFileBeforeTheClickReturns)
    {
        // The first Log Data opens the save dialog and takes this answer. The second line goes to
        // the same file without asking.
        dialogs.saveAnswers.push_back({ logPath, kTextFilter });
        logData(QStringLiteral("erste"));
        // The comma and the quotes are there because they need care in a structured file; the memo
        // must come back unchanged.
        logData(QStringLiteral("zweite, \"groesser\""));
        const auto j = journal();
        ASSERT_TRUE(j);
        EXPECT_EQ(j->filePath, logPath);
        EXPECT_EQ(j->dataFile, track);
        EXPECT_EQ(j->paragraphs.join(QLatin1Char('\n')), documentText());
        ASSERT_EQ(j->lines.size(), 2U);
        EXPECT_EQ(j->lines[1].entry.memo, QStringLiteral("zweite, \"groesser\""));
        // The header fills paragraphs 0 to 5, so the first logged line is 6 and the second 7.
        EXPECT_EQ(j->lines[1].paragraph, 7);
        // Read without any waiting, so the line has to be on disk by the time the click returns.
        EXPECT_EQ(read(logPath), documentText());

        // Saved and closed: nothing left to recover.
        loadTrack(writeFile(QStringLiteral("next.DAT"), trackOf(20)));
        EXPECT_TRUE(recoveryFiles(QStringLiteral("*.journal")).isEmpty());
    }

    TEST_F(DurableLog, UndoAndRedoThroughKeysAndMenuKeepDocumentFileAndCsvAlike)
    {
        dialogs.saveAnswers.push_back({ logPath, kTextFilter });
        for (const char* memo : { "one", "two", "three" })
            logData(QString::fromLatin1(memo));
        const QString withThree = documentText();

        pressOnPicture(Qt::ControlModifier);
        EXPECT_FALSE(documentText().contains(QStringLiteral("three")));
        EXPECT_TRUE(status().contains(QStringLiteral("line 9 of the log"))) << status().toStdString();
        EXPECT_TRUE(status().contains(QStringLiteral("three")));
        EXPECT_EQ(read(logPath), documentText());
        EXPECT_EQ(exportedMemos(), (QStringList { "one", "two" }));

        // The key and the menu must share one history. After "three" went by key, the menu takes
        // back "two" and leaves "one".
        action("mnuUndoLogLine")->trigger();
        EXPECT_EQ(read(logPath), documentText());
        EXPECT_EQ(exportedMemos(), QStringList { "one" });

        // Redo runs in the opposite order: the key brings back "two", then the menu brings back
        // "three". With nothing left to redo, the action is disabled.
        pressOnPicture(Qt::ControlModifier | Qt::ShiftModifier);
        action("mnuRedoLogLine")->trigger();
        EXPECT_EQ(documentText(), withThree);
        EXPECT_EQ(read(logPath), withThree);
        EXPECT_EQ(exportedMemos(), (QStringList { "one", "two", "three" }));
        EXPECT_FALSE(action("mnuRedoLogLine")->isEnabled());

        // The header is never taken back.
        for (int i = 0; i < 5; ++i)
            pressOnPicture(Qt::ControlModifier);
        EXPECT_FALSE(action("mnuUndoLogLine")->isEnabled());
        // Sections 0 to 5 are the six header lines. section leaves out the newline after the last
        // of them, so it is added again.
        EXPECT_EQ(documentText(), withThree.section(QLatin1Char('\n'), 0, 5) + QStringLiteral("\n"));
        EXPECT_EQ(read(logPath), documentText());

        // A new line ends what Redo could bring back.
        logData(QStringLiteral("four"));
        EXPECT_FALSE(action("mnuRedoLogLine")->isEnabled());
        EXPECT_EQ(exportedMemos(), QStringList { "four" });
    }

    TEST_F(DurableLog, CtrlZInATextBoxUndoesTheTypingNotALogLine)
    {
        dialogs.saveAnswers.push_back({ logPath, kTextFilter });
        logData(QStringLiteral("kept"));
        window->activateWindow();
        QLineEdit* memo = box("txtMemo");
        memo->setFocus();
        // Selecting everything makes the typing replace the old memo, so undo has something to
        // restore.
        memo->selectAll();
        QTest::keyClicks(memo, QStringLiteral("new memo"));
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        // Only a difference is asked for, because the text box decides how much typing one undo
        // takes back.
        EXPECT_NE(memo->text(), QStringLiteral("new memo"));
        EXPECT_TRUE(documentText().contains(QStringLiteral("kept")));
        EXPECT_TRUE(action("mnuUndoLogLine")->isEnabled());
    }

    TEST_F(DurableLog, TypingInTheLogWindowReachesTheJournalASecondAfterItStops)
    {
        dialogs.saveAnswers.push_back({ logPath, kTextFilter });
        logData(QStringLiteral("one"));
        QPlainTextEdit* editor = logWindow()->editor();
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("a note"));
        // Checked at once, while the delay is still running, to show that typing is not written
        // key by key.
        EXPECT_FALSE(journal()->paragraphs.join(QLatin1Char('\n')).contains(QStringLiteral("a note")));
        // The wait keeps the event loop running, which a delayed write needs, and reads the
        // journal from disk again at each try. Three seconds leave room beyond the one second
        // delay.
        QTRY_VERIFY_WITH_TIMEOUT(journal()->paragraphs.join(QLatin1Char('\n')).contains(QStringLiteral("a note")), 3000);
    }

    TEST_F(DurableLog, LogDataKeepsASelectionAndNeverSplitsALine)
    {
        dialogs.saveAnswers.push_back({ logPath, kTextFilter });
        logData(QStringLiteral("first"));
        logData(QStringLiteral("second"));
        QPlainTextEdit* editor = logWindow()->editor();
        // The analyst selects the first data line, to copy it.
        QTextCursor selection(editor->document()->findBlockByNumber(6));
        selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        const QString selected = selection.selectedText();
        editor->setTextCursor(selection);
        // The new line goes below the line holding the selection and does not replace the selected
        // text. The order becomes first, third, second.
        logData(QStringLiteral("third"));
        QStringList lines = documentText().split(QLatin1Char('\n'));
        EXPECT_EQ(lines[6], selected);
        EXPECT_TRUE(lines[7].endsWith(QStringLiteral("third")));
        EXPECT_TRUE(lines[8].endsWith(QStringLiteral("second")));

        // Then clicks into the middle of the second line.
        QTextCursor inside(editor->document()->findBlockByNumber(8));
        inside.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
        editor->setTextCursor(inside);
        logData(QStringLiteral("fourth"));
        lines = documentText().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines[8].endsWith(QStringLiteral("second")));
        EXPECT_TRUE(lines[9].endsWith(QStringLiteral("fourth")));
        EXPECT_EQ(read(logPath), documentText());
    }

    TEST_F(DurableLog, SavingUnderANameThatGainsAnExtensionAsksBeforeReplacing)
    {
        const QString earlier = writeFile(QStringLiteral("mylog.txt"), "earlier log\n");
        // The chosen name has no extension and names no existing file. Only after .txt is added
        // does it meet the earlier log, so the viewer has to ask by itself.
        dialogs.saveAnswers.push_back({ dir.filePath(QStringLiteral("mylog")), kTextFilter });
        dialogs.askAnswers = { 1 }; // Cancel: the dialog comes again, and is cancelled
        logData(QStringLiteral("one"));
        // The first dialog gives the name, and Cancel on the question leads to the second. No
        // answer is queued for that one, so it ends the save.
        EXPECT_EQ(dialogs.count(QStringLiteral("save")), 2);
        const auto* question = dialogs.last(QStringLiteral("ask"));
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->text.contains(QStringLiteral("mylog.txt already exists"))) << question->text.toStdString();
        EXPECT_EQ(read(earlier), QStringLiteral("earlier log\n"));

        dialogs.saveAnswers.push_back({ dir.filePath(QStringLiteral("mylog")), kTextFilter });
        dialogs.askAnswers = { 0 }; // Replace
        click("cmdSaveDataLog");
        // Replace writes the whole document over the earlier text, including the line logged while
        // saving was cancelled.
        EXPECT_EQ(read(earlier), documentText());

        // The CSV export asks the same way.
        writeFile(QStringLiteral("lines.csv"), "earlier csv\n");
        dialogs.saveAnswers.push_back({ dir.filePath(QStringLiteral("lines")), QStringLiteral("CSV (*.csv)") });
        dialogs.askAnswers = { 1 };
        action("mnuExportCsv")->trigger();
        EXPECT_EQ(read(dir.filePath(QStringLiteral("lines.csv"))), QStringLiteral("earlier csv\n"));
    }

    TEST_F(DurableLog, AnUnwritableDataFolderSaysTheLinesAreNotYetSafeAndTheNextWriteCatchesUp)
    {
        // A plain file stands where the data folder's parent should be, so no folder can be
        // created beneath it and the journal cannot be written.
        const QString blocker = writeFile(QStringLiteral("blocker"), "x");
        // The old window is closed before the new one is built, so the two never share the player,
        // dialogs and settings.
        window.reset();
        window = std::make_unique<frmMediaViewer>(ViewerServices { player, dialogs, settings, blocker + QStringLiteral("/data") });
        window->show();
        loadTrack(track);
        logData(QStringLiteral("one"));
        // A failed journal write must not cost the line itself: it is in the document, and the
        // status and a visible label say it is not yet safe.
        EXPECT_TRUE(documentText().contains(QStringLiteral("one")));
        EXPECT_TRUE(status().contains(QStringLiteral("NOT yet safe"))) << status().toStdString();
        EXPECT_TRUE(control<QLabel>("journalWarning")->isVisible());

        ASSERT_TRUE(QFile::remove(blocker));
        // The same path is now a real folder, so the viewer needs no new setting to succeed.
        ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/data")));
        logData(QStringLiteral("two"));
        EXPECT_FALSE(control<QLabel>("journalWarning")->isVisible());
        const QStringList files = QDir(blocker + QStringLiteral("/data/recovery")).entryList({ QStringLiteral("*.journal") });
        ASSERT_EQ(files.size(), 1);
        QFile f(blocker + QStringLiteral("/data/recovery/") + files.front());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto j = ReadJournal(f.readAll()).journal;
        ASSERT_TRUE(j);
        // Both lines are there after one good write, so the journal is written with all lines and
        // not just the newest.
        EXPECT_EQ(j->lines.size(), 2U);
    }

    TEST_F(DurableLog, ADamagedJournalIsRefusedWithWhereAndACopyIsKept)
    {
        ASSERT_TRUE(QDir().mkpath(recoveryFolder()));
        // One case is a journal cut off in the middle of a key, the other is not a journal at all.
        // Both must be reported with a position.
        const struct {
            const char* bytes;
            const char* reason;
        } cases[] = {
            { R"({"format":"riradurid-fixation-log-journal","version":1,"viewer_pid":12,"writ)", "line 1, column" },
            { "PK\x03\x04 not ours", "line 1, column" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.reason);
            writeFile(QStringLiteral("damaged"), c.bytes);
            // QFile::copy does not overwrite, so an older file of that name has to go first.
            QFile::remove(recoveryFolder() + QStringLiteral("/log-7-7.journal"));
            ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("damaged")), recoveryFolder() + QStringLiteral("/log-7-7.journal")));
            dialogs.askAnswers = { 0 }; // Keep a Copy
            // Opening a window is what makes the viewer look through the recovery folder.
            openWindow();
            const auto* question = dialogs.last(QStringLiteral("ask"));
            ASSERT_NE(question, nullptr);
            EXPECT_TRUE(question->text.contains(QStringLiteral("cannot be read"))) << question->text.toStdString();
            EXPECT_TRUE(question->text.contains(QString::fromLatin1(c.reason))) << question->text.toStdString();
            EXPECT_FALSE(window->state().blnLogOpen);
            EXPECT_TRUE(recoveryFiles(QStringLiteral("*.journal")).isEmpty());
            // The kept copy must equal the damaged bytes. It has another ending, so a search for
            // *.journal no longer finds it.
            EXPECT_EQ(read(recoveryFolder() + QStringLiteral("/log-7-7.unreadable")), QString::fromLatin1(c.bytes));
            QFile::remove(recoveryFolder() + QStringLiteral("/log-7-7.unreadable"));
        }
        // The viewer works as usual.
        loadTrack(track);
        dialogs.saveAnswers.push_back({ logPath, kTextFilter });
        logData(QStringLiteral("fine"));
        EXPECT_TRUE(read(logPath).contains(QStringLiteral("fine")));
    }

    TEST_F(DurableLog, DiscardAsksOnceMoreAndKeepsACopyOfTheText)
    {
        logData(QStringLiteral("unsaved line")); // the first save's dialog is cancelled
        // Taken now, because the log is gone once the window is reopened.
        const QString text = documentText();
        leaveOrphanJournal();
        // The same number means different things at different questions. The first 1 lets the old
        // window close; then come Discard, Go Back at the second question, Discard again, and 0 to
        // confirm.
        dialogs.askAnswers = { 1 /* Discard Log when closing */, 1 /* Discard */, 1 /* Go Back */, 1, 0 /* Discard */ };
        openWindow();
        // Five questions mean that Go Back returned to the recovery choice instead of ending it.
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), 5);
        EXPECT_FALSE(window->state().blnLogOpen);
        EXPECT_TRUE(recoveryFiles(QStringLiteral("*.journal")).isEmpty());
        const QStringList copies = recoveryFiles(QStringLiteral("log-1-1.discarded.txt"));
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(read(recoveryFolder() + QLatin1Char('/') + copies.front()), text);
    }

    TEST_F(DurableLog, ARecoveredLogGoesOnWhenItsTrackIsLoadedAgain)
    {
        dialogs.saveAnswers.push_back({ logPath, kTextFilter });
        logData(QStringLiteral("before the crash"));
        leaveOrphanJournal();
        // One answer is enough: the log was saved, so closing the old window asks nothing and the
        // answer goes to the recovery question.
        dialogs.askAnswers = { 0 }; // Recover
        openWindow();
        ASSERT_TRUE(window->state().blnLogOpen);
        EXPECT_TRUE(logWindow()->isVisible());
        // Loading a track normally closes the log. This one is the track the recovered log belongs
        // to, so the log must stay open.
        loadTrack(track);
        EXPECT_TRUE(window->state().blnLogOpen);
        logData(QStringLiteral("after the crash"));
        // The new line must follow the recovered one directly, in the same file and without a
        // second header.
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("before the crash\n   1        0      1  after the crash\n")))
            << read(logPath).toStdString();
        // The export holds both memos, so recovery brings back the logged entries as well as the
        // text.
        EXPECT_EQ(exportedMemos(), (QStringList { "before the crash", "after the crash" }));

        // A different track closes the recovered log, as it would any other.
        loadTrack(writeFile(QStringLiteral("other.DAT"), trackOf(10)));
        EXPECT_FALSE(window->state().blnLogOpen);
    }

} // namespace
} // namespace rira::test
