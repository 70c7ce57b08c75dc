// The look-distance chart on the screen: paints its model, highlights the selected post's row and
// says which fixation a click lands on.
#pragma once

#include "measures/lookchart.h"
#include "measures/lookchartpainter.h"

#include <QWidget>

#include <cstddef>

namespace rira {

class LookDistanceChart : public QWidget {
    Q_OBJECT
public:
    explicit LookDistanceChart(QWidget* parent = nullptr);

    void setModel(LookChartModel model);
    const LookChartModel& model() const { return m_model; }
    void setSelectedRow(std::optional<std::size_t> row);
    void setClickedFixation(std::optional<std::size_t> fixation);
    const LookChartMarks& marks() const { return m_marks; }
    // Where the chart lies on the widget, for a click or a test.
    LookChartLayout layout() const;

    QSize sizeHint() const override;

signals:
    // A click on the bar of the log's fixation `index`.
    void fixationClicked(std::size_t index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    LookChartModel m_model;
    LookChartMarks m_marks;
};

} // namespace rira
