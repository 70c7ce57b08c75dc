// The command line of the viewer, riradurid [VIDEO] [TRACK.DAT], read as a Qt program reads its
// own: Qt's standard options (-platform, -style, ...) belong to the application object, and the
// file names are the bytes given, whatever the system's encoding makes of them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace rira {

// The arguments without Qt's standard options and their values, which QApplication takes itself
// (both -option and --option, and -option=value where Qt allows it). The first (the program)
// stays.
QList<QByteArray> withoutQtOptions(const QList<QByteArray>& args);

// The positional arguments among `args` (program first, no Qt options): all that do not start
// with '-', and everything after "--".
QList<QByteArray> positionalArguments(const QList<QByteArray>& args);

// `args` without the option `name` ("--gaze") and its value, given as "--gaze VALUE" or
// "--gaze=VALUE" before any "--"; the last value given goes to `value` (untouched when none).
// `missing` is set when the option is last with no value after it.
QList<QByteArray> withoutValueOption(
    const QList<QByteArray>& args, const QByteArray& name, QByteArray* value, bool* missing);

// A file named on the command line, as the path the viewer opens it by.
struct NamedFile {
    QString path; // "" when it cannot be opened; `error` says why
    QString note; // said before opening, when the name had to be stood in for
    QString error;
};

// A name that is valid text in the system's encoding is used as it is. A name that is not (a file
// copied from an old machine) cannot be shown or passed on as text: when those bytes name an
// existing file, it is opened through a link whose name is the readable part of the name, made in
// `linkFolder`; otherwise the error says that the name cannot be read.
NamedFile nameFromBytes(const QByteArray& raw, const QString& linkFolder);

// The name as it can be printed: bytes that are no text written as \xNN.
QString printableName(const QByteArray& raw);

} // namespace rira
