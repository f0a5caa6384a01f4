// The 8 MiB flash of a simulated 40-gigabit function read whole through the
// firmware's NVM read in 4 KiB pieces (2048 admin commands), against the same
// bytes read through the flash window in BAR 0 in the same run.
#include <vector>

#include "bench_support.h"
#include "sim/core/simulation.h"
#include "tests/zel/module5/brenmoor_topology.h"
#include "zel/adapters/module5/ulvo_adminq.h"
#include "zel/adapters/module5/ulvo_common.h"
#include "zel/adapters/module5/ulvo_eeprom.h"
#include "zel/adapters/module5/ulvo_glue.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"

namespace {

constexpr u32 kFlashBytes = 0x800000, kPiece = 4096;

// A first-generation function with an 8 MiB part shown in an 8 MiB window,
// opened with its shadow RAM, flash and tools queue.
struct MappedFlash {
    MappedFlash()
    {
        std::string error;
        if (!zkt::sim::InstallTopology(zkt::test::BrenmoorTopology("flash-size 8M\nflash-bar 0x1C8", 0x4E00), "bench",
                                       &error))
            return;
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        if (ZelInitializeOsEx(options) != ZEL_SUCCESS)
            return;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        if (ZelInitializeAdapter(location, nullptr, &handle, 0x60000000) != ZEL_SUCCESS)
            return;
        hw = _ZelUlvoHwFromHandle(handle);
        u32 size = 0;
        ok = hw && ZelGetFlashSize(handle, &size) == ZEL_SUCCESS && size == kFlashBytes;
    }
    ~MappedFlash()
    {
        if (handle)
            ZelReleaseAdapter(handle);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    bool ReadByCommands(u8 *buffer)
    {
        if (_ZelUlvoAcquireFlashOwnership(handle, 0) != ZEL_SUCCESS)
            return false;
        bool read = true;
        for (u32 offset = 0; read && offset < kFlashBytes; offset += kPiece)
            read = ulvo_aq_read_nvm(hw, 0, offset, kPiece, buffer + offset, offset + kPiece == kFlashBytes, nullptr) ==
                   ULVO_SUCCESS;
        _ZelUlvoReleaseFlashOwnership(handle);
        return read;
    }
    bool ReadByWindow(u8 *buffer)
    {
        u32 length = kFlashBytes;
        return ZelReadFlashImage(handle, buffer, &length, nullptr) == ZEL_SUCCESS;
    }
    ADAPTER_HANDLE handle = nullptr;
    hw_40g *hw = nullptr;
    bool ok = false;
};

void BM_BrenmoorFlashByAdminQueue(benchmark::State &state)
{
    MappedFlash flash;
    if (!flash.ok) {
        state.SkipWithError("the flash window was not mapped on the simulated host");
        return;
    }
    std::vector<u8> by_commands(kFlashBytes), by_window(kFlashBytes);
    bool read = true;
    for (auto _ : state)
        read = read && flash.ReadByCommands(by_commands.data());
    const double commands =
        zkt::bench::NanosecondsPerCall([&](long) { read = read && flash.ReadByCommands(by_commands.data()); }, 1);
    const double window =
        zkt::bench::NanosecondsPerCall([&](long) { read = read && flash.ReadByWindow(by_window.data()); }, 1);
    if (!read || by_commands != by_window) {
        state.SkipWithError("the two reads disagree");
        return;
    }
    zkt::bench::ReportRatio(state, commands, window);
    state.counters["window_mib_per_second"] = window > 0 ? 8e9 / window : 0;
}
BENCHMARK(BM_BrenmoorFlashByAdminQueue)->Iterations(1);

} // namespace
