// The real kernel device file system below the sysfs root setting, and the
// seam that lets a simulated one stand in its place.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "os_platform.h"
#include "os_settings.h"

namespace zel::os {
namespace {

std::string FullPath(const std::string &path)
{
    const std::string &root = Settings().sysfs_root;
    if (path.empty())
        return root;
    return root.empty() || root.back() == '/' ? root + path : root + "/" + path;
}

class RealFile final : public SysfsFile {
public:
    explicit RealFile(int descriptor) : descriptor_(descriptor) {}
    ~RealFile() override { close(descriptor_); }

    bool Size(u64 *size) override
    {
        struct stat info;
        if (fstat(descriptor_, &info) != 0 || info.st_size < 0)
            return false;
        *size = (u64)info.st_size;
        return true;
    }
    long ReadAt(u64 offset, void *buffer, size_t length) override
    {
        ssize_t done;
        do {
            done = pread(descriptor_, buffer, length, (off_t)offset);
        } while (done < 0 && errno == EINTR);
        return (long)done;
    }
    long WriteAt(u64 offset, const void *data, size_t length) override
    {
        ssize_t done;
        do {
            done = pwrite(descriptor_, data, length, (off_t)offset);
        } while (done < 0 && errno == EINTR);
        return (long)done;
    }

private:
    int descriptor_;
};

class RealSysfsTree final : public Sysfs {
public:
    bool List(const std::string &path, std::vector<std::string> *names) override
    {
        DIR *directory = opendir(FullPath(path).c_str());
        if (!directory)
            return false;
        names->clear();
        while (const dirent *entry = readdir(directory))
            names->emplace_back(entry->d_name);
        closedir(directory);
        return true;
    }
    std::unique_ptr<SysfsFile> Open(const std::string &path, bool write) override
    {
        // Never created: a missing file stays missing.
        const int descriptor = open(FullPath(path).c_str(), (write ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (descriptor < 0)
            return nullptr;
        return std::make_unique<RealFile>(descriptor);
    }
    bool Accessible(const std::string &path, bool write) override
    {
        return access(FullPath(path).c_str(), R_OK | (write ? W_OK : 0)) == 0;
    }
};

std::atomic<Sysfs *> g_sysfs{nullptr};

} // namespace

Sysfs &RealSysfs()
{
    static RealSysfsTree tree;
    return tree;
}

Sysfs &CurrentSysfs()
{
    Sysfs *sysfs = g_sysfs.load(std::memory_order_acquire);
    return sysfs ? *sysfs : RealSysfs();
}

void SetSysfs(Sysfs *sysfs)
{
    g_sysfs.store(sysfs, std::memory_order_release);
}

} // namespace zel::os
