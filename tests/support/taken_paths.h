// The temporary files a test process names through UniqueTempPath, removed
// when that process ends: the names carry the process's ID, and a file left
// behind would stand in the way of a later process that gets the same ID.
// A child the process forks shares the list but removes nothing.
#ifndef ZKT_TESTS_SUPPORT_TAKEN_PATHS_H
#define ZKT_TESTS_SUPPORT_TAKEN_PATHS_H

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace zkt::test {

class TakenPaths {
public:
    // process_id: this process's ID as the OS gives it.
    explicit TakenPaths(long (*process_id)()) : process_id_(process_id), owner_(process_id()) {}
    ~TakenPaths() { RemoveAll(process_id_()); }
    TakenPaths(const TakenPaths &) = delete;
    TakenPaths &operator=(const TakenPaths &) = delete;

    const std::string &Take(const std::string &path)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return *paths_.insert(path).first;
    }
    // Removes the files (or folders) taken, from the owning process only.
    void RemoveAll(long process)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (process != owner_)
            return;
        for (const std::string &path : paths_) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        paths_.clear();
    }

private:
    long (*process_id_)();
    long owner_;
    std::mutex lock_;
    std::set<std::string> paths_;
};

}  // namespace zkt::test

#endif
