// The recovery journal of an open fixation log: everything needed to bring the log back after a
// crash, in a plain, versioned JSON file. The reader refuses what it does not understand and says
// where.
//
// {"format": "riradurid-fixation-log-journal", "version": 1,
//  "viewer_pid": 4242, "written_at": "2026-12-16T02:50:12.123+01:00",
//  "video_file": "...", "data_file": "...",          (as the log's header names them)
//  "file": "...", "file_format": "txt" | "odt",      (where the log is saved; "" before the first save)
//  "file_saved": {"size": 812, "modified": "...",    (the file as the last successful save left it;
//                 "sha256": "..."},                  null or absent before the first save)
//  "continued_from": "...", "kept_lines": 3,         (a log carried on from a CSV log: the CSV written
//                                                     back at every save, and how many leading lines it
//                                                     was continued with, which Undo never takes back;
//                                                     each absent when there is none, as in older journals)
//  "owned_files": [{"path": "...", "size": 812,     (every file the log wrote and still owns, as its
//                   "modified": "...",               last write left it: the document and the CSVs of
//                   "sha256": "..."}, ...],          its values; absent in older journals)
//  "values_file": "...",                             (where the values kept beside the document go,
//                                                     when not "<name>.csv"; absent for that)
//  "cursor": 1234,                                   (the insertion point, a character position)
//  "paragraphs": ["Fixation-Log", ...],              (the log window's text, one item per paragraph)
//  "lines": [{"paragraph": 6, "text": "...",        (every logged line, oldest first; "paragraph"
//             "entry": {...}}, ...],                 is -1 when the analyst removed it by hand; "text"
//                                                     is the line as logged, absent in older journals)
//  "candidates": [{"candidate_id": "...",            (the decisions on candidates, in the order taken;
//                  "state": "scored" | "rejected",    "lines_before": how many lines were logged when
//                  "sign_post": "04",                 it was taken (a scored one's line is the next);
//                  "decided_at": "...",               absent when there is none, as in older journals)
//                  "lines_before": 3}, ...],
//  "kept_candidates": 2,                             (of them, those a log was continued with; absent
//                                                     for none)
//  "candidates_file": "..."}                         (where the decisions go, when not
//                                                     "<document>.candidates.csv"; absent for that)
//
// An entry holds the columns of the CSV export under the same names; a number that was not there is
// null, a time that was not there "". Whatever a CSV log read back holds (CheckLogEntry), the
// journal writes and reads back the same.
#pragma once

#include "log/candidatedecisions.h"
#include "log/durablefile.h"
#include "log/logentry.h"
#include "log/logfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace rira {

inline constexpr char kJournalFormat[] = "riradurid-fixation-log-journal";
inline constexpr int kJournalVersion = 1;

struct JournalLine {
    LogEntry entry;
    int paragraph = -1; // where its text stands in the paragraphs; -1 when it is gone
    std::optional<QString> text; // the line as logged
};

struct JournalDecision {
    CandidateDecision decision;
    int linesBefore = 0; // the lines logged when it was taken
};

struct Journal {
    qint64 viewerPid = 0;
    QDateTime writtenAt;
    QString videoFile;
    QString dataFile;
    QString filePath;
    LogFormat fileFormat = LogFormat::PlainText;
    std::optional<FileIdentity> fileSaved; // the file after this log's last successful save
    // Continue Log: the CSV log written back at every save ("" for none), and the number of leading
    // lines the log was continued with (0 for none).
    QString continuedFrom;
    int keptLines = 0;
    // Every file the log owns, by its absolute path, as its last write left it.
    std::vector<std::pair<QString, FileIdentity>> ownedFiles;
    // The CSV the values kept beside the document go to, when not the usual one ("" for that).
    QString valuesFile;
    int cursor = 0;
    QStringList paragraphs;
    std::vector<JournalLine> lines;
    std::vector<JournalDecision> decisions; // in the order taken
    int keptDecisions = 0; // the leading decisions a log was continued with
    QString decisionsFile; // where the decisions go, when not CandidatesPathOf(filePath) ("" for that)
};

// One entry as its JSON object, compact.
QByteArray EncodeLogEntry(const LogEntry& entry);

// A line whose entry is already encoded, so that a long log is not encoded anew at every write.
struct EncodedJournalLine {
    QByteArray entry; // EncodeLogEntry of it
    int paragraph = -1;
    std::optional<QString> text;
};

// The journal's bytes; `journal.lines` is ignored in favour of `lines`.
QByteArray JournalBytes(const Journal& journal, const std::vector<EncodedJournalLine>& lines);
// The same, encoding `journal.lines`.
QByteArray JournalBytes(const Journal& journal);

// A change to a journal, appended to it as one line, so that a long log's journal is not written
// whole at every change:
//
// {"change": 1, "written_at": "...", "file": "...", ... "cursor": 1240,   (every member from
//                                                  "written_at" to "cursor" and the decisions'
//                                                  "kept_candidates" and "candidates_file" as they
//                                                  are now; one absent is absent now)
//  "paragraphs_at": 6, "paragraphs_removed": 1,    (these paragraphs replaced by those given)
//  "paragraphs": ["...", ""],
//  "lines_from": 2, "lines": [...],               (the lines from this one on, as they are now)
//  "candidates_from": 0, "candidates": [...]}     (the decisions likewise)
//
// Changes are numbered from 1 in the order written. A journal with changes is read by this viewer
// and later ones only; a journal written whole (the first write, and every write that is not a
// change) reads as before.
//
// Whether `after` can be written as a change to a journal written as `before`: the same viewer,
// video and track.
bool JournalChangeable(const Journal& before, const Journal& after);
// The line appended to a journal written as `before` (with `linesBefore`) that makes it `after`;
// `number` is its place among the changes, from 1.
QByteArray JournalChangeBytes(int number, const Journal& before, const std::vector<EncodedJournalLine>& linesBefore,
    const Journal& after, const std::vector<EncodedJournalLine>& linesAfter);

struct JournalReadResult {
    std::optional<Journal> journal;
    // Why it was refused, with where: "line 3, column 17: ..." for broken JSON, "lines[4].entry.memo:
    // ..." for a value of the wrong kind.
    QString error;
    // It is a journal of a newer version of the viewer, which this one cannot read.
    bool newerVersion = false;
};

// Reads a journal from its bytes, with the changes appended to it (a last change cut short by a
// crash, without its line end, is left out: its write never returned). Refuses anything but a
// complete journal of this format and version 1: cut short, not a journal, a newer version, a value of the wrong kind, a paragraph or
// cursor outside the text, more kept lines than lines, a candidate decided twice or after more lines
// than there are.
JournalReadResult ReadJournal(const QByteArray& bytes);

} // namespace rira
