// Register scripts of 1024 and 8192 lines parsed and run on the simulated
// gigabit port: the longer script's time against the shorter one's, which
// stays near 8 as long as appending an operation does not walk the list.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "dorv.h"
#include "sim/core/simulation.h"
#include "zel_os.h"

namespace {

// The OS layer on the built-in host and the third gigabit port opened.
struct OpenPort {
    OpenPort()
    {
        zkt::sim::Install();
        status = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0, 2);
        if (status == ZEL_SUCCESS)
            status = DorvGenerateAdapterNode(&location, &node);
        if (status == ZEL_SUCCESS)
            status = DorvInitializeAdapter(0, &node);
    }
    ~OpenPort()
    {
        DorvReleaseAdapter(&node);
        ZelExitOs();
        zkt::sim::Uninstall();
    }
    STATUS_CODE status = 0;
    _ADAPTER_NODE node = {};
};

// A script of write/compare pairs on one register, in a file of this process.
std::string WriteScript(u32 lines)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dorv-bench-" + std::to_string(getpid()) + "-" + std::to_string(lines) + ".txt"))
                                 .string();
    std::ofstream out(path);
    for (u32 i = 0; i < lines; i += 2) {
        char pair[96];
        snprintf(pair, sizeof(pair), "write csr 0x5408 0x%x\ncompare csr 0x5408 0x%x mask 0xFFFF\n", i, i & 0xFFFF);
        out << pair;
    }
    return path;
}

void BM_RegisterScriptLength(benchmark::State &state)
{
    OpenPort port;
    if (port.status != ZEL_SUCCESS) {
        state.SkipWithError("the gigabit port did not open on the simulated host");
        return;
    }
    const std::string short_script = WriteScript(1024), long_script = WriteScript(8192);
    auto run = [&](const std::string &path) {
        if (DorvTestRegistersFromScriptFile(&port.node, path.c_str(), nullptr, nullptr, nullptr) != ZEL_SUCCESS)
            state.SkipWithError("the script failed");
    };
    for (auto _ : state)
        run(long_script);
    // The two lengths in turn, the best of each: the machine is shared.
    double measured = 0, reference = 0;
    for (int round = 0; round < 6; round++) {
        const double long_ns = zkt::bench::NanosecondsPerCall([&](long) { run(long_script); }, 1);
        const double short_ns = zkt::bench::NanosecondsPerCall([&](long) { run(short_script); }, 1);
        measured = round == 0 || long_ns < measured ? long_ns : measured;
        reference = round == 0 || short_ns < reference ? short_ns : reference;
    }
    zkt::bench::ReportRatio(state, measured, reference);
    std::remove(short_script.c_str());
    std::remove(long_script.c_str());
}
BENCHMARK(BM_RegisterScriptLength)->Iterations(2);

} // namespace
