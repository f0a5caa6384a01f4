// Round trips of a MAC register read (RMAC) between one TCP client and the
// agent program on the simulated host, against interpreter round trips to the
// same agent in the same run: SET (the agent-shell benchmark's command, "OK"
// only) and PUTS of a value line (the same answer shape as RMAC: a line, then
// "OK"). x_reference is RMAC against PUTS: what the adapter road adds.
#include "agent_bench_support.h"
#include "bench_support.h"

namespace {

const char kPlain[] = "SET A 5\r\n";
const char kRegisterRead[] = "RMAC 8\r\n";
const char kValueLine[] = "PUTS 00080008\r\n";

void BM_AgentRmacRoundTrip(benchmark::State &state) {
    const int port = zkt::bench::FreePort();
    // The built-in host's gigabit port is slot 3; start-up adds it.
    zkt::bench::Agent agent(port, {"/ADAPTER:3"});
    const int client = agent.Connect(port);
    if (client < 0 || !zkt::bench::RoundTrip(client, kRegisterRead)) {
        state.SkipWithError("the agent did not answer");
        return;
    }
    for (auto _ : state) {
        if (!zkt::bench::RoundTrip(client, kRegisterRead)) {
            state.SkipWithError("the connection failed");
            break;
        }
    }
    const long calls = 10000;
    const double plain =
        zkt::bench::NanosecondsPerCall([client](long) { zkt::bench::RoundTrip(client, kPlain); }, calls);
    const double line =
        zkt::bench::NanosecondsPerCall([client](long) { zkt::bench::RoundTrip(client, kValueLine); }, calls);
    const double read =
        zkt::bench::NanosecondsPerCall([client](long) { zkt::bench::RoundTrip(client, kRegisterRead); }, calls);
    close(client);
    zkt::bench::ReportRatio(state, read, line);
    state.counters["rmac_per_s"] = 1e9 / read;
    state.counters["puts_per_s"] = 1e9 / line;
    state.counters["set_per_s"] = 1e9 / plain;
    state.counters["x_set"] = read / plain;
    state.counters["added_us"] = (read - line) / 1000.0;
}
BENCHMARK(BM_AgentRmacRoundTrip)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace
