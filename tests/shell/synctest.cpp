// The shown record following the video, with a test player sending position reports.
#include "windowfixture.h"

namespace rira::test {
namespace {

    // Checks which record is shown for each frame the test player reports. An anchor pairs a data
    // line with a frame, and from there the record moves one line per three frames, held between 1
    // and the track's last line. Each test loads its track before anchoring, since the anchor line
    // is limited by the record count. SetUp opens the video after the base class has run its own.
    class Sync : public WindowTest {
    protected:
        void SetUp() override
        {
            WindowTest::SetUp();
            openTestVideo();
        }
    };

    TEST_F(Sync, OneRecordPerThreeFramesFromTheAnchor)
    {
        loadTrack(writeFile(QStringLiteral("t.DAT"), trackOf(500)));
        anchor(QStringLiteral("10"), 300);
        EXPECT_EQ(button("cmdSyncData")->text(), QStringLiteral("Sync Off"));
        EXPECT_TRUE(window->state().blnSyncOn);
        // The line is 10 plus (frame - 300) / 3 rounded down, also before the anchor: 299 gives 9,
        // where cutting towards zero would give 10, and 296 gives 8. Frame 0 works out at -90 and
        // is held at 1; frame 1800 works out at 510 and is held at 500.
        const std::pair<int, const char*> table[] = { { 300, "10" }, { 301, "10" }, { 302, "10" }, { 303, "11" },
            { 305, "11" }, { 306, "12" }, { 299, "9" }, { 297, "9" }, { 296, "8" }, { 0, "1" }, { 1800, "500" } };
        for (const auto& [frame, line] : table) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(lineAtFrame(frame), QString::fromLatin1(line));
            // The real line is 100 above the data line here, so mixing up the two fields would
            // show.
            EXPECT_EQ(text("txtRealLine"), QString::number(QString::fromLatin1(line).toInt() + 100));
        }
    }

    TEST_F(Sync, AnchoringShowsThePositionButNotTheCorrectedLine)
    {
        loadTrack(writeFile(QStringLiteral("t.DAT"), trackOf(500)));
        anchor(QStringLiteral("0"), 50);
        // The typed 0 stays in the field although record 1's latitude is shown; the next report,
        // even of the same frame, writes the corrected line.
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("0"));
        EXPECT_EQ(text("txtLatitude"), QStringLiteral("4447.00100"));
        EXPECT_EQ(lineAtFrame(50), QStringLiteral("1"));
    }

    TEST_F(Sync, ClampedAtTheLastRecord)
    {
        loadTrack(writeFile(QStringLiteral("t.DAT"), trackOf(500)));
        anchor(QStringLiteral("900"), 1000);
        EXPECT_EQ(window->state().lngSyncLine, 500);
        EXPECT_EQ(lineAtFrame(1000), QStringLiteral("500"));
        EXPECT_EQ(lineAtFrame(5000), QStringLiteral("500"));
        // The anchor itself was cut to 500, so three frames earlier is 499. With 900 kept as the
        // anchor, frame 997 would give 899 and still show 500.
        EXPECT_EQ(lineAtFrame(997), QStringLiteral("499"));
    }

    TEST_F(Sync, OffStopsFollowingAndOnAgainReanchors)
    {
        loadTrack(writeFile(QStringLiteral("t.DAT"), trackOf(500)));
        anchor(QStringLiteral("10"), 300);
        EXPECT_EQ(lineAtFrame(330), QStringLiteral("20"));
        click("cmdSyncData");
        // The button names what the next click will do, so it reads Sync On while sync is off.
        EXPECT_EQ(button("cmdSyncData")->text(), QStringLiteral("Sync On"));
        EXPECT_EQ(lineAtFrame(600), QStringLiteral("20"));
        EXPECT_EQ(text("txtCurrentFrame"), QStringLiteral("600"));
        // On again at the line shown and the current frame.
        click("cmdSyncData");
        EXPECT_EQ(window->state().lngSyncLine, 20);
        EXPECT_EQ(window->state().lngSyncFrame, 600);
        // Counted from the new anchor, 20 at 600. The old one, 10 at 300, would give 111.
        EXPECT_EQ(lineAtFrame(603), QStringLiteral("21"));
    }

    TEST_F(Sync, DistanceStaysWhileTheRecordFollows)
    {
        loadTrack(writeFile(QStringLiteral("t.DAT"), trackOf(500)));
        chooseSignPost(QStringLiteral("01 - S7"));
        type("txtDataLine", QStringLiteral("10"));
        click("cmdDistance");
        const QString distance = text("txtDistance");
        // An empty distance would make the comparison at the end pass without proving anything.
        ASSERT_FALSE(distance.isEmpty());
        anchor(QStringLiteral("10"), 300);
        EXPECT_EQ(lineAtFrame(330), QStringLiteral("20"));
        EXPECT_EQ(text("txtDistance"), distance);
    }

    TEST_F(Sync, TrackLoadKeepsSyncAndItsAnchors)
    {
        loadTrack(writeFile(QStringLiteral("a.DAT"), trackOf(500)));
        anchor(QStringLiteral("10"), 300);
        loadTrack(writeFile(QStringLiteral("b.DAT"), trackOf(15)));
        EXPECT_TRUE(window->state().blnSyncOn);
        EXPECT_EQ(button("cmdSyncData")->text(), QStringLiteral("Sync Off"));
        EXPECT_EQ(lineAtFrame(303), QStringLiteral("11"));
        // The old anchor gives 10 + 200 = 210, which is now held at the new track's 15 records.
        EXPECT_EQ(lineAtFrame(900), QStringLiteral("15"));
    }

    TEST_F(Sync, WithSyncOffAReportChangesOnlyTheFrame)
    {
        // No anchor is set in this test, so sync is still off when the report arrives.
        loadTrack(writeFile(QStringLiteral("t.DAT"), trackOf(500)));
        type("txtDataLine", QStringLiteral("44"));
        player.report(999);
        EXPECT_EQ(text("txtCurrentFrame"), QStringLiteral("999"));
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("44"));
    }

} // namespace
} // namespace rira::test
