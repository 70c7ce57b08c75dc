// readme-picture VIDEO TRACK.DAT OUT.png: opens the viewer on a drive (no display needed), scores a
// fixation with a start and an end on each sign post the drive passes, a few seconds before it is
// passed, opens the track map and the sign report, and writes the three windows as one picture.
#include "geo/geodesy.h"
#include "geo/signposts.h"
#include "seams/dialogs.h"
#include "seams/settings.h"
#include "shell/mainwindow.h"
#include "track/trackreader.h"
#include "video/ffmpegplayer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <deque>

namespace {

// Answers the text entries in turn (the Go to Frame dialog) and the log's place; every other dialog
// is cancelled.
class AnsweringDialogs final : public rira::Dialogs {
public:
    std::deque<QString> texts;
    QString logPath; // where the log is saved when the viewer asks

    QString openFileIn(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileIn(QWidget*, const QString&, const QString&, QString*, const QString&) override
    {
        return logPath;
    }
    void message(QWidget*, const QString& caption, const QString& text, Icon) override
    {
        std::fprintf(stderr, "readme-picture: %s: %s\n", qPrintable(caption), qPrintable(text));
    }
    int ask(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
    std::optional<QString> askText(QWidget*, const QString&, const QString&, const QString&) override
    {
        if (texts.empty())
            return std::nullopt;
        QString t = texts.front();
        texts.pop_front();
        return t;
    }
};

void settle(int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 20) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    QApplication::processEvents();
}

QImage grabbed(QWidget* window)
{
    window->repaint();
    settle(300);
    return window->grab().toImage();
}

// The track record (1-based) nearest each sign post the track comes within 30 m of, in drive order.
std::vector<std::pair<QString, int>> postsPassed(const QString& trackPath)
{
    const rira::TrackReadResult track = rira::ReadTrackFile(QFile::encodeName(trackPath).toStdString());
    std::vector<std::pair<QString, int>> passed;
    if (!track.table)
        return passed;
    rira::SignPostTable posts;
    posts.fill();
    for (const std::string_view text : rira::SignPostTable::listTexts()) {
        const std::optional<int> slot = rira::SignPostTable::slotOf(text);
        if (!slot)
            continue;
        const double lat = rira::DdmmToDegrees(posts.dblSignPostLat[static_cast<std::size_t>(*slot)]);
        const double lon = rira::DdmmToDegrees(posts.dblSignPostLong[static_cast<std::size_t>(*slot)]);
        double nearest = 1e12;
        int record = 0;
        for (int r = 1; r <= track.table->count(); ++r) {
            const double d = rira::GreatCircleDistance(rira::DdmmToDegrees(track.table->latitude(r)),
                rira::DdmmToDegrees(track.table->longitude(r)), lat, lon);
            if (d < nearest) {
                nearest = d;
                record = r;
            }
        }
        if (nearest < 30.0)
            passed.emplace_back(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), record);
    }
    std::sort(passed.begin(), passed.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return passed;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: readme-picture VIDEO TRACK.DAT OUT.png\n");
        return 2;
    }
    const QString video = QFile::decodeName(argv[1]);
    const QString trackPath = QFile::decodeName(argv[2]);
    const QString out = QFile::decodeName(argv[3]);

    QTemporaryDir dataFolder;
    AnsweringDialogs dialogs;
    dialogs.logPath = dataFolder.filePath(QStringLiteral("participant-07.txt"));
    rira::MemorySettings settings;
    rira::FfmpegPlayer player;
    rira::frmMediaViewer window({ player, dialogs, settings, dataFolder.path() });
    window.resize(900, 760);
    window.show();
    window.openVideoFile(video);
    window.loadTrackFile(trackPath);
    settle(500);

    auto action = [&window](const char* name) {
        QAction* a = window.findChild<QAction*>(QString::fromLatin1(name));
        if (!a)
            std::fprintf(stderr, "readme-picture: the window has no action %s\n", name);
        return a;
    };
    auto goToFrame = [&](int frame) {
        dialogs.texts.push_back(QString::number(frame));
        action("mnuGoToFrame")->trigger();
        settle(150);
    };
    action("mnuSyncOnOff")->trigger(); // one record per 3 frames from frame 0 and the first record
    settle(100);
    auto* signPost = window.findChild<QComboBox*>(QStringLiteral("lstSignPost"));
    if (!signPost) {
        std::fprintf(stderr, "readme-picture: the window has no sign post list\n");
        return 1;
    }

    // Two fixations per post, 8 s and 5.5 s before it is passed; each ends some frames after it starts.
    const auto passed = postsPassed(trackPath);
    for (const auto& [post, record] : passed) {
        signPost->setCurrentIndex(signPost->findText(post));
        const int passedAt = 3 * (record - 1);
        for (const auto& [start, length] : { std::pair { passedAt - 240, 21 }, std::pair { passedAt - 165, 45 } }) {
            if (start < 0) // a post passed at the very start of the drive
                continue;
            goToFrame(start);
            action("mnuLogData")->trigger();
            settle(50);
            goToFrame(start + length);
            if (QAction* end = action("mnuEndFixation"))
                end->trigger();
            settle(50);
            action("mnuFixationNext")->trigger();
        }
    }
    goToFrame(passed.empty() ? 0 : std::max(0, 3 * (passed.back().second - 1) - 100));

    action("mnuTrackMap")->trigger();
    action("mnuSignReport")->trigger();
    settle(500);
    QWidget* map = nullptr;
    QWidget* report = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == &window)
            continue;
        if (w->objectName() == QStringLiteral("TrackMapWindow"))
            map = w;
        else if (w->objectName() == QStringLiteral("frmSignReport"))
            report = w;
    }
    if (!map || !report) {
        std::fprintf(stderr, "readme-picture: the track map or the sign report did not open\n");
        return 1;
    }
    // The viewer above the map on the left, the sign report as tall as both on the right, a row of it
    // chosen (its chart row highlighted).
    const int gap = 8;
    map->resize(window.width(), 520);
    report->resize(1100, window.height() + gap + map->height());
    if (auto* table = report->findChild<QTableWidget*>(QStringLiteral("tblSignReport")))
        table->selectRow(2);
    const QImage main = grabbed(&window);
    const QImage mapPicture = grabbed(map);
    const QImage reportPicture = grabbed(report);

    QImage picture(std::max(main.width(), mapPicture.width()) + gap + reportPicture.width(),
        std::max(main.height() + gap + mapPicture.height(), reportPicture.height()), QImage::Format_RGB32);
    picture.fill(QColor(0x90, 0x90, 0x90));
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, main);
        painter.drawImage(0, main.height() + gap, mapPicture);
        painter.drawImage(std::max(main.width(), mapPicture.width()) + gap, 0, reportPicture);
    }
    if (!picture.save(out, "PNG")) {
        std::fprintf(stderr, "readme-picture: %s cannot be written\n", qPrintable(out));
        return 1;
    }
    return 0;
}
