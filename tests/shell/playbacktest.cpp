// Playback speed and sound in the window, with a test player: the keys and menu items, the status
// bar's speed, what is remembered, and that none of it moves the frame reported.
#include "windowfixture.h"

#include <QAction>
#include <QLabel>

namespace rira::test {
namespace {

    // Each test gives input by key or menu and then checks both the player's own values and the
    // status bar label, so a setting that reaches only one of the two is noticed.
    class SpeedAndSound : public WindowTest {
    protected:
        QAction* action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
        QString playbackLabel() const { return control<QLabel>("lblPlayback")->text(); }
        // Without a target the window itself takes the focus first, so that no text box holds it
        // and keeps the key as typed text.
        void press(Qt::Key key, QWidget* on = nullptr)
        {
            QWidget* target = on ? on : window.get();
            if (!on)
                window->setFocus();
            QTest::keyClick(target, key);
        }
    };

    TEST_F(SpeedAndSound, BracketKeysStepThroughTheSpeedsAndTheStatusBarShowsThem)
    {
        EXPECT_EQ(player.speed, 1.0);
        EXPECT_TRUE(playbackLabel().startsWith(QStringLiteral("Speed 1×")));
        // Each row: key, speed after it, status text's start.
        const struct {
            Qt::Key key;
            double speed;
            const char* shown;
        } rows[] = {
            { Qt::Key_BracketRight, 2.0, "Speed 2×" },
            { Qt::Key_BracketRight, 4.0, "Speed 4×" },
            { Qt::Key_BracketRight, 4.0, "Speed 4×" }, // the fastest stays
            { Qt::Key_BracketLeft, 2.0, "Speed 2×" },
            { Qt::Key_BracketLeft, 1.0, "Speed 1×" },
            { Qt::Key_BracketLeft, 0.5, "Speed 1/2×" },
            { Qt::Key_BracketLeft, 0.25, "Speed 1/4×" },
            { Qt::Key_BracketLeft, 0.125, "Speed 1/8×" },
            { Qt::Key_BracketLeft, 0.125, "Speed 1/8×" }, // the slowest stays
        };
        // The rows build on each other: each starts at the speed the one before left, so their
        // order matters. The speeds are powers of two, which a double holds exactly, so they can
        // be compared with EXPECT_EQ.
        for (const auto& row : rows) {
            press(row.key);
            EXPECT_EQ(player.speed, row.speed);
            // The sign × takes two bytes in UTF-8; read as Latin-1 it would become two characters
            // and never match.
            EXPECT_TRUE(playbackLabel().startsWith(QString::fromUtf8(row.shown))) << playbackLabel().toStdString();
        }
        // The menu's list of speeds shows the one in force and sets another.
        EXPECT_TRUE(action("mnuSpeed1_8")->isChecked());
        // The menu goes from 1/8 straight to 2 without the steps between, and the check mark must
        // leave the old speed.
        action("mnuSpeed2")->trigger();
        EXPECT_EQ(player.speed, 2.0);
        EXPECT_FALSE(action("mnuSpeed1_8")->isChecked());
        EXPECT_TRUE(playbackLabel().contains(QStringLiteral("sound at 1× only")));
    }

    TEST_F(SpeedAndSound, KeysTypedInATextBoxStayInIt)
    {
        QLineEdit* memo = box("txtMemo");
        memo->setFocus();
        // These three characters are the keys for slower, mute and faster. With the focus in the
        // memo they must arrive as text and leave speed and sound alone.
        QTest::keyClicks(memo, QStringLiteral("[m]"));
        EXPECT_EQ(memo->text(), QStringLiteral("[m]"));
        EXPECT_EQ(player.speed, 1.0);
        EXPECT_FALSE(player.muted);
    }

    TEST_F(SpeedAndSound, MuteAndVolumeAreRememberedForTheNextRun)
    {
        press(Qt::Key_M);
        EXPECT_TRUE(player.muted);
        EXPECT_TRUE(playbackLabel().contains(QStringLiteral("muted")));
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_9);
        // Three steps of a tenth down from full volume. Tenths have no exact binary form, so the
        // comparison allows for rounding.
        EXPECT_DOUBLE_EQ(player.volume, 0.7);

        openWindow(); // the next run, with the same settings
        EXPECT_TRUE(player.muted);
        EXPECT_DOUBLE_EQ(player.volume, 0.7);
        EXPECT_TRUE(action("mnuMute")->isChecked());
        // Unmuting brings back the 70% set while the sound was muted, so muting must not overwrite
        // the volume.
        press(Qt::Key_M);
        EXPECT_FALSE(player.muted);
        EXPECT_TRUE(playbackLabel().contains(QStringLiteral("volume 70%")));
        // From 0.7 three presses reach full volume; the other two push against the limit.
        for (int i = 0; i < 5; ++i)
            press(Qt::Key_0);
        EXPECT_DOUBLE_EQ(player.volume, 1.0); // no louder than full
    }

    TEST_F(SpeedAndSound, SpeedAndSoundNeverChangeTheFrameReported)
    {
        player.length = 900;
        dialogs.openAnswers.push_back(writeFile(QStringLiteral("drive.MPG"), "video"));
        click("cmdVideo");
        player.report(123);
        press(Qt::Key_BracketRight);
        press(Qt::Key_M);
        press(Qt::Key_9);
        // No frame was reported since 123, so the box must still show it after the speed, mute and
        // volume keys. The report of 124 then shows that new frames still get through.
        EXPECT_EQ(text("txtCurrentFrame"), QStringLiteral("123"));
        player.report(124);
        EXPECT_EQ(text("txtCurrentFrame"), QStringLiteral("124"));
    }

    TEST_F(SpeedAndSound, SoundAndVideoNotesGoToTheStatusBarWithoutADialog)
    {
        // The signals are emitted directly, so neither a missing sound device nor a damaged video
        // is needed. The second note must replace the first.
        emit player.SoundNote(QStringLiteral("Playing without sound: no sound device."));
        EXPECT_EQ(status(), QStringLiteral("Playing without sound: no sound device."));
        emit player.VideoNote(
            QStringLiteral("Frame 9 cannot be shown: frame 9 could not be decoded. Frame 3 stays."));
        EXPECT_EQ(status(),
            QStringLiteral("Frame 9 cannot be shown: frame 9 could not be decoded. Frame 3 stays."));
        // A dialog would interrupt the analyst during playback, so neither note may open one.
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 0);
    }

} // namespace
} // namespace rira::test
