// Small fixtures shared by the access-layer tests: a scratch folder, a scoped
// environment variable, reading a file back, a virtual-clock host, a case of
// a table that fails one access of one register, and one failing read armed.
#ifndef ZKT_TESTS_ZEL_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_TEST_SUPPORT_H

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "os_settings.h"
#include "sim/core/faults.h"
#include "sim/core/simulation.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace zkt::test {

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zkt-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        if (const char *old = getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A virtual-clock host with debug printing at its start state; the OS
// layer's own log goes to a scratch file.
class VirtualHost {
public:
    VirtualHost() : sim_(zkt::sim::InstallPlaceholderHost())
    {
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
    }
    ~VirtualHost()
    {
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
    }
    zkt::sim::VirtualClock &clock() { return sim_.clock; }
    const ScratchDir &scratch() const { return scratch_; }
    std::string os_log() const { return ReadFile(scratch_.file("os.log")); }

private:
    ScratchDir scratch_;
    zkt::sim::Simulation &sim_;
};

// One case of a table of register faults: the register (as the module
// names it) and the access of it that fails.
struct RegisterFaultCase {
    const char *what;
    u32 reg;
    zkt::sim::Faults::Access access;
};

// A register fault armed on the access after the register's first `skip`
// accesses (the one a step makes where earlier steps reach it too).
struct RegisterFaultAfter {
    const char *what;
    u64 reg;
    zkt::sim::Faults::Access access;
    u32 skip;
};

// Arms the next read of a MAC register of BAR 0 to fail and gives back the
// status the access layer answers such a read with (learnt from one failed
// read first), for a check that a call answers the failure it met.
inline STATUS_CODE ArmFailedRegisterRead(zkt::sim::Faults &faults, ADAPTER_HANDLE handle, u32 reg)
{
    faults.FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read);
    u32 value = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, reg, &value);
    faults.FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read);
    return status;
}

} // namespace zkt::test

#endif
