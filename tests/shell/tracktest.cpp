// Loading a track, stepping and searching through the window's buttons and boxes.
#include "windowfixture.h"

#include <QLocale>

namespace rira::test {
namespace {

    // Works the window as a user would, by answering its open dialog, typing into boxes and
    // pressing buttons, then reads back the boxes, the status text, the recorded dialogs and
    // window->state(). The first group loads track files and checks what a good, cancelled or
    // refused load does. Navigation loads one 100-record track before each of its tests and goes
    // through the stepping buttons and the searches. txtDataLine ties these together: stepping
    // starts from the position typed there, and a successful move writes the new position back.
    const char* const kTrackButtons[] = { "cmdBackData", "cmdNextData", "cmdSyncData", "cmdLatSearch",
        "cmdLongSearch", "cmdTimeSearch", "cmdDistance", "cmdRecordData" };

    using TrackLoad = WindowTest;

    TEST_F(TrackLoad, ThreeRecordsShowTheFirstAndEnableTheTrackButtons)
    {
        const QString path = writeFile(QStringLiteral("three.DAT"),
            "17,\"10:15:01.25\",3,12.5,9255.154474,1,2,3,4,5,6,7,8\r\n"
            "18,\"10:15:01.55\",3,4447.72882,9255.2,1,2,3,4,5,6,7,8\r\n"
            "19,\"10:15:01.85\",3,4447.8,9255.3,1,2,3,4,5,6,7,8\r\n");
        loadTrack(path);

        const auto* shown = dialogs.last(QStringLiteral("open"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->caption, QStringLiteral("Choose GPS Data File"));
        EXPECT_TRUE(shown->text.startsWith(QStringLiteral("GPS Data (*.DAT")));
        EXPECT_TRUE(shown->text.endsWith(QStringLiteral("All Files (*)")));

        EXPECT_EQ(window->state().intRecordCount, 3);
        EXPECT_EQ(window->state().strDataFile, path);
        EXPECT_EQ(text("txtCurrentData"), path);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("1"));
        EXPECT_EQ(text("txtRealLine"), QStringLiteral("17"));
        EXPECT_EQ(text("txtLatitude"), QStringLiteral("0012.50000"));
        EXPECT_EQ(text("txtLongitude"), QStringLiteral("9255.15447"));
        EXPECT_EQ(text("txtGPSTime"), QStringLiteral("10:15:01.2"));
        EXPECT_EQ(text("txtDistance"), QString());
        for (const char* name : kTrackButtons)
            EXPECT_TRUE(button(name)->isEnabled()) << name;
        EXPECT_FALSE(button("cmdSaveDataLog")->isEnabled());
    }

    TEST_F(TrackLoad, ShortTimeIsShownPaddedToTenCharacters)
    {
        loadTrack(writeFile(QStringLiteral("short.DAT"), "1,101500,3,4447.1,9255.1,0,0,0,0,0,0,0,0\r\n"));
        EXPECT_EQ(text("txtGPSTime"), QStringLiteral("101500    "));
    }

    TEST_F(TrackLoad, CancelledDialogChangesNothing)
    {
        const QString path = writeFile(QStringLiteral("a.DAT"), trackOf(5));
        loadTrack(path);
        type("txtDataLine", QStringLiteral("3"));
        click("cmdNextData");
        // An empty answer stands for a cancelled dialog. It has to be queued before the click,
        // since the click brings the dialog up.
        dialogs.openAnswers.push_back(QString());
        click("cmdLoadData");
        EXPECT_EQ(window->state().intRecordCount, 5);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("4"));
        EXPECT_EQ(text("txtCurrentData"), path);
    }

    // The good track is moved to record 3 and given a sign post first, so that a half-done load
    // would disturb something visible. Nothing is set again between the bad files, so damage from
    // one would still show at the next.
    TEST_F(TrackLoad, RefusedFileKeepsTheEarlierTrackAndSaysWhere)
    {
        const QString good = writeFile(QStringLiteral("good.DAT"), trackOf(5));
        loadTrack(good);
        type("txtDataLine", QStringLiteral("2"));
        click("cmdNextData");
        chooseSignPost(QStringLiteral("02 - E3"));

        struct Bad {
            const char* name;
            QByteArray content;
            const char* mentions;
        };
        // Four reasons to refuse a file: a letter inside a number, 8 items where the accepted rows
        // have 13, no content, and a quote that is never closed.
        const Bad bad[] = {
            { "letters.DAT", "1,\"t\",3,4447.1,9255.1,0,0,0,0,0,0,0,0\r\n2,\"t\",3,44x7,9255.1,0,0,0,0,0,0,0,0\r\n",
                "44x7" },
            { "short.DAT", "1,\"t\",3,4447.1,9255.1,0,0,0\r\n", "short.DAT" },
            { "empty.DAT", "", "empty.DAT" },
            { "quote.DAT", "1,\"12:00,3,4447.1,9255.1,0,0,0,0,0,0,0,0\r\n", "quote" },
        };
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.name);
            // Messages add up over the loop, so each refused file is expected to add exactly one
            // to the count before it.
            const int before = dialogs.count(QStringLiteral("message"));
            loadTrack(writeFile(QString::fromLatin1(b.name), b.content));
            ASSERT_EQ(dialogs.count(QStringLiteral("message")), before + 1);
            const QString message = dialogs.last(QStringLiteral("message"))->text;
            EXPECT_TRUE(message.contains(QString::fromLatin1(b.name))) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromLatin1(b.mentions), Qt::CaseInsensitive)) << message.toStdString();
            EXPECT_EQ(window->state().intRecordCount, 5);
            EXPECT_EQ(window->state().strDataFile, good);
            EXPECT_EQ(text("txtCurrentData"), good);
            EXPECT_EQ(text("txtDataLine"), QStringLiteral("3"));
            EXPECT_TRUE(window->state().blnSignPostChosen);
        }
        // Record 2 of the letters file names its line and item.
        loadTrack(writeFile(QStringLiteral("letters2.DAT"),
            "1,\"t\",3,4447.1,9255.1,0,0,0,0,0,0,0,0\r\n2,\"t\",3,44x7,9255.1,0,0,0,0,0,0,0,0\r\n"));
        const QString message = dialogs.last(QStringLiteral("message"))->text;
        EXPECT_TRUE(message.contains(QStringLiteral("record 2"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("line 2"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("item 4"))) << message.toStdString();
    }

    // 40000 records are more than a signed 16-bit number can count (32767). The last record's own
    // number is 40100, 100 above its position, so the two line boxes cannot be mistaken for each
    // other.
    TEST_F(TrackLoad, LongDriveLoadsWhole)
    {
        loadTrack(writeFile(QStringLiteral("long.DAT"), trackOf(40000)));
        EXPECT_EQ(window->state().intRecordCount, 40000);
        type("txtDataLine", QStringLiteral("39999"));
        click("cmdNextData");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("40000"));
        EXPECT_EQ(text("txtRealLine"), QStringLiteral("40100"));
    }

    // Position 40 exists in the first file but not in the second. Next must end on 10; a count
    // left over from the first file would give 41.
    TEST_F(TrackLoad, SecondShorterFileBoundsNavigation)
    {
        loadTrack(writeFile(QStringLiteral("a.DAT"), trackOf(50)));
        loadTrack(writeFile(QStringLiteral("b.DAT"), trackOf(10)));
        type("txtDataLine", QStringLiteral("40"));
        click("cmdNextData");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("10"));
    }

    TEST_F(TrackLoad, CommaDecimalSeparatorIsUsedForDisplayAndTyping)
    {
        // Set before loading, so that the first record is already written with a comma. Typed text
        // is read by the same rule: 4447,00700 finds record 7.
        window->setLocale(QLocale(QLocale::German, QLocale::Germany));
        loadTrack(writeFile(QStringLiteral("c.DAT"), trackOf(10)));
        EXPECT_EQ(text("txtLatitude"), QStringLiteral("4447,00100"));
        type("txtLatitude", QStringLiteral("4447,00700"));
        click("cmdLatSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("7"));
    }

    // Record k carries the number k, latitude 4447 + k/1000 and longitude 9255 + k/1000, so the
    // expected text follows from the position: record 42 shows 4447.04200. Record 70 repeats the
    // coordinates of record 40 instead, which lets a test tell the first match from a later one.
    class Navigation : public WindowTest {
    protected:
        void SetUp() override
        {
            WindowTest::SetUp();
            // 100 records; latitudes of 40 and 70 equal, longitudes of 40 and 70 equal, record 55's time unique.
            loadTrack(writeFile(QStringLiteral("nav.DAT"), trackOf(100, [](int k) {
                // A sixth decimal that the five shown ones round away.
                const double lat = ((k == 70) ? 4447.040 : 4447.0 + k / 1000.0) + 0.000004;
                const double lon = ((k == 70) ? 9255.040 : 9255.0 + k / 1000.0) + 0.000004;
                const QByteArray time = (k == 55) ? "\"10:55:00.9\"" : "\"12:00:" + QByteArray::number(k).rightJustified(4, '0') + "\"";
                return QByteArray::number(k) + "," + time + ",0," + QByteArray::number(lat, 'f', 6) + ","
                    + QByteArray::number(lon, 'f', 6) + ",0,0,0,0,0,0,0,0";
            })));
        }
        QString stepFrom(const char* buttonName, const QString& line)
        {
            type("txtDataLine", line);
            click(buttonName);
            return text("txtDataLine");
        }
    };

    TEST_F(Navigation, BackAndNextStayWithinTheTrack)
    {
        struct Case {
            const char* button;
            const char* from;
            const char* to;
        };
        // Results are held between 1 and 100: 500 gives 100 with either button, 0 and -7 give 1.
        // The two 32-bit limits are included because taking 1 from the lowest or adding 1 to the
        // highest would overflow an int. In the last row the spaces are ignored and 7.5 counts as
        // 8, which Next makes 9.
        const Case cases[] = {
            { "cmdBackData", "1", "1" },
            { "cmdBackData", "2", "1" },
            { "cmdBackData", "100", "99" },
            { "cmdBackData", "500", "100" },
            { "cmdBackData", "0", "1" },
            { "cmdBackData", "-7", "1" },
            { "cmdBackData", "-2147483648", "1" },
            { "cmdNextData", "98", "99" },
            { "cmdNextData", "99", "100" },
            { "cmdNextData", "100", "100" },
            { "cmdNextData", "0", "1" },
            { "cmdNextData", "500", "100" },
            { "cmdNextData", "2147483647", "100" },
            { "cmdNextData", " 7.5 ", "9" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + " from " + c.from);
            EXPECT_EQ(stepFrom(c.button, QString::fromLatin1(c.from)), QString::fromLatin1(c.to));
        }
    }

    TEST_F(Navigation, EveryMoveShowsTheWholeRecordAndClearsTheDistance)
    {
        // Filled in by hand, because the box is empty after loading and its clearing would not
        // show.
        box("txtDistance")->setText(QStringLiteral("0243.61 m"));
        stepFrom("cmdNextData", QStringLiteral("41"));
        EXPECT_EQ(text("txtRealLine"), QStringLiteral("42"));
        EXPECT_EQ(text("txtLatitude"), QStringLiteral("4447.04200"));
        EXPECT_EQ(text("txtLongitude"), QStringLiteral("9255.04200"));
        EXPECT_EQ(text("txtGPSTime"), QStringLiteral("12:00:0042"));
        EXPECT_EQ(text("txtDistance"), QString());
    }

    // This search ignores the current line. From 55 a forward search would stop at 70, and from
    // 100 it would find nothing, yet 40 is expected each time.
    TEST_F(Navigation, LatitudeSearchFindsTheFirstRecordFromAnyLine)
    {
        for (const char* from : { "1", "55", "100" }) {
            type("txtDataLine", QString::fromLatin1(from));
            type("txtLatitude", QStringLiteral("4447.04000"));
            click("cmdLatSearch");
            EXPECT_EQ(text("txtDataLine"), QStringLiteral("40")) << from;
        }
    }

    // Unlike the latitude search, this one goes forward and includes the current line: from 40 it
    // stays, from 41 it goes on to 70. The shorter 9255.04 still matches the stored 9255.040004.
    TEST_F(Navigation, LongitudeSearchStartsAtTheCurrentLine)
    {
        struct Case {
            const char* from;
            const char* found;
        };
        for (const Case c : { Case { "10", "40" }, Case { "40", "40" }, Case { "41", "70" } }) {
            type("txtDataLine", QString::fromLatin1(c.from));
            type("txtLongitude", QStringLiteral("9255.04"));
            click("cmdLongSearch");
            EXPECT_EQ(text("txtDataLine"), QString::fromLatin1(c.found)) << c.from;
        }
    }

    TEST_F(Navigation, SearchThatFindsNothingKeepsTheRecordAndSaysSo)
    {
        // Next from 70 lands on 71, past both records with longitude 9255.04. The search must not
        // wrap round to record 40.
        stepFrom("cmdNextData", QStringLiteral("70"));
        type("txtLongitude", QStringLiteral("9255.04000"));
        click("cmdLongSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("71"));
        EXPECT_TRUE(status().contains(QStringLiteral("9255.04000"))) << status().toStdString();

        // The lowest latitude shown is 4447.00100, so 4447 matches nothing. The status writes it
        // with five decimals, but the box keeps the typed text.
        type("txtLatitude", QStringLiteral("4447"));
        click("cmdLatSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("71"));
        EXPECT_EQ(status(), QStringLiteral("No record has latitude 4447.00000"));
        EXPECT_EQ(text("txtLatitude"), QStringLiteral("4447"));

        // The beginning of a time is not enough: 10:55 does not match record 55, which has
        // 10:55:00.9.
        type("txtGPSTime", QStringLiteral("10:55"));
        click("cmdTimeSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("71"));
        EXPECT_TRUE(status().startsWith(QStringLiteral("No record has GPS time")));
    }

    TEST_F(Navigation, ShownValueTypedBackFindsItsRecord)
    {
        // Stored with six decimals, shown with five: pressing the button on the shown value finds it.
        stepFrom("cmdNextData", QStringLiteral("22"));
        // The searches use what stepping put in the boxes. Record 23 stores 4447.023004 and shows
        // 4447.02300, so comparing the two numbers exactly would miss it.
        click("cmdLatSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("23"));
        click("cmdLongSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("23"));
    }

    TEST_F(Navigation, TimeSearchComparesNineCharacters)
    {
        // Record 55 has 10:55:00.9, so only the tenth character differs and the match rests on the
        // nine before it.
        type("txtGPSTime", QStringLiteral("10:55:00.X"));
        click("cmdTimeSearch");
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("55"));
    }

    TEST_F(Navigation, TextThatIsNotANumberChangesNothingAndNamesTheBox)
    {
        stepFrom("cmdNextData", QStringLiteral("9"));
        struct Case {
            const char* box;
            const char* button;
            const char* name;
        };
        const Case cases[] = { { "txtDataLine", "cmdNextData", "File Line" }, { "txtDataLine", "cmdBackData", "File Line" },
            { "txtLatitude", "cmdLatSearch", "Latitude" }, { "txtLongitude", "cmdLongSearch", "Longitude" } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            // Put back for each case, because the first two leave abc in this box.
            type("txtDataLine", QStringLiteral("10"));
            type(c.box, QStringLiteral("abc"));
            click(c.button);
            EXPECT_EQ(text(c.box), QStringLiteral("abc"));
            // The position can only be compared when abc went into another box. std::string
            // compares the characters, where two plain pointers would compare addresses.
            if (std::string(c.box) != "txtDataLine") {
                EXPECT_EQ(text("txtDataLine"), QStringLiteral("10"));
            }
            EXPECT_TRUE(status().contains(QString::fromLatin1(c.name))) << status().toStdString();
            EXPECT_TRUE(status().contains(QStringLiteral("\"abc\""))) << status().toStdString();
        }
    }

    // The first record is also the last, so both steps are held at 1. The searches run on the
    // values shown for that record and find it again.
    TEST_F(TrackLoad, SingleRecordKeepsEveryOperationOnIt)
    {
        loadTrack(writeFile(QStringLiteral("one.DAT"), trackOf(1)));
        for (const char* b : { "cmdBackData", "cmdNextData", "cmdLatSearch", "cmdLongSearch" }) {
            click(b);
            EXPECT_EQ(text("txtDataLine"), QStringLiteral("1")) << b;
        }
    }

} // namespace
} // namespace rira::test
