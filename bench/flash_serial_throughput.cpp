// Whole-flash read and write over the bit-banged serial lines of the
// simulated flash port (every bit a read-modify-write of the access register
// through the OS layer and the simulated driver), in bytes per second of
// wall time and of virtual time, beside what the chip itself allows: its
// read clock for reads, its page-program time for writes.
#include <vector>

#include "bench_support.h"
#include "sim/blocks/flash_port_model.h"
#include "sim/core/simulation.h"
#include "zel_adapter.h"
#include "zel_flash.h"

namespace {

using zkt::sim::FlashPortModel;

constexpr u32 kChipSize = 0x10000;
constexpr double kChipReadClockHz = 50e6; // the part's read clock
constexpr double kPageProgramSeconds = 0.0007;

const char *const kTopology = R"(function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
function 01:00.0
  ids 0x1e5a 0x0f19 0x1e5a 0x0001
  class 0x020000
  bar 0 mem32 128K
  model flash-port
  setting jedec 0xef4010
  setting size 64K
)";

// The OS layer on the flash host, and an open-adapter entry whose register
// slots reach BAR 0 and whose flash block names the serial lines.
struct SerialFlashHost {
    SerialFlashHost()
    {
        std::string error;
        if (!zkt::sim::InstallTopology(kTopology, "bench topology", &error))
            return;
        if (ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}) != ZEL_SUCCESS)
            return;
        zkt::sim::SimFunction *port = zkt::sim::Current()->Function("01:00.0");
        model = static_cast<FlashPortModel *>(port->model());
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        _ZelResetAdapterTable();
        if (_ZelFindAvailableAdapterStructure(&location, &adapter) != ZEL_SUCCESS)
            return;
        adapter->Validity = _ZelCountValidationMagicNumber(adapter);
        u32 length = 0x1000;
        if (ZelMmapAddress(&adapter->RegisterBase, port->BarAddress(0), &length) != ZEL_SUCCESS)
            return;
        adapter->RegisterBasePhysical = port->BarAddress(0);
        ZEL_SET_SLOT(&adapter->Functions, ReadMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 *value) {
            *value = ZelReadRegister32((u8 *)_ZelHandleToStructurePtr(h)->RegisterBase + offset);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(&adapter->Functions, WriteMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 value) {
            ZelWriteRegister32((u8 *)_ZelHandleToStructurePtr(h)->RegisterBase + offset, value);
            return ZEL_SUCCESS;
        });
        ZEL_FLASH_INFORMATION &flash = adapter->Flash;
        flash.BitBangControlRegister = FlashPortModel::kSplitControl;
        flash.BitBangClockMask = FlashPortModel::kSplitClock;
        flash.BitBangChipSelectMask = FlashPortModel::kSplitSelect;
        flash.BitBangDataRegister = FlashPortModel::kSplitData;
        flash.BitBangDataInMask = FlashPortModel::kSplitDataIn;
        flash.BitBangDataOutMask = FlashPortModel::kSplitDataOut;
        flash.BitBangDataOutShift = 7;
        ready = _ZelSerialGetFlashInformation(adapter) == ZEL_SUCCESS && flash.FlashChipSize == kChipSize;
    }
    ~SerialFlashHost()
    {
        if (adapter && adapter->RegisterBase)
            ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, 0x1000);
        if (adapter) {
            adapter->RegisterBase = nullptr;
            ZelReleaseAdapter(adapter);
        }
        _ZelResetAdapterTable();
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    u64 VirtualNow() const { return zkt::sim::Current()->clock.Peek(); }

    bool ready = false;
    ADAPTER_STRUCTURE *adapter = nullptr;
    FlashPortModel *model = nullptr;
};

void Report(benchmark::State &state, double wall_seconds, double virtual_seconds, double chip_rate, u64 bytes)
{
    const double wall_rate = wall_seconds > 0 ? (double)bytes / wall_seconds : 0;
    const double virtual_rate = virtual_seconds > 0 ? (double)bytes / virtual_seconds : 0;
    state.counters["bytes_per_second"] = wall_rate;
    state.counters["virtual_bytes_per_second"] = virtual_rate;
    state.counters["chip_bytes_per_second"] = chip_rate;
    state.counters["x_chip_rate"] = chip_rate > 0 ? wall_rate / chip_rate : 0;
}

template <typename Fn> void Measure(benchmark::State &state, SerialFlashHost &host, double chip_rate, Fn &&fn)
{
    u64 bytes = 0;
    double wall = 0;
    double virtual_time = 0;
    for (auto _ : state) {
        const u64 virtual_start = host.VirtualNow();
        const double seconds = zkt::bench::NanosecondsPerCall([&](long) { fn(); }, 1) / 1e9;
        wall += seconds;
        virtual_time += (double)(host.VirtualNow() - virtual_start) / 1e9;
        bytes += kChipSize;
    }
    Report(state, wall, virtual_time, chip_rate, bytes);
}

void BM_SerialWholeFlashRead(benchmark::State &state)
{
    SerialFlashHost host;
    if (!host.ready) {
        state.SkipWithError("the simulated flash port did not come up");
        return;
    }
    std::vector<u8> buffer(kChipSize);
    Measure(state, host, kChipReadClockHz / 8,
            [&] { benchmark::DoNotOptimize(ZelSerialReadFlashImage(host.adapter, kChipSize, buffer.data())); });
}
BENCHMARK(BM_SerialWholeFlashRead)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SerialWholeFlashWrite(benchmark::State &state)
{
    SerialFlashHost host;
    if (!host.ready) {
        state.SkipWithError("the simulated flash port did not come up");
        return;
    }
    std::vector<u8> image(kChipSize);
    for (u32 i = 0; i < kChipSize; i++)
        image[i] = (u8)(i * 7 + 3);
    Measure(state, host, ZEL_FLASH_PAGE_SIZE / kPageProgramSeconds, [&] {
        host.model->store().Erase(0, kChipSize); // erased as the writer expects it
        benchmark::DoNotOptimize(_ZelAtmelSerialFlashWriteImage(host.adapter, image.data(), kChipSize, 0, nullptr));
    });
}
BENCHMARK(BM_SerialWholeFlashWrite)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
