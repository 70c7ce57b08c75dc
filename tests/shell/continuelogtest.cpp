// A drive scored over two days through the window: File > "Continue Log..." picks up the log's CSV
// kept beside it, the log window shows the log as it was, new lines go after it, and Undo by its key
// takes back only today's; a CSV of another drive is refused; File > "Keep CSV Beside Log" is a
// setting kept for the next run.
#include "logfixture.h"

#include "shell/commandline.h"
#include "log/logdocument.h"
#include "log/loggedname.h"
#include "measures/csvfixations.h"
#include "shell/logwindow.h"
#include "seams/settings.h"

#include <QAction>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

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

    // A drive folder holds drive3.csv of vehicle data; the log saved as drive3.txt through the window
    // leaves it byte for byte and says where its values went.
    TEST_F(ContinueLog, TheCsvOfTheDrivesNameIsNeverReplacedByTheLogsValues)
    {
        const QByteArray vehicle = "t_s,speed_kmh,brake_pedal\r\n0.0,12.5,0\r\n";
        const QString drive = writeFile(QStringLiteral("drive3.csv"), vehicle);
        answerSave(dir.filePath(QStringLiteral("drive3.txt")));
        logAt(120, QStringLiteral("41"), QStringLiteral("first"));
        logAt(150, QStringLiteral("51"), QStringLiteral("second"));
        click("cmdSaveDataLog");

        QFile f(drive);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), vehicle);
        EXPECT_EQ(csvMemos(dir.filePath(QStringLiteral("drive3.txt.csv"))),
            (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
        const auto* said = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(said, nullptr);
        EXPECT_TRUE(said->text.contains(QStringLiteral("was not written by this log"))
            && said->text.contains(QStringLiteral("drive3.txt.csv")))
            << said->text.toStdString();
    }

    // A video and a track whose names are not UTF-8, opened as the command line opens them (through
    // stand-in links in a folder that goes when the viewer ends): the log names the files themselves,
    // escaped, and the report's reader finds the track by that name once the links are gone.
    TEST_F(ContinueLog, FilesOpenedThroughAStandInLinkAreLoggedUnderTheirOwnNames)
    {
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray videoName = folder + "/Fahrt\xE4.MPG";
        const QByteArray trackName = folder + "/Fahrt\xE4.DAT";
        for (const auto& [name, bytes] :
            { std::pair { videoName, QByteArray("video") }, std::pair { trackName, trackOf(500) } }) {
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
            ::close(fd);
        }
        const QString links = dir.filePath(QStringLiteral("links"));
        const NamedFile video = nameFromBytes(videoName, links);
        const NamedFile track = nameFromBytes(trackName, links);
        ASSERT_TRUE(video.path.startsWith(links) && track.path.startsWith(links));
        window->openVideoFile(video.path);
        window->loadTrackFile(track.path);
        answerSave(logPath);
        logAt(120, QStringLiteral("41"), QStringLiteral("first"));
        click("cmdSaveDataLog");

        const QString loggedTrack = EscapedFileName(trackName);
        EXPECT_TRUE(loggedTrack.endsWith(QStringLiteral("/Fahrt\\xE4.DAT"))) << loggedTrack.toStdString();
        EXPECT_TRUE(read(logPath).contains(QStringLiteral("Fahrt\\xE4.MPG"))) << read(logPath).toStdString();
        EXPECT_EQ(
            csvColumn(csvPath, QStringLiteral("video_file")), QStringList { EscapedFileName(videoName) });
        EXPECT_EQ(csvColumn(csvPath, QStringLiteral("data_file")), QStringList { loggedTrack });
        EXPECT_EQ(FileNameBytes(loggedTrack), trackName);
        ASSERT_TRUE(QDir(links).removeRecursively()); // the viewer ended
        EXPECT_EQ(TrackPathOfLog(loggedTrack, csvPath), loggedTrack);
        const PassedPostsResult passed = PassedPostsOfTrackFile(loggedTrack);
        EXPECT_TRUE(passed.passed) << passed.why.toStdString();
        // The test folder cannot remove what it cannot name.
        ::unlink(videoName.constData());
        ::unlink(trackName.constData());
    }

} // namespace
} // namespace rira::test
