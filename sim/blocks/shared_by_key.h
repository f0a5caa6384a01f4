// One object shared by every function of a simulated adapter: the first
// function asking for a key (its PCI segment, bus and device) creates it,
// the others get the same one while any of them holds it. The table keeps
// no trace of an object once its last holder let it go: keys carrying a
// host's clock are new with every host, so an entry left behind would make
// the table, and with it the heap, grow with each host built.
#ifndef ZKT_SIM_BLOCKS_SHARED_BY_KEY_H
#define ZKT_SIM_BLOCKS_SHARED_BY_KEY_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zkt::sim {

namespace detail {

template <typename T> struct SharedTable {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<T>> objects;
};

template <typename T> SharedTable<T> &TableOf()
{
    static SharedTable<T> table;
    return table;
}

} // namespace detail

template <typename T> std::shared_ptr<T> SharedByKey(const std::string &key)
{
    detail::SharedTable<T> &table = detail::TableOf<T>();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (auto entry = table.objects.begin(); entry != table.objects.end();)
        entry = entry->second.expired() ? table.objects.erase(entry) : std::next(entry);
    std::shared_ptr<T> object = table.objects[key].lock();
    if (!object) {
        // Not make_shared: a weak reference would keep the object's memory.
        object = std::shared_ptr<T>(new T());
        table.objects[key] = object;
    }
    return object;
}

// The entries of one type's table (live objects, and those let go since
// the last SharedByKey of the type), for tests.
template <typename T> size_t SharedByKeyEntries()
{
    detail::SharedTable<T> &table = detail::TableOf<T>();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.objects.size();
}

} // namespace zkt::sim

#endif
