// One combined retimer register read (RCI2C) from the agent over TCP on the
// simulated 40-gigabit port, with the family's MAC register accesses going
// over the admin queue (the state after ADD: every line change of the
// software-driven I2C bus is a read and a write, two admin commands) against
// the direct register path (ADMINQ OFF), in the same run. x_reference is the
// admin-queue path against the direct one.
#include <stdlib.h>

#include <fstream>

#include "agent_bench_support.h"
#include "bench_support.h"
#include "sim/brenmoor/brenmoor_model.h"

namespace {

const char kRead[] = "RCI2C 0xA0 0\r\n";
// I2C port 0 serves every Ethernet port; the other ports serve none.
const char *const kSelect[] = {"WMAC 0x881C0 0x1E\r\n", "WMAC 0x881C4 0\r\n", "WMAC 0x881C8 0\r\n",
                               "WMAC 0x881CC 0\r\n"};

void BM_AgentRetimerRegisterPaths(benchmark::State &state) {
    // The 40-gigabit host's second port is slot 2; start-up adds it.
    char topology[] = "/tmp/zkt-retimer-bench-XXXXXX";
    const int fd = mkstemp(topology);
    if (fd < 0) {
        state.SkipWithError("no topology file");
        return;
    }
    close(fd);
    std::ofstream(topology) << zkt::sim::BrenmoorDefaultTopology();
    const int port = zkt::bench::FreePort();
    zkt::bench::Agent agent(port, {"/ADAPTER:2"}, topology);
    const int client = agent.Connect(port);
    unlink(topology);
    bool ready = client >= 0;
    for (const char *line : kSelect)
        ready = ready && zkt::bench::RoundTrip(client, line);
    if (!ready || !zkt::bench::RoundTrip(client, kRead)) {
        state.SkipWithError("the agent did not answer");
        return;
    }
    for (auto _ : state) {
        if (!zkt::bench::RoundTrip(client, kRead)) {
            state.SkipWithError("the connection failed");
            break;
        }
    }
    const long calls = 50;
    const double admin =
        zkt::bench::NanosecondsPerCall([client](long) { zkt::bench::RoundTrip(client, kRead); }, calls);
    zkt::bench::RoundTrip(client, "ADMINQ OFF\r\n");
    const double direct =
        zkt::bench::NanosecondsPerCall([client](long) { zkt::bench::RoundTrip(client, kRead); }, calls);
    close(client);
    zkt::bench::ReportRatio(state, admin, direct);
    state.counters["admin_path_us"] = admin / 1000.0;
    state.counters["direct_path_us"] = direct / 1000.0;
}
BENCHMARK(BM_AgentRetimerRegisterPaths)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
