// The end of a session from outside the window: SIGTERM, SIGINT and SIGHUP (the system shutting
// down, Ctrl+C in a terminal, the terminal closing) and the desktop session's end. Each ends the
// viewer through its endSession(), which saves the log as Exit does.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace rira {

class frmMediaViewer;

// Turns the three signals into a Qt signal on the event loop: the handler only writes the signal's
// number to a socket pair, whose other end the event loop watches. One per program.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};

// Ends `window` through endSession() on those signals and at the desktop session's end.
void EndSessionOnTermination(frmMediaViewer& window);

} // namespace rira
