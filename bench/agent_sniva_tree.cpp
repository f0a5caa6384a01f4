// SNIVA H on an adapter with fourteen structured-command children (system
// type 3: the tree is built, listed and destroyed on every call), through the
// interpreter in this process, against an RMAC register read of the same
// adapter through the same interpreter (x_reference), and against the RMAC
// round trip of a TCP client to the agent program in the same run (x_rmac_tcp).
#include "agent_bench_support.h"
#include "bench_support.h"

#include "adapter_list.h"
#include "io_controller.h"
#include "online_help.h"
#include "sim/core/simulation.h"
#include "vtcl.h"
#include "zel_os.h"

namespace {

// The agent's objects on the built-in simulated host, its gigabit port
// (slot 3) added and given the PHY types of system type 3; output goes
// nowhere.
struct InProcessAgent {
    InProcessAgent()
    {
        zkt::sim::Install();
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        started = ZelInitializeOsEx(options) == ZEL_SUCCESS;
        interp = vtclCreateInterp();
        onlineHelp = new COnlineHelp();
        adapterList = new AdapterList();
        vtclEval2(interp, "ADD 3", 1);
        ActiveAdapterNode *node = adapterList->FindAdapter(3);
        adapter = node ? node->adapter : nullptr;
        if (adapter) {
            adapter->internalPhyType = 4;  // Ondel
            adapter->externalPhyType = 6;  // with the OSML PHY
        }
    }
    ~InProcessAgent()
    {
        adapterList->RemoveAll();
        delete adapterList;
        adapterList = nullptr;
        delete onlineHelp;
        onlineHelp = nullptr;
        vtclDeleteInterp(interp);
        interp = nullptr;
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    bool started = false;
    CAdapter *adapter = nullptr;
};

double TcpRmacRoundTrip(long calls)
{
    const int port = zkt::bench::FreePort();
    zkt::bench::Agent agent(port, {"/ADAPTER:3"});
    const int client = agent.Connect(port);
    if (client < 0 || !zkt::bench::RoundTrip(client, "RMAC 8\r\n"))
        return 0;
    const double ns =
        zkt::bench::NanosecondsPerCall([client](long) { zkt::bench::RoundTrip(client, "RMAC 8\r\n"); }, calls);
    close(client);
    return ns;
}

void BM_AgentSnivaTreeHelp(benchmark::State &state)
{
    const double tcp = TcpRmacRoundTrip(5000);
    InProcessAgent agent;
    if (!agent.started || !agent.adapter || agent.adapter->getSystemType() != 3) {
        state.SkipWithError("the adapter of system type 3 could not be set up");
        return;
    }
    for (auto _ : state)
        vtclEval2(interp, "SNIVA H", 1);
    const long calls = 20000;
    const double sniva = zkt::bench::NanosecondsPerCall([](long) { vtclEval2(interp, "SNIVA H", 1); }, calls);
    const double rmac = zkt::bench::NanosecondsPerCall([](long) { vtclEval2(interp, "RMAC 8", 1); }, calls);
    zkt::bench::ReportRatio(state, sniva, rmac);
    state.counters["sniva_h_per_s"] = 1e9 / sniva;
    state.counters["rmac_tcp_us"] = tcp / 1000.0;
    state.counters["x_rmac_tcp"] = tcp > 0 ? sniva / tcp : 0;
}
BENCHMARK(BM_AgentSnivaTreeHelp)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace
