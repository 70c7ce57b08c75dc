// The program run as a process with no display at all: its exit status, what it wrote to standard
// output and standard error.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProgramRun {
    int status = -1;
    QByteArray out;
    QString err;

    QString text() const { return QString::fromUtf8(out); }
};

// Runs the program under test (RIRA_PROGRAM) with the arguments, in the folder when one is given.
inline ProgramRun RunProgram(const QStringList& args, const QString& folder = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral(RIRA_PROGRAM), args);
    p.waitForFinished(60000);
    return { p.exitCode(), p.readAllStandardOutput(), QString::fromLocal8Bit(p.readAllStandardError()) };
}
