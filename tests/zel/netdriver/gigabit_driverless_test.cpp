// The driverless road on the simulated host's gigabit port, bound to the
// simulated gigabit network driver as a topology "driver pyrk" line binds
// it: the access layer finds the driver and its interface, reads the
// driver's version, reads the port's EEPROM words through the driver and
// writes words back with the transaction codes of a transfer, and an
// exclusive open takes the port from the driver and its release gives it
// back. The family open here only claims the port: the OS layer's part of
// the open is the real one.
#include <gtest/gtest.h>

#include <vector>

#include "../linux/os_linux_support.h"
#include "device_context.h"
#include "module_table.h"
#include "netdriver.h"
#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/kzq6x.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

constexpr const char *kDriver = "pyrk";
constexpr const char *kPort = "01:00.2";

class GigabitDriverlessTest : public SimulatedOsTest {
protected:
    void SetUp() override
    {
        SimulatedOsTest::SetUp();
        Global_BaseDriverWriteTransaction = Global_BaseDriverReadTransaction = 0;
        ASSERT_TRUE(sim().netdrivers.Attach(kPort, kDriver));
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
        // The module's own entries, with an open that only claims the port.
        MODULE_ENTRIES entries = {};
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, nullptr, nullptr);
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, nullptr, &entries);
        entries.InitializeAdapter = [](DEVICE_LOCATION location, void *, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS) -> STATUS_CODE {
            if (!_ZelIsSupportedDeviceModule0(&location))
                return ZEL_WRONG_MODULE_FOR_DEVICE;
            ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
            u64 code = 0;
            _ZelGetMacTypeFromPciModule0(&location, &code);
            adapter->MacType = code;
            ZEL_SET_SLOT(&adapter->Functions, ReleaseAdapter, [](ADAPTER_HANDLE) { return ZEL_SUCCESS; });
            return ZEL_SUCCESS;
        };
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, &entries, nullptr);
    }
    void TearDown() override
    {
        for (ADAPTER_HANDLE handle : Global_ZelAdapters) {
            if (handle)
                ZelReleaseAdapter(handle);
        }
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, nullptr, nullptr);
        SimulatedOsTest::TearDown();
    }

    ADAPTER_HANDLE Open(INIT_FLAGS flags, STATUS_CODE *status)
    {
        ADAPTER_HANDLE handle = nullptr;
        *status = ZelInitializeAdapter(Location(1, 0, 2), nullptr, &handle, flags);
        return handle;
    }
    zkt::sim::GbeEeprom &Eeprom()
    {
        return static_cast<zkt::sim::GigabitModel *>(sim().Function(kPort)->model())->eeprom();
    }
    std::vector<zkt::sim::SimNvmRequest> &Log()
    {
        return sim().netdrivers.Nvm(sim().Function(kPort)->address()).log;
    }
    std::string BoundDriver() { return sim().Function(kPort)->os_driver(); }
    std::string Interface() { return sim().netdrivers.InterfaceOf(sim().Function(kPort)->address()); }
    static DEVICE_CONTEXT *Context(ADAPTER_HANDLE handle)
    {
        return static_cast<DEVICE_CONTEXT *>(_ZelHandleToStructurePtr(handle)->DeviceContext);
    }
};

TEST_F(GigabitDriverlessTest, TheGigabitPortsDriverServesItsEepromAndGivesThePortUpAndBack)
{
    const std::string interface_name = Interface();
    ASSERT_NE(interface_name, "");
    sim().netdrivers.Driver(kDriver)->version = "3.4.7-k";
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(ZEL_INIT_FORCE_DRIVERLESS, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    EXPECT_EQ(adapter->OsMode, ZEL_OS_MODE_DRIVERLESS);
    EXPECT_GT(adapter->BaseDriverDescriptor, 0);
    EXPECT_STREQ(Context(handle)->BaseDriverName, kDriver);
    EXPECT_EQ(Context(handle)->InterfaceName, interface_name);

    char version[32] = {};
    ASSERT_EQ(ZelGetBaseDriverVersion(handle, version, sizeof(version)), ZEL_SUCCESS);
    EXPECT_STREQ(version, "3.4.7-k");
    const DEVICE_LOCATION port = Location(1, 0, 2);
    ASSERT_EQ(ZelGetBaseDriverVersionByLocation(&port, version, sizeof(version)), ZEL_SUCCESS);
    EXPECT_STREQ(version, "3.4.7-k");

    // The words the port's EEPROM holds, each read as a request of its own
    // (code 0x300) at twice the word offset; the checksum words add up.
    u16 sum = 0;
    for (u32 word = 0; word < 0x40; word++) {
        u16 value = 0;
        ASSERT_EQ(_ZelBaseDriverReadEeprom16(handle, word, &value), ZEL_SUCCESS) << word;
        EXPECT_EQ(value, Eeprom().Word(word)) << word;
        sum = (u16)(sum + value);
    }
    EXPECT_EQ(sum, 0xBABA);
    ASSERT_EQ(Log().size(), 0x40u);
    EXPECT_EQ(Log()[0x2F].magic, (u32)adapter->DeviceId << 16 | 0x300);
    EXPECT_EQ(Log()[0x2F].offset, 0x5Eu);
    EXPECT_EQ(Log()[0x2F].length, 2u);

    // Two words written as one transfer: it starts (0x100) and ends (0x200).
    Log().clear();
    const u16 words[2] = {0x1234, 0xABCD};
    ASSERT_EQ(_ZelBaseDriverWriteEeprom16(handle, 0, 0x50, &words[0]), ZEL_SUCCESS);
    EXPECT_EQ(Global_BaseDriverWriteTransaction, 1);
    ASSERT_EQ(_ZelBaseDriverWriteEeprom16(handle, 2, 0x51, &words[1]), ZEL_SUCCESS);
    EXPECT_EQ(Global_BaseDriverWriteTransaction, 0);
    EXPECT_EQ(Eeprom().Word(0x50), 0x1234);
    EXPECT_EQ(Eeprom().Word(0x51), 0xABCD);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].command, ZEL_ETHTOOL_SET_EEPROM);
    EXPECT_EQ(Log()[0].magic & 0xF00, 0x100u);
    EXPECT_EQ(Log()[0].offset, 0xA0u);
    EXPECT_EQ(Log()[0].data, (std::vector<u8>{0x34, 0x12}));
    EXPECT_EQ(Log()[1].magic & 0xF00, 0x200u);
    u16 value = 0;
    ASSERT_EQ(_ZelBaseDriverReadEeprom16(handle, 0x51, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xABCD);
    // Past the EEPROM's end the driver refuses the request.
    EXPECT_EQ(_ZelBaseDriverReadEeprom16(handle, Eeprom().word_count(), &value), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(), kDriver) << "a driverless open leaves the driver alone";

    // An exclusive open (the OS layer started again: the driverless mode was
    // this run's) takes the port from the driver; the release gives it back.
    ZelExitOs();
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    handle = Open(ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(), "");
    EXPECT_EQ(Interface(), "");
    EXPECT_EQ(_ZelIsBaseDriverStopped(_ZelHandleToStructurePtr(handle)), 1);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(), kDriver);
    EXPECT_EQ(Interface(), interface_name) << "the interface comes back under its name";
}

} // namespace
} // namespace zkt::test
