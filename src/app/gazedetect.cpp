#include "gazedetect.h"

#if __has_include("gaze/fixationdetection.h")
#include "gaze/fixationdetection.h"
#define RIRA_HAVE_FIXATION_DETECTION 1
#endif

namespace rira {

DetectedFixations DetectRecordingFixations(const GazeRecording& recording, const QString& method)
{
#ifdef RIRA_HAVE_FIXATION_DETECTION
    // The field of view and thresholds the detection documents for this kind of tracker.
    FixationDetectionSettings settings = DefaultDetectionSettings(recording.kind);
    settings.method = method == QLatin1String("idt") ? FixationDetectionSettings::Method::IDT
                                                     : FixationDetectionSettings::Method::IVT;
    return { DetectFixations(recording.samples, settings), {} };
#else
    (void)recording;
    (void)method;
    return { {}, QStringLiteral("fixation detection is not part of this build") };
#endif
}

} // namespace rira
