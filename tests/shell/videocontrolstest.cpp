// The playback controls with a test player: what each button asks of the player.
#include "windowfixture.h"

#include <QAction>

namespace rira::test {
namespace {

    // Presses the playback controls against a test player that writes down requests as text, so a
    // test can compare the last entry, or a run of entries, in player.calls with what the button
    // should have asked for. openVideo takes the window through choosing a file and comes first in
    // the tests that play, because without a video Play and the frame steps ask nothing of the
    // player. In the other direction, player.report tells the window the current frame, and
    // continuing, stepping back and Update Start work from that number.
    class Playback : public WindowTest {
    protected:
        QString video;
        void openVideo(int frames)
        {
            video = writeFile(QStringLiteral("drive.MPG"), "video");
            // The length and the dialog's answer must be in place before the click, because the
            // click opens the video and reads its length.
            player.length = frames;
            dialogs.openAnswers.push_back(video);
            click("cmdVideo");
        }
        // Gives an empty string when nothing was recorded, as last() must not be called on an
        // empty list.
        QString lastCall() const { return player.calls.isEmpty() ? QString() : player.calls.last(); }
        QString filelabel() const { return window->findChild<QAction*>(QStringLiteral("filelabel"))->text(); }
    };

    TEST_F(Playback, ChoosingAVideoOpensItAndShowsItsLength)
    {
        // A start frame other than 0, so that the reset by the new video can be seen.
        type("txtFrameStart", QStringLiteral("55"));
        openVideo(1800);
        const auto* shown = dialogs.last(QStringLiteral("open"));
        EXPECT_EQ(shown->caption, QStringLiteral("Choose Video"));
        EXPECT_TRUE(shown->text.startsWith(QStringLiteral("Video for Windows (*.MPG")));
        EXPECT_EQ(text("txtNFrames"), QStringLiteral("1800"));
        EXPECT_EQ(window->state().lngVideoFrames, 1800);
        EXPECT_EQ(window->state().strVideoFile, video);
        EXPECT_EQ(text("txtFrameStart"), QStringLiteral("0"));
        EXPECT_EQ(text("txtCurrentFrame"), QStringLiteral("0"));
        EXPECT_EQ(filelabel(), QStringLiteral("Current Video: ") + video);
        // Calls from before the opening are cut off. The rest must match in full, so a changed
        // order or an extra call after QueryLength fails the test.
        const QStringList tail = player.calls.mid(player.calls.indexOf(QStringLiteral("OpenVideo")));
        EXPECT_EQ(tail, (QStringList { QStringLiteral("OpenVideo"), QStringLiteral("AttachDisplay"),
                            QStringLiteral("FitDisplay"), QStringLiteral("UseFrameUnits"), QStringLiteral("QueryLength") }));
        player.report(17);
        EXPECT_EQ(text("txtCurrentFrame"), QStringLiteral("17"));
    }

    TEST_F(Playback, MenuItemIsTheSameAsTheButton)
    {
        dialogs.openAnswers.push_back(QString());
        window->findChild<QAction*>(QStringLiteral("cvf"))->trigger();
        EXPECT_EQ(dialogs.last(QStringLiteral("open"))->caption, QStringLiteral("Choose Video"));
    }

    TEST_F(Playback, CancelledOrRefusedVideoKeepsTheEarlierOne)
    {
        openVideo(900);
        player.report(12);
        // Cancelling must leave this list unchanged, so its size also marks where the calls for
        // the refused video begin.
        const QStringList before = player.calls;

        dialogs.openAnswers.push_back(QString());
        click("cmdVideo");
        EXPECT_EQ(player.calls, before);

        player.failNextOpen = true;
        player.failReason = QStringLiteral("no video stream");
        const QString bad = writeFile(QStringLiteral("notes.MPG"), "text");
        dialogs.openAnswers.push_back(bad);
        click("cmdVideo");
        const auto* message = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text.contains(bad));
        EXPECT_TRUE(message->text.contains(QStringLiteral("no video stream")));
        EXPECT_EQ(window->state().strVideoFile, video);
        EXPECT_EQ(filelabel(), QStringLiteral("Current Video: ") + video);
        EXPECT_EQ(text("txtNFrames"), QStringLiteral("900"));
        EXPECT_EQ(window->state().lngVideoFrames, 900);
        EXPECT_EQ(player.GetVideoFile(), video);
        EXPECT_FALSE(player.calls.mid(before.size()).contains(QStringLiteral("CloseVideo")));
    }

    TEST_F(Playback, PlayPauseContinueAndTheirCaptions)
    {
        openVideo(600);
        type("txtFrameStart", QStringLiteral("30"));
        click("cmdPlay");
        EXPECT_EQ(lastCall(), QStringLiteral("PlayFrames %1 30 600").arg(video));
        EXPECT_EQ(button("cmdPause")->text(), QStringLiteral("Pause"));
        EXPECT_TRUE(button("cmdPause")->isEnabled());

        player.report(75);
        click("cmdPause");
        EXPECT_EQ(lastCall(), QStringLiteral("PauseVideo"));
        EXPECT_EQ(button("cmdPause")->text(), QStringLiteral("Continue"));

        // The same button now continues, with a new PlayFrames from the last reported frame, 75,
        // and not from the start frame 30.
        click("cmdPause");
        EXPECT_EQ(lastCall(), QStringLiteral("PlayFrames %1 75 600").arg(video));
        EXPECT_EQ(button("cmdPause")->text(), QStringLiteral("Pause"));

        // Play after a pause starts over at 30 and has to turn the caption back from Continue as
        // well.
        click("cmdPause");
        click("cmdPlay");
        EXPECT_EQ(lastCall(), QStringLiteral("PlayFrames %1 30 600").arg(video));
        EXPECT_EQ(button("cmdPause")->text(), QStringLiteral("Pause"));
    }

    TEST_F(Playback, NothingPlaysBeforeAVideoIsChosen)
    {
        const int calls = static_cast<int>(player.calls.size());
        click("cmdPlay");
        click("cmdFrameBack");
        click("cmdFrameForward");
        EXPECT_EQ(player.calls.size(), calls);
        // With no video there is nothing to continue, so the caption must not become Continue.
        click("cmdPause");
        EXPECT_EQ(button("cmdPause")->text(), QStringLiteral("Pause"));
    }

    TEST_F(Playback, StartFrameThatIsNotAWholeNumberPlaysNothing)
    {
        openVideo(600);
        const int calls = static_cast<int>(player.calls.size());
        type("txtFrameStart", QStringLiteral("12a"));
        click("cmdPlay");
        EXPECT_EQ(player.calls.size(), calls);
        EXPECT_TRUE(status().contains(QStringLiteral("Start Frame")));
        EXPECT_TRUE(status().contains(QStringLiteral("\"12a\"")));
        // A Play that goes through sets the caption to plain Pause. The ampersand, Qt's mark for a
        // shortcut key, is still there because this one stopped earlier.
        EXPECT_EQ(button("cmdPause")->text(), QStringLiteral("P&ause"));
    }

    TEST_F(Playback, FrameStepsAndUpdateStart)
    {
        openVideo(600);
        player.report(1);
        // A step back is a play whose first and last frame are the same. From 1 it asks for 0 0,
        // and from 0 it asks for 0 0 again, not for -1.
        click("cmdFrameBack");
        EXPECT_EQ(lastCall(), QStringLiteral("PlayFrames %1 0 0").arg(video));
        player.report(0);
        click("cmdFrameBack");
        EXPECT_EQ(lastCall(), QStringLiteral("PlayFrames %1 0 0").arg(video));

        player.report(40);
        click("cmdFrameBack");
        click("cmdFrameBack"); // within one report interval: counts on from the frame asked for
        // The last report is still 40 at the second press, so counting from the report would ask
        // for 39 twice.
        EXPECT_EQ(player.calls.mid(player.calls.size() - 2),
            (QStringList { QStringLiteral("PlayFrames %1 39 39").arg(video), QStringLiteral("PlayFrames %1 38 38").arg(video) }));

        click("cmdFrameForward");
        EXPECT_EQ(lastCall(), QStringLiteral("StepVideo"));

        // Update Start copies the reported frame into the start box, and Play then runs from there
        // to the end.
        player.report(123);
        click("cmdUpdateStart");
        EXPECT_EQ(text("txtFrameStart"), QStringLiteral("123"));
        click("cmdPlay");
        EXPECT_EQ(lastCall(), QStringLiteral("PlayFrames %1 123 600").arg(video));
    }

    TEST_F(Playback, UnloadClosesTheVideo)
    {
        openVideo(600);
        window->close();
        EXPECT_EQ(lastCall(), QStringLiteral("CloseVideo"));
    }

} // namespace
} // namespace rira::test
