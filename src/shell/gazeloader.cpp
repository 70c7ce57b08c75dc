// The one place the window reaches the trackers' readers.
#include "gazecontroller.h"

#include "gaze/gazeread.h"

#include <QFile>

namespace rira {

// A failed read comes back with no recording and the reader's own message, or a general one when
// it gave none; the last field is true only when an error says so.
GazeLoadResult LoadGazeRecording(const QString& path, const GazeReadOptions& options)
{
    GazeReadResult read = ReadGazeRecording(QFile::encodeName(path).toStdString(), options);
    if (!read.recording) {
        const std::string why
            = read.error ? read.error->message() : std::string("the export could not be read");
        return { {}, QString::fromStdString(why), read.error && read.error->unknownKind };
    }
    return { std::move(read.recording), {} };
}

} // namespace rira
