// What the analyst decided about each fixation candidate of a pass: scored on a post, or rejected.
#pragma once

#include <QDateTime>
#include <QString>

namespace rira {

enum class CandidateState { Open, Scored, Rejected };

struct CandidateDecision {
    QString candidateId;
    CandidateState state = CandidateState::Open;
    QString signPost; // the post it was scored on (the list text); "" when rejected
    QDateTime decidedAt;
};

} // namespace rira
