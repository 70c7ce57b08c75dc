// A drive scored over two days through the window: File > "Continue Log..." picks up the log's CSV
// kept beside it, the log window shows the log as it was, new lines go after it, and Undo by its key
// takes back only today's; a CSV of another drive is refused; File > "Keep CSV Beside Log" is a
// setting kept for the next run.
#include "logfixture.h"

#include "log/logdocument.h"
#include "shell/logwindow.h"
#include "seams/settings.h"

#include <QAction>
#include <QFile>

namespace rira::test {
namespace {

    class ContinueLog : public LogWindowTest {
    protected:
        void SetUp() override
        {
            LogWindowTest::SetUp();
            openTestVideo();
            prepareLog(500);
            csvPath = dir.filePath(QStringLiteral("fixations.csv"));
        }
        // Log Data at this frame and record, with this memo.
        void logAt(int frame, const QString& line, const QString& memo)
        {
            player.report(frame);
            type("txtDataLine", line);
            box("txtDistance")->setText(QStringLiteral("0243.61 m"));
            logData(memo);
        }
        // The next run of the program, with the same video and track.
        void nextDay()
        {
            openWindow();
            openTestVideo();
            loadTrack(track);
        }
        void pressUndoOnPicture()
        {
            window->activateWindow();
            QWidget* picture = control("Picture1");
            picture->setFocus();
            QTest::keyClick(picture, Qt::Key_Z, Qt::ControlModifier);
        }
        QString csvPath;
    };

    TEST_F(ContinueLog, ADriveScoredOverTwoDaysEndsInOneLogAndItsCsv)
    {
        answerSave(logPath);
        chooseSignPost(QStringLiteral("04 - State"));
        logAt(120, QStringLiteral("41"), QStringLiteral("first, \"seen\""));
        logAt(150, QStringLiteral("51"), QStringLiteral("second"));
        ASSERT_EQ(
            csvMemos(csvPath), (QStringList { QStringLiteral("first, \"seen\""), QStringLiteral("second") }));
        const QString dayOne = read(logPath);

        nextDay();
        EXPECT_EQ(log(), nullptr);
        const int saveDialogs = dialogs.count(QStringLiteral("save"));
        dialogs.openAnswers.push_back(csvPath);
        chooseMenuItem("mnuFile", Qt::Key_N); // Continue Log...
        ASSERT_NE(log(), nullptr);
        EXPECT_TRUE(logWindow()->isVisible());
        EXPECT_EQ(documentText(), dayOne); // as the document was left
        EXPECT_EQ(dialogs.count(QStringLiteral("save")), saveDialogs); // it goes on in its own files

        chooseSignPost(QStringLiteral("04 - State"));
        logAt(300, QStringLiteral("101"), QStringLiteral("third"));
        const QString third = QStringLiteral("04   1  0243.61    300    101  third\n");
        EXPECT_EQ(read(logPath), dayOne + third);
        EXPECT_EQ(csvMemos(csvPath),
            (QStringList {
                QStringLiteral("first, \"seen\""), QStringLiteral("second"), QStringLiteral("third") }));

        pressUndoOnPicture(); // today's line goes
        EXPECT_EQ(read(logPath), dayOne);
        EXPECT_EQ(csvMemos(csvPath).size(), 2);
        EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("mnuUndoLogLine"))->isEnabled());
        pressUndoOnPicture(); // yesterday's stay
        EXPECT_EQ(read(logPath), dayOne);
    }

    TEST_F(ContinueLog, ACsvOfAnotherVideoIsRefusedNamingBothAndTheOpenLogStays)
    {
        answerSave(logPath);
        logAt(120, QStringLiteral("41"), QStringLiteral("today"));
        const QString other = writeFile(QStringLiteral("other.csv"),
            "sign_post,fixation,distance_m,video_frame,video_time_s,data_line,real_line,gps_time,latitude,"
            "longitude,"
            "memo,video_file,data_file,logged_at\r\n04 - "
            "State,1,100,60,2.4,21,,,,,,/elsewhere/night.MPG,drive.DAT,\r\n");
        dialogs.openAnswers.push_back(other);
        chooseMenuItem("mnuFile", Qt::Key_N);
        const auto* told = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(told, nullptr);
        EXPECT_TRUE(told->text.contains(QStringLiteral("/elsewhere/night.MPG"))
            && told->text.contains(window->state().strVideoFile))
            << told->text.toStdString();
        EXPECT_TRUE(documentText().endsWith(QStringLiteral("today\n")));
        EXPECT_EQ(window->state().strDataFile, track);
    }

    TEST_F(ContinueLog, KeepCsvBesideLogIsASettingKeptForTheNextRun)
    {
        auto* keep = window->findChild<QAction*>(QStringLiteral("mnuKeepCsvBeside"));
        ASSERT_NE(keep, nullptr);
        EXPECT_TRUE(keep->isChecked()); // on unless turned off
        chooseMenuItem("mnuFile", Qt::Key_K);
        EXPECT_FALSE(keep->isChecked());

        openWindow();
        keep = window->findChild<QAction*>(QStringLiteral("mnuKeepCsvBeside"));
        EXPECT_FALSE(keep->isChecked());
        openTestVideo();
        loadTrack(track);
        answerSave(logPath);
        logAt(120, QStringLiteral("41"), QStringLiteral("no csv"));
        click("cmdSaveDataLog");
        EXPECT_TRUE(read(logPath).contains(QStringLiteral("no csv")));
        EXPECT_FALSE(QFile::exists(csvPath));
    }

} // namespace
} // namespace rira::test
