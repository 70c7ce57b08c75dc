// riradurid agree: the agreement of two analysts' scorings of one drive, from their CSV logs, or a
// reliability table of a whole study from a list of log pairs. No window, no display.
#pragma once

namespace rira {

// Runs the command; argv[1] is "agree". Returns the exit status: 0 when every figure was written,
// 1 when a log or pair could not be compared, 2 for a bad command line.
int RunAgreeCommand(int argc, char** argv);

} // namespace rira
