// A family in module 5's place for the 40-gigabit shared-code tests and
// benchmarks: it claims the simulated functions with 40-gigabit IDs, opens
// them with BAR 0 (4 MiB) mapped and register slots filled, and keeps a
// zeroed shared-code record as the family data (the module's own open is
// not built yet). Also the topology text of such a host.
#ifndef ZKT_TESTS_ZEL_MODULE5_BRENMOOR_STAND_IN_FAMILY_H
#define ZKT_TESTS_ZEL_MODULE5_BRENMOOR_STAND_IN_FAMILY_H

#include <stdio.h>

#include <sstream>
#include <string>

#include "module_table.h"
#include "zel/adapters/module5/ulvo_glue.h"
#include "zel/adapters/module5/ulvo_hw.h"
#include "zel_adapter.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zel_status.h"

namespace zkt::test {

// Module 5's entries replaced by a family that claims the 40-gigabit IDs.
class BrenmoorStandInFamily {
public:
    // Open maps this many bytes and Release unmaps the same number, and the topology text below
    // gives BAR 0 the matching size of 4M, so the three change together.
    static constexpr u32 kWindow = 4u << 20;
    static constexpr u32 kModule = 5;

    BrenmoorStandInFamily()
    {
        // The entries are plain function pointers, so the lambdas capture nothing; that is why
        // Claims, Open, Release and kModule are static.
        const MODULE_ENTRIES entries = {
            [] { return (u8)1; },
            [] { return ZEL_MODULE_VALIDITY_CODE(kModule); },
            [](const DEVICE_LOCATION *) { return ZEL_SUCCESS; },
            [](const DEVICE_LOCATION *) { return (u8)0; },
            [](DEVICE_LOCATION, ZEL_DEVICE *) { return ZEL_SUCCESS; },
            [](const VENDOR_INFORMATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            [](const DEVICE_LOCATION *location, u64 *mac_type) {
                *mac_type = Claims(location) ? ZEL_MAC_TYPE_CODE(kModule, 3) : 0;
                return *mac_type ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE;
            },
            [](const VENDOR_INFORMATION *information) {
                // Makes the same decision as Claims, but from IDs the caller has already read, so
                // no configuration space is touched.
                return (u8)(information->VendorId == ULVO_VENDOR_ID && ulvo_find_device_id(information->DeviceId));
            },
            [](const DEVICE_LOCATION *location) { return (u8)Claims(location); },
            [](const DEVICE_LOCATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            Open,
        };
        _ZelReplaceModuleEntries(kModule, &entries, &previous_);
    }
    ~BrenmoorStandInFamily() { _ZelReplaceModuleEntries(kModule, &previous_, nullptr); }
    BrenmoorStandInFamily(const BrenmoorStandInFamily &) = delete;
    BrenmoorStandInFamily &operator=(const BrenmoorStandInFamily &) = delete;

private:
    static u8 *Register(ADAPTER_HANDLE handle, u32 offset)
    {
        return (u8 *)_ZelHandleToStructurePtr(handle)->RegisterBase + offset;
    }
    static bool Claims(const DEVICE_LOCATION *location)
    {
        u32 ids = 0;
        // Configuration dword 0 holds the vendor in its low half and the device in its high half:
        // 0x4E301E5A splits into vendor 0x1E5A and device 0x4E30. A null location or a failed read
        // is answered with false before the IDs are looked at.
        return location && ZelReadPciConfig32(*location, 0, &ids) == ZEL_SUCCESS && (ids & 0xFFFF) == ULVO_VENDOR_ID &&
               ulvo_find_device_id((u16)(ids >> 16));
    }
    static STATUS_CODE Open(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS)
    {
        if (!Claims(&location))
            return ZEL_WRONG_MODULE_FOR_DEVICE;
        // The handle comes in already pointing at an adapter structure; Open fills that structure
        // and does not create one.
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
        ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
        adapter->MacType = ZEL_MAC_TYPE_CODE(kModule, 3);
        const u64 window = ZelGetMemoryResource(static_cast<ZEL_DEVICE *>(device), 0, ZEL_RESOURCE_MEMORY);
        u32 length = kWindow;
        const STATUS_CODE mapped = ZelMmapAddress(&adapter->RegisterBase, window, &length);
        // Nothing has been allocated yet and no slot is filled, so a failed mapping can return
        // without any clean-up.
        if (mapped != ZEL_SUCCESS)
            return mapped;
        // Kept because Release has to hand the physical address back to ZelUnmapAddress.
        adapter->RegisterBasePhysical = window;
        ZEL_SET_SLOT(table, ReadMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 *value) {
            *value = ZelReadRegister32(Register(h, offset));
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, WriteMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 value) {
            return ZelWriteRegister32(Register(h, offset), value) ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
        });
        ZEL_SET_SLOT(table, ReleaseAdapter, Release);
        u32 ids = 0;
        ZelReadPciConfig32(location, 0, &ids);
        // The braces zero each member that is not set below. The record belongs to the adapter
        // through FamilyPrivate until Release deletes it.
        auto *hw = new hw_40g{};
        hw->back = *handle;
        hw->vendor_id = (u16)ids;
        hw->device_id = (u16)(ids >> 16);
        hw->num_asq_entries = 32;
        hw->num_arq_entries = 32;
        hw->asq_buf_size = 4096;
        hw->arq_buf_size = 4096;
        adapter->FamilyPrivate = hw;
        return ZEL_SUCCESS;
    }
    // Undoes Open. Both pointers are nulled after use, so a repeated call skips the unmapping and
    // deletes a null pointer, which does nothing.
    static STATUS_CODE Release(ADAPTER_HANDLE handle)
    {
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
        if (adapter->RegisterBase)
            ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, kWindow);
        adapter->RegisterBase = nullptr;
        delete static_cast<hw_40g *>(adapter->FamilyPrivate);
        adapter->FamilyPrivate = nullptr;
        return ZEL_SUCCESS;
    }

    static inline MODULE_ENTRIES previous_ = {};
};

inline std::string BrenmoorTopology(const std::string &settings, u16 device)
{
    char head[512];
    // The fixed text comes to roughly 320 characters and fits the buffer. The settings are
    // appended to the string afterwards, so their length is not bound by it.
    snprintf(head, sizeof(head),
             "function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n"
             "  capability pcie root-port speed 3 width 8 slot 1\n\n"
             "function 01:00.0\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n  class 0x020000\n  revision 0x02\n"
             "  interrupt 1 11\n  bar 0 mem64 4M\n  capability pm\n"
             "  capability pcie endpoint speed 3 width 8\n  model brenmoor\n",
             device);
    std::string text = head;
    std::istringstream lines(settings);
    // The lines land in the block of function 01:00.0 because that block ends the text. "nvm-blank
    // yes" becomes "  setting nvm-blank yes", and an empty settings string adds nothing.
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            text += "  setting " + line + "\n";
    }
    return text;
}

} // namespace zkt::test

#endif
