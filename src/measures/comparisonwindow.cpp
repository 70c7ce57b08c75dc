#include "measures/comparisonwindow.h"

#include "log/csvwriter.h"
#include "log/durablefile.h"
#include "measures/agreementcsv.h"
#include "seams/dialogs.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rira {

namespace {

    enum Column { Kind, Post, FrameA, FrameB, Offset, RecordA, RecordB, DistanceA, DistanceB, Columns };

    QString text(std::optional<std::int64_t> v)
    {
        return v ? QString::number(*v) : QString();
    }
    QString text(std::optional<std::int32_t> v)
    {
        return v ? QString::number(*v) : QString();
    }
    QString metres(std::optional<double> v)
    {
        return v ? QString::number(*v, 'f', 2) : QString();
    }

} // namespace

void DisagreementModel::setDisagreements(std::vector<Disagreement> list)
{
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
}

int DisagreementModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_list.size());
}

int DisagreementModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant DisagreementModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Disagreement& d = at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() >= FrameA)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Kind:
        return DisagreementKindText(d.kind);
    case Post:
        return d.signPost.isEmpty() ? QStringLiteral("(none)") : d.signPost;
    case FrameA:
        return text(d.frameA);
    case FrameB:
        return text(d.frameB);
    case Offset:
        return d.frameA && d.frameB ? QString::number(*d.frameB - *d.frameA) : QString();
    case RecordA:
        return text(d.recordA);
    case RecordB:
        return text(d.recordB);
    case DistanceA:
        return metres(d.distanceA);
    case DistanceB:
        return metres(d.distanceB);
    default:
        return {};
    }
}

QVariant DisagreementModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const names[Columns] = { "Disagreement", "Sign post", "Frame A", "Frame B", "Offset",
        "Record A", "Record B", "Distance A (m)", "Distance B (m)" };
    return section >= 0 && section < Columns ? QString::fromLatin1(names[section]) : QVariant();
}

ComparedPlace ComparedPlaceOf(const Disagreement& d)
{
    return { d.frame, d.recordA ? d.recordA : d.recordB, d.signPost };
}

ComparisonWindow::ComparisonWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_dialogs(dialogs)
    , m_title(new QLabel(this))
    , m_warning(new QLabel(this))
    , m_figures(new QTableWidget(this))
    , m_list(new QTableView(this))
    , m_model(new DisagreementModel(this))
    , m_signs(new QTableWidget(this))
    , m_export(new QPushButton(QStringLiteral("Export CSV..."), this))
{
    setObjectName(QStringLiteral("frmComparison"));
    setWindowTitle(QStringLiteral("Comparison of Two Logs"));
    m_figures->setObjectName(QStringLiteral("tblFigures"));
    m_list->setObjectName(QStringLiteral("tblDisagreements"));
    m_signs->setObjectName(QStringLiteral("tblSignsSideBySide"));
    m_export->setObjectName(QStringLiteral("cmdExportComparison"));
    m_warning->setStyleSheet(QStringLiteral("color: #a05000"));
    m_warning->setWordWrap(true);

    m_figures->setColumnCount(2);
    m_figures->setHorizontalHeaderLabels({ QStringLiteral("Figure"), QStringLiteral("Value") });
    m_figures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_figures->verticalHeader()->hide();
    m_figures->horizontalHeader()->setStretchLastSection(true);

    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->installEventFilter(this);

    m_signs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_signs->verticalHeader()->hide();

    auto* lists = new QTabWidget(this);
    lists->addTab(m_list, QStringLiteral("Disagreements"));
    lists->addTab(m_signs, QStringLiteral("Sign Posts Side by Side"));
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_figures);
    split->addWidget(lists);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_warning);
    layout->addWidget(split, 1);
    layout->addWidget(m_export, 0, Qt::AlignRight);
    resize(760, 640);

    connect(
        m_list, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { goToRow(index.row()); });
    connect(m_export, &QPushButton::clicked, this, &ComparisonWindow::onExportClicked);
}

void ComparisonWindow::setComparison(
    const QString& nameA, const QString& nameB, Agreement agreement, const QString& warning)
{
    m_agreement = std::move(agreement);
    m_title->setText(QStringLiteral("A: %1\nB: %2").arg(nameA, nameB));
    m_warning->setText(warning);
    m_warning->setVisible(!warning.isEmpty());

    const std::vector<FigureLine> lines = AllFigures(m_agreement);
    m_figures->setRowCount(static_cast<int>(lines.size()));
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        const FigureLine& line = lines[static_cast<std::size_t>(row)];
        QString value = line.value.value_or(QStringLiteral("undefined"));
        if (!line.note.isEmpty())
            value += QStringLiteral(" (") + line.note + QLatin1Char(')');
        m_figures->setItem(row, 0, new QTableWidgetItem(line.name));
        m_figures->setItem(row, 1, new QTableWidgetItem(value));
    }
    m_figures->resizeColumnToContents(0);

    m_model->setDisagreements(m_agreement.disagreements);
    m_list->resizeColumnsToContents();
    if (m_model->rowCount() > 0)
        m_list->selectRow(0);

    // The same table as the side-by-side CSV, one row per sign post.
    const std::vector<QStringList> rows = SignsSideBySideRows(m_agreement);
    m_signs->clear();
    m_signs->setColumnCount(static_cast<int>(rows.front().size()));
    m_signs->setHorizontalHeaderLabels(rows.front());
    m_signs->setRowCount(static_cast<int>(rows.size() - 1));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            m_signs->setItem(static_cast<int>(r - 1), c, new QTableWidgetItem(rows[r][c]));
    }
    m_signs->resizeColumnsToContents();
}

bool ComparisonWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            goToRow(m_list->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComparisonWindow::goToRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    emit placeChosen(ComparedPlaceOf(m_model->at(row)));
}

QString ComparisonWindow::exportTo(const QString& path, QStringList* notes) const
{
    const QFileInfo info(path);
    const QString base = info.dir().filePath(info.completeBaseName());
    // The files beside the chosen one are replaced only while they are this window's own exports.
    const ExportResult written = WriteExport(m_exported,
        { { path, DisagreementsCsv(m_agreement) },
            { base + QStringLiteral("-figures.csv"), AgreementFiguresCsv(m_agreement) },
            { base + QStringLiteral("-signs.csv"), SignsSideBySideCsv(m_agreement) } });
    if (notes)
        *notes = written.notes;
    return written.error;
}

void ComparisonWindow::onExportClicked()
{
    const QString path = m_dialogs.saveFile(this, QStringLiteral("Export Comparison"),
        QStringLiteral("CSV Files (*.csv);;All Files (*)"), nullptr);
    if (path.isEmpty())
        return;
    QStringList notes;
    if (const QString error = exportTo(path, &notes); !error.isEmpty())
        m_dialogs.message(this, QStringLiteral("Export Comparison"),
            QStringLiteral("The comparison could not be written: %1").arg(error), Dialogs::Icon::Critical);
    else if (!notes.isEmpty())
        m_dialogs.message(this, QStringLiteral("Export Comparison"),
            QStringLiteral("The comparison was written to %1.\n\n%2.")
                .arg(path, notes.join(QStringLiteral(".\n"))),
            Dialogs::Icon::Warning);
}

} // namespace rira
