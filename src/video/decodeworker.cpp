#include "decodeworker.h"

namespace rira {

DecodeWorker::DecodeWorker(std::shared_ptr<std::atomic<quint64>> latest)
    : m_latest(std::move(latest))
{
}

void DecodeWorker::setCache(std::shared_ptr<FrameCache> cache)
{
    m_cache = std::move(cache);
}

void DecodeWorker::decode(quint64 id, std::int32_t frame, int width, int height, FrameCache::Access access)
{
    if (id != m_latest->load() || !m_cache)
        return; // a newer request replaced this one
    m_cache->setOutputSize(width, height);
    FrameResult result = m_cache->getFrame(frame, access);
    if (result.frame)
        emit decoded(id, std::move(result.frame));
    else
        emit failed(id, result.error.message);
}

} // namespace rira
