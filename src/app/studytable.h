// The study table: one CSV row per log and sign post, with the glance measures of glances.h, so that
// the logs of a whole study become one table for a statistics program.
#pragma once

#include "measures/csvfixations.h"
#include "measures/glances.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace rira {

// The columns of the study table, in order: log_file, video_file, data_file, sign_post, passed,
// looked_at, fixations, glances, first_look_distance_m, last_look_distance_m, first_look_speed_kmh,
// total_glance_s, mean_glance_s, longest_glance_s, glances_over_2s, fixations_without_end.
QStringList StudyTableColumns();

// The rows of one log: one per sign post of the table (then any other post its fixations name), in
// that order; CSV as the log export writes it (CRLF, quoted where needed, '.' decimal point). Times are
// written to the microsecond; an empty cell is a measure without a value.
QByteArray StudyTableRows(const QString& logFile, const FixationLog& log, double glanceGapSeconds);

} // namespace rira
