// riradurid [VIDEO] [TRACK.DAT]: the viewer, opening the given drive video and track at start.
#include "shell/mainwindow.h"
#include "shell/qtdialogs.h"
#include "video/ffmpegplayer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("riradurid"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(rira::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(RIRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Scores eye fixations against a test-track drive: plays the drive video frame by frame, shows the GPS "
        "track in step with it, and logs one line per fixation."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("Drive video to open (optional)."),
        QStringLiteral("[VIDEO]"));
    parser.addPositionalArgument(QStringLiteral("TRACK.DAT"), QStringLiteral("GPS track file to load (optional)."),
        QStringLiteral("[TRACK.DAT]"));
    parser.process(app);

    QString video;
    QString track;
    const QStringList args = parser.positionalArguments();
    if (args.size() > 2) {
        std::fprintf(stderr, "riradurid: too many arguments; see --help\n");
        return 2;
    }
    if (args.size() == 1 && args[0].endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
        track = args[0];
    else if (!args.isEmpty())
        video = args[0];
    if (args.size() == 2)
        track = args[1];
    for (const QString& path : { video, track }) {
        if (!path.isEmpty() && !QFileInfo(path).isFile()) {
            std::fprintf(stderr, "riradurid: %s: no such file\n", qPrintable(path));
            return 2;
        }
    }

    rira::QtDialogs dialogs;
    rira::FfmpegPlayer player;
    rira::frmMediaViewer window(player, dialogs);
    QObject::connect(&window, &rira::frmMediaViewer::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();

    // As if chosen in the dialogs, once the window is up.
    QTimer::singleShot(0, &window, [&] {
        if (!video.isEmpty())
            window.openVideoFile(QFileInfo(video).absoluteFilePath());
        if (!track.isEmpty())
            window.loadTrackFile(QFileInfo(track).absoluteFilePath());
    });
    return app.exec();
}
