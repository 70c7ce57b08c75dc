// The folder that keeps proxies, one file per source named by its identity, within a size cap:
// when a new proxy needs room, the proxies used longest ago go first. A proxy larger than the
// whole cap is not kept at all.
#pragma once

#include "proxyfile.h"

#include <QString>

#include <cstdint>

namespace rira {

class ProxyStore {
public:
    static constexpr std::int64_t kDefaultCapBytes = std::int64_t(4) << 30;

    ProxyStore(QString folder, std::int64_t capBytes);
    // The user's cache folder for proxies.
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }
    std::int64_t capBytes() const { return m_cap; }

    // Where the proxy of `source` is (or would be) kept.
    QString pathFor(const SourceIdentity& source) const;
    // Marks the proxy at `path` as just used: it is evicted last.
    static void touch(const QString& path);
    // Removes proxies, the longest unused first (never `keep`), until the folder holds at most the
    // cap; false when `keep` alone is larger than the cap.
    bool evictToCap(const QString& keep = {}) const;
    // Bytes the proxies in the folder take.
    std::int64_t usedBytes() const;

    // Others may write where the cache lies (a shared home, a planted link), so the folder is
    // trusted only when it is the user's own and the files in it are opened without following
    // links.
    // Makes `folder` (and the folders above it) when missing, for the user alone (mode 0700), and
    // checks that it is a folder (not a link) owned by the user; "" when so, else why not.
    static QString makePrivateFolder(const QString& folder);
    // Whether `folder` exists as a folder (not a link) owned by the user.
    static bool isOwnFolder(const QString& folder);
    // Opens the file at `path` with open(2)'s `flags`, never through a link at that name; -1 on
    // failure (a link included). New files get mode 0600.
    static int openNoFollow(const QString& path, int flags);

private:
    QString m_folder;
    std::int64_t m_cap;
};

} // namespace rira
