// The DNL log capture's event thread at a poll interval of 0 on the built-in
// host's first 100-gigabit function, the firmware posting 10,000 log events
// per virtual second: processor time per captured event, against a bare
// loop of admin receive calls draining the same stream in the same run.
// x_reference near 1 means the capture costs little beyond the receive; an
// empty receive yields the processor rather than spinning.
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <list>
#include <string>
#include <thread>

#include "adapter_oskaland.h"
#include "bench_support.h"
#include "ozuk_bench_support.h"
#include "sim/core/simulation.h"
#include "sim/ozuk/ozuk_model.h"
#include "vtcl.h"
#include "zel_firmware_calls.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

constexpr long kEvents = 2000;
constexpr u64 kEventPeriodUs = 100; // 10,000 events per virtual second
constexpr u64 kClockReadStepNs = 5000;

double ProcessCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec * 1e9 + (double)now.tv_nsec;
}

struct CaptureHost {
    CaptureHost()
    {
        zkt::sim::Simulation &simulation = zkt::sim::Install();
        simulation.clock.SetReadStep(kClockReadStepNs);
        ZEL_OS_START_OPTIONS options = {0, 0, 0};
        status = ZelInitializeOsEx(options);
        interp = vtclCreateInterp();
        DEVICE_LOCATION location = zkt::bench::BuiltInOzukLocation();
        if (status == ZEL_SUCCESS)
            status = ZelGetDeviceInformation(location, &record);
        if (status == ZEL_SUCCESS)
            adapter = new Adapter_Oskaland(1, &record, 0x10000000);
        if (auto *function = simulation.Function(zkt::bench::kBuiltInOzukPort))
            model = static_cast<zkt::sim::OzukModel *>(function->model());
        if (model)
            model->fw_events().log_period_us = kEventPeriodUs;
    }
    ~CaptureHost()
    {
        delete adapter;
        vtclDeleteInterp(interp);
        interp = nullptr;
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    void Logging(bool on)
    {
        std::list<std::string> words = {"MODULE:DNL"};
        if (on)
            adapter->FwStartLog(words);
        else
            adapter->FwStopLog(words);
    }
    // Processor time per event of a capture of kEvents events into a file.
    double Capture()
    {
        const std::string path = (std::filesystem::temp_directory_path() / "dnl_capture_bench.bin").string();
        std::filesystem::remove(path);
        adapter->fwLogFileName = path;
        Logging(true);
        const double start = ProcessCpuNs();
        adapter->ThreadedFwEventStartStop(true, 0, "BIN");
        while (!std::filesystem::exists(path) ||
               std::filesystem::file_size(path) < (uintmax_t)(kEvents * model->fw_events().log_event_bytes))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        adapter->ThreadedFwEventStartStop(false, 0, "");
        const double spent = ProcessCpuNs() - start;
        Logging(false);
        std::filesystem::remove(path);
        return spent / kEvents;
    }
    // Processor time per event of a bare receive loop taking kEvents events.
    double Drain()
    {
        Logging(true);
        const double start = ProcessCpuNs();
        long taken = 0;
        while (taken < kEvents) {
            u8 desc[32] = {}, buffer[100] = {};
            s32 pending = 0;
            if (ZelReceiveAdminQCmd(adapter->adapterNode.AdapterHandle, desc, sizeof desc, buffer, sizeof buffer,
                                    &pending) == 0 &&
                (desc[2] | desc[3] << 8) == 0xFF09)
                taken++;
        }
        const double spent = ProcessCpuNs() - start;
        Logging(false);
        return spent / kEvents;
    }
    STATUS_CODE status = 0;
    ZEL_DEVICE record = {};
    Adapter_Oskaland *adapter = nullptr;
    zkt::sim::OzukModel *model = nullptr;
    vtclInterp *interp = nullptr;
};

void BM_DnlCapturePollZero(benchmark::State &state)
{
    CaptureHost host;
    if (!host.adapter || !host.model) {
        state.SkipWithError("the 100-gigabit function did not open");
        return;
    }
    double capture = 0, drain = 0;
    for (auto _ : state) {
        capture = host.Capture();
        drain = host.Drain();
    }
    zkt::bench::ReportRatio(state, capture, drain);
    state.counters["events"] = (double)kEvents;
}
BENCHMARK(BM_DnlCapturePollZero)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
