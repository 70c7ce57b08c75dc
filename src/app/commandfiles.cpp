#include "commandfiles.h"

#include "shell/commandline.h"
#include "log/durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace rira {

namespace {

    bool isText(const QByteArray& raw)
    {
        return QFile::encodeName(QFile::decodeName(raw)) == raw;
    }

    // The folder part of a name ("." for a bare name, "/" for a name at the root) and the rest.
    std::pair<QByteArray, QByteArray> split(const QByteArray& raw)
    {
        const qsizetype slash = raw.lastIndexOf('/');
        if (slash < 0)
            return { QByteArray("."), raw };
        return { slash == 0 ? QByteArray("/") : raw.left(slash), raw.mid(slash + 1) };
    }

    // A path that is text to the folder `raw` names: the folder itself, or a link to it.
    std::optional<QString> folderPath(const QByteArray& raw, const QString& linkFolder, QString& error)
    {
        if (isText(raw))
            return QFile::decodeName(raw);
        const NamedFile folder = nameFromBytes(raw, linkFolder);
        if (folder.path.isEmpty()) {
            error = folder.error;
            return std::nullopt;
        }
        return folder.path;
    }

} // namespace

LinkFolder::LinkFolder()
    : m_path(QDir::temp().filePath(QStringLiteral("riradurid-names-%1").arg(::getpid())))
{
}

LinkFolder::~LinkFolder()
{
    if (QFileInfo(m_path).isDir())
        QDir(m_path).removeRecursively();
}

QString LinkFolder::forArgument(qsizetype index) const
{
    return QDir(m_path).filePath(index < 0 ? QStringLiteral("out") : QString::number(index));
}

CommandArguments::CommandArguments(int argc, char** argv, int first)
{
    m_texts << QFile::decodeName(QByteArray(argv[0]));
    for (int i = first; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (isText(raw)) {
            m_texts << QFile::decodeName(raw);
            continue;
        }
        // An --option=value keeps its option as text; the rest stands in for the bytes.
        QByteArray head;
        QByteArray value = raw;
        if (const qsizetype eq = raw.indexOf('='); raw.startsWith("--") && eq > 2 && isText(raw.left(eq))) {
            head = raw.left(eq + 1);
            value = raw.mid(eq + 1);
        }
        // A character of the private use area, which no file name given as text holds, and a number.
        const QString standIn = QChar(0xE000) + QString::number(m_standIns.size());
        m_standIns.emplace(standIn, value);
        m_texts << QFile::decodeName(head) + standIn;
    }
}

QByteArray CommandArguments::bytes(const QString& text) const
{
    const auto found = m_standIns.find(text);
    return found == m_standIns.end() ? QFile::encodeName(text) : found->second;
}

QString CommandArguments::shown(const QString& text) const
{
    const auto found = m_standIns.find(text);
    return found == m_standIns.end() ? text : printableName(found->second);
}

InputFile InputFileOfBytes(const QByteArray& raw, const QString& linkFolder)
{
    InputFile f;
    if (isText(raw)) {
        f.path = QFile::decodeName(raw);
        f.shown = f.path;
        f.folder = QFileInfo(f.path).absolutePath();
        return f;
    }
    f.shown = printableName(raw);
    const NamedFile opened = nameFromBytes(raw, QDir(linkFolder).filePath(QStringLiteral("file")));
    if (opened.path.isEmpty()) {
        f.error = opened.error;
        return f;
    }
    const std::optional<QString> folder
        = folderPath(split(raw).first, QDir(linkFolder).filePath(QStringLiteral("folder")), f.error);
    if (!folder)
        return f;
    f.path = opened.path;
    f.folder = QFileInfo(*folder).absoluteFilePath();
    return f;
}

QString WriteFileByBytes(const QByteArray& raw, const QByteArray& bytes, const QString& linkFolder)
{
    if (isText(raw)) {
        const FileWriteResult written = WriteFileDurably(QFile::decodeName(raw), bytes);
        return written.ok ? QString() : written.error;
    }
    const auto [folderBytes, nameBytes] = split(raw);
    QString error;
    const std::optional<QString> folder = folderPath(folderBytes, linkFolder, error);
    if (!folder)
        return error;
    // Written whole under a readable name beside it, then renamed to the bytes given: the name is
    // never left half-written, and a failed write leaves it as it was.
    const QString standIn = QDir(*folder).filePath(
        QStringLiteral(".riradurid-%1-%2.part").arg(::getpid()).arg(qHash(nameBytes)));
    const FileWriteResult written = WriteFileDurably(standIn, bytes);
    if (!written.ok)
        return written.error;
    const QByteArray from = QFile::encodeName(standIn);
    if (std::rename(from.constData(), raw.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(standIn);
        return why;
    }
    const FileWriteResult synced = SyncFolder(*folder);
    return synced.ok ? QString() : synced.error;
}

} // namespace rira
