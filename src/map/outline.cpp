#include "map/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace rira {

namespace {

    struct Cell {
        std::int64_t x = 0;
        std::int64_t y = 0;
        bool operator==(const Cell&) const = default;
    };

    // A stroke between two cells, the same whichever way it was driven.
    struct CellPair {
        Cell a;
        Cell b;
        bool operator==(const CellPair&) const = default;
    };

    struct CellPairHash {
        std::size_t operator()(const CellPair& p) const
        {
            std::uint64_t h = 0x9e3779b97f4a7c15ULL;
            for (const std::int64_t v : { p.a.x, p.a.y, p.b.x, p.b.y }) {
                h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
                h *= 0xff51afd7ed558ccdULL;
            }
            return static_cast<std::size_t>(h ^ (h >> 33));
        }
    };

    Cell cellOf(MapPoint p, double cellSize)
    {
        return { static_cast<std::int64_t>(std::floor(p.x / cellSize)),
            static_cast<std::int64_t>(std::floor(p.y / cellSize)) };
    }

    CellPair ordered(Cell a, Cell b)
    {
        return (a.x < b.x || (a.x == b.x && a.y < b.y)) ? CellPair { a, b } : CellPair { b, a };
    }

    constexpr int kFinestLevel = -20; // cells of about a micrometre
    constexpr int kCoarsestLevel = 40;

} // namespace

TrackOutline outlineTrack(std::span<const MapPoint> points, double cellSize)
{
    TrackOutline outline;
    outline.cellSize = cellSize;
    if (points.empty() || !(cellSize > 0.0))
        return outline;

    std::unordered_set<CellPair, CellPairHash> drawn;
    std::size_t kept = 0;
    Cell keptCell = cellOf(points[0], cellSize);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Cell cell = cellOf(points[i], cellSize);
        if (cell == keptCell)
            continue;
        if (drawn.insert(ordered(keptCell, cell)).second)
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
