// The study table: one CSV row per log and sign post, with the glance measures of glances.h, so that
// the logs of a whole study become one table for a statistics program. Also the reading of a CSV
// log into the fixations the measures are computed from.
#pragma once

#include "log/csvlogreader.h"
#include "measures/fixations.h"
#include "measures/glances.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace rira {

struct FixationLogResult {
    std::optional<FixationLog> log;
    std::optional<CsvLogError> error;
};

// The fixations of a CSV log read by ReadCsvLog*. The log's video and data files are those of its first
// line. A log with the columns of fixation ends takes its distances from start_distance_m and
// end_distance_m; one without them is measured from its frames and its distance_m alone, every
// fixation one frame long. The frame period is one for the whole log: the time between the log's
// earliest and latest frame (video_time_s), or duration_s over the frames of its longest fixation,
// whichever spans more frames; a log whose lines tell neither is refused. Which posts the track passes
// is left for the caller (trackRead false).
FixationLogResult FixationLogOfCsv(const CsvLogReadResult& read, const QString& name);

// The columns of the study table, in order: log_file, video_file, data_file, sign_post, passed,
// looked_at, fixations, glances, first_look_distance_m, last_look_distance_m, first_look_speed_kmh,
// total_glance_s, mean_glance_s, longest_glance_s, glances_over_2s, fixations_without_end.
QStringList StudyTableColumns();

// The rows of one log: one per sign post of the table (then any other post its fixations name), in
// that order; CSV as the log export writes it (CRLF, quoted where needed, '.' decimal point). Times are
// written to the microsecond; an empty cell is a measure without a value.
QByteArray StudyTableRows(const QString& logFile, const FixationLog& log, double glanceGapSeconds);

} // namespace rira
