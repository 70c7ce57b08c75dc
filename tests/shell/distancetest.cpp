// Choosing a sign post and pressing Distance.
#include "windowfixture.h"

namespace rira::test {
namespace {

    // These tests work the window through its own controls: a small track is loaded, a sign post
    // is chosen, and cmdDistance measures from the record named in txtDataLine to that post. The
    // answer is read from txtDistance and a refusal from the scripted dialogs. The load has to
    // come before the choice, because a choice made earlier no longer counts. Records placed
    // exactly on a sign post give 0000.00 m, which tells which record was used.
    class Distance : public WindowTest {
    protected:
        // Records at sign post 01's position, then at 02's, then 98 others nearby.
        void loadHundred()
        {
            // Positions after the second differ by record, so using the wrong one changes the
            // result: k = 3 gives 4447.70030 and k = 100 gives 4447.71000.
            loadTrack(writeFile(QStringLiteral("hundred.DAT"), trackOf(100, [](int k) {
                QByteArray pos = "4447.72882,9255.154474";
                if (k == 2)
                    pos = "4447.841837,9255.249295";
                else if (k > 2)
                    pos = QByteArray::number(4447.7 + k / 10000.0, 'f', 5) + ",9255.15";
                return QByteArray::number(k) + ",\"t\",0," + pos + ",0,0,0,0,0,0,0,0";
            })));
        }
        // Callers must check for null before they read the message.
        const ScriptedDialogs::Shown* refusal() const { return dialogs.last(QStringLiteral("message")); }
    };

    TEST_F(Distance, RefusedUntilASignPostIsChosenAfterTheLoad)
    {
        chooseSignPost(QStringLiteral("02 - E3"));
        loadHundred();
        // 250 is past the end of the 100 records. It must still read 250 after the refusal, so the
        // sign post is checked before the line is corrected.
        type("txtDataLine", QStringLiteral("250"));
        click("cmdDistance");
        ASSERT_NE(refusal(), nullptr);
        EXPECT_EQ(refusal()->text, QStringLiteral("You must first select a Sign Post reference!"));
        EXPECT_EQ(refusal()->caption, QStringLiteral("Riradurid"));
        EXPECT_EQ(refusal()->icon, Dialogs::Icon::None);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("250"));
        EXPECT_EQ(text("txtDistance"), QString());
        // The list still shows the earlier choice.
        EXPECT_EQ(control<QComboBox>("lstSignPost")->currentText(), QStringLiteral("02 - E3"));
    }

    TEST_F(Distance, ShowsTheDistanceFromTheCurrentRecord)
    {
        loadHundred();
        chooseSignPost(QStringLiteral("02 - E3"));
        click("cmdDistance");
        EXPECT_EQ(text("txtDistance"), QStringLiteral("0243.61 m"));
        // Moving to another record empties the distance, since the old figure belonged to record
        // 1. Record 2 lies on sign post 02, so the next click gives zero.
        click("cmdNextData");
        EXPECT_EQ(text("txtDistance"), QString());
        click("cmdDistance");
        EXPECT_EQ(text("txtDistance"), QStringLiteral("0000.00 m"));
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 0);
    }

    TEST_F(Distance, LineIsKeptWithinTheTrackAndWrittenBack)
    {
        loadHundred();
        chooseSignPost(QStringLiteral("01 - S7"));
        struct Case {
            const char* typed;
            const char* used;
        };
        // Both ends are covered: anything below 1 becomes 1, anything above the record count
        // becomes 100, and 100 itself stays.
        for (const Case c : { Case { "0", "1" }, Case { "-5", "1" }, Case { "100", "100" }, Case { "250", "100" } }) {
            SCOPED_TRACE(c.typed);
            type("txtDataLine", QString::fromLatin1(c.typed));
            click("cmdDistance");
            EXPECT_EQ(text("txtDataLine"), QString::fromLatin1(c.used));
        }
        // Record 1 is at sign post 01 itself.
        type("txtDataLine", QStringLiteral("0"));
        click("cmdDistance");
        EXPECT_EQ(text("txtDistance"), QStringLiteral("0000.00 m"));
        // The other fields keep showing the record they showed.
        EXPECT_EQ(text("txtLatitude"), QStringLiteral("4447.72882"));
    }

    TEST_F(Distance, LastRecordGivesItsOwnDistance)
    {
        loadTrack(writeFile(QStringLiteral("two.DAT"),
            "1,\"t\",0,4447.72882,9255.154474,0,0,0,0,0,0,0,0\r\n2,\"t\",0,4447.841837,9255.249295,0,0,0,0,0,0,0,0\r\n"));
        chooseSignPost(QStringLiteral("02 - E3"));
        // Record 2 is both the last record and the one at sign post 02. Falling back to record 1
        // would show 0243.61 m instead of zero.
        type("txtDataLine", QStringLiteral("2"));
        click("cmdDistance");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("2"));
        EXPECT_EQ(text("txtDistance"), QStringLiteral("0000.00 m"));
    }

    TEST_F(Distance, SingleRecordUsesRecordOne)
    {
        loadTrack(writeFile(QStringLiteral("one.DAT"), "1,\"t\",0,4447.72882,9255.154474,0,0,0,0,0,0,0,0\r\n"));
        chooseSignPost(QStringLiteral("02 - E3"));
        // With one record the lowest and highest line are the same, so 0, 1 and 7 all end as 1.
        for (const char* typed : { "0", "1", "7" }) {
            type("txtDataLine", QString::fromLatin1(typed));
            click("cmdDistance");
            EXPECT_EQ(text("txtDataLine"), QStringLiteral("1"));
            EXPECT_EQ(text("txtDistance"), QStringLiteral("0243.61 m"));
        }
    }

    TEST_F(Distance, CrownUsesItsOwnSlotAndAnotherChoiceWaitsForDistance)
    {
        loadTrack(writeFile(QStringLiteral("crown.DAT"), "1,\"t\",0,4447.605545,9255.062768,0,0,0,0,0,0,0,0\r\n"));
        chooseSignPost(QStringLiteral("14 - Crown"));
        click("cmdDistance");
        EXPECT_EQ(text("txtDistance"), QStringLiteral("0000.00 m"));
        // A new choice leaves the old result standing until Distance is pressed. The record still
        // lies on the Crown, so the distance to 19 cannot be zero.
        chooseSignPost(QStringLiteral("19 - H5"));
        EXPECT_EQ(text("txtDistance"), QStringLiteral("0000.00 m"));
        click("cmdDistance");
        EXPECT_NE(text("txtDistance"), QStringLiteral("0000.00 m"));
    }

    TEST_F(Distance, FiveDigitDistanceKeepsTwoDecimals)
    {
        // About 12.3 km south of sign post 01.
        loadTrack(writeFile(QStringLiteral("far.DAT"), "1,\"t\",0,4441.0,9255.154474,0,0,0,0,0,0,0,0\r\n"));
        chooseSignPost(QStringLiteral("01 - S7"));
        click("cmdDistance");
        // The pattern wants a 1 and four more digits before the point. The four places seen in
        // 0243.61 are thus a least width, not a limit.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^1\\d{4}\\.\\d\\d m$")).match(text("txtDistance")).hasMatch())
            << text("txtDistance").toStdString();
    }

} // namespace
} // namespace rira::test
