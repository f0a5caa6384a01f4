// The installed host, and the host of the running system: on FreeBSD the
// system calls themselves; elsewhere a host without any of the devices.
#include "freebsd_host.h"

#include <errno.h>

#include <atomic>

#if defined(__FreeBSD__)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/sysctl.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "os_process.h"

extern char **environ;
#endif

namespace zel::freebsd {

#if defined(__FreeBSD__)
namespace {

class SystemHost final : public Host {
public:
    int Open(const char *path, int flags) override { return open(path, flags | O_CLOEXEC); }
    int Close(int descriptor) override { return close(descriptor); }
    int Ioctl(int descriptor, unsigned long request, void *record) override
    {
        return ioctl(descriptor, request, record);
    }
    void *Map(int descriptor, size_t length, off_t offset) override
    {
        void *address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, offset);
        return address == MAP_FAILED ? nullptr : address;
    }
    int Unmap(void *address, size_t length) override { return munmap(address, length); }
    long PageSize() override { return sysconf(_SC_PAGESIZE); }
    int DatagramSocket() override { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

    u8 Load8(const volatile void *address) override { return *(const volatile u8 *)address; }
    u16 Load16(const volatile void *address) override { return *(const volatile u16 *)address; }
    u32 Load32(const volatile void *address) override { return *(const volatile u32 *)address; }
    void Store8(volatile void *address, u8 value) override { *(volatile u8 *)address = value; }
    void Store16(volatile void *address, u16 value) override { *(volatile u16 *)address = value; }
    void Store32(volatile void *address, u32 value) override { *(volatile u32 *)address = value; }

    bool MachineType(std::string *type) override
    {
        struct utsname name;
        if (uname(&name) != 0)
            return false;
        *type = name.machine;
        return true;
    }
    unsigned RealUserId() override { return getuid(); }

    int Run(const std::vector<std::string> &argv, std::string *output) override
    {
        if (!output)
            return Spawn(argv, nullptr);
        return Spawn(argv, [output](const char *data, size_t length) { output->append(data, length); });
    }

    int RunFollowed(const std::vector<std::string> &argv,
                    const std::function<void(const std::string &line)> &on_line) override
    {
        std::string pending;
        const int status = Spawn(argv, [&pending, &on_line](const char *data, size_t length) {
            pending.append(data, length);
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                on_line(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        });
        if (!pending.empty())
            on_line(pending);
        return status;
    }

    bool Sysctl(const std::string &name, std::string *value) override
    {
        size_t length = 0;
        if (sysctlbyname(name.c_str(), nullptr, &length, nullptr, 0) != 0)
            return false;
        std::string text(length, '\0');
        if (sysctlbyname(name.c_str(), text.data(), &length, nullptr, 0) != 0)
            return false;
        text.resize(length);
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        *value = text;
        return true;
    }

    bool Now(bool monotonic, u64 *nanoseconds) override
    {
        struct timespec now;
        if (clock_gettime(monotonic ? CLOCK_MONOTONIC : CLOCK_REALTIME, &now) != 0)
            return false;
        *nanoseconds = (u64)now.tv_sec * 1000000000ull + (u64)now.tv_nsec;
        return true;
    }
    void Sleep(u64 microseconds) override
    {
        struct timespec wait = {(time_t)(microseconds / 1000000), (long)(microseconds % 1000000) * 1000};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }

    // The alarm signal is taken by a thread of its own with sigwait, so the
    // handler never runs in signal context.
    bool SetIntervalTimer(u64 first_us, u64 interval_us, std::function<void()> handler) override
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            handler_ = std::move(handler);
            if (!waiter_started_) {
                sigset_t alarm;
                sigemptyset(&alarm);
                sigaddset(&alarm, SIGALRM);
                pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
                std::thread([this, alarm] {
                    for (;;) {
                        int signal = 0;
                        if (sigwait(&alarm, &signal) != 0)
                            continue;
                        std::function<void()> call;
                        {
                            std::lock_guard<std::mutex> inner(mutex_);
                            call = handler_;
                        }
                        if (call)
                            call();
                    }
                }).detach();
                waiter_started_ = true;
            }
        }
        struct itimerval value;
        value.it_interval.tv_sec = (time_t)(interval_us / 1000000);
        value.it_interval.tv_usec = (suseconds_t)(interval_us % 1000000);
        value.it_value.tv_sec = (time_t)(first_us / 1000000);
        value.it_value.tv_usec = (suseconds_t)(first_us % 1000000);
        return setitimer(ITIMER_REAL, &value, nullptr) == 0;
    }

private:
    // Starts the program by absolute path, no shell; its standard output goes
    // to the sink (or nowhere), standard error nowhere. The exit status, or -1.
    int Spawn(const std::vector<std::string> &argv, const std::function<void(const char *, size_t)> &sink)
    {
        if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
            return -1;
        if (!sink)
            return zel::os::RunProgramQuietly(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        int pipe_ends[2] = {-1, -1};
        if (pipe(pipe_ends) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child;
        const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_ends[1]);
        if (spawned == 0) {
            char buffer[512];
            ssize_t got;
            while ((got = read(pipe_ends[0], buffer, sizeof(buffer))) > 0)
                sink(buffer, (size_t)got);
        }
        close(pipe_ends[0]);
        return spawned == 0 ? zel::os::WaitForExit(child) : -1;
    }

    std::mutex mutex_;
    std::function<void()> handler_;
    bool waiter_started_ = false;
};

} // namespace

Host &RealHost()
{
    static SystemHost host;
    return host;
}

#else

namespace {

// Off FreeBSD there is no system below the layer: no device file opens, no
// program runs and no timer arms. Tests install the simulated host instead.
class AbsentHost final : public Host {
public:
    int Open(const char *, int) override { return Fail(); }
    int Close(int) override { return Fail(); }
    int Ioctl(int, unsigned long, void *) override { return Fail(); }
    void *Map(int, size_t, off_t) override
    {
        errno = ENODEV;
        return nullptr;
    }
    int Unmap(void *, size_t) override { return Fail(); }
    long PageSize() override { return 4096; }
    int DatagramSocket() override { return Fail(); }
    u8 Load8(const volatile void *) override { return 0; }
    u16 Load16(const volatile void *) override { return 0; }
    u32 Load32(const volatile void *) override { return 0; }
    void Store8(volatile void *, u8) override {}
    void Store16(volatile void *, u16) override {}
    void Store32(volatile void *, u32) override {}
    bool MachineType(std::string *) override { return false; }
    unsigned RealUserId() override { return 65534; }
    int Run(const std::vector<std::string> &, std::string *) override { return -1; }
    int RunFollowed(const std::vector<std::string> &, const std::function<void(const std::string &)> &) override
    {
        return -1;
    }
    bool Sysctl(const std::string &, std::string *) override { return false; }
    bool Now(bool, u64 *) override { return false; }
    void Sleep(u64) override {}
    bool SetIntervalTimer(u64, u64, std::function<void()>) override { return false; }

private:
    static int Fail()
    {
        errno = ENODEV;
        return -1;
    }
};

} // namespace

Host &RealHost()
{
    static AbsentHost host;
    return host;
}

#endif

static std::atomic<Host *> g_host{nullptr};

Host &CurrentHost()
{
    Host *host = g_host.load(std::memory_order_acquire);
    return host ? *host : RealHost();
}

void SetHost(Host *host)
{
    g_host.store(host, std::memory_order_release);
}

} // namespace zel::freebsd
