#include "gazedetect.h"

#if __has_include("gaze/fixationdetection.h")
#include "gaze/fixationdetection.h"
#define RIRA_HAVE_FIXATION_DETECTION 1
#endif

namespace rira {

DetectedFixations DetectRecordingFixations(const GazeRecording& recording, const QString& method)
{
#ifdef RIRA_HAVE_FIXATION_DETECTION
    FixationDetectionSettings settings;
    settings.method = method == QLatin1String("idt") ? FixationDetectionSettings::Method::IDT
                                                     : FixationDetectionSettings::Method::IVT;
    (void)recording.kind; // the field of view per tracker kind: the detection's defaults
    return { DetectFixations(recording.samples, settings), {} };
#else
    (void)recording;
    (void)method;
    return { {}, QStringLiteral("fixation detection is not part of this build") };
#endif
}

} // namespace rira
