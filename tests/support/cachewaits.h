#pragma once

// What the app's cache holds, read the way the app reads it: the cache
// answers in the order it is asked and written to, so its answer comes
// after every earlier write.

#include "core/trkcache.h"

#include <QTest>

#include <memory>
#include <optional>

namespace qh::test {

// What the cache answers for `key` now (from its memory tier, or from disk
// when it has no copy); nothing when it did not answer in time. An answer
// that comes after this gave up lands in shared state.
inline std::optional<QByteArray> cachedData(const QString &key, int timeoutMs = 15000)
{
    auto answer = std::make_shared<std::optional<QByteArray>>();
    TRKCache::sharedCache()->dataForKey(key, [answer](const QByteArray &data, const QString &) { *answer = data; });
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, timeoutMs))
        return std::nullopt;
    return *answer;
}

// What the next start of the app reads from disk under `key`: the memory
// tier keeps what this run read before, and writes never change it.
inline std::optional<QByteArray> storedData(const QString &key, int timeoutMs = 15000)
{
    TRKCache::sharedCache()->removeMemoryCacheDataForKey(key);
    return cachedData(key, timeoutMs);
}

} // namespace qh::test
