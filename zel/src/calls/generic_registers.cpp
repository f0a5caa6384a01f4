// Generic register, interrupt and offload operations: MAC registers through
// the PCI configuration window, MSI-X table access and MSI/MSI-X capability
// discovery, paged PHY registers, register and MAC-address helpers, the TSO
// and IPsec defaults, the current security association, and the calls that
// check the handle and call one slot.
#include <string.h>

#include <vector>

#include "generic_slots.h"
#include "mapped_register.h"
#include "pci_capability_walk.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_pciexp.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::core;

constexpr u8 kMsiCapability = 0x05;
constexpr u8 kMsiXCapability = 0x11;
constexpr u32 kConfigDwords = 1024;
// The MSI-X table register: the BAR indicator in bits 2-0, the offset above.
constexpr u32 kMsiXBarIndicatorMask = 0x7;
// Flag bits of a memory BAR and its 64-bit type.
constexpr u32 kBarFlagBits = 0xF;
constexpr u32 kBarTypeMask = 0x6;
constexpr u32 kBarType64 = 0x4;

// The IPsec parameter record's flag bytes, counted from the record's start.
constexpr u32 kIpSecCurrentIndexByte = 9;

// The window lock of an adapter, held for one register access.
class WindowLock {
public:
    explicit WindowLock(ADAPTER_STRUCTURE &adapter) : lock_(&adapter.ConfigWindow.Lock) { ZelAcquireSpinLock(lock_); }
    ~WindowLock() { ZelReleaseSpinLock(lock_); }

private:
    ZEL_SPIN_LOCK *lock_;
};

// One register access through the window: the address with the enable bits,
// the data register, the address without them. The first failure ends it.
template <typename DataStep>
STATUS_CODE WindowAccess(ADAPTER_HANDLE handle, u32 offset, u32 mask, const char *clear_text, DataStep &&data_step)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE &adapter = *Adapter(handle);
    const ZEL_CONFIG_WINDOW &window = adapter.ConfigWindow;
    if (window.AddressDword == 0 || window.DataDword == 0 || window.EnableMask == 0) {
        ZelMaskedDebugPrint(mask, "Improper PCI I/O registers configuration\n");
        return ZEL_INVALID_PARAMETER;
    }
    WindowLock lock(adapter);
    STATUS_CODE status = ZelWritePciExConfig32(adapter.Location, window.AddressDword, offset | window.EnableMask);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(mask, "Setting address for the CSR register #%08X failed (#%08X)\n", offset, status);
        return status;
    }
    status = data_step(adapter.Location, window.DataDword);
    if (status != ZEL_SUCCESS)
        return status;
    status = ZelWritePciExConfig32(adapter.Location, window.AddressDword, (offset | window.EnableMask) & ~window.EnableMask);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(mask, clear_text, status);
    return status;
}

// The configuration space of the adapter, and the offset of a capability in
// it (0: none).
u32 FindCapability(const std::vector<u32> &space, u8 id)
{
    auto byte = [&](u32 offset) { return (u8)(space[offset / 4] >> (8 * (offset % 4))); };
    if ((byte(0x06) & 0x10) == 0) // no capability list
        return 0;
    zel::pci::CapabilityCursor cursor(byte(0x34) & 0xFC);
    u32 offset = 0;
    while (cursor.Next(&offset)) {
        if (offset + 2 > 256)
            return 0;
        if (byte(offset) == id)
            return offset;
        cursor.Follow(byte(offset + 1) & 0xFC);
    }
    return 0;
}

bool ReadSpace(const ADAPTER_STRUCTURE &adapter, std::vector<u32> *space)
{
    space->assign(kConfigDwords, 0);
    return ZelGetPciExDeviceInformation(adapter.Location, space->data(), kConfigDwords) == ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelGenericReadMacRegister32Pci(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return WindowAccess(handle, offset, ZEL_DEBUG_MAC_READS, "Clearing PCI I/O enable flag failed (#%08X)\n",
                        [&](DEVICE_LOCATION location, u32 data) {
                            const STATUS_CODE status = ZelReadPciExConfig32(location, data, value);
                            if (status != ZEL_SUCCESS)
                                ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS,
                                                    "Reading the CSR register #%08X value failed (#%08X)\n", offset,
                                                    status);
                            return status;
                        });
}

STATUS_CODE _ZelGenericWriteMacRegister32Pci(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return WindowAccess(handle, offset, ZEL_DEBUG_MAC_WRITES, "Clearing PCI I/O enable flag flaied (#%08X)\n",
                        [&](DEVICE_LOCATION location, u32 data) {
                            const STATUS_CODE status = ZelWritePciExConfig32(location, data, value);
                            if (status != ZEL_SUCCESS)
                                ZelMaskedDebugPrint(ZEL_DEBUG_MAC_WRITES,
                                                    "Setting new value for the CSR register #%08X failed (#%08X)\n",
                                                    offset, status);
                            return status;
                        });
}

STATUS_CODE _ZelGenericReadMsixMemory32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    if (!adapter->MsixTable)
        return ZEL_FEATURE_NOT_ENABLED;
    // A table read the OS layer could not make is the answer: a value built of
    // it would be saved and later written back over the vector.
    return zel::core::ReadMappedRegister(static_cast<u32 *>(adapter->MsixTable) + index, value);
}

STATUS_CODE _ZelGenericWriteMsixMemory32(ADAPTER_HANDLE handle, u32 index, u32 value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    if (!adapter->MsixTable)
        return ZEL_FEATURE_NOT_ENABLED;
    return ZelWriteRegister32(static_cast<u32 *>(adapter->MsixTable) + index, value) ? ZEL_SUCCESS
                                                                                      : ZEL_HARDWARE_FAILURE;
}

STATUS_CODE _ZelGenericGetMsiCapabilities(ADAPTER_HANDLE handle, u32 *capability_offset, u8 *present)
{
    if (!capability_offset || !present)
        return ZEL_INVALID_PARAMETER;
    *capability_offset = 0;
    *present = 0;
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    std::vector<u32> space;
    if (ReadSpace(*Adapter(handle), &space)) {
        *capability_offset = FindCapability(space, kMsiCapability);
        *present = *capability_offset ? 1 : 0;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericGetMsiXCapabilities(ADAPTER_HANDLE handle, u32 *interrupt_mask, u64 *table_address,
                                           u32 *table_offset, u32 *capability_offset, u8 *present)
{
    if (!interrupt_mask || !table_address || !table_offset || !capability_offset || !present)
        return ZEL_INVALID_PARAMETER;
    *interrupt_mask = 0;
    *table_address = 0;
    *table_offset = 0;
    *capability_offset = 0;
    *present = 0;
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    std::vector<u32> space;
    if (!ReadSpace(*Adapter(handle), &space))
        return ZEL_SUCCESS;
    const u32 at = FindCapability(space, kMsiXCapability);
    if (!at)
        return ZEL_SUCCESS;
    const u32 table = space[(at + 4) / 4];
    const u32 indicator = table & kMsiXBarIndicatorMask;
    // Indicators 6 and 7 name no BAR: the table has no address then.
    if (indicator < 6) {
        const u32 bar = space[4 + indicator];
        u64 address = bar & ~kBarFlagBits;
        if ((bar & kBarTypeMask) == kBarType64 && indicator < 5)
            address |= (u64)space[5 + indicator] << 32;
        *table_address = address;
    }
    *table_offset = table & ~kMsiXBarIndicatorMask;
    *capability_offset = at;
    *present = 1;
    *interrupt_mask = ZelGetAdapterMsiXInterruptMask(handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    return ZelReadPhyRegister16(handle, (page << 5) | (reg & 0x1F), value);
}

STATUS_CODE _ZelGenericWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    return ZelWritePhyRegister16(handle, (page << 5) | (reg & 0x1F), value);
}

u32 _ZelReadMacReg(ADAPTER_HANDLE handle, u32 offset)
{
    u32 value = 0;
    ZelReadMacRegister32(handle, offset, &value);
    return value;
}

u64 _ZelRead64BitMacReg(ADAPTER_HANDLE handle, u32 offset)
{
    return (u64)_ZelReadMacReg(handle, offset + 4) << 32 | _ZelReadMacReg(handle, offset);
}

STATUS_CODE _ZelComputeMacAddress(const u8 *base, u32 port, u8 *address)
{
    if (!address || !base || port > 254)
        return ZEL_INVALID_PARAMETER;
    memcpy(address, base, 6);
    address[2] = (u8)(base[2] + port);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGetPacketContextInfo(ADAPTER_HANDLE handle, void *record)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!record)
        return ZEL_INVALID_PARAMETER;
    memcpy(record, Adapter(handle)->PacketContext, sizeof(Adapter(handle)->PacketContext));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelSetupTsoDefaults(ADAPTER_HANDLE handle)
{
    const ZEL_TSO_PARAMETERS parameters = ZEL_TSO_DEFAULT_PARAMETER;
    return ZelSetTsoParams(handle, &parameters);
}

namespace zel::generic {

IpSecDefaults &IpSecDefaultSettings()
{
    static IpSecDefaults defaults = {
        {0x3A, 0x91, 0x5C, 0x07, 0xE4, 0x22, 0x6B, 0xD8, 0x10, 0x4F, 0xA6, 0x93, 0x2E, 0x75, 0xC1, 0x08},
        0x5EED0A11u,
    };
    return defaults;
}

} // namespace zel::generic

STATUS_CODE _ZelSetupIpSecDefaults(ADAPTER_HANDLE handle)
{
    const u32 count = ZelGetIpSecMaxSecurityAssociations(handle);
    if (count == 0)
        return ZEL_SUCCESS;
    u8 *table = static_cast<u8 *>(ZelAllocateMemory(count * ZEL_IPSEC_SA_BYTES));
    if (!table)
        return ZEL_SUCCESS;
    memset(table, 0, (size_t)count * ZEL_IPSEC_SA_BYTES);
    const zel::generic::IpSecDefaults &defaults = zel::generic::IpSecDefaultSettings();
    memcpy(table, defaults.key, ZEL_IPSEC_KEY_SIZE);
    memcpy(table + 16, &defaults.salt, 4);
    const u32 all_ones = 0xFFFFFFFFu;
    const u32 one = 1;
    memcpy(table + 32, &all_ones, 4);
    memcpy(table + 36, &one, 4);
    ZEL_IPSEC_PARAMETERS parameters = {};
    parameters.SecurityAssociations = table;
    // Flag bytes 8, 11 and 12 of the record are 1, bytes 13 and 14 are 0.
    parameters.Flags[8 - 8] = 1;
    parameters.Flags[11 - 8] = 1;
    parameters.Flags[12 - 8] = 1;
    const STATUS_CODE status = ZelSetIpSecParams(handle, &parameters);
    // The temporary table held the key: wipe it before it goes back.
    memset(table, 0, (size_t)count * ZEL_IPSEC_SA_BYTES);
    ZelFreeMemory(table);
    return status;
}

STATUS_CODE _ZelSetCurrentIpSecSa(ADAPTER_HANDLE handle, u8 index, void *association)
{
    if (!_ZelIsHandleValid(handle) || !association)
        return ZEL_SUCCESS;
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    const u8 *table = static_cast<const u8 *>(adapter->IpSec.SecurityAssociations);
    if (!table || index >= adapter->Offload.IpSecCapacity)
        return ZEL_SUCCESS;
    adapter->IpSec.Flags[kIpSecCurrentIndexByte - 8] = index;
    memcpy(association, table + (size_t)index * ZEL_IPSEC_SA_BYTES, ZEL_IPSEC_SA_BYTES);
    return ZEL_SUCCESS;
}

u8 _ZelGetCurrentIpSecSa(ADAPTER_HANDLE handle, void *association)
{
    if (!_ZelIsHandleValid(handle))
        return 0;
    ADAPTER_STRUCTURE *adapter = Adapter(handle);
    const u8 index = adapter->IpSec.Flags[kIpSecCurrentIndexByte - 8];
    const u8 *table = static_cast<const u8 *>(adapter->IpSec.SecurityAssociations);
    if (association && table && index < adapter->Offload.IpSecCapacity)
        memcpy(association, table + (size_t)index * ZEL_IPSEC_SA_BYTES, ZEL_IPSEC_SA_BYTES);
    return index;
}

STATUS_CODE _ZelGetTransmitResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    u32 descriptors = 0;
    const STATUS_CODE status = _ZelGetTransmitDescriptorCountOnQueue(handle, queue, &descriptors);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 buffers = _ZelGetTransmitBufferCountUpTo(Adapter(handle), descriptors);
    *count = descriptors < buffers ? descriptors : buffers;
    return ZEL_SUCCESS;
}

u32 _ZelBitSwap(u32 value, u32 bits)
{
    u32 result = 0;
    // A mirrored position past bit 31 has no place in the answer.
    for (u32 k = 0; k < bits && k < 32; k++) {
        const u32 position = bits - 1 - k;
        if (position < 32 && (value & (1u << k)))
            result |= 1u << position;
    }
    return result;
}

void _ZelStrUpper(char *text)
{
    for (; text && *text; text++) {
        if (*text >= 'a' && *text <= 'z')
            *text = (char)(*text - 'a' + 'A');
    }
}

// ---- Calls that check the handle and call one slot ----

STATUS_CODE _ZelConfigureEcc(ADAPTER_HANDLE handle, u8 on)
{
    return ZEL_FORWARD(ConfigureEcc, kStatusCall, handle, on);
}

u32 _ZelGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 index)
{
    return ZEL_FORWARD(GetQueueFromRDTable, kCountQuery, handle, index);
}

STATUS_CODE _ZelConfigureRssForTest(ADAPTER_HANDLE handle, u8 enable, u32 queues, u32 hash_types, u32 flags)
{
    return ZEL_FORWARD(ConfigureRssForTest, kStatusCall, handle, enable, queues, hash_types, flags);
}

STATUS_CODE _ZelGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *table_size, u32 *key_size)
{
    return ZEL_FORWARD(GetRssHwSpecs, kStatusCall, handle, table_size, key_size);
}

STATUS_CODE ZelStartInterruptThrottleTimer(ADAPTER_HANDLE handle, u32 interval, u32 count)
{
    return ZEL_FORWARD(StartInterruptThrottleTimer, kStatusCall, handle, interval, count);
}

STATUS_CODE _ZelGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count)
{
    constexpr CallAnswers<STATUS_CODE> kAnswers{ZEL_SUCCESS, ZEL_INVALID_PARAMETER, ZEL_NOT_IMPLEMENTED};
    return ZEL_FORWARD(GetTransmitDescriptorCountOnQueue, kAnswers, handle, queue, count);
}

u32 _ZelGetUsedIpSecSaCount(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetUsedIpSecSaCount, kCountQuery, handle);
}

STATUS_CODE _ZelExtractPhyPage(ADAPTER_HANDLE handle, u16 reg, u16 *page)
{
    constexpr CallAnswers<STATUS_CODE> kAnswers{ZEL_INVALID_PARAMETER, ZEL_INVALID_PARAMETER, 3};
    return ZEL_FORWARD(ExtractPhyPage, kAnswers, handle, reg, page);
}
