/*
 * Turns a drive's glances into rows of bars in metres, and maps these to drawing coordinates for
 * painting and for finding the bar under a point. The model holds no coordinates and the layout no
 * bars, so one model fits an area of any size. Both sides must use a layout made for the model's
 * row count, together with the model's farMetres, or clicks would miss the bars drawn.
 */
#include "measures/lookchart.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rira {

// The log must be the one the drive was measured from, since the glances hold indexes into its
// fixations.
LookChartModel LookChartModel::of(const FixationLog& log, const DriveMeasures& drive)
{
    LookChartModel model;
    double farthest = 0.0;
    for (const SignMeasures& sign : drive.signs) {
        LookRow row;
        row.signPost = sign.signPost;
        for (std::size_t g = 0; g < sign.glanceList.size(); ++g) {
            for (const std::size_t index : sign.glanceList[g].fixations) {
                const Fixation& f = log.fixations[index];
                if (!f.startDistanceMetres) {
                    // A glance may so end up with fewer bars or none, but it still uses up its
                    // number.
                    ++row.withoutDistance;
                    continue;
                }
                LookBar bar;
                bar.fixation = index;
                bar.startMetres = *f.startDistanceMetres;
                bar.endMetres
                    = f.endFrame && f.endDistanceMetres ? *f.endDistanceMetres : *f.startDistanceMetres;
                bar.glance = static_cast<int>(g);
                bar.withoutEnd = !f.endFrame;
                // The end counts too, since it can be the farther one: a bar from 30 m to 80 m
                // needs an axis to 100 m.
                farthest = std::max({ farthest, bar.startMetres, bar.endMetres });
                row.bars.push_back(bar);
            }
        }
        model.rows.push_back(std::move(row));
    }
    model.farMetres = LookAxisEnd(farthest);
    return model;
}

// Tries 1, 2, 2.5 and 5 times each power of ten from 10 on: 180 passes over 10 to 100 and gives
// 200, an exact 200 stays 200, and 0 gives 50, the smallest end allowed.
double LookAxisEnd(double metres)
{
    constexpr std::array<double, 4> kSteps { 1.0, 2.0, 2.5, 5.0 };
    double decade = 10.0;
    for (;;) {
        for (const double step : kSteps)
            if (step * decade >= metres && step * decade >= 50.0)
                return step * decade;
        decade *= 10.0;
        // Ends the loop for NaN, which no step ever reaches.
        if (!std::isfinite(decade))
            return metres;
    }
}

LookChartLayout LookChartLayout::of(const QRectF& area, std::size_t rows)
{
    LookChartLayout layout;
    // An area of 352 by 122 leaves a plot of 300 by 100, so 4 rows are 25 high each. The floor of
    // 1 keeps the plot from turning negative in a tiny area.
    layout.plot = QRectF(area.left() + kLookChartLabelWidth, area.top(),
        std::max(1.0, area.width() - kLookChartLabelWidth - 8.0),
        std::max(1.0, area.height() - kLookChartAxisHeight));
    layout.rowHeight = rows == 0 ? layout.plot.height() : layout.plot.height() / static_cast<double>(rows);
    return layout;
}

// With a plot from 44 to 344 and a far end of 200 m, 50 m is a share of 0.25 and lies at 344 − 75
// = 269. Distances beyond the axis are held at its ends.
double LookChartLayout::xOf(double metres, double farMetres) const
{
    if (farMetres <= 0.0)
        return plot.right();
    const double share = std::clamp(metres / farMetres, 0.0, 1.0);
    return plot.right() - share * plot.width();
}

QRectF LookChartLayout::rowRect(std::size_t row) const
{
    return QRectF(plot.left(), plot.top() + rowHeight * static_cast<double>(row), plot.width(), rowHeight);
}

QRectF LookChartLayout::barRect(const LookBar& bar, std::size_t row, double farMetres) const
{
    const QRectF r = rowRect(row);
    // The larger distance is the left edge whichever end it belongs to, so the width is never
    // negative.
    double left = xOf(std::max(bar.startMetres, bar.endMetres), farMetres);
    double right = xOf(std::min(bar.startMetres, bar.endMetres), farMetres);
    if (right - left < kLookChartMinimumBar) {
        const double middle = (left + right) / 2.0;
        left = middle - kLookChartMinimumBar / 2.0;
        right = middle + kLookChartMinimumBar / 2.0;
    }
    const double height = r.height() * kLookChartBarShare;
    return QRectF(left, r.top() + (r.height() - height) / 2.0, right - left, height);
}

std::optional<std::size_t> LookBarAt(
    const LookChartModel& model, const LookChartLayout& layout, QPointF point)
{
    for (std::size_t row = 0; row < model.rows.size(); ++row) {
        if (!layout.rowRect(row).contains(point))
            continue;
        const std::vector<LookBar>& bars = model.rows[row].bars;
        // Backwards, because the painter draws the bars in list order and the later one covers the
        // earlier.
        for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar)
            if (layout.barRect(*bar, row, model.farMetres).contains(point))
                return bar->fixation;
    }
    return std::nullopt;
}

} // namespace rira
