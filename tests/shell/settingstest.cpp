// What the viewer remembers from one run to the next (each test's own store; openWindow() is the
// next run), the recent files, and the video position in the status bar.
#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>

namespace rira::test {
namespace {

    // Drives the viewer through its buttons, menus and queued dialog answers, then calls
    // openWindow() and checks what the new window still knows. The helpers write files under the
    // test's own directory, open them as a user would and read the recent menus back as lists of
    // paths. Values kept across openWindow() are paths and rectangles, while menus are looked up
    // by name at each use, so no test holds a widget of the replaced window. A recent entry is
    // identified by the path in its action's data, not by its visible text.
    class Remembered : public WindowTest {
    protected:
        QString fileIn(const QString& folder, const QString& name, const QByteArray& content)
        {
            // mkpath also succeeds when the folder is already there, so several files can go into
            // one folder.
            QDir(dir.path()).mkpath(folder);
            return writeFile(folder + QLatin1Char('/') + name, content);
        }
        QString openVideo(const QString& path)
        {
            player.length = 300;
            // The answer has to be queued before the click, because the click is what brings up
            // the dialog that takes it.
            dialogs.openAnswers.push_back(path);
            click("cmdVideo");
            return path;
        }
        QMenu* menu(const char* name) const { return window->findChild<QMenu*>(QString::fromLatin1(name)); }
        QStringList recent(const char* name) const
        {
            QStringList paths;
            for (const QAction* a : menu(name)->actions())
                paths << a->data().toString();
            return paths;
        }
        void openRecent(const char* name, const QString& path)
        {
            for (QAction* a : menu(name)->actions()) {
                if (a->data().toString() == path) {
                    a->trigger();
                    // Triggering an entry can reorder the menu or take the entry off, so the loop
                    // ends here and touches no further action.
                    return;
                }
            }
            // This marks the test as failed but does not stop it; the checks after the call still
            // run.
            ADD_FAILURE() << "not in " << name << ": " << path.toStdString();
        }
    };

    TEST_F(Remembered, EachFileDialogStartsInTheFolderLastChosenInIt)
    {
        const QString video = openVideo(fileIn(QStringLiteral("videos"), QStringLiteral("a.MPG"), "v"));
        loadTrack(fileIn(QStringLiteral("tracks"), QStringLiteral("a.DAT"), trackOf(5)));
        dialogs.saveAnswers.push_back(
            { fileIn(QStringLiteral("logs"), QStringLiteral("l.txt"), ""), QString() });
        click("cmdRecordData");
        EXPECT_EQ(
            dialogs.last(QStringLiteral("open"))->folder, QString()); // nothing kept yet: the dialog's choice

        openWindow();
        // Clearing the list makes the indexes below count this run's dialogs only: 0 is the
        // cancelled video dialog, 1 the cancelled track dialog, 2 the one loadTrack answers and 3
        // the save dialog.
        dialogs.shown.clear();
        click("cmdVideo"); // cancelled
        click("cmdLoadData");
        loadTrack(fileIn(QStringLiteral("tracks"), QStringLiteral("b.DAT"), trackOf(5)));
        click("cmdRecordData");
        // Stops the test before the indexing below if a dialog is missing.
        ASSERT_EQ(dialogs.shown.size(), 4u);
        EXPECT_EQ(dialogs.shown[0].folder, QFileInfo(video).absolutePath());
        EXPECT_EQ(dialogs.shown[1].folder, dir.filePath(QStringLiteral("tracks")));
        EXPECT_EQ(dialogs.shown[3].kind, QStringLiteral("save"));
        EXPECT_EQ(dialogs.shown[3].folder, dir.filePath(QStringLiteral("logs")));
        EXPECT_EQ(window->state().strVideoFile, QString()); // a new run opens nothing by itself
    }

    TEST_F(Remembered, WindowPlaceIsKeptForTheNextRun)
    {
        // Only the position changes; the size is the one the window already has.
        window->setGeometry(QRect(QPoint(130, 90), window->size()));
        QApplication::processEvents();
        // The geometry is read back after the events have run, so the comparison uses the place
        // the window really got, even if it differs from the one asked for.
        const QRect placed = window->geometry();
        openWindow();
        EXPECT_EQ(window->geometry(), placed);
    }

    TEST_F(Remembered, WindowPlaceIsKeptWhenTheDesktopSessionEnds)
    {
        window->setGeometry(QRect(QPoint(150, 70), window->size()));
        QApplication::processEvents();
        const QRect placed = window->geometry();
        window->endSession(); // logout, or SIGTERM
        openWindow();
        EXPECT_EQ(window->geometry(), placed);
    }

    TEST_F(Remembered, LastEightVideosAndTracksNewestFirstInTheNextRun)
    {
        QStringList videos;
        // Prepending puts the newest first: videos[0] is d9.MPG and videos[9] is d0.MPG.
        for (int i = 0; i < 10; ++i)
            videos.prepend(openVideo(fileIn(QStringLiteral("v"), QStringLiteral("d%1.MPG").arg(i), "v")));
        openVideo(videos[3]); // again: moves to the top, once
        const QString track = fileIn(QStringLiteral("t"), QStringLiteral("t.DAT"), trackOf(5));
        loadTrack(track);

        openWindow();
        // The eight newest are d9 to d2. d6, at index 3, was opened again, so moving it to the
        // front gives d6, d9, d8, d7, d5, d4, d3, d2; d1 and d0 have dropped out.
        QStringList expected = videos.mid(0, 8);
        expected.move(3, 0);
        EXPECT_EQ(recent("mnuRecentVideos"), expected);
        EXPECT_EQ(recent("mnuRecentTracks"), QStringList { track });
        // The ampersand makes the digit the entry's keyboard mnemonic in the menu.
        EXPECT_TRUE(menu("mnuRecentVideos")->actions()[0]->text().startsWith(QStringLiteral("&1 ")));

        // Opened as the dialogs would.
        openRecent("mnuRecentVideos", videos[5]);
        EXPECT_EQ(window->state().strVideoFile, videos[5]);
        EXPECT_EQ(recent("mnuRecentVideos").first(), videos[5]);
        openRecent("mnuRecentTracks", track);
        EXPECT_EQ(window->state().strDataFile, track);
        EXPECT_EQ(window->state().intRecordCount, 5);
    }

    TEST_F(Remembered, RecentFileThatIsGoneIsRefusedAndTakenOff)
    {
        const QString kept = openVideo(fileIn(QStringLiteral("v"), QStringLiteral("kept.MPG"), "v"));
        const QString gone = openVideo(fileIn(QStringLiteral("v"), QStringLiteral("gone.MPG"), "v"));
        const QString goneTrack = fileIn(QStringLiteral("t"), QStringLiteral("gone.DAT"), trackOf(5));
        loadTrack(goneTrack);
        openWindow();
        // A new run starts without a video, so one is opened here for the refusal below to leave
        // in place.
        openVideo(kept);
        // The files go only after they were opened and remembered, so their entries are still in
        // the menus when openRecent looks for them.
        ASSERT_TRUE(QFile::remove(gone));
        ASSERT_TRUE(QFile::remove(goneTrack));

        openRecent("mnuRecentVideos", gone);
        const auto* message = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text.startsWith(QStringLiteral("The video %1 could not be opened").arg(gone)));
        EXPECT_TRUE(message->text.contains(QStringLiteral("The video shown before is kept.")));
        EXPECT_EQ(window->state().strVideoFile, kept);
        EXPECT_EQ(recent("mnuRecentVideos"), QStringList { kept });

        openRecent("mnuRecentTracks", goneTrack);
        // Fetched again because the refused track brings up a message of its own, and the pointer
        // above belongs to the video's.
        message = dialogs.last(QStringLiteral("message"));
        EXPECT_TRUE(message->text.startsWith(QStringLiteral("The file is not a GPS track")));
        EXPECT_TRUE(message->text.contains(goneTrack));
        EXPECT_TRUE(recent("mnuRecentTracks").isEmpty());
        // With its last entry gone, the menu is disabled as well as empty.
        EXPECT_FALSE(menu("mnuRecentTracks")->isEnabled());

        openWindow(); // and stays off
        EXPECT_EQ(recent("mnuRecentVideos"), QStringList { kept });
    }

    TEST_F(Remembered, StatusBarShowsFrameTimeAndTheRecordsGpsTime)
    {
        auto* position = control<QLabel>("lblPosition");
        // Without a video the position is the bare frame number, with no time after it.
        EXPECT_EQ(position->text(), QStringLiteral("frame 0"));
        openVideo(writeFile(QStringLiteral("drive.MPG"), "v"));
        player.report(234); // 29.97 frames a second
        // 234 frames of 1001/30000 s are 7.8078 s; the text shows 7.807, so milliseconds are cut
        // off, not rounded.
        EXPECT_EQ(position->text(), QStringLiteral("frame 234 / 00:00:07.807"));
        loadTrack(writeFile(QStringLiteral("drive.DAT"), trackOf(5)));
        click("cmdNextData");
        EXPECT_EQ(position->text(), QStringLiteral("frame 234 / 00:00:07.807   GPS 12:00:0002"));
        player.report(0);
        // Sync is off in this test, so going back to frame 0 changes the frame and its time but
        // leaves the GPS time of the record shown.
        EXPECT_EQ(position->text(), QStringLiteral("frame 0 / 00:00:00.000   GPS 12:00:0002"));
        EXPECT_TRUE(position->isVisible());
    }

} // namespace
} // namespace rira::test
