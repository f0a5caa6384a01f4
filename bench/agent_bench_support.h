// Helpers of the agent benchmarks: loopback sockets, the agent program on the
// simulated host as a child process, and one command's round trip.
#ifndef ZKT_BENCH_AGENT_BENCH_SUPPORT_H
#define ZKT_BENCH_AGENT_BENCH_SUPPORT_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace zkt::bench {

inline int ConnectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

inline int ListenLoopback(int *port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    listen(fd, 1);
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

inline int FreePort() {
    int port = 0;
    close(ListenLoopback(&port));
    return port;
}

// Sends one command line and reads until the answer ends with suffix; false
// when the connection failed.
inline bool RoundTrip(int fd, const char *command, const char *suffix = "OK\r\n") {
    const size_t length = std::strlen(command);
    if (send(fd, command, length, 0) != static_cast<ssize_t>(length)) return false;
    const size_t suffixLength = std::strlen(suffix);
    char reply[512];
    size_t got = 0;
    while (got < suffixLength || std::memcmp(reply + got - suffixLength, suffix, suffixLength) != 0) {
        if (got == sizeof(reply)) got = 0;  // only the end of the answer matters
        ssize_t n = recv(fd, reply + got, sizeof(reply) - got, 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The agent program next to the benchmark's folder, on the simulated host,
// its console output thrown away.
class Agent {
public:
    // `simulation` is the value of ZKT_SIMULATION: "default" or a topology file.
    Agent(int port, const std::vector<std::string> &extra = {}, const std::string &simulation = "default") {
        char self[PATH_MAX] = {};
        ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string path = std::string(self, n > 0 ? static_cast<size_t>(n) : 0);
        path = path.substr(0, path.rfind('/'));
        path = path.substr(0, path.rfind('/')) + "/bin/vexalink";
        std::vector<std::string> words{path, "/TCP:127.0.0.1", "/PORT:" + std::to_string(port)};
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"ZKT_SIMULATION=" + simulation};
        for (char **e = environ; *e; e++) env.emplace_back(*e);
        std::vector<char *> envp;
        for (std::string &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Agent() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Agent(const Agent &) = delete;
    Agent &operator=(const Agent &) = delete;
    bool Started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // A client connected within 20 seconds, or -1.
    int Connect(int port) const {
        int client = -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Started() && client < 0 && std::chrono::steady_clock::now() < deadline) client = ConnectLoopback(port);
        return client;
    }

private:
    pid_t pid_ = -1;
};

} // namespace zkt::bench

#endif
