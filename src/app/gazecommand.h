// riradurid gaze ... and riradurid fixations ...: an eye tracker's samples and fixations with their
// times on the video's clock and their frames, as CSV, without a window or a display.
#pragma once

namespace rira {

// Run the commands; argv[1] is "gaze" or "fixations". Exit status: 0 when the table was written, 1
// when the recording, the video or the output failed (then nothing is written), 2 for wrong
// arguments.
int RunGazeCommand(int argc, char** argv);
int RunFixationsCommand(int argc, char** argv);

} // namespace rira
