// Fixture of the gigabit flash detection and access tests: the simulated host
// of flashmap.topology (one adapter for each way of reaching the flash) with
// the OS layer started and the module's own open behind ZelInitializeAdapter.
#ifndef ZKT_TESTS_ZEL_FLASHMAP_FLASHMAP_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_FLASHMAP_FLASHMAP_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../zel_test_support.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_variables.h"
#include "sim/gbe_model.h"
#include "sim/machine.h"
#include "sim/simulation.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/kzq6x_flash.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_pci.h"

namespace zkt::test {

constexpr u64 kMillisecond = 1000000ull;
constexpr u64 kSecond = 1000 * kMillisecond;

// The ports of flashmap.topology.
enum class Port { Zv15, Zv20, Jq80, Jq40, Jq63, Zv11, Zv14, Zv13, Chipset, Zq66, Zv13Writable };

inline DEVICE_LOCATION LocationOf(Port port)
{
    DEVICE_LOCATION location = {};
    location.Bus = 1;
    const u8 index = (u8)port;
    location.DeviceFunction = index < 7 ? ZEL_LOCATION_DEVICE_FUNCTION(0, index) : ZEL_LOCATION_DEVICE_FUNCTION(1, index - 7);
    return location;
}

inline const char *AddressOf(Port port)
{
    static const char *const kAddresses[] = {"01:00.0", "01:00.1", "01:00.2", "01:00.3", "01:00.4", "01:00.5",
                                             "01:00.6", "01:01.0", "01:01.1", "01:01.2", "01:01.3"};
    return kAddresses[(int)port];
}

class FlashMapTest : public ::testing::Test {
protected:
    // Flash identified at open, the NVM and the shared code's set-up.
    static constexpr INIT_FLAGS kFlashFlags = KZQ6X_FLAG_FLASH | KZQ6X_FLAG_NVM;

    void SetUp() override
    {
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        std::string error;
        sim_ = zkt::sim::InstallTopologyFile(std::string(ZKT_SOURCE_DIR) + "/tests/zel/flashmap/flashmap.topology",
                                             &error);
        ASSERT_NE(sim_, nullptr) << error;
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, ZEL_SUCCESS);
    }
    void TearDown() override
    {
        for (auto &[port, handle] : handles_)
            ZelReleaseAdapter(handle);
        handles_.clear();
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        if (sim_)
            zkt::sim::Uninstall();
    }

    zkt::sim::GigabitModel &model(Port port)
    {
        return *static_cast<zkt::sim::GigabitModel *>(sim_->Function(AddressOf(port))->model());
    }
    zkt::sim::GbeFlash &flash(Port port) { return model(port).mac_flash(); }
    zkt::sim::RegisterFile &regs(Port port) { return model(port).registers(); }
    u64 Now() { return sim_->clock.Peek(); }

    STATUS_CODE Open(Port port, INIT_FLAGS flags = kFlashFlags)
    {
        ADAPTER_HANDLE handle = nullptr;
        const STATUS_CODE status = ZelInitializeAdapter(LocationOf(port), nullptr, &handle, flags);
        if (status == ZEL_SUCCESS)
            handles_[port] = handle;
        return status;
    }
    void Release(Port port)
    {
        ZelReleaseAdapter(handles_.at(port));
        handles_.erase(port);
    }
    ADAPTER_HANDLE handle(Port port) { return handles_.at(port); }
    ADAPTER_STRUCTURE &adapter(Port port) { return *_ZelHandleToStructurePtr(handles_.at(port)); }
    ZEL_FLASH_INFORMATION &block(Port port) { return adapter(port).Flash; }

    // Sets an EEPROM word of a port before it opens and keeps the checksum.
    void SetEepromWord(Port port, u32 word, u16 value)
    {
        zkt::sim::GbeEeprom &eeprom = model(port).eeprom();
        eeprom.SetWord(word, value);
        u16 sum = 0;
        for (u32 i = 0; i < 0x3F; i++)
            sum = (u16)(sum + eeprom.Word(i));
        eeprom.SetWord(0x3F, (u16)(0xBABA - sum));
    }
    // Fills the chip with a pattern that tells every byte apart.
    static u8 Pattern(u32 offset) { return (u8)(offset * 7 + (offset >> 8) * 13 + 1); }
    void FillPattern(Port port)
    {
        zkt::sim::FlashStore &store = flash(port).store();
        for (u32 i = 0; i < store.size(); i++)
            store.Poke(i, Pattern(i));
    }
    u32 MappingsInUse()
    {
        u32 count = 0;
        for (const MAPPING_ENTRY &entry : Global_OsVariables.Mappings)
            count += entry.InUse ? 1 : 0;
        return count;
    }

    ScratchDir scratch_;
    zkt::sim::Simulation *sim_ = nullptr;
    std::map<Port, ADAPTER_HANDLE> handles_;
};

} // namespace zkt::test

#endif
