// Sync > Follow GPS Time and Sync > Find Record at GPS Time through the window, with a test player
// whose video runs at 29.97 frames a second.
#include "windowfixture.h"

#include "log/logdocument.h"

#include <QAction>
#include <QDir>
#include <QLabel>

namespace rira::test {
namespace {

    // A record line with GPS time "hh:mm:ss.f" of `tenths` after midnight (of a later day too).
    QByteArray recordAt(int line, int tenths)
    {
        // Wraps at 24 hours, 864000 tenths, so a track can run past midnight: 864001 becomes
        // 00:00:00.1.
        tenths %= 864000;
        // Each division drops the smaller units and % 60 drops the larger ones: 432056 tenths
        // gives 12, 00, 05 and 6, which is "12:00:05.6".
        const QByteArray time = QByteArray::number(tenths / 36000).rightJustified(2, '0') + ':'
            + QByteArray::number(tenths / 600 % 60).rightJustified(2, '0') + ':'
            + QByteArray::number(tenths / 10 % 60).rightJustified(2, '0') + '.'
            + QByteArray::number(tenths % 10);
        return QByteArray::number(line) + ",\"" + time + "\",3,"
            + QByteArray::number(4447.0 + line / 1000.0, 'f', 5) + ",9255.00000,0,0,0,0,7,11,12,13.5";
    }

    constexpr int noonTenths = 12 * 36000;

    class GpsTimeWindow : public WindowTest {
    protected:
        void SetUp() override
        {
            WindowTest::SetUp();
            // Must be set before the click, because the fake player copies its length when a video
            // is opened.
            player.length = 200000;
            // The answer is queued first; with an empty queue the scripted dialog acts as if
            // cancelled and no video would open.
            dialogs.openAnswers.push_back(writeFile(QStringLiteral("drive.MPG"), "video"));
            click("cmdVideo");
        }
        // `count` records at 10 Hz from noon; `shift(line)` tenths added from some line on.
        QString tenHzTrack(const QString& name, int count, const std::function<int(int)>& shift = {})
        {
            return writeFile(name, trackOf(count, [&](int k) {
                return recordAt(k, noonTenths + (k - 1) + (shift ? shift(k) : 0));
            }));
        }
        // Looked up afresh on each call, so that after openWindow() the tests read the item of the
        // window then in use.
        QAction* followItem() const
        {
            return window->findChild<QAction*>(QStringLiteral("mnuFollowGpsTime"));
        }
        void chooseSyncItem(Qt::Key key) { chooseMenuItem("mnuSync", key); }
        void switchFollowGpsTime() { chooseSyncItem(Qt::Key_G); }
        // A missing label and a hidden one both give an empty string, which the tests take as no
        // GPS status shown.
        QString followStatus() const
        {
            auto* label = window->findChild<QLabel*>(QStringLiteral("lblGpsFollow"));
            return label && label->isVisible() ? label->text() : QString();
        }
    };

    TEST_F(GpsTimeWindow, OffAtStartAndRememberedForTheNextRun)
    {
        ASSERT_NE(followItem(), nullptr);
        EXPECT_TRUE(followItem()->isCheckable());
        EXPECT_FALSE(followItem()->isChecked());
        switchFollowGpsTime();
        EXPECT_TRUE(followItem()->isChecked());
        // Opening the window again stands for the next run. The setting is carried over both when
        // on and when off, so a default cannot pass for a remembered value.
        openWindow();
        EXPECT_TRUE(followItem()->isChecked());
        switchFollowGpsTime();
        openWindow();
        EXPECT_FALSE(followItem()->isChecked());
    }

    TEST_F(GpsTimeWindow, FollowsTheRecordLoggedAtEachFrameAndSaysWhatTheThreeFrameRuleWouldShow)
    {
        // A 5-second dropout before line 3000.
        loadTrack(tenHzTrack(QStringLiteral("t.DAT"), 7000, [](int k) { return k >= 3000 ? 50 : 0; }));
        // Ties record 1 to frame 0. Frame 8900 then shows 1 + 8900 / 3 = 2967 under the 3-frame
        // rule.
        anchor(QStringLiteral("1"), 0);
        EXPECT_EQ(lineAtFrame(8900), QStringLiteral("2967"));
        switchFollowGpsTime();
        // Frame 8900 is at 296.96 s, so record 2970, logged at 296.9 s, is the latest one. Frame
        // 9051, at 302.0 s, falls in the gap between record 2999 at 299.8 s and record 3000 at
        // 304.9 s, and keeps 2999. Frame 60000 lies past the track's end and stays on its last
        // record. The final row jumps back, so the result must not depend on the frame before.
        const std::vector<std::pair<int, const char*>> table { { 0, "1" }, { 8900, "2970" }, { 9051, "2999" },
            { 17983, "5951" }, { 60000, "7000" }, { 3, "2" } };
        for (const auto& [frame, line] : table) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(lineAtFrame(frame), QString::fromLatin1(line));
            EXPECT_EQ(text("txtRealLine"), QString::fromLatin1(line));
        }
        // The table ended on frame 3, so the player has to report 17983 again before the status is
        // read. At 600.03 s the 5-second gap costs 50 records: 6001 - 50 = 5951, against 1 + 17983
        // / 3 = 5995.
        player.report(17983);
        EXPECT_EQ(
            followStatus(), QStringLiteral("GPS time: record 5951; one record per 3 frames would show 5995"));

        // Off: one record per 3 frames again, and the status says nothing of GPS time.
        switchFollowGpsTime();
        EXPECT_EQ(lineAtFrame(17983), QStringLiteral("5995"));
        EXPECT_EQ(followStatus(), QString());
    }

    TEST_F(GpsTimeWindow, SwitchingNeitherMovesTheVideoNorTheAnchor)
    {
        loadTrack(tenHzTrack(QStringLiteral("t.DAT"), 7000));
        anchor(QStringLiteral("100"), 600);
        // The frame is 17983 past the anchor, which is 5994 whole steps of 3 frames: 100 + 5994 =
        // 6094.
        EXPECT_EQ(lineAtFrame(18583), QStringLiteral("6094"));
        // The fake player logs opening, playing, pausing and stepping here, so an unchanged list
        // shows that the switch did not touch the video.
        const QStringList calls = player.calls;
        switchFollowGpsTime();
        EXPECT_EQ(player.calls, calls);
        EXPECT_EQ(window->state().lngSyncLine, 100);
        EXPECT_EQ(window->state().lngSyncFrame, 600);
        EXPECT_EQ(text("txtCurrentFrame"), QStringLiteral("18583"));
        // Anchored at line 100 and frame 600: ten minutes later by the video's clock.
        EXPECT_EQ(lineAtFrame(18583), QStringLiteral("6100"));
        switchFollowGpsTime();
        EXPECT_EQ(player.calls, calls);
        EXPECT_EQ(window->state().lngSyncLine, 100);
        EXPECT_EQ(lineAtFrame(18583), QStringLiteral("6094"));
    }

    TEST_F(GpsTimeWindow, AnAnchorFrameMissingFromANewVideoFollowsAtThreeFramesAndSaysSo)
    {
        loadTrack(tenHzTrack(QStringLiteral("t.DAT"), 7000));
        chooseSyncItem(Qt::Key_G);
        anchor(QStringLiteral("3000"), 5000);
        // Three frames last 0.1001 s, just enough to reach the next record at 10 Hz.
        EXPECT_EQ(lineAtFrame(5003), QStringLiteral("3001"));
        // Takes effect at the next open. The anchor at frame 5000 then lies beyond the new video,
        // where the fake player has no time for it and the GPS clock has no starting point.
        player.length = 1000;
        dialogs.openAnswers.push_back(writeFile(QStringLiteral("short.MPG"), "video"));
        click("cmdVideo");
        // Before the anchor the division rounds down: (600 - 5000) / 3 is -1466.67, taken as
        // -1467, and 3000 - 1467 = 1533.
        EXPECT_EQ(lineAtFrame(600), QStringLiteral("1533"));
        EXPECT_EQ(followStatus(),
            QStringLiteral("GPS time: frame 5000 is not in this video; one record per 3 frames shows 1533"));
    }

    TEST_F(GpsTimeWindow, TheLoggedLineCarriesTheRecordShown)
    {
        loadTrack(tenHzTrack(QStringLiteral("t.DAT"), 7000));
        switchFollowGpsTime();
        anchor(QStringLiteral("1"), 0);
        EXPECT_EQ(lineAtFrame(17983), QStringLiteral("6001"));
        dialogs.saveAnswers.push_back(
            { dir.filePath(QStringLiteral("log.txt")), QStringLiteral("Plain text (*.txt)") });
        click("cmdRecordData");
        // ASSERT rather than EXPECT, since the next line dereferences the pointer.
        ASSERT_NE(window->state().objLogApp, nullptr);
        // The 3-frame rule would have logged 5995 here, so 6001 shows that the log takes the
        // record on display.
        EXPECT_TRUE(window->state().objLogApp->plainText().contains(QStringLiteral("  17983   6001  ")))
            << window->state().objLogApp->plainText().toStdString();
    }

    TEST_F(GpsTimeWindow, RefusesATrackWhoseTimesGoBackwardsNamingTheRecord)
    {
        const QString bad = writeFile(QStringLiteral("bad.DAT"),
            trackOf(100, [](int k) { return recordAt(k, noonTenths + (k == 57 ? 40 : k)); }));
        // The track loads with the mode off; the refusal comes when the mode is switched on.
        loadTrack(bad);
        anchor(QStringLiteral("10"), 300);
        switchFollowGpsTime();
        EXPECT_FALSE(followItem()->isChecked());
        const auto* shown = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text,
            QStringLiteral(
                "Follow GPS Time cannot be used with the track %1:\nrecord 57: the GPS time goes "
                "backwards: \"12:00:04.0\" after \"12:00:05.6\" in record 56\n\nThe record follows the "
                "video at one record per 3 frames.")
                .arg(QDir::toNativeSeparators(bad)));
        // The 3-frame rule still works from the anchor: 10 + (330 - 300) / 3 = 20.
        EXPECT_EQ(lineAtFrame(330), QStringLiteral("20"));
        EXPECT_EQ(followStatus(), QString());
        // A refused switch must not be remembered as on for the next run.
        openWindow();
        EXPECT_FALSE(followItem()->isChecked());
    }

    TEST_F(GpsTimeWindow, ATrackLoadedWhileOnIsCheckedOnce)
    {
        loadTrack(tenHzTrack(QStringLiteral("good.DAT"), 100));
        switchFollowGpsTime();
        ASSERT_TRUE(followItem()->isChecked());
        // Counted beforehand, so that the load is shown to add exactly one message.
        const int messages = dialogs.count(QStringLiteral("message"));
        // Record 12 has nothing between its first two commas, so its time is empty rather than out
        // of order.
        loadTrack(writeFile(QStringLiteral("empty.DAT"), trackOf(20, [](int k) {
            return k == 12 ? QByteArray("12,,3,4447.0,9255.0,0,0,0,0,7,11,12,13.5") : recordAt(k, k);
        })));
        EXPECT_FALSE(followItem()->isChecked());
        ASSERT_EQ(dialogs.count(QStringLiteral("message")), messages + 1);
        EXPECT_TRUE(
            dialogs.last(QStringLiteral("message"))
                ->text.contains(QStringLiteral("record 12: expected a GPS time, found an empty item")));
        // The track itself loaded all the same: only the following by GPS time is refused.
        EXPECT_EQ(window->state().intRecordCount, 20);
    }

    TEST_F(GpsTimeWindow, FindsTheRecordLoggedAtATypedTimeInAnyForm)
    {
        // From 23:59:00 to 00:00:59.9 the next day.
        const QString track = writeFile(QStringLiteral("night.DAT"),
            trackOf(1200, [](int k) { return recordAt(k, 23 * 36000 + 59 * 600 + (k - 1)); }));
        loadTrack(track);
        // A time between two records gives the earlier one: 23:59:30.05 lies between 301 at 30.0
        // and 302 at 30.1. After midnight the count goes on: 00:00:00.1 is 601 tenths after the
        // start, record 602. Colons may be left out and outer spaces are ignored.
        const std::vector<std::pair<const char*, const char*>> table { { "23:59:30", "301" },
            { "235930.05", "301" }, { "000000.1", "602" }, { " 00:00:59.9 ", "1200" }, { "23:59:00", "1" } };
        for (const auto& [typed, line] : table) {
            SCOPED_TRACE(typed);
            type("txtGPSTime", QString::fromLatin1(typed));
            chooseSyncItem(Qt::Key_T);
            EXPECT_EQ(text("txtDataLine"), QString::fromLatin1(line));
        }
        // The status belongs to the last row of the table, so that row must stay last.
        EXPECT_EQ(status(), QStringLiteral("GPS time 23:59:00: record 1, logged at 23:59:00."));

        // A record that none of the searches would give, so that a failed search can be seen to
        // leave it alone.
        type("txtDataLine", QStringLiteral("44"));
        type("txtGPSTime", QStringLiteral("12:00:00"));
        chooseSyncItem(Qt::Key_T);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("44"));
        EXPECT_EQ(status(),
            QStringLiteral("No record was logged at GPS time 12:00:00: the track runs from 23:59:00 to "
                           "00:00:59.9; nothing was changed."));
        type("txtGPSTime", QStringLiteral("noon"));
        chooseSyncItem(Qt::Key_T);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("44"));
        EXPECT_TRUE(status().startsWith(QStringLiteral("GPS Time: \"noon\" is not a time")));

        // The Time button still compares the first nine characters as text.
        type("txtGPSTime", QStringLiteral("235930.05"));
        click("cmdTimeSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("44"));
        // Records 301 to 310 share the nine characters "23:59:30."; the first of them is expected.
        type("txtGPSTime", QStringLiteral("23:59:30.0"));
        click("cmdTimeSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("301"));
    }

} // namespace
} // namespace rira::test
