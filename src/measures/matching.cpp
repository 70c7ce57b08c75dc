#include "measures/matching.h"

#include <algorithm>
#include <cstdlib>

namespace rira {

namespace {

    // A side's fixation, in the order the matching walks them.
    struct Entry {
        const QString* signPost;
        std::int64_t start;
        std::size_t index;
    };

    bool byPostThenStart(const Entry& x, const Entry& y)
    {
        if (const int c = x.signPost->compare(*y.signPost); c != 0)
            return c < 0;
        if (x.start != y.start)
            return x.start < y.start;
        return x.index < y.index;
    }

    std::vector<Entry> sortedEntries(const std::vector<MatchItem>& items)
    {
        std::vector<Entry> out;
        out.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            out.push_back({ &items[i].signPost, items[i].startFrame, i });
        std::sort(out.begin(), out.end(), byPostThenStart);
        return out;
    }

    // Best so far of an order-keeping matching: more pairs first, then a smaller total offset.
    struct Score {
        std::int64_t pairs = 0;
        std::int64_t offset = 0;

        bool operator<(const Score& o) const
        {
            return pairs != o.pairs ? pairs < o.pairs : offset > o.offset;
        }
        bool operator==(const Score&) const = default;
    };

    // Matches one piece exactly (see the header): A's entries [a0, a1) with B's [b0, b1), each in
    // start order.
    void matchPiece(const std::vector<Entry>& a, std::size_t a0, std::size_t a1, const std::vector<Entry>& b,
        std::size_t b0, std::size_t b1, std::int64_t tolerance, std::vector<MatchedPair>& pairs)
    {
        const std::size_t na = a1 - a0;
        const std::size_t nb = b1 - b0;
        if (na == 0 || nb == 0)
            return;
        const std::size_t width = nb + 1;
        std::vector<Score> best((na + 1) * width);
        auto at = [&](std::size_t i, std::size_t j) -> Score& { return best[i * width + j]; };
        auto offset = [&](std::size_t i, std::size_t j) {
            return std::llabs(b[b0 + j - 1].start - a[a0 + i - 1].start);
        };
        for (std::size_t i = 1; i <= na; ++i) {
            for (std::size_t j = 1; j <= nb; ++j) {
                Score s = std::max(at(i - 1, j), at(i, j - 1));
                if (const std::int64_t d = offset(i, j); d <= tolerance) {
                    const Score paired { at(i - 1, j - 1).pairs + 1, at(i - 1, j - 1).offset + d };
                    s = std::max(s, paired);
                }
                at(i, j) = s;
            }
        }
        std::vector<MatchedPair> found;
        std::size_t i = na;
        std::size_t j = nb;
        while (i > 0 && j > 0) {
            const std::int64_t d = offset(i, j);
            if (d <= tolerance
                && at(i, j) == Score { at(i - 1, j - 1).pairs + 1, at(i - 1, j - 1).offset + d }) {
                found.push_back({ a[a0 + i - 1].index, b[b0 + j - 1].index });
                --i;
                --j;
            } else if (at(i, j) == at(i - 1, j)) {
                --i;
            } else {
                --j;
            }
        }
        pairs.insert(pairs.end(), found.rbegin(), found.rend());
    }

} // namespace

Matching MatchFixations(
    const std::vector<MatchItem>& a, const std::vector<MatchItem>& b, std::int32_t toleranceFrames)
{
    const std::int64_t tolerance = std::max<std::int32_t>(toleranceFrames, 0);
    const std::vector<Entry> sa = sortedEntries(a);
    const std::vector<Entry> sb = sortedEntries(b);

    Matching m;
    std::size_t ia = 0;
    std::size_t ib = 0;
    // Walks both lists together, one piece at a time: a piece ends at a change of sign post or where
    // the next start of either list lies more than the tolerance after the last start taken.
    while (ia < sa.size() || ib < sb.size()) {
        const bool takeA = ib == sb.size() || (ia < sa.size() && !byPostThenStart(sb[ib], sa[ia]));
        const Entry& first = takeA ? sa[ia] : sb[ib];
        const QString& post = *first.signPost;
        std::int64_t last = first.start;
        const std::size_t a0 = ia;
        const std::size_t b0 = ib;
        for (;;) {
            const bool aNext = ia < sa.size() && *sa[ia].signPost == post && sa[ia].start - last <= tolerance;
            const bool bNext = ib < sb.size() && *sb[ib].signPost == post && sb[ib].start - last <= tolerance;
            if (aNext && (!bNext || sa[ia].start <= sb[ib].start)) {
                last = std::max(last, sa[ia++].start);
            } else if (bNext) {
                last = std::max(last, sb[ib++].start);
            } else {
                break;
            }
        }
        matchPiece(sa, a0, ia, sb, b0, ib, tolerance, m.pairs);
    }

    std::sort(m.pairs.begin(), m.pairs.end(), [&](const MatchedPair& x, const MatchedPair& y) {
        if (a[x.a].startFrame != a[y.a].startFrame)
            return a[x.a].startFrame < a[y.a].startFrame;
        return x.a < y.a;
    });
    std::vector<bool> pairedA(a.size(), false);
    std::vector<bool> pairedB(b.size(), false);
    for (const MatchedPair& p : m.pairs) {
        pairedA[p.a] = true;
        pairedB[p.b] = true;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!pairedA[i])
            m.onlyA.push_back(i);
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (!pairedB[i])
            m.onlyB.push_back(i);
    }
    return m;
}

} // namespace rira
