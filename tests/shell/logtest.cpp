// Scoring fixations into the log through the window, and never losing a logged line.
#include "logfixture.h"

#include "log/logdocument.h"
#include "shell/logwindow.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>

namespace rira::test {
namespace {

    // One arg() call fills %1 and %2 together, so a path that itself contains "%1" or "%2" is not
    // substituted again. Tests that open no video pass an empty string for the first, which leaves
    // the space after "Video File:" in the expected text.
    const QString kHeader = QStringLiteral("Fixation-Log\nVideo File: %1\nData File:  %2\n\n"
                                           "sign fix   dist  video   data  memo\n"
                                           "---- ---   ----  -----   ----  ----\n");

    // Each test starts after prepareLog(500) and works through the window's own boxes and buttons.
    // Results are compared in the document in memory, in the file on disk and in the count of save
    // dialogs, so a line that is shown but not written, or one question too many, fails a test.
    class Log : public LogWindowTest {
    protected:
        void SetUp() override
        {
            LogWindowTest::SetUp();
            prepareLog(500);
        }
    };

    TEST_F(Log, FirstLogDataWritesHeaderAndLineSavesOnceAndShows)
    {
        // Queued before the click, because the first Log Data asks for the file name while it is
        // still running.
        answerSave(logPath);
        chooseSignPost(QStringLiteral("04 - State"));
        type("txtFixation", QStringLiteral("3"));
        box("txtDistance")->setText(QStringLiteral("0243.61 m"));
        player.report(1234);
        type("txtDataLine", QStringLiteral("412"));
        logData(QStringLiteral("glance at sign"));

        EXPECT_EQ(dialogs.count(QStringLiteral("save")), 1);
        EXPECT_TRUE(window->state().blnLogOpen);
        EXPECT_TRUE(button("cmdSaveDataLog")->isEnabled());
        ASSERT_NE(log(), nullptr);
        EXPECT_TRUE(logWindow()->isVisible());
        // The whole file is compared, so nothing may stand between the header and the line, or
        // after it. Of "04 - State" only the code "04" is logged, and the distance loses its unit.
        EXPECT_EQ(read(logPath), kHeader.arg(QString(), track) + QStringLiteral("04   3  0243.61   1234    412  glance at sign\n"));
        // Logging leaves the boxes as they were: fixation 3 stays 3, so moving on to the next
        // fixation is a separate step.
        EXPECT_EQ(text("txtFixation"), QStringLiteral("3"));
        EXPECT_EQ(text("txtMemo"), QStringLiteral("glance at sign"));
    }

    TEST_F(Log, LaterLogDataAddsExactlyOneLineAndSavesItWithoutAsking)
    {
        answerSave(logPath);
        logData(QStringLiteral("first"));
        logData(QStringLiteral("second"));
        EXPECT_EQ(dialogs.count(QStringLiteral("save")), 1);
        EXPECT_TRUE(documentText().endsWith(QStringLiteral("first\n   1        0      1  second\n")))
            << documentText().toStdString();
        // On disk before the click returned, no Save Log needed.
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("first\n   1        0      1  second\n")));
        // The log has its file by now, so Save Log must write there without a second dialog.
        click("cmdSaveDataLog");
        EXPECT_EQ(dialogs.count(QStringLiteral("save")), 1);
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  second\n")));
    }

    TEST_F(Log, LineColumnsFollowTheFieldTexts)
    {
        answerSave(logPath);
        struct Case {
            const char* sign; // "" = none chosen
            const char* fixation;
            const char* distance;
            int frame;
            const char* line;
            const char* expected;
        };
        // Fixation is right-aligned to two characters, video frame and data line to five, each
        // after two spaces; longer numbers push the rest to the right instead of being cut, as 123
        // and 123456 do. Sign and distance are not padded when empty, so later columns move left.
        // The distance keeps its first seven characters without rounding: "12345.68 m" becomes
        // 12345.6, not 12345.7.
        const Case cases[] = {
            { "", "1", "0243.61 m", 5, "7", "   1  0243.61      5      7  m" },
            { "01 - S7", "10", "", 98765, "1", "01  10    98765      1  m" },
            { "01 - S7", "123", "12345.68 m", 123456, "500", "01  123  12345.6  123456    500  m" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expected);
            // An empty sign leaves the present choice alone rather than clearing it, so the case
            // without a sign has to come before those that choose one.
            if (*c.sign)
                chooseSignPost(QString::fromLatin1(c.sign));
            type("txtFixation", QString::fromLatin1(c.fixation));
            box("txtDistance")->setText(QString::fromLatin1(c.distance));
            player.report(c.frame);
            type("txtDataLine", QString::fromLatin1(c.line));
            logData(QStringLiteral("m"));
            // All cases go into one log, so only its end, the line just added, is compared.
            EXPECT_TRUE(documentText().endsWith(QString::fromLatin1(c.expected) + QLatin1Char('\n'))) << documentText().toStdString();
        }
    }

    TEST_F(Log, FixationButtons)
    {
        struct Case {
            const char* from;
            const char* button;
            const char* to;
        };
        // Next adds one but gives at most 10, so 15 falls back to 10; it has no lower limit, so -3
        // becomes -2. Back subtracts one but gives at least 1, so 15 becomes 14 and 0 becomes 1.
        // The values -32768 and 32767 are the ends of the signed 16-bit range: a step beyond them
        // must end at the limit, not wrap round to the other sign.
        const Case cases[] = { { "1", "cmdFixationBack", "1" }, { "10", "cmdFixationNext", "10" },
            { "15", "cmdFixationBack", "14" }, { "15", "cmdFixationNext", "10" }, { "0", "cmdFixationBack", "1" },
            { "0", "cmdFixationNext", "1" }, { "-3", "cmdFixationNext", "-2" }, { "-32768", "cmdFixationBack", "1" },
            { "32767", "cmdFixationNext", "10" }, { "4", "cmdFixationNext", "5" } };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.from) + " " + c.button);
            type("txtFixation", QString::fromLatin1(c.from));
            click(c.button);
            EXPECT_EQ(text("txtFixation"), QString::fromLatin1(c.to));
        }
        // Text that is not a number is left for the analyst to correct, and the status bar names
        // the box.
        type("txtFixation", QStringLiteral("x"));
        click("cmdFixationNext");
        EXPECT_EQ(text("txtFixation"), QStringLiteral("x"));
        EXPECT_TRUE(status().contains(QStringLiteral("Fixation")));
    }

    TEST_F(Log, TrackLoadSavesAndClosesTheLogAndTheNextStartsANewOne)
    {
        answerSave(logPath);
        logData(QStringLiteral("one"));
        logData(QStringLiteral("two"));
        const QString next = writeFile(QStringLiteral("next.DAT"), trackOf(20));
        // No save answer is queued for this step: the log already has a file, so closing it needs
        // no dialog.
        loadTrack(next);
        EXPECT_FALSE(window->state().blnLogOpen);
        EXPECT_EQ(window->state().objLogApp, nullptr);
        // The button stays enabled with no log open; SaveLogWithNoLogSaysSo covers what a click
        // does then.
        EXPECT_TRUE(button("cmdSaveDataLog")->isEnabled());
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  one\n   1        0      1  two\n"))) << read(logPath).toStdString();

        const QString second = dir.filePath(QStringLiteral("second.txt"));
        answerSave(second);
        logData(QStringLiteral("three"));
        // Comparing the whole file shows that the new log has its own header, naming the new
        // track, and carries over neither "one" nor "two".
        EXPECT_EQ(read(second), kHeader.arg(QString(), next) + QStringLiteral("   1        0      1  three\n"));
    }

    TEST_F(Log, OpenDocumentChosenAtTheFirstSaveIsKeptForLaterSaves)
    {
        // The name is given without an extension. The file type chosen in the dialog decides the
        // format and adds ".odt".
        const QString odt = dir.filePath(QStringLiteral("fixations"));
        answerSave(odt, QStringLiteral("OpenDocument text (*.odt)"));
        logData(QStringLiteral("one"));
        logData(QStringLiteral("two"));
        click("cmdSaveDataLog");
        EXPECT_EQ(dialogs.count(QStringLiteral("save")), 1);
        QFile file(odt + QStringLiteral(".odt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("PK"));
        // An OpenDocument file is a ZIP archive whose first entry must be "mimetype", stored
        // uncompressed. The ZIP local header takes 30 bytes, so the 8-character entry name starts
        // at byte 30 and, with no extra field, the 39-character type at byte 38. Compressing that
        // entry or writing another one first would break both checks.
        EXPECT_EQ(bytes.mid(30, 8), QByteArray("mimetype"));
        EXPECT_EQ(bytes.mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));
    }

    TEST_F(Log, SaveLogWithNoLogSaysSo)
    {
        answerSave(logPath);
        logData();
        loadTrack(writeFile(QStringLiteral("next.DAT"), trackOf(20)));
        // Counted after the track load has closed the log, so that a dialog opened by the click
        // alone would show as a difference.
        const int saves = dialogs.count(QStringLiteral("save"));
        click("cmdSaveDataLog");
        EXPECT_EQ(dialogs.count(QStringLiteral("save")), saves);
        EXPECT_TRUE(status().startsWith(QStringLiteral("No fixation log is open")));
    }

    TEST_F(Log, ClosingTheWindowClosesTheVideoThenSavesTheLog)
    {
        dialogs.openAnswers.push_back(writeFile(QStringLiteral("v.MPG"), "v"));
        click("cmdVideo");
        answerSave(logPath);
        logData(QStringLiteral("one"));
        logData(QStringLiteral("unsaved"));
        window->close();
        // Nothing may be asked of the player once the video is closed.
        EXPECT_EQ(player.calls.last(), QStringLiteral("CloseVideo"));
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  unsaved\n")));
        EXPECT_FALSE(window->state().blnLogOpen);
    }

    TEST_F(Log, ExitSavesTheLogLikeTheCloseBox)
    {
        answerSave(logPath);
        logData(QStringLiteral("one"));
        logData(QStringLiteral("unsaved"));
        window->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  unsaved\n")));
    }

    TEST_F(Log, FailedSaveKeepsEveryLineAndAsksBeforeDroppingAny)
    {
        // A folder that cannot hold the file: its parent is a plain file.
        const QString blocker = writeFile(QStringLiteral("blocker"), "x");
        answerSave(blocker + QStringLiteral("/log.txt"));
        logData(QStringLiteral("one"));
        ASSERT_TRUE(window->state().blnLogOpen);
        const auto* message = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text.contains(QStringLiteral("could not be saved")));
        logData(QStringLiteral("two"));
        EXPECT_TRUE(documentText().endsWith(QStringLiteral("  two\n")));

        // Closing: the log has no file yet, so its save asks where; that place fails too, and the
        // analyst is asked before anything is dropped and saves elsewhere.
        answerSave(blocker + QStringLiteral("/log.txt"));
        // Closing uses up the answers in turn: the first save answer fails, answer 0 to the
        // question chooses to save again, and the second save answer supplies a place that works.
        // The single question counted below shows that the successful save ends the exchange.
        dialogs.askAnswers.push_back(0);
        answerSave(logPath);
        window->close();
        EXPECT_EQ(dialogs.count(QStringLiteral("ask")), 1);
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  one\n   1        0      1  two\n"))) << read(logPath).toStdString();
    }

    TEST_F(Log, CancelledFirstSaveKeepsTheLogOpenForSaveLog)
    {
        // An empty path stands for a cancelled dialog. The log then stays open without a file, so
        // the later Save Log asks for a place and takes the second answer.
        answerSave(QString());
        logData(QStringLiteral("one"));
        EXPECT_TRUE(window->state().blnLogOpen);
        EXPECT_TRUE(status().contains(QStringLiteral("not saved")));
        answerSave(logPath);
        click("cmdSaveDataLog");
        EXPECT_TRUE(read(logPath).endsWith(QStringLiteral("  one\n")));
    }

    TEST_F(Log, ClosingTheLogWindowHidesItAndTheMenuShowsItAgain)
    {
        answerSave(logPath);
        logData(QStringLiteral("one"));
        // The pointer is kept across close(), so the test relies on the window being hidden and
        // not deleted. Logging goes on into the same document, and the menu item must bring back
        // this same window.
        LogWindow* shown = logWindow();
        ASSERT_TRUE(shown->isVisible());
        shown->close();
        EXPECT_FALSE(shown->isVisible());
        EXPECT_TRUE(window->state().blnLogOpen);
        logData(QStringLiteral("two"));
        EXPECT_TRUE(documentText().endsWith(QStringLiteral("  two\n")));
        window->findChild<QAction*>(QStringLiteral("mnuShowLog"))->trigger();
        EXPECT_TRUE(shown->isVisible());
    }

} // namespace
} // namespace rira::test
