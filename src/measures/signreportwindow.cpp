/*
 * Shows the measures of one drive as a table, a chart and a summary line, and exports them as CSV,
 * PNG and SVG. A new log or glance gap goes through refresh(), which measures the whole log again
 * and then refills the views. Selecting a table row marks it in the chart; clicking a bar
 * describes its fixation and announces it through fixationChosen. The exports read the stored
 * measures and the chart's model and marks, so they show the state of the last refresh and the
 * current marks.
 */
#include "measures/signreportwindow.h"

#include "log/csvwriter.h"
#include "log/durablefile.h"
#include "measures/lookchartpainter.h"
#include "measures/signtable.h"
#include "seams/dialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rira {

namespace {

    constexpr int kExportWidth = 900;
    constexpr int kExportRowPixels = 22;

    QString secondsText(std::optional<double> seconds)
    {
        return seconds ? QStringLiteral("%1").arg(*seconds, 0, 'f', 2) : QString();
    }

    // Keeps two kinds of missing value apart: a post that was not looked at gets a blank cell,
    // while one that was looked at but has no value gets the words in `none`.
    QString orNone(bool lookedAt, std::optional<double> value, int decimals, const QString& none)
    {
        if (!lookedAt)
            return {};
        return value ? QString::number(*value, 'f', decimals) : none;
    }

} // namespace

// The order is tied to SignReportRowTexts: refresh() places texts by position, and the table has
// as many columns as there are headings. A column added to one list must be added to the other at
// the same place.
QStringList SignReportHeadings()
{
    return { QStringLiteral("Sign post"), QStringLiteral("Passed"), QStringLiteral("Looked at"),
        QStringLiteral("Fixations"), QStringLiteral("Glances"), QStringLiteral("First look (m)"),
        QStringLiteral("Last look (m)"), QStringLiteral("Speed at first look (km/h)"),
        QStringLiteral("Total glance (s)"), QStringLiteral("Mean glance (s)"),
        QStringLiteral("Longest glance (s)"), QStringLiteral("Glances over 2 s"),
        QStringLiteral("Without end") };
}

QStringList SignReportRowTexts(const SignMeasures& s)
{
    const QString yes = QStringLiteral("yes");
    const QString no = QStringLiteral("no");
    return {
        s.signPost,
        s.passed ? (*s.passed ? yes : no) : QStringLiteral("unknown"),
        s.lookedAt ? yes : no,
        QString::number(s.fixations),
        QString::number(s.glances),
        orNone(s.lookedAt, s.firstLookDistanceMetres, 1, QStringLiteral("no distance")),
        orNone(s.lookedAt, s.lastLookDistanceMetres, 1, QStringLiteral("no distance")),
        orNone(s.lookedAt, s.firstLookSpeedKmh, 1, QStringLiteral("no speed")),
        secondsText(s.totalGlanceSeconds),
        secondsText(s.meanGlanceSeconds),
        secondsText(s.longestGlanceSeconds),
        QString::number(s.glancesOverTwoSeconds),
        s.fixationsWithoutEnd > 0 ? QStringLiteral("%1 (one frame each)").arg(s.fixationsWithoutEnd)
                                  : QStringLiteral("0"),
    };
}

QString SignReportSummary(const DriveMeasures& drive)
{
    const QString time = QStringLiteral("time on signs: %1 s").arg(drive.totalSignSeconds, 0, 'f', 2);
    if (!drive.postsPassed)
        return QStringLiteral("Sign posts passed: unknown (no track); %1").arg(time);
    // passedPostsLookedAt is dereferenced after a test of postsPassed alone, so this relies on the
    // two being set together.
    return QStringLiteral("Sign posts looked at: %1 of %2 passed; %3")
        .arg(*drive.passedPostsLookedAt)
        .arg(*drive.postsPassed)
        .arg(time);
}

// The dialogs are kept by reference and used at each export, so they must outlive the window. The
// widgets are created with this window as parent, which deletes them. The refresh() near the end
// needs the table, chart and summary label to exist; it fills them from the still empty log.
SignReportWindow::SignReportWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_dialogs(dialogs)
    , m_table(new QTableWidget(this))
    , m_chart(new LookDistanceChart(this))
    , m_summary(new QLabel(this))
    , m_clicked(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSignReport"));
    setWindowTitle(QStringLiteral("Sign Report"));
    m_table->setObjectName(QStringLiteral("tblSignReport"));
    m_summary->setObjectName(QStringLiteral("lblSignReportSummary"));
    m_clicked->setObjectName(QStringLiteral("lblSignReportFixation"));
    m_table->setColumnCount(static_cast<int>(SignReportHeadings().size()));
    m_table->setHorizontalHeaderLabels(SignReportHeadings());
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    QAction* exportAction = file->addAction(QStringLiteral("Export Sign Report..."));
    exportAction->setObjectName(QStringLiteral("actExportSignReport"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_table);
    splitter->addWidget(m_chart);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addWidget(m_summary);
    layout->addWidget(splitter, 1);
    // What the bars' colours mean: a line without an end counts as one frame period.
    auto* legend = new QLabel(this);
    legend->setObjectName(QStringLiteral("lblSignReportLegend"));
    QStringList items;
    for (const LookLegendItem& item : LookChartLegend()) {
        QString swatches;
        // One square for each colour, so an entry that covers several colours shows them side by
        // side. The text is escaped because the label is given HTML, where a "<" in it could be
        // taken for a tag.
        for (const QColor& colour : item.colours)
            swatches += QStringLiteral("<span style=\"color:%1\">&#9632;</span>").arg(colour.name());
        items.append(swatches + QLatin1Char(' ') + item.text.toHtmlEscaped());
    }
    legend->setText(items.join(QStringLiteral(" &nbsp; ")));
    layout->addWidget(legend);
    layout->addWidget(m_clicked);

    connect(exportAction, &QAction::triggered, this, &SignReportWindow::exportReport);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &SignReportWindow::onRowSelected);
    connect(m_chart, &LookDistanceChart::fixationClicked, this, &SignReportWindow::onBarClicked);
    refresh();
    resize(900, 640);
}

void SignReportWindow::setLog(FixationLog log)
{
    m_log = std::move(log);
    refresh();
}

void SignReportWindow::setGlanceGap(double seconds)
{
    m_gapSeconds = seconds;
    refresh();
}

void SignReportWindow::refresh()
{
    m_measures = MeasureDrive(m_log, SignPostNumbers(), m_gapSeconds);
    // Read before the row count changes, since removing rows can move or clear the current row.
    const int selected = m_table->currentRow();
    // Without the block, changes of selection during the refill would call onRowSelected() while
    // the chart still holds the previous model.
    const QSignalBlocker block(m_table);
    m_table->setRowCount(static_cast<int>(m_measures.signs.size()));
    for (std::size_t row = 0; row < m_measures.signs.size(); ++row) {
        const QStringList texts = SignReportRowTexts(m_measures.signs[row]);
        for (int column = 0; column < texts.size(); ++column) {
            QTableWidgetItem* item = m_table->item(static_cast<int>(row), column);
            // Rows just added by setRowCount() have no items yet. Items made here belong to the
            // table and are reused by later refreshes, which change a text only where it differs.
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(static_cast<int>(row), column, item);
            }
            if (item->text() != texts[column])
                item->setText(texts[column]);
        }
    }
    // A selection beyond the new last row is not restored.
    if (selected >= 0 && selected < m_table->rowCount())
        m_table->selectRow(selected);
    m_summary->setText(SignReportSummary(m_measures));
    m_chart->setModel(LookChartModel::of(m_log, m_measures));
    // The mark is an index into the log's fixations, so a shorter log can leave it past the end;
    // it is then cleared.
    if (m_chart->marks().clickedFixation && *m_chart->marks().clickedFixation >= m_log.fixations.size())
        m_chart->setClickedFixation(std::nullopt);
}

void SignReportWindow::onRowSelected()
{
    // currentRow() is -1 when there is no current row, which clears the chart's mark instead of
    // being cast to a huge index.
    const int row = m_table->currentRow();
    m_chart->setSelectedRow(
        row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt);
}

void SignReportWindow::onBarClicked(std::size_t index)
{
    // The index comes from the chart's model, so it is checked against the log before it is used.
    if (index >= m_log.fixations.size())
        return;
    const Fixation& f = m_log.fixations[index];
    m_chart->setClickedFixation(index);
    // A fixation without an end still has a duration to show, and the wording tells the reader
    // that it stands for one frame period.
    const QString end = f.endFrame
        ? QStringLiteral("ends at frame %1 (%2 s)")
              .arg(*f.endFrame)
              .arg(FixationDurationSeconds(f), 0, 'f', 2)
        : QStringLiteral("no end (one frame period, %1 s)").arg(FixationDurationSeconds(f), 0, 'f', 2);
    m_clicked->setText(QStringLiteral("Fixation %1 on %2: frame %3, record %4; %5")
                           .arg(f.fixation, f.signPost)
                           .arg(f.startFrame)
                           .arg(f.startDataLine ? QString::number(*f.startDataLine) : QStringLiteral("none"))
                           .arg(end));
    // Sent after the mark and the label are updated, so a receiver finds the window already
    // showing this fixation. The data line may be empty, which the label shows as "none".
    emit fixationChosen(f.startFrame, f.startDataLine);
}

QByteArray SignReportWindow::tableCsv() const
{
    // Columns and cells both come from the sign table functions, not from the texts on the screen,
    // so rounding or wording changed in the window leaves the CSV as it is. With no signs the
    // result is the heading row alone.
    QByteArray bytes = CsvRow(SignTableColumns());
    for (const SignMeasures& sign : m_measures.signs)
        bytes += CsvRow(SignTableCells(sign));
    return bytes;
}

QSize SignReportWindow::exportSize() const
{
    const auto rows = static_cast<double>(m_chart->model().rows.size());
    // Depends on the number of rows and not on the window's size: 10 rows give 900 pixels in width
    // and 10 * 22 = 220 in height, plus the axis and legend heights.
    return QSize(kExportWidth,
        static_cast<int>(rows * kExportRowPixels + kLookChartAxisHeight + kLookChartLegendHeight));
}

void SignReportWindow::paintExport(QPainter& painter, const QSize& size) const
{
    // The chart, then its legend under it, so that the figure reads without the window.
    const QRectF chart(0.0, 0.0, size.width(), size.height() - kLookChartLegendHeight);
    PaintLookChart(painter, chart, m_chart->model(), m_chart->marks());
    PaintLookChartLegend(painter, QRectF(0.0, chart.bottom(), size.width(), kLookChartLegendHeight));
}

QByteArray SignReportWindow::chartPng() const
{
    QImage image(exportSize(), QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved, so the drawing is complete
        // by then.
        QPainter painter(&image);
        paintExport(painter, image.size());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray SignReportWindow::chartSvg() const
{
    const QSize size = exportSize();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // A view box equal to the size makes one SVG unit one pixel of the PNG, so paintExport() draws
    // with the same coordinates for both.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("Look distances"));
    {
        // The generator finishes its output when the painter ends, so the painter must be gone
        // before the bytes are returned.
        QPainter painter(&svg);
        paintExport(painter, size);
    }
    return bytes;
}

bool SignReportWindow::exportTo(const QString& csvPath, QString* error, QStringList* notes) const
{
    const QFileInfo info(csvPath);
    // Only the last suffix is dropped: "drive.1.csv" gets "drive.1.png" and "drive.1.svg" beside
    // it.
    const QString base = info.dir().filePath(info.completeBaseName());
    // The figures beside the table are replaced only while they are this window's own exports.
    const ExportResult written = WriteExport(m_exported,
        { { csvPath, tableCsv() }, { base + QStringLiteral(".png"), chartPng() },
            { base + QStringLiteral(".svg"), chartSvg() } });
    // The notes are handed over whether or not the write succeeded, the error only on failure.
    // Either pointer may be null.
    if (notes)
        *notes = written.notes;
    if (!written.ok && error)
        *error = written.error;
    return written.ok;
}

void SignReportWindow::exportReport()
{
    const QString path = m_dialogs.saveFile(this, QStringLiteral("Export Sign Report"),
        QStringLiteral("Sign report (*.csv);;All Files (*)"), nullptr);
    // An empty path ends the export with nothing written and no message.
    if (path.isEmpty())
        return;
    QString error;
    QStringList notes;
    if (exportTo(path, &error, &notes)) {
        // Each note ends up as a sentence on its own line: "A" and "B" become "A.", a line break
        // and "B.", set off by a blank line.
        const QString left = notes.isEmpty()
            ? QString()
            : QStringLiteral("\n\n") + notes.join(QStringLiteral(".\n")) + QLatin1Char('.');
        // Notes turn the icon into a warning even though the export succeeded. Path and notes are
        // filled in by one arg() call, so a "%2" within the path is not taken for the second
        // placeholder.
        m_dialogs.message(this, QStringLiteral("Export Sign Report"),
            QStringLiteral("The sign report was written to %1, its chart beside it as PNG and SVG.%2")
                .arg(path, left),
            notes.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    } else {
        m_dialogs.message(this, QStringLiteral("Export Sign Report"), error, Dialogs::Icon::Warning);
    }
}

} // namespace rira
