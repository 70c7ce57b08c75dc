#include "mpvpeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr double kFramePeriod = 1001.0 / 30000.0;
constexpr int kCommandPatienceMs = 20000;

class Mpv {
public:
    bool start(const QString& path, QString* why)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
            *why = QStringLiteral("mpv is not installed");
            return false;
        }
        m_socketPath = m_dir.filePath(QStringLiteral("mpv.sock"));
        QStringList args { "--idle=yes", "--no-config", "--no-terminal", "--vo=null", "--ao=null", "--pause",
            "--keep-open=yes", "--hr-seek=yes", "--input-ipc-server=" + m_socketPath };
        // Program and transport streams: mpv's seeks are exact only when it starts decoding well
        // before the target.
        const QString lower = path.toLower();
        if (lower.endsWith(".mpg") || lower.endsWith(".mpeg") || lower.endsWith(".vob") || lower.endsWith(".ts"))
            args << "--hr-seek-demuxer-offset=1";
        m_process.start(QStringLiteral("mpv"), args);
        if (!m_process.waitForStarted(5000)) {
            *why = QStringLiteral("mpv did not start");
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            m_socket.connectToServer(m_socketPath);
            if (m_socket.waitForConnected(200))
                break;
            QThread::msleep(50);
        }
        if (m_socket.state() != QLocalSocket::ConnectedState) {
            *why = QStringLiteral("mpv's IPC socket did not open");
            return false;
        }
        send(QJsonArray { "loadfile", path });
        if (!waitForEvent("file-loaded") || !waitForEvent("playback-restart")) {
            *why = QStringLiteral("mpv did not load the file");
            return false;
        }
        return true;
    }
    ~Mpv()
    {
        if (m_socket.state() == QLocalSocket::ConnectedState) {
            send(QJsonArray { "quit" });
            m_socket.waitForBytesWritten(1000);
        }
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // ms from sending `command` to the frame being shown; negative when mpv did not answer.
    double timed(const QJsonArray& command)
    {
        QElapsedTimer t;
        t.start();
        send(command);
        if (!waitForEvent("playback-restart"))
            return -1;
        return static_cast<double>(t.nsecsElapsed()) / 1e6;
    }

private:
    void send(const QJsonArray& command)
    {
        QJsonObject o;
        o["command"] = command;
        m_socket.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n");
        m_socket.flush();
    }
    bool waitForEvent(const char* name)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kCommandPatienceMs) {
            while (m_socket.canReadLine()) {
                const QJsonObject o = QJsonDocument::fromJson(m_socket.readLine()).object();
                if (o.value("event").toString() == QLatin1String(name))
                    return true;
            }
            m_socket.waitForReadyRead(100);
        }
        return false;
    }

    QTemporaryDir m_dir;
    QString m_socketPath;
    QProcess m_process;
    QLocalSocket m_socket;
};

} // namespace

MpvFigures measureMpv(const QString& path, const std::vector<int>& seekTargets, const std::vector<int>& backRunStarts,
    int stepsPerRun)
{
    MpvFigures f;
    Mpv mpv;
    if (!mpv.start(path, &f.why))
        return f;
    auto seek = [&](int frame) { return mpv.timed(QJsonArray { "seek", frame * kFramePeriod, "absolute+exact" }); };
    for (const int n : seekTargets) {
        const double ms = seek(n);
        if (ms < 0) {
            f.why = QStringLiteral("mpv did not finish a seek to frame %1").arg(n);
            return f;
        }
        f.seeks.push_back(ms);
    }
    for (const int start : backRunStarts) {
        if (seek(start) < 0) {
            f.why = QStringLiteral("mpv did not finish a seek to frame %1").arg(start);
            return f;
        }
        for (int i = 0; i < stepsPerRun; ++i) {
            const double ms = mpv.timed(QJsonArray { "frame-back-step" });
            if (ms < 0) {
                f.why = QStringLiteral("mpv did not finish a back step");
                return f;
            }
            f.backSteps.push_back(ms);
        }
    }
    f.ok = true;
    return f;
}
