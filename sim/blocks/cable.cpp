// The registry of cables between simulated ports.
#include "sim/blocks/cable.h"

#include <map>
#include <mutex>

namespace zkt::sim {

namespace {

std::mutex &CableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::multimap<std::string, CableEnd *> &Cables()
{
    static std::multimap<std::string, CableEnd *> cables;
    return cables;
}

void EraseLocked(CableEnd *end)
{
    for (auto it = Cables().begin(); it != Cables().end();) {
        if (it->second == end)
            it = Cables().erase(it);
        else
            ++it;
    }
}

} // namespace

void PlugCable(CableEnd *end, const std::string &name)
{
    std::lock_guard<std::mutex> lock(CableMutex());
    EraseLocked(end);
    if (!name.empty() && name != "loopback")
        Cables().emplace(name, end);
}

void UnplugCable(CableEnd *end)
{
    std::lock_guard<std::mutex> lock(CableMutex());
    EraseLocked(end);
}

CableEnd *CablePeer(const CableEnd *end, const std::string &name)
{
    std::lock_guard<std::mutex> lock(CableMutex());
    auto range = Cables().equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != end)
            return it->second;
    }
    return nullptr;
}

} // namespace zkt::sim
