// The decisions taken on the eye tracker's fixations offered as candidates: each scored on a sign
// post (its line is in the log, with the candidate's id) or rejected. They are kept beside the log
// document in "<document>.candidates.csv" ("drive3.txt.candidates.csv"), a CSV of the columns
// candidate_id, state ("scored" or "rejected"), sign_post (the post's number as logged, "" for a
// rejection) and decided_at (ISO 8601 with its offset, as logged_at), one row per decision in the
// order they were taken.
#pragma once

#include "log/csvlogreader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace rira {

enum class CandidateState { Open, Scored, Rejected };

struct CandidateDecision {
    QString candidateId;
    CandidateState state = CandidateState::Open;
    QString signPost; // the post's number text as logged, "" for rejected
    QDateTime decidedAt;

    friend bool operator==(const CandidateDecision&, const CandidateDecision&) = default;
};

// The file of a log document's decisions: "drive3.txt" keeps "drive3.txt.candidates.csv".
QString CandidatesPathOf(const QString& documentPath);

// The file's column names, in order.
QStringList CandidateColumns();

// "scored" / "rejected" ("" for Open, which is never written).
QString CandidateStateName(CandidateState state);

// The whole file: the header row, then one row per decision (CRLF line ends, UTF-8, csvwriter.h).
QByteArray CandidateDecisionsBytes(const std::vector<CandidateDecision>& decisions);

struct CandidateDecisionsReadResult {
    std::vector<CandidateDecision> decisions;
    std::optional<CsvLogError> error; // set: `decisions` is empty
};

// Reads the file's bytes (`name` is named in errors). Refused, naming line and column: a header that
// is not exactly the four columns, a row of another width, an empty candidate id or one decided
// twice, a state that is neither "scored" nor "rejected", a scored row without a sign post or a
// rejected one with one, a decided_at that is not a time with its offset.
CandidateDecisionsReadResult ReadCandidateDecisions(QByteArrayView bytes, const QString& name);
// The same from the file at `path`; a file that cannot be read is refused naming it.
CandidateDecisionsReadResult ReadCandidateDecisionsFile(const QString& path);

} // namespace rira
