// The fixture of the FreeBSD layer's tests: the built-in simulated host behind
// the FreeBSD stand-in, the layer's state cleared before and after each test,
// and its log file in a scratch place.
#ifndef ZKT_TESTS_ZEL_FREEBSD_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_FREEBSD_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "../../support/device_location.h"
#include "driver_request.h"
#include "freebsd_host.h"
#include "freebsd_os.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"
#include "os_driver.h"
#include "pci_os_road.h"
#include "sim/freebsd/freebsd_standin.h"
#include "tests/support/test_paths.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace zkt::test {

class FreeBsdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scratch log is named by the process id, which an earlier run
        // may have had: a file it left would stand before this test's lines.
        zel::freebsd::Settings().log_file = UniqueTempPath("ovkfreebsd.log");
        std::remove(zel::freebsd::Settings().log_file.c_str());
        std::string error;
        host_ = zkt::sim::InstallFreeBsd(&error);
        ASSERT_NE(host_, nullptr) << error;
        memset(&Global_OsVariables, 0, sizeof(Global_OsVariables));
    }

    void TearDown() override
    {
        memset(&Global_OsVariables, 0, sizeof(Global_OsVariables));
        ZelEnableMapMemoryToUserSpace();
        zkt::sim::UninstallFreeBsd();
    }

    zkt::sim::FreeBsdStandIn &host() { return *host_; }
    // Replaces the installed machine with one from a topology text.
    void Reinstall(const std::string &topology)
    {
        zkt::sim::UninstallFreeBsd();
        std::string error;
        host_ = zkt::sim::InstallFreeBsdTopology(topology, &error);
        ASSERT_NE(host_, nullptr) << error;
    }
    zkt::sim::Simulation &sim() { return *zkt::sim::Current(); }

    // Starts the layer with the flags; the captured standard output to *said.
    STATUS_CODE Start(u32 flags, std::string *said = nullptr)
    {
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = ZelInitializeOsEx(flags);
        const std::string output = ::testing::internal::GetCapturedStdout();
        if (said)
            *said = output;
        return status;
    }

    // Starts in kernel-driver mode with the module installed.
    void StartWithDriver()
    {
        ASSERT_EQ(Start(0), ZEL_SUCCESS);
        ASSERT_TRUE(ZelIsZktDriverConnected());
    }

    static DEVICE_LOCATION Location(u8 bus, u8 device, u8 function, u8 segment = 0)
    {
        DEVICE_LOCATION location = zkt::test::DeviceAt(bus, device, function, segment);
        location.Tag = ZEL_LOCATION_TAG;
        return location;
    }

private:
    zkt::sim::FreeBsdStandIn *host_ = nullptr;
};

} // namespace zkt::test

#endif
