// Round trips of GETSTATS (51 counter lines of the built-in host's gigabit
// port) between one TCP client and the agent program, against PUTS of one
// line of the same length in the same run: what the report's sends cost
// beside one send of the same bytes. x_reference is GETSTATS against PUTS.
#include <string>

#include "agent_bench_support.h"
#include "bench_support.h"

namespace {

// Sends the command and reads up to the answer's "OK" line, whatever its
// size.
bool Exchange(int fd, const std::string &command, size_t *bytes = nullptr)
{
    if (send(fd, command.data(), command.size(), 0) != static_cast<ssize_t>(command.size()))
        return false;
    std::string answer;
    char buffer[4096];
    while (answer.size() < 4 || answer.compare(answer.size() - 4, 4, "OK\r\n") != 0) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        answer.append(buffer, static_cast<size_t>(n));
    }
    if (bytes)
        *bytes = answer.size();
    return true;
}

void BM_AgentGetStatsRoundTrip(benchmark::State &state)
{
    const int port = zkt::bench::FreePort();
    zkt::bench::Agent agent(port, {"/ADAPTER:3"});
    const int client = agent.Connect(port);
    size_t bytes = 0;
    if (client < 0 || !Exchange(client, "GETSTATS\r\n", &bytes) || bytes < 51 * 20) {
        state.SkipWithError("the agent did not answer");
        return;
    }
    // One line of the report's length without its "OK" line and line end.
    const std::string line = "PUTS " + std::string(bytes - 6, 'X') + "\r\n";
    for (auto _ : state) {
        if (!Exchange(client, "GETSTATS\r\n")) {
            state.SkipWithError("the connection failed");
            break;
        }
    }
    const long calls = 3000;
    const double report =
        zkt::bench::NanosecondsPerCall([client](long) { Exchange(client, "GETSTATS\r\n"); }, calls);
    const double single = zkt::bench::NanosecondsPerCall([&](long) { Exchange(client, line); }, calls);
    close(client);
    zkt::bench::ReportRatio(state, report, single);
    state.counters["getstats_per_s"] = 1e9 / report;
    state.counters["puts_per_s"] = 1e9 / single;
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AgentGetStatsRoundTrip)->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
