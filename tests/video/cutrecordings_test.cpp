// Recordings cut out of longer ones (by bytes, as splitters and capture tools leave them, or by
// copying packets into an MP4 file with an edit list) open frame-exact, from their first frame to
// their last, checked from the pixels of videos whose every frame shows its own number.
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

using namespace rira;
using namespace rira::test;

namespace {

constexpr int kFrames = 400;

std::int64_t shownNumber(const Frame& frame)
{
    const QImage image(frame.data.data(), frame.width, frame.height, frame.pitch, QImage::Format_RGB32);
    return readFrameNumber(image);
}

// Recordings cut out of longer ones, as splitters and capture tools leave them.
struct CutCase {
    const char* name;
    VideoKind kind;
    enum { PackAtAThird, PackMidGroup, PacketAtAThird } where;
};

class FrameSourceCutRecordings : public ::testing::TestWithParam<CutCase> { };

TEST_P(FrameSourceCutRecordings, openFromTheFirstKeyframeWithEveryFrameExact)
{
    const QString whole = makeNumberedVideo(GetParam().kind, fixtureDir().path(), kFrames);
    ASSERT_FALSE(whole.isEmpty());
    const qint64 size = QFileInfo(whole).size();
    const QString out = fixtureDir().path() + "/cut_" + GetParam().name + "." + QFileInfo(whole).suffix();
    QString cut;
    switch (GetParam().where) {
    case CutCase::PackAtAThird:
        cut = cutVideo(whole, size / 3, QByteArray("\0\0\1\xBA", 4), out);
        break;
    case CutCase::PackMidGroup: {
        // Just after the start of the keyframe of a group in the middle: that group's first
        // pictures are cut off.
        FrameSource uncut;
        ASSERT_FALSE(uncut.open(whole));
        qint64 keyPos = -1;
        for (const PictureEntry& e : uncut.pictures())
            if (e.key && e.presentation >= kFrames / 2 && keyPos < 0)
                keyPos = e.pos;
        ASSERT_GE(keyPos, 0);
        cut = cutVideo(whole, keyPos + 1, QByteArray("\0\0\1\xBA", 4), out);
        break;
    }
    case CutCase::PacketAtAThird:
        cut = cutVideo(whole, size / 3 / 188 * 188, {}, out);
        break;
    }
    ASSERT_FALSE(cut.isEmpty());

    FrameSource source;
    const FrameError error = source.open(cut);
    ASSERT_FALSE(error) << error.message.toStdString();
    const FrameResult first = source.getFrame(0);
    ASSERT_TRUE(first.frame);
    const std::int64_t base = shownNumber(*first.frame);
    EXPECT_GT(base, 0);
    EXPECT_EQ(source.frameCount(), kFrames - base) << "the first frame shows " << base;
    std::vector<std::int32_t> frames;
    for (std::int32_t n = 1; n < source.frameCount(); ++n)
        frames.push_back(n);
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> any(0, source.frameCount() - 1);
    for (int i = 0; i < 30; ++i)
        frames.push_back(any(random));
    for (const std::int32_t n : frames) {
        const FrameResult r = source.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), base + n) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSourceCutRecordings,
    ::testing::Values(CutCase { "ps_pack_third", VideoKind::Mpeg2Program, CutCase::PackAtAThird },
        CutCase { "ps_mid_group", VideoKind::Mpeg2Program, CutCase::PackMidGroup },
        CutCase { "mpeg1_mid_group", VideoKind::Mpeg1Program, CutCase::PackMidGroup },
        CutCase { "ts_packet_third", VideoKind::Mpeg2Transport, CutCase::PacketAtAThird },
        CutCase { "h264_ts_packet_third", VideoKind::H264Transport, CutCase::PacketAtAThird },
        CutCase { "mpeg2_fields_ts_packet_third", VideoKind::Mpeg2FieldsTransport, CutCase::PacketAtAThird },
        CutCase { "h264_paff_ts_packet_third", VideoKind::H264FieldsTransport, CutCase::PacketAtAThird }),
    [](const auto& info) { return std::string(info.param.name); });

// MP4 files trimmed by copying packets (`ffmpeg -ss T -i in.mp4 -t D -c copy out.mp4`): the copy
// starts at the keyframe before T and an edit list starts the presentation at T, so the pictures
// between the keyframe and T are decoded but not shown. At its end the copy keeps pictures that the
// last ones shown are predicted from, which may lie beyond the edit list's end. The frames must be
// those ffmpeg's own decode of the trimmed file gives, in number and in pixels, up to the last.
struct TrimCase {
    const char* name;
    int keyframe; // which keyframe of the untrimmed video (0 the first) ...
    int after; // ... and how many frames after it (before it, when negative) the trim starts
    double seconds = 3; // how long the trim is
    // The edit list is made to end just before the last anchor picture (I or P) of the trimmed
    // file, which is then decoded before pictures shown ahead of it but is not shown itself.
    bool endBeforeAnchor = false;
};

class FrameSourceTrimmedMp4 : public ::testing::TestWithParam<TrimCase> { };

// The frame numbers ffmpeg's decode of `path` shows, in its order.
std::vector<std::int64_t> numbersDecodedByFfmpeg(const QString& path, int width, int height)
{
    const QString raw = path + ".gray";
    // Every picture the decoder gives, none repeated or dropped to keep a constant rate.
    if (!runFfmpeg({ "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", raw }))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<std::int64_t> numbers;
    const qsizetype frameBytes = qsizetype(width) * height;
    for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        const QImage image(reinterpret_cast<const uchar*>(bytes.constData() + at), width, height, width,
            QImage::Format_Grayscale8);
        numbers.push_back(readFrameNumber(image));
    }
    return numbers;
}

std::uint32_t bigEndian32(const QByteArray& b, qsizetype at)
{
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16)
        | (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Ends the (single, version 0) edit list of the MP4 file `path` at `seconds` after its start.
bool endEditListAt(const QString& path, double seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype mvhd = bytes.indexOf("mvhd");
    const qsizetype elst = bytes.indexOf("elst");
    if (mvhd < 0 || elst < 0 || bytes[mvhd + 4] != 0 || bytes[elst + 4] != 0
        || bigEndian32(bytes, elst + 8) != 1)
        return false;
    const std::uint32_t timescale = bigEndian32(bytes, mvhd + 16);
    const auto duration = static_cast<std::uint32_t>(seconds * timescale);
    for (int i = 0; i < 4; ++i)
        bytes[elst + 12 + i] = static_cast<char>(duration >> (8 * (3 - i)));
    return file.seek(0) && file.write(bytes) == bytes.size();
}

TEST_P(FrameSourceTrimmedMp4, showsTheFramesFfmpegDecodes)
{
    const TrimCase& c = GetParam();
    const QString whole
        = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), c.seconds > 3 ? 600 : kFrames);
    ASSERT_FALSE(whole.isEmpty());
    FrameSource uncut;
    ASSERT_FALSE(uncut.open(whole));
    std::vector<std::int32_t> keyframes;
    for (const PictureEntry& e : uncut.pictures())
        if (e.key && e.presentation >= 0)
            keyframes.push_back(e.presentation);
    std::sort(keyframes.begin(), keyframes.end());
    ASSERT_GT(keyframes.size(), static_cast<std::size_t>(c.keyframe));
    const std::int32_t startFrame = keyframes[c.keyframe] + c.after;
    // Half a millisecond early, so that the frame asked for is the first at or after the time.
    const double start = uncut.frameTime(startFrame) - 0.0005;
    const QString trimmed = fixtureDir().path() + "/trim_" + c.name + ".mp4";
    ASSERT_TRUE(runFfmpeg({ "-ss", QString::number(start, 'f', 4), "-i", whole, "-t",
        QString::number(c.seconds), "-c", "copy", "-f", "mp4", trimmed }));
    if (c.endBeforeAnchor) {
        FrameSource copied;
        ASSERT_FALSE(copied.open(trimmed));
        std::int32_t anchor = -1; // the last anchor in decode order with pictures shown before it
        const auto& pictures = copied.pictures();
        for (std::size_t i = 0; i + 1 < pictures.size(); ++i)
            if (pictures[i].reference && pictures[i].presentation > pictures[i + 1].presentation
                && pictures[i + 1].presentation >= 0)
                anchor = pictures[i].presentation;
        ASSERT_GT(anchor, 0);
        // Half a millisecond into the anchor's time: the pictures before it stay in the edit.
        ASSERT_TRUE(endEditListAt(trimmed, copied.frameTime(anchor) - copied.frameTime(0) + 0.0005));
    }
    const std::vector<std::int64_t> expected = numbersDecodedByFfmpeg(trimmed, 352, 240);
    ASSERT_GT(expected.size(), 60u);
    ASSERT_EQ(expected.front(), startFrame) << "the trim starts elsewhere than meant";

    FrameSource source;
    const FrameError error = source.open(trimmed);
    ASSERT_FALSE(error) << error.message.toStdString();
    EXPECT_EQ(source.frameCount(), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(source.countByDecoding(), static_cast<std::int32_t>(expected.size()));
    const auto count = std::min(static_cast<std::int32_t>(expected.size()), source.frameCount());
    // In order, then by seeks backwards from the end, which start decoding at a keyframe each.
    std::vector<std::int32_t> frames;
    for (std::int32_t n = 0; n < count; ++n)
        frames.push_back(n);
    for (std::int32_t n = count - 1; n >= 0; n -= 7)
        frames.push_back(n);
    for (const std::int32_t n : frames) {
        const FrameResult r = source.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), expected[n]) << "frame " << n;
    }
    // The last frames, each the first asked for after the open (a seek straight to it, as the
    // window's Go to Frame makes), and through the cache as a jump and as a step back from the last.
    for (std::int32_t n = count - 1; n >= std::max(count - 4, 0); --n) {
        FrameSource fresh;
        ASSERT_FALSE(fresh.open(trimmed));
        const FrameResult r = fresh.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), expected[n]) << "frame " << n << " sought at once";
    }
    FrameCache cache(std::make_unique<FrameSource>());
    ASSERT_FALSE(cache.source().open(trimmed));
    for (std::int32_t n = count - 1; n >= std::max(count - 4, 0); --n) {
        const FrameResult r = cache.getFrame(n);
        ASSERT_TRUE(r.frame) << "frame " << n << ": " << r.error.message.toStdString();
        EXPECT_EQ(shownNumber(*r.frame), expected[n]) << "frame " << n << " through the cache";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FrameSourceTrimmedMp4,
    ::testing::Values(TrimCase { "on_a_keyframe", 1, 0 }, TrimCase { "just_after_a_keyframe", 1, 1 },
        TrimCase { "mid_group", 0, 103 }, TrimCase { "late_in_a_group", 1, 27 },
        TrimCase { "just_before_a_keyframe", 1, -1 },
        // Ten seconds from 7.3 s: the copy keeps an anchor for the last pictures shown.
        TrimCase { "ten_seconds_from_7_3", 0, 219, 10 },
        TrimCase { "edit_ends_before_an_anchor", 0, 103, 3, true },
        TrimCase { "ten_seconds_edit_ends_before_an_anchor", 0, 219, 10, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
