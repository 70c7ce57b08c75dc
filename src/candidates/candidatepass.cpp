/*
 * Turns an eye tracker's fixations into candidates for scoring and steps through them.
 * MakeCandidates sorts the fixations by time, maps their ends to frames and looks up sign posts
 * near the car; the result is handed to CandidatePass, and applyDecisions then sets each
 * candidate's state. Stepping and listing go through shows(), so they follow the current filter,
 * while the counts ignore it. New candidates need applyDecisions again to take up earlier
 * decisions. The last functions help with scoring pace, fixation numbers and post names.
 */
#include "candidatepass.h"

#include "geo/signposts.h"
#include "log/logentry.h"
#include "track/tracktable.h"

#include <QCoreApplication>

#include <algorithm>
#include <unordered_map>

namespace rira {

namespace {
    QString tr(const char* text)
    {
        return QCoreApplication::translate("CandidatePass", text);
    }

    // Gives the time to the millisecond, so 12.3456 s reads 12.346. The result is empty for a
    // place inside the video.
    QString outsideReason(const char* which, FramePlace place, double seconds)
    {
        const QString at = QString::number(seconds, 'f', 3);
        switch (place) {
        case FramePlace::BeforeVideo:
            return tr("its %1 (%2 s) lies before the video's first frame").arg(QLatin1String(which), at);
        case FramePlace::AfterVideo:
            return tr("its %1 (%2 s) lies after the video's last frame").arg(QLatin1String(which), at);
        case FramePlace::NoFrames:
            return tr("neither the export nor a video gives frame times");
        case FramePlace::Inside:
            break;
        }
        return {};
    }
} // namespace

std::vector<Candidate> MakeCandidates(const CandidateInputs& in)
{
    std::vector<Candidate> out;
    if (!in.fixations || !in.mapping)
        return out;
    std::vector<GazeFixation> fixations = *in.fixations;
    // The sort works on a copy, leaving the caller's list alone. It is stable, so fixations with
    // the same start keep their given order; next() and previous() step in this order.
    std::stable_sort(fixations.begin(), fixations.end(),
        [](const GazeFixation& a, const GazeFixation& b) { return a.start < b.start; });
    out.reserve(fixations.size());
    for (const GazeFixation& f : fixations) {
        Candidate c;
        c.id = QString::number(f.id);
        c.startSeconds = f.start;
        c.durationSeconds = f.end - f.start;
        const FrameOfTime start = in.mapping->frameAt(f.start);
        const FrameOfTime end = in.mapping->frameAt(f.end);
        c.startFrame = start.frame;
        c.endFrame = end.frame;
        // Both ends need a frame. When both lack one, only the start is reported.
        if (!start.frame)
            c.notScorable = outsideReason("start", start.place, f.start);
        else if (!end.frame)
            c.notScorable = outsideReason("end", end.place, f.end);
        // The first obstacle found is the one explained. A candidate that passes them all gets
        // either suggestions or the reason why there are none.
        if (!c.scorable()) {
            c.noSuggestion = tr("it cannot be scored");
        } else if (!in.trackInStep.inStep) {
            c.noSuggestion = in.trackInStep.why;
        } else if (!in.track || !in.posts || !in.recordOfFrame) {
            c.noSuggestion = tr("no track is loaded");
        } else {
            c.startRecord = in.recordOfFrame(*c.startFrame);
            c.suggestions = SuggestedPosts(*in.track, *c.startRecord, *in.posts);
            if (c.suggestions.empty())
                c.noSuggestion = tr("the car approaches no sign post within %1 m at record %2")
                                     .arg(kSuggestionRadiusMetres, 0, 'f', 0)
                                     .arg(*c.startRecord);
        }
        out.push_back(std::move(c));
    }
    return out;
}

void CandidatePass::setCandidates(std::vector<Candidate> candidates)
{
    m_candidates = std::move(candidates);
}

// The last decision for a candidate wins: of two for id 7, the second holds. A candidate without a
// decision goes back to Open, so the list must be the full one, not just what is new. The map
// points into decisions and is used only during this call.
void CandidatePass::applyDecisions(const std::vector<CandidateDecision>& decisions)
{
    std::unordered_map<QString, const CandidateDecision*> last;
    for (const CandidateDecision& d : decisions)
        last[d.candidateId] = &d;
    for (Candidate& c : m_candidates) {
        const auto it = last.find(c.id);
        c.state = it == last.end() ? CandidateState::Open : it->second->state;
        c.scoredPost
            = it == last.end() || c.state != CandidateState::Scored ? QString() : it->second->signPost;
    }
}

bool CandidatePass::shows(std::size_t index) const
{
    if (index >= m_candidates.size())
        return false;
    const Candidate& c = m_candidates[index];
    switch (m_filter) {
    case CandidateFilter::OpenOnly:
        return c.state == CandidateState::Open;
    case CandidateFilter::NearPost:
        return !c.suggestions.empty();
    case CandidateFilter::All:
        return true;
    }
    return false;
}

std::vector<std::size_t> CandidatePass::shown() const
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < m_candidates.size(); ++i)
        if (shows(i))
            out.push_back(i);
    return out;
}

// Without an index the search starts at the first candidate. It does not wrap, and the given index
// may itself be hidden by the filter.
std::optional<std::size_t> CandidatePass::next(std::optional<std::size_t> index) const
{
    for (std::size_t i = index ? *index + 1 : 0; i < m_candidates.size(); ++i)
        if (shows(i))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> CandidatePass::previous(std::optional<std::size_t> index) const
{
    // Without an index the search starts from the end. An index past the end is cut to the size:
    // with 5 candidates, 9 becomes 5 and candidate 4 is tested first.
    std::size_t i = index ? std::min(*index, m_candidates.size()) : m_candidates.size();
    while (i > 0) {
        --i;
        if (shows(i))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> CandidatePass::nextOpen(std::optional<std::size_t> index) const
{
    const std::size_t n = m_candidates.size();
    if (n == 0)
        return std::nullopt;
    // The search wraps and tests the current candidate last: with 5 candidates and index 3 the
    // order is 4, 0, 1, 2, 3. The same index comes back if it is the only match.
    const std::size_t first = index ? (*index + 1) % n : 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (first + k) % n;
        const Candidate& c = m_candidates[i];
        if (shows(i) && c.scorable() && c.state == CandidateState::Open)
            return i;
    }
    return std::nullopt;
}

// Leaves out candidates that cannot be scored, as total() does, so the count can reach the total
// but not pass it.
std::size_t CandidatePass::decided() const
{
    return static_cast<std::size_t>(std::count_if(m_candidates.begin(), m_candidates.end(),
        [](const Candidate& c) { return c.scorable() && c.state != CandidateState::Open; }));
}

std::size_t CandidatePass::total() const
{
    return static_cast<std::size_t>(std::count_if(
        m_candidates.begin(), m_candidates.end(), [](const Candidate& c) { return c.scorable(); }));
}

std::optional<double> DecisionPace(
    const std::vector<QDateTime>& decisionTimes, const QDateTime& sessionStart, const QDateTime& now)
{
    // Only decisions from this session count. The result is per minute: 12 decisions in 180000 ms
    // give 4.
    const auto made = std::count_if(decisionTimes.begin(), decisionTimes.end(),
        [&](const QDateTime& t) { return t >= sessionStart && t <= now; });
    const qint64 ms = sessionStart.msecsTo(now);
    if (made == 0 || ms <= 0)
        return std::nullopt;
    return static_cast<double>(made) * 60000.0 / static_cast<double>(ms);
}

// Takes one more than the post's highest logged number and does not fill gaps: 1 and 3 give 4, no
// entry gives 1, and 10 stays 10. Entries whose number is not an integer are passed over.
std::int16_t DefaultFixationNumber(const std::vector<LogEntry>& logged, const QString& signPost)
{
    constexpr int kLowest = 1;
    constexpr int kHighest = 10; // the Fixation box's Up stops there
    int highest = 0;
    for (const LogEntry& e : logged) {
        if (e.signPost != signPost)
            continue;
        bool ok = false;
        const int n = e.fixation.trimmed().toInt(&ok);
        if (ok)
            highest = std::max(highest, n);
    }
    return static_cast<std::int16_t>(std::clamp(highest + 1, kLowest, kHighest));
}

QString SignPostListText(const QString& number)
{
    for (const std::string_view text : SignPostTable::listTexts()) {
        const QString t = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        // The space keeps number 1 from matching the text of post 12.
        if (t.startsWith(number + QLatin1Char(' ')))
            return t;
    }
    return {};
}

} // namespace rira
