// Files the analyst should never have chosen: a named pipe, a file too large for memory, and a
// second load started while one is under way. Each is refused with a message, and what was
// loaded before stays.
#include "windowfixture.h"

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace rira::test {
namespace {

    class InputFaults : public WindowTest {
    protected:
        QString loadTen()
        {
            const QString path = writeFile(QStringLiteral("ten.DAT"), trackOf(10));
            loadTrack(path);
            EXPECT_EQ(window->state().intRecordCount, 10);
            return path;
        }
        void expectTenKept(const QString& path)
        {
            EXPECT_EQ(window->state().intRecordCount, 10);
            EXPECT_EQ(text("txtCurrentData"), path);
            EXPECT_EQ(text("txtDataLine"), QStringLiteral("1"));
        }
        const ScriptedDialogs::Shown* lastMessage() const { return dialogs.last(QStringLiteral("message")); }
    };

    // Opening a pipe with no writer waits for one: the window would never answer again.
    TEST_F(InputFaults, NamedPipeIsRefusedAsTrackAndAsVideoWithoutWaiting)
    {
        const QString track = loadTen();
        const QString pipe = dir.filePath(QStringLiteral("pipe.DAT"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

        loadTrack(pipe);
        ASSERT_NE(lastMessage(), nullptr);
        EXPECT_TRUE(lastMessage()->text.contains(QStringLiteral("named pipe, not a regular file")))
            << lastMessage()->text.toStdString();
        expectTenKept(track);

        dialogs.openAnswers.push_back(pipe);
        click("cmdVideo");
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 2);
        EXPECT_TRUE(lastMessage()->text.startsWith(QStringLiteral("The video %1 could not be opened:\nit is a named "
                                                                   "pipe, not a regular file")
                                                        .arg(pipe)))
            << lastMessage()->text.toStdString();
        EXPECT_FALSE(player.calls.contains(QStringLiteral("SetVideoFile ") + pipe));
    }

    // A sparse file of 200 GB that starts like a track: refused at once with the reason, and the
    // loaded track and the open log stay.
    TEST_F(InputFaults, FileTooLargeForMemoryIsRefusedKeepingTheTrackAndTheLog)
    {
        const QString track = loadTen();
        dialogs.saveAnswers.push_back({ dir.filePath(QStringLiteral("log.txt")), QStringLiteral("Plain text (*.txt)") });
        click("cmdRecordData");
        ASSERT_TRUE(window->state().blnLogOpen);

        const QString huge = writeFile(QStringLiteral("huge.DAT"), trackOf(20000));
        ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), off_t { 200 } * 1000 * 1000 * 1000), 0);
        loadTrack(huge);
        ASSERT_NE(lastMessage(), nullptr);
        EXPECT_TRUE(lastMessage()->text.contains(QStringLiteral("fits in this computer's memory")))
            << lastMessage()->text.toStdString();
        expectTenKept(track);
        EXPECT_TRUE(window->state().blnLogOpen);
    }

    // The real player keeps the event loop turning while it indexes: a click or a key that arrives
    // meanwhile must not start another load inside the first.
    TEST_F(InputFaults, NoSecondLoadStartsWhileAVideoOpens)
    {
        const QString track = writeFile(QStringLiteral("ten.DAT"), trackOf(10));
        const QString video = writeFile(QStringLiteral("drive.mpg"), "not looked at by the test player");
        player.length = 100;
        bool loadedInside = true;
        player.duringOpen = [&] {
            dialogs.openAnswers.push_back(track);
            QTest::mouseClick(button("cmdLoadData"), Qt::LeftButton);
            QTest::mouseClick(button("cmdVideo"), Qt::LeftButton);
            box("txtDataLine")->setFocus();
            QTest::keyClick(box("txtDataLine"), Qt::Key_5);
            loadedInside = window->loadTrackFile(track);
            QCoreApplication::processEvents();
        };
        dialogs.openAnswers.push_back(video);
        click("cmdVideo");
        player.duringOpen = nullptr;

        EXPECT_FALSE(loadedInside);
        EXPECT_EQ(dialogs.count(QStringLiteral("open")), 1);
        EXPECT_EQ(window->state().intRecordCount, 0);
        EXPECT_EQ(text("txtDataLine"), QString());
        EXPECT_EQ(window->state().strVideoFile, video);

        // Once the open is over, the window takes input again.
        dialogs.openAnswers.clear();
        loadTrack(track);
        EXPECT_EQ(window->state().intRecordCount, 10);
    }

} // namespace
} // namespace rira::test
