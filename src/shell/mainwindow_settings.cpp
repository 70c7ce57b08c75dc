// What the viewer remembers between runs (the window's place, the recent videos and tracks; the
// file dialogs keep their folders themselves), and the video position in the status bar.
#include "mainwindow.h"

#include "frametime.h"
#include "recentfiles.h"
#include "seams/settings.h"
#include "textread.h"
#include "video/mediaplayer.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>

namespace rira {

namespace {
    // Keeps the recent-file menus, the window's place and the position text in step with the
    // stored settings and the shown frame and record. The recent lists have no copy in the window:
    // videoOpened, trackLoaded and openRecent rewrite the list under its key, and
    // rebuildRecentMenus then reads it back. updatePositionText works from the frame and line
    // boxes and runs whenever their text changes. buildComforts has to run before the menus are
    // rebuilt, as it creates them.
    constexpr char kRecentVideosKey[] = "recent/videos";
    constexpr char kRecentTracksKey[] = "recent/tracks";
    constexpr char kWindowPlaceKey[] = "window/geometry";

    const char* recentKey(bool video)
    {
        return video ? kRecentVideosKey : kRecentTracksKey;
    }
} // namespace

void frmMediaViewer::buildComforts()
{
    // File > Recent Videos and Recent Tracks, just above Exit.
    QAction* separator = findChild<QAction*>(QStringLiteral("mnuSeperator"));
    mnuRecentVideos = new QMenu(tr("Recent &Videos"), this);
    mnuRecentVideos->setObjectName(QStringLiteral("mnuRecentVideos"));
    mnuRecentTracks = new QMenu(tr("Recent &Tracks"), this);
    mnuRecentTracks->setObjectName(QStringLiteral("mnuRecentTracks"));
    // Each insertion lands directly above the same separator and so below the one before it:
    // Recent Videos, Recent Tracks, a new separator, then the old one. The lookup above depends on
    // the object name in exactly that spelling; without a match these calls would append at the
    // end of the menu.
    mnuFile->insertMenu(separator, mnuRecentVideos);
    mnuFile->insertMenu(separator, mnuRecentTracks);
    mnuFile->insertSeparator(separator);

    // Beside the status messages, always: the video's position and the record's GPS time.
    lblPosition = new QLabel(this);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    statusBar()->addPermanentWidget(lblPosition);
    connect(txtCurrentFrame, &QLineEdit::textChanged, this, &frmMediaViewer::updatePositionText);
    connect(txtDataLine, &QLineEdit::textChanged, this, &frmMediaViewer::updatePositionText);

    setAcceptDrops(true);
}

void frmMediaViewer::restoreSettings()
{
    const QByteArray place = m_settings.value(QString::fromLatin1(kWindowPlaceKey)).toByteArray();
    // With no place stored yet, the window keeps the geometry it already has.
    if (!place.isEmpty())
        restoreGeometry(place);
    rebuildRecentMenus();
    updatePositionText();
}

void frmMediaViewer::saveSettings()
{
    m_settings.setValue(QString::fromLatin1(kWindowPlaceKey), saveGeometry());
}

void frmMediaViewer::videoOpened(const QString& path)
{
    // A new video: no step of the one before is still on its way.
    m_askedFrame.reset();
    const QString key = QString::fromLatin1(kRecentVideosKey);
    m_settings.setValue(key, withRecentFile(m_settings.value(key).toStringList(), path));
    rebuildRecentMenus();
    // Needed besides the textChanged connections: the new video can have other frame times while
    // the frame box keeps the same text, and then no signal comes.
    updatePositionText();
}

void frmMediaViewer::trackLoaded(const QString& path)
{
    const QString key = QString::fromLatin1(kRecentTracksKey);
    m_settings.setValue(key, withRecentFile(m_settings.value(key).toStringList(), path));
    rebuildRecentMenus();
    // The line box may have read 1 before this load as well, in which case showing record 1 emits
    // no change and the GPS time of the earlier track would stay in the label.
    updatePositionText();
}

void frmMediaViewer::rebuildRecentMenus()
{
    for (const bool video : { true, false }) {
        QMenu* menu = video ? mnuRecentVideos : mnuRecentTracks;
        menu->clear();
        const QStringList files = m_settings.value(QString::fromLatin1(recentKey(video))).toStringList();
        for (int i = 0; i < files.size(); ++i) {
            const QString path = files[i];
            QString caption = path;
            // A menu takes a single & as the mark of a shortcut letter, so a folder named A&B
            // needs it doubled to show as typed. The item's data and the connection keep the path
            // unaltered.
            caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
            // The path is filled in last, so a %1 or %2 inside a file name is not taken for a
            // placeholder.
            QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
            item->setData(path);
            connect(item, &QAction::triggered, this, [this, video, path] { openRecent(video, path); });
        }
        menu->setEnabled(!files.isEmpty());
    }
}

void frmMediaViewer::openRecent(bool video, const QString& path)
{
    // Opened as the dialogs would; the open refuses a file that is gone with its usual message.
    const bool opened = video ? openVideoFile(path) : loadTrackFile(path);
    // A file that still exists stays on the list even when its opening failed, for example because
    // the read was cancelled. Only a path that no longer leads to a file is taken off.
    if (opened || QFileInfo(path).isFile())
        return;
    const QString key = QString::fromLatin1(recentKey(video));
    m_settings.setValue(key, withoutRecentFile(m_settings.value(key).toStringList(), path));
    rebuildRecentMenus();
    setStatus(tr("%1 is gone; it was taken off the recent list.").arg(path));
}

void frmMediaViewer::updatePositionText()
{
    // The label is created in buildComforts, so a call that comes earlier has nothing to write to.
    if (!lblPosition)
        return;
    // Text that cannot be read as a number counts as frame 0.
    const std::int32_t frame = readInt32(txtCurrentFrame->text(), decimalSeparator()).value_or(0);
    QString text = framePositionText(frame, m_player.FrameTime(frame));
    if (m_state.intRecordCount > 0) {
        const auto line = readInt32(txtDataLine->text(), decimalSeparator());
        // Lines count from 1. A half-typed or out-of-range line leaves out the GPS part, so
        // gpsTime is not asked for a record the track lacks.
        if (line && *line >= 1 && *line <= m_state.intRecordCount) {
            const GpsTime& time = m_state.trackTable.gpsTime(*line);
            text += tr("   GPS %1")
                        .arg(QString::fromLatin1(time.data(), static_cast<qsizetype>(time.size())).trimmed());
        }
    }
    lblPosition->setText(text);
}

} // namespace rira
