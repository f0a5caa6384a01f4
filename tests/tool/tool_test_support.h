// Fixtures of the diagnostics tool's tests: a simulated host with three
// gigabit adapters, the gigabit module wrapped so that a test can make an
// adapter fail to open, report a firmware mode, offer other link speeds or
// carry a bypass controller (over a control word of the test's own), a
// terminal that hands out scripted keys, and runs of the tool's main routine
// in a scratch folder with the screen output captured.
#ifndef ZKT_TESTS_TOOL_TOOL_TEST_SUPPORT_H
#define ZKT_TESTS_TOOL_TOOL_TEST_SUPPORT_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../support/slot_one_host.h"
#include "../zel/zel_test_support.h"
#include "function_table.h"
#include "module_table.h"
#include "os_driver.h"
#include "orvu.h"
#include "sim/core/simulation.h"
#include "sim/gigabit/gbe_model.h"
#include "tova_main.h"
#include "tova_runners.h"
#include "tova_state.h"
#include "zel_adapter.h"
#include "zel_bypass.h"
#include "zel_firmware_calls.h"
#include "zel_link_calls.h"

extern char **environ;

namespace zkt::test {

// Runs a program with its arguments (no shell) and gives back what it
// wrote on standard output and error, and its exit status.
inline int RunProgram(std::vector<std::string> words, std::string *output)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    char buffer[4096];
    ssize_t count;
    while ((count = read(ends[0], buffer, sizeof(buffer))) > 0)
        output->append(buffer, static_cast<size_t>(count));
    close(ends[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}


// The three gigabit ports of slot 1 (01:00.0 to 01:00.2).
inline std::string ThreeGigabitTopology()
{
    return HostWithSlotOne(zkt::sim::GigabitDefaultTopology(0));
}

// What a test changes in the gigabit adapter of one PCI function when it is
// opened.
struct Injection {
    STATUS_CODE open_failure = 0; // the open answers this instead
    bool report_firmware_mode = false;
    u32 firmware_mode = 0;
    bool bypass = false; // the six bypass operations over the function's control word
    bool other_capabilities = false;
    u32 capabilities = 0;
};

class GigabitInjections {
public:
    GigabitInjections()
    {
        injections().clear();
        control_words().clear();
        const MODULE_ENTRIES entries = {
            _ZelIsActiveModule0,
            _ZelGetValidityCodeModule0,
            _ZelModuleScanForVirtualDevicesModule0,
            _ZelIsAnvmSupportedByAdapterFamilyModule0,
            _ZelModuleGetDeviceInformationModule0,
            _ZelGetDeviceBrandingStringModule0FromVendorInfo,
            _ZelGetMacTypeFromPciModule0,
            _ZelIsSupportedDeviceModule0FromVendorInfo,
            _ZelIsSupportedDeviceModule0,
            _ZelGetDeviceBrandingStringModule0,
            Open,
        };
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, &entries, nullptr);
    }
    ~GigabitInjections() { _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, nullptr, nullptr); }
    GigabitInjections(const GigabitInjections &) = delete;
    GigabitInjections &operator=(const GigabitInjections &) = delete;

    // By PCI function number (the three ports are functions 0 to 2).
    static std::map<u32, Injection> &injections()
    {
        static std::map<u32, Injection> map;
        return map;
    }
    static std::map<u32, u32> &control_words()
    {
        static std::map<u32, u32> map;
        return map;
    }

private:
    static u32 FunctionOf(const DEVICE_LOCATION &location) { return location.DeviceFunction >> 5; }
    static u32 &ControlWord(ADAPTER_HANDLE handle)
    {
        return control_words()[FunctionOf(_ZelHandleToStructurePtr(handle)->Location)];
    }

    // The controller's fields: event n's action in bits (1,0), (5,4), (7,6),
    // (9,8), (11,10), (13,12); the watchdog's switch in bit 14 and its
    // time-out index in bits 18-16.
    static u32 EventShift(u32 event) { return event == 0 ? 0 : 2 + 2 * event; }

    static void FillBypass(ADAPTER_FUNCTION_TABLE *table)
    {
        ZEL_SET_SLOT(table, SetBypassMode, [](ADAPTER_HANDLE h, u32 event, u32 mode) -> STATUS_CODE {
            if (event > 5 || mode > 4)
                return 1;
            u32 &word = ControlWord(h);
            const u32 field = mode == ZEL_BYPASS_MODE_KEEP ? 0 : mode;
            word = (word & ~(3u << EventShift(event))) | field << EventShift(event);
            return 0;
        });
        ZEL_SET_SLOT(table, GetBypassMode, [](ADAPTER_HANDLE h, u32 event, u32 *mode) -> STATUS_CODE {
            const u32 field = (ControlWord(h) >> EventShift(event)) & 3;
            *mode = field == 0 && event != 0 ? ZEL_BYPASS_MODE_KEEP : field;
            return 0;
        });
        ZEL_SET_SLOT(table, EnableBypassWatchdogTimer, [](ADAPTER_HANDLE h, u8 enable) -> STATUS_CODE {
            u32 &word = ControlWord(h);
            word = enable == 1 ? word | 1u << 14 : word & ~(1u << 14);
            return 0;
        });
        ZEL_SET_SLOT(table, SetBypassWatchdogTimer, [](ADAPTER_HANDLE h, u32 index) -> STATUS_CODE {
            if (index > 7)
                return 1;
            u32 &word = ControlWord(h);
            word = (word & ~(7u << 16)) | index << 16;
            return 0;
        });
        ZEL_SET_SLOT(table, GetBypassWatchdogSettings, [](ADAPTER_HANDLE h, u8 *enabled, u32 *index) -> STATUS_CODE {
            *enabled = (ControlWord(h) >> 14) & 1;
            *index = (ControlWord(h) >> 16) & 7;
            return 0;
        });
        ZEL_SET_SLOT(table, ClearBypassLog, [](ADAPTER_HANDLE) -> STATUS_CODE { return 0; });
    }

    static STATUS_CODE Open(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags)
    {
        const auto found = injections().find(FunctionOf(location));
        const Injection injection = found == injections().end() ? Injection{} : found->second;
        if (injection.open_failure)
            return injection.open_failure;
        const STATUS_CODE status = _ZelInitializeAdapterModule0(location, device, handle, flags);
        if (status != 0)
            return status;
        ADAPTER_FUNCTION_TABLE *table = &_ZelHandleToStructurePtr(*handle)->Functions;
        if (injection.bypass)
            FillBypass(table);
        if (injection.report_firmware_mode) {
            ZEL_SET_SLOT(table, GetFirmwareRecoveryMode, [](ADAPTER_HANDLE h, u32 *mode) -> STATUS_CODE {
                *mode = injections()[FunctionOf(_ZelHandleToStructurePtr(h)->Location)].firmware_mode;
                return 0;
            });
        }
        if (injection.other_capabilities) {
            ZEL_SET_SLOT(table, GetLinkCapabilities, [](ADAPTER_HANDLE h, u32 *bits) -> STATUS_CODE {
                *bits = injections()[FunctionOf(_ZelHandleToStructurePtr(h)->Location)].capabilities;
                return 0;
            });
        }
        return 0;
    }
};

// A terminal whose output goes to standard output (captured by the tests) and
// whose keys come from a script.
class ScriptedKeys {
public:
    ScriptedKeys()
    {
        keys().clear();
        // A terminal as far as keys go; its modes are left alone.
        table_.IsTerminal = [](void *) -> u8 { return 1; };
        table_.SaveModes = [](void *) -> STATUS_CODE { return 0; };
        table_.SetRawModes = [](void *, u8) -> STATUS_CODE { return 0; };
        table_.RestoreModes = [](void *) -> STATUS_CODE { return 0; };
        table_.Write = [](void *, const char *bytes, u32 count) -> STATUS_CODE {
            fwrite(bytes, 1, count, stdout);
            return 0;
        };
        table_.Read = [](void *, u8 *buffer, u32 size) -> s32 {
            if (keys().empty() || size == 0)
                return 0;
            buffer[0] = static_cast<u8>(keys().front());
            keys().pop_front();
            return 1;
        };
        table_.WaitForInput = [](void *, u32) -> s32 { return keys().empty() ? -1 : 1; };
        table_.GetSize = [](void *, u16 *rows, u16 *columns) -> STATUS_CODE {
            *rows = 25;
            *columns = 80;
            return 0;
        };
        table_.Clear = [](void *) -> STATUS_CODE { return 0; };
        OrvuSetTerminal(&table_);
    }
    ~ScriptedKeys() { OrvuSetTerminal(nullptr); }
    // A key the next poll of the keyboard finds.
    static void Press(char key) { keys().push_back(key); }
    static std::deque<char> &keys()
    {
        static std::deque<char> queue;
        return queue;
    }

private:
    ORVU_TERMINAL table_ = {};
};

struct ToolRun {
    u32 code;
    std::string output;
};

class ToolFixture : public ::testing::Test {
protected:
    // The runner table is kept before a derived fixture's members script it.
    ToolFixture() : saved_runners_(std::begin(Global_TovaRunners), std::end(Global_TovaRunners)) {}

    void SetUp() override
    {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
        previous_dir_ = here;
        ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
    }
    void TearDown() override
    {
        std::copy(saved_runners_.begin(), saved_runners_.end(), Global_TovaRunners);
        StopHost();
        ASSERT_EQ(chdir(previous_dir_.c_str()), 0);
    }

    // Releases the adapters, ends the OS layer and removes the host (so a
    // test may start another one).
    void StopHost()
    {
        if (!started_)
            return;
        started_ = false;
        for (ADAPTER_HANDLE handle : Global_ZelAdapters) {
            if (handle)
                ZelReleaseAdapter(handle);
        }
        injections_.reset();
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
    }

    // Installs the host and starts the OS layer with the wrapped gigabit module.
    void StartHost(const std::string &topology = ThreeGigabitTopology())
    {
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        std::string error;
        ASSERT_NE(zkt::sim::InstallTopology(topology, "test", &error, scratch_.path().string()), nullptr) << error;
        started_ = true;
        _ZelOsSpecInitializeGlobalPointers();
        injections_ = std::make_unique<GigabitInjections>();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0u);
    }

    // Runs the tool's main routine with the words after the program name.
    ToolRun Run(const std::vector<std::string> &words)
    {
        std::vector<std::string> all = {"tova64e"};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<char *> argv;
        for (std::string &word : all)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        const u32 code = ZelMain(static_cast<int>(all.size()), argv.data());
        fflush(stdout);
        return ToolRun{code, ::testing::internal::GetCapturedStdout()};
    }

    std::string File(const std::string &name) const { return ReadFile(scratch_.file(name)); }
    bool Exists(const std::string &name) const { return std::filesystem::exists(scratch_.file(name)); }
    std::string Path(const std::string &name) const { return scratch_.file(name); }

    ScratchDir scratch_;
    ScriptedKeys keys_;

private:
    bool started_ = false;
    std::unique_ptr<GigabitInjections> injections_;
    std::vector<TOVA_RUNNER_ENTRY> saved_runners_;
    std::string previous_dir_;
};

// Counts how often a text occurs.
inline size_t Count(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

} // namespace zkt::test

#endif
