// The Keyboard Shortcuts window (F1): every command with a key, built from the menus each time it
// opens, so that a command added to a menu is listed with its key.
#pragma once

#include <QDialog>

class QMenuBar;

namespace rira {

class ShortcutsWindow : public QDialog {
    Q_OBJECT
public:
    ShortcutsWindow(const QMenuBar* menus, QWidget* parent);

    // Lists the menus' keys as they are now and shows the window.
    void showFromMenus();

private:
    const QMenuBar* m_menus;
};

} // namespace rira
