// Files dropped on the window: a video opens as Change Video would, a GPS track loads as Load Data
// would, one of each opens both. What a file is comes from its content, not its name.
#include "mainwindow.h"

#include "filekind.h"
#include "seams/dialogs.h"

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace rira {

bool frmMediaViewer::filterDrop(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    // Files only; a text dragged into a box stays the box's business.
    if (!drop->mimeData() || !drop->mimeData()->hasUrls())
        return false;
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls())
            paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        openDropped(paths);
    }
    return true;
}

void frmMediaViewer::openDropped(const QStringList& paths)
{
    QString video;
    QString track;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile()) {
            refuse(tr("%1 is not a file on this computer; nothing was opened.").arg(path));
            return;
        }
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(kFileKindHeadBytes) : QByteArray();
        QString& slot = kindOfFile(head) == FileKind::Track ? track : video;
        if (!slot.isEmpty() || paths.size() > 2) {
            refuse(tr("Drop one video, one GPS track, or one of each; nothing was opened."));
            return;
        }
        slot = path;
    }
    // Each is checked in full by its own open, which refuses it with its usual message.
    if (!video.isEmpty())
        openVideoFile(video);
    if (!track.isEmpty())
        loadTrackFile(track);
}

} // namespace rira
