// The fixations of a CSV log this program wrote (exported, or kept beside a saved log), and the sign
// posts its track passes: what `riradurid report`, `riradurid agree` and the comparison window read.
#pragma once

#include "log/candidatedecisions.h"
#include "log/csvlogreader.h"
#include "measures/fixations.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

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

// The same from the file at `path`, read as a stream: the memory taken grows with the log's fixations,
// not with its text.
FixationLogResult FixationLogOfCsvFile(const QString& path);

// The track a log names: as written, relative to the log's folder when relative, or else a file of
// that name beside the log (a study folder copied to another machine). "" when the log names none.
QString TrackPathOfLog(const QString& dataFile, const QString& logPath);
// The same for a log in `logFolder`.
QString TrackPathInFolder(const QString& dataFile, const QString& logFolder);

// The built-in sign posts a track file passes, or why the track cannot be read.
struct PassedPostsResult {
    std::optional<std::vector<QString>> passed;
    QString why;
};
PassedPostsResult PassedPostsOfTrackFile(const QString& trackPath);

// The tracks already read, by path: a study's logs share few tracks.
using PassedPostsCache = std::map<QString, PassedPostsResult>;

struct LoadedLog {
    std::optional<FixationLog> log;
    QString error; // "file, line L, column C (name): reason" when the log cannot be read
    QString trackPath; // the track it names, found as TrackPathOfLog finds it; "" when none
    QString trackError; // why that track cannot be read; "" when read or when there is none
    QString note; // said beside figures: that the log names no track, or why it cannot be read
};

// A CSV log to load: the path it is opened by, how messages name it, and the folder where a track
// named only by its file name is looked for (the log's own folder unless told).
struct CsvLogSource {
    QString path;
    QString shown;
    QString folder;

    CsvLogSource(const QString& logPath); // NOLINT(google-explicit-constructor): a path is a source
    CsvLogSource(QString logPath, QString shownName, QString logFolder);
};

// Reads a CSV log (as a stream: memory grows with its fixations, not its text) and, when its track can
// be read, the sign posts the track passes (trackRead true). With a cache, each track is read once.
LoadedLog LoadCsvLogWithTrack(const CsvLogSource& source, PassedPostsCache* cache = nullptr);

// A candidates pass's decisions as the measures take them: a scored candidate by its sign post's
// number ("04"), a rejected one as kRejectedDecision.
std::vector<CandidateCall> CandidateCallsOf(const std::vector<CandidateDecision>& decisions);

// The decisions of a candidates pass kept with the CSV log at `csvPath` (its document's
// "<document>.candidates.csv", found as Continue Log finds it: DecisionsPathOfCsvLog).
struct CsvLogDecisions {
    std::optional<std::vector<CandidateCall>> decisions; // none: the log has no decisions file
    QString error; // "file, line L, column C (name): reason" for a damaged file; "" otherwise
};
CsvLogDecisions DecisionsOfCsvLog(const QString& csvPath);

} // namespace rira
