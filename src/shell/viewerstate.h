// The one record of state of the viewer window. Several controls carry state too: the window reads
// their texts back (current data line, current frame, start frame, length, fixation, memo).
#pragma once

#include "geo/signposts.h"
#include "track/tracktable.h"

#include <QString>

#include <cstdint>

namespace rira {

class LogDocument;

struct ViewerState {
    std::int32_t lngVideoFrames = 0; // length of the current video in frames
    bool blnSyncOn = false;
    std::int32_t lngSyncLine = 0; // meaningful while blnSyncOn
    std::int32_t lngSyncFrame = 0;
    bool blnSignPostChosen = false; // a sign post was chosen since the last track load
    double dblSignLat = 0.0; // DDMM.MMMMM
    double dblSignLong = 0.0;
    QString strVideoFile;
    QString strDataFile;
    LogDocument* objLogApp = nullptr; // the open log; set exactly while blnLogOpen
    bool blnLogOpen = false;
    std::int32_t intRecordCount = 0; // records in the track table (32-bit: long drives load whole)
    TrackTable trackTable;
    SignPostTable signPostTable;

    // Start values given by the window's load step.
    void resetForLoad()
    {
        lngVideoFrames = 0;
        intRecordCount = 0;
        blnSyncOn = false;
        blnSignPostChosen = false;
        strVideoFile.clear();
        strDataFile.clear();
        blnLogOpen = false;
    }
};

} // namespace rira
