// Paints the look-distance chart with QPainter, the same on the screen, into a PNG and into an SVG.
#pragma once

#include "measures/lookchart.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace rira {

struct LookChartMarks {
    std::optional<std::size_t> selectedRow; // highlighted across the chart
    std::optional<std::size_t> clickedFixation; // its bar outlined
};

// Fixation bars alternate between two shades glance by glance, and the bars of one glance are joined
// by a line under them; a fixation without an end is drawn in its own colour, one frame wide.
void PaintLookChart(
    QPainter& painter, const QRectF& area, const LookChartModel& model, const LookChartMarks& marks);

QColor LookBarColour(int glance); // of a fixation with an end
QColor LookBarWithoutEndColour();
QColor LookSelectedRowColour();

// What the bars' colours mean, as the window's legend and the exported figures show it: an item's
// swatches, one per colour, then its text.
struct LookLegendItem {
    std::vector<QColor> colours;
    QString text;
};
std::vector<LookLegendItem> LookChartLegend();

// The strip under an exported chart that holds its legend: one line of swatches and texts.
constexpr double kLookChartLegendHeight = 24.0;
constexpr double kLookChartLegendSwatch = 12.0; // the side of a colour's square, in pixels

// Paints LookChartLegend() on white in one line across `area`, from the left edge of the chart's plot.
void PaintLookChartLegend(QPainter& painter, const QRectF& area);

} // namespace rira
