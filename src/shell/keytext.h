// How the window names its keys: in tooltips, on the menus and in the Keyboard Shortcuts window.
#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

namespace rira {

// A key that would type or move the cursor in a text box: no Ctrl, Alt or Meta, and not a function
// or page key. Such keys act outside the text boxes only.
bool isPlainKey(QKeyCombination k);

// A menu item's or button's text without its mnemonic marks and without a closing "...".
QString withoutMnemonic(QString text);

// "Ctrl+L, F5": the keys as the system names them.
QString keysText(const QList<QKeySequence>& keys);

} // namespace rira
