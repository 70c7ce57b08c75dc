/*
 * Offers recovery first, then opens the named files, turning relative names into absolute paths
 * from the working directory; a video that fails to open holds back its gaze data but not the
 * track.
 */
#include "shell/startfiles.h"

#include "shell/gazecontroller.h"
#include "shell/mainwindow.h"

#include <QFileInfo>

namespace rira {

void OpenStartFiles(frmMediaViewer& window, const StartFiles& files)
{
    window.offerRecovery();
    if (!files.video.isEmpty() && window.openVideoFile(QFileInfo(files.video).absoluteFilePath())
        && !files.gaze.isEmpty()) {
        if (auto* gaze = window.findChild<GazeController*>())
            gaze->openGaze(QFileInfo(files.gaze).absoluteFilePath());
    }
    if (!files.track.isEmpty())
        window.loadTrackFile(QFileInfo(files.track).absoluteFilePath());
}

} // namespace rira
