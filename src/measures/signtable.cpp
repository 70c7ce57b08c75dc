/*
 * Turns the measures of one sign post into text cells under a fixed list of headings. Numbers go
 * through one formatter, and times are rounded before they reach it. Headings and cells are two
 * separate lists matched by position alone, so a column added, moved or dropped in one has to
 * change in the other too.
 */
#include "measures/signtable.h"

#include <array>
#include <charconv>
#include <cmath>

namespace rira {

namespace {

    constexpr double kSecondSteps = 1e6;

    QString flag(bool value)
    {
        return value ? QStringLiteral("1") : QStringLiteral("0");
    }

} // namespace

QString MeasureNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return {};
    std::array<char, 400> buffer {}; // fixed notation of the largest double
    // std::to_chars ignores the locale, so the decimal point stays '.' whatever the system's
    // language.
    const auto [end, error]
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value, std::chars_format::fixed);
    if (error != std::errc())
        return {};
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

std::optional<double> MeasureSeconds(std::optional<double> seconds)
{
    // A missing or non-finite time is handed back as it is; MeasureNumber() then makes the empty
    // cell.
    if (!seconds || !std::isfinite(*seconds))
        return seconds;
    // For example 1.4800000004 s becomes 1480000.0004 steps, rounds to 1480000 and is written as
    // 1.48.
    return std::round(*seconds * kSecondSteps) / kSecondSteps;
}

QStringList SignTableColumns()
{
    return { QStringLiteral("sign_post"), QStringLiteral("passed"), QStringLiteral("looked_at"),
        QStringLiteral("fixations"), QStringLiteral("glances"), QStringLiteral("first_look_distance_m"),
        QStringLiteral("last_look_distance_m"), QStringLiteral("first_look_speed_kmh"),
        QStringLiteral("total_glance_s"), QStringLiteral("mean_glance_s"), QStringLiteral("longest_glance_s"),
        QStringLiteral("glances_over_2s"), QStringLiteral("fixations_without_end") };
}

QStringList SignTableCells(const SignMeasures& s)
{
    return {
        s.signPost,
        s.passed ? flag(*s.passed) : QString(),
        flag(s.lookedAt),
        QString::number(s.fixations),
        QString::number(s.glances),
        MeasureNumber(s.firstLookDistanceMetres),
        MeasureNumber(s.lastLookDistanceMetres),
        MeasureNumber(s.firstLookSpeedKmh),
        MeasureNumber(MeasureSeconds(s.totalGlanceSeconds)),
        MeasureNumber(MeasureSeconds(s.meanGlanceSeconds)),
        MeasureNumber(MeasureSeconds(s.longestGlanceSeconds)),
        QString::number(s.glancesOverTwoSeconds),
        QString::number(s.fixationsWithoutEnd),
    };
}

} // namespace rira
