/*
 * Shows a table of the keys that the menu bar's commands answer to. The constructor builds the
 * empty table once, and showFromMenus() fills it afresh from the live menus at each call, then
 * brings the window forward. The menu bar is only pointed to, so it must outlive the calls.
 */
#include "shortcutswindow.h"

#include "keytext.h"
#include "mainwindow.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace rira {

ShortcutsWindow::ShortcutsWindow(const QMenuBar* menus, QWidget* parent)
    : QDialog(parent)
    , m_menus(menus)
{
    setObjectName(QStringLiteral("frmKeyboardShortcuts"));
    setWindowTitle(tr("Keyboard Shortcuts - %1").arg(QString::fromLatin1(kAppTitle)));
    auto* table = new QTableWidget(0, 4, this);
    table->setObjectName(QStringLiteral("tblShortcuts"));
    table->setHorizontalHeaderLabels({ tr("Key"), tr("Command"), tr("Menu"), tr("Where") });
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    resize(620, 520);
}

void ShortcutsWindow::showFromMenus()
{

    // Built from the menus as they are now, so that every command with a key is listed.
    struct Row {
        QString key, command, menu, where;
    };
    std::vector<Row> rows;
    // A std::function, so that the lambda can call itself for submenus. The path grows on the way
    // down: a submenu "Recent" under "File" lists its commands under "File > Recent".
    std::function<void(const QMenu*, const QString&)> collect = [&](const QMenu* menu, const QString& path) {
        for (const QAction* action : menu->actions()) {
            if (action->menu()) {
                collect(action->menu(), path + QStringLiteral(" > ") + withoutMnemonic(action->text()));
                continue;
            }
            // One row for each key: a command with two shortcuts is listed twice, one with none
            // not at all.
            for (const QKeySequence& key : action->shortcuts()) {
                // The first key of the sequence decides; the empty test guards key[0].
                const bool plain = !key.isEmpty() && isPlainKey(key[0]);
                rows.push_back({ key.toString(QKeySequence::NativeText), withoutMnemonic(action->text()),
                    path, plain ? tr("outside a text box") : tr("anywhere") });
            }
        }
    };
    for (const QAction* top : m_menus->actions()) {
        if (top->menu())
            collect(top->menu(), withoutMnemonic(top->text()));
    }
    // Added by hand, because the walk above finds only shortcuts set on menu actions.
    rows.push_back({ QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText), tr("Log Data"),
        QString(), tr("in the Memo box") });
    rows.push_back({ QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText),
        tr("Focus to the picture"), QString(), tr("in a text box") });

    // Found by the name given in the constructor, so the two must stay alike.
    auto* table = findChild<QTableWidget*>(QStringLiteral("tblShortcuts"));
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const Row& row = rows[static_cast<std::size_t>(r)];
        const QString cells[] = { row.key, row.command, row.menu, row.where };
        // The table owns its items and deletes the one replaced, so refilling does not pile them
        // up.
        for (int c = 0; c < 4; ++c)
            table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    table->resizeColumnsToContents();
    show();
    raise();
    activateWindow();
}

} // namespace rira
