// riradurid [VIDEO] [TRACK.DAT]: the viewer, opening the given drive video and track at start.
// riradurid report ...: the study table of CSV logs, without a window (reportcommand.h).
// riradurid agree ...: the agreement of two scorings, without a window (agreecommand.h).
// riradurid gaze ... / fixations ...: an eye tracker's export on the video's frames (gazecommand.h).
#include "agreecommand.h"
#include "gazecommand.h"
#include "shell/commandline.h"
#include "reportcommand.h"
#include "seams/settings.h"
#include "shell/mainwindow.h"
#include "shell/qtdialogs.h"
#include "shell/sessionend.h"
#include "shell/startfiles.h"
#include "video/ffmpegplayer.h"
#include "video/qtsoundoutput.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

struct Arguments {
    QString video;
    QString track;
    QString gaze; // eye-tracking data for the video
};

// Reads the command line before any window system is needed, so that --help and --version work
// without a display. Exits on --help, --version and bad options, as a Linux program does. Qt's own
// options are left to QApplication.
Arguments parseArguments(int argc, char** argv, const QString& linkFolder)
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("riradurid"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RIRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Scores eye fixations against a test-track drive: plays the drive video frame by "
        "frame, shows the GPS "
        "track in step with it, and logs one line per fixation. Qt's standard options "
        "(-platform, -style, ...) are taken too. riradurid report --help: the study table of "
        "many CSV logs; riradurid gaze --help, riradurid fixations --help: an eye tracker's data."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("Drive video to open (optional)."),
        QStringLiteral("[VIDEO]"));
    parser.addPositionalArgument(QStringLiteral("TRACK.DAT"),
        QStringLiteral("GPS track file to load (optional)."), QStringLiteral("[TRACK.DAT]"));
    parser.addOption(QCommandLineOption(QStringLiteral("gaze"),
        QStringLiteral("Eye-tracking data of the video (a tracker's export folder or file) to open with it."),
        QStringLiteral("PATH")));

    QList<QByteArray> raw;
    for (int i = 0; i < argc; ++i)
        raw.append(QByteArray(argv[i]));
    const QList<QByteArray> ours = rira::withoutQtOptions(raw);
    QStringList decoded;
    for (const QByteArray& a : ours)
        decoded.append(QFile::decodeName(a));
    parser.process(decoded);

    // The names as the bytes given: a name that is no valid text is still a file's name.
    QByteArray gaze;
    bool gazeMissing = false;
    const QList<QByteArray> given
        = rira::positionalArguments(rira::withoutValueOption(ours, "--gaze", &gaze, &gazeMissing));
    if (gazeMissing) {
        std::fprintf(stderr, "riradurid: --gaze needs the path of the eye-tracking data; see --help\n");
        std::exit(2);
    }
    if (given.size() > 2) {
        std::fprintf(stderr, "riradurid: too many arguments; see --help\n");
        std::exit(2);
    }
    auto open = [&](const QByteArray& name) {
        const rira::NamedFile f = rira::nameFromBytes(name, linkFolder);
        if (!f.error.isEmpty()) {
            std::fprintf(stderr, "riradurid: %s\n", f.error.toLocal8Bit().constData());
            std::exit(2);
        }
        if (!f.note.isEmpty())
            std::fprintf(stderr, "riradurid: %s\n", f.note.toLocal8Bit().constData());
        return f.path;
    };
    Arguments args;
    // A lone track file may be given without a video.
    if (given.size() == 1 && given[0].toLower().endsWith(".dat"))
        args.track = open(given[0]);
    else if (!given.isEmpty())
        args.video = open(given[0]);
    if (given.size() == 2)
        args.track = open(given[1]);
    if (!gaze.isEmpty()) {
        if (args.video.isEmpty()) {
            std::fprintf(stderr, "riradurid: --gaze needs the VIDEO it belongs to; see --help\n");
            std::exit(2);
        }
        args.gaze = open(gaze);
    }
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "report") == 0)
        return rira::RunReportCommand(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "agree") == 0)
        return rira::RunAgreeCommand(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "gaze") == 0)
        return rira::RunGazeCommand(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "fixations") == 0)
        return rira::RunFixationsCommand(argc, argv);

    // Stand-in names for files whose own names are no valid text; gone when the viewer ends.
    const QString linkFolder = QDir::temp().filePath(QStringLiteral("riradurid-names-%1").arg(::getpid()));
    const Arguments args = parseArguments(argc, argv, linkFolder);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("riradurid"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(rira::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(RIRA_VERSION));

    rira::QtDialogs dialogs;
    rira::QtSettings settings;
    rira::FfmpegPlayer player(nullptr, std::make_unique<rira::QtSoundOutput>());
    // Videos with long groups of pictures get a proxy in the user's cache folder: seeks show at once.
    rira::ProxyOptions proxies;
    proxies.folder = rira::ProxyStore::defaultFolder();
    player.setProxyOptions(proxies);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    rira::frmMediaViewer window({ player, dialogs, settings, dataFolder });
    QObject::connect(&window, &rira::frmMediaViewer::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    rira::EndSessionOnTermination(window);
    window.show();

    // Once the window is up: first the logs of earlier runs that ended without closing them, then the
    // files given, as if chosen in the dialogs.
    QTimer::singleShot(0, &window, [&] { rira::OpenStartFiles(window, { args.video, args.track, args.gaze }); });
    const int status = app.exec();
    if (QFileInfo(linkFolder).isDir())
        QDir(linkFolder).removeRecursively();
    return status;
}
