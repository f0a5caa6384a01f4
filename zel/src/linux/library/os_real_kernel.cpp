// The real kernel platform: system identification, the module system calls,
// "/proc/modules", "/proc/devices", device nodes and the kernel log.
#include <errno.h>
#include <fcntl.h>
#include <sys/klog.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "os_platform.h"
#include "os_process.h"

namespace zel::os {
namespace {

bool ReadLines(const char *path, std::vector<std::string> *lines)
{
    std::ifstream file(path);
    if (!file)
        return false;
    lines->clear();
    std::string line;
    while (std::getline(file, line))
        lines->push_back(line);
    return true;
}

class LinuxKernel final : public KernelPlatform {
public:
    bool Identify(SystemIdentity *identity) override
    {
        struct utsname name;
        if (uname(&name) != 0)
            return false;
        identity->release = name.release;
        identity->node = name.nodename;
        identity->machine = name.machine;
        return true;
    }

    unsigned RealUserId() override { return getuid(); }

    bool FileExists(const std::string &path) override
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    bool LoadedModules(std::vector<std::string> *lines) override { return ReadLines("/proc/modules", lines); }

    int InsertModule(const std::string &path) override
    {
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return errno;
        const long result = syscall(SYS_finit_module, descriptor, "", 0);
        const int error = result == 0 ? 0 : errno;
        close(descriptor);
        return error;
    }

    int ProbeModule(const std::string &name) override
    {
        // The system's module loader resolves the module's file and its
        // dependencies; it gets the name as a single argument.
        const int status = RunProgramQuietly("/sbin/modprobe", {"--", name});
        return status == 0 ? 0 : ENOENT;
    }

    int DeleteModule(const std::string &name, unsigned flags) override
    {
        return syscall(SYS_delete_module, name.c_str(), flags) == 0 ? 0 : errno;
    }

    bool CharacterDevices(std::vector<std::string> *lines) override { return ReadLines("/proc/devices", lines); }

    int MakeCharacterNode(const std::string &path, unsigned major, unsigned minor, unsigned mode) override
    {
        if (mknod(path.c_str(), S_IFCHR | (mode & 07777), makedev(major, minor)) != 0)
            return errno;
        // mknod applies the umask; the node gets exactly the asked permissions.
        return chmod(path.c_str(), mode & 07777) == 0 ? 0 : errno;
    }

    int RemoveFile(const std::string &path) override { return unlink(path.c_str()) == 0 ? 0 : errno; }

    bool KernelLog(std::string *text) override
    {
        const int size = klogctl(10 /* size of the log buffer */, nullptr, 0);
        if (size <= 0)
            return false;
        std::string buffer((size_t)size, '\0');
        const int read = klogctl(3 /* read all */, buffer.data(), size);
        if (read < 0)
            return false;
        buffer.resize((size_t)read);
        *text = std::move(buffer);
        return true;
    }
};

} // namespace

KernelPlatform &RealKernelPlatform()
{
    static LinuxKernel platform;
    return platform;
}

} // namespace zel::os
