// Files dropped on the window: a video, a track, both, or something else, told apart by content.
#include "windowfixture.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace rira::test {
namespace {

    // Files are dropped on the window through real Qt drag events, and the outcome is read from
    // the window's state, the scripted dialogs and the scripted player. The drop helper sends the
    // enter and drop events, and seen takes a snapshot of the open video, track and record count.
    // One test checks that accepted files are opened by content. The other first opens a good
    // pair, then checks that each refused drop shows one message and leaves that pair in place.
    class Drop : public WindowTest {
    protected:
        // The length is given because the bytes contain zeros; without it the array would end at
        // the first one and be empty.
        const QByteArray videoBytes = QByteArray("\x00\x00\x01\xba\x44\x00\x04\x00", 8);

        // Drags the files over `target` and drops them there, as a file manager does.
        bool drop(const QStringList& paths, const char* target = "Picture1")
        {
            // The events only point at this object, so it has to live until both have been
            // handled. sendEvent returns after handling, which makes a local enough.
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& p : paths)
                urls << (p.startsWith(QLatin1String("http")) ? QUrl(p) : QUrl::fromLocalFile(p));
            data.setUrls(urls);
            QWidget* w = control(target);
            const QPoint at = w->rect().center();
            // The enter must go first. Qt offers it to the target and then its parents until one
            // accepts, and delivers the later drop to that widget.
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &dropped);
            return dropped.isAccepted();
        }
        struct Seen {
            QString video;
            QString track;
            int records = 0;
        };
        // Returns copies, so a snapshot taken before a drop can be compared with the state after
        // it.
        Seen seen() const
        {
            return { window->state().strVideoFile, window->state().strDataFile,
                window->state().intRecordCount };
        }
    };

    TEST_F(Drop, VideoTrackOrBothOpenAsTheirButtonsWould)
    {
        struct Case {
            const char* name;
            const char* videoName; // nullptr: none dropped
            const char* trackName;
            const char* target;
        };
        // The content decides: a video named .DAT is a video, a track named .MPG a track.
        const Case cases[] = {
            { "video", "drive.MPG", nullptr, "Picture1" },
            { "track", nullptr, "drive.DAT", "Picture1" },
            { "both", "drive.MPG", "drive.DAT", "Picture1" },
            { "both, on a text box", "drive.MPG", "drive.DAT", "txtMemo" },
            { "named the other way", "clip.DAT", "log.MPG", "cmdPlay" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case starts with a new window, so that files opened by the case before cannot
            // satisfy its checks.
            openWindow();
            player.length = 300;
            QStringList paths;
            QString video;
            QString track;
            // A path that is not dropped stays an empty string, which is also what the state must
            // then hold. In the last case clip.DAT must arrive as the video and log.MPG as the
            // track.
            if (c.videoName)
                paths << (video = writeFile(QString::fromLatin1(c.videoName), videoBytes));
            if (c.trackName)
                paths << (track = writeFile(QString::fromLatin1(c.trackName), trackOf(7)));
            EXPECT_TRUE(drop(paths, c.target));
            EXPECT_EQ(seen().video, video);
            EXPECT_EQ(seen().track, track);
            EXPECT_EQ(seen().records, c.trackName ? 7 : 0);
            if (c.videoName) {
                EXPECT_EQ(text("txtNFrames"), QStringLiteral("300"));
            }
            EXPECT_EQ(dialogs.count(QStringLiteral("message")), 0);
            EXPECT_EQ(text("txtMemo"), QString()); // the dropped names are not typed into a box
        }
    }

    TEST_F(Drop, AnythingElseIsRefusedWithItsMessageAndNothingChanges)
    {
        const QString video = writeFile(QStringLiteral("drive.MPG"), videoBytes);
        const QString track = writeFile(QStringLiteral("drive.DAT"), trackOf(7));
        player.length = 300;
        ASSERT_TRUE(drop({ video, track }));
        const Seen before = seen();
        // Remembers how many player calls the good drop made, so the closing check can look at
        // later ones only.
        const QStringList calls = player.calls;

        struct Case {
            const char* name;
            QStringList paths;
            bool playerRefuses; // the file reaches the player, which finds no video in it
            const char* message; // the start of the refusal
        };
        // Two tracks and three files are refused for their number or mix, although each of those
        // files is good by itself.
        const Case cases[] = {
            { "text that is no track", { writeFile(QStringLiteral("notes.DAT"), "shopping list\nmilk\n") },
                false, "The file is not a GPS track" },
            { "binary that is no video",
                { writeFile(QStringLiteral("photo.MPG"), QByteArray("\x89PNG\r\n\x1a\n\0", 9)) }, true,
                "The video" },
            { "a folder", { dir.path() }, false, "" },
            { "two tracks", { track, writeFile(QStringLiteral("other.DAT"), trackOf(3)) }, false,
                "Drop one video" },
            { "three files", { video, track, writeFile(QStringLiteral("third.DAT"), trackOf(3)) }, false,
                "Drop one video" },
            { "a web address", { QStringLiteral("https://example.org/drive.MPG") }, false, "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const int messages = dialogs.count(QStringLiteral("message"));
            // Set for every case, so a refusal asked for in one case does not carry over to the
            // next.
            player.failNextOpen = c.playerRefuses;
            drop(c.paths);
            // The count must rise by exactly one: silence and a second message both fail. ASSERT
            // also guards the reading of the last message below.
            ASSERT_EQ(dialogs.count(QStringLiteral("message")), messages + 1);
            const QString text = dialogs.last(QStringLiteral("message"))->text;
            EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.message))) << text.toStdString();
            EXPECT_EQ(seen().video, before.video);
            EXPECT_EQ(seen().track, before.track);
            EXPECT_EQ(seen().records, before.records);
            EXPECT_EQ(player.GetVideoFile(), before.video);
        }
        // Skips the calls made before the refused drops. A CloseVideo among the rest would mean
        // the good video had been closed, even if it was opened again.
        EXPECT_FALSE(player.calls.mid(calls.size()).contains(QStringLiteral("CloseVideo")));
    }

} // namespace
} // namespace rira::test
