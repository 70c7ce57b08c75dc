#include "map/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace rira {

namespace {

    constexpr int kFinestLevel = -20; // cells of about a micrometre
    constexpr int kCoarsestLevel = 40;

    // The strokes already kept, by their two cells (each packed into 64 bits), whichever way
    // they were driven. Open addressing in one array: a lap driven again looks up every stroke,
    // and a node per stroke would cost a cache miss more each time.
    class CellPairSet {
    public:
        CellPairSet()
            : m_slots(std::size_t { 1 } << 12)
        {
        }

        // True when the pair was not there before.
        bool insert(std::uint64_t a, std::uint64_t b)
        {
            if (b < a)
                std::swap(a, b);
            if ((m_used + 1) * 2 > m_slots.size())
                grow();
            return place(a, b);
        }

    private:
        struct Slot {
            std::uint64_t a = kEmpty;
            std::uint64_t b = kEmpty;
        };
        // No cell pair is (empty, empty): two equal cells are never a stroke.
        static constexpr std::uint64_t kEmpty = ~std::uint64_t { 0 };

        static std::uint64_t hash(std::uint64_t a, std::uint64_t b)
        {
            std::uint64_t h = a * 0x9e3779b97f4a7c15ULL ^ (b + 0x632be59bd9b4e019ULL) * 0xff51afd7ed558ccdULL;
            return h ^ (h >> 29);
        }

        bool place(std::uint64_t a, std::uint64_t b)
        {
            const std::size_t mask = m_slots.size() - 1;
            for (std::size_t i = hash(a, b) & mask;; i = (i + 1) & mask) {
                Slot& s = m_slots[i];
                if (s.a == a && s.b == b)
                    return false;
                if (s.a == kEmpty && s.b == kEmpty) {
                    s = { a, b };
                    ++m_used;
                    return true;
                }
            }
        }

        void grow()
        {
            std::vector<Slot> old(m_slots.size() * 2);
            old.swap(m_slots);
            m_used = 0;
            for (const Slot& s : old)
                if (s.a != kEmpty || s.b != kEmpty)
                    place(s.a, s.b);
        }

        std::vector<Slot> m_slots;
        std::size_t m_used = 0;
    };

} // namespace

TrackOutline outlineTrack(std::span<const MapPoint> points, double cellSize)
{
    TrackOutline outline;
    outline.cellSize = cellSize;
    if (points.empty() || !(cellSize > 0.0))
        return outline;

    // Cells counted from the track's south-west corner, so that each index fits 32 bits.
    double minX = points[0].x, minY = points[0].y;
    for (const MapPoint p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    const double perCell = 1.0 / cellSize; // exact: cells are powers of two
    constexpr double kLargest = 4294967295.0;
    const auto cellOf = [&](MapPoint p) {
        // Never negative here, so the conversion's truncation is the floor. Through a signed
        // whole number, which is one instruction (an unsigned one is several on x86-64).
        const double x = std::min((p.x - minX) * perCell, kLargest);
        const double y = std::min((p.y - minY) * perCell, kLargest);
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(x)) << 32
            | static_cast<std::uint64_t>(static_cast<std::int64_t>(y));
    };

    CellPairSet drawn;
    std::size_t kept = 0;
    std::uint64_t keptCell = cellOf(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::uint64_t cell = cellOf(points[i]);
        if (cell == keptCell)
            continue;
        if (drawn.insert(keptCell, cell))
            outline.segments.push_back({ points[kept], points[i] });
        kept = i;
        keptCell = cell;
    }
    if (outline.segments.empty())
        outline.dots.push_back(points[0]);
    return outline;
}

int outlineLevel(double metresPerPixel)
{
    if (!(metresPerPixel > 0.0) || !std::isfinite(metresPerPixel))
        return 0;
    return std::clamp(static_cast<int>(std::floor(std::log2(metresPerPixel))), kFinestLevel, kCoarsestLevel);
}

double outlineCellSize(int level)
{
    return std::ldexp(1.0, level);
}

} // namespace rira
