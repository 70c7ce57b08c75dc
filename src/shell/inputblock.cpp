/*
 * Puts one event filter on the whole application for the object's lifetime and swallows key,
 * mouse, wheel, touch and drop events bound for one window. The constructor raises the caller's
 * flag and the destructor lowers it, so the flag must outlive the object. Each event is sorted
 * first by isUserInput, then by the object it is sent to; painting, timers and the like pass
 * through.
 */
#include "inputblock.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace rira {

namespace {

    bool isUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }

} // namespace

InputBlock::InputBlock(QWidget* window, bool& busy)
    : m_window(window)
    , m_busy(busy)
{
    m_busy = true;
    qApp->installEventFilter(this);
}

InputBlock::~InputBlock()
{
    qApp->removeEventFilter(this);
    m_busy = false;
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (!isUserInput(event->type()))
        return false;
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == m_window;
    // A shortcut goes to its action: blocked when the action belongs to the window (its menus).
    if (auto* action = qobject_cast<QAction*>(watched)) {
        // An action may sit several parents below the window, so the whole chain is walked.
        for (QObject* o = action; o; o = o->parent()) {
            if (o == m_window)
                return true;
        }
    }
    return false;
}

} // namespace rira
