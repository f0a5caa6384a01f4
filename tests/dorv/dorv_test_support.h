// Fixtures of the diagnostics-library and adapter-model tests: a simulated
// host (the built-in one or a topology text) with the OS layer started and
// the test module claiming the placeholder network functions.
#ifndef ZKT_TESTS_DORV_TEST_SUPPORT_H
#define ZKT_TESTS_DORV_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../support/slot_one_host.h"
#include "../support/device_location.h"
#include "../zel/adapter/test_module.h"
#include "../zel/zel_test_support.h"
#include "os_driver.h"
#include "sim/core/simulation.h"
#include "sim/gigabit/gbe_model.h"
#include "dorv.h"
#include "function_table.h"
#include "zel_adapter.h"
#include "zel_debug.h"

namespace zkt::test {

// Whether every slot of a node's test table is empty.
inline bool TestTableIsEmpty(const _ADAPTER_NODE &node)
{
    static const _DORV_TEST_TABLE empty = {};
    return std::memcmp(&node.TestTable, &empty, sizeof(empty)) == 0;
}

// The function table of a node's open adapter, for slots a test installs.
inline ADAPTER_FUNCTION_TABLE *FunctionsOf(_ADAPTER_NODE *node)
{
    return &_ZelHandleToStructurePtr(node->AdapterHandle)->Functions;
}

// A machine of the tests' own: a host bridge, a root port, a placeholder
// network function at 01:00.0 (the test module claims it) and the gigabit
// port at 01:00.2 with the settings given (lines "  setting <key> <value>").
inline std::string PortsTopology(const std::string &gigabit_settings = "")
{
    return HostWithSlotOne(R"(function 01:00.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  bar 0 mem64 128K
  model registers
  register 0 0x0000 self-clear 0x04000000 1ms
)") + zkt::sim::GigabitDefaultTopology(2) +
           gigabit_settings;
}

// The seed every test on the simulated host gives the packet generator.
constexpr u32 kTestRandomSeed = 7;

class SimulatedHostFixture : public ::testing::Test {
protected:
    // How often a line occurs in a log.
    static size_t Count(const std::string &log, const std::string &line)
    {
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            n++;
        return n;
    }
    // Installs the host (the built-in one for an empty text) and starts the
    // OS layer with the test module in the module table.
    void StartHost(const std::string &topology = "")
    {
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        ForgetDebugText();
        if (topology.empty()) {
            zkt::sim::InstallPlaceholderHost();
        } else {
            std::string error;
            ASSERT_NE(zkt::sim::InstallTopology(topology, "test", &error, scratch_.path().string()), nullptr) << error;
        }
        installed_ = true;
        _ZelOsSpecInitializeGlobalPointers();
        module_ = std::make_unique<TestModule>();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, ZEL_SUCCESS);
        // The library seeds its packet generator from the time of day when
        // nobody has: a test's frames (their sizes, their segments) would
        // then change from one second to the next, and a fault armed at the
        // N-th frame would meet a whole packet in one second and a segment in
        // the next. Every run of a test sends the same frames.
        DorvSeedRandomGenerator(kTestRandomSeed);
        // The time-stamp rate is measured once a process, by waiting on the
        // clock: done here, so that no test's measured time includes it.
        ZelGetTimeStampsPerMillisecond();
    }
    void TearDown() override
    {
        for (_ADAPTER_NODE *node : nodes_) {
            DorvReleaseAdapter(node);
            delete node;
        }
        nodes_.clear();
        ForgetDebugText();
        if (!installed_)
            return;
        for (ADAPTER_HANDLE handle : Global_ZelAdapters) {
            if (handle)
                ZelReleaseAdapter(handle);
        }
        module_.reset();
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
    }
    static u32 OpenCount()
    {
        u32 count = 0;
        for (ADAPTER_HANDLE handle : Global_ZelAdapters)
            count += handle ? 1 : 0;
        return count;
    }
    static DEVICE_LOCATION Location(u8 bus, u8 device, u8 function, u8 segment = 0)
    {
        return zkt::test::DeviceAt(bus, device, function, segment);
    }
    // Writes a file into the scratch folder (topologies name it relatively).
    std::string WriteScratchFile(const std::string &name, const std::string &text)
    {
        std::ofstream(scratch_.file(name)) << text;
        return scratch_.file(name);
    }

    // A node for the location, opened with the init flags (released at the
    // end of the test).
    _ADAPTER_NODE *OpenNode(const DEVICE_LOCATION &location, u32 init_flags = 0)
    {
        auto *node = new _ADAPTER_NODE{};
        nodes_.push_back(node);
        EXPECT_EQ(DorvGenerateAdapterNode(&location, node), ZEL_SUCCESS);
        EXPECT_EQ(DorvInitializeAdapter(init_flags, node), ZEL_SUCCESS);
        return node;
    }
    // The same with the family's table emptied: the library's generic roads,
    // as on a port whose family fills no slot.
    _ADAPTER_NODE *OpenBareNode(const DEVICE_LOCATION &location, u32 init_flags = 0)
    {
        _ADAPTER_NODE *node = OpenNode(location, init_flags);
        _DorvInitFuncPointersToNull(node);
        return node;
    }
    void ForgetDebugText()
    {
        debug_text_.clear();
        debug_read_ = 0;
    }
    // Appends a log line (text[start, end)) and its newline, without its
    // "<mask>:<time>: " prefix ("^[0-9a-f]{8}:[0-9]{5}: ").
    static void AppendUnprefixed(std::string &out, const std::string &text, size_t start, size_t end)
    {
        const auto digits = [&](size_t from, size_t count, bool hex) {
            for (size_t i = from; i < from + count; i++) {
                const char c = text[i];
                if (!(c >= '0' && c <= '9') && !(hex && c >= 'a' && c <= 'f'))
                    return false;
            }
            return true;
        };
        if (end - start >= 16 && digits(start, 8, true) && text[start + 8] == ':' && digits(start + 9, 5, false) &&
            text[start + 14] == ':' && text[start + 15] == ' ')
            start += 16;
        out.append(text, start, end - start);
        out += '\n';
    }
    static zkt::sim::VirtualClock &Clock() { return zkt::sim::Current()->clock; }
    // Virtual milliseconds since a clock reading.
    static u64 MsSince(u64 start_ns) { return (Clock().Peek() - start_ns) / 1000000; }
    // The debug lines printed so far (to the OS layer's log), without their
    // mask and time prefixes. While a host runs, its log only grows (it is
    // opened for appending), so the lines read before are kept and only what
    // came after them is read: a test that reads the log after every step no
    // longer reads and strips the whole log each time. A line not yet ended
    // is read again next time; a host started anew (whose log a test may have
    // removed) starts the reading anew.
    std::string DebugText()
    {
        const std::string path = scratch_.file("os.log");
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error || size < debug_read_)
            ForgetDebugText();
        std::ifstream in(path, std::ios::binary);
        in.seekg((std::streamoff)debug_read_);
        const std::string fresh((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t start = 0;
        for (size_t end = fresh.find('\n'); end != std::string::npos; end = fresh.find('\n', start)) {
            AppendUnprefixed(debug_text_, fresh, start, end);
            start = end + 1;
        }
        debug_read_ += start;
        std::string text = debug_text_;
        if (start != fresh.size())
            AppendUnprefixed(text, fresh, start, fresh.size());
        return text;
    }

    // Runs a test with the test, error and parameter lines on (or the
    // mask's); the lines this run printed.
    template <typename F> std::string Logged(F run, u32 mask = 0xB00000)
    {
        ZelEnableDebugPrint(mask);
        const size_t before = DebugText().size();
        run();
        return DebugText().substr(before);
    }

    ScratchDir scratch_;
    std::vector<_ADAPTER_NODE *> nodes_;
    // The log's lines read so far (stripped) and the bytes they took.
    std::string debug_text_;
    size_t debug_read_ = 0;
    std::unique_ptr<TestModule> module_;
    bool installed_ = false;
};

} // namespace zkt::test

#endif
