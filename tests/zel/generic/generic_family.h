// A family for the tests of the generic operations: put in the place of one
// module of the module table, it claims the simulated functions of one
// vendor and device ID, maps their register window and their MSI-X table
// (found with the generic MSI-X discovery) and fills the register, MSI and
// MSI-X slots with the generic operations. The fixture opens such a function
// on the built-in simulated host with the OS layer started.
#ifndef ZKT_TESTS_ZEL_GENERIC_GENERIC_FAMILY_H
#define ZKT_TESTS_ZEL_GENERIC_GENERIC_FAMILY_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../debug_capture_support.h"
#include "../linux/os_linux_support.h"
#include "module_table.h"
#include "public_call.h"
#include "sim/blocks/interrupt_causes.h"
#include "zel_generic.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

namespace zkt::test {

// Puts its own table of entries in the place of one module's for as long as the object lives; the
// destructor puts the previous table back. An open goes through Claims, which compares the IDs in
// configuration space, and then Open, which maps the windows, fills the adapter's slots and keeps
// what has to be undone in a Private record that Release later consumes. The entries and slots are
// functions without captures, so the module, the IDs and the previous table are static members,
// and only one instance may live at a time.
class GenericFamily {
public:
    static constexpr u32 kWindowSize = 0x1000;
    // Part of the MAC type code that both the module's type entry and Open build; the two must
    // give the same code for one device.
    static constexpr u32 kFamilyIndex = 7;
    static constexpr u32 kMsixMask = 0x0000001Fu; // causes routed through MSI-X

    // Interrupt registers of the register window.
    static constexpr u32 kCause = 0x00C0;
    static constexpr u32 kCauseSet = 0x00C8;
    static constexpr u32 kMaskSet = 0x00D0;
    static constexpr u32 kMaskClear = 0x00D8;

    // The static members are set before the table is swapped in, because the entries read them on
    // each call. The initializers are positional and have to keep the member order of
    // MODULE_ENTRIES.
    GenericFamily(u32 module, u16 vendor, u16 device)
    {
        module_ = module;
        vendor_ = vendor;
        device_ = device;
        const MODULE_ENTRIES entries = {
            [] { return (u8)1; },
            [] { return ZEL_MODULE_VALIDITY_CODE(module_); },
            [](const DEVICE_LOCATION *) { return ZEL_SUCCESS; },
            [](const DEVICE_LOCATION *) { return (u8)0; },
            [](DEVICE_LOCATION, ZEL_DEVICE *) { return ZEL_SUCCESS; },
            // Names come from the module the family stands in for.
            [](const VENDOR_INFORMATION *information, char *buffer, u32 *length) {
                // The replaced module may have left this entry empty, so it is tested before the
                // call; without it the device counts as not belonging to this module.
                return previous_.GetDeviceBrandingStringFromVendorInfo
                           ? previous_.GetDeviceBrandingStringFromVendorInfo(information, buffer, length)
                           : ZEL_WRONG_MODULE_FOR_DEVICE;
            },
            [](const DEVICE_LOCATION *location, u64 *mac_type) {
                *mac_type = Claims(location) ? ZEL_MAC_TYPE_CODE(module_, kFamilyIndex) : 0;
                // Zero doubles as "not claimed": the status is derived from the code just stored,
                // so a claimed device must never get code 0.
                return *mac_type ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE;
            },
            [](const VENDOR_INFORMATION *information) {
                return (u8)(information->VendorId == vendor_ && information->DeviceId == device_);
            },
            [](const DEVICE_LOCATION *location) { return (u8)Claims(location); },
            [](const DEVICE_LOCATION *location, char *buffer, u32 *length) {
                return previous_.GetDeviceBrandingString ? previous_.GetDeviceBrandingString(location, buffer, length)
                                                         : ZEL_WRONG_MODULE_FOR_DEVICE;
            },
            Open,
        };
        _ZelReplaceModuleEntries(module, &entries, &previous_);
    }
    ~GenericFamily() { _ZelReplaceModuleEntries(module_, &previous_, nullptr); }
    // A copy would run the destructor a second time and put the previous table back while the
    // other object still counts on its own.
    GenericFamily(const GenericFamily &) = delete;
    GenericFamily &operator=(const GenericFamily &) = delete;

    static ADAPTER_STRUCTURE *Adapter(ADAPTER_HANDLE handle) { return _ZelHandleToStructurePtr(handle); }

private:
    // What Release needs to undo the MSI-X mapping. Only msix_mapping tells whether there is one:
    // the address and length are filled before the mapping is tried and stay set when it fails.
    struct Private {
        void *msix_mapping = nullptr;
        u64 msix_physical = 0;
        u32 msix_length = 0;
    };

    // The first configuration dword holds the device ID in its upper half and the vendor ID in its
    // lower: device 0x12D1 of vendor 0x1E5A reads 0x12D11E5A. A null location or a failed read
    // claims nothing.
    static bool Claims(const DEVICE_LOCATION *location)
    {
        u32 ids = 0;
        return location && ZelReadPciConfig32(*location, 0, &ids) == ZEL_SUCCESS &&
               ids == ((u32)device_ << 16 | vendor_);
    }

    static u8 *Register(ADAPTER_HANDLE handle, u32 offset) { return (u8 *)Adapter(handle)->RegisterBase + offset; }

    static STATUS_CODE Open(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS)
    {
        if (!Claims(&location))
            return ZEL_WRONG_MODULE_FOR_DEVICE;
        ADAPTER_STRUCTURE *adapter = Adapter(*handle);
        ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
        adapter->MacType = ZEL_MAC_TYPE_CODE(module_, kFamilyIndex);
        auto *own = new Private;
        // The record and the Release slot are in place before the first step that can fail, so an
        // adapter whose window could not be mapped still has both.
        adapter->FamilyPrivate = own;
        ZEL_SET_SLOT(table, ReleaseAdapter, Release);
        const u64 window = ZelGetMemoryResource(static_cast<ZEL_DEVICE *>(device), 0, ZEL_RESOURCE_MEMORY);
        u32 length = kWindowSize;
        const STATUS_CODE mapped = ZelMmapAddress(&adapter->RegisterBase, window, &length);
        if (mapped != ZEL_SUCCESS)
            return mapped;
        adapter->RegisterBasePhysical = window;
        ZEL_SET_SLOT(table, ReadMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 *value) {
            *value = ZelReadRegister32(Register(h, offset));
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, WriteMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 value) {
            return ZelWriteRegister32(Register(h, offset), value) ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
        });
        ZEL_SET_SLOT(table, GetMsiCapabilities, _ZelGenericGetMsiCapabilities);
        ZEL_SET_SLOT(table, GetMsiXCapabilities, _ZelGenericGetMsiXCapabilities);
        ZEL_SET_SLOT(table, GetAdapterMsiXInterruptMask, [](ADAPTER_HANDLE) { return kMsixMask; });
        ZEL_SET_SLOT(table, SetInterrupts, [](ADAPTER_HANDLE h, u8 enable) {
            // Set and clear are separate registers, so no read-modify-write is needed: writing all
            // ones to one of them addresses every cause at once.
            ZelWriteRegister32(Register(h, enable ? kMaskSet : kMaskClear), 0xFFFFFFFFu);
            return ZEL_SUCCESS;
        });
        // The MSI-X table where the capability says it is.
        u32 mask = 0, table_offset = 0, capability = 0;
        u64 table_bar = 0;
        u8 present = 0;
        // The status is not looked at; present decides. It starts at 0, so a call that fails
        // without storing anything leaves the adapter without an MSI-X table.
        _ZelGenericGetMsiXCapabilities(*handle, &mask, &table_bar, &table_offset, &capability, &present);
        if (present) {
            u32 control = 0;
            ZelReadPciExConfig32(location, capability / 4, &control);
            // The capability's byte offset becomes a dword index, and the control word is the
            // upper half of that dword. Its low 11 bits hold the number of entries less one, and
            // an entry takes 16 bytes: a field of 3 means 4 entries and 64 bytes.
            const u32 entries = ((control >> 16) & 0x7FF) + 1;
            own->msix_length = entries * 16;
            own->msix_physical = table_bar + table_offset;
            u32 msix_length = own->msix_length;
            // The call gets a copy of the length, so Release unmaps with the computed one. A
            // failed mapping does not fail the open; the three memory slots just stay as they
            // were.
            if (ZelMmapAddress(&own->msix_mapping, own->msix_physical, &msix_length) == ZEL_SUCCESS) {
                adapter->MsixTable = own->msix_mapping;
                adapter->MsixTablePhysical = own->msix_physical;
                ZEL_SET_SLOT(table, GetMsixMemorySize,
                             [](ADAPTER_HANDLE h) { return static_cast<Private *>(Adapter(h)->FamilyPrivate)->msix_length; });
                ZEL_SET_SLOT(table, ReadMsixMemory32, _ZelGenericReadMsixMemory32);
                ZEL_SET_SLOT(table, WriteMsixMemory32, _ZelGenericWriteMsixMemory32);
            }
        }
        return ZEL_SUCCESS;
    }

    // Also copes with an adapter that was only partly opened, since each mapping is tested first.
    // The unmapping has to come before the delete, as it reads the record. The pointers are
    // cleared at the end, so nothing is unmapped twice.
    static STATUS_CODE Release(ADAPTER_HANDLE handle)
    {
        ADAPTER_STRUCTURE *adapter = Adapter(handle);
        auto *own = static_cast<Private *>(adapter->FamilyPrivate);
        if (adapter->RegisterBase)
            ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, kWindowSize);
        if (own && own->msix_mapping)
            ZelUnmapAddress(own->msix_mapping, own->msix_physical, own->msix_length);
        adapter->RegisterBase = nullptr;
        adapter->MsixTable = nullptr;
        delete own;
        adapter->FamilyPrivate = nullptr;
        return ZEL_SUCCESS;
    }

    static inline u32 module_ = ZEL_MODULE_PROGRAMMABLE;
    static inline u16 vendor_ = 0;
    static inline u16 device_ = 0;
    static inline MODULE_ENTRIES previous_ = {};
};

// The built-in host with the OS layer started, the generic family in the
// place of module 0 claiming the gigabit port (01:00.2), and the family in
// the place of module 9 claiming the placeholder functions (01:00.0, 01:00.1).
class GenericFamilyTest : public SimulatedOsTest {
protected:
    static constexpr u16 kVendor = 0x1E5A;
    static constexpr u16 kGigabitDevice = 0x12D1;
    static constexpr u16 kPlaceholderDevice = 0x0F01;

    void SetUp() override
    {
        SimulatedOsTest::SetUp();
        gigabit_ = std::make_unique<GenericFamily>(ZEL_MODULE_GIGABIT, kVendor, kGigabitDevice);
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    }
    // Adapters a test left open are released while the simulated host is still up, because Release
    // unmaps their windows. The family goes next, then the host. The reset does nothing when the
    // test has already dropped the family.
    void TearDown() override
    {
        for (ADAPTER_HANDLE handle : Global_ZelAdapters) {
            if (handle)
                ZelReleaseAdapter(handle);
        }
        gigabit_.reset();
        SimulatedOsTest::TearDown();
    }

    static DEVICE_LOCATION Gigabit() { return Location(1, 0, 2); }
    static DEVICE_LOCATION Placeholder(u8 function) { return Location(1, 0, function); }

    // A failed open is recorded with EXPECT, as ASSERT cannot be used in a function that returns a
    // value. The test therefore goes on and has to check the handle for null itself.
    ADAPTER_HANDLE Open(const DEVICE_LOCATION &location, INIT_FLAGS flags = 0)
    {
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(location, nullptr, &handle, flags), ZEL_SUCCESS);
        return handle;
    }

    // Debug lines of the given mask written to a scratch file while fn runs.
    template <typename Fn> std::string DebugOutput(u32 mask, Fn &&fn) { return CaptureDebug(mask, fn); }

    std::unique_ptr<GenericFamily> gigabit_;
};

} // namespace zkt::test

#endif
