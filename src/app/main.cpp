// riradurid [VIDEO] [TRACK.DAT]: the viewer, opening the given drive video and track at start.
#include "seams/settings.h"
#include "shell/mainwindow.h"
#include "shell/qtdialogs.h"
#include "shell/sessionend.h"
#include "video/ffmpegplayer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

struct Arguments {
    QString video;
    QString track;
};

// Reads the command line before any window system is needed, so that --help and --version work
// without a display. Exits on --help, --version and bad options, as a Linux program does.
Arguments parseArguments(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("riradurid"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RIRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Scores eye fixations against a test-track drive: plays the drive video frame by "
                       "frame, shows the GPS "
                       "track in step with it, and logs one line per fixation."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("Drive video to open (optional)."),
        QStringLiteral("[VIDEO]"));
    parser.addPositionalArgument(QStringLiteral("TRACK.DAT"),
        QStringLiteral("GPS track file to load (optional)."), QStringLiteral("[TRACK.DAT]"));
    parser.process(core);

    Arguments args;
    const QStringList given = parser.positionalArguments();
    if (given.size() > 2) {
        std::fprintf(stderr, "riradurid: too many arguments; see --help\n");
        std::exit(2);
    }
    // A lone track file may be given without a video.
    if (given.size() == 1 && given[0].endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
        args.track = given[0];
    else if (!given.isEmpty())
        args.video = given[0];
    if (given.size() == 2)
        args.track = given[1];
    for (const QString& path : { args.video, args.track }) {
        if (!path.isEmpty() && !QFileInfo(path).isFile()) {
            std::fprintf(stderr, "riradurid: %s: no such file\n", qPrintable(path));
            std::exit(2);
        }
    }
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    const Arguments args = parseArguments(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("riradurid"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(rira::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(RIRA_VERSION));

    rira::QtDialogs dialogs;
    rira::QtSettings settings;
    rira::FfmpegPlayer player;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    rira::frmMediaViewer window({ player, dialogs, settings, dataFolder });
    QObject::connect(&window, &rira::frmMediaViewer::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    rira::EndSessionOnTermination(window);
    window.show();

    // Once the window is up: first the logs of earlier runs that ended without closing them, then the
    // files given, as if chosen in the dialogs.
    QTimer::singleShot(0, &window, [&] {
        window.offerRecovery();
        if (!args.video.isEmpty())
            window.openVideoFile(QFileInfo(args.video).absoluteFilePath());
        if (!args.track.isEmpty())
            window.loadTrackFile(QFileInfo(args.track).absoluteFilePath());
    });
    return app.exec();
}
