// The one place the window reaches the trackers' readers.
#include "gazecontroller.h"

#include "gaze/gazeread.h"

#include <QFile>

namespace rira {

GazeLoadResult LoadGazeRecording(const QString& path)
{
    GazeReadResult read = ReadGazeRecording(QFile::encodeName(path).toStdString());
    if (!read.recording)
        return { {},
            QString::fromStdString(
                read.error ? read.error->message() : std::string("the export could not be read")) };
    return { std::move(read.recording), {} };
}

} // namespace rira
