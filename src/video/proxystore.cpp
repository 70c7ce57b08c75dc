#include "proxystore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/time.h>

#include <algorithm>
#include <vector>

namespace rira {

namespace {
    const QString kSuffix = QStringLiteral(".rproxy");
}

ProxyStore::ProxyStore(QString folder, std::int64_t capBytes)
    : m_folder(std::move(folder))
    , m_cap(capBytes)
{
}

QString ProxyStore::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("proxies"));
}

QString ProxyStore::pathFor(const SourceIdentity& source) const
{
    return QDir(m_folder).filePath(source.key() + kSuffix);
}

void ProxyStore::touch(const QString& path)
{
    // The modification time records the last use (the file's contents never change).
    const QByteArray native = QFile::encodeName(path);
    utimes(native.constData(), nullptr);
}

std::int64_t ProxyStore::usedBytes() const
{
    std::int64_t total = 0;
    for (const QFileInfo& f : QDir(m_folder).entryInfoList({ QStringLiteral("*") + kSuffix }, QDir::Files))
        total += f.size();
    return total;
}

bool ProxyStore::evictToCap(const QString& keep) const
{
    QFileInfoList files = QDir(m_folder).entryInfoList({ QStringLiteral("*") + kSuffix }, QDir::Files, QDir::Time | QDir::Reversed);
    std::int64_t total = 0;
    for (const QFileInfo& f : files)
        total += f.size();
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    for (const QFileInfo& f : files) { // oldest first
        if (total <= m_cap)
            break;
        if (f.absoluteFilePath() == kept)
            continue;
        if (QFile::remove(f.absoluteFilePath()))
            total -= f.size();
    }
    return total <= m_cap;
}

} // namespace rira
