// The look-distance chart as values: one row per sign post, every fixation a bar from the distance to
// the post at its start to the distance at its end, on an axis running from far (left) to the post
// (right). The painter (lookchartpainter.h) draws this model; a click is found on it here.
#pragma once

#include "measures/fixations.h"
#include "measures/glances.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace rira {

struct LookBar {
    std::size_t fixation = 0; // index into the log's fixations
    double startMetres = 0.0;
    double endMetres = 0.0; // the start distance when the fixation has no end or no end distance
    int glance = 0; // which of its post's glances, in time order
    bool withoutEnd = false;
};

struct LookRow {
    QString signPost;
    std::vector<LookBar> bars;
    int withoutDistance = 0; // fixations on the post that have no start distance, not drawn
};

struct LookChartModel {
    std::vector<LookRow> rows; // the posts of the measures, in their order
    double farMetres = 0.0; // the axis's left end; its right end is the post (0 m)

    // The bars of every fixation of `log` that has a start distance, grouped by `drive`'s glances.
    static LookChartModel of(const FixationLog& log, const DriveMeasures& drive);
};

// Where the chart's parts lie within a drawing area: labels on the left, the distance axis under
// the rows.
struct LookChartLayout {
    QRectF plot; // the rows' area
    double rowHeight = 0.0;

    static LookChartLayout of(const QRectF& area, std::size_t rows);
    double xOf(double metres, double farMetres) const;
    QRectF rowRect(std::size_t row) const;
    QRectF barRect(const LookBar& bar, std::size_t row, double farMetres) const;
};

constexpr double kLookChartLabelWidth = 44.0;
constexpr double kLookChartAxisHeight = 22.0;
constexpr double kLookChartMinimumBar = 3.0; // pixels: a fixation at one distance still shows
constexpr double kLookChartBarShare = 0.6; // of a row's height

// The fixation whose bar is at `point`, the last drawn (uppermost) first; nothing off the bars.
std::optional<std::size_t> LookBarAt(
    const LookChartModel& model, const LookChartLayout& layout, QPointF point);

// A round far end for an axis that must reach `metres` (50, 100, 200, 250, 500, 1000, 2000, ...).
double LookAxisEnd(double metres);

} // namespace rira
