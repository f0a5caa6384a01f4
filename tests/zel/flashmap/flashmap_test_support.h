// Fixture of the gigabit flash detection and access tests: the simulated host
// of flashmap.topology (one adapter for each way of reaching the flash) with
// the OS layer started and the module's own open behind ZelInitializeAdapter.
#ifndef ZKT_TESTS_ZEL_FLASHMAP_FLASHMAP_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_FLASHMAP_FLASHMAP_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../topology_test_support.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_variables.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/core/machine.h"
#include "sim/core/simulation.h"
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

class FlashMapTest : public TopologyHostTest {
protected:
    // Flash identified at open, the NVM and the shared code's set-up.
    static constexpr INIT_FLAGS kFlashFlags = KZQ6X_FLAG_FLASH | KZQ6X_FLAG_NVM;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartHost("tests/zel/flashmap/flashmap.topology"));
    }
    void TearDown() override
    {
        for (auto &[port, handle] : handles_)
            ZelReleaseAdapter(handle);
        handles_.clear();
        StopHost();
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
        model(port).eeprom().SetWord(word, value);
        model(port).FixNvmChecksum();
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

    std::map<Port, ADAPTER_HANDLE> handles_;
};

} // namespace zkt::test

#endif
