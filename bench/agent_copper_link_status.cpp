// The copper family's LINK GET-STATUS with the copper PHY current, on the
// Halvik board's second port, against the MAC register read that RMAC makes
// on the same adapter in the same run: what the MAC and copper PHY keys
// cost, most of it the Halvik PHY's registers and mailbox reached through
// hand-made MDIO frames on the MAC's MDIO registers. x_reference is
// GET-STATUS against one register read; mac_accesses counts the MAC
// register reads and writes of one GET-STATUS.
#include <list>
#include <string>

#include "adapter_quenwick.h"
#include "bench_support.h"
#include "function_table.h"
#include "sim/core/simulation.h"
#include "sim/halvik/copper_board_topology.h"
#include "zel_adapter.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

long g_macAccesses = 0;
ZEL_SLOT_FUNCTION g_read = nullptr, g_write = nullptr;

STATUS_CODE CountedRead(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    g_macAccesses++;
    return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32 *)>(g_read)(handle, offset, value);
}

STATUS_CODE CountedWrite(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    g_macAccesses++;
    return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32)>(g_write)(handle, offset, value);
}

struct CopperPort {
    CopperPort()
    {
        std::string error;
        if (!zkt::sim::InstallTopology(zkt::sim::CopperBoardTopology(true), "copper board", &error))
            return;
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        status = ZelInitializeOsEx(options);
        DEVICE_LOCATION location = {};
        location.Segment = 5;
        location.Bus = 1;
        location.DeviceFunction = 1 << 5; // device 0, function 1
        if (status == ZEL_SUCCESS)
            status = ZelGetDeviceInformation(location, &record);
        if (status == ZEL_SUCCESS)
            adapter = new Adapter_Quenwick(2, &record, CZKTAdapter::kInitDefault);
        if (adapter) {
            ZEL_SLOT_FUNCTION *slots = _ZelHandleToStructurePtr(adapter->Handle())->Functions.Slot;
            g_read = slots[ZEL_SLOT_ReadMacRegister32];
            g_write = slots[ZEL_SLOT_WriteMacRegister32];
            slots[ZEL_SLOT_ReadMacRegister32] = reinterpret_cast<ZEL_SLOT_FUNCTION>(CountedRead);
            slots[ZEL_SLOT_WriteMacRegister32] = reinterpret_cast<ZEL_SLOT_FUNCTION>(CountedWrite);
        }
    }
    ~CopperPort()
    {
        delete adapter;
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    bool Status(std::string &out)
    {
        std::list<std::string> words = {"PHY:YSKA"};
        return adapter->LinkGetStatus(words, out) == 0;
    }
    STATUS_CODE status = 0;
    ZEL_DEVICE record = {};
    Adapter_Quenwick *adapter = nullptr;
};

void BM_CopperLinkStatus(benchmark::State &state)
{
    CopperPort port;
    std::string out;
    if (!port.adapter || !port.Status(out) || out.find("\"LINK-UP\"") == std::string::npos) {
        state.SkipWithError("the copper port did not open or report");
        return;
    }
    for (auto _ : state) {
        port.Status(out);
        benchmark::DoNotOptimize(out);
    }
    const long calls = 200;
    g_macAccesses = 0;
    const double status = zkt::bench::NanosecondsPerCall([&](long) { port.Status(out); }, calls);
    const double accesses = static_cast<double>(g_macAccesses) / calls;
    const double read = zkt::bench::NanosecondsPerCall(
        [&](long) {
            u32 value = 0;
            port.adapter->ReadMac(8, &value);
            benchmark::DoNotOptimize(value);
        },
        20000);
    zkt::bench::ReportRatio(state, status, read);
    state.counters["status_per_s"] = 1e9 / status;
    state.counters["rmac_per_s"] = 1e9 / read;
    state.counters["mac_accesses"] = accesses;
}
BENCHMARK(BM_CopperLinkStatus)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
