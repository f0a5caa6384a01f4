// One object shared by every function of a simulated adapter: the first
// function asking for a key (its PCI segment, bus and device) creates it,
// the others get the same one while any of them holds it.
#ifndef ZKT_SIM_BLOCKS_SHARED_BY_KEY_H
#define ZKT_SIM_BLOCKS_SHARED_BY_KEY_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zkt::sim {

template <typename T> std::shared_ptr<T> SharedByKey(const std::string &key)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<T>> objects;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<T> object = objects[key].lock();
    if (!object) {
        object = std::make_shared<T>();
        objects[key] = object;
    }
    return object;
}

} // namespace zkt::sim

#endif
