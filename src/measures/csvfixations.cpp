#include "csvfixations.h"

#include "geo/signposts.h"
#include "log/loggedname.h"
#include "measures/glances.h"
#include "track/trackreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cmath>
#include <cstdint>

namespace rira {

namespace {

    // The frame period of a log and how many frames it was measured over.
    struct Period {
        double seconds = 0.0;
        std::int64_t frames = 0;
    };

    std::optional<Period> periodOf(const std::vector<CsvLogLine>& lines)
    {
        std::optional<Period> best;
        auto offer = [&best](double seconds, std::int64_t frames) {
            if (frames > 0 && seconds > 0.0 && std::isfinite(seconds) && (!best || frames > best->frames))
                best = Period { seconds / static_cast<double>(frames), frames };
        };
        const CsvLogLine* earliest = nullptr;
        const CsvLogLine* latest = nullptr;
        for (const CsvLogLine& line : lines) {
            if (line.durationSeconds)
                offer(*line.durationSeconds, line.endFrame.value_or(line.videoFrame) - line.videoFrame + 1);
            if (!line.entry.videoTimeSeconds)
                continue;
            if (!earliest || line.videoFrame < earliest->videoFrame)
                earliest = &line;
            if (!latest || line.videoFrame > latest->videoFrame)
                latest = &line;
        }
        if (earliest && latest && latest->videoFrame > earliest->videoFrame)
            offer(*latest->entry.videoTimeSeconds - *earliest->entry.videoTimeSeconds,
                latest->videoFrame - earliest->videoFrame);
        // A single frame's time from the start of the video, when nothing better is there.
        if (!best && latest && latest->videoFrame > 0)
            offer(*latest->entry.videoTimeSeconds, latest->videoFrame);
        return best;
    }

} // namespace

FixationLogResult FixationLogOfCsv(const CsvLogReadResult& read, const QString& name)
{
    if (read.error)
        return { std::nullopt, read.error };
    FixationLog log;
    if (!read.lines.empty()) {
        log.videoFile = read.lines.front().entry.videoFile;
        log.dataFile = read.lines.front().entry.dataFile;
    }
    const std::optional<Period> period = periodOf(read.lines);
    if (!read.lines.empty() && !period)
        return { std::nullopt,
            CsvLogError { name, 0, 0, {},
                QStringLiteral(
                    "the video's frame period cannot be told: no line has a duration_s, and no two "
                    "lines at different frames have a video_time_s") } };
    log.fixations.reserve(read.lines.size());
    for (const CsvLogLine& line : read.lines) {
        Fixation f;
        f.signPost = SignPostNumber(line.entry.signPost);
        f.fixation = line.entry.fixation;
        f.startFrame = line.videoFrame;
        f.endFrame = line.endFrame;
        bool isNumber = false;
        const int dataLine = line.entry.dataLine.toInt(&isNumber);
        if (isNumber)
            f.startDataLine = dataLine;
        f.endDataLine = line.endDataLine;
        if (read.hasEndColumns) {
            f.startDistanceMetres = line.startDistanceMetres;
            f.endDistanceMetres = line.endDistanceMetres;
        } else {
            f.startDistanceMetres = line.entry.distanceMetres;
        }
        f.startSpeedKmh = line.startSpeedKmh;
        f.framePeriodSeconds = period->seconds;
        log.fixations.push_back(std::move(f));
    }
    return { std::move(log), std::nullopt };
}

QString TrackPathOfLog(const QString& dataFile, const QString& logPath)
{
    if (dataFile.isEmpty())
        return {};
    const QDir logFolder = QFileInfo(logPath).absoluteDir();
    const QString named = QDir::isAbsolutePath(dataFile) ? dataFile : logFolder.filePath(dataFile);
    if (QFileInfo::exists(named))
        return QFileInfo(named).absoluteFilePath();
    // A name that is no text is logged with its bytes escaped; it is read by those bytes.
    if (::access(FileNameBytes(named).constData(), F_OK) == 0)
        return named;
    const QString beside = logFolder.filePath(QFileInfo(dataFile).fileName());
    if (QFileInfo::exists(beside))
        return QFileInfo(beside).absoluteFilePath();
    return named;
}

PassedPostsResult PassedPostsOfTrackFile(const QString& trackPath)
{
    const TrackReadResult track = ReadTrackFile(FileNameBytes(trackPath).toStdString());
    if (!track.table)
        return { std::nullopt, track.error ? QString::fromLocal8Bit(track.error->message()) : trackPath };
    SignPostTable posts;
    posts.fill();
    return { PassedPosts(*track.table, posts), {} };
}

LoadedLog LoadCsvLogWithTrack(const QString& path, PassedPostsCache* cache)
{
    FixationLogResult read = FixationLogOfCsv(ReadCsvLogFile(path), path);
    if (!read.log)
        return { std::nullopt, read.error ? read.error->message() : path + QStringLiteral(": cannot be read"),
            {}, {}, {} };
    LoadedLog loaded { std::move(read.log), {}, {}, {}, {} };
    FixationLog& log = *loaded.log;
    loaded.trackPath = TrackPathOfLog(log.dataFile, path);
    if (loaded.trackPath.isEmpty()) {
        loaded.note = QStringLiteral("%1 names no track file").arg(path);
        return loaded;
    }
    PassedPostsResult own;
    const PassedPostsResult* passed = &own;
    if (cache) {
        auto found = cache->find(loaded.trackPath);
        if (found == cache->end())
            found = cache->emplace(loaded.trackPath, PassedPostsOfTrackFile(loaded.trackPath)).first;
        passed = &found->second;
    } else {
        own = PassedPostsOfTrackFile(loaded.trackPath);
    }
    if (!passed->passed) {
        loaded.trackError = passed->why;
        loaded.note = QStringLiteral("%1: its track cannot be read: %2").arg(path, passed->why);
        return loaded;
    }
    log.trackRead = true;
    log.passedPosts = *passed->passed;
    return loaded;
}

} // namespace rira
