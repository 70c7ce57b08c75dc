// The program run as a process with no display at all: its exit status, what it wrote to standard
// output and standard error.
#pragma once

#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

// The names in a folder as bytes, sorted: QDir leaves out names that are no text.
inline QList<QByteArray> NamesInFolder(const QString& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct ProgramRun {
    int status = -1;
    QByteArray out;
    QString err;

    QString text() const { return QString::fromUtf8(out); }
};

// Runs the program under test (RIRA_PROGRAM) with the arguments, in the folder when one is given.
// With `shell`, the arguments are a script for /bin/sh that runs the program as "$0" (so that it can
// be given names that are no text, which QProcess cannot pass: "$(printf 'log-\\377.csv')").
inline ProgramRun RunProgram(const QStringList& args, const QString& folder = {}, bool shell = false)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    if (shell)
        p.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), args.join(QLatin1Char(' ')), QStringLiteral(RIRA_PROGRAM) });
    else
        p.start(QStringLiteral(RIRA_PROGRAM), args);
    p.waitForFinished(60000);
    return { p.exitCode(), p.readAllStandardOutput(), QString::fromLocal8Bit(p.readAllStandardError()) };
}
