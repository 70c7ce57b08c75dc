// The window's following by the GPS clock (Sync > Follow GPS Time) and its search for the record
// logged at a typed GPS time (Sync > Find Record at GPS Time). The rules live in sync/ and track/.
#include "mainwindow.h"

#include "seams/settings.h"
#include "sync/follow.h"
#include "sync/gpsfollow.h"
#include "textread.h"
#include "track/gpstime.h"
#include "video/mediaplayer.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

namespace rira {

namespace {
    constexpr char followGpsTimeKey[] = "sync/followGpsTime";

    QString fromStd(const std::string& s)
    {
        return QString::fromStdString(s);
    }
} // namespace

void frmMediaViewer::buildGpsTimeActions()
{
    mnuFollowGpsTime = mnuSync->addAction(tr("Follow &GPS Time"));
    mnuFollowGpsTime->setObjectName(QStringLiteral("mnuFollowGpsTime"));
    mnuFollowGpsTime->setCheckable(true);
    mnuFollowGpsTime->setChecked(m_settings.value(QString::fromLatin1(followGpsTimeKey), false).toBool());
    mnuFollowGpsTime->setStatusTip(
        tr("Show for each frame the record logged at its moment, by the GPS times of the track and the "
           "frame times of the video, instead of one record per 3 frames"));

    mnuFindGpsTime = mnuSync->addAction(tr("Find Record at GPS &Time"));
    mnuFindGpsTime->setObjectName(QStringLiteral("mnuFindGpsTime"));
    mnuFindGpsTime->setStatusTip(tr(
        "Show the record logged at the time typed in GPS Time (hh:mm:ss, hh:mm:ss.f, hhmmss or hhmmss.f)"));
    mnuFindGpsTime->setEnabled(false); // as the Time button: from the first track on

    lblGpsFollow = new QLabel(this);
    lblGpsFollow->setObjectName(QStringLiteral("lblGpsFollow"));
    statusBar()->addPermanentWidget(lblGpsFollow);
    lblGpsFollow->hide();

    connect(mnuFollowGpsTime, &QAction::toggled, this, &frmMediaViewer::onFollowGpsTimeToggled);
    connect(mnuFindGpsTime, &QAction::triggered, this, &frmMediaViewer::onFindGpsTimeTriggered);
    // After the Sync button's own handler: switched off, nothing follows any more.
    connect(cmdSyncData, &QPushButton::clicked, this, [this] {
        if (!m_state.blnSyncOn)
            showGpsFollowStatus({});
    });
}

const TrackTimesResult& frmMediaViewer::trackTimes()
{
    if (!m_trackTimes)
        m_trackTimes = std::make_shared<const TrackTimesResult>(CheckTrackTimes(m_state.trackTable));
    return *m_trackTimes;
}

void frmMediaViewer::onFollowGpsTimeToggled(bool on)
{
    // The times are read once per track: here, or at the load of a track while this is on.
    if (on && !acceptTrackTimes())
        return;
    m_settings.setValue(QString::fromLatin1(followGpsTimeKey), on);
    // Neither the video nor the anchor moves: the next position report shows the record by the new rule.
    if (on) {
        setStatus(tr("The record follows the video by the GPS time of the track."));
    } else {
        showGpsFollowStatus({});
        setStatus(tr("The record follows the video at one record per 3 frames."));
    }
}

void frmMediaViewer::onTrackLoadedForGpsTime()
{
    m_trackTimes.reset();
    mnuFindGpsTime->setEnabled(true);
    showGpsFollowStatus({});
    if (mnuFollowGpsTime->isChecked())
        acceptTrackTimes();
}

bool frmMediaViewer::acceptTrackTimes()
{
    if (m_state.intRecordCount < 1)
        return true; // read at the first load
    const TrackTimesResult& checked = trackTimes();
    if (checked.times)
        return true;
    mnuFollowGpsTime->setChecked(false); // runs the toggle handler, switched off
    refuse(tr("Follow GPS Time cannot be used with the track %1:\n%2\n\nThe record follows the video at one "
              "record per 3 frames.")
               .arg(m_state.strDataFile, fromStd(checked.fault->message())));
    return false;
}

std::int32_t frmMediaViewer::followedLine(std::int32_t frame)
{
    const std::int32_t byFrames
        = FollowLine(m_state.lngSyncLine, m_state.lngSyncFrame, frame, m_state.intRecordCount);
    if (!mnuFollowGpsTime->isChecked())
        return byFrames;
    const TrackTimesResult& checked = trackTimes();
    if (!checked.times)
        return byFrames; // not reached: a track whose times are refused switches the mode off
    const std::optional<double> syncSeconds = m_player.FrameTime(m_state.lngSyncFrame);
    const std::optional<double> frameSeconds = m_player.FrameTime(frame);
    if (!syncSeconds || !frameSeconds) {
        // An anchor made on a longer video: its frame has no time in this one.
        showGpsFollowStatus(tr("GPS time: frame %1 is not in this video; one record per 3 frames shows %2")
                                .arg(syncSeconds ? frame : m_state.lngSyncFrame)
                                .arg(byFrames));
        return byFrames;
    }
    const std::int32_t line
        = FollowLineByGpsTime(*checked.times, m_state.lngSyncLine, *syncSeconds, *frameSeconds);
    showGpsFollowStatus(
        tr("GPS time: record %1; one record per 3 frames would show %2").arg(line).arg(byFrames));
    return line;
}

void frmMediaViewer::showGpsFollowStatus(const QString& text)
{
    lblGpsFollow->setText(text);
    lblGpsFollow->setVisible(!text.isEmpty());
}

void frmMediaViewer::onFindGpsTimeTriggered()
{
    if (m_state.intRecordCount < 1)
        return;
    const QString typed = txtGPSTime->text();
    const std::optional<std::int64_t> timeOfDay = ReadGpsTime(latin1(typed));
    if (!timeOfDay) {
        setStatus(tr("GPS Time: \"%1\" is not a time (hh:mm:ss, hh:mm:ss.f, hhmmss or hhmmss.f); nothing was "
                     "changed.")
                      .arg(typed));
        return;
    }
    const TrackTimesResult& checked = trackTimes();
    if (!checked.times) {
        refuse(tr("The track %1 cannot be searched by GPS time:\n%2")
                   .arg(m_state.strDataFile, fromStd(checked.fault->message())));
        return;
    }
    const TrackTimes& times = *checked.times;
    const std::optional<std::int32_t> line = times.findTimeOfDay(*timeOfDay);
    if (!line) {
        setStatus(
            tr("No record was logged at GPS time %1: the track runs from %2 to %3; nothing was changed.")
                .arg(fromStd(FormatGpsTime(*timeOfDay)), fromStd(FormatGpsTime(times.millis(1))),
                    fromStd(FormatGpsTime(times.millis(times.count())))));
        return;
    }
    ShowRecord(*line, ShowRecordMode::Full);
    setStatus(tr("GPS time %1: record %2, logged at %3.")
                  .arg(fromStd(FormatGpsTime(*timeOfDay)))
                  .arg(*line)
                  .arg(fromStd(FormatGpsTime(times.millis(*line)))));
}

} // namespace rira
