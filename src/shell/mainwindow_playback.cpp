// The Playback menu's speed and sound: slower and faster ([ and ]), a choice of speeds, mute (M)
// and volume (9 and 0). The status bar shows the speed; the volume and mute are remembered. None
// of them changes which frame is drawn, reported or logged.
#include "mainwindow.h"

#include "seams/settings.h"
#include "video/mediaplayer.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include <algorithm>

namespace rira {

namespace {
    // Adds the speed, mute and volume actions and routes each into a handler that passes the value
    // to m_player and then redraws the status label. The speed is not kept in the window: it is
    // read back from the player after each change, so the check marks and the label show what the
    // player reports. The volume is kept in m_volume as whole percent and goes to the player as a
    // fraction. buildPlaybackMenu has to run before the other methods, which use its actions and
    // label unchecked.
    constexpr int kVolumeStep = 10; // percent
    const QString kVolumeKey = QStringLiteral("playback/volume");
    const QString kMutedKey = QStringLiteral("playback/muted");

    // A factor below 1 is written as one over its rounded inverse: 0.25 gives 1 / 0.25 = 4 and so
    // "1/4×", while 1.5 gives "1.5×". The short form is exact only for factors that are one over a
    // whole number.
    QString speedText(double factor)
    {
        return factor < 1 ? QStringLiteral("1/%1×").arg(qRound(1 / factor)) : QStringLiteral("%1×").arg(factor);
    }
}

void frmMediaViewer::buildPlaybackMenu()
{
    QMenu* speeds = mnuPlayback->addMenu(tr("&Speed"));
    speeds->setObjectName(QStringLiteral("mnuSpeed"));
    grpSpeed = new QActionGroup(this);
    for (const double factor : kPlaybackSpeeds) {
        QAction* a = speeds->addAction(speedText(factor));
        // The name is the caption without its closing × and with the slash replaced, so 0.5
        // becomes mnuSpeed1_2.
        a->setObjectName(QStringLiteral("mnuSpeed%1").arg(speedText(factor).chopped(1).replace(u'/', u'_')));
        a->setCheckable(true);
        a->setChecked(factor == 1.0);
        a->setData(factor);
        grpSpeed->addAction(a);
        // Bound to triggered, not toggled: the setChecked calls in setSpeed emit toggled and would
        // otherwise lead back into it.
        connect(a, &QAction::triggered, this, [this, factor] { setSpeed(factor); });
    }
    mnuSlower = mnuPlayback->addAction(tr("S&lower"));
    mnuSlower->setObjectName(QStringLiteral("mnuSlower"));
    mnuSlower->setShortcut(QKeySequence(Qt::Key_BracketLeft));
    mnuFaster = mnuPlayback->addAction(tr("&Faster"));
    mnuFaster->setObjectName(QStringLiteral("mnuFaster"));
    mnuFaster->setShortcut(QKeySequence(Qt::Key_BracketRight));
    mnuPlayback->addSeparator();
    mnuMute = mnuPlayback->addAction(tr("&Mute"));
    mnuMute->setObjectName(QStringLiteral("mnuMute"));
    mnuMute->setCheckable(true);
    mnuMute->setShortcut(QKeySequence(Qt::Key_M));
    mnuVolumeDown = mnuPlayback->addAction(tr("Volume &Down"));
    mnuVolumeDown->setObjectName(QStringLiteral("mnuVolumeDown"));
    mnuVolumeDown->setShortcut(QKeySequence(Qt::Key_9));
    mnuVolumeUp = mnuPlayback->addAction(tr("Volume &Up"));
    mnuVolumeUp->setObjectName(QStringLiteral("mnuVolumeUp"));
    mnuVolumeUp->setShortcut(QKeySequence(Qt::Key_0));

    lblPlayback = new QLabel(this);
    lblPlayback->setObjectName(QStringLiteral("lblPlayback"));
    statusBar()->addPermanentWidget(lblPlayback);

    connect(mnuSlower, &QAction::triggered, this, [this] { stepSpeed(-1); });
    connect(mnuFaster, &QAction::triggered, this, [this] { stepSpeed(+1); });
    connect(mnuMute, &QAction::toggled, this, &frmMediaViewer::onMuteToggled);
    connect(mnuVolumeDown, &QAction::triggered, this, [this] { changeVolume(-kVolumeStep); });
    connect(mnuVolumeUp, &QAction::triggered, this, [this] { changeVolume(+kVolumeStep); });
    connect(&m_player, &MediaPlayer::SoundNote, this, &frmMediaViewer::setStatus);
    connect(&m_player, &MediaPlayer::VideoNote, this, &frmMediaViewer::setStatus);

    // What was chosen in the last run.
    m_volume = std::clamp(m_settings.value(kVolumeKey, 100).toInt(), 0, 100);
    m_player.SetVolume(m_volume / 100.0);
    const bool muted = m_settings.value(kMutedKey, false).toBool();
    // A stored true runs onMuteToggled at once, and that writes to lblPlayback, so the label and
    // the connection have to come first.
    mnuMute->setChecked(muted);
    // A stored false changes nothing on the action and emits no signal, so the player is told here
    // for either value.
    m_player.SetMuted(muted);
    showPlaybackState();
}

void frmMediaViewer::setSpeed(double factor)
{
    m_player.SetSpeed(factor);
    // The factors are compared exactly, so an action is checked only when the player reports that
    // very factor.
    for (QAction* a : grpSpeed->actions())
        a->setChecked(a->data().toDouble() == m_player.Speed());
    showPlaybackState();
}

void frmMediaViewer::stepSpeed(int direction)
{
    const auto at = std::find(kPlaybackSpeeds.begin(), kPlaybackSpeeds.end(), m_player.Speed());
    // A speed that is not in the list counts as index 3, so a step still has a place to start
    // from. The clamp below makes a step past either end select the end speed again.
    const auto index = at == kPlaybackSpeeds.end() ? 3 : static_cast<int>(at - kPlaybackSpeeds.begin());
    setSpeed(kPlaybackSpeeds[static_cast<std::size_t>(std::clamp(index + direction, 0, int(kPlaybackSpeeds.size()) - 1))]);
}

void frmMediaViewer::onMuteToggled(bool muted)
{
    m_player.SetMuted(muted);
    m_settings.setValue(kMutedKey, muted);
    showPlaybackState();
}

void frmMediaViewer::changeVolume(int delta)
{
    // The sum is limited before it is stored: 95 + 10 = 105 becomes 100, which reaches the player
    // as 1.0.
    m_volume = std::clamp(m_volume + delta, 0, 100);
    m_player.SetVolume(m_volume / 100.0);
    m_settings.setValue(kVolumeKey, m_volume);
    showPlaybackState();
}

void frmMediaViewer::showPlaybackState()
{
    QString sound = mnuMute->isChecked() ? tr("muted") : tr("volume %1%").arg(m_volume);
    // Away from normal speed this text replaces the volume, but muted goes first: at 0.5 and 70
    // percent the label reads "Speed 1/2×, sound at 1× only", and with mute on "Speed 1/2×,
    // muted".
    if (!mnuMute->isChecked() && m_player.Speed() != 1.0)
        sound = tr("sound at 1× only");
    lblPlayback->setText(tr("Speed %1, %2").arg(speedText(m_player.Speed()), sound));
}

} // namespace rira
