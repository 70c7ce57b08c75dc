// The store of what the viewer remembers between runs (folders, recent files, window places,
// modes). The program keeps it in QSettings (QtSettings); tests give each run its own store.
#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace rira {

class Settings {
public:
    virtual ~Settings() = default;

    // The value under `key` ("group/name"), or `fallback` when nothing is stored there.
    virtual QVariant value(const QString& key, const QVariant& fallback = {}) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// Backed by QSettings: the user's settings file, or an INI file of the caller's choosing.
class QtSettings final : public Settings {
public:
    QtSettings(); // the program's own place (organisation and application name)
    explicit QtSettings(const QString& iniFile);

    QVariant value(const QString& key, const QVariant& fallback = {}) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    QSettings m_store;
};

// Held in memory only: what a test starts with, shared by the "runs" of one test.
class MemorySettings final : public Settings {
public:
    QVariant value(const QString& key, const QVariant& fallback = {}) const override
    {
        return m_values.value(key, fallback);
    }
    void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }

private:
    QVariantMap m_values;
};

} // namespace rira
