// How the gaze of a frame is drawn over the picture: the frame's samples as a ring with a dot, and
// the trail before them as a line. Used by the window's overlay and by the playback benchmark.
#pragma once

#include "gaze/gazeatframe.h"

#include <QColor>
#include <QSize>

class QPainter;

namespace rira {

// The marker's colour: no grey, black or white of a picture is mistaken for it.
inline const QColor kGazeMarkerColour(255, 0, 200);
// The trail's: a lighter tone of the marker's, told apart from it.
inline const QColor kGazeTrailColour(255, 140, 230);
inline constexpr int kGazeMarkerRadius = 10;
inline constexpr int kGazeDotRadius = 4;

// Paints `gaze` over a picture of `size` pixels (positions normalised, origin top left).
void PaintGaze(QPainter& painter, const GazeAtFrame& gaze, QSize size);

} // namespace rira
