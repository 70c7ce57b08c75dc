// Dialogs that pass every question on to other dialogs: the base of a wrapper that changes only some
// of them (where a file dialog starts, for example) and leaves the rest as they are.
#pragma once

#include "seams/dialogs.h"

namespace rira {

class ForwardingDialogs : public Dialogs {
public:
    explicit ForwardingDialogs(Dialogs& inner)
        : m_inner(inner)
    {
    }

    QString openFileIn(QWidget* parent, const QString& title, const QString& filter, const QString& folder) override
    {
        return m_inner.openFileIn(parent, title, filter, folder);
    }
    QString saveFileIn(QWidget* parent, const QString& title, const QString& filter, QString* selectedFilter,
        const QString& folder) override
    {
        return m_inner.saveFileIn(parent, title, filter, selectedFilter, folder);
    }
    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) override
    {
        m_inner.message(parent, caption, text, icon);
    }
    int ask(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons) override
    {
        return m_inner.ask(parent, caption, text, buttons);
    }
    std::optional<QString> askText(
        QWidget* parent, const QString& caption, const QString& label, const QString& text) override
    {
        return m_inner.askText(parent, caption, label, text);
    }

protected:
    Dialogs& inner() const { return m_inner; }

private:
    Dialogs& m_inner;
};

} // namespace rira
