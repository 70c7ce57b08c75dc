// Runs a FrameCache on its own thread: answers the newest request only and sends each picture
// back by queued signal.
#pragma once

#include "framecache.h"

#include <QObject>

#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<const rira::Frame>)

namespace rira {

class DecodeWorker : public QObject {
    Q_OBJECT
public:
    explicit DecodeWorker(std::shared_ptr<std::atomic<quint64>> latest);

    // Both run on the worker's thread (queued calls).
    void setCache(std::shared_ptr<FrameCache> cache);
    void decode(quint64 id, std::int32_t frame, int width, int height, FrameCache::Access access);

signals:
    void decoded(quint64 id, std::shared_ptr<const rira::Frame> frame);
    void failed(quint64 id, QString message);

private:
    std::shared_ptr<std::atomic<quint64>> m_latest;
    std::shared_ptr<FrameCache> m_cache;
};

} // namespace rira
