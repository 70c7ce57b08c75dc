// The comparison of two scorings as text and CSV, the same for the command line and the window.
#pragma once

#include "measures/agreement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace rira {

// The figures one a line, "name: value", "name: value (remark)" or "name: undefined (why)", UTF-8,
// LF line ends.
QByteArray AgreementFiguresText(const Agreement& agreement);

// The figures as CSV: columns figure, value, note; an undefined figure has an empty value.
QByteArray AgreementFiguresCsv(const Agreement& agreement);

// The disagreements as CSV, in frame order. Columns: kind (as DisagreementKindText), sign_post,
// frame, frame_a, frame_b, offset_frames (B − A, for a pair), data_line_a, data_line_b,
// distance_a_m, distance_b_m, row_a, row_b (the fixation's row in its log, 1 for the first after the
// header). Empty cells where a side has no value.
QByteArray DisagreementsCsv(const Agreement& agreement);

// Both scorings' glance measures per sign post, side by side. Columns: sign_post, in_kappa, then
// each measure for A and for B (looked_at_a, looked_at_b, fixations_a, fixations_b, glances_a, ...,
// first_look_distance_m_a, ..., fixations_without_end_b), then first_look_difference_m.
QByteArray SignsSideBySideCsv(const Agreement& agreement);
// The same table as rows of cells, the header first.
std::vector<QStringList> SignsSideBySideRows(const Agreement& agreement);

// The study table: a header of the given leading columns followed by every figure's name, and one
// row per comparison with the leading cells given and the figures' values (empty when undefined).
QStringList StudyColumns(const QStringList& leading);
QStringList StudyCells(const QStringList& leading, const Agreement& agreement);

} // namespace rira
