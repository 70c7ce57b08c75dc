// End Fixation: the end of the most recently logged line, set, moved, taken back and put back. Only
// the structured lines change (the journal, the CSV, the measures); the document's text stays as it
// is, so that the log file's lines are those Log Data wrote.
#include "log/logentry.h"
#include "log/logsession.h"
#include "track/postdistance.h"

#include <QFileInfo>

namespace rira {

namespace {

    std::optional<std::int64_t> startFrameOf(const LogEntry& entry)
    {
        bool ok = false;
        const qlonglong frame = entry.videoFrame.trimmed().toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(frame) : std::nullopt;
    }

    // "sign post 04, fixation 2"; "fixation 2 (no sign post)"
    QString fixationName(const LogEntry& entry)
    {
        const QString post = SignPostNumber(entry.signPost);
        if (post.isEmpty())
            return LogSession::tr("fixation %1 (no sign post)").arg(entry.fixation.trimmed());
        return LogSession::tr("sign post %1, fixation %2").arg(post, entry.fixation.trimmed());
    }

    // "frames 1000 to 1010, 0.367 s": a fixation from frame s to frame e lasts (e - s + 1) frame periods.
    QString spanText(const LogEntry& entry)
    {
        const std::optional<std::int64_t> start = startFrameOf(entry);
        if (!start || !entry.endFrame)
            return {};
        const std::int64_t frames = *entry.endFrame - *start + 1;
        const QString span = LogSession::tr("frames %1 to %2").arg(*start).arg(*entry.endFrame);
        if (!entry.framePeriodSeconds || *entry.framePeriodSeconds <= 0.0)
            return LogSession::tr("%1, %2; the video's frame period is not known, so neither is the duration")
                .arg(span, frames == 1 ? LogSession::tr("1 frame") : LogSession::tr("%1 frames").arg(frames));
        return LogSession::tr("%1, %2 s")
            .arg(span)
            .arg(static_cast<double>(frames) * *entry.framePeriodSeconds, 0, 'f', 3);
    }

} // namespace

QString LogSession::whyNoEnd(const LogEntry& entry, const LogEndSource& source)
{
    const QString name = fixationName(entry);
    if (source.videoFile.isEmpty() || !source.frame)
        return tr(
            "End Fixation: no video is open, so there is no frame for the end of %1; nothing was changed.")
            .arg(name);
    if (entry.videoFile.isEmpty())
        return tr("End Fixation: %1 was logged while no video was open, so it has no frame to end after; "
                  "nothing was changed.")
            .arg(name);
    const std::optional<std::int64_t> start = startFrameOf(entry);
    if (!start)
        return tr("End Fixation: %1 was logged without a video frame (\"%2\"), so it has no frame to end "
                  "after; nothing was changed.")
            .arg(name, entry.videoFrame);
    // The same video by its file name, as Continue Log tells it: a log continued on another machine
    // names the video in the folders where it was scored.
    if (QFileInfo(entry.videoFile).fileName() != QFileInfo(source.videoFile).fileName())
        return tr(
            "End Fixation: %1 was logged on the video %2, not on the one open (%3); nothing was changed.")
            .arg(name, entry.videoFile, source.videoFile);
    if (*source.frame < *start)
        return tr("End Fixation: the current frame %1 lies before frame %2, where %3 starts; its end must be "
                  "frame %2 or later. Nothing was changed.")
            .arg(*source.frame)
            .arg(*start)
            .arg(name);
    return {};
}

void LogSession::endFixation(const LogEndSource& source)
{
    if (!m_open || m_lines.lines().empty()) {
        say(tr("End Fixation: no line is logged, so there is no fixation to end; nothing was changed."));
        return;
    }
    const LogEntry& entry = m_lines.lines().back().entry;
    const QString name = fixationName(entry);
    if (const QString why = whyNoEnd(entry, source); !why.isEmpty()) {
        say(why);
        return;
    }
    const std::optional<std::int64_t> before = entry.endFrame;
    m_lines.setLastEnd(MakeLogEnd(entry, source));
    const LogEntry& ended = m_lines.lines().back().entry;
    if (before)
        say(tr("End Fixation: %1 now ends at frame %2 instead of %3 (%4).")
                .arg(name)
                .arg(*ended.endFrame)
                .arg(*before)
                .arg(spanText(ended)));
    else
        say(tr("End Fixation: %1 ends at frame %2 (%3).")
                .arg(name)
                .arg(*ended.endFrame)
                .arg(spanText(ended)));
    persistChange(); // says so when the journal or the file cannot be written
    emit linesChanged();
}

void LogSession::undoEnd()
{
    const LogEnd taken = m_lines.undoEnd();
    const LogEntry& entry = m_lines.lines().back().entry;
    if (entry.endFrame)
        say(tr("Took back the End Fixation at frame %1: %2 ends at frame %3 again (%4).")
                .arg(*taken.frame)
                .arg(fixationName(entry))
                .arg(*entry.endFrame)
                .arg(spanText(entry)));
    else
        say(tr("Took back the End Fixation at frame %1: %2 has no end again (one frame period).")
                .arg(*taken.frame)
                .arg(fixationName(entry)));
    persistChange();
    emit linesChanged();
}

void LogSession::redoEnd()
{
    m_lines.redoEnd();
    const LogEntry& entry = m_lines.lines().back().entry;
    say(tr("Put back the End Fixation: %1 ends at frame %2 (%3).")
            .arg(fixationName(entry))
            .arg(*entry.endFrame)
            .arg(spanText(entry)));
    persistChange();
    emit linesChanged();
}

} // namespace rira
