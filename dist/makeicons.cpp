// Writes the program's icon, as the window draws it, as PNG files for the desktop's icon theme:
// makeicons OUTDIR SIZE... writes OUTDIR/SIZE.png for each size.
#include "shell/appicon.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: makeicons OUTDIR SIZE...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString path = out + QStringLiteral("/%1.png").arg(size);
        if (size <= 0 || !rira::appIconImage(size).save(path, "PNG")) {
            std::fprintf(stderr, "makeicons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
