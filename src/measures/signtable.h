// The per-sign measures as table cells: the columns the sign report's CSV export and the study table
// share, written as the log's CSV writes numbers ('.' decimal point, shortest form that reads back,
// times to the microsecond, an empty cell for a measure without a value).
#pragma once

#include "measures/glances.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace rira {

// sign_post, passed, looked_at, fixations, glances, first_look_distance_m, last_look_distance_m,
// first_look_speed_kmh, total_glance_s, mean_glance_s, longest_glance_s, glances_over_2s,
// fixations_without_end.
QStringList SignTableColumns();

// The cells of one post, in the order of SignTableColumns(); passed is 1/0, or empty when unknown.
QStringList SignTableCells(const SignMeasures& sign);

// A number in its shortest form that reads back to the same value; "" for none.
QString MeasureNumber(std::optional<double> value);

// Seconds rounded to the microsecond, as the tables write them.
std::optional<double> MeasureSeconds(std::optional<double> seconds);

} // namespace rira
