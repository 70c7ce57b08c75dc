// The files a subcommand (report, agree) is given on its command line, by the bytes given: a name
// that is not valid text in the system's encoding (a file copied from an old machine) still names its
// file, which is read, or written, under exactly that name, as the viewer's command line does.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>

namespace rira {

// A subcommand's arguments as text for QCommandLineParser, each argument (or the value of an
// --option=value) that is not valid text replaced by a stand-in that bytes() gives back.
class CommandArguments {
public:
    // `argv[0]` is the program; the arguments from `argv[first]` on are the subcommand's.
    CommandArguments(int argc, char** argv, int first);

    QStringList texts() const { return m_texts; }
    // The bytes that a text of texts() (or a value parsed from it) stands for.
    QByteArray bytes(const QString& text) const;
    // The name as it can be printed: bytes that are no text written as \xNN.
    QString shown(const QString& text) const;

private:
    QStringList m_texts;
    std::map<QString, QByteArray> m_standIns;
};

// The folder of a command's stand-in names, in the temporary folder, made when first needed and
// removed with all it holds when the command ends.
class LinkFolder {
public:
    LinkFolder();
    ~LinkFolder();
    LinkFolder(const LinkFolder&) = delete;
    LinkFolder& operator=(const LinkFolder&) = delete;

    // A folder of its own for the names of argument `index`.
    QString forArgument(qsizetype index) const;

private:
    QString m_path;
};

// A file to read, named by bytes.
struct InputFile {
    QString path; // what it is opened by; "" when it cannot be (`error`)
    QString shown; // how messages and tables name it: the name given, \xNN for bytes that are no text
    QString folder; // the folder it lies in, for the files it names beside it
    QString error;
};

// A name that is valid text is used as it is. A name that is not, when it names an existing file,
// is opened through a link with a readable name made in `linkFolder` (one folder per file); its folder
// likewise when the folder's name is not text either.
InputFile InputFileOfBytes(const QByteArray& raw, const QString& linkFolder);

// Writes `bytes` to the file named by exactly `raw`, whole or not at all (durably, through a
// readable stand-in name in the same folder that is then renamed to `raw`); "" or why not.
QString WriteFileByBytes(const QByteArray& raw, const QByteArray& bytes, const QString& linkFolder);

} // namespace rira
