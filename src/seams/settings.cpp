/*
 * Keeps the settings in a QSettings store and writes each change through at once.
 */
#include "settings.h"

namespace rira {

QtSettings::QtSettings()
    : m_store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("riradurid"),
        QStringLiteral("riradurid"))
{
}

QtSettings::QtSettings(const QString& iniFile)
    : m_store(iniFile, QSettings::IniFormat)
{
}

QVariant QtSettings::value(const QString& key, const QVariant& fallback) const
{
    return m_store.value(key, fallback);
}

void QtSettings::setValue(const QString& key, const QVariant& value)
{
    m_store.setValue(key, value);
    // Without this the change would wait in memory for a later write and be lost if the program
    // crashed first.
    m_store.sync();
}

void QtSettings::remove(const QString& key)
{
    m_store.remove(key);
    m_store.sync();
}

} // namespace rira
