// Fixtures for the Linux OS layer's tests: the simulated host with the OS
// layer's state zeroed around each test, and a recording driver transport
// that captures the request records byte for byte.
#ifndef ZKT_TESTS_ZEL_LINUX_OS_LINUX_SUPPORT_H
#define ZKT_TESTS_ZEL_LINUX_OS_LINUX_SUPPORT_H

#if defined(_WIN32)
// The Windows tree runs a chosen set of the tests built on this fixture
// through the Windows OS layer (tests/windows/CMakeLists.txt).
#include "../winnt/winnt_os_support.h"
#else

#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <vector>

#include "../../support/device_location.h"

#include "../zel_test_support.h"
#include "driver_request.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_variables.h"
#include "sim/core/simulation.h"

namespace zkt::test {

// The built-in simulated host; the OS layer starts from zero and is zeroed
// again afterwards, so no descriptor outlives the simulation.
class SimulatedOsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_ = std::make_unique<VirtualHost>();
        _ZelOsSpecInitializeGlobalPointers();
    }
    void TearDown() override
    {
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        host_.reset();
    }
    zkt::sim::Simulation &sim() { return *zkt::sim::Current(); }
    // Starts the OS layer with the given options, silencing standard output.
    STATUS_CODE Start(u8 driverless_only, u8 fall_back, u8 keep_version, std::string *output = nullptr)
    {
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{driverless_only, fall_back, keep_version});
        const std::string text = ::testing::internal::GetCapturedStdout();
        if (output)
            *output = text;
        return status;
    }
    // A location record for a simulated function.
    static DEVICE_LOCATION Location(u8 bus, u8 device, u8 function, u8 segment = 0)
    {
        return zkt::test::DeviceAt(bus, device, function, segment);
    }

    std::unique_ptr<VirtualHost> host_;
};

// A driver transport that records every request record and lets the test
// answer it; the OS layer counts as connected on descriptor 7.
class RecordingTransport final : public zel::os::DriverTransport {
public:
    struct Sent {
        unsigned long group;
        std::vector<u8> record; // header and payload
    };

    RecordingTransport()
    {
        zel::os::SetDriverTransport(this);
        _ZelOsSpecInitializeGlobalPointers();
        Global_OsVariables.ZktDriverDescriptor = 7;
    }
    ~RecordingTransport() override
    {
        _ZelOsSpecInitializeGlobalPointers();
        zel::os::SetDriverTransport(nullptr);
    }

    int Open(const char *, int) override { return 7; }
    int Ioctl(int, unsigned long group, void *record) override
    {
        DRIVER_REQUEST &request = *(DRIVER_REQUEST *)record;
        const u8 *bytes = (const u8 *)record;
        const u32 size = request.PayloadSize < ZEL_DRIVER_PAYLOAD_SIZE ? request.PayloadSize : ZEL_DRIVER_PAYLOAD_SIZE;
        sent.push_back(Sent{group, std::vector<u8>(bytes, bytes + 16 + size)});
        if (answer)
            answer(request);
        return result;
    }
    int Close(int) override { return 0; }
    void *Map(int, size_t, off_t) override { return nullptr; }
    int Unmap(void *, size_t) override { return 0; }

    // Field of the last record's payload.
    template <typename T> T Field(u32 offset) const
    {
        T value;
        memcpy(&value, sent.back().record.data() + 16 + offset, sizeof(T));
        return value;
    }
    u64 Function() const
    {
        u64 function;
        memcpy(&function, sent.back().record.data(), 8);
        return function;
    }
    u32 PayloadSize() const
    {
        u32 size;
        memcpy(&size, sent.back().record.data() + 8, 4);
        return size;
    }

    std::vector<Sent> sent;
    std::function<void(DRIVER_REQUEST &)> answer;
    int result = 0;
};

} // namespace zkt::test

#endif // _WIN32

#endif
