#include "source/source_size_memo.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace nimbra::SourceSizeMemo {

namespace {

struct Memo {
    std::mutex lock;
    std::map<std::string, int64_t> sizes;
    std::vector<std::string> order; // least recently used first
};

Memo& memo()
{
    // Never destroyed: pool-thread callbacks may still use it while the process exits.
    static Memo* instance = new Memo;
    return *instance;
}

void touch(std::vector<std::string>& order, const std::string& key)
{
    auto it = std::find(order.begin(), order.end(), key);
    if (it != order.end())
        order.erase(it);
    order.push_back(key);
}

} // namespace

void remember(int64_t size, const std::string& url)
{
    if (size < 1)
        return;
    Memo& m = memo();
    std::lock_guard lock(m.lock);
    if (m.sizes.find(url) == m.sizes.end() && m.order.size() > 7) {
        m.sizes.erase(m.order.front());
        m.order.erase(m.order.begin());
    }
    m.sizes[url] = size;
    touch(m.order, url);
}

std::optional<int64_t> lookup(const std::string& url)
{
    Memo& m = memo();
    std::lock_guard lock(m.lock);
    auto it = m.sizes.find(url);
    if (it == m.sizes.end())
        return std::nullopt;
    touch(m.order, url);
    return it->second;
}

void removeAllForTesting()
{
    Memo& m = memo();
    std::lock_guard lock(m.lock);
    m.sizes.clear();
    m.order.clear();
}

} // namespace nimbra::SourceSizeMemo
