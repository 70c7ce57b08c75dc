#include "measures/matching.h"

#include <algorithm>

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

    // |x − y| without overflow, for any two 64-bit frame numbers.
    std::uint64_t distance(std::int64_t x, std::int64_t y)
    {
        return x >= y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
                      : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x);
    }

    // Best so far of an order-keeping matching: more pairs first, then a smaller total offset (each
    // offset is at most the tolerance, below 2^31, so the total fits).
    struct Score {
        std::int64_t pairs = 0;
        std::int64_t offset = 0;

        bool operator<(const Score& o) const
        {
            return pairs != o.pairs ? pairs < o.pairs : offset > o.offset;
        }
        bool operator==(const Score&) const = default;
    };

    // One piece: A's entries [a0, a1) and B's [b0, b1), each in start order, on one post.
    struct Piece {
        std::size_t a0, a1, b0, b1;
    };

    // The band of a piece: for A's i-th entry (1-based), the cells j (how many of B's entries are
    // taken) from low[i] to high[i]: low[i] B entries start more than the tolerance before it,
    // high[i] start no later than the tolerance after it. Both never decrease with i.
    struct Band {
        std::vector<std::size_t> low, high;
        std::size_t cells = 0;
    };

    Band bandOf(
        const std::vector<Entry>& a, const std::vector<Entry>& b, const Piece& p, std::uint64_t tolerance)
    {
        const std::size_t na = p.a1 - p.a0;
        const std::size_t nb = p.b1 - p.b0;
        Band band;
        band.low.assign(na + 1, 0);
        band.high.assign(na + 1, 0);
        std::size_t low = 0;
        std::size_t high = 0;
        for (std::size_t i = 1; i <= na; ++i) {
            const std::int64_t x = a[p.a0 + i - 1].start;
            while (low < nb && b[p.b0 + low].start < x && distance(b[p.b0 + low].start, x) > tolerance)
                ++low;
            high = std::max(high, low);
            while (high < nb && (b[p.b0 + high].start <= x || distance(b[p.b0 + high].start, x) <= tolerance))
                ++high;
            band.low[i] = low;
            band.high[i] = high;
            band.cells += high - low + 1;
        }
        return band;
    }

    // The pieces of both lists: a piece ends at a change of sign post or where the next start of
    // either list lies more than the tolerance after the last start taken.
    std::vector<Piece> piecesOf(
        const std::vector<Entry>& sa, const std::vector<Entry>& sb, std::uint64_t tolerance)
    {
        std::vector<Piece> pieces;
        std::size_t ia = 0;
        std::size_t ib = 0;
        auto near = [tolerance](std::int64_t next, std::int64_t last) {
            return next <= last || distance(next, last) <= tolerance;
        };
        while (ia < sa.size() || ib < sb.size()) {
            const bool takeA = ib == sb.size() || (ia < sa.size() && !byPostThenStart(sb[ib], sa[ia]));
            const Entry& first = takeA ? sa[ia] : sb[ib];
            const QString& post = *first.signPost;
            std::int64_t last = first.start;
            Piece piece { ia, ia, ib, ib };
            for (;;) {
                const bool aNext = ia < sa.size() && *sa[ia].signPost == post && near(sa[ia].start, last);
                const bool bNext = ib < sb.size() && *sb[ib].signPost == post && near(sb[ib].start, last);
                if (aNext && (!bNext || sa[ia].start <= sb[ib].start)) {
                    last = std::max(last, sa[ia++].start);
                } else if (bNext) {
                    last = std::max(last, sb[ib++].start);
                } else {
                    break;
                }
            }
            piece.a1 = ia;
            piece.b1 = ib;
            pieces.push_back(piece);
        }
        return pieces;
    }

    enum Step : unsigned char { Up, Left, Diagonal };

    // Matches one piece exactly (see the header) over its band.
    void matchPiece(const std::vector<Entry>& a, const std::vector<Entry>& b, const Piece& p,
        const Band& band, std::vector<MatchedPair>& pairs)
    {
        const std::size_t na = p.a1 - p.a0;
        if (na == 0 || p.b1 == p.b0)
            return;
        std::vector<std::size_t> rowStart(na + 1, 0); // where row i's steps begin
        for (std::size_t i = 1; i < na; ++i)
            rowStart[i + 1] = rowStart[i] + band.high[i] - band.low[i] + 1;
        std::vector<unsigned char> steps(band.cells);
        std::vector<Score> previous; // row i − 1, cells low[i − 1] .. high[i − 1]; row 0 is all 0
        std::vector<Score> current;
        auto offset = [&](std::size_t i, std::size_t j) {
            return static_cast<std::int64_t>(distance(b[p.b0 + j - 1].start, a[p.a0 + i - 1].start));
        };
        for (std::size_t i = 1; i <= na; ++i) {
            const std::size_t low = band.low[i];
            const std::size_t high = band.high[i];
            // Row i − 1 at cell j: past its band no further B entry can pair with its A entries.
            auto above = [&](std::size_t j) -> Score {
                if (i == 1)
                    return {};
                return previous[std::min(j, band.high[i - 1]) - band.low[i - 1]];
            };
            current.assign(high - low + 1, Score {});
            for (std::size_t j = low; j <= high; ++j) {
                const Score up = above(j);
                Score best = up;
                std::optional<Score> left;
                std::optional<Score> diagonal;
                if (j > low) {
                    left = current[j - 1 - low];
                    // Cells past `low` are B entries within the tolerance of A's i-th.
                    const Score before = above(j - 1);
                    diagonal = Score { before.pairs + 1, before.offset + offset(i, j) };
                    best = std::max({ up, *left, *diagonal });
                }
                current[j - low] = best;
                steps[rowStart[i] + j - low] = diagonal && *diagonal == best ? Diagonal
                    : up == best                                             ? Up
                                                                             : Left;
            }
            std::swap(previous, current);
        }
        std::vector<MatchedPair> found;
        std::size_t i = na;
        std::size_t j = band.high[na];
        while (i > 0) {
            j = std::min(j, band.high[i]);
            if (j < band.low[i]) {
                --i;
                continue;
            }
            switch (steps[rowStart[i] + j - band.low[i]]) {
            case Diagonal:
                found.push_back({ a[p.a0 + i - 1].index, b[p.b0 + j - 1].index });
                --i;
                --j;
                break;
            case Up:
                --i;
                break;
            default:
                --j;
                break;
            }
        }
        pairs.insert(pairs.end(), found.rbegin(), found.rend());
    }

    std::uint64_t toleranceOf(std::int32_t frames)
    {
        return static_cast<std::uint64_t>(std::max<std::int32_t>(frames, 0));
    }

} // namespace

QString MatchRefusal(
    const std::vector<MatchItem>& a, const std::vector<MatchItem>& b, std::int32_t toleranceFrames)
{
    const std::uint64_t tolerance = toleranceOf(toleranceFrames);
    const std::vector<Entry> sa = sortedEntries(a);
    const std::vector<Entry> sb = sortedEntries(b);
    for (const Piece& p : piecesOf(sa, sb, tolerance)) {
        if (p.a0 == p.a1 || p.b0 == p.b1)
            continue;
        const std::size_t cells = bandOf(sa, sb, p, tolerance).cells;
        if (cells <= kMaxMatchCells)
            continue;
        const Entry& first = sa[p.a0];
        const QString post = first.signPost->isEmpty() ? QStringLiteral("no sign post")
                                                       : QStringLiteral("sign post %1").arg(*first.signPost);
        return QStringLiteral(
            "%1 fixations of A and %2 of B on %3 from frame %4 on start within %5 frames of "
            "each other, too many to be matched exactly (%6 million steps, at most %7 million)")
            .arg(p.a1 - p.a0)
            .arg(p.b1 - p.b0)
            .arg(post)
            .arg(std::min(first.start, sb[p.b0].start))
            .arg(tolerance)
            .arg(cells / 1000000)
            .arg(kMaxMatchCells / 1000000);
    }
    return {};
}

std::optional<Matching> MatchFixations(
    const std::vector<MatchItem>& a, const std::vector<MatchItem>& b, std::int32_t toleranceFrames)
{
    const std::uint64_t tolerance = toleranceOf(toleranceFrames);
    const std::vector<Entry> sa = sortedEntries(a);
    const std::vector<Entry> sb = sortedEntries(b);

    Matching m;
    for (const Piece& p : piecesOf(sa, sb, tolerance)) {
        if (p.a0 == p.a1 || p.b0 == p.b1)
            continue;
        const Band band = bandOf(sa, sb, p, tolerance);
        if (band.cells > kMaxMatchCells)
            return std::nullopt;
        matchPiece(sa, sb, p, band, m.pairs);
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
