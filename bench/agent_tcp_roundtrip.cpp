// Round trips of a trivial command between one TCP client and the agent
// program on loopback, against a plain loopback echo of the same lines (the
// floor any TCP server has): command, "OK\r\n" back, next command.
#include <thread>

#include "agent_bench_support.h"
#include "bench_support.h"

namespace {

using zkt::bench::ConnectLoopback;
using zkt::bench::ListenLoopback;

const char kCommand[] = "SET A 5\r\n";
const char kAnswer[] = "OK\r\n";

// One command and its answer; false when the connection failed.
bool RoundTrip(int fd) { return zkt::bench::RoundTrip(fd, kCommand, kAnswer); }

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

void BM_AgentTcpRoundTrip(benchmark::State &state) {
    int port = zkt::bench::FreePort();
    zkt::bench::Agent agent(port);
    int client = agent.Connect(port);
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
