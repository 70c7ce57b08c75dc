// Holds off the user's input to a window while it loads a file: the load keeps the event loop
// turning (progress, indexing beside it), and a click or key queued meanwhile must not start a
// second load inside the first. Windows of their own (the progress dialog with its Cancel) still
// take input; the blocked events are dropped, as a busy program does.
#pragma once

#include <QObject>

class QWidget;

namespace rira {

class InputBlock final : public QObject {
public:
    // Blocks input to `window` and sets `busy` until destroyed.
    InputBlock(QWidget* window, bool& busy);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool& m_busy;
};

} // namespace rira
