// The "Sign Report" window: the glance measures of the drive being scored, one row per sign post,
// with the look-distance chart under them. It is told the log's fixations whenever they change and
// shows what glances.h computes from them; it holds no measure of its own.
#pragma once

#include "log/durablefile.h"

#include "measures/fixations.h"
#include "measures/glances.h"
#include "measures/lookdistancechart.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QPainter;
class QTableWidget;

namespace rira {

class Dialogs;

class SignReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit SignReportWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    // The fixations of the log, after every change; the table and the chart follow at once.
    void setLog(FixationLog log);
    void setGlanceGap(double seconds);
    double glanceGap() const { return m_gapSeconds; }

    const FixationLog& log() const { return m_log; }
    const DriveMeasures& measures() const { return m_measures; }
    QTableWidget* table() const { return m_table; }
    LookDistanceChart* chart() const { return m_chart; }

    // The table as CSV (the columns of the study table from sign_post on), the chart with its legend
    // under it as PNG and as SVG.
    QByteArray tableCsv() const;
    QByteArray chartPng() const;
    QByteArray chartSvg() const;
    // Writes the table to `csvPath` and the chart beside it (same name, .png and .svg), each file whole
    // or not at all. The error names the file that could not be written.
    // `notes` (may be null) says which files beside it were left as they were, and why.
    bool exportTo(const QString& csvPath, QString* error, QStringList* notes = nullptr) const;
    // File > Export Sign Report...: asks for the CSV's name and exports.
    void exportReport();

signals:
    // A click on a fixation's bar: its start frame and the record shown then (as a click on the map).
    void fixationChosen(std::int64_t startFrame, std::optional<std::int32_t> dataLine);

private:
    void refresh();
    void onRowSelected();
    void onBarClicked(std::size_t index);
    // An exported figure: the chart, a fixed height a row, then its legend strip under it.
    QSize exportSize() const;
    void paintExport(QPainter& painter, const QSize& size) const;

    Dialogs& m_dialogs;
    mutable OwnedFiles m_exported; // the files of this window's exports, written over only while unchanged
    FixationLog m_log;
    DriveMeasures m_measures;
    double m_gapSeconds = kDefaultGlanceGapSeconds;
    QTableWidget* m_table;
    LookDistanceChart* m_chart;
    QLabel* m_summary;
    QLabel* m_clicked;
};

// The texts the table shows for one post, in its column order: empty where the post was not looked
// at, "no distance" (or "no speed") where it was but the value was not recorded.
QStringList SignReportRowTexts(const SignMeasures& sign);
QStringList SignReportHeadings();
// "Sign posts looked at: 2 of 3 passed; time on signs: 1.48 s"
QString SignReportSummary(const DriveMeasures& drive);

} // namespace rira
