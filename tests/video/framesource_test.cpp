// Frame-exact access through FrameSource and FrameCache, checked from the pixels of videos whose
// every frame shows its own number.
#include "video/aviscan.h"
#include "video/framecache.h"
#include "video/framesource.h"
#include "videofixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace rira;
using namespace rira::test;

namespace {

constexpr int kFrames = 400;

std::int64_t shownNumber(const Frame& frame)
{
    const QImage image(frame.data.data(), frame.width, frame.height, frame.pitch, QImage::Format_RGB32);
    return readFrameNumber(image);
}

class FrameSourceKinds : public ::testing::TestWithParam<VideoKind> {
protected:
    void SetUp() override
    {
        m_path = makeNumberedVideo(GetParam(), fixtureDir().path(), kFrames);
        ASSERT_FALSE(m_path.isEmpty());
        const FrameError error = m_source.open(m_path);
        ASSERT_FALSE(error) << error.message.toStdString();
    }

    void expectFrame(std::int32_t n)
    {
        const FrameResult r = m_source.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(r.frame->number, n);
        EXPECT_EQ(shownNumber(*r.frame), n) << "asked for frame " << n;
    }

    // Frame numbers where decoding starts over: each keyframe and its neighbours.
    std::vector<std::int32_t> keyframeBoundaries() const
    {
        std::set<std::int32_t> frames;
        for (const PictureEntry& e : m_source.pictures()) {
            if (!e.key || e.presentation < 0)
                continue;
            for (int delta : { -3, -2, -1, 0, 1, 2 }) {
                const int n = e.presentation + delta;
                if (n >= 0 && n < m_source.frameCount())
                    frames.insert(n);
            }
        }
        return { frames.begin(), frames.end() };
    }

    QString m_path;
    FrameSource m_source;
};

TEST_P(FrameSourceKinds, countsEveryPictureExactly)
{
    EXPECT_EQ(m_source.frameCount(), kFrames);
    EXPECT_EQ(m_source.countByDecoding(), kFrames);
}

TEST_P(FrameSourceKinds, seeksLandOnTheFrameAsked)
{
    std::vector<std::int32_t> frames { kFrames - 1, 0, kFrames / 2, 1, kFrames - 2 };
    const auto boundaries = keyframeBoundaries();
    ASSERT_FALSE(boundaries.empty());
    // Visit the boundaries backwards so that each is a real seek, not the next frame.
    frames.insert(frames.end(), boundaries.rbegin(), boundaries.rend());
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> any(0, kFrames - 1);
    for (int i = 0; i < 40; ++i)
        frames.push_back(any(random));
    for (const std::int32_t n : frames)
        expectFrame(n);
}

TEST_P(FrameSourceKinds, stepsForwardThroughEveryFrame)
{
    expectFrame(5);
    for (std::int32_t n = 6; n < kFrames; ++n)
        expectFrame(n);
    EXPECT_TRUE(m_source.getFrame(kFrames).error); // past the end
}

TEST_P(FrameSourceKinds, backStepRunsThroughTheCacheShowEachFrame)
{
    FrameCache cache(std::make_unique<FrameSource>());
    ASSERT_FALSE(cache.source().open(m_path));
    cache.setOutputSize(176, 120);
    for (const std::int32_t start : { kFrames - 1, 200, 31, 16 }) {
        ASSERT_TRUE(cache.getFrame(start).frame);
        for (std::int32_t n = start - 1; n >= std::max(start - 30, 0); --n) {
            const FrameResult r = cache.getFrame(n);
            ASSERT_TRUE(r.frame) << r.error.message.toStdString();
            EXPECT_EQ(r.frame->width, 176);
            EXPECT_EQ(shownNumber(*r.frame), n)
                << "back step to " << n << " from a run starting at " << start;
        }
    }
    // The run kept the frames before it: the next back step needs no decoding.
    EXPECT_TRUE(cache.contains(0) || cache.contains(1));
}

TEST_P(FrameSourceKinds, jumpKeepsTheFramesJustBeforeItsTargetAndStepsOnWithoutSeeking)
{
    FrameCache cache(std::make_unique<FrameSource>());
    ASSERT_FALSE(cache.source().open(m_path));
    cache.setOutputSize(176, 120);
    const std::int32_t target = 200;
    ASSERT_TRUE(cache.getFrame(target).frame);
    const std::int32_t kept = std::max(cache.source().groupStart(target), target - 30);
    for (std::int32_t n = kept; n <= target; ++n)
        EXPECT_TRUE(cache.contains(n)) << "frame " << n << " before the jump's target";
    for (std::int32_t n = target + 1; n <= target + 5; ++n) {
        EXPECT_TRUE(cache.source().continuesTo(n)) << "a step to " << n << " would seek";
        const FrameResult r = cache.getFrame(n);
        ASSERT_TRUE(r.frame) << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), n);
    }
    // A jump ahead that carries on decoding keeps the frames it passes as well.
    const std::int32_t ahead = target + 25;
    ASSERT_TRUE(cache.getFrame(ahead).frame);
    for (std::int32_t n = std::max(cache.source().groupStart(ahead), target + 6); n <= ahead; ++n)
        EXPECT_TRUE(cache.contains(n)) << "frame " << n << " passed on the way to " << ahead;

    // Playback keeps only the frames it shows.
    FrameCache playing(std::make_unique<FrameSource>());
    ASSERT_FALSE(playing.source().open(m_path));
    playing.setOutputSize(176, 120);
    const FrameResult r = playing.getFrame(target, FrameCache::Access::Playing);
    ASSERT_TRUE(r.frame);
    EXPECT_EQ(shownNumber(*r.frame), target);
    EXPECT_EQ(playing.size(), 1u);
}

TEST_P(FrameSourceKinds, aJumpConvertsTheFramesItKeepsOnlyAfterItsTarget)
{
    FrameCache cache(std::make_unique<FrameSource>());
    ASSERT_FALSE(cache.source().open(m_path));
    cache.setOutputSize(176, 120);
    const std::int32_t target = 207; // inside a group for every kind of fixture
    const std::int32_t kept = std::max(cache.source().groupStart(target), target - 30);
    ASSERT_LT(kept, target);
    ASSERT_TRUE(cache.getFrame(target).frame);
    // Only the target was converted: the frames before it wait as decoded.
    EXPECT_EQ(cache.heldCount(), static_cast<std::size_t>(target - kept));

    // A back step takes its held frame; settle converts the rest, nearest first, until told to stop.
    const FrameResult step = cache.getFrame(target - 1);
    ASSERT_TRUE(step.frame);
    EXPECT_EQ(step.frame->width, 176);
    EXPECT_EQ(shownNumber(*step.frame), target - 1);
    int converted = 0;
    cache.settle([&] { return converted++ < 2; });
    EXPECT_EQ(cache.heldCount(), static_cast<std::size_t>(target - kept - 3));
    cache.settle();
    EXPECT_EQ(cache.heldCount(), 0u);
    const std::uint64_t misses = cache.misses();
    for (std::int32_t n = target - 2; n >= kept; --n) {
        const FrameResult r = cache.getFrame(n);
        ASSERT_TRUE(r.frame) << r.error.message.toStdString();
        EXPECT_EQ(r.frame->number, n);
        EXPECT_EQ(shownNumber(*r.frame), n) << "held frame " << n;
    }
    EXPECT_EQ(cache.misses(), misses) << "a settled frame was decoded again";

    // A new size forgets the held frames with the rest.
    ASSERT_TRUE(cache.getFrame(target + 100).frame);
    ASSERT_GT(cache.heldCount(), 0u);
    cache.setOutputSize(88, 60);
    EXPECT_EQ(cache.heldCount(), 0u);
    EXPECT_EQ(cache.size(), 0u);
}

TEST_P(FrameSourceKinds, aSoughtFrameDecodesOnlyWhatItNeedsAndKeepsThoseFramesBeforeIt)
{
    FrameCache cache(std::make_unique<FrameSource>());
    ASSERT_FALSE(cache.source().open(m_path));
    cache.setOutputSize(176, 120);
    const std::int32_t target = 207;
    const FrameResult r = cache.getFrame(target, FrameCache::Access::Sought);
    ASSERT_TRUE(r.frame) << r.error.message.toStdString();
    EXPECT_EQ(shownNumber(*r.frame), target);
    // Of the second before the target, the pictures it is predicted from were decoded and are
    // kept; the others (nothing is predicted from them) were not decoded.
    const std::int32_t kept = std::max(cache.source().groupStart(target), target - 30);
    std::vector<bool> reference(kFrames, false);
    for (const PictureEntry& e : cache.source().pictures())
        if (e.presentation >= 0)
            reference[static_cast<std::size_t>(e.presentation)] = e.reference;
    for (std::int32_t n = target - 1; n >= kept; --n) {
        EXPECT_EQ(cache.contains(n), reference[static_cast<std::size_t>(n)]) << "frame " << n;
        if (!cache.contains(n))
            continue;
        const FrameResult step = cache.getFrame(n);
        ASSERT_TRUE(step.frame);
        EXPECT_EQ(shownNumber(*step.frame), n);
    }
}

TEST_P(FrameSourceKinds, stepsOverTheLastFramesWithoutSeeking)
{
    expectFrame(kFrames - 12);
    for (std::int32_t n = kFrames - 11; n < kFrames; ++n) {
        EXPECT_TRUE(m_source.continuesTo(n)) << "a step to " << n << " near the end would seek";
        expectFrame(n);
    }
}

TEST_P(FrameSourceKinds, timesAndFramesRoundTrip)
{
    EXPECT_DOUBLE_EQ(m_source.frameTime(0), 0.0);
    for (const std::int32_t n : { 0, 1, 14, 15, 16, 250, kFrames - 1 }) {
        EXPECT_EQ(m_source.frameAtTime(m_source.frameTime(n)), n);
        EXPECT_NEAR(m_source.frameTime(n), n * 1001.0 / 30000.0, 0.002);
    }
    // Between two frames the earlier one is shown.
    EXPECT_EQ(m_source.frameAtTime((m_source.frameTime(10) + m_source.frameTime(11)) / 2), 10);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, FrameSourceKinds,
    ::testing::Values(VideoKind::Mpeg1Program, VideoKind::Mpeg2Program, VideoKind::Mpeg2Transport,
        VideoKind::H264Mp4, VideoKind::Mpeg2LateStart, VideoKind::Mpeg2Grainy, VideoKind::Mpeg4Avi,
        VideoKind::Mpeg4AviPacked, VideoKind::Mpeg4AviNoB, VideoKind::H263Avi, VideoKind::MsMpeg4v2Avi,
        VideoKind::MsMpeg4v3Avi, VideoKind::Mpeg2FieldsTransport, VideoKind::Mpeg2FieldsProgram,
        VideoKind::Mpeg2FieldsMatroska, VideoKind::H264FieldsTransport, VideoKind::H264FieldsMp4,
        VideoKind::H264FieldsElementary, VideoKind::Mpeg2Elementary),
    [](const auto& info) { return kindName(info.param).toStdString(); });

TEST(FrameSourceMpeg4, aPictureThatIsNotCodedIsAFrameRepeatingTheOneBefore)
{
    constexpr int kEvery = 40;
    constexpr int kCoded = 200;
    const QString path = makeMpeg4WithRepeats(fixtureDir().path(), kCoded, kEvery);
    ASSERT_FALSE(path.isEmpty());
    FrameSource source;
    ASSERT_FALSE(source.open(path));
    constexpr int kFramesShown = kCoded + kCoded / kEvery;
    EXPECT_EQ(source.frameCount(), kFramesShown);
    EXPECT_EQ(source.countByDecoding(), kFramesShown);
    // Frame n shows the number of the coded picture it is or repeats.
    auto expected
        = [](std::int32_t n) { return n - (n / (kEvery + 1)) - (n % (kEvery + 1) == kEvery ? 1 : 0); };
    std::vector<std::int32_t> frames;
    for (std::int32_t n = 0; n < kFramesShown; ++n)
        frames.push_back(n);
    for (const std::int32_t n : { 40, 39, 41, 81, 82, 80, 203, 202, 0 })
        frames.push_back(n);
    for (const std::int32_t n : frames) {
        const FrameResult r = source.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(r.frame->number, n);
        EXPECT_EQ(shownNumber(*r.frame), expected(n)) << "frame " << n;
    }
}

// An H.264 field-coded recording that lost one field: the decoder shows no frame for a field
// left without its partner (nor for a would-be partner whose reference marking differs), and the
// frames around it keep their pictures.
struct LostFieldCase {
    const char* name;
    int lost; // field in decode order
    std::vector<std::int32_t> notShown; // pictures of these frames are not shown
};

class FrameSourceLostField : public ::testing::TestWithParam<LostFieldCase> { };

TEST_P(FrameSourceLostField, countsAndShowsWhatTheDecoderShows)
{
    constexpr int kPictures = 60;
    const QString path = makeFieldVideoWithLostField(fixtureDir().path(), kPictures, GetParam().lost);
    ASSERT_FALSE(path.isEmpty());
    std::vector<std::int32_t> shows;
    for (std::int32_t n = 0; n < kPictures; ++n)
        if (std::find(GetParam().notShown.begin(), GetParam().notShown.end(), n) == GetParam().notShown.end())
            shows.push_back(n);
    const auto frames = static_cast<std::int32_t>(shows.size());
    FrameSource source;
    const FrameError error = source.open(path);
    ASSERT_FALSE(error) << error.message.toStdString();
    EXPECT_EQ(source.frameCount(), frames);
    EXPECT_EQ(source.countByDecoding(), frames);
    std::vector<std::int32_t> order;
    for (std::int32_t n = 0; n < frames; ++n)
        order.push_back(n);
    for (const std::int32_t n : { 25, 19, 18, 22, 21, 20, 0, frames - 1, 31, 30, 29 })
        order.push_back(std::min(n, frames - 1));
    for (const std::int32_t n : order) {
        const FrameResult r = source.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), shows[n]) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSourceLostField,
    ::testing::Values(LostFieldCase { "top_of_a_reference_frame", 40, { 20 } },
        LostFieldCase { "bottom_of_a_reference_frame", 41, { 20 } },
        LostFieldCase { "bottom_of_a_frame_nothing_refers_to", 43, { 21 } },
        // The bottom field left alone matches the next frame's top field but for its reference
        // marking: the decoder drops that top field, and so shows neither frame.
        LostFieldCase { "top_of_a_frame_nothing_refers_to", 42, { 21, 22 } },
        LostFieldCase { "the_last_field", 119, { 59 } }),
    [](const auto& info) { return std::string(info.param.name); });

// A capture that dropped frames: the AVI keeps their slots as empty chunks, and each is a frame
// showing the one before again, so that frame n stays at n frame periods, with or without the
// file's index.
class FrameSourceAviDroppedFrames : public ::testing::TestWithParam<bool> { };

TEST_P(FrameSourceAviDroppedFrames, anEmptyChunkIsAFrameRepeatingTheOneBefore)
{
    constexpr int kPictures = 200;
    constexpr int kEvery = 30;
    constexpr int kDropped = 2;
    QString path = makeAviWithDroppedFrames(fixtureDir().path(), kPictures, kEvery, kDropped);
    ASSERT_FALSE(path.isEmpty());
    if (!GetParam()) { // without its index the file is read chunk by chunk
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray data = in.readAll();
        const int at = data.lastIndexOf("idx1");
        ASSERT_GT(at, 0);
        data.replace(at, 4, "JUNK");
        path = fixtureDir().path() + "/dropped_no_index.avi";
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    // Slot of each picture; frame n shows the last picture whose slot is not after n.
    std::vector<std::int32_t> shows;
    for (std::int32_t c = 0; c < kPictures; ++c) {
        shows.push_back(c);
        if (c % kEvery == kEvery - 1 && c + 1 < kPictures)
            shows.insert(shows.end(), kDropped, c);
    }
    const auto frames = static_cast<std::int32_t>(shows.size());
    ASSERT_EQ(frames, kPictures + (kPictures - 1) / kEvery * kDropped);

    FrameSource source;
    const FrameError error = source.open(path);
    ASSERT_FALSE(error) << error.message.toStdString();
    EXPECT_EQ(source.frameCount(), frames);
    EXPECT_EQ(source.countByDecoding(), frames);
    for (const std::int32_t n : { 29, 30, 31, 32, 33, frames - 1 })
        EXPECT_NEAR(source.frameTime(n), n * 1001.0 / 30000.0, 0.002) << "frame " << n;

    std::vector<std::int32_t> order;
    for (std::int32_t n = 0; n < frames; ++n)
        order.push_back(n);
    for (const std::int32_t n : { 32, 31, 30, 29, 33, 65, 64, 63, 0, frames - 1, 150, 95 })
        order.push_back(n);
    for (const std::int32_t n : order) {
        const FrameResult r = source.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(r.frame->number, n);
        EXPECT_EQ(shownNumber(*r.frame), shows[n]) << "frame " << n;
    }

    // Back steps through the cache over dropped frames.
    FrameCache cache(std::make_unique<FrameSource>());
    ASSERT_FALSE(cache.source().open(path));
    for (std::int32_t n = 70; n >= 25; --n) {
        const FrameResult r = cache.getFrame(n);
        ASSERT_TRUE(r.frame) << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), shows[n]) << "back step to " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Index, FrameSourceAviDroppedFrames, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "with_index" : "without_index"); });

// Indexing asks its progress callback after every packet: a cancel (closing the video while a
// thread that gets little processor time indexes it) is seen at the next packet.
TEST(FrameSourceOpen, aCancelIsSeenAtTheNextPacket)
{
    const QString path = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), kFrames);
    ASSERT_FALSE(path.isEmpty());
    FrameSource whole;
    int asked = 0;
    ASSERT_FALSE(whole.open(path, [&](int) { return ++asked > 0; }));
    EXPECT_GE(asked, static_cast<int>(whole.pictures().size()));

    FrameSource cancelled;
    asked = 0;
    const FrameError error = cancelled.open(path, [&](int) { return ++asked < 3; });
    EXPECT_EQ(error.kind, FrameErrorKind::Cancelled);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(cancelled.isOpen());
}

// The player hands its index to its background decoder and its proxy maker: they open the file
// without reading it through again, and land on the same frames. A file changed since is indexed
// anew, as is one the index is not of.
TEST(FrameSourceSharedIndex, aSecondSourceOpensWithTheFirstOnesIndex)
{
    const QString path = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), kFrames);
    ASSERT_FALSE(path.isEmpty());
    FrameSource first;
    ASSERT_FALSE(first.open(path));
    const auto index = first.shareIndex();
    ASSERT_TRUE(index);

    FrameSource second;
    int asked = 0;
    const auto count = [&](int) { return ++asked > 0; };
    ASSERT_FALSE(second.openIndexed(path, index, count));
    EXPECT_EQ(asked, 0) << "the file was read through again";
    EXPECT_EQ(second.frameCount(), kFrames);
    for (const std::int32_t n : { kFrames - 1, 0, 200, 251, 250, 137, 1 }) {
        const FrameResult r = second.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), n);
    }

    // Another file: indexed anew.
    const QString other = makeNumberedVideo(VideoKind::Mpeg2Program, fixtureDir().path(), kFrames);
    FrameSource third;
    asked = 0;
    ASSERT_FALSE(third.openIndexed(other, index, count));
    EXPECT_GT(asked, 0);
    EXPECT_EQ(third.frameCount(), kFrames);

    // The same file changed since it was indexed: indexed anew.
    const QString copy = fixtureDir().path() + "/shared_index_copy.mp4";
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(path, copy));
    FrameSource copied;
    ASSERT_FALSE(copied.open(copy));
    const auto copyIndex = copied.shareIndex();
    const QString shorter = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), 60);
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(shorter, copy));
    FrameSource changed;
    asked = 0;
    ASSERT_FALSE(changed.openIndexed(copy, copyIndex, count));
    EXPECT_GT(asked, 0);
    EXPECT_EQ(changed.frameCount(), 60);
}

// AVI files whose index at the end is missing or damaged: each opens frame-exact by reading the
// chunks themselves, or is refused with a reason; never with a wrong count.
struct AviIndexCase {
    const char* name;
    bool opens;
};

class FrameSourceAviIndex : public ::testing::TestWithParam<AviIndexCase> { };

QString damageAviIndex(const QString& path, const QString& how)
{
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    QByteArray data = in.readAll();
    const int at = data.lastIndexOf("idx1");
    if (at < 0)
        return {};
    auto u32 = [&data](int i) {
        return quint32(quint8(data[i])) | quint32(quint8(data[i + 1])) << 8
            | quint32(quint8(data[i + 2])) << 16 | quint32(quint8(data[i + 3])) << 24;
    };
    auto put = [&data](int i, quint32 v) {
        for (int k = 0; k < 4; ++k)
            data[i + k] = char((v >> (8 * k)) & 0xff);
    };
    const quint32 size = u32(at + 4);
    if (how == "missing") {
        data.replace(at, 4, "JUNK");
    } else if (how == "wrong_offsets") {
        for (quint32 e = 0; e < size / 16; e += 3)
            put(at + 8 + int(e) * 16 + 8, 12345);
    } else if (how == "half") {
        put(at + 4, size / 2 / 16 * 16);
    } else if (how == "no_keyframes") {
        for (quint32 e = 0; e < size / 16; ++e)
            put(at + 8 + int(e) * 16 + 4, 0);
    }
    const QString out = fixtureDir().path() + "/index_" + how + ".avi";
    QFile file(out);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return out;
}

TEST_P(FrameSourceAviIndex, opensExactlyOrIsRefusedWithAReason)
{
    const QString whole = makeNumberedVideo(VideoKind::Mpeg4Avi, fixtureDir().path(), kFrames);
    ASSERT_FALSE(whole.isEmpty());
    const QString path = damageAviIndex(whole, GetParam().name);
    ASSERT_FALSE(path.isEmpty());
    FrameSource source;
    const FrameError error = source.open(path);
    if (!GetParam().opens) {
        EXPECT_EQ(error.kind, FrameErrorKind::NotSupported) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains("index")) << error.message.toStdString();
        EXPECT_FALSE(source.isOpen());
        return;
    }
    ASSERT_FALSE(error) << error.message.toStdString();
    EXPECT_EQ(source.frameCount(), kFrames);
    for (const std::int32_t n : { kFrames - 1, 0, 137, 136, 200, 1, 399, 398 }) {
        const FrameResult r = source.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), n);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSourceAviIndex,
    ::testing::Values(AviIndexCase { "missing", true }, AviIndexCase { "no_keyframes", true },
        AviIndexCase { "wrong_offsets", false }, AviIndexCase { "half", false }),
    [](const auto& info) { return std::string(info.param.name); });

// A file that nests lists within lists far beyond what any writer does (12 bytes a level) is
// refused with a reason, at any depth, instead of exhausting the walk over its chunks.
TEST(FrameSourceAviNesting, listsNestedBeyondAnyWriterAreRefusedWithAReason)
{
    const QString whole = makeNumberedVideo(VideoKind::Mpeg4AviNoB, fixtureDir().path(), 30);
    ASSERT_FALSE(whole.isEmpty());
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray data = in.readAll();
    auto chunk = [](const char* id, quint32 size, const char* type) {
        QByteArray bytes(id, 4);
        for (int k = 0; k < 4; ++k)
            bytes += char((size >> (8 * k)) & 0xff);
        return bytes + QByteArray(type, 4);
    };
    for (const int levels : { kMaxAviListDepth + 1, 200000 }) {
        // A second RIFF part, as long files have, holding one list in another down to `levels`.
        QByteArray nested;
        nested.reserve(levels * 12 + 12);
        nested += chunk("RIFF", quint32(levels) * 12 + 4, "AVIX");
        for (int level = levels; level > 0; --level)
            nested += chunk("LIST", quint32(level - 1) * 12 + 4, "movi");
        const QString path = fixtureDir().path() + QStringLiteral("/nested_%1.avi").arg(levels);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data + nested);
        out.close();

        const auto chunks = countAviChunks(path, 0);
        ASSERT_TRUE(chunks);
        EXPECT_TRUE(chunks->tooDeep) << levels << " levels";
        FrameSource source;
        const FrameError error = source.open(path);
        EXPECT_EQ(error.kind, FrameErrorKind::NotSupported) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains("nest")) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(path)) << error.message.toStdString();
    }
    // The file as written nests no deeper than writers do.
    const auto plain = countAviChunks(whole, 0);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->tooDeep);
    EXPECT_EQ(plain->nonEmpty, 30);
}

struct BadFile {
    const char* name;
    FrameErrorKind kind;
    const char* reasonPart; // a word the message must hold
};

class FrameSourceBadFiles : public ::testing::TestWithParam<BadFile> { };

QString makeBadFile(const QString& name)
{
    const QString dir = fixtureDir().path();
    const QString path = dir + "/" + name;
    QFile file(path);
    if (name == "text.mpg") {
        file.open(QIODevice::WriteOnly);
        file.write("Line,Time,Lat,Long\n1,120000,4447.72882,02010.12345\nthis is not a video\n");
    } else if (name == "empty.mpg") {
        file.open(QIODevice::WriteOnly);
    } else if (name == "truncated.mpg") {
        QFile whole(makeNumberedVideo(VideoKind::Mpeg2Program, dir, kFrames));
        whole.open(QIODevice::ReadOnly);
        file.open(QIODevice::WriteOnly);
        file.write(whole.read(1500));
    } else if (name == "audio.mpg") {
        runFfmpeg(
            { "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "mp2", "-f", "mpeg", path });
    }
    return path;
}

TEST_P(FrameSourceBadFiles, refusedWithAReason)
{
    const QString path = makeBadFile(GetParam().name);
    FrameSource source;
    const FrameError error = source.open(path);
    EXPECT_EQ(error.kind, GetParam().kind) << error.message.toStdString();
    EXPECT_TRUE(error.message.contains(GetParam().reasonPart, Qt::CaseInsensitive))
        << error.message.toStdString();
    EXPECT_TRUE(error.message.contains(path)) << error.message.toStdString();
    EXPECT_FALSE(source.isOpen());
    EXPECT_TRUE(source.getFrame(0).error);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSourceBadFiles,
    ::testing::Values(BadFile { "text.mpg", FrameErrorKind::NotSupported, "not a video" },
        BadFile { "empty.mpg", FrameErrorKind::NotSupported, "empty" },
        BadFile { "truncated.mpg", FrameErrorKind::NotSupported, "truncated" },
        BadFile { "audio.mpg", FrameErrorKind::NotSupported, "no video stream" },
        BadFile { "missing.mpg", FrameErrorKind::CannotOpen, "does not exist" }),
    [](const auto& info) { return QString(info.param.name).section('.', 0, 0).toStdString(); });

} // namespace
