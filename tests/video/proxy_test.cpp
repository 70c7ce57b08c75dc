// Proxies: frame n of a proxy shows the source's frame n (from the pixels of numbered videos); a
// proxy made from another version of the video, cut short or damaged is never shown; the cache
// folder keeps to its cap; and the player reports the source's frame while a proxy's picture shows.
#include "video/ffmpegplayer.h"
#include "video/mediaopen.h"
#include "video/proxybuilder.h"
#include "video/videoview.h"
#include "videofixtures.h"
#include "waiting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>

using namespace rira;
using namespace rira::test;

namespace {

constexpr int kFrames = 300;

// The numbered H.264 video with groups of 250 (its own copy, when a test changes it).
QString numberedVideo(const QString& copyTo = {})
{
    const QString path = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), kFrames);
    if (copyTo.isEmpty() || path.isEmpty())
        return path;
    QFile::remove(copyTo);
    return QFile::copy(path, copyTo) ? copyTo : QString();
}

ProxyOptions optionsIn(const QString& folder)
{
    ProxyOptions o;
    o.folder = folder;
    o.minSourceGroup = 1; // every test video gets one
    o.idleOnly = false; // made even while other tests keep the processors busy
    o.maxWidth = 176; // smaller than the source: the proxy is scaled down, as for a 1080p source
    o.maxHeight = 120;
    return o;
}

std::int64_t shownNumber(const Frame& f)
{
    return readFrameNumber(QImage(f.data.data(), f.width, f.height, f.pitch, QImage::Format_RGB32));
}

// Changes one byte of `path` at `offset`.
void flipByte(const QString& path, qint64 offset)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    char c = 0;
    ASSERT_TRUE(f.getChar(&c));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_TRUE(f.putChar(static_cast<char>(c ^ 0x5a)));
}

void rewrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void putLittleEndian(QByteArray& bytes, qsizetype at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

std::uint64_t getLittleEndian(const QByteArray& bytes, qsizetype at, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= std::uint64_t(std::uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// CRC-32 as the proxy file keeps it (reflected polynomial 0xEDB88320, starting at 0, not inverted).
std::uint32_t proxyCrc(const char* data, qsizetype size)
{
    std::uint32_t crc = 0;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= std::uint8_t(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

// The proxy with the codec in its header (after the magic and the version) set to `codec`, an
// FFmpeg codec number.
QByteArray setCodec(QByteArray proxy, std::uint32_t codec)
{
    putLittleEndian(proxy, 12, codec, 4);
    return proxy;
}

// The proxy with the position of picture `n` in its index set to `offset`, the index's CRC made to
// match: only the bounds check can refuse it.
QByteArray withIndexEntryAt(QByteArray proxy, int n, std::int64_t offset)
{
    constexpr int kEntry = 21;
    constexpr int kTrailer = 20;
    const qsizetype trailer = proxy.size() - kTrailer;
    const auto indexAt = qsizetype(getLittleEndian(proxy, trailer, 8));
    putLittleEndian(proxy, indexAt + n * kEntry, std::uint64_t(offset), 8);
    putLittleEndian(proxy, trailer + 8, proxyCrc(proxy.constData() + indexAt, trailer - indexAt), 4);
    return proxy;
}

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_video = numberedVideo();
        ASSERT_FALSE(m_video.isEmpty());
    }
    QTemporaryDir m_folder;
    QString m_video;
};

TEST_F(ProxyTest, frameNOfTheProxyShowsFrameNOfTheVideo)
{
    const ProxyBuild made = findOrMakeProxy(m_video, optionsIn(m_folder.path()));
    ASSERT_TRUE(made.ok) << made.why.toStdString();
    EXPECT_TRUE(made.made);
    auto reader = ProxyReader::open(made.path, SourceIdentity::of(m_video), kFrames);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->width(), 176);
    EXPECT_EQ(reader->height(), 120);
    // Keyframes of the proxy (every 8th) and of the source (0, 250) with their neighbours, in an
    // order that goes back, jumps and carries on.
    for (const std::int32_t n : { 0, 1, 7, 8, 9, 299, 250, 249, 251, 120, 121, 122, 100, 15, 16, 17, 298 }) {
        const FrameResult r = reader->getFrame(n, 352, 240);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(r.frame->number, n);
        EXPECT_EQ(shownNumber(*r.frame), n) << "asked for frame " << n;
    }
    // Found again, not made again.
    const ProxyBuild again = findOrMakeProxy(m_video, optionsIn(m_folder.path()));
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.made);
    EXPECT_EQ(again.path, made.path);
}

TEST_F(ProxyTest, aProxyThatDoesNotMatchIsNeverOpened)
{
    const QString video = numberedVideo(m_folder.filePath(QStringLiteral("drive.mp4")));
    const QString store = m_folder.filePath(QStringLiteral("proxies"));
    const ProxyBuild made = findOrMakeProxy(video, optionsIn(store));
    ASSERT_TRUE(made.ok) << made.why.toStdString();
    const QByteArray good = [&] {
        QFile f(made.path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const SourceIdentity id = SourceIdentity::of(video);
    ASSERT_TRUE(ProxyReader::open(made.path, id, kFrames));

    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::int32_t count;
    };
    const auto restore = [&] {
        QFile f(made.path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(good);
    };
    const std::vector<Case> cases {
        { "another frame count", [] {}, kFrames + 1 },
        { "cut short", [&] { QFile(made.path).resize(good.size() - 100); }, kFrames },
        { "cut to its header", [&] { QFile(made.path).resize(40); }, kFrames },
        { "damaged index", [&] { flipByte(made.path, good.size() - 40); }, kFrames },
        { "damaged trailer", [&] { flipByte(made.path, good.size() - 2); }, kFrames },
        { "damaged header", [&] { flipByte(made.path, 1); }, kFrames },
        { "empty", [&] { QFile(made.path).resize(0); }, kFrames },
        { "a codec the proxy maker does not write", [&] { rewrite(made.path, setCodec(good, 7)); }, kFrames },
        { "an index entry whose end lies beyond any file",
            [&] { rewrite(made.path, withIndexEntryAt(good, 1, INT64_MAX - 8)); }, kFrames },
    };
    for (const Case& c : cases) {
        restore();
        c.spoil();
        QString why;
        EXPECT_FALSE(ProxyReader::open(made.path, id, c.count, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }

    // A video changed since: its proxy is stale; finding it makes a new one in its place.
    restore();
    QFile v(video);
    ASSERT_TRUE(v.open(QIODevice::ReadWrite));
    ASSERT_TRUE(v.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    v.close();
    EXPECT_FALSE(ProxyReader::open(made.path, SourceIdentity::of(video), kFrames));
    const ProxyBuild remade = findOrMakeProxy(video, optionsIn(store));
    ASSERT_TRUE(remade.ok);
    EXPECT_TRUE(remade.made);
    EXPECT_EQ(remade.path, made.path); // in the stale one's place: nothing stale lingers
    EXPECT_EQ(QDir(store).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(ProxyReader::open(remade.path, SourceIdentity::of(video), kFrames));
}

TEST_F(ProxyTest, damagedPicturesAreNeverShown)
{
    const ProxyBuild made = findOrMakeProxy(m_video, optionsIn(m_folder.path()));
    ASSERT_TRUE(made.ok) << made.why.toStdString();
    const qint64 size = QFileInfo(made.path).size();
    flipByte(made.path, size / 2); // in the pictures, half way
    auto reader = ProxyReader::open(made.path, SourceIdentity::of(m_video), kFrames);
    ASSERT_TRUE(reader); // the index is whole: the damage is found when the picture is read
    int refused = 0;
    for (std::int32_t n = 0; n < kFrames; ++n) {
        const FrameResult r = reader->getFrame(n);
        if (!r.frame) {
            ++refused;
            EXPECT_TRUE(reader->damaged());
            continue;
        }
        EXPECT_FALSE(reader->damaged()) << "frame " << n << " shown after the damage was found";
        EXPECT_EQ(shownNumber(*r.frame), n);
    }
    EXPECT_GT(refused, 0);
}

TEST_F(ProxyTest, theCapEvictsTheProxiesUsedLongestAgo)
{
    const QDir dir(m_folder.path());
    const QDateTime now = QDateTime::currentDateTime();
    auto put = [&](const QString& name, int kib, int minutesAgo) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(kib * 1024, 'x'));
        f.setFileTime(now.addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    };
    put("old.rproxy", 100, 30);
    put("middle.rproxy", 100, 20);
    put("recent.rproxy", 100, 10);
    put("notes.txt", 500, 40); // not a proxy: never touched
    const ProxyStore store(m_folder.path(), 250 * 1024);
    ProxyStore::touch(dir.filePath("old.rproxy")); // just used: now the newest
    EXPECT_TRUE(store.evictToCap());
    EXPECT_TRUE(QFile::exists(dir.filePath("old.rproxy")));
    EXPECT_FALSE(QFile::exists(dir.filePath("middle.rproxy")));
    EXPECT_TRUE(QFile::exists(dir.filePath("recent.rproxy")));
    EXPECT_TRUE(QFile::exists(dir.filePath("notes.txt")));

    // The one being kept stays even when it is the oldest; alone above the cap, the answer is no.
    const ProxyStore tiny(m_folder.path(), 50 * 1024);
    put("recent.rproxy", 100, 1);
    EXPECT_FALSE(tiny.evictToCap(dir.filePath("old.rproxy")));
    EXPECT_TRUE(QFile::exists(dir.filePath("old.rproxy")));
    EXPECT_FALSE(QFile::exists(dir.filePath("recent.rproxy")));
}

TEST_F(ProxyTest, aProxyLargerThanTheCapIsNotMade)
{
    ProxyOptions o = optionsIn(m_folder.filePath(QStringLiteral("proxies")));
    o.capBytes = 4096;
    const ProxyBuild made = findOrMakeProxy(m_video, o);
    EXPECT_FALSE(made.ok);
    EXPECT_TRUE(made.why.contains(QStringLiteral("cap"))) << made.why.toStdString();
    EXPECT_TRUE(QDir(o.folder).entryList({ "*.rproxy" }, QDir::Files).isEmpty())
        << "a half-made proxy stays behind";
    // Not tried again with the same cap; tried again with a larger one.
    const ProxyBuild again = findOrMakeProxy(m_video, o);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.why.contains(QStringLiteral("cap")));
    o.capBytes = ProxyStore::kDefaultCapBytes;
    EXPECT_TRUE(findOrMakeProxy(m_video, o).ok);
}

// The cache folder is the user's own and nothing in it is trusted by its name: a link planted at
// the name of a proxy or of its note is never followed, neither to write nor to read.
TEST_F(ProxyTest, linksPlantedInTheCacheAreNeverFollowed)
{
    const QString store = m_folder.filePath(QStringLiteral("proxies"));
    ASSERT_TRUE(QDir().mkpath(store));
    const QString proxyName
        = ProxyStore(store, ProxyStore::kDefaultCapBytes).pathFor(SourceIdentity::of(m_video));
    const QString outside = m_folder.filePath(QStringLiteral("outside.txt"));
    const QString outsideNote = m_folder.filePath(QStringLiteral("outside-note.txt"));
    rewrite(outside, "kept as it was");
    rewrite(outsideNote, "kept as it was");
    auto contents = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };

    // Too large for a tiny cap: the note beside the proxy is a link.
    ASSERT_TRUE(QFile::link(outsideNote, proxyName + QStringLiteral(".toolarge")));
    ProxyOptions tiny = optionsIn(store);
    tiny.capBytes = 4096;
    EXPECT_FALSE(findOrMakeProxy(m_video, tiny).ok);
    EXPECT_EQ(contents(outsideNote), "kept as it was");

    // Made where a link stands at the proxy's name, to a file or to none yet: the link is
    // replaced, nothing is written where it leads.
    for (const QString& target : { outside, m_folder.filePath(QStringLiteral("not-yet-there")) }) {
        QFile::remove(proxyName);
        ASSERT_TRUE(QFile::link(target, proxyName));
        const ProxyBuild made = findOrMakeProxy(m_video, optionsIn(store));
        ASSERT_TRUE(made.ok) << made.why.toStdString();
        EXPECT_EQ(made.path, proxyName);
        EXPECT_FALSE(QFileInfo(made.path).isSymLink());
    }
    EXPECT_EQ(contents(outside), "kept as it was");
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("not-yet-there"))));

    // A link at the proxy's name to a good proxy elsewhere is not read.
    const QString elsewhere = m_folder.filePath(QStringLiteral("elsewhere.rproxy"));
    ASSERT_TRUE(QFile::rename(proxyName, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, proxyName));
    EXPECT_TRUE(ProxyReader::open(elsewhere, SourceIdentity::of(m_video), kFrames));
    QString why;
    EXPECT_FALSE(ProxyReader::open(proxyName, SourceIdentity::of(m_video), kFrames, &why));
    EXPECT_TRUE(why.contains(proxyName)) << why.toStdString();
    EXPECT_FALSE(findProxy(m_video, optionsIn(store), kFrames).ok);
}

TEST_F(ProxyTest, theCacheFolderIsTheUsersAlone)
{
    auto mode = [](const QString& path) {
        struct stat st { };
        lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    };
    // Made for the user alone, with the folders above it.
    const QString fresh = m_folder.filePath(QStringLiteral("cache/riradurid/proxies"));
    const ProxyBuild made = findOrMakeProxy(m_video, optionsIn(fresh));
    ASSERT_TRUE(made.ok) << made.why.toStdString();
    EXPECT_EQ(mode(fresh), 0700u);
    // A folder of the user's open to others is closed.
    const QString open = m_folder.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_TRUE(findOrMakeProxy(m_video, optionsIn(open)).ok);
    EXPECT_EQ(mode(open), 0700u);
    // A link in the folder's place is not the user's folder, whatever it leads to.
    const QString linked = m_folder.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(fresh, linked));
    const ProxyBuild viaLink = findOrMakeProxy(m_video, optionsIn(linked));
    EXPECT_FALSE(viaLink.ok);
    EXPECT_TRUE(viaLink.why.contains(linked)) << viaLink.why.toStdString();
    EXPECT_FALSE(findProxy(m_video, optionsIn(linked), kFrames).ok);
    // Another user's folder (only a superuser can make one here).
    if (geteuid() != 0)
        return;
    const QString foreign = m_folder.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkpath(foreign));
    ASSERT_TRUE(QFile::copy(made.path, QDir(foreign).filePath(QFileInfo(made.path).fileName())));
    ASSERT_EQ(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    EXPECT_FALSE(findProxy(m_video, optionsIn(foreign), kFrames).ok)
        << "a proxy read from another user's folder";
    const ProxyBuild inForeign = findOrMakeProxy(m_video, optionsIn(foreign));
    EXPECT_FALSE(inForeign.ok);
    EXPECT_TRUE(inForeign.why.contains(QStringLiteral("own"))) << inForeign.why.toStdString();
}

// Closing a video stops its proxy maker; the maker runs at the idle priority and, with the cores
// busy, may get no processor time for seconds. Here it is held outright: stopping must return all
// the same, and the maker must end by itself once it runs again.
TEST_F(ProxyTest, stoppingTheMakerNeverWaitsForItsThread)
{
    struct Hold {
        std::atomic<bool> holding { true };
        std::atomic<int> entered { 0 };
    };
    auto hold = std::make_shared<Hold>();
    ProxyOptions o = optionsIn(m_folder.filePath(QStringLiteral("proxies")));
    o.gate = [hold] {
        if (++hold->entered < 5) // held a few packets into the index pass
            return;
        while (hold->holding.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    auto builder = std::make_unique<ProxyBuilder>(m_video, kFrames, o);
    o.gate = {};
    ASSERT_TRUE(waitFor([&] { return hold->entered.load() >= 5; }));
    auto stopping = std::async(std::launch::async, [&] { builder.reset(); });
    const bool returned
        = stopping.wait_for(std::chrono::milliseconds(kPatience)) == std::future_status::ready;
    hold->holding.store(false);
    stopping.wait();
    EXPECT_TRUE(returned) << "stopping waited for the held thread";
    // Released, it sees the stop at its next packet, ends and lets go of what it shared.
    const std::weak_ptr<Hold> watch = hold;
    hold.reset();
    EXPECT_TRUE(waitFor([&] { return watch.expired(); })) << "the maker went on working";
    EXPECT_TRUE(QDir(o.folder).entryList({ "*.rproxy" }, QDir::Files).isEmpty());
}

// The player with its exact decoding held back, so that a seek shows the proxy's picture first.
class PlayerProxyTest : public ProxyTest {
protected:
    void SetUp() override
    {
        ProxyTest::SetUp();
        m_view.resize(352, 240);
        m_view.show();
        m_player.ConfigurePlayer();
        m_player.setProxyOptions(optionsIn(m_folder.path()));
    }
    void TearDown() override { m_hold.store(false); }

    void open(const QString& path)
    {
        m_player.SetVideoFile(path);
        ASSERT_TRUE(m_player.OpenVideo().ok);
        m_player.AttachDisplay(&m_view);
        ASSERT_TRUE(waitFor([&] { return m_view.shownFrame() == 0; }));
        m_player.setDecodeGate([this] {
            while (m_hold.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    std::int64_t drawnNumber() { return readFrameNumber(m_view.grab().toImage()); }

    std::atomic<bool> m_hold { false };
    VideoView m_view;
    FfmpegPlayer m_player;
};

TEST_F(PlayerProxyTest, theSourcesFrameIsReportedWhileTheProxyShowsIt)
{
    open(m_video);
    ASSERT_TRUE(waitFor([&] { return m_player.proxyReady(); })) << m_player.proxyProblem().toStdString();
    for (const std::int32_t n : { 37, 220, 260 }) { // each later than the last: not yet kept
        m_hold.store(true);
        m_player.PlayFrames(m_video, QString::number(n), QString::number(n));
        ASSERT_TRUE(waitFor([&] { return m_player.showingProxy(); })) << "frame " << n;
        EXPECT_EQ(m_player.GetVideoPosition(), n);
        EXPECT_EQ(m_view.shownFrame(), n);
        EXPECT_EQ(drawnNumber(), n);
        m_hold.store(false); // the exact picture replaces it
        ASSERT_TRUE(waitFor([&] { return !m_player.showingProxy() && m_player.cacheMisses() > 0; }));
        EXPECT_EQ(m_player.GetVideoPosition(), n);
        EXPECT_EQ(drawnNumber(), n);
    }
    // A step forward carries on from the exact picture: nothing comes from the proxy.
    const std::uint64_t shown = m_player.proxyFramesShown();
    m_player.StepVideo();
    ASSERT_TRUE(waitFor([&] { return m_player.GetVideoPosition() == 261; }));
    EXPECT_EQ(drawnNumber(), 261);
    EXPECT_EQ(m_player.proxyFramesShown(), shown);
}

TEST_F(PlayerProxyTest, aPreparedFrameIsShownTheMomentItIsSoughtAndNothingChangesBefore)
{
    open(m_video);
    ASSERT_TRUE(waitFor([&] { return m_player.proxyReady(); })) << m_player.proxyProblem().toStdString();
    m_player.PlayFrames(m_video, "20", "20");
    ASSERT_TRUE(waitFor([&] { return !m_player.showingProxy() && m_player.GetVideoPosition() == 20; }));
    const std::uint64_t shownBefore = m_player.proxyFramesShown();

    m_player.PrepareFrame(230);
    ASSERT_TRUE(waitFor([&] { return m_player.preparedFrame() == 230; }));
    // Made ready, not shown.
    EXPECT_EQ(m_player.GetVideoPosition(), 20);
    EXPECT_EQ(drawnNumber(), 20);
    EXPECT_EQ(m_player.proxyFramesShown(), shownBefore);

    // Sought with its exact decoding held back: the prepared picture is there before any event is
    // handled, and the exact picture replaces it.
    m_hold.store(true);
    m_player.PlayFrames(m_video, "230", "230");
    EXPECT_TRUE(m_player.showingProxy());
    EXPECT_EQ(m_player.GetVideoPosition(), 230);
    EXPECT_EQ(m_view.shownFrame(), 230);
    EXPECT_EQ(drawnNumber(), 230);
    m_hold.store(false);
    ASSERT_TRUE(waitFor([&] { return !m_player.showingProxy() && m_player.GetVideoPosition() == 230; }));
    EXPECT_EQ(drawnNumber(), 230);

    // Prepared at one size, sought at another: the picture is made anew at the new size.
    m_player.PrepareFrame(270);
    ASSERT_TRUE(waitFor([&] { return m_player.preparedFrame() == 270; }));
    m_view.resize(300, 200);
    m_hold.store(true);
    m_player.PlayFrames(m_video, "270", "270");
    EXPECT_FALSE(m_player.showingProxy()); // not yet: its picture at this size is being decoded
    ASSERT_TRUE(waitFor([&] { return m_player.showingProxy(); }));
    EXPECT_EQ(m_player.GetVideoPosition(), 270);
    EXPECT_EQ(drawnNumber(), 270);
    m_hold.store(false);
}

TEST_F(PlayerProxyTest, aDamagedProxyIsNotShownAndIsMadeAgain)
{
    open(m_video);
    ASSERT_TRUE(waitFor([&] { return m_player.proxyReady(); })) << m_player.proxyProblem().toStdString();
    const QStringList proxies = QDir(m_folder.path()).entryList({ "*.rproxy" }, QDir::Files);
    ASSERT_EQ(proxies.size(), 1);
    const QString path = QDir(m_folder.path()).filePath(proxies.front());
    flipByte(path, QFileInfo(path).size() - 40); // its index: found when the player first reads it
    m_hold.store(true);
    m_player.PlayFrames(m_video, "200", "200");
    settle(300);
    EXPECT_FALSE(m_player.showingProxy());
    EXPECT_EQ(m_player.proxyFramesShown(), 0u);
    EXPECT_EQ(m_player.GetVideoPosition(), 0); // still on the frame shown before
    m_hold.store(false);
    ASSERT_TRUE(waitFor([&] { return m_player.GetVideoPosition() == 200; }));
    EXPECT_EQ(drawnNumber(), 200);
    // Made again, whole, and used for the next seek.
    ASSERT_TRUE(waitFor([&] { return m_player.proxyReady(); }));
    EXPECT_TRUE(ProxyReader::open(path, SourceIdentity::of(m_video), kFrames));
    m_hold.store(true);
    m_player.PlayFrames(m_video, "280", "280");
    ASSERT_TRUE(waitFor([&] { return m_player.showingProxy(); }));
    EXPECT_EQ(drawnNumber(), 280);
    m_hold.store(false);
}

TEST_F(PlayerProxyTest, aFullPictureThatCannotBeDecodedLeavesThePreviewAndSaysSo)
{
    // A copy of its own, cut short while open. It is larger than what the reader keeps in memory,
    // so that a cut part is read from the file.
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("cut.mpg"));
    ASSERT_TRUE(QFile::copy(makeNumberedVideo(VideoKind::Mpeg2Program, fixtureDir().path(), kFrames), video));
    const qint64 size = QFile(video).size();
    ASSERT_GT(size, 3 * MediaReadBuffer(size)); // what the reader keeps
    open(video);
    ASSERT_TRUE(waitFor([&] { return m_player.proxyReady(); })) << m_player.proxyProblem().toStdString();
    // A first seek while the video is whole opens the proxy.
    m_hold.store(true);
    m_player.PlayFrames(video, "37", "37");
    ASSERT_TRUE(waitFor([&] { return m_player.showingProxy(); }));
    m_hold.store(false);
    ASSERT_TRUE(waitFor([&] { return !m_player.showingProxy() && m_player.GetVideoPosition() == 37; }));

    QSignalSpy notes(&m_player, &MediaPlayer::VideoNote);
    ASSERT_TRUE(QFile(video).resize(QFile(video).size() / 3));
    m_hold.store(true);
    m_player.PlayFrames(video, "260", "260");
    ASSERT_TRUE(waitFor([&] { return m_player.showingProxy(); }));
    m_hold.store(false);
    ASSERT_TRUE(waitFor([&] { return notes.count() == 1; }));
    const QString note = notes.front().front().toString();
    EXPECT_TRUE(note.startsWith(QStringLiteral("Frame 260 is shown from its preview only: ")))
        << note.toStdString();
    // The preview is the right frame: it stays, and so does its report.
    EXPECT_TRUE(m_player.showingProxy());
    EXPECT_EQ(m_player.GetVideoPosition(), 260);
    EXPECT_EQ(drawnNumber(), 260);
}

} // namespace
