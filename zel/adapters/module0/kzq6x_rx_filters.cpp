// Receive and transmit unit control of the gigabit module and the receive
// filters: the units switched on and off, promiscuous modes, bad frames, VLAN
// filtering, receive addresses and their pools, MAC-address classification
// into VMDq pools and the pool table per MAC kind.
#include "kzq6x_queue.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "zel_debug.h"

using namespace zel::module0;

namespace {

constexpr u32 kKzq6xRxFiltersRctl = 0x0100;
constexpr u32 kKzq6xRxFiltersTctl = 0x0400;
constexpr u32 kMrqc = 0x5818;
constexpr u32 kVtctl = 0x581C;
constexpr u32 kVfta = 0x5600;
constexpr u32 kWakeUpControl = 0x5800;
constexpr u32 kAccept = 0x801Eu; // enable, bad frames, unicast and multicast promiscuous, broadcast
constexpr u32 kKzq6xRxFiltersAddressValid = 1u << 31;
constexpr u32 kRxTail0 = 0x2818;
constexpr u32 kEmulationReceiveDelayMs = 500;
// The ZV15's FPGA validation board (its emulation row of the device table)
// and the bit of receive queue 0's register 0x2814 the receive switch clears
// there.
constexpr u16 kIrnokFpgaDeviceId = 0x12D6;
constexpr u32 kRxQueue0Register = 0x2814;
constexpr u32 kIrnokQueueBit = 1u << 12;

u32 RarHigh(u32 index)
{
    return index < 16 ? 0x5404 + 8 * index : 0x54E4 + 8 * (index - 16);
}
u32 RarLow(u32 index)
{
    return RarHigh(index) - 4;
}

// A register that cannot be read is left as it is rather than written with
// its other bits cleared.
void Kzq6xRxFiltersModify(ADAPTER_STRUCTURE *adapter, u32 offset, u32 clear, u32 set)
{
    (void)ModifyRegister(adapter, offset, clear, set);
}

struct PoolRow {
    u32 pools;
    u32 queues_per_pool;
    u8 multiply;
};

PoolRow PoolsOf(u32 code)
{
    switch (code) {
    case 52: return {2, 2, 0};
    case 61: return {4, 1, 1};
    case 62: return {8, 2, 0};
    case 64:
    case 65:
    case 67: return {8, 1, 1};
    default: return {1, 1, 1};
    }
}

// The number of receive addresses: the access layer's answer, else the shared code's.
u32 RarCount(ADAPTER_STRUCTURE *adapter)
{
    const u32 count = ZelGetNumberOfRarEntries(adapter);
    return count ? count : HwOf(adapter)->mac.rx_addr_count;
}

} // namespace

STATUS_CODE _ZelKzq6xSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable)
{
    if (!_ZelIsHandleValidFunc(handle, kTxRxSource, __LINE__) || !OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    const u32 code = CodeOf(adapter);
    if (enable == 1) {
        u32 clear = 0;
        u32 set = kAccept;
        if (code > 61 && (ReadRegister(adapter, kMrqc) & 3u) == 3u) {
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "VMDq is set. Disabling promiscuious modes unicast, multicast, and "
                                                "broadcast in RCTL register\n");
            clear = (1u << 3) | (1u << 4) | (1u << 15);
            set &= ~clear;
        }
        // Receive control that cannot be read keeps its other bits.
        Kzq6xRxFiltersModify(adapter, kKzq6xRxFiltersRctl, clear, set);
        if (code == 64 && HwOf(adapter)->mac.emulation_device) {
            // The emulation platform needs time before its receive tail.
            ZelDelayMilliseconds(kEmulationReceiveDelayMs);
            const KZQ6X_PRIVATE *block = PrivateOf(adapter);
            if (block->RxQueues && block->RxQueueCount && block->RxQueues[0].DescriptorCount)
                WriteRegister(adapter, kRxTail0, block->RxQueues[0].DescriptorCount - 1);
        }
        Kzq6xRxFiltersModify(adapter, RarHigh(0), 0, kKzq6xRxFiltersAddressValid);
        // The tail is written back as read; one that cannot be read is not
        // written as 0, which would leave the ring no descriptors.
        if (u32 tail = 0; code > 60 && ZelReadMacRegister32(adapter, kRxTail0, &tail) == ZEL_SUCCESS)
            WriteRegister(adapter, kRxTail0, tail);
    } else {
        Kzq6xRxFiltersModify(adapter, kKzq6xRxFiltersRctl, kAccept, 0);
        for (u32 i = 0; i < 15; i++)
            Kzq6xRxFiltersModify(adapter, RarHigh(i), kKzq6xRxFiltersAddressValid, 0);
        WriteRegister(adapter, kWakeUpControl, 0);
    }
    if (adapter->DeviceId == kIrnokFpgaDeviceId)
        Kzq6xRxFiltersModify(adapter, kRxQueue0Register, kIrnokQueueBit, 0);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable)
{
    if (!_ZelIsHandleValidFunc(handle, kTxRxSource, __LINE__) || !OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (enable) {
        Kzq6xRxFiltersModify(adapter, kKzq6xRxFiltersTctl, 0, 0x2u);
        ZelSetCurrentTxQueue(handle, ZelGetCurrentTxQueue(handle));
    } else {
        Kzq6xRxFiltersModify(adapter, kKzq6xRxFiltersTctl, 0x2u, 0);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetPromiscuousMode(ADAPTER_HANDLE handle, u32 mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 set = 0;
    if (mode & 4u)
        set |= 1u << 15;
    if (mode & 2u)
        set |= 1u << 4;
    if (mode & 1u)
        set |= 1u << 3;
    Kzq6xRxFiltersModify(adapter, kKzq6xRxFiltersRctl, (1u << 3) | (1u << 4) | (1u << 15), set);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetStoreBadPacket(ADAPTER_HANDLE handle, u8 store)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    Kzq6xRxFiltersModify(adapter, kKzq6xRxFiltersRctl, 0x4u, store == 1 ? 0x4u : 0);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const bool chipset = IsChipsetLan(CodeOf(adapter));
    // Device control and receive control are changed only over values read;
    // one that cannot be read keeps its bits.
    if (enable == 1)
        Kzq6xRxFiltersModify(adapter, 0x0000, 0, 1u << 30);
    else
        Kzq6xRxFiltersModify(adapter, 0x0000, 1u << 30, 0);
    if (chipset)
        return ZEL_SUCCESS;
    if (enable == 1)
        Kzq6xRxFiltersModify(adapter, kKzq6xRxFiltersRctl, 1u << 19, 1u << 18);
    else
        Kzq6xRxFiltersModify(adapter, kKzq6xRxFiltersRctl, 1u << 18, 0);
    tavo_hw *hw = HwOf(adapter);
    if (enable == 1) {
        for (u32 k = 0; k < 128; k++)
            tavo_write_vfta(hw, k, 0xFFFFFFFFu);
        tavo_write_vfta(hw, 1, 0);
        tavo_write_vfta(hw, 127, 0xAAAAAAAAu);
    } else {
        tavo_clear_vfta(hw);
    }
    return ZEL_SUCCESS;
}

u8 _ZelKzq6xIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 vlan_id)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    if (IsChipsetLan(CodeOf(adapter)))
        return 1;
    u32 offset = kVfta + 4 * ((vlan_id / 32) % 128);
    if ((u32)HwOf(adapter)->mac.type == 1)
        offset = tavo_translate_register_zq62(offset);
    return (_ZelReadMacReg(handle, offset) >> (vlan_id % 32)) & 1u;
}

STATUS_CODE _ZelKzq6xSetRarEntry(ADAPTER_HANDLE handle, u8 *address, u32 index)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The registers past the port's own table are no receive addresses there.
    if (!address || index >= RarCount(adapter))
        return ZEL_INVALID_PARAMETER;
    return tavo_rar_set(HwOf(adapter), address, index) == TAVO_OK ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelKzq6xGetRarEntry(ADAPTER_HANDLE handle, u32 index, u8 *address, void *pool, void *valid)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !address || index >= RarCount(adapter))
        return ZEL_INVALID_PARAMETER;
    const u32 low = ReadRegister(adapter, RarLow(index));
    const u32 high = ReadRegister(adapter, RarHigh(index));
    for (u32 k = 0; k < 4; k++)
        address[k] = (u8)(low >> (8 * k));
    address[4] = (u8)high;
    address[5] = (u8)(high >> 8);
    const u32 mask = (high >> 18) & 0xFFu;
    if (pool) {
        u64 number = mask;
        if (CodeOf(adapter) > 61) {
            number = 0;
            for (u32 bit = 0; bit < 8; bit++) {
                if (mask & (1u << bit))
                    number = bit;
            }
        }
        *static_cast<u64 *>(pool) = number;
    }
    if (valid)
        *static_cast<u8 *>(valid) = (high & kKzq6xRxFiltersAddressValid) ? 1 : 0;
    return ZEL_INVALID_PARAMETER; // callers use only the outputs
}

STATUS_CODE _ZelKzq6xSetHwMacAddressPacketClassification(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    // A queue-mode register that cannot be read is not written over 0, nor
    // are the addresses given pools it was not switched to.
    u32 mrqc = 0;
    if (ZelReadMacRegister32(adapter, kMrqc, &mrqc) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    if (enable != 1) {
        mrqc &= code == 52 ? ~3u : ~7u;
        WriteRegister(adapter, kMrqc, mrqc);
        PrivateOf(adapter)->PoolMode = 0;
        return ZEL_SUCCESS;
    }
    if (code == 52) {
        mrqc = (mrqc & ~3u) | 2u;
    } else {
        mrqc = (mrqc & ~7u) | 3u;
        WriteRegister(adapter, kVtctl, 0);
    }
    WriteRegister(adapter, kMrqc, mrqc);
    PrivateOf(adapter)->PoolMode = 1;
    const u32 pools = PoolsOf(code).pools;
    const u32 count = RarCount(adapter);
    for (u32 i = 0; i < count; i++) {
        u32 set = 0;
        if (code == 52 || code == 61)
            set = kKzq6xRxFiltersAddressValid | ((i % pools) << 18);
        else if (code > 61)
            set = kKzq6xRxFiltersAddressValid | (1u << (18 + (i % pools)));
        (void)ModifyRegister(adapter, RarHigh(i), 0, set);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetNoOfVmdqPoolsSupported(ADAPTER_HANDLE handle, u32 *pools, u32 *queues_per_pool, u8 *multiply)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const PoolRow row = PoolsOf(CodeOf(adapter));
    if (pools)
        *pools = row.pools;
    if (queues_per_pool)
        *queues_per_pool = row.queues_per_pool;
    if (multiply)
        *multiply = row.multiply;
    return ZEL_SUCCESS;
}
