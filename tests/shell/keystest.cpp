// Scoring from the keyboard: every key through real key events, with the focus on the picture, on a
// button and in a text box, against what its button does.
#include "windowfixture.h"

#include "log/logdocument.h"
#include "shell/logwindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

namespace rira::test {
namespace {

    // Fixture for keyboard scoring. SetUp writes a small video and a ten-record track, and observe
    // turns a whole window state into one text. A test runs observe once with a click and once
    // with a key press, and equal texts mean the same effect. The helpers build on each other:
    // observe opens a window, activates it and calls prepare, and the act it is given mostly goes
    // through click or press.
    class Keys : public WindowTest {
    protected:
        QString video;
        QString track;

        void SetUp() override
        {
            WindowTest::SetUp();
            // The length is passed because the first byte is zero. Built from a plain C string,
            // the array would end there and the file would be empty.
            video = writeFile(QStringLiteral("drive.MPG"), QByteArray("\0\0\1\xba", 4));
            track = writeFile(QStringLiteral("drive.DAT"), trackOf(10));
            activate();
        }
        // Focus checks need an active window, as QApplication::focusWidget looks at the active
        // one. A failed ASSERT here leaves this helper, not the test that called it, so the next
        // focus check in press is likely to fail as well.
        void activate()
        {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        // Opens the test video through the button. The length and the file name have to be in
        // place before the click, because the dialog takes its queued answer during it. Frames
        // count from 0, so 600 frames end at frame 599.
        void openVideo(int frames)
        {
            player.length = frames;
            dialogs.openAnswers.push_back(video);
            click("cmdVideo");
        }
        // A video at frame 40, the track on record 3, a sign post chosen, a log open with one line,
        // and search values typed.
        void prepare()
        {
            // The order matters. The record buttons are off until a track is loaded, and the log
            // line takes its frame, record, sign post and memo from what is set before
            // cmdRecordData. A load starts on record 1, so the two clicks on cmdNextData reach
            // record 3.
            openVideo(600);
            player.report(40);
            loadTrack(track);
            click("cmdNextData");
            click("cmdNextData");
            chooseSignPost(QStringLiteral("04 - State"));
            // The first line logged asks where to keep the log, so the answer waits here before
            // cmdRecordData is clicked.
            dialogs.saveAnswers.push_back(
                { dir.filePath(QStringLiteral("log.txt")), QStringLiteral("Plain text (*.txt)") });
            // The memo still holds "m" after the line is logged. EveryKey counts on that when it
            // expects "m" plus the typed character.
            type("txtMemo", QStringLiteral("m"));
            click("cmdRecordData");
            // Values the searches and the fixation steps can move from.
            type("txtFixation", QStringLiteral("5"));
            type("txtLatitude", QStringLiteral("4447.00500"));
            type("txtLongitude", QStringLiteral("9255.00600"));
            type("txtGPSTime", QStringLiteral("12:00:0007"));
            // Drops messages left by the preparation, so that the status line in observe's text
            // comes from the act.
            window->statusBar()->clearMessage();
            activate();
        }
        // Puts the focus on the named control and sends the key there. A control that is disabled,
        // or in an inactive window, does not get the focus, and the ASSERT then stops press before
        // a key goes to the wrong place. It leaves press alone; the calling test goes on.
        void press(const char* focus, QKeyCombination key)
        {
            QWidget* w = control(focus);
            w->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), w);
            QTest::keyClick(w, key.key(), key.keyboardModifiers());
        }
        // Everything a command can change, as one text: the player's calls, every box, the two
        // changing captions, the dialogs shown, the log and the status line.
        std::string observe(const std::function<void()>& act, const char* except = nullptr)
        {
            // Each run begins with a newly opened and prepared window, so two returned texts can
            // differ only through their acts. That is what makes comparing them meaningful.
            openWindow();
            activate();
            prepare();
            // The player's calls and the dialogs pile up over the whole test. Marks taken after
            // prepare keep the preparation and earlier runs out of the text.
            const qsizetype calls = player.calls.size();
            const std::size_t shown = dialogs.shown.size();
            act();
            QStringList out;
            out << QStringLiteral("calls: ") + player.calls.mid(calls).join(QStringLiteral(" | "));
            // Boxes without a name, such as those Qt creates inside other widgets, are skipped.
            // With except left null the Latin-1 string is empty, which no named box equals, so
            // none is left out.
            for (QLineEdit* b : window->findChildren<QLineEdit*>()) {
                if (!b->objectName().isEmpty() && b->objectName() != QLatin1String(except))
                    out << b->objectName() + QStringLiteral(": ") + b->text();
            }
            out << QStringLiteral("cmdPause: ") + button("cmdPause")->text();
            out << QStringLiteral("cmdSyncData: ") + button("cmdSyncData")->text();
            for (std::size_t i = shown; i < dialogs.shown.size(); ++i)
                out << QStringLiteral("dialog: ") + dialogs.shown[i].kind + QStringLiteral(" ")
                        + dialogs.shown[i].caption;
            // The pointer is null while no log is open. The text is then empty and "log saved"
            // reads 0, the same figure as for a log with unsaved changes; 1 needs a log that is
            // unmodified.
            const LogDocument* log = window->state().objLogApp;
            out << QStringLiteral("log: ") + (log ? log->plainText() : QString());
            out << QStringLiteral("log saved: ") + QString::number(log && !log->isModified());
            out << QStringLiteral("status: ") + status();
            // A std::string with one item per line lets GoogleTest print a failed comparison as a
            // readable difference.
            return out.join(QLatin1Char('\n')).toStdString();
        }
    };

    // One row of the key table: a key, the button it stands for, and whether a text box keeps the
    // key for itself. The name serves as the test's name and must be unique among the rows.
    struct KeyCase {
        const char* name;
        QKeyCombination key;
        const char* button; // what the key does
        bool plain; // acts outside text boxes only
    };

    // Two tests read this table: EveryKey compares key and button, and the shortcuts window test
    // looks for a listed row. Names beginning with "Keypad" are skipped by the second one.
    // Ctrl+Enter carries KeypadModifier because Qt reports the keypad's Enter that way.
    const KeyCase kKeyCases[] = {
        { "Space", QKeyCombination(Qt::Key_Space), "cmdPlay", true },
        { "Ctrl+Space", QKeyCombination(Qt::ControlModifier, Qt::Key_Space), "cmdPlay", false },
        { "Left", QKeyCombination(Qt::Key_Left), "cmdFrameBack", true },
        { "Right", QKeyCombination(Qt::Key_Right), "cmdFrameForward", true },
        { "Ctrl+Left", QKeyCombination(Qt::ControlModifier, Qt::Key_Left), "cmdFrameBack", false },
        { "Ctrl+Right", QKeyCombination(Qt::ControlModifier, Qt::Key_Right), "cmdFrameForward", false },
        { "PageUp", QKeyCombination(Qt::Key_PageUp), "cmdBackData", false },
        { "PageDown", QKeyCombination(Qt::Key_PageDown), "cmdNextData", false },
        { "Ctrl+Return", QKeyCombination(Qt::ControlModifier, Qt::Key_Return), "cmdRecordData", false },
        { "Ctrl+Enter", QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter),
            "cmdRecordData", false },
        { "Plus", QKeyCombination(Qt::Key_Plus), "cmdFixationNext", true },
        { "Minus", QKeyCombination(Qt::Key_Minus), "cmdFixationBack", true },
        { "KeypadPlus", QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus), "cmdFixationNext", true },
        { "KeypadMinus", QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus), "cmdFixationBack", true },
        { "Ctrl+S", QKeyCombination(Qt::ControlModifier, Qt::Key_S), "cmdSaveDataLog", false },
        { "Ctrl+O", QKeyCombination(Qt::ControlModifier, Qt::Key_O), "cmdVideo", false },
        { "Ctrl+L", QKeyCombination(Qt::ControlModifier, Qt::Key_L), "cmdLoadData", false },
        { "F9", QKeyCombination(Qt::Key_F9), "cmdSyncData", false },
        { "Ctrl+D", QKeyCombination(Qt::ControlModifier, Qt::Key_D), "cmdDistance", false },
        { "Ctrl+Shift+A", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A), "cmdLatSearch",
            false },
        { "Ctrl+Shift+O", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O),
            "cmdLongSearch", false },
        { "Ctrl+Shift+T", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T),
            "cmdTimeSearch", false },
        { "Ctrl+U", QKeyCombination(Qt::ControlModifier, Qt::Key_U), "cmdUpdateStart", false },
    };

    // GoogleTest finds this function through the namespace of KeyCase, so it has to stay beside
    // the struct. Without it a failing case would be printed as raw bytes.
    void PrintTo(const KeyCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class EveryKey : public Keys, public ::testing::WithParamInterface<KeyCase> { };

    // The click's text is the yardstick, and the key must reproduce it from the picture and from a
    // focused button. After that the cases split: Ctrl+D has to give the same text from the memo
    // box too, while Space has to give the text of a run in which nothing was done.
    TEST_P(EveryKey, DoesWhatItsButtonDoesAndLeavesTextBoxesTheirPlainKeys)
    {
        const KeyCase& c = GetParam();
        const std::string byButton = observe([&] { click(c.button); });
        // The idle run leaves out txtMemo, because a plain key is allowed to change that box. It
        // is compared with inBox, which leaves out the same box.
        const std::string nothing = observe([] {}, "txtMemo");
        // Guards against an empty comparison: if the click changed nothing, a dead key would match
        // it and pass. The idle run here includes txtMemo, as byButton does.
        ASSERT_NE(byButton, observe([] {})) << "the button changes something";

        EXPECT_EQ(observe([&] { press("Picture1", c.key); }), byButton) << "focus on the picture";
        // On a button the key is the command's, never a press of the focused button.
        EXPECT_EQ(observe([&] { press("cmdLoadData", c.key); }), byButton) << "focus on a button";

        if (!c.plain) {
            // No box is left out here, so a key that ran its command but also typed into the memo
            // would fail.
            EXPECT_EQ(observe([&] { press("txtMemo", c.key); }), byButton) << "focus in a text box";
            return;
        }
        // In a text box the key keeps its meaning there: it types or moves the cursor, and nothing
        // else happens.
        QString memo;
        // No cursor stands at -1, so the check for 0 below cannot pass unless the act has stored a
        // real position.
        int cursor = -1;
        const std::string inBox = observe(
            [&] {
                press("txtMemo", c.key);
                memo = text("txtMemo");
                cursor = box("txtMemo")->cursorPosition();
            },
            "txtMemo");
        EXPECT_EQ(inBox, nothing) << "focus in a text box";
        // The keypad rows have the same key codes as the main ones, so KeypadPlus also expects
        // "m+". Left and Right end up with "-" here, but the checks below do not use it for them.
        const QString typed = c.key.key() == Qt::Key_Space ? QStringLiteral(" ")
            : c.key.key() == Qt::Key_Plus                  ? QStringLiteral("+")
                                                           : QStringLiteral("-");
        // The cursor stands after "m", at position 1, so Left brings it to 0. Right has nowhere to
        // go from there, and the comparison with the idle run is its whole check.
        if (c.key.key() == Qt::Key_Left) {
            EXPECT_EQ(cursor, 0);
        } else if (c.key.key() != Qt::Key_Right) {
            EXPECT_EQ(memo, QStringLiteral("m") + typed);
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        Table, EveryKey, ::testing::ValuesIn(kKeyCases), [](const ::testing::TestParamInfo<KeyCase>& info) {
            // GoogleTest accepts letters, digits and underscores in these names, so "Ctrl+Shift+A"
            // becomes "Ctrl_Shift_A". Two rows that end up with the same name would be rejected.
            std::string name = info.param.name;
            std::replace(name.begin(), name.end(), '+', '_');
            return name;
        });

    // One key walks through three states: play from the start frame 30, pause at the reported
    // frame 75, then continue from 75 and not from 30. The last step uses Ctrl+Space, since plain
    // Space in the memo box would type a blank.
    TEST_F(Keys, PlayPauseKeyDoesWhatTheButtonsWouldDoNext)
    {
        openVideo(600);
        type("txtFrameStart", QStringLiteral("30"));
        press("Picture1", QKeyCombination(Qt::Key_Space));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 30 600").arg(video));
        player.report(75);
        press("Picture1", QKeyCombination(Qt::Key_Space));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PauseVideo"));
        EXPECT_EQ(button("cmdPause")->text(), QStringLiteral("Continue"));
        press("txtMemo", QKeyCombination(Qt::ControlModifier, Qt::Key_Space));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 75 600").arg(video));
        EXPECT_EQ(button("cmdPause")->text(), QStringLiteral("Pause"));
    }

    TEST_F(Keys, KeyOfADisabledButtonDoesNothingAndPressesNothingElse)
    {
        // No track: the record and log buttons are off. The list would take Page Down itself.
        auto* list = control<QComboBox>("lstSignPost");
        // Both commands are off without a track. A combo box handles Page Down itself, so the
        // index staying at -1 shows that the key was held back rather than passed on to the list.
        press("lstSignPost", QKeyCombination(Qt::Key_PageDown));
        press("lstSignPost", QKeyCombination(Qt::ControlModifier, Qt::Key_Return));
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("mnuNextData"))->isEnabled());
        EXPECT_FALSE(window->state().blnLogOpen);
        EXPECT_TRUE(dialogs.shown.empty());

        // No video for a while: Play and Pause go off, and Space on a focused button presses nothing.
        window->findChild<QTimer*>(QStringLiteral("Timer1"))->start(1);
        // The button goes off from the timer, so the wait has to keep the event loop running until
        // it has fired.
        QTRY_VERIFY(!button("cmdPlay")->isEnabled());
        EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("mnuPlayPause"))->isEnabled());
        const qsizetype calls = player.calls.size();
        // Qt presses a focused push button on Space. With Play off the key must still be
        // swallowed, or cmdLoadData would open its file dialog; the empty dialog list shows that
        // it did not.
        press("cmdLoadData", QKeyCombination(Qt::Key_Space));
        EXPECT_EQ(player.calls.size(), calls);
        EXPECT_TRUE(dialogs.shown.empty());

        // Turned on with the button.
        loadTrack(track);
        EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("mnuNextData"))->isEnabled());
        // The same key that did nothing before the load now moves from record 1 to record 2, so
        // the action was switched on together with its button.
        press("Picture1", QKeyCombination(Qt::Key_PageDown));
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("2"));
    }

    // Back steps count from where the earlier steps lead, not from the last reported frame,
    // because reports arrive later than key presses. Five steps from 40 therefore ask for 39, 38,
    // 37, 36 and 35 instead of 39 five times.
    TEST_F(Keys, QuickBackStepsAddUpWithinOneReportInterval)
    {
        openVideo(600);
        player.report(40);
        const qsizetype before = player.calls.size();
        // Held Left: five steps before the next report, by button and by key.
        click("cmdFrameBack");
        click("cmdFrameBack");
        press("Picture1", QKeyCombination(Qt::Key_Left));
        press("Picture1", QKeyCombination(Qt::ControlModifier, Qt::Key_Left));
        press("Picture1", QKeyCombination(Qt::Key_Left));
        QStringList expected;
        // A back step shows one frame by playing a range whose start and end are the same, hence
        // the repeated %2.
        for (int n = 39; n >= 35; --n)
            expected << QStringLiteral("PlayFrames %1 %2 %2").arg(video).arg(n);
        EXPECT_EQ(player.calls.mid(before), expected);

        // A report of a frame passed on the way changes nothing; the next step still counts on.
        player.report(37);
        // The count stands at 35, so this step goes to 34. Counting from the report of 37 would
        // give 36.
        press("Picture1", QKeyCombination(Qt::Key_Left));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 34 34").arg(video));
        // Forward and back again before any report: back where the steps were.
        press("Picture1", QKeyCombination(Qt::Key_Right));
        // Forward steps reach the player as StepVideo, without a frame number, yet they have to
        // move the count too: 34 + 1 + 1 - 1 = 35.
        press("Picture1", QKeyCombination(Qt::Key_Right));
        press("Picture1", QKeyCombination(Qt::Key_Left));
        EXPECT_EQ(player.calls.mid(player.calls.size() - 3),
            (QStringList { QStringLiteral("StepVideo"), QStringLiteral("StepVideo"),
                QStringLiteral("PlayFrames %1 35 35").arg(video) }));
        // Reached: the report and the count agree; a report elsewhere (playback) is the new base.
        player.report(35);
        press("Picture1", QKeyCombination(Qt::Key_Left));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 34 34").arg(video));
        // 200 is not on the way to the frame last asked for, 34, so it replaces the count and the
        // next step asks for 199. The earlier report of 37 lay between 40 and 35 and was passed
        // over.
        player.report(200);
        press("Picture1", QKeyCombination(Qt::Key_Left));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 199 199").arg(video));
    }

    TEST_F(Keys, TenFrameStepsAreClampedToTheVideo)
    {
        openVideo(600);
        struct Step {
            int shown;
            QKeyCombination key;
            int expected;
        };
        // The first two rows are plain sums. The others run over an end: 4 - 10 = -6 becomes 0,
        // and 595 + 10 = 605 becomes 599, the last of 600 frames.
        const Step steps[] = {
            { 40, QKeyCombination(Qt::ShiftModifier, Qt::Key_Left), 30 },
            { 40, QKeyCombination(Qt::ShiftModifier, Qt::Key_Right), 50 },
            { 4, QKeyCombination(Qt::ShiftModifier, Qt::Key_Left), 0 },
            { 595, QKeyCombination(Qt::ShiftModifier, Qt::Key_Right), 599 },
        };
        for (const Step& s : steps) {
            player.report(s.shown);
            player.report(s.shown);
            press("cmdUpdateStart", s.key);
            EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 %2 %2").arg(video).arg(s.expected));
            // Reporting the target completes the step, so that the next row does not start with
            // one still pending.
            player.report(s.expected);
        }
        // In a text box Shift+Left selects, as it does there.
        type("txtMemo", QStringLiteral("ab"));
        const qsizetype calls = player.calls.size();
        press("txtMemo", QKeyCombination(Qt::ShiftModifier, Qt::Key_Left));
        EXPECT_EQ(player.calls.size(), calls);
        EXPECT_EQ(box("txtMemo")->selectedText(), QStringLiteral("b"));
    }

    TEST_F(Keys, EscapeInAnyTextBoxGoesToThePictureAndReturnInMemoLogs)
    {
        // No video or track is loaded yet, so Escape has to work in these boxes whatever is open.
        for (const char* name : { "txtMemo", "txtDataLine", "txtCurrentFrame" }) {
            SCOPED_TRACE(name);
            press(name, QKeyCombination(Qt::Key_Escape));
            EXPECT_EQ(QApplication::focusWidget(), control("Picture1"));
        }
        loadTrack(track);
        dialogs.saveAnswers.push_back(
            { dir.filePath(QStringLiteral("log.txt")), QStringLiteral("Plain text (*.txt)") });
        type("txtMemo", QStringLiteral("looked left"));
        activate();
        // Return without Ctrl logs from the memo box. The log is not open yet, so this also uses
        // up the queued file name.
        press("txtMemo", QKeyCombination(Qt::Key_Return));
        ASSERT_TRUE(window->state().blnLogOpen);
        EXPECT_TRUE(window->state().objLogApp->plainText().contains(QStringLiteral("looked left")));
    }

    TEST_F(Keys, SignTypedWithShiftInATextBoxIsTyped)
    {
        // "+" comes with Shift on many keyboards; in a box it is still a sign to type.
        type("txtMemo", QStringLiteral("a"));
        press("txtMemo", QKeyCombination(Qt::ShiftModifier, Qt::Key_Plus));
        EXPECT_EQ(text("txtMemo"), QStringLiteral("a+"));
        // Plus is also the key for the next fixation. The number staying at 1 shows that the sign
        // was typed and the command did not run.
        EXPECT_EQ(text("txtFixation"), QStringLiteral("1"));
    }

    TEST_F(Keys, EveryButtonTooltipNamesItsKeys)
    {
        const std::pair<const char*, QStringList> expected[] = {
            { "cmdFrameBack",
                { QStringLiteral("Left"), QStringLiteral("Ctrl+Left"), QStringLiteral("Shift+Left") } },
            { "cmdPlay", { QStringLiteral("Space"), QStringLiteral("Ctrl+Space") } },
            { "cmdRecordData", { QStringLiteral("Ctrl+Return"), QStringLiteral("Return in the Memo box") } },
            { "cmdSyncData", { QStringLiteral("F9") } },
            { "cmdVideo", { QStringLiteral("Ctrl+O") } },
        };
        for (const auto& [name, keys] : expected) {
            SCOPED_TRACE(name);
            for (const QString& k : keys)
                EXPECT_TRUE(button(name)->toolTip().contains(k)) << button(name)->toolTip().toStdString();
        }
        EXPECT_TRUE(button("cmdFrameBack")->toolTip().startsWith(QStringLiteral("One frame back")));
        // Goes through the window's push buttons instead of a list of names, so a "cmd" button
        // added later without a bracketed part in its tooltip fails here.
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b->objectName().startsWith(QLatin1String("cmd"))) {
                EXPECT_TRUE(b->toolTip().contains(QLatin1Char('('))) << b->objectName().toStdString();
            }
        }
    }

    // Adds the Go to Frame prompt to the fixture. The answer is queued before Ctrl+G because the
    // prompt takes it while the key is being handled, and the key is pressed in a text box, where
    // it must work too.
    class GoToFrame : public Keys {
    protected:
        void go(const QString& typed)
        {
            dialogs.textAnswers.push_back(typed);
            press("txtMemo", QKeyCombination(Qt::ControlModifier, Qt::Key_G));
        }
    };

    TEST_F(GoToFrame, TakesAFrameNumberOrATimeAndShowsThatFrame)
    {
        openVideo(2000); // 29.97 frames a second: frame 1234 is at 41.1747 s
        player.report(17);
        struct Case {
            const char* typed;
            int frame; // -1: refused
        };
        // A time picks the frame on show at that moment: 60 s x 29.97 = 1798.2 gives 1798. A frame
        // that begins within the typed millisecond counts as reached, so 41.174 finds 1234 and
        // 41.173 finds 1233. A time past the end gives the last frame, 1999, but a frame number
        // past it is refused. A number with a decimal point and no colon is neither form.
        const Case cases[] = {
            { "123", 123 },
            { "  1999 ", 1999 },
            { "0", 0 },
            { "00:00:41.174", 1234 },
            { "00:00:41.173", 1233 },
            { "0:41.2", 1234 },
            { "00:01:00", 1798 },
            { "0:00:00.000", 0 },
            { "01:00:00", 1999 },
            { "2000", -1 },
            { "abc", -1 },
            { "12:61:00", -1 },
            { "-5", -1 },
            { "41.174", -1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            const qsizetype calls = player.calls.size();
            const int messages = dialogs.count(QStringLiteral("message"));
            go(QString::fromLatin1(c.typed));
            if (c.frame < 0) {
                EXPECT_EQ(player.calls.size(), calls);
                // An ASSERT, because the next line follows the pointer to the last message, and an
                // older message would otherwise pass for this one.
                ASSERT_EQ(dialogs.count(QStringLiteral("message")), messages + 1);
                EXPECT_TRUE(dialogs.last(QStringLiteral("message"))
                                ->text.startsWith(QStringLiteral("Go to Frame: ")));
            } else {
                EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 %2 %2").arg(video).arg(c.frame));
                // The player reports the frame as shown, which later prompts start from.
                player.report(c.frame);
            }
        }
        // The rows after "01:00:00" were refused, so the frame shown is still 1999. The record
        // keeps the prompt's starting text in its folder field.
        const auto* asked = dialogs.last(QStringLiteral("text"));
        EXPECT_EQ(asked->caption, QStringLiteral("Go to Frame"));
        EXPECT_EQ(asked->folder, QStringLiteral("1999")); // starts with the frame shown

        // Cancel: nothing.
        const qsizetype calls = player.calls.size();
        // An empty optional stands for Cancel, which differs from an empty text.
        dialogs.textAnswers.push_back(std::nullopt);
        press("Picture1", QKeyCombination(Qt::ControlModifier, Qt::Key_G));
        EXPECT_EQ(player.calls.size(), calls);
    }

    // The answer is the last frame whose own timestamp is not later than the time asked for: 0.519
    // s lies between 0.5 and 0.52 and gives frame 1, 1.999 s gives frame 2, and 9 s is past the
    // end and gives frame 3. A fixed frame rate would miss the first two.
    TEST_F(GoToFrame, TimeFollowsTheVideosOwnTimestamps)
    {
        // A late first frame and an uneven start.
        player.frameTimes = { 0.0, 0.5, 0.52, 2.0 };
        openVideo(4);
        go(QStringLiteral("00:00:00.519"));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 1 1").arg(video));
        go(QStringLiteral("00:00:01.999"));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 2 2").arg(video));
        go(QStringLiteral("00:00:09"));
        EXPECT_EQ(player.calls.last(), QStringLiteral("PlayFrames %1 3 3").arg(video));
    }

    // Without a video no prompt appears, and the reason goes to the status line instead of a
    // message box.
    TEST_F(GoToFrame, WithoutAVideoSaysSo)
    {
        press("Picture1", QKeyCombination(Qt::ControlModifier, Qt::Key_G));
        EXPECT_EQ(dialogs.count(QStringLiteral("text")), 0);
        EXPECT_TRUE(status().contains(QStringLiteral("No video")));
    }

    TEST_F(Keys, ShortcutsWindowListsEveryKeyOnTheMenusWhenItOpens)
    {
        // A command another part of the viewer adds later is listed too.
        auto* later = new QAction(QStringLiteral("Track &Map"), window.get());
        // The action joins the View menu after the window was built, so it can be listed only if
        // the table is read from the menus when F1 opens it.
        later->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
        window->findChild<QMenu*>(QStringLiteral("mnuView"))->addAction(later);

        press("txtMemo", QKeyCombination(Qt::Key_F1));
        auto* shown = window->findChild<QDialog*>(QStringLiteral("frmKeyboardShortcuts"));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        auto* table = shown->findChild<QTableWidget*>(QStringLiteral("tblShortcuts"));
        QStringList rows;
        // Joins the cells of a row into one text, as in "Ctrl+G | Go to Frame | Playback |
        // anywhere", so that a whole row can be checked at once.
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            rows << cells.join(QStringLiteral(" | "));
        }
        const QString all = rows.join(QLatin1Char('\n'));
        for (const KeyCase& c : kKeyCases) {
            // Without the keypad flag these two rows are the same keys as Plus and Minus, which
            // are checked already.
            if (QString::fromLatin1(c.name).startsWith(QLatin1String("Keypad")))
                continue;
            // The keypad flag is removed so that the text reads "Ctrl+Enter", the way the window
            // lists it.
            const QString key
                = QKeySequence(QKeyCombination(c.key.keyboardModifiers() & ~Qt::KeypadModifier, c.key.key()))
                      .toString(QKeySequence::NativeText);
            const QString where = c.plain ? QStringLiteral("outside a text box") : QStringLiteral("anywhere");
            // The separator belongs to the prefix: "Ctrl+S" alone would also match the row for
            // "Ctrl+Space".
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const QString& r) {
                return r.startsWith(key + QStringLiteral(" | ")) && r.endsWith(where);
            })) << key.toStdString();
        }
        // The "&" in the action's text marks its menu letter and must not show up in the list.
        EXPECT_TRUE(all.contains(QStringLiteral("Ctrl+M | Track Map | View | anywhere")));
        EXPECT_TRUE(
            all.contains(QStringLiteral("Shift+Left | Ten Frames Back | Playback | outside a text box")));
        EXPECT_TRUE(all.contains(QStringLiteral("Ctrl+G | Go to Frame | Playback | anywhere")));
        EXPECT_TRUE(all.contains(QStringLiteral("F1 | Keyboard Shortcuts | Help | anywhere")));
        // Escape belongs to no menu, so its menu cell is empty and two blanks stand between the
        // bars.
        EXPECT_TRUE(all.contains(QStringLiteral("Esc | Focus to the picture |  | in a text box")));
    }

    // End Fixation: Log Data's key with Shift, on the Edit menu, in F1 and in Log Data's tooltip; it acts
    // in a text box too, and says why when there is no line or no video.
    TEST_F(Keys, EndFixationHasItsKeyEverywhereItIsListedAndSaysWhyItCannotEnd)
    {
        // The test goes through both refusals in turn: first no line is logged, then a line exists
        // but no video is open. The wording of each is fixed, and after the second the log text
        // must be unchanged.
        const QKeyCombination end(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Return);
        press("Picture1", end);
        EXPECT_EQ(status(),
            QStringLiteral("End Fixation: no line is logged, so there is no fixation to end; nothing was changed."));
        loadTrack(track);
        dialogs.saveAnswers.push_back({ dir.filePath(QStringLiteral("log.txt")), QStringLiteral("Plain text (*.txt)") });
        activate();
        press("txtMemo", QKeyCombination(Qt::ControlModifier, Qt::Key_Return)); // no video open
        ASSERT_TRUE(window->state().blnLogOpen);
        const QString text = window->state().objLogApp->plainText();
        activate();
        press("txtMemo", end);
        EXPECT_EQ(status(),
            QStringLiteral("End Fixation: no video is open, so there is no frame for the end of fixation 1 (no sign "
                           "post); nothing was changed."));
        EXPECT_EQ(window->state().objLogApp->plainText(), text);

        auto* action = window->findChild<QAction*>(QStringLiteral("mnuEndFixation"));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(control<QMenu>("mnuEdit")->actions().contains(action));
        EXPECT_EQ(action->text(), QStringLiteral("&End Fixation"));
        EXPECT_TRUE(action->toolTip().contains(QStringLiteral("Ctrl+Shift+Return"))) << action->toolTip().toStdString();
        EXPECT_TRUE(button("cmdRecordData")->toolTip().contains(QStringLiteral("End Fixation: Ctrl+Shift+Return")))
            << button("cmdRecordData")->toolTip().toStdString();
        // No other command has its keys.
        for (const QAction* other : window->findChildren<QAction*>()) {
            if (other == action)
                continue;
            // Qt triggers neither of two active shortcuts that share a key sequence, so a clash
            // would silence both commands. The action carries more than one sequence, for Return
            // and for the keypad's Enter.
            for (const QKeySequence& k : action->shortcuts())
                EXPECT_FALSE(other->shortcuts().contains(k)) << other->objectName().toStdString();
        }

        press("Picture1", QKeyCombination(Qt::Key_F1));
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("tblShortcuts"));
        ASSERT_NE(table, nullptr);
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            rows << cells.join(QStringLiteral(" | "));
        }
        EXPECT_TRUE(rows.contains(QStringLiteral("Ctrl+Shift+Return | End Fixation | Edit | anywhere")))
            << rows.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(rows.contains(QStringLiteral("Ctrl+Shift+Enter | End Fixation | Edit | anywhere")));
    }

    // Scoring from the keyboard alone: the log window that the first Log Data shows leaves the keys
    // where they were, and the window's Ctrl keys for scoring act from the log window too, while its
    // plain keys edit its text.
    TEST_F(Keys, ScoringFromTheKeyboardGoesOnWhenTheLogWindowAppearsAndFromInsideIt)
    {
        openVideo(600);
        player.report(40);
        loadTrack(track);
        activate();
        control("Picture1")->setFocus();
        // A key as the keyboard sends it: to whatever has the focus.
        auto key = [](QKeyCombination k) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, k.key(), k.keyboardModifiers());
        };
        // Counts logged lines and gives 0 while no log exists, so it can be called before the
        // first one.
        auto logged = [this] { return window->state().objLogApp ? window->state().objLogApp->LoggedLineParagraphs().size() : 0U; };
        const QKeyCombination logData(Qt::ControlModifier, Qt::Key_Return);

        qsizetype calls = player.calls.size();
        key(QKeyCombination(Qt::Key_Right));
        EXPECT_GT(player.calls.size(), calls);
        // One answer serves the whole test: the first line opens the log, and later lines go to
        // the same one.
        dialogs.saveAnswers.push_back({ dir.filePath(QStringLiteral("log.txt")), QStringLiteral("Plain text (*.txt)") });
        key(logData);
        ASSERT_EQ(logged(), 1U);
        LogWindow* logWindow = nullptr;
        // Keeps the first match, since the cast gives null for top-level windows of other types.
        for (QWidget* w : QApplication::topLevelWidgets())
            logWindow = logWindow ? logWindow : qobject_cast<LogWindow*>(w);
        ASSERT_NE(logWindow, nullptr);
        EXPECT_TRUE(logWindow->isVisible());
        // Showing a window can change the active one through events still waiting. They are
        // handled first, so that the check sees the final state.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), window.get());
        calls = player.calls.size();
        key(QKeyCombination(Qt::Key_Right));
        EXPECT_GT(player.calls.size(), calls);
        key(logData);
        EXPECT_EQ(logged(), 2U);

        // The analyst goes to the log window and types a note there.
        logWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(logWindow));
        QPlainTextEdit* editor = logWindow->editor();
        editor->setFocus();
        // Typing at the very end lets the endsWith check below find the note as the last text.
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QTest::keyClick(editor, Qt::Key_Left); // a plain key moves in the text, not the video
        EXPECT_TRUE(editor->toPlainText().endsWith(QStringLiteral("ab")));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(logged(), 3U);
        // The log window's undo takes back the line just logged, 3 to 2, and redo restores it. The
        // note "ab" typed before it has to survive both.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(logged(), 2U);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(logged(), 3U);
        EXPECT_TRUE(editor->toPlainText().contains(QStringLiteral("ab")));
        const QString typed = editor->toPlainText();
        // Ending a fixation is reported on the status line and leaves the text in the editor as it
        // was.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier); // End Fixation
        EXPECT_TRUE(status().startsWith(QStringLiteral("End Fixation: "))) << status().toStdString();
        EXPECT_TRUE(status().contains(QStringLiteral(" ends at frame "))) << status().toStdString();
        EXPECT_EQ(editor->toPlainText(), typed);
        // Clears the End Fixation message, so that the next check reads what Ctrl+S wrote.
        window->statusBar()->clearMessage();
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(status().startsWith(QStringLiteral("Fixation log saved"))) << status().toStdString();
        calls = player.calls.size();
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        // An ASSERT, because the next line reads the last call, which could otherwise be one from
        // before the key.
        ASSERT_GT(player.calls.size(), calls);
        EXPECT_TRUE(player.calls.last().startsWith(QStringLiteral("PlayFrames"))) << player.calls.last().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), editor);
    }

} // namespace
} // namespace rira::test
