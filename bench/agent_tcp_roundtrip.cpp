// Round trips of a trivial command between one TCP client and the agent
// program on loopback, against a plain loopback echo of the same lines (the
// floor any TCP server has): command, "OK\r\n" back, next command.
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
#include <thread>
#include <vector>

#include "bench_support.h"

extern char **environ;

namespace {

const char kCommand[] = "SET A 5\r\n";
const char kAnswer[] = "OK\r\n";

int ConnectLoopback(int port) {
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

int ListenLoopback(int *port) {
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

// One command and its answer; false when the connection failed.
bool RoundTrip(int fd) {
    if (send(fd, kCommand, sizeof(kCommand) - 1, 0) != static_cast<ssize_t>(sizeof(kCommand) - 1)) return false;
    char reply[64];
    size_t got = 0;
    while (got < sizeof(kAnswer) - 1) {
        ssize_t n = recv(fd, reply + got, sizeof(reply) - got, 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The reference: a server that answers every line it reads with "OK\r\n".
double EchoNanosecondsPerRoundTrip(long calls) {
    int port = 0;
    int listener = ListenLoopback(&port);
    std::thread server([listener] {
        int fd = accept(listener, nullptr, nullptr);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        char line[256];
        while (recv(fd, line, sizeof(line), 0) > 0) send(fd, kAnswer, sizeof(kAnswer) - 1, 0);
        close(fd);
    });
    int client = ConnectLoopback(port);
    double ns = zkt::bench::NanosecondsPerCall([client](long) { RoundTrip(client); }, calls);
    close(client);
    server.join();
    close(listener);
    return ns;
}

// The agent program next to this benchmark's folder, on the simulated host,
// its console output thrown away.
class Agent {
public:
    explicit Agent(int port) {
        char self[PATH_MAX] = {};
        ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string path = std::string(self, n > 0 ? static_cast<size_t>(n) : 0);
        path = path.substr(0, path.rfind('/'));
        path = path.substr(0, path.rfind('/')) + "/bin/vexalink";
        std::vector<std::string> words{path, "/TCP:127.0.0.1", "/PORT:" + std::to_string(port)};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"ZKT_SIMULATION=default"};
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
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

int FreePort() {
    int port = 0;
    close(ListenLoopback(&port));
    return port;
}

void BM_AgentTcpRoundTrip(benchmark::State &state) {
    int port = FreePort();
    Agent agent(port);
    int client = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (agent.Started() && client < 0 && std::chrono::steady_clock::now() < deadline) client = ConnectLoopback(port);
    if (client < 0 || !RoundTrip(client)) {
        state.SkipWithError("the agent did not answer");
        return;
    }
    for (auto _ : state) {
        if (!RoundTrip(client)) {
            state.SkipWithError("the connection failed");
            break;
        }
    }
    const long calls = 20000;
    double measured = zkt::bench::NanosecondsPerCall([client](long) { RoundTrip(client); }, calls);
    close(client);
    double reference = EchoNanosecondsPerRoundTrip(calls);
    zkt::bench::ReportRatio(state, measured, reference);
    state.counters["commands_per_s"] = 1e9 / measured;
    state.counters["echo_per_s"] = 1e9 / reference;
}
BENCHMARK(BM_AgentTcpRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace
