/*
 * Splits a raw argument list in passes over bytes and turns a file argument into a path Qt can
 * open. Each list function returns a new list and leaves its input alone, so one's result can be
 * fed to the next. Positional arguments have to be taken last, since an option's separate value,
 * such as the one after --gaze, would otherwise count as a file name. Both name functions rest on
 * one round-trip test of the bytes: names that pass are decoded, the others are escaped for
 * printing or reached through a symbolic link.
 */
#include "commandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace rira {

namespace {

    // Qt's standard options, from QGuiApplication, QApplication and the X11 platform.
    constexpr std::array<std::string_view, 12> kWithValue = { "platform", "platformpluginpath",
        "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display",
        "geometry", "style", "stylesheet" };
    constexpr std::array<std::string_view, 7> kFlags
        = { "reverse", "widgetcount", "nograb", "dograb", "sync", "qmljsdebugger", "testability" };

    bool isOneOf(std::string_view name, const auto& names)
    {
        for (const std::string_view n : names) {
            if (n == name)
                return true;
        }
        return false;
    }

    // Decoding replaces bytes that are invalid in the encoding, so encoding the result again gives
    // back the same bytes only when nothing was lost.
    bool isValidText(const QByteArray& raw) { return QFile::encodeName(QFile::decodeName(raw)) == raw; }

} // namespace

QList<QByteArray> withoutQtOptions(const QList<QByteArray>& args)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray& a = args[i];
        // The program name, plain words, a lone "-" and "--" are not options and stay.
        if (i == 0 || !a.startsWith('-') || a == "-" || a == "--") {
            out.append(a);
            // "--" itself is kept with what follows, so that later passes still know where options
            // end.
            if (a == "--") {
                out.append(args.mid(i + 1));
                break;
            }
            continue;
        }
        std::string_view name(a.constData() + 1, static_cast<std::size_t>(a.size() - 1));
        if (name.starts_with('-'))
            name.remove_prefix(1); // Qt reads --platform as -platform
        // Without '=' find gives npos, and substr(0, npos) is the whole name.
        const std::size_t eq = name.find('=');
        const std::string_view bare = name.substr(0, eq);
        if (isOneOf(bare, kWithValue)) {
            // For "-style fusion" the extra step drops "fusion" too; "-style=fusion" is one
            // argument, so nothing more is skipped.
            if (eq == std::string_view::npos)
                ++i; // the value follows
            continue;
        }
        if (isOneOf(bare, kFlags))
            continue;
        out.append(a);
    }
    return out;
}

QList<QByteArray> positionalArguments(const QList<QByteArray>& args)
{
    QList<QByteArray> out;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--") {
            out.append(args.mid(i + 1));
            break;
        }
        if (!args[i].startsWith('-') || args[i] == "-")
            out.append(args[i]);
    }
    return out;
}

// Both pointers must be valid. `missing` is never set to false here, so the caller has to
// initialise it.
QList<QByteArray> withoutValueOption(
    const QList<QByteArray>& args, const QByteArray& name, QByteArray* value, bool* missing)
{
    QList<QByteArray> out;
    const QByteArray withEquals = name + '=';
    for (qsizetype i = 0; i < args.size(); ++i) {
        // From "--" on, text equal to the option is a file name; "--" stays for
        // positionalArguments.
        if (i > 0 && args[i] == "--") {
            out.append(args.mid(i));
            break;
        }
        if (i > 0 && args[i] == name) {
            if (i + 1 < args.size())
                *value = args[++i];
            else
                *missing = true;
            continue;
        }
        if (i > 0 && args[i].startsWith(withEquals)) {
            *value = args[i].mid(withEquals.size());
            continue;
        }
        out.append(args[i]);
    }
    return out;
}

QString printableName(const QByteArray& raw)
{
    QString out;
    // Valid runs decode as themselves; each byte that starts no valid character is shown as \xNN.
    for (qsizetype i = 0; i < raw.size();) {
        qsizetype n = 1;
        const auto lead = static_cast<unsigned char>(raw[i]);
        // The lead byte gives the length of a UTF-8 sequence: 0xE9 announces 3 bytes.
        if (lead >= 0xC0)
            n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const QByteArray piece = raw.mid(i, n);
        // At the end of the name mid() can return fewer than n bytes, hence the size check.
        // Control bytes below 0x20 and stray continuation bytes (0x80 to 0xBF) go to the escape.
        if (lead < 0x80 ? lead >= 0x20 : (piece.size() == n && lead >= 0xC0 && isValidText(piece))) {
            out += QFile::decodeName(piece);
            i += n;
        } else {
            // Only one byte is consumed, so text after a bad byte survives: E9 followed by ".a"
            // fails as a 3-byte sequence, gives \xE9, and ".a" is then read normally. Padding
            // turns 0x0A into \x0A.
            out += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return out;
}

NamedFile nameFromBytes(const QByteArray& raw, const QString& linkFolder)
{
    NamedFile f;
    if (isValidText(raw)) {
        const QString path = QFile::decodeName(raw);
        if (QFileInfo::exists(path))
            f.path = path;
        else
            f.error = QStringLiteral("%1: no such file").arg(path);
        return f;
    }
    // The raw bytes go straight to the system call, because a QString could not carry them
    // unchanged.
    struct stat st {};
    if (::stat(raw.constData(), &st) != 0) {
        f.error = QStringLiteral("the file name \"%1\" is not valid text in this system's encoding (UTF-8), and no "
                                 "file has that name")
                      .arg(printableName(raw));
        return f;
    }
    // A link with a name that is text, to the same bytes made absolute.
    QByteArray target = raw;
    // A relative link target is resolved from the link's own folder, not from the working
    // directory, so it is made absolute first.
    if (!target.startsWith('/')) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            target = QByteArray(cwd) + '/' + target;
    }
    const QString readable = QFileInfo(QFile::decodeName(raw)).fileName();
    const QString link = QDir(linkFolder).filePath(readable);
    QDir().mkpath(linkFolder);
    // symlink() fails when the name exists, so a link left from before is removed first.
    QFile::remove(link);
    if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0) {
        f.error = QStringLiteral("the file name \"%1\" is not valid text in this system's encoding (UTF-8), and "
                                 "no stand-in name could be made for it")
                      .arg(printableName(raw));
        return f;
    }
    f.path = link;
    f.note = QStringLiteral("the file name \"%1\" is not valid text in this system's encoding (UTF-8); it is "
                            "opened as %2")
                 .arg(printableName(raw), link);
    return f;
}

} // namespace rira
