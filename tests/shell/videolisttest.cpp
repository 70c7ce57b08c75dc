// A "video" that is a list of other files (a concat list, an HLS playlist) would make FFmpeg open
// whatever its text names: any file the analyst can read, or a network address. Such a file is
// refused with a message, nothing it names is opened, and the video shown before stays.
#include "video/audiostream.h"
#include "video/ffmpegplayer.h"
#include "video/framesource.h"
#include "videofixtures.h"
#include "windowfixture.h"

#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

namespace rira::test {
namespace {

    constexpr int kFrames = 24;

    // Counts the times a file is opened by anyone, from the moment it is made.
    class OpenWatch {
    public:
        explicit OpenWatch(const QString& path)
            : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        {
            EXPECT_GE(m_fd, 0);
            EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN), 0);
        }
        ~OpenWatch() { ::close(m_fd); }
        OpenWatch(const OpenWatch&) = delete;
        OpenWatch& operator=(const OpenWatch&) = delete;
        int opens()
        {
            alignas(inotify_event) char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n <= 0)
                    return m_opens;
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    m_opens += (e->mask & IN_OPEN) ? 1 : 0;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
        }

    private:
        int m_fd;
        int m_opens = 0;
    };

    struct ListCase {
        const char* name; // the file name the analyst chose
        const char* text; // %1 is the path of a real video beside it, %2 its name
        const char* reason; // what the message says it is
    };

    const ListCase kLists[] = {
        { "drive.ffconcat", "ffconcat version 1.0\nfile '%1'\nfile '%1'\n", "a concat list of other files" },
        // A name relative to the list is one the concat reader itself counts as safe.
        { "drive.mpg", "ffconcat version 1.0\nfile '%2'\n", "a concat list of other files" },
        { "drive.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:1.0,\n%1\n#EXT-X-ENDLIST\n",
            "HLS" },
    };

    class VideoLists : public WindowFixture<FfmpegPlayer>, public ::testing::WithParamInterface<ListCase> {
    protected:
        static QString video()
        {
            static QTemporaryDir videos; // made once for the whole run
            static const QString path = makeNumberedVideo(VideoKind::H264Mp4, videos.path(), kFrames, 64, 48);
            return path;
        }
        // The list, beside a copy of the video that it names (the file watched for opens).
        QString writeList()
        {
            const QString named = dir.filePath(QStringLiteral("clip.mp4"));
            if (!QFile::exists(named)) {
                EXPECT_TRUE(QFile::copy(video(), named));
            }
            QString text = QString::fromLatin1(GetParam().text);
            text.replace(QStringLiteral("%1"), named).replace(QStringLiteral("%2"), QStringLiteral("clip.mp4"));
            return writeFile(QString::fromLatin1(GetParam().name), text.toUtf8());
        }
        QString named() const { return dir.filePath(QStringLiteral("clip.mp4")); }
    };

    TEST_P(VideoLists, AreRefusedWithTheReasonAndTheVideoBeforeStays)
    {
        ASSERT_FALSE(video().isEmpty());
        dialogs.openAnswers.push_back(video());
        click("cmdVideo");
        ASSERT_EQ(text("txtNFrames"), QString::number(kFrames));
        const QString list = writeList();

        OpenWatch watch(named());
        dialogs.openAnswers.push_back(list);
        click("cmdVideo");
        const ScriptedDialogs::Shown* shown = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->text.startsWith(QStringLiteral("The video %1 could not be opened:\n%1: it is ").arg(list)))
            << shown->text.toStdString();
        EXPECT_TRUE(shown->text.contains(QLatin1String(GetParam().reason))) << shown->text.toStdString();
        EXPECT_TRUE(shown->text.contains(QStringLiteral("only a video file itself is opened")));
        EXPECT_EQ(watch.opens(), 0) << "the video the list names was opened";

        EXPECT_EQ(text("txtNFrames"), QString::number(kFrames));
        EXPECT_EQ(window->state().strVideoFile, video());
        click("cmdFrameForward");
        EXPECT_TRUE(QTest::qWaitFor([&] { return text("txtCurrentFrame") == QStringLiteral("1"); }, 10000));
    }

    // The sound and the frames are read by opens of their own: each refuses the list alone.
    TEST_P(VideoLists, NeitherTheFramesNorTheSoundOpenWhatTheListNames)
    {
        ASSERT_FALSE(video().isEmpty());
        const QString list = writeList();
        OpenWatch watch(named());

        FrameSource source;
        const FrameError e = source.open(list);
        EXPECT_EQ(e.kind, FrameErrorKind::NotSupported);
        EXPECT_TRUE(e.message.contains(QLatin1String(GetParam().reason))) << e.message.toStdString();
        EXPECT_FALSE(source.isOpen());

        QString why;
        EXPECT_EQ(AudioStream::open(list, &why), nullptr);
        EXPECT_TRUE(why.contains(QLatin1String(GetParam().reason))) << why.toStdString();
        EXPECT_EQ(watch.opens(), 0) << "the video the list names was opened";

        // The video itself still opens both ways.
        EXPECT_FALSE(source.open(video())) << source.open(video()).message.toStdString();
        EXPECT_EQ(source.frameCount(), kFrames);
    }

    INSTANTIATE_TEST_SUITE_P(Lists, VideoLists, ::testing::ValuesIn(kLists), [](const auto& info) {
        QString name = QString::fromLatin1(info.param.name);
        return name.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
    });

} // namespace
} // namespace rira::test
