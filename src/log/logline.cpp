/*
 * Composes the log's header and data lines as text and steps fixation numbers within their limits.
 * ComposeDocumentLine flattens each field and then leaves the layout to ComposeLogLine. Nothing is
 * kept between calls.
 */
#include "log/logline.h"

#include <QRegularExpression>

namespace rira {

namespace {

    const QString kLineEnd = QStringLiteral("\r");
    const QString kSeparator = QStringLiteral("  ");

    // Right-aligned in `width` characters; a longer text is kept whole and pushes the rest right.
    QString rightAligned(const QString& text, int width)
    {
        return text.rightJustified(width, QLatin1Char(' '), false);
    }

    QString oneLine(QString text)
    {
        // "\r\n" comes first so that the pair becomes one space, not two.
        static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
        return text.replace(breaks, QStringLiteral(" "));
    }

} // namespace

QStringList LogHeaderLines(const QString& videoFile, const QString& dataFile)
{
    return {
        QStringLiteral("Fixation-Log") + kLineEnd,
        QStringLiteral("Video File: ") + videoFile + kLineEnd,
        QStringLiteral("Data File:  ") + dataFile + kLineEnd,
        kLineEnd,
        QStringLiteral("sign fix   dist  video   data  memo") + kLineEnd,
        QStringLiteral("---- ---   ----  -----   ----  ----") + kLineEnd,
    };
}

// Distance "0243.61 m" is cut to "0243.61", losing its unit, and frame "120" is padded to five
// characters.
QString ComposeLogLine(const LogLineFields& fields)
{
    // Short fields do not hold their columns: an empty sign post or distance moves the rest left.
    const QStringList parts {
        fields.signPost.left(2),
        rightAligned(fields.fixation, 2),
        fields.distance.left(7),
        rightAligned(fields.videoFrame, 5),
        rightAligned(fields.dataLine, 5),
        fields.memo,
    };
    return parts.join(kSeparator) + kLineEnd;
}

QString ComposeDocumentLine(const LogLineFields& f)
{
    // Flattened before composing, so the closing carriage return is the line's only break.
    return ComposeLogLine({ oneLine(f.signPost), oneLine(f.fixation), oneLine(f.distance), oneLine(f.videoFrame),
        oneLine(f.dataLine), oneLine(f.memo) });
}

std::int16_t FixationDown(std::int16_t n)
{
    // Computed as int, so -32768 cannot wrap around: it gives 1.
    const int lowered = int { n } - 1;
    return static_cast<std::int16_t>(lowered < 1 ? 1 : lowered);
}

std::int16_t FixationUp(std::int16_t n)
{
    // Only the top is limited: 32767 gives 10, but -5 gives -4.
    const int raised = int { n } + 1;
    return static_cast<std::int16_t>(raised > 10 ? 10 : raised);
}

} // namespace rira
