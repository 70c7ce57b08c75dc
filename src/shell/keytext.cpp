/*
 * Sorts plain keys from command keys and turns captions and key sequences into display text.
 */
#include "keytext.h"

#include <QRegularExpression>
#include <QStringList>

namespace rira {

bool isPlainKey(QKeyCombination k)
{
    // Shift is left out, so Shift+A still counts as plain.
    if (k.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = k.key();
    return !(key >= Qt::Key_F1 && key <= Qt::Key_F35) && key != Qt::Key_PageUp && key != Qt::Key_PageDown
        && key != Qt::Key_Escape;
}

QString withoutMnemonic(QString text)
{
    // Drops the last & of each run: "&Load && Save..." ends as "Load & Save".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text;
}

QString keysText(const QList<QKeySequence>& keys)
{
    QStringList names;
    for (const QKeySequence& k : keys)
        names << k.toString(QKeySequence::NativeText);
    return names.join(QStringLiteral(", "));
}

} // namespace rira
