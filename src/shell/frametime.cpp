/*
 * Turns frame numbers and presentation times into text and typed text back into a frame or a time.
 * The text and the search for a frame both cut times through shownMilliseconds, which is what
 * makes a shown time lead back to its frame. The functions keep no state; frame times come in
 * through a callback.
 */
#include "frametime.h"

#include <QRegularExpression>

#include <cmath>

namespace rira {

std::int64_t shownMilliseconds(double seconds)
{
    // Times such as 0.12 are stored as 0.11999999...: that is still millisecond 120.
    return static_cast<std::int64_t>(std::floor(seconds * 1000.0 + 1e-6));
}

// For example, 41174 splits into 41 s and 174 ms and gives "00:00:41.174".
QString clockText(std::int64_t milliseconds)
{
    const std::int64_t ms = milliseconds % 1000;
    const std::int64_t totalSeconds = milliseconds / 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(totalSeconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

QString framePositionText(std::int32_t frame, std::optional<double> seconds)
{
    QString text = QStringLiteral("frame %1").arg(frame);
    if (seconds && *seconds >= 0.0)
        text += QStringLiteral(" / ") + clockText(shownMilliseconds(*seconds));
    return text;
}

FrameEntry parseFrameEntry(const QString& typed)
{
    const QString text = typed.trimmed();
    FrameEntry entry;
    // Ten digits fit a 64-bit number but can exceed a 32-bit frame number, so the caller has to
    // check the range.
    static const QRegularExpression frameForm(QStringLiteral("^[0-9]{1,10}$"));
    static const QRegularExpression timeForm(
        QStringLiteral("^(?:([0-9]{1,4}):)?([0-9]{1,2}):([0-9]{1,2})(?:\\.([0-9]{1,3}))?$"));
    if (frameForm.match(text).hasMatch()) {
        entry.kind = FrameEntry::Kind::Frame;
        entry.frame = text.toLongLong();
        return entry;
    }
    const QRegularExpressionMatch m = timeForm.match(text);
    if (!m.hasMatch())
        return entry;
    const std::int64_t hours = m.captured(1).isEmpty() ? 0 : m.captured(1).toLongLong();
    const std::int64_t minutes = m.captured(2).toLongLong();
    const std::int64_t seconds = m.captured(3).toLongLong();
    // Without an hours field the minutes may pass 59: "90:00" is an hour and a half, while
    // "1:90:00" stays Invalid.
    if (seconds >= 60 || (!m.captured(1).isEmpty() && minutes >= 60))
        return entry;
    // The decimals are padded on the right: ".5" becomes "500" and a missing fraction "000".
    const QString fraction = m.captured(4).leftJustified(3, QLatin1Char('0'));
    entry.kind = FrameEntry::Kind::Time;
    entry.milliseconds = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction.toLongLong();
    return entry;
}

std::optional<std::int32_t> frameAtTime(
    std::int64_t milliseconds, std::int32_t length, const FrameTimeOf& timeOf)
{
    auto notLater = [&](std::int32_t frame) {
        const std::optional<double> t = timeOf(frame);
        return t && shownMilliseconds(*t) <= milliseconds;
    };
    if (length <= 0 || !notLater(0))
        return std::nullopt;
    // Invariant: frame `low` is not later, every frame from `high` on is later.
    std::int32_t low = 0;
    std::int32_t high = length;
    while (high - low > 1) {
        // Halving the distance instead of the sum keeps this from overflowing for large frame
        // numbers.
        const std::int32_t mid = low + (high - low) / 2;
        if (notLater(mid))
            low = mid;
        else
            high = mid;
    }
    return low;
}

std::optional<double> framePeriodOf(std::int32_t length, const FrameTimeOf& timeOf)
{
    if (length < 2)
        return std::nullopt;
    const std::optional<double> first = timeOf(0);
    const std::optional<double> last = timeOf(length - 1);
    if (!first || !last || *last <= *first)
        return std::nullopt;
    // There is one interval fewer than frames: 101 frames from 0 s to 4 s give 0.04 s.
    return (*last - *first) / (length - 1);
}

} // namespace rira
