// riradurid report [--glance-gap MS] [--out FILE] LOG.csv...: the study table of many CSV logs, on
// the command line, without a window or a display.
#pragma once

namespace rira {

// Runs the command; argv[1] is "report". Returns the exit status: 0 when the table was written,
// 1 when a log could not be read or the table could not be written (then nothing is written), 2 for
// wrong arguments.
int RunReportCommand(int argc, char** argv);

} // namespace rira
