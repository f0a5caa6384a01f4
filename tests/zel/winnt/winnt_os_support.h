// The host fixture of the access layer's shared tests in the Windows tree:
// the placeholder host, as the native tests have it, behind the Windows
// stand-in, so the same test bodies run through the Windows OS layer under
// wine.
#ifndef ZKT_TESTS_ZEL_WINNT_OS_SUPPORT_H
#define ZKT_TESTS_ZEL_WINNT_OS_SUPPORT_H

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../support/device_location.h"
#include "driver_request.h"
#include "sim/core/simulation.h"
#include "sim/windows/windows_standin.h"
#include "winnt_os.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace zkt::test {

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the tests ask of their host besides the simulation: its clock.
class WindowsVirtualHost {
public:
    explicit WindowsVirtualHost(zkt::sim::Simulation &simulation) : sim_(simulation) {}
    zkt::sim::VirtualClock &clock() { return sim_.clock; }

private:
    zkt::sim::Simulation &sim_;
};

class SimulatedOsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zkt::sim::UninstallWindows();
        zkt::sim::Simulation &simulation = zkt::sim::InstallPlaceholderHost();
        ASSERT_NE(zkt::sim::InstallWindowsOver(simulation), nullptr);
        host_ = std::make_unique<WindowsVirtualHost>(simulation);
    }
    void TearDown() override
    {
        ZelExitOs();
        host_.reset();
        zkt::sim::UninstallWindows();
    }
    zkt::sim::Simulation &sim() { return *zkt::sim::Current(); }
    // The Windows layer has no start options: it always connects to the
    // kernel driver (all the chosen tests start it so).
    STATUS_CODE Start(u8, u8, u8, std::string *output = nullptr)
    {
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = ZelInitializeOsEx();
        const std::string text = ::testing::internal::GetCapturedStdout();
        if (output)
            *output = text;
        return status;
    }
    static DEVICE_LOCATION Location(u8 bus, u8 device, u8 function, u8 segment = 0)
    {
        return zkt::test::DeviceAt(bus, device, function, segment);
    }

    std::unique_ptr<WindowsVirtualHost> host_;
};

} // namespace zkt::test

#endif
