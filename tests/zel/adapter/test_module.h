// A small family module for tests and benchmarks: put in the place of one
// module of the module table, it claims the simulated host's placeholder
// network functions, maps their first register window and fills a few slots
// of the function table with register access through the OS layer. Knobs let
// a test make its open fail, its validity code differ, its device check
// accept one more device or its PHY calls answer a PHY identifier, and count
// the device checks. With `loopback` on,
// the adapter also gets the in-process loopback and offload stages of
// test_module_loopback.h, a stand-in for 10-gigabit-only stages.
#ifndef ZKT_TESTS_ZEL_ADAPTER_TEST_MODULE_H
#define ZKT_TESTS_ZEL_ADAPTER_TEST_MODULE_H

#include <vector>

#include "module_table.h"
#include "test_module_loopback.h"
#include "sim/core/topology.h"
#include "zel_adapter.h"
#include "zel_pci.h"
#include "zel_phy_calls.h"

namespace zkt::test {

class TestModule {
public:
    static constexpr u16 kDeviceId = 0x0F01;
    static constexpr u32 kFamilyIndex = 1;
    static constexpr u32 kWindowSize = 0x1000;

    // What one opened adapter of the module keeps.
    struct Private {
        u32 number;
        std::vector<u8> led_states; // every LED toggle, in order
    };

    explicit TestModule(u32 number = ZEL_MODULE_PROGRAMMABLE)
    {
        number_ = number;
        open_failure = ZEL_SUCCESS;
        validity_offset = 0;
        loopback = false;
        LoopbackStages::ResetKnobs();
        opens = 0;
        releases = 0;
        support_checks = 0;
        also_claims = 0;
        phy_id = 0;
        const MODULE_ENTRIES entries = {
            [] { return (u8)1; },
            [] { return ZEL_MODULE_VALIDITY_CODE(number_) + validity_offset; },
            [](const DEVICE_LOCATION *) { return ZEL_SUCCESS; },
            [](const DEVICE_LOCATION *) { return (u8)0; },
            [](DEVICE_LOCATION, ZEL_DEVICE *) { return ZEL_SUCCESS; },
            [](const VENDOR_INFORMATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            [](const DEVICE_LOCATION *location, u64 *mac_type) {
                *mac_type = Claims(location) ? ZEL_MAC_TYPE_CODE(number_, kFamilyIndex) : 0;
                return *mac_type ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE;
            },
            [](const VENDOR_INFORMATION *information) {
                return (u8)(information->VendorId == zkt::sim::kPlaceholderVendor &&
                            information->DeviceId == kDeviceId);
            },
            [](const DEVICE_LOCATION *location) {
                support_checks++;
                return (u8)Claims(location);
            },
            [](const DEVICE_LOCATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            Open,
        };
        _ZelReplaceModuleEntries(number, &entries, &previous_);
    }
    ~TestModule() { _ZelReplaceModuleEntries(number_, &previous_, nullptr); }
    TestModule(const TestModule &) = delete;
    TestModule &operator=(const TestModule &) = delete;

    u32 number() const { return number_; }
    static Private *PrivateOf(ADAPTER_HANDLE handle)
    {
        return static_cast<Private *>(_ZelHandleToStructurePtr(handle)->FamilyPrivate);
    }

    // Knobs and counters.
    static inline STATUS_CODE open_failure = ZEL_SUCCESS; // the open fails with it after filling its table
    static inline u32 validity_offset = 0;                // non-zero: the module's code differs from the table
    static inline u32 opens = 0;
    static inline u32 releases = 0;
    static inline u32 support_checks = 0;  // device checks by location
    static inline u16 also_claims = 0;     // non-zero: the device check accepts this device ID too
    static inline bool loopback = false;   // opens get the loopback stand-in's stages
    static inline u32 phy_id = 0;          // non-zero: the PHY identifier the adapter's PHY calls answer

private:
    static bool Claims(const DEVICE_LOCATION *location)
    {
        u32 ids = 0;
        if (!location || ZelReadPciConfig32(*location, 0, &ids) != ZEL_SUCCESS)
            return false;
        return ids == ((u32)kDeviceId << 16 | zkt::sim::kPlaceholderVendor) ||
               (also_claims != 0 && ids == ((u32)also_claims << 16 | zkt::sim::kPlaceholderVendor));
    }

    static ADAPTER_STRUCTURE *Adapter(ADAPTER_HANDLE handle) { return _ZelHandleToStructurePtr(handle); }
    static u8 *Register(ADAPTER_HANDLE handle, u32 offset) { return (u8 *)Adapter(handle)->RegisterBase + offset; }

    static STATUS_CODE Open(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS)
    {
        if (!Claims(&location))
            return ZEL_WRONG_MODULE_FOR_DEVICE;
        opens++;
        ADAPTER_STRUCTURE *adapter = Adapter(*handle);
        ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
        adapter->FamilyPrivate = new Private{number_, {}};
        adapter->MacType = ZEL_MAC_TYPE_CODE(number_, kFamilyIndex);
        ZEL_SET_SLOT(table, ReleaseAdapter, Release);
        const u64 window = ZelGetMemoryResource(static_cast<ZEL_DEVICE *>(device), 0, ZEL_RESOURCE_MEMORY);
        u32 length = kWindowSize;
        const STATUS_CODE mapped = ZelMmapAddress(&adapter->RegisterBase, window, &length);
        if (mapped != ZEL_SUCCESS)
            return mapped;
        adapter->RegisterBasePhysical = window;
        ZEL_SET_SLOT(table, GetRegisterSetAddress, [](ADAPTER_HANDLE h, u64 *bus) -> void * {
            if (bus)
                *bus = Adapter(h)->RegisterBasePhysical;
            return Adapter(h)->RegisterBase;
        });
        ZEL_SET_SLOT(table, ReadMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 *value) {
            *value = ZelReadRegister32(Register(h, offset));
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, ReadMacRegister16, [](ADAPTER_HANDLE h, u32 offset, u16 *value) {
            *value = ZelReadRegister16(Register(h, offset));
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, ReadMacRegister8, [](ADAPTER_HANDLE h, u32 offset, u8 *value) {
            *value = ZelReadRegister8(Register(h, offset));
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, WriteMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 value) {
            return ZelWriteRegister32(Register(h, offset), value) ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
        });
        ZEL_SET_SLOT(table, WriteMacRegister16, [](ADAPTER_HANDLE h, u32 offset, u16 value) {
            return ZelWriteRegister16(Register(h, offset), value) ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
        });
        ZEL_SET_SLOT(table, WriteMacRegister8, [](ADAPTER_HANDLE h, u32 offset, u8 value) {
            return ZelWriteRegister8(Register(h, offset), value) ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
        });
        // Reset: the control register's reset bit, which the device clears itself.
        ZEL_SET_SLOT(table, ResetAdapter, [](ADAPTER_HANDLE h) {
            ZelWriteRegister32(Register(h, 0), 0x04000000);
            for (int polls = 0; polls < 10; polls++) {
                ZelDelayMilliseconds(1);
                if ((ZelReadRegister32(Register(h, 0)) & 0x04000000) == 0)
                    return ZEL_SUCCESS;
            }
            return ZEL_TIMEOUT_ERROR;
        });
        ZEL_SET_SLOT(table, ToggleAdapterLed, [](ADAPTER_HANDLE h, u8 on) {
            PrivateOf(h)->led_states.push_back(on);
            return ZEL_SUCCESS;
        });
        if (phy_id != 0) {
            ZEL_SET_SLOT(table, GetPhyAddress, [](ADAPTER_HANDLE) { return 1u; });
            ZEL_SET_SLOT(table, GetPhyId, [](ADAPTER_HANDLE, u32 *id) {
                *id = phy_id;
                return ZEL_SUCCESS;
            });
        }
        if (loopback)
            LoopbackStages::Fill(adapter);
        return open_failure;
    }

    static STATUS_CODE Release(ADAPTER_HANDLE handle)
    {
        releases++;
        ADAPTER_STRUCTURE *adapter = Adapter(handle);
        if (adapter->RegisterBase)
            ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, kWindowSize);
        adapter->RegisterBase = nullptr;
        delete static_cast<Private *>(adapter->FamilyPrivate);
        adapter->FamilyPrivate = nullptr;
        return ZEL_SUCCESS;
    }

    static inline u32 number_ = ZEL_MODULE_PROGRAMMABLE;
    MODULE_ENTRIES previous_ = {};
};

} // namespace zkt::test

#endif
