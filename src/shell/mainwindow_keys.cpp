// The window's keys: every command with a key is an action on a menu, so the menus show its keys;
// the plain keys act outside the text boxes only; frame steps count on from the frame last asked
// for; Go to Frame; the Keyboard Shortcuts window, built from the menus each time it opens.
#include "mainwindow.h"

#include "frametime.h"
#include "keytext.h"
#include "logwindow.h"
#include "seams/dialogs.h"
#include "shortcutswindow.h"
#include "textread.h"
#include "video/mediaplayer.h"
#include "video/videoview.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace rira {

namespace {

    // Marks the window's own commands whose keys act anywhere, inside text boxes too.
    constexpr char kActsInTextBoxes[] = "riraActsInTextBoxes";

    // Hands the events of the application to one of the window's handlers.
    class EventHook final : public QObject {
    public:
        EventHook(std::function<bool(QObject*, QEvent*)> handler, QObject* parent)
            : QObject(parent)
            , m_handler(std::move(handler))
        {
        }
        bool eventFilter(QObject* watched, QEvent* event) override { return m_handler(watched, event); }

    private:
        std::function<bool(QObject*, QEvent*)> m_handler;
    };

    bool isTextBox(const QObject* o)
    {
        return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o)
            || qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o);
    }

    // A box the user types into: there the plain keys keep their usual meaning.
    bool isEditableTextBox(const QObject* o)
    {
        if (const auto* e = qobject_cast<const QLineEdit*>(o))
            return !e->isReadOnly();
        if (const auto* t = qobject_cast<const QTextEdit*>(o))
            return !t->isReadOnly();
        if (const auto* t = qobject_cast<const QPlainTextEdit*>(o))
            return !t->isReadOnly();
        if (const auto* s = qobject_cast<const QAbstractSpinBox*>(o))
            return !s->isReadOnly();
        if (const auto* c = qobject_cast<const QComboBox*>(o))
            return c->isEditable();
        return false;
    }

    QKeyCombination combinationOf(const QKeyEvent* e)
    {
        // The keypad's + and - are the same keys as the main ones.
        return QKeyCombination(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key()));
    }

} // namespace

void frmMediaViewer::buildKeys()
{
    auto command = [this](QMenu* menu, const char* name, const QString& text, const QList<QKeySequence>& keys,
                       QAbstractButton* button) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setProperty(kActsInTextBoxes, true);
        menu->addAction(action);
        if (button) {
            m_buttonKeys.emplace_back(button, action);
            action->setEnabled(button->isEnabled());
            // Exactly what the button does, and nothing while the button is off.
            connect(action, &QAction::triggered, button, [button] {
                if (button->isEnabled())
                    button->click();
            });
        }
        return action;
    };
    using K = QKeySequence;

    // File: the existing Choose Video item gets its key; Load Data and Save Log join it.
    cvf->setShortcut(K(Qt::CTRL | Qt::Key_O));
    cvf->setProperty(kActsInTextBoxes, true);
    m_buttonKeys.emplace_back(cmdVideo, cvf);
    QAction* loadData
        = command(mnuFile, "mnuLoadData", tr("&Load Data File..."), { K(Qt::CTRL | Qt::Key_L) }, cmdLoadData);
    QAction* saveLog
        = command(mnuFile, "mnuSaveLog", tr("&Save Log"), { K(Qt::CTRL | Qt::Key_S) }, cmdSaveDataLog);
    for (QAction* a : { loadData, saveLog }) {
        mnuFile->removeAction(a);
        mnuFile->insertAction(mnuShowLog, a);
    }

    // Edit: scoring a fixation.
    command(mnuEdit, "mnuLogData", tr("&Log Data"),
        { K(Qt::CTRL | Qt::Key_Return), K(Qt::CTRL | Qt::Key_Enter) }, cmdRecordData);
    // Log Data's key with Shift: the fixation just logged ends at the frame shown.
    QAction* endFixation = command(mnuEdit, "mnuEndFixation", tr("&End Fixation"),
        { K(Qt::CTRL | Qt::SHIFT | Qt::Key_Return), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter) }, nullptr);
    endFixation->setToolTip(tr("Ends the last logged fixation at the current frame (%1)")
                                .arg(keysText(endFixation->shortcuts())));
    connect(endFixation, &QAction::triggered, this, &frmMediaViewer::onEndFixation);
    command(mnuEdit, "mnuFixationNext", tr("Fixation &Up"), { K(Qt::Key_Plus) }, cmdFixationNext);
    command(mnuEdit, "mnuFixationBack", tr("Fixation &Down"), { K(Qt::Key_Minus) }, cmdFixationBack);
    connect(txtMemo, &QLineEdit::returnPressed, this, [this] {
        if (cmdRecordData->isEnabled())
            cmdRecordData->click();
    });

    // Sync.
    command(mnuSync, "mnuSyncOnOff", tr("Sync &On / Off"), { K(Qt::Key_F9) }, cmdSyncData);

    // Playback.
    mnuPlayPause = command(mnuPlayback, "mnuPlayPause", tr("&Play / Pause / Continue"),
        { K(Qt::CTRL | Qt::Key_Space), K(Qt::Key_Space) }, nullptr);
    connect(mnuPlayPause, &QAction::triggered, this, &frmMediaViewer::onPlayPauseKey);
    m_buttonKeys.emplace_back(cmdPlay, mnuPlayPause);
    m_buttonKeys.emplace_back(cmdPause, mnuPlayPause);
    mnuPlayback->addSeparator();
    command(mnuPlayback, "mnuFrameBack", tr("Frame &Back"), { K(Qt::Key_Left), K(Qt::CTRL | Qt::Key_Left) },
        cmdFrameBack);
    command(mnuPlayback, "mnuFrameForward", tr("Frame &Forward"),
        { K(Qt::Key_Right), K(Qt::CTRL | Qt::Key_Right) }, cmdFrameForward);
    QAction* tenBack = command(
        mnuPlayback, "mnuTenFramesBack", tr("&Ten Frames Back"), { K(Qt::SHIFT | Qt::Key_Left) }, nullptr);
    QAction* tenForward = command(mnuPlayback, "mnuTenFramesForward", tr("Ten Frames For&ward"),
        { K(Qt::SHIFT | Qt::Key_Right) }, nullptr);
    connect(tenBack, &QAction::triggered, this, [this] { stepFrames(-10); });
    connect(tenForward, &QAction::triggered, this, [this] { stepFrames(10); });
    m_buttonKeys.emplace_back(cmdFrameBack, tenBack);
    m_buttonKeys.emplace_back(cmdFrameForward, tenForward);
    QAction* goTo
        = command(mnuPlayback, "mnuGoToFrame", tr("&Go to Frame..."), { K(Qt::CTRL | Qt::Key_G) }, nullptr);
    connect(goTo, &QAction::triggered, this, &frmMediaViewer::onGoToFrame);
    command(mnuPlayback, "mnuUpdateStart", tr("&Update Start"), { K(Qt::CTRL | Qt::Key_U) }, cmdUpdateStart);

    // Track: records and searches, before Help.
    mnuTrack = new QMenu(tr("&Track"), this);
    mnuTrack->setObjectName(QStringLiteral("mnuTrack"));
    menuBar()->insertMenu(mnuHelp->menuAction(), mnuTrack);
    command(mnuTrack, "mnuBackData", tr("&Back (Previous Record)"), { K(Qt::Key_PageUp) }, cmdBackData);
    command(mnuTrack, "mnuNextData", tr("&Next Record"), { K(Qt::Key_PageDown) }, cmdNextData);
    mnuTrack->addSeparator();
    command(mnuTrack, "mnuLatSearch", tr("Search &Latitude"), { K(Qt::CTRL | Qt::SHIFT | Qt::Key_A) },
        cmdLatSearch);
    command(mnuTrack, "mnuLongSearch", tr("Search L&ongitude"), { K(Qt::CTRL | Qt::SHIFT | Qt::Key_O) },
        cmdLongSearch);
    command(mnuTrack, "mnuTimeSearch", tr("Search &Time"), { K(Qt::CTRL | Qt::SHIFT | Qt::Key_T) },
        cmdTimeSearch);
    mnuTrack->addSeparator();
    command(mnuTrack, "mnuDistance", tr("&Distance to Sign Post"), { K(Qt::CTRL | Qt::Key_D) }, cmdDistance);

    // Help.
    QAction* shortcuts
        = command(mnuHelp, "mnuKeyboardShortcuts", tr("&Keyboard Shortcuts"), { K(Qt::Key_F1) }, nullptr);
    mnuHelp->removeAction(shortcuts);
    mnuHelp->insertAction(mnuAVIView, shortcuts);
    connect(shortcuts, &QAction::triggered, this, [this] {
        if (!m_shortcutsWindow)
            m_shortcutsWindow = new ShortcutsWindow(menuBar(), this);
        m_shortcutsWindow->showFromMenus();
    });

    m_logWindowKeys = { findChild<QAction*>(QStringLiteral("mnuLogData")), endFixation, saveLog,
        mnuUndoLogLine, mnuRedoLogLine, mnuPlayPause };

    // Each button's tooltip names its keys.
    std::vector<QAbstractButton*> buttons;
    for (const auto& [button, action] : m_buttonKeys) {
        if (std::find(buttons.begin(), buttons.end(), button) == buttons.end())
            buttons.push_back(button);
    }
    for (QAbstractButton* button : buttons) {
        QList<QKeySequence> keys;
        for (const auto& [b, action] : m_buttonKeys) {
            if (b == button)
                keys += action->shortcuts();
        }
        QString tip = button->toolTip().isEmpty() ? withoutMnemonic(button->text()) : button->toolTip();
        QString named = keysText(keys);
        if (button == cmdRecordData)
            named += tr("; Return in the Memo box; End Fixation: %1").arg(keysText(endFixation->shortcuts()));
        button->setToolTip(tr("%1 (%2)").arg(tip, named));
    }
    mnuPlayPause->setEnabled(cmdPlay->isEnabled() || cmdPause->isEnabled());

    m_eventHook = std::make_unique<EventHook>(
        [this](QObject* watched, QEvent* event) {
            return filterKeys(watched, event) || filterDrop(watched, event);
        },
        nullptr);
    qApp->installEventFilter(m_eventHook.get());
}

bool frmMediaViewer::filterKeys(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::EnabledChange)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && m_logWindow && widget->window() == m_logWindow.get()) {
        // In the log window the plain keys edit its text; the scoring keys with Ctrl act as in this
        // window, so that scoring goes on wherever the keyboard is.
        if (type != QEvent::KeyPress)
            return false;
        const QKeyCombination combination = combinationOf(static_cast<QKeyEvent*>(event));
        if (!(combination.keyboardModifiers() & Qt::ControlModifier))
            return false;
        for (QAction* action : m_logWindowKeys) {
            if (action->shortcuts().contains(QKeySequence(combination))) {
                if (action->isEnabled())
                    action->trigger();
                return true;
            }
        }
        return false;
    }
    if (!widget || widget->window() != this)
        return false;

    if (type == QEvent::EnabledChange) {
        // A command is on exactly while its button is.
        for (const auto& [button, action] : m_buttonKeys) {
            if (button == widget)
                action->setEnabled(button->isEnabled());
        }
        if (widget == cmdPlay || widget == cmdPause)
            mnuPlayPause->setEnabled(cmdPlay->isEnabled() || cmdPause->isEnabled());
        return false;
    }

    auto* key = static_cast<QKeyEvent*>(event);
    const QKeyCombination combination = combinationOf(key);
    if (type == QEvent::KeyPress && combination.key() == Qt::Key_Escape
        && combination.keyboardModifiers() == 0 && isTextBox(widget)) {
        Picture1->setFocus(Qt::ShortcutFocusReason);
        return true;
    }

    // The window's commands with this key. A sign typed with Shift ("+" on many keyboards) is the
    // same key as the sign alone.
    bool known = false;
    bool anywhere = false;
    const QKeySequence sequence(combination);
    const bool shiftedSign = combination.key() < Qt::Key_Escape
        && !QChar(combination.key()).isLetterOrNumber()
        && combination.keyboardModifiers() == Qt::ShiftModifier;
    const QKeySequence unshifted(combination.key());
    for (const QAction* action : findChildren<QAction*>()) {
        // Windows of their own (the track map) keep their keys to themselves.
        if (const auto* owner = qobject_cast<const QWidget*>(action->parent());
            owner && owner->window() != this)
            continue;
        if (action->shortcuts().contains(sequence)
            || (shiftedSign && action->shortcuts().contains(unshifted))) {
            known = true;
            anywhere = anywhere || action->property(kActsInTextBoxes).toBool();
        }
    }
    if (!known)
        return false;
    const bool inTextBox = isEditableTextBox(widget);
    const bool plain = isPlainKey(combination);

    if (type == QEvent::ShortcutOverride) {
        if (inTextBox && plain) {
            event->accept(); // the box keeps its key: a space, a cursor move, a sign
            return true;
        }
        // The window's own keys act anywhere, even where a text box would claim them.
        return inTextBox && anywhere;
    }
    // A key press that reaches here found its command off: it does nothing, and presses no other
    // control either (Space on a focused button, say).
    return !(inTextBox && (plain || !anywhere));
}

void frmMediaViewer::onPlayPauseKey()
{
    // What the buttons would do next: Pause while playing, Continue while paused, Play otherwise.
    const QString caption = cmdPause->text();
    const bool running = caption == QLatin1String("Pause") || caption == QLatin1String("Continue");
    QPushButton* button = running ? cmdPause : cmdPlay;
    if (button->isEnabled())
        button->click();
}

std::optional<std::int32_t> frmMediaViewer::frameToStepFrom()
{
    if (m_askedFrame)
        return m_askedFrame;
    return readWholeNumber(txtCurrentFrame, tr("Current Frame"));
}

void frmMediaViewer::stepFrames(std::int32_t delta)
{
    if (m_state.lngVideoFrames <= 0)
        return;
    const std::int32_t last = m_state.lngVideoFrames - 1;
    const auto from = frameToStepFrom();
    if (delta == 1) {
        // The player steps from the frame it was last asked for, as this count does.
        if (from)
            askFrame(*from, std::clamp<std::int32_t>(*from + 1, 0, last));
        m_player.StepVideo();
        return;
    }
    if (!from)
        return;
    showFrame(static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t { *from } + delta, 0, last)));
}

void frmMediaViewer::showFrame(std::int32_t frame)
{
    if (const auto from = frameToStepFrom())
        askFrame(*from, frame);
    m_player.PlayFrames(m_state.strVideoFile, QString::number(frame), QString::number(frame));
}

void frmMediaViewer::askFrame(std::int32_t from, std::int32_t frame)
{
    if (!m_askedFrame)
        m_askedFromFrame = from;
    m_askedFrame = frame;
}

void frmMediaViewer::noteShownFrame(std::int32_t shown)
{
    if (!m_askedFrame)
        return;
    // Reached; or neither still on the way (the frame the steps began on, or one passed between)
    // nor there: something else moved the video, and the report is the place to count from.
    const std::int32_t low = std::min(m_askedFromFrame, *m_askedFrame);
    const std::int32_t high = std::max(m_askedFromFrame, *m_askedFrame);
    if (shown == *m_askedFrame || shown < low || shown > high)
        m_askedFrame.reset();
}

void frmMediaViewer::onGoToFrame()
{
    if (m_state.lngVideoFrames <= 0) {
        setStatus(tr("No video is open, so there is no frame to go to."));
        return;
    }
    const std::int32_t last = m_state.lngVideoFrames - 1;
    const std::optional<QString> typed = m_dialogs.askText(this, tr("Go to Frame"),
        tr("Frame number (0 to %1) or time (hh:mm:ss.fff):").arg(last),
        QString::number(frameToStepFrom().value_or(0)));
    if (!typed)
        return;
    const FrameEntry entry = parseFrameEntry(*typed);
    QString why;
    std::optional<std::int32_t> frame;
    switch (entry.kind) {
    case FrameEntry::Kind::Frame:
        if (entry.frame <= last)
            frame = static_cast<std::int32_t>(entry.frame);
        else
            why = tr("there is no frame %1; the video has frames 0 to %2").arg(entry.frame).arg(last);
        break;
    case FrameEntry::Kind::Time:
        frame = frameAtTime(entry.milliseconds, m_state.lngVideoFrames,
            [this](std::int32_t f) { return m_player.FrameTime(f); });
        if (!frame)
            why = tr("the time %1 lies before the first frame").arg(clockText(entry.milliseconds));
        break;
    case FrameEntry::Kind::Invalid:
        why = tr("\"%1\" is neither a frame number nor a time (hh:mm:ss.fff)").arg(*typed);
        break;
    }
    if (!frame) {
        m_dialogs.message(this, QString::fromLatin1(kAppTitle),
            tr("Go to Frame: %1.\n\nThe frame shown stays as it was.").arg(why), Dialogs::Icon::Warning);
        return;
    }
    showFrame(*frame);
}

} // namespace rira
