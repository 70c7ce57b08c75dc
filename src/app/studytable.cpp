#include "studytable.h"

#include "log/csvwriter.h"
#include "measures/signtable.h"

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

QStringList StudyTableColumns()
{
    return QStringList { QStringLiteral("log_file"), QStringLiteral("video_file"),
        QStringLiteral("data_file") }
    + SignTableColumns();
}

QByteArray StudyTableRows(const QString& logFile, const FixationLog& log, double glanceGapSeconds)
{
    const DriveMeasures drive = MeasureDrive(log, SignPostNumbers(), glanceGapSeconds);
    QByteArray rows;
    for (const SignMeasures& s : drive.signs)
        rows += CsvRow(QStringList { logFile, log.videoFile, log.dataFile } + SignTableCells(s));
    return rows;
}

} // namespace rira
