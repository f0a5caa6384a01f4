// Ports joined by a cable name: a port plugs itself in under a name, finds
// the other port under the same name, and unplugs itself when it goes. One
// registry per kind of end: the 10-gigabit link's partners, and the frame
// ends of any family (sim/blocks/cable.h).
#ifndef ZKT_SIM_BLOCKS_CABLE_REGISTRY_H
#define ZKT_SIM_BLOCKS_CABLE_REGISTRY_H

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zkt::sim {

template <class Port> class CableRegistry {
public:
    // The registry of this kind of end. It is never destroyed: the running
    // simulation, a static made before it, unplugs its ports when it goes at
    // the program's exit, after the statics made later are gone.
    static CableRegistry &Instance()
    {
        static CableRegistry *registry = new CableRegistry;
        return *registry;
    }

    // Plugs the port in under the name (unplugging it from any other first).
    void Plug(Port *port, const std::string &name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Remove(port);
        cables_.emplace(name, port);
    }
    void Unplug(Port *port)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Remove(port);
    }
    // The first other port under the name that the filter (if any) accepts.
    Port *PeerOf(const Port *port, const std::string &name, const std::function<bool(Port *)> &usable = {})
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto range = cables_.equal_range(name);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second != port && (!usable || usable(it->second)))
                return it->second;
        }
        return nullptr;
    }

private:
    void Remove(Port *port)
    {
        for (auto it = cables_.begin(); it != cables_.end();)
            it = it->second == port ? cables_.erase(it) : std::next(it);
    }

    std::mutex mutex_;
    std::multimap<std::string, Port *> cables_;
};

} // namespace zkt::sim

#endif
