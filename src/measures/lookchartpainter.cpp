/*
 * Draws the look-distance chart in three passes over one layout: row backgrounds and labels, then
 * the axis, then the bars, so that the highlight of a row never covers its bars. The legend is
 * painted by a separate call but takes its colours from the same functions as the bars. Bar
 * positions come from LookChartLayout, as in LookBarAt, so a click meets the bar seen as long as
 * area and model are the same. Both paint functions leave the painter's state as they found it.
 */
#include "measures/lookchartpainter.h"

#include <QFontMetricsF>
#include <QPainter>

namespace rira {

namespace {

    // Gives six marks, both ends included. The round ends from LookAxisEnd divide by 5 into whole
    // metres (250 gives 0, 50, 100, ...), so the labels lose nothing by having no decimals.
    constexpr int kAxisTicks = 5;
    constexpr double kLegendSwatchGap = 2.0; // between the swatches of one item
    constexpr double kLegendTextGap = 5.0; // between an item's swatches and its text
    constexpr double kLegendItemGap = 18.0; // between one item's text and the next item

    QString metresText(double metres)
    {
        return QStringLiteral("%1 m").arg(metres, 0, 'f', 0);
    }

} // namespace

QColor LookBarColour(int glance)
{
    // Only odd or even matters. A glance without bars still counts, so two neighbouring glances on
    // the chart can share a shade.
    return glance % 2 == 0 ? QColor(31, 100, 190) : QColor(90, 160, 235);
}
QColor LookBarWithoutEndColour()
{
    return QColor(230, 120, 20);
}
QColor LookSelectedRowColour()
{
    return QColor(255, 240, 160);
}

std::vector<LookLegendItem> LookChartLegend()
{
    return {
        { { LookBarWithoutEndColour() }, QStringLiteral("a fixation without an end (one frame period)") },
        { { LookBarColour(0), LookBarColour(1) },
            QStringLiteral("fixations with an end, shaded glance by glance") },
    };
}

// The texts are not wrapped, so the area has to be wide enough for the whole line.
void PaintLookChartLegend(QPainter& painter, const QRectF& area)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    const QFontMetricsF metrics(painter.font());
    const double middle = area.center().y();
    double x = area.left() + kLookChartLabelWidth;
    painter.setPen(Qt::black);
    for (const LookLegendItem& item : LookChartLegend()) {
        for (const QColor& colour : item.colours) {
            painter.fillRect(QRectF(x, middle - kLookChartLegendSwatch / 2.0, kLookChartLegendSwatch,
                                 kLookChartLegendSwatch),
                colour);
            x += kLookChartLegendSwatch + kLegendSwatchGap;
        }
        // Swaps the gap added after the last swatch for the text gap: two swatches from x = 44 end
        // at 70 and leave x at 72, and the text starts at 75.
        x += kLegendTextGap - kLegendSwatchGap;
        // The point given is the text's baseline. With an ascent of 12 and a descent of 4 it lies
        // 4 below the middle, and the text reaches 8 to either side.
        painter.drawText(QPointF(x, middle + (metrics.ascent() - metrics.descent()) / 2.0), item.text);
        x += metrics.horizontalAdvance(item.text) + kLegendItemGap;
    }
    painter.restore();
}

void PaintLookChart(
    QPainter& painter, const QRectF& area, const LookChartModel& model, const LookChartMarks& marks)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    const LookChartLayout layout = LookChartLayout::of(area, model.rows.size());
    const QFontMetricsF metrics(painter.font());

    // Rows: the selected one highlighted, a light rule between rows, the post's number on the left.
    for (std::size_t row = 0; row < model.rows.size(); ++row) {
        const QRectF r = layout.rowRect(row);
        // An empty selectedRow equals no row. The fill starts at the area's left edge to take in
        // the label, and comes first so that rule and label stay visible.
        if (marks.selectedRow == row)
            painter.fillRect(QRectF(area.left(), r.top(), area.width(), r.height()), LookSelectedRowColour());
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), r.top(), kLookChartLabelWidth - 6.0, r.height()),
            Qt::AlignRight | Qt::AlignVCenter, model.rows[row].signPost);
    }

    // The axis: far on the left, the post (0 m) on the right.
    const double axisY = layout.plot.bottom();
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(layout.plot.left(), axisY), QPointF(layout.plot.right(), axisY));
    for (int tick = 0; tick <= kAxisTicks; ++tick) {
        const double metres = model.farMetres * tick / kAxisTicks;
        const double x = layout.xOf(metres, model.farMetres);
        painter.drawLine(QPointF(x, axisY), QPointF(x, axisY + 4.0));
        const QString text = metresText(metres);
        const double width = metrics.horizontalAdvance(text);
        // Keeps the outer labels inside the area: with the right edge at 352, a 20 wide text
        // centred on 344 moves from 334 to 332. The area must be at least as wide as the text,
        // since std::clamp needs its bounds in order.
        const double left = std::clamp(x - width / 2.0, area.left(), area.right() - width);
        painter.drawText(QPointF(left, axisY + 4.0 + metrics.ascent()), text);
    }

    // The bars, and a line under the bars of each glance.
    for (std::size_t row = 0; row < model.rows.size(); ++row) {
        const std::vector<LookBar>& bars = model.rows[row].bars;
        std::size_t first = 0;
        // Each round takes one run of bars with the same glance number, first to last. This relies
        // on the model listing a row's bars glance by glance: numbers 0, 0, 1 give the runs 0–1
        // and 2.
        while (first < bars.size()) {
            std::size_t last = first;
            QRectF span = layout.barRect(bars[first], row, model.farMetres);
            while (last + 1 < bars.size() && bars[last + 1].glance == bars[first].glance)
                span = span.united(layout.barRect(bars[++last], row, model.farMetres));
            // A glance with a single bar has nothing to join and gets no line.
            if (last > first) {
                painter.setPen(QPen(LookBarColour(bars[first].glance).darker(130), 1.5));
                painter.drawLine(
                    QPointF(span.left(), span.bottom() + 2.0), QPointF(span.right(), span.bottom() + 2.0));
            }
            for (std::size_t i = first; i <= last; ++i) {
                const LookBar& bar = bars[i];
                const QRectF rect = layout.barRect(bar, row, model.farMetres);
                painter.fillRect(
                    rect, bar.withoutEnd ? LookBarWithoutEndColour() : LookBarColour(bar.glance));
                // The outline is moved out by half the pen's width, so it surrounds the bar
                // without covering it. drawRect also fills with the painter's current brush, so
                // the caller must pass a painter without one. Bars drawn later can cover part of
                // the outline.
                if (marks.clickedFixation == bar.fixation) {
                    painter.setPen(QPen(Qt::black, 2.0));
                    painter.drawRect(rect.adjusted(-1.0, -1.0, 1.0, 1.0));
                }
            }
            first = last + 1;
        }
    }
    painter.restore();
}

} // namespace rira
