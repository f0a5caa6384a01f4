// Helpers of the FreeBSD OS network driver and adapter set-up tests: an
// adapter record that passes validation, functions bound to OS drivers, and
// the programs the stand-in saw.
#ifndef ZKT_TESTS_ZEL_FREEBSD_NETDRIVER_SUPPORT_H
#define ZKT_TESTS_ZEL_FREEBSD_NETDRIVER_SUPPORT_H

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "freebsd_adapter.h"
#include "freebsd_test_support.h"
#include "netdriver.h"

namespace zkt::test {

// How a function's OS driver leaves and comes back, by driver: ifconfig for
// most, devctl for the ones that leave by detach, also when the system names
// their interface otherwise (interface: the iface_name variable, or none).
struct StopStartCase {
    const char *driver;
    const char *interface;
    const char *down;
    const char *up;
};
inline const StopStartCase kStopStartCases[] = {
    {"pyrk", nullptr, "/sbin/ifconfig pyrk0 down", "/sbin/ifconfig pyrk0 up"},
    {"ozuk", nullptr, "/usr/sbin/devctl detach ozuk0", "/usr/sbin/devctl attach pci0:1:0:0"},
    {"ozuk", "lan7", "/usr/sbin/devctl detach lan7", "/usr/sbin/devctl attach pci0:1:0:0"},
};

class FreeBsdNetTest : public FreeBsdTest {
protected:
    void SetUp() override
    {
        FreeBsdTest::SetUp();
        Global_BaseDriverReadTransaction = 0;
        Global_BaseDriverWriteTransaction = 0;
    }

    void TearDown() override
    {
        if (adapter_) {
            free(adapter_->DeviceContext);
            adapter_->DeviceContext = nullptr;
        }
        FreeBsdTest::TearDown();
    }

    // Binds a function to an OS driver the simulated kernel has (or gets).
    void Bind(const std::string &address, const std::string &driver)
    {
        if (!sim().netdrivers.Driver(driver))
            sim().netdrivers.AddDriver(driver);
        ASSERT_TRUE(sim().netdrivers.Attach(address, driver));
    }
    // Binds 01:00.0 as a stop-and-start case has it.
    void Bind(const StopStartCase &c)
    {
        Bind("01:00.0", c.driver);
        const std::string variable = std::string("dev.") + c.driver + ".0.iface_name";
        if (c.interface)
            host().sysctl_values[variable] = c.interface;
        else
            host().sysctl_values.erase(variable);
    }

    // A zeroed adapter record that passes validation, at the location.
    ADAPTER_STRUCTURE *Adapter(const DEVICE_LOCATION &at, INIT_FLAGS flags = 0)
    {
        if (adapter_)
            free(adapter_->DeviceContext);
        adapter_ = std::make_unique<ADAPTER_STRUCTURE>();
        memset(adapter_.get(), 0, sizeof(ADAPTER_STRUCTURE));
        adapter_->Validity = _ZelCountValidationMagicNumber(adapter_.get());
        adapter_->Location = at;
        adapter_->InitFlags = flags;
        adapter_->BaseDriverDescriptor = -1;
        return adapter_.get();
    }

    // The record with an OS context naming the function's interface and a
    // request socket, as driverless set-up leaves it.
    ADAPTER_STRUCTURE *ConnectedAdapter(const DEVICE_LOCATION &at, u16 device_id = 0x10D3)
    {
        ADAPTER_STRUCTURE *adapter = Adapter(at);
        adapter->DeviceId = device_id;
        auto *context = (BSD_DEVICE_CONTEXT *)calloc(1, sizeof(BSD_DEVICE_CONTEXT));
        adapter->DeviceContext = context;
        EXPECT_EQ(_ZelOsSpecFindInterfaceNameAndNode(at, context->InterfaceName, context->DriverNode), ZEL_SUCCESS);
        EXPECT_EQ(_ZelConnectToBaseDriver(adapter), ZEL_SUCCESS);
        return adapter;
    }

    // The programs run since the last call, each joined by spaces.
    std::vector<std::string> ProgramsRun()
    {
        std::vector<std::string> joined;
        for (const std::vector<std::string> &argv : host().programs_run) {
            std::string line;
            for (const std::string &word : argv)
                line += (line.empty() ? "" : " ") + word;
            joined.push_back(line);
        }
        host().programs_run.clear();
        return joined;
    }

    static bool Ran(const std::vector<std::string> &programs, const std::string &line)
    {
        for (const std::string &program : programs) {
            if (program == line)
                return true;
        }
        return false;
    }

private:
    std::unique_ptr<ADAPTER_STRUCTURE> adapter_;
};

} // namespace zkt::test

#endif
