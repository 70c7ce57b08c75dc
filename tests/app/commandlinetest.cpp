// The viewer's command line: Qt's own options are taken as a Qt program takes them, --help and
// --version need no display, and file names that are no valid text still open their files.
#include "shell/commandline.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace rira;

namespace {

// Checks how the command line is shared out between Qt, the program's own options and the file
// names. The first tests hand lists of raw bytes to the parsing functions directly, since a name
// need not be valid text. The later ones start the real program through RunProgram and look at its
// exit status and its two output streams. The tests share no state: those that need files make
// their own temporary folder.
QList<QByteArray> bytes(std::initializer_list<const char*> args)
{
    QList<QByteArray> out;
    for (const char* a : args)
        out.append(QByteArray(a));
    return out;
}

TEST(CommandLine, QtOptionsAndTheirValuesAreLeftToQt)
{
    // The values offscreen, Fusion and x y have to go with their options, or they would be taken
    // for file names. Both dash forms and both ways of giving a value, as the next argument or
    // after =, are covered; -reverse stands without a value.
    EXPECT_EQ(withoutQtOptions(bytes({ "riradurid", "-platform", "offscreen", "drive.mpg", "--style", "Fusion",
                  "-style=Windows", "-reverse", "--qwindowtitle", "x y", "-stylesheet=a.qss", "track.DAT" })),
        bytes({ "riradurid", "drive.mpg", "track.DAT" }));
    // Our own options and unknown ones stay for the program's parser; after "--" all are names.
    EXPECT_EQ(withoutQtOptions(bytes({ "riradurid", "--help", "-x", "--", "-platform" })),
        bytes({ "riradurid", "--help", "-x", "--", "-platform" }));
    // The program's name, the options and the -- itself are dropped, while -b.DAT stays because it
    // comes after --.
    EXPECT_EQ(positionalArguments(bytes({ "riradurid", "--version", "a.mpg", "--", "-b.DAT" })),
        bytes({ "a.mpg", "-b.DAT" }));
}

TEST(CommandLine, TheGazeOptionAndItsValueAreTakenOutBeforeTheNames)
{
    struct Row {
        QList<QByteArray> args;
        QList<QByteArray> rest;
        QByteArray value;
        // Tells an option given without its value from one not given at all; the value is empty in
        // both cases.
        bool missing;
    };
    const Row rows[] = {
        { bytes({ "riradurid", "drive.mpg", "--gaze", "exports/000", "t.DAT" }),
            bytes({ "riradurid", "drive.mpg", "t.DAT" }), "exports/000", false },
        { bytes({ "riradurid", "--gaze=g.tsv", "drive.mpg" }), bytes({ "riradurid", "drive.mpg" }), "g.tsv", false },
        // After "--" it is a file's name.
        { bytes({ "riradurid", "drive.mpg", "--", "--gaze" }), bytes({ "riradurid", "drive.mpg", "--", "--gaze" }),
            "", false },
        { bytes({ "riradurid", "drive.mpg", "--gaze" }), bytes({ "riradurid", "drive.mpg" }), "", true },
    };
    for (const Row& row : rows) {
        // Both are set afresh for each row, so a result left from one row cannot pass for that of
        // the next.
        QByteArray value;
        bool missing = false;
        EXPECT_EQ(withoutValueOption(row.args, "--gaze", &value, &missing), row.rest);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(missing, row.missing);
    }
}

TEST(CommandLine, NameThatIsNoValidTextOpensTheFileItNames)
{
    QTemporaryDir dir;
    // In UTF-8 the byte E9 opens a three-byte sequence and the dot cannot continue it, so this
    // name does not decode.
    const QByteArray name = QFile::encodeName(dir.path()) + "/DRIVE\xE9.DAT"; // Latin-1, from an old machine
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "1,t,3,4,5,6,7,8,9,10,11,12,13\n", 30), 30);
    ::close(fd);

    const NamedFile f = nameFromBytes(name, dir.filePath(QStringLiteral("links")));
    EXPECT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    QFile opened(f.path);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << f.path.toStdString();
    // Equal content shows that the returned path, however it is spelled, leads to the file made
    // above.
    EXPECT_EQ(opened.readAll(), QByteArray("1,t,3,4,5,6,7,8,9,10,11,12,13\n"));
    EXPECT_TRUE(f.path.endsWith(QStringLiteral(".DAT")));
    EXPECT_TRUE(f.note.contains(QStringLiteral("DRIVE\\xE9.DAT\" is not valid text"))) << f.note.toStdString();

    const NamedFile missing = nameFromBytes(QByteArray("/nowhere/ROUTE\xE9\xFF.DAT"), dir.path());
    EXPECT_TRUE(missing.path.isEmpty());
    EXPECT_EQ(missing.error,
        QStringLiteral("the file name \"/nowhere/ROUTE\\xE9\\xFF.DAT\" is not valid text in this system's encoding "
                       "(UTF-8), and no file has that name"));

    ::unlink(name.constData()); // a name the temporary folder's own cleanup cannot spell

    // A name that is valid text gets the short message, without a word about the encoding.
    const NamedFile plain = nameFromBytes(QFile::encodeName(dir.filePath(QStringLiteral("nothing.mpg"))), dir.path());
    EXPECT_EQ(plain.error, dir.filePath(QStringLiteral("nothing.mpg")) + QStringLiteral(": no such file"));
}

TEST(CommandLine, HelpVersionAndQtOptionsWithoutADisplay)
{
    const ProgramRun help = RunProgram({ QStringLiteral("--help") });
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.text().contains(QStringLiteral("[VIDEO] [TRACK.DAT]"))) << help.text().toStdString();

    const ProgramRun version = RunProgram({ QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version") });
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_TRUE(version.text().startsWith(QStringLiteral("riradurid "))) << version.text().toStdString();

    // Qt's options are no unknown options; the name after them is still checked.
    const ProgramRun missing = RunProgram({ QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-platform"),
        QStringLiteral("offscreen"), QStringLiteral("/nowhere/drive.mpg") });
    EXPECT_EQ(missing.status, 2);
    // The whole of standard error is compared, so one more line, such as a warning about -style,
    // would fail the test.
    EXPECT_EQ(missing.err.trimmed(), QStringLiteral("riradurid: /nowhere/drive.mpg: no such file")) << missing.err.toStdString();

    const ProgramRun unknown = RunProgram({ QStringLiteral("--frobnicate") });
    EXPECT_NE(unknown.status, 0);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("frobnicate"))) << unknown.err.toStdString();
}

TEST(CommandLine, GazeDataNeedsItsVideoAndAPath)
{
    QTemporaryDir dir;
    const QString gaze = dir.filePath(QStringLiteral("gaze.csv"));
    // The file exists, though empty, so that a missing gaze file is not what the run complains of.
    ASSERT_TRUE(QFile(gaze).open(QIODevice::WriteOnly));
    const ProgramRun alone = RunProgram({ QStringLiteral("--gaze"), gaze });
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err.trimmed(), QStringLiteral("riradurid: --gaze needs the VIDEO it belongs to; see --help"))
        << alone.err.toStdString();
    const ProgramRun noPath = RunProgram({ QStringLiteral("--gaze") });
    EXPECT_NE(noPath.status, 0);
    EXPECT_TRUE(noPath.err.contains(QStringLiteral("gaze"))) << noPath.err.toStdString();
    const ProgramRun help = RunProgram({ QStringLiteral("--help") });
    EXPECT_TRUE(help.text().contains(QStringLiteral("--gaze <PATH>"))) << help.text().toStdString();
}

} // namespace
