/*
 * Keeps a chart model and two marks, and schedules a repaint whenever one of them is replaced.
 * Painting and hit testing both work from the widget's current rect and the same model, so no bar
 * positions are stored between events.
 */
#include "measures/lookdistancechart.h"

#include <QMouseEvent>
#include <QPainter>

namespace rira {

namespace {
    constexpr int kRowPixels = 20;
} // namespace

LookDistanceChart::LookDistanceChart(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chartLookDistance"));
    setMinimumHeight(120);
}

void LookDistanceChart::setModel(LookChartModel model)
{
    m_model = std::move(model);
    // The size hint depends on the row count, so the surrounding layout must be told; update()
    // alone only repaints.
    updateGeometry();
    update();
}

void LookDistanceChart::setSelectedRow(std::optional<std::size_t> row)
{
    m_marks.selectedRow = row;
    update();
}

void LookDistanceChart::setClickedFixation(std::optional<std::size_t> fixation)
{
    m_marks.clickedFixation = fixation;
    update();
}

LookChartLayout LookDistanceChart::layout() const
{
    return LookChartLayout::of(QRectF(rect()), m_model.rows.size());
}

QSize LookDistanceChart::sizeHint() const
{
    // Ten rows ask for 10 * 20 = 200 pixels plus the axis height.
    return { 640,
        static_cast<int>(m_model.rows.size()) * kRowPixels + static_cast<int>(kLookChartAxisHeight) };
}

void LookDistanceChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintLookChart(painter, QRectF(rect()), m_model, m_marks);
}

void LookDistanceChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<std::size_t> fixation = LookBarAt(m_model, layout(), event->position()))
        emit fixationClicked(*fixation);
}

} // namespace rira
