// Paints the look-distance chart with QPainter, the same on the screen, into a PNG and into an SVG.
#pragma once

#include "measures/lookchart.h"

#include <QColor>
#include <QRectF>

#include <optional>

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

} // namespace rira
