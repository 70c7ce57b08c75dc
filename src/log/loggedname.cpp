/*
 * Turns an opened file's path into the name the log shows, and such a name back into bytes.
 * LoggedFileName replaces a link's path by its target only when the target is not valid UTF-8,
 * passing it through EscapedFileName. FileNameBytes reverses those escapes, so both directions
 * must keep the same form.
 */
#include "log/loggedname.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <unistd.h>

namespace rira {

namespace {

    bool isText(const QByteArray& bytes)
    {
        // Stateless makes a sequence cut off at the end an error instead of input held for a next
        // call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(bytes); // converted only when taken as text
        Q_UNUSED(decoded);
        return !decoder.hasError();
    }

    // The length of the valid UTF-8 sequence at `at`, or 0.
    qsizetype sequenceAt(const QByteArray& bytes, qsizetype at)
    {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const qsizetype length = lead < 0x80 ? 1
            : (lead & 0xE0) == 0xC0          ? 2
            : (lead & 0xF0) == 0xE0          ? 3
            : (lead & 0xF8) == 0xF0          ? 4
                                             : 0;
        if (length == 0 || at + length > bytes.size())
            return 0;
        // The lead byte gives only the expected length; decoding rejects wrong continuation bytes.
        // C3 28 has length 2, fails, and gives 0.
        return isText(bytes.mid(at, length)) ? length : 0;
    }

    int hexValue(QChar c)
    {
        const char l = c.toLatin1();
        return l >= '0' && l <= '9' ? l - '0'
            : l >= 'A' && l <= 'F'  ? l - 'A' + 10
            : l >= 'a' && l <= 'f'  ? l - 'a' + 10
                                    : -1;
    }

} // namespace

QString EscapedFileName(const QByteArray& raw)
{
    if (isText(raw))
        return QString::fromUtf8(raw);
    QString out;
    for (qsizetype at = 0; at < raw.size();) {
        const qsizetype length = raw[at] == '\\' ? 0 : sequenceAt(raw, at);
        if (length == 0) {
            out += QStringLiteral("\\x")
                + QString::number(static_cast<unsigned char>(raw[at]), 16)
                      .rightJustified(2, QLatin1Char('0'))
                      .toUpper();
            // Moves one byte only, so a valid sequence right after a bad byte is still found.
            ++at;
            continue;
        }
        out += QString::fromUtf8(raw.mid(at, length));
        at += length;
    }
    return out;
}

QString LoggedFileName(const QString& openedPath)
{
    if (openedPath.isEmpty() || !QFileInfo(openedPath).isSymLink())
        return openedPath;
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(
        QFile::encodeName(openedPath).constData(), target.data(), static_cast<std::size_t>(target.size()));
    // readlink cuts a long target without an error, so a full buffer may hold only part of it.
    if (n <= 0 || n >= target.size())
        return openedPath;
    target.truncate(n);
    // Only a stand-in for a name that is no text; a link the analyst made is the name they chose.
    return isText(target) ? openedPath : EscapedFileName(target);
}

QByteArray FileNameBytes(const QString& logged)
{
    // A name that names a file as it is written is that file's, escapes or not.
    if (!logged.contains(QStringLiteral("\\x")) || QFileInfo::exists(logged))
        return QFile::encodeName(logged);
    QByteArray out;
    for (qsizetype i = 0; i < logged.size(); ++i) {
        if (logged[i] == QLatin1Char('\\') && i + 3 < logged.size() && logged[i + 1] == QLatin1Char('x')
            && hexValue(logged[i + 2]) >= 0 && hexValue(logged[i + 3]) >= 0) {
            // For "\x5C" this is 5 * 16 + 12 = 92, a backslash; i += 3 and the loop's step pass
            // all four characters.
            out += static_cast<char>(hexValue(logged[i + 2]) * 16 + hexValue(logged[i + 3]));
            i += 3;
            continue;
        }
        // A surrogate pair is converted together, since half of one has no UTF-8 form.
        out += logged.mid(i, logged[i].isHighSurrogate() ? 2 : 1).toUtf8();
        i += logged[i].isHighSurrogate() ? 1 : 0;
    }
    return out;
}

} // namespace rira
