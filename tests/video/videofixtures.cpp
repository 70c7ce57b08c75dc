#include "videofixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace rira::test {

QString kindName(VideoKind kind)
{
    switch (kind) {
    case VideoKind::Mpeg1Program: return QStringLiteral("mpeg1_ps");
    case VideoKind::Mpeg2Program: return QStringLiteral("mpeg2_ps_open_gop");
    case VideoKind::Mpeg2Transport: return QStringLiteral("mpeg2_ts");
    case VideoKind::H264Mp4: return QStringLiteral("h264_mp4");
    case VideoKind::Mpeg2LateStart: return QStringLiteral("mpeg2_ts_late_start");
    case VideoKind::Mpeg2Grainy: return QStringLiteral("mpeg2_ps_grainy");
    }
    return {};
}

bool runFfmpeg(const QStringList& args, QString* error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"), QStringList { "-hide_banner", "-nostdin", "-v", "error", "-y" } + args);
    if (!process.waitForStarted(30000)) {
        if (error)
            *error = QStringLiteral("the ffmpeg command could not be started");
        return false;
    }
    process.waitForFinished(-1);
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(process.readAll());
    return ok;
}

QString makeNumberedVideo(VideoKind kind, const QString& dir, int frames, int width, int height)
{
    QString ext;
    QStringList codec;
    switch (kind) {
    case VideoKind::Mpeg1Program:
        ext = "mpg";
        codec = { "-c:v", "mpeg1video", "-bf", "2", "-g", "15", "-q:v", "4", "-f", "mpeg" };
        break;
    case VideoKind::Mpeg2Program:
        // No closed-group flag: the B pictures that open each group refer to the one before.
        codec = { "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "4", "-f", "vob" };
        ext = "mpg";
        break;
    case VideoKind::Mpeg2Transport:
        codec = { "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "4", "-f", "mpegts" };
        ext = "ts";
        break;
    case VideoKind::H264Mp4:
        codec = { "-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-g", "250", "-pix_fmt", "yuv420p", "-f",
            "mp4" };
        ext = "mp4";
        break;
    case VideoKind::Mpeg2LateStart:
        codec = { "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "4", "-output_ts_offset", "10", "-f",
            "mpegts" };
        ext = "ts";
        break;
    case VideoKind::Mpeg2Grainy:
        codec = { "-vf", "noise=c0s=20:c0f=t", "-c:v", "mpeg2video", "-bf", "2", "-g", "15", "-q:v", "2", "-f", "vob" };
        ext = "mpg";
        break;
    }
    QDir().mkpath(dir);
    const QString path
        = QDir(dir).filePath(QStringLiteral("%1_%2_%3x%4.%5").arg(kindName(kind)).arg(frames).arg(width).arg(height).arg(ext));
    if (QFileInfo(path).size() > 0)
        return path;
    const int barWidth = width / 16;
    const QString pattern = QStringLiteral("color=c=black:size=%1x%2:rate=30000/1001,"
                                           "geq=lum='if(bitand(N\\,pow(2\\,floor(X/%3))),235,16)':cb=128:cr=128")
                                .arg(width)
                                .arg(height)
                                .arg(barWidth);
    const QString partial = path + ".part";
    QStringList args { "-f", "lavfi", "-i", pattern, "-frames:v", QString::number(frames) };
    args += codec;
    args += partial;
    QString error;
    if (!runFfmpeg(args, &error)) {
        qWarning("making %s failed: %s", qPrintable(path), qPrintable(error));
        QFile::remove(partial);
        return {};
    }
    QFile::remove(path);
    QFile::rename(partial, path);
    return path;
}

std::int64_t readFrameNumber(const QImage& image)
{
    if (image.isNull())
        return -1;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::int64_t number = 0;
    for (int bar = 0; bar < 16; ++bar) {
        const int x = static_cast<int>((bar + 0.5) * rgb.width() / 16);
        int lit = 0;
        for (const double row : { 0.25, 0.5, 0.75 }) {
            const int gray = qGray(rgb.pixel(x, static_cast<int>(row * rgb.height())));
            if (gray > 180)
                ++lit;
            else if (gray >= 60)
                return -1;
        }
        if (lit == 3)
            number |= std::int64_t(1) << bar;
        else if (lit != 0)
            return -1;
    }
    return number;
}

} // namespace rira::test
