// The comparison of two scorings of one drive: the agreement figures at the top, the places where
// the scorings disagree below (in frame order), and both scorings' glance measures per sign post.
// A double-click or Return on a disagreement asks the viewer to go there. The window only shows
// what CompareScorings computed.
#pragma once

#include "log/durablefile.h"

#include "measures/agreement.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace rira {

class Dialogs;

// The disagreements as rows: kind, sign post, frame of A, frame of B, offset, record of A, record of
// B, distance of A, distance of B.
class DisagreementModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setDisagreements(std::vector<Disagreement> list);
    const Disagreement& at(int row) const { return m_list[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Disagreement> m_list;
};

// Where a disagreement is: the frame to show, the record (data line) and the sign post to choose.
struct ComparedPlace {
    std::int64_t frame = 0;
    std::optional<std::int32_t> record;
    QString signPost; // two-character number; "" for none
};
ComparedPlace ComparedPlaceOf(const Disagreement& d);

class ComparisonWindow : public QWidget {
    Q_OBJECT
public:
    explicit ComparisonWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows the comparison of the logs named `nameA` and `nameB`; `warning` ("" for none) is shown
    // above the figures.
    void setComparison(
        const QString& nameA, const QString& nameB, Agreement agreement, const QString& warning = {});
    const Agreement& agreement() const { return m_agreement; }

    // Writes the comparison to `path` (the disagreements) and beside it "<name>-figures.csv" and
    // "<name>-signs.csv"; each file atomically. Returns the error, or "" when all were written.
    // `notes` (may be null) says which files beside it were left as they were, and why.
    QString exportTo(const QString& path, QStringList* notes = nullptr) const;

signals:
    void placeChosen(const rira::ComparedPlace& place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goToRow(int row);
    void onExportClicked();

    Dialogs& m_dialogs;
    mutable OwnedFiles m_exported; // the files of this window's exports, written over only while unchanged
    Agreement m_agreement;
    QLabel* m_title;
    QLabel* m_warning;
    QTableWidget* m_figures;
    QTableView* m_list;
    DisagreementModel* m_model;
    QTableWidget* m_signs;
    QPushButton* m_export;
};

} // namespace rira

Q_DECLARE_METATYPE(rira::ComparedPlace)
