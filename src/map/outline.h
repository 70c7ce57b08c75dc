// The track reduced to what the pixels of a map can show, computed once per zoom level: a
// million records driven lap after lap become the few thousand strokes that differ on screen.
#pragma once

#include "map/projection.h"

#include <span>
#include <vector>

namespace rira {

struct MapSegment {
    MapPoint from;
    MapPoint to;
};

struct TrackOutline {
    double cellSize = 0.0; // metres; about one pixel
    std::vector<MapSegment> segments; // in track order, each pair of cells once
    std::vector<MapPoint> dots; // a track that never leaves one cell (a single record) is a dot
};

// Walks the track on a grid of square cells of `cellSize` metres fixed to the map (so that a pan
// needs nothing new): a record is kept when it lies in another cell than the record kept before
// it, and the stroke between the two is kept unless a stroke between the same two cells already
// was. So every record lies in a cell that a kept stroke starts or ends in (within a cell's
// diagonal of the outline), and a lap driven again over the same cells adds nothing.
TrackOutline outlineTrack(std::span<const MapPoint> points, double cellSize);

// Zoom levels: level k has cells of 2^k metres. The level of a scale is the finest whose cells
// are not smaller than half a pixel, so one outline serves a doubling of the zoom.
int outlineLevel(double metresPerPixel);
double outlineCellSize(int level);

} // namespace rira
