// The one place the window reaches the trackers' readers.
#include "gazecontroller.h"

namespace rira {

GazeLoadResult LoadGazeRecording(const QString& path)
{
    (void)path;
    // The readers of the trackers' exports are not part of this build yet.
    return { {}, QStringLiteral("this build reads no eye-tracking exports yet") };
}

} // namespace rira
