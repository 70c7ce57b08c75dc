#include "csvfixations.h"

#include "geo/signposts.h"
#include "log/continuedlog.h"
#include "log/loggedname.h"
#include "measures/glances.h"
#include "track/trackreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <set>

namespace rira {

namespace {

    // The fixations of a log built a line at a time, so that a log read as a stream is kept only as
    // its fixations: what a line holds beyond them is dropped as soon as it is read.
    class FixationLogBuilder {
    public:
        void add(const CsvLogLine& line, bool hasEndColumns)
        {
            if (m_log.fixations.empty()) {
                m_log.videoFile = line.entry.videoFile;
                m_log.dataFile = line.entry.dataFile;
            }
            if (line.durationSeconds)
                offer(*line.durationSeconds,
                    framesOf(line.videoFrame, line.endFrame.value_or(line.videoFrame)) + 1.0);
            if (line.entry.videoTimeSeconds) {
                const Timed timed { line.videoFrame, *line.entry.videoTimeSeconds };
                if (!m_earliest || timed.frame < m_earliest->frame)
                    m_earliest = timed;
                if (!m_latest || timed.frame > m_latest->frame)
                    m_latest = timed;
            }
            Fixation f;
            f.signPost = shared(SignPostNumber(line.entry.signPost));
            f.fixation = shared(line.entry.fixation);
            f.startFrame = line.videoFrame;
            f.endFrame = line.endFrame;
            bool isNumber = false;
            const int dataLine = line.entry.dataLine.toInt(&isNumber);
            if (isNumber)
                f.startDataLine = dataLine;
            f.endDataLine = line.endDataLine;
            if (hasEndColumns) {
                f.startDistanceMetres = line.startDistanceMetres;
                f.endDistanceMetres = line.endDistanceMetres;
            } else {
                f.startDistanceMetres = line.entry.distanceMetres;
            }
            f.startSpeedKmh = line.startSpeedKmh;
            m_log.fixations.push_back(std::move(f));
        }

        FixationLogResult finish(const QString& name)
        {
            if (m_earliest && m_latest && m_latest->frame > m_earliest->frame)
                offer(m_latest->seconds - m_earliest->seconds, framesOf(m_earliest->frame, m_latest->frame));
            // A single frame's time from the start of the video, when nothing better is there.
            if (!m_best && m_latest && m_latest->frame > 0)
                offer(m_latest->seconds, static_cast<double>(m_latest->frame));
            if (!m_log.fixations.empty() && !m_best)
                return { std::nullopt,
                    CsvLogError { name, 0, 0, {},
                        QStringLiteral(
                            "the video's frame period cannot be told: no line has a duration_s, and no "
                            "two lines at different frames have a video_time_s") } };
            for (Fixation& f : m_log.fixations)
                f.framePeriodSeconds = m_best->seconds;
            return { std::move(m_log), std::nullopt };
        }

    private:
        // The frame period of a log and how many frames it was measured over.
        struct Period {
            double seconds = 0.0;
            double frames = 0;
        };
        struct Timed {
            std::int64_t frame;
            double seconds;
        };

        // Frames from `from` to `to`, in double: no frame number can make it overflow.
        static double framesOf(std::int64_t from, std::int64_t to)
        {
            return static_cast<double>(to) - static_cast<double>(from);
        }

        void offer(double seconds, double frames)
        {
            if (frames > 0 && seconds > 0.0 && std::isfinite(seconds) && (!m_best || frames > m_best->frames))
                m_best = Period { seconds / frames, frames };
        }

        // One copy of each text many lines share (a post's number, a fixation number).
        QString shared(const QString& text) { return *m_texts.insert(text).first; }

        FixationLog m_log;
        std::optional<Period> m_best;
        std::optional<Timed> m_earliest; // the first line at the earliest frame with a video time
        std::optional<Timed> m_latest; // ... at the latest
        std::set<QString> m_texts;
    };

} // namespace

FixationLogResult FixationLogOfCsv(const CsvLogReadResult& read, const QString& name)
{
    if (read.error)
        return { std::nullopt, read.error };
    FixationLogBuilder builder;
    for (const CsvLogLine& line : read.lines)
        builder.add(line, read.hasEndColumns);
    return builder.finish(name);
}

FixationLogResult FixationLogOfCsvFile(const QString& path)
{
    FixationLogBuilder builder;
    const CsvLogStreamResult read = ReadCsvLogFileStream(
        path, [&builder](CsvLogLine&& line, bool hasEndColumns) { builder.add(line, hasEndColumns); });
    if (read.error)
        return { std::nullopt, read.error };
    return builder.finish(path);
}

QString TrackPathOfLog(const QString& dataFile, const QString& logPath)
{
    return TrackPathInFolder(dataFile, QFileInfo(logPath).absolutePath());
}

QString TrackPathInFolder(const QString& dataFile, const QString& logFolderPath)
{
    if (dataFile.isEmpty())
        return {};
    const QDir logFolder(logFolderPath);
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

CsvLogSource::CsvLogSource(const QString& logPath)
    : path(logPath)
    , shown(logPath)
    , folder(QFileInfo(logPath).absolutePath())
{
}

CsvLogSource::CsvLogSource(QString logPath, QString shownName, QString logFolder)
    : path(std::move(logPath))
    , shown(std::move(shownName))
    , folder(std::move(logFolder))
{
}

LoadedLog LoadCsvLogWithTrack(const CsvLogSource& source, PassedPostsCache* cache)
{
    const QString& path = source.shown;
    FixationLogResult read = FixationLogOfCsvFile(source.path);
    if (!read.log) {
        if (read.error)
            read.error->file = source.shown;
        return { std::nullopt, read.error ? read.error->message() : path + QStringLiteral(": cannot be read"),
            {}, {}, {} };
    }
    LoadedLog loaded { std::move(read.log), {}, {}, {}, {} };
    FixationLog& log = *loaded.log;
    loaded.trackPath = TrackPathInFolder(log.dataFile, source.folder);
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

std::vector<CandidateCall> CandidateCallsOf(const std::vector<CandidateDecision>& decisions)
{
    std::vector<CandidateCall> calls;
    calls.reserve(decisions.size());
    for (const CandidateDecision& d : decisions)
        calls.push_back(
            { d.candidateId, d.state == CandidateState::Rejected ? kRejectedDecision : d.signPost });
    return calls;
}

CsvLogDecisions DecisionsOfCsvLog(const QString& csvPath)
{
    const QString path = DecisionsPathOfCsvLog(csvPath);
    if (path.isEmpty())
        return {};
    const CandidateDecisionsReadResult read = ReadCandidateDecisionsFile(path);
    if (read.error)
        return { std::nullopt, read.error->message() };
    return { CandidateCallsOf(read.decisions), {} };
}

} // namespace rira
