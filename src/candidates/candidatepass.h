// The candidates pass: every fixation of the eye tracker's recording offered in time order for
// scoring, with its frames on the video, the sign post the track suggests for it and what the
// analyst decided about it.
//
// A candidate's start and end frames follow the recording's frame mapping; a fixation whose start
// lies outside the video is kept in the list but cannot be scored, and says why. Its suggestion is
// SuggestedPosts at the record shown with its start frame, only while the track is in step with the
// video (the caller says whether it is, and why not). Nothing here knows the window or the log's
// files: decisions come in as plain values.
#pragma once

#include "gaze/framemapping.h"
#include "gaze/gazedata.h"
#include "log/candidatedecisions.h"
#include "measures/signsuggestion.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace rira {

struct LogEntry;
struct SignPostTable;
struct TrackTable;

struct Candidate {
    QString id; // the fixation's id as text
    double startSeconds = 0; // on the recording's time base
    double durationSeconds = 0;
    std::optional<std::int64_t> startFrame;
    std::optional<std::int64_t> endFrame;
    // Why it cannot be scored ("" when it can): its start has no frame of the video.
    QString notScorable;
    std::optional<std::int32_t> startRecord; // the track's record shown at the start frame
    std::vector<SuggestedPost> suggestions; // nearest first; the first is the suggestion
    QString noSuggestion; // why there is none ("" when there is one)
    CandidateState state = CandidateState::Open;
    QString scoredPost; // the list text it was scored on

    bool scorable() const { return notScorable.isEmpty(); }
    std::optional<SuggestedPost> suggestion() const
    {
        return suggestions.empty() ? std::nullopt : std::optional<SuggestedPost>(suggestions.front());
    }
};

// Whether the track follows the video now; when not, the words that say why ("no track is loaded").
struct TrackInStep {
    bool inStep = false;
    QString why;
};

struct CandidateInputs {
    const std::vector<GazeFixation>* fixations = nullptr; // the export's, or the detection's
    const GazeFrameMapping* mapping = nullptr;
    const TrackTable* track = nullptr;
    const SignPostTable* posts = nullptr;
    TrackInStep trackInStep;
    // The record shown with `frame` as the video follows the track now.
    std::function<std::int32_t(std::int64_t frame)> recordOfFrame;
};

// The candidates of `inputs`, in time order, all Open.
std::vector<Candidate> MakeCandidates(const CandidateInputs& inputs);

// Which candidates the list shows.
enum class CandidateFilter {
    OpenOnly,
    NearPost, // with a suggested post within 200 m (the default)
    All,
};

class CandidatePass {
public:
    void setCandidates(std::vector<Candidate> candidates);
    // Each candidate's state from the decisions in force (the last one for an id counts).
    void applyDecisions(const std::vector<CandidateDecision>& decisions);

    const std::vector<Candidate>& candidates() const { return m_candidates; }
    void setFilter(CandidateFilter filter) { m_filter = filter; }
    CandidateFilter filter() const { return m_filter; }
    // Whether the filter shows candidate `index`.
    bool shows(std::size_t index) const;
    // The indices the filter shows, in time order.
    std::vector<std::size_t> shown() const;

    // The next / previous candidate the filter shows after / before `index` (none: from the start /
    // the end); none when there is none.
    std::optional<std::size_t> next(std::optional<std::size_t> index) const;
    std::optional<std::size_t> previous(std::optional<std::size_t> index) const;
    // The next scorable open candidate the filter shows after `index`, wrapping round to the first;
    // none when none is left open.
    std::optional<std::size_t> nextOpen(std::optional<std::size_t> index) const;
    // No scorable candidate the filter shows is left open.
    bool done() const { return !nextOpen(std::nullopt); }
    // Decided candidates of all scorable ones.
    std::size_t decided() const;
    std::size_t total() const;

private:
    std::vector<Candidate> m_candidates;
    CandidateFilter m_filter = CandidateFilter::NearPost;
};

// Decisions per minute in this session: those made at or after `sessionStart` over the minutes from
// then to `now`; none before a decision or when no time has passed.
std::optional<double> DecisionPace(
    const std::vector<QDateTime>& decisionTimes, const QDateTime& sessionStart, const QDateTime& now);

// The fixation number a scoring on `signPost` (the list text) gets: one more than the highest logged
// on that post, 1 when none is, kept within the Fixation box's range (1..10).
std::int16_t DefaultFixationNumber(const std::vector<LogEntry>& logged, const QString& signPost);

// The list text of post `number` ("04" gives "04 - State"); "" when there is none.
QString SignPostListText(const QString& number);

} // namespace rira
