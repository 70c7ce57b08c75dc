// The files named when the program starts, opened once the window is up as if chosen in its dialogs.
#pragma once

#include <QString>

namespace rira {

class frmMediaViewer;

struct StartFiles {
    QString video;
    QString track;
    QString gaze; // the eye tracker's data for the video; opened only when the video opened
};

// First the logs of earlier runs that ended without closing them are offered back; then the video,
// its gaze data and the track are opened, each refusal said as the dialogs' choice would say it.
void OpenStartFiles(frmMediaViewer& window, const StartFiles& files);

} // namespace rira
