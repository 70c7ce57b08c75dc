/*
 * Compares two logs of the same drive and turns the result into named figures. CompareScorings
 * pairs the fixations through MatchFixations, summarises the pairs, measures the sign posts of
 * both logs over one common list, and gathers the disagreements into the Agreement it returns.
 * AgreementFigures and DecisionFigures then only format that result, giving an undefined figure a
 * reason instead of a number. Indices in the matching and the disagreements point into the
 * fixation vectors of the logs passed in, so they mean something only beside those same logs.
 * CannotCompare puts into words, for the user, why a comparison would be pointless, and is meant
 * to be asked beforehand.
 */
#include "measures/agreement.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace rira {

namespace {

    // Item i stands for fixation i, with nothing filtered or reordered. CompareScorings depends on
    // that when it uses the indices of a matching directly on the log's fixations.
    std::vector<MatchItem> matchItems(const FixationLog& log)
    {
        std::vector<MatchItem> items;
        items.reserve(log.fixations.size());
        for (const Fixation& f : log.fixations)
            items.push_back({ f.signPost, f.startFrame });
        return items;
    }

    // The frames [s, e + 1) a fixation covers; one frame without an end. In double, which holds
    // every frame number a log can have exactly and cannot overflow at e + 1.
    double lastFrame(const Fixation& f)
    {
        return static_cast<double>(f.endFrame.value_or(f.startFrame));
    }

    // Both the first and the last frame count, so a fixation from 10 to 19 lasts 10 frames and one
    // without an end lasts 1.
    double lengthOf(const Fixation& f)
    {
        return lastFrame(f) + 1.0 - static_cast<double>(f.startFrame);
    }

    // Fixations over frames 10 to 19 and 15 to 24 share 19 + 1 - 15 = 5 frames out of 10 + 10 - 5
    // = 15, which gives 0.333.
    double intersectionOverUnion(const Fixation& a, const Fixation& b)
    {
        // Disjoint fixations make the difference negative: 10 to 12 against 20 to 22 gives 12 + 1
        // - 20 = -7. The clamp turns that into no common frames.
        const double common = std::max(0.0,
            std::min(lastFrame(a), lastFrame(b)) + 1.0
                - static_cast<double>(std::max(a.startFrame, b.startFrame)));
        const double either = lengthOf(a) + lengthOf(b) - common;
        // An end logged before its start can bring the union down to zero or below; the result is
        // then 0 rather than a division by zero.
        return either > 0 ? common / either : 0.0;
    }

    // Every post of the table in list order, then the others either log names, ascending.
    std::vector<QString> postsOfBoth(const FixationLog& a, const FixationLog& b)
    {
        std::vector<QString> posts = SignPostNumbers();
        // A set, so that a post named many times is added once and the order does not depend on
        // which log named it first.
        std::set<QString> others;
        for (const FixationLog* log : { &a, &b }) {
            for (const Fixation& f : log->fixations) {
                // Fixations without a sign post add no entry; they take part in the matching but
                // not in the comparison by post.
                if (!f.signPost.isEmpty() && std::find(posts.begin(), posts.end(), f.signPost) == posts.end())
                    others.insert(f.signPost);
            }
        }
        posts.insert(posts.end(), others.begin(), others.end());
        return posts;
    }

    // The earliest fixation on a post (by start frame, then logged order), if any.
    std::optional<std::size_t> firstOn(const FixationLog& log, const QString& post)
    {
        std::optional<std::size_t> first;
        for (std::size_t i = 0; i < log.fixations.size(); ++i) {
            // The strict comparison keeps the fixation logged first when two start on the same
            // frame.
            if (log.fixations[i].signPost == post
                && (!first || log.fixations[i].startFrame < log.fixations[*first].startFrame))
                first = i;
        }
        return first;
    }

    // Fills one side of a disagreement and leaves the other untouched, so a matched pair needs two
    // calls, one per side. The index must be valid for the log given.
    void fillSide(Disagreement& d, const FixationLog& log, std::size_t index, bool sideA)
    {
        const Fixation& f = log.fixations[index];
        (sideA ? d.indexA : d.indexB) = index;
        (sideA ? d.frameA : d.frameB) = f.startFrame;
        (sideA ? d.recordA : d.recordB) = f.startDataLine;
        (sideA ? d.distanceA : d.distanceB) = f.startDistanceMetres;
        // An already known post stays: the second call for a pair does not replace it, nor does
        // the call for a post that CompareScorings has named itself. It remains empty for a
        // fixation without a sign post.
        if (d.signPost.isEmpty())
            d.signPost = f.signPost;
    }

    // The order of the enumerators is the order of the list within one frame, so moving an
    // enumerator changes the sorted output.
    int kindOrder(DisagreementKind k)
    {
        return static_cast<int>(k);
    }

    // Wording for the kappa notes, to be used with at least one post: 1 gives "the one sign post",
    // 5 gives "every one of the 5 sign posts".
    QString postsText(std::int64_t n)
    {
        return n == 1 ? QStringLiteral("the one sign post")
                      : QStringLiteral("every one of the %1 sign posts").arg(n);
    }

} // namespace

// Works in a fixed order: matching, figures of the pairs, looked at and first looks by post, then
// the disagreements, which draw on both the matching and the posts. It runs on logs that
// CannotCompare would refuse too, so each step has to cope with empty logs and with no matching.
Agreement CompareScorings(const FixationLog& a, const FixationLog& b, const AgreementOptions& options)
{
    Agreement r;
    // A negative tolerance counts as 0, which pairs only equal start frames. AgreementFigures
    // later casts this value to an unsigned type and relies on it not being negative.
    r.toleranceFrames = std::max<std::int32_t>(options.toleranceFrames, 0);
    // One period stands for the whole comparison, taken from A's first fixation. Without a
    // positive one it stays unset, and the figures in milliseconds become undefined while those in
    // frames remain.
    if (!a.fixations.empty() && a.fixations.front().framePeriodSeconds > 0)
        r.framePeriodSeconds = a.fixations.front().framePeriodSeconds;
    r.fixationsA = a.fixations.size();
    r.fixationsB = b.fixations.size();

    const std::vector<MatchItem> itemsA = matchItems(a);
    const std::vector<MatchItem> itemsB = matchItems(b);
    std::optional<Matching> matching = MatchFixations(itemsA, itemsB, r.toleranceFrames);
    const std::size_t all = r.fixationsA + r.fixationsB;
    if (matching) {
        // Only the contents are moved out. The optional itself still counts as filled, which the
        // tests of it further down rely on.
        r.matching = std::move(*matching);
    } else {
        // Logs CannotCompare refuses: nothing is paired, and F1 says why.
        for (std::size_t i = 0; i < a.fixations.size(); ++i)
            r.matching.onlyA.push_back(i);
        for (std::size_t i = 0; i < b.fixations.size(); ++i)
            r.matching.onlyB.push_back(i);
        r.f1.note = MatchRefusal(itemsA, itemsB, r.toleranceFrames);
    }
    // With 10 and 8 fixations and 7 pairs this is 14 / 18 = 0.778. Two empty logs would give 0 /
    // 0, so they get a note instead; a refused matching already has its own.
    if (matching && all > 0)
        r.f1.value = 2.0 * static_cast<double>(r.matching.pairs.size()) / static_cast<double>(all);
    else if (matching)
        r.f1.note = QStringLiteral("neither log has a fixation");

    std::vector<double> offsets;
    std::vector<double> durationDifferences;
    std::vector<double> overlaps;
    for (const MatchedPair& p : r.matching.pairs) {
        const Fixation& fa = a.fixations[p.a];
        const Fixation& fb = b.fixations[p.b];
        offsets.push_back(static_cast<double>(fb.startFrame - fa.startFrame));
        // Without this test, a missing end would count as a length of one frame and distort the
        // durations and overlaps. These two summaries can therefore rest on fewer pairs than the
        // onset offsets do.
        if (fa.endFrame && fb.endFrame) {
            durationDifferences.push_back(lengthOf(fb) - lengthOf(fa));
            overlaps.push_back(intersectionOverUnion(fa, fb));
        }
    }
    r.onsetOffsetFrames = Summarise(offsets);
    r.durationDifferenceFrames = Summarise(durationDifferences);
    r.overlap = Summarise(overlaps);

    // Looked at, over the posts the track passes when a track was read.
    std::vector<QString> kappaPosts;
    // A's list is used when both tracks were read; B's only steps in when A's was not. The
    // default, KappaPosts::Passed, holds in both cases.
    if (a.trackRead) {
        kappaPosts = a.passedPosts;
    } else if (b.trackRead) {
        kappaPosts = b.passedPosts;
    } else {
        r.kappaPosts = KappaPosts::WholeTable;
        kappaPosts = SignPostNumbers();
    }
    // One list for both logs, so that a post only one analyst scored is also asked of the other
    // and can count as not looked at there.
    const std::vector<QString> posts = postsOfBoth(a, b);
    const DriveMeasures measuresA = MeasureDrive(a, posts, options.glanceGapSeconds);
    const DriveMeasures measuresB = MeasureDrive(b, posts, options.glanceGapSeconds);
    // The pointers refer to elements of measuresB.signs, which is const and lives to the end of
    // the function, so they stay valid throughout the loop below.
    std::map<QString, const SignMeasures*> byPostB;
    for (const SignMeasures& s : measuresB.signs)
        byPostB[s.signPost] = &s;
    std::vector<std::vector<double>> firstLooks;
    std::vector<double> firstLookDifferences;
    for (const SignMeasures& sa : measuresA.signs) {
        const auto found = byPostB.find(sa.signPost);
        // A row needs a named post with measures from both sides; anything else has no counterpart
        // to set beside it.
        if (sa.signPost.isEmpty() || found == byPostB.end())
            continue;
        SignAgreement s;
        s.signPost = sa.signPost;
        s.a = sa;
        s.b = *found->second;
        s.inKappa = std::find(kappaPosts.begin(), kappaPosts.end(), s.signPost) != kappaPosts.end();
        // Not limited to the kappa posts: a post outside them still enters the ICC if both logs
        // have a distance. The vectors for the ICC and for the differences grow together here, so
        // they rest on the same posts.
        if (s.a.firstLookDistanceMetres && s.b.firstLookDistanceMetres) {
            s.firstLookDifferenceMetres = *s.b.firstLookDistanceMetres - *s.a.firstLookDistanceMetres;
            firstLooks.push_back({ *s.a.firstLookDistanceMetres, *s.b.firstLookDistanceMetres });
            firstLookDifferences.push_back(*s.firstLookDifferenceMetres);
        }
        // Posts outside kappa still get their row in r.signs, but stay out of the 2×2 table.
        if (s.inKappa) {
            if (s.a.lookedAt && s.b.lookedAt)
                ++r.lookedAt.bothYes;
            else if (s.a.lookedAt)
                ++r.lookedAt.aYesBNo;
            else if (s.b.lookedAt)
                ++r.lookedAt.aNoBYes;
            else
                ++r.lookedAt.bothNo;
        }
        r.signs.push_back(std::move(s));
    }
    r.kappa = CohenKappa(r.lookedAt);
    // The same reasons in the terms of the comparison.
    const std::int64_t judged = r.lookedAt.total(); // sign posts
    const std::int64_t yesA = r.lookedAt.bothYes + r.lookedAt.aYesBNo;
    const std::int64_t yesB = r.lookedAt.bothYes + r.lookedAt.aNoBYes;
    // Names an analyst whose marks were the same for all posts, A before B. Such a row of marks
    // forces kappa to 0: if A looked at 5 of 5 and B at 3 of 5, observed and expected agreement
    // are both 0.6.
    const char* whose = judged == 0     ? nullptr
        : (yesA == 0 || yesA == judged) ? "A"
        : (yesB == 0 || yesB == judged) ? "B"
                                        : nullptr;
    // This case must come first: with no posts, a count of 0 equals both none and all, and the
    // texts below would claim marks nobody made.
    if (judged == 0) {
        r.kappa.note = QStringLiteral("no sign post to compare: the track passes none");
    } else if (!r.kappa.value) {
        // Kappa has no value when both gave all posts the same mark, since chance agreement is
        // then already 1. Reading A's count is therefore enough to word it for both.
        r.kappa.note = QStringLiteral("both analysts marked %1 %2, so kappa is undefined")
                           .arg(postsText(judged))
                           .arg(yesA == judged ? QLatin1String("looked at") : QLatin1String("not looked at"));
    } else if (whose) {
        // The value 0 stays in place; the note goes beside it, so that a 0 forced by one analyst's
        // uniform marks is not read as poor agreement.
        const std::int64_t yes = *whose == 'A' ? yesA : yesB;
        r.kappa.note = QStringLiteral("analyst %1 marked %2 %3, so kappa is 0 whatever the other did")
                           .arg(QLatin1String(whose), postsText(judged))
                           .arg(yes == judged ? QLatin1String("looked at") : QLatin1String("not looked at"));
    }
    r.iccSigns = firstLooks.size();
    r.icc = IntraclassCorrelation21(firstLooks);
    r.firstLookDifferenceMetres = Summarise(firstLookDifferences);

    // The disagreements.
    for (std::size_t i : r.matching.onlyA) {
        Disagreement d;
        d.kind = DisagreementKind::OnlyInA;
        fillSide(d, a, i, true);
        d.frame = *d.frameA;
        r.disagreements.push_back(d);
    }
    for (std::size_t i : r.matching.onlyB) {
        Disagreement d;
        d.kind = DisagreementKind::OnlyInB;
        fillSide(d, b, i, false);
        d.frame = *d.frameB;
        r.disagreements.push_back(d);
    }
    for (const MatchedPair& p : r.matching.pairs) {
        const std::int64_t offset = b.fixations[p.b].startFrame - a.fixations[p.a].startFrame;
        // Doubling the offset keeps the test in whole numbers. With a tolerance of 3, an offset of
        // 1 passes (2 <= 3) and one of 2 is listed (4 > 3); with a tolerance of 4, an offset of 2
        // still passes.
        if (2 * std::llabs(offset) <= r.toleranceFrames)
            continue;
        Disagreement d;
        d.kind = DisagreementKind::OffsetBeyondHalfTolerance;
        fillSide(d, a, p.a, true);
        fillSide(d, b, p.b, false);
        d.frame = *d.frameA;
        r.disagreements.push_back(d);
    }
    for (const SignAgreement& s : r.signs) {
        // Taken over the same posts as the 2×2 table, so these entries number aYesBNo + aNoBYes.
        if (!s.inKappa || s.a.lookedAt == s.b.lookedAt)
            continue;
        Disagreement d;
        d.kind = DisagreementKind::LookedAtDiffers;
        d.signPost = s.signPost;
        const bool byA = s.a.lookedAt;
        const FixationLog& looked = byA ? a : b;
        // The log that looked supplies the place. Its fixations on this post are also listed as
        // only in A or only in B, since the other log has none to match them with.
        if (const std::optional<std::size_t> first = firstOn(looked, s.signPost)) {
            fillSide(d, looked, *first, byA);
            d.frame = looked.fixations[*first].startFrame;
        }
        r.disagreements.push_back(d);
    }
    // On one frame the kind decides, so a lone fixation comes before the looked at entry it
    // causes. Entries equal in both keep the order in which they were added, which makes the list
    // reproducible.
    std::stable_sort(
        r.disagreements.begin(), r.disagreements.end(), [](const Disagreement& x, const Disagreement& y) {
            if (x.frame != y.frame)
                return x.frame < y.frame;
            return kindOrder(x.kind) < kindOrder(y.kind);
        });
    // Decisions missing from either log leave the field unset, which AllFigures reads as no
    // decision figures at all. An empty list in both still gives a result.
    if (a.decisions && b.decisions)
        r.decisions = CompareDecisions(*a.decisions, *b.decisions);
    return r;
}

// The checks run from the plainest reason to the most technical, and the first that applies is the
// one reported. Callers test the returned text for being empty.
QString CannotCompare(const FixationLog& a, const FixationLog& b, const QString& nameA, const QString& nameB,
    std::int32_t toleranceFrames)
{
    // A log of no line names no video: that it has no fixation is what is wrong with it.
    for (const auto& [log, name] : { std::pair { &a, &nameA }, std::pair { &b, &nameB } }) {
        if (log->fixations.empty())
            return QStringLiteral("%1 has no logged fixation").arg(*name);
    }
    const QString videoA = QFileInfo(a.videoFile).fileName();
    const QString videoB = QFileInfo(b.videoFile).fileName();
    // Only the file names decide, but the message shows the full stored paths, so the user can
    // tell which recordings were meant.
    if (videoA != videoB) {
        return QStringLiteral("%1 and %2 are logs of different videos: \"%3\" and \"%4\"")
            .arg(nameA, nameB, a.videoFile, b.videoFile);
    }
    for (const auto& [log, name] : { std::pair { &a, &nameA }, std::pair { &b, &nameB } }) {
        // This would also be true of an empty log, but those have already been turned away above
        // with a more fitting message.
        if (std::all_of(log->fixations.begin(), log->fixations.end(),
                [](const Fixation& f) { return f.signPost.isEmpty(); }))
            return QStringLiteral("%1 has no fixation on a sign post (all %2 lines are without one)")
                .arg(*name)
                .arg(log->fixations.size());
    }
    if (const QString why = MatchRefusal(matchItems(a), matchItems(b), toleranceFrames); !why.isEmpty())
        return QStringLiteral("%1 and %2 cannot be matched: %3").arg(nameA, nameB, why);
    return {};
}

// Unlike CannotCompare this does not rule out a comparison. As there, folders are ignored and only
// the file names count.
QString CompareWarning(const FixationLog& a, const FixationLog& b)
{
    if (QFileInfo(a.dataFile).fileName() == QFileInfo(b.dataFile).fileName())
        return {};
    return QStringLiteral("the logs were scored against different track files: \"%1\" and \"%2\"")
        .arg(a.dataFile, b.dataFile);
}

namespace {

    // At most six decimals, without trailing zeros: 14 / 18 gives "0.777778" and 0.5 gives "0.5".
    QString numberText(double value)
    {
        // The bound keeps the cast within the range of long long; larger whole numbers take the
        // path below.
        if (value == std::trunc(value) && std::fabs(value) < 1e15)
            return QString::number(static_cast<long long>(value));
        QString text = QString::number(value, 'f', 6);
        // The text of a finite number has a decimal point here, so the loop stops there at the
        // latest and zeros of the whole part survive: "10.000000" becomes "10." and then "10".
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        // A tiny negative value such as -0.0000001 rounds to "-0.000000", which the steps above
        // cut down to "-0".
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }

    FigureLine count(const char* name, std::size_t n)
    {
        return { QLatin1String(name), QString::number(n), {} };
    }

    // The reason is used only when there is no value, so callers can pass it without checking
    // first.
    FigureLine number(const char* name, std::optional<double> value, const QString& why)
    {
        if (!value)
            return { QLatin1String(name), std::nullopt, why };
        return { QLatin1String(name), numberText(*value), {} };
    }

    // Differs from number() in keeping the note beside a value, which the remark on a kappa of 0
    // needs.
    FigureLine figure(const char* name, const Figure& f)
    {
        if (!f.value)
            return { QLatin1String(name), std::nullopt, f.note };
        return { QLatin1String(name), numberText(*f.value), f.note };
    }

    std::optional<double> times(std::optional<double> v, std::optional<double> factor)
    {
        if (!v || !factor)
            return std::nullopt;
        return *v * *factor;
    }

} // namespace

// Builds the same lines with the same names in the same order for any Agreement, even a default
// one; only values and notes vary. StudyColumns and StudyCells rely on this to line up, so a line
// that appears only under some condition does not belong here.
std::vector<FigureLine> AgreementFigures(const Agreement& r)
{
    // Milliseconds per frame: a period of 0.04 s gives 40, so an offset of 2 frames reads as 80
    // ms.
    const std::optional<double> ms
        = r.framePeriodSeconds ? std::optional<double>(*r.framePeriodSeconds * 1000.0) : std::nullopt;
    const QString noRate = QStringLiteral("the frame rate of the video is not known");
    const QString noPairs = QStringLiteral("no matched pairs");
    const QString onePair
        = r.onsetOffsetFrames.count == 1 ? QStringLiteral("needs 2 matched pairs, has 1") : noPairs;
    const QString noEnds = QStringLiteral("no matched pair where both fixations have an end");
    const QString oneEnds = r.durationDifferenceFrames.count == 1
        ? QStringLiteral("needs 2 matched pairs with ends, has 1")
        : noEnds;
    const QString noFirstLooks = QStringLiteral("no sign post with a first-look distance from both");
    const Summary& o = r.onsetOffsetFrames;
    const Summary& d = r.durationDifferenceFrames;
    // A figure in milliseconds can lack a value for two reasons. If the figure in frames exists,
    // only the frame rate can be missing; otherwise the reason for the missing frames applies.
    auto msWhy
        = [&](const std::optional<double>& frames, const QString& why) { return frames ? noRate : why; };

    std::vector<FigureLine> lines {
        count("tolerance_frames", static_cast<std::size_t>(r.toleranceFrames)),
        number("tolerance_ms", times(static_cast<double>(r.toleranceFrames), ms), noRate),
        count("fixations_a", r.fixationsA),
        count("fixations_b", r.fixationsB),
        count("matched", r.matching.pairs.size()),
        count("only_a", r.matching.onlyA.size()),
        count("only_b", r.matching.onlyB.size()),
        figure("f1", r.f1),
        number("onset_offset_mean_frames", o.mean, noPairs),
        number("onset_offset_sd_frames", o.sampleSd, onePair),
        number("onset_offset_max_frames", o.largestAbsolute, noPairs),
        number("onset_offset_mean_ms", times(o.mean, ms), msWhy(o.mean, noPairs)),
        number("onset_offset_sd_ms", times(o.sampleSd, ms), msWhy(o.sampleSd, onePair)),
        number("onset_offset_max_ms", times(o.largestAbsolute, ms), msWhy(o.largestAbsolute, noPairs)),
        count("pairs_with_ends", d.count),
        number("duration_difference_mean_frames", d.mean, noEnds),
        number("duration_difference_sd_frames", d.sampleSd, oneEnds),
        number("duration_difference_max_frames", d.largestAbsolute, noEnds),
        number("overlap_mean", r.overlap.mean, noEnds),
        number("overlap_min", r.overlap.smallest, noEnds),
        { QStringLiteral("kappa_posts"),
            r.kappaPosts == KappaPosts::Passed ? QStringLiteral("passed") : QStringLiteral("all"),
            r.kappaPosts == KappaPosts::Passed
                ? QString()
                : QStringLiteral("the track could not be read, so every post of the table counts") },
        count("kappa_signs", static_cast<std::size_t>(r.lookedAt.total())),
        count("looked_at_both", static_cast<std::size_t>(r.lookedAt.bothYes)),
        count("looked_at_a_only", static_cast<std::size_t>(r.lookedAt.aYesBNo)),
        count("looked_at_b_only", static_cast<std::size_t>(r.lookedAt.aNoBYes)),
        count("looked_at_neither", static_cast<std::size_t>(r.lookedAt.bothNo)),
        figure("kappa_looked_at", r.kappa),
        figure("icc_first_look_distance", r.icc),
        count("icc_signs", r.iccSigns),
        number("first_look_difference_mean_m", r.firstLookDifferenceMetres.mean, noFirstLooks),
        number("first_look_difference_sd_m", r.firstLookDifferenceMetres.sampleSd,
            r.firstLookDifferenceMetres.count == 1 ? QStringLiteral("needs 2 sign posts, has 1")
                                                   : noFirstLooks),
    };
    return lines;
}

// Both lists are reduced to one category per candidate, then joined on the candidate's id. If A
// decided 4 candidates and B 3, with 2 in common and 1 of those in the same category, the counts
// are 4, 3, 2 and 1.
DecisionAgreement CompareDecisions(const std::vector<CandidateCall>& a, const std::vector<CandidateCall>& b)
{
    const auto byId = [](const std::vector<CandidateCall>& calls) {
        std::map<QString, QString> m;
        for (const CandidateCall& c : calls)
            m[c.candidateId] = c.category;
        return m;
    };
    const std::map<QString, QString> ma = byId(a);
    const std::map<QString, QString> mb = byId(b);
    DecisionAgreement r;
    r.decidedA = ma.size();
    r.decidedB = mb.size();
    std::vector<std::pair<QString, QString>> both;
    for (const auto& [id, category] : ma) {
        const auto other = mb.find(id);
        if (other == mb.end())
            continue;
        both.emplace_back(category, other->second);
        r.decidedAlike += category == other->second ? 1 : 0;
    }
    r.decidedBoth = both.size();
    r.kappa = CohenKappaNominal(both);
    // Replaces whatever note the kappa came with by one in terms of candidates.
    if (both.empty())
        r.kappa.note = QStringLiteral("no candidate was decided by both");
    return r;
}

std::vector<FigureLine> DecisionFigures(const DecisionAgreement& r)
{
    return {
        count("decisions_a", r.decidedA),
        count("decisions_b", r.decidedB),
        count("decisions_both", r.decidedBoth),
        count("decisions_alike", r.decidedAlike),
        figure("kappa_decisions", r.kappa),
    };
}

// The decision figures go last and only when present, so the lines before them keep their
// positions either way.
std::vector<FigureLine> AllFigures(const Agreement& agreement)
{
    std::vector<FigureLine> lines = AgreementFigures(agreement);
    if (agreement.decisions) {
        const std::vector<FigureLine> more = DecisionFigures(*agreement.decisions);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

// These texts also fill the kind column of the exported CSV, so changing one changes the files.
// The switch has no default, which lets compilers warn when a new kind lacks a text; a value
// outside the enumeration gives an empty string.
QString DisagreementKindText(DisagreementKind kind)
{
    switch (kind) {
    case DisagreementKind::OnlyInA:
        return QStringLiteral("only in A");
    case DisagreementKind::OnlyInB:
        return QStringLiteral("only in B");
    case DisagreementKind::OffsetBeyondHalfTolerance:
        return QStringLiteral("offset beyond half the tolerance");
    case DisagreementKind::LookedAtDiffers:
        return QStringLiteral("looked at differs");
    }
    return {};
}

} // namespace rira
