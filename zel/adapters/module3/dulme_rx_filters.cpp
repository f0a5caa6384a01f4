// Receive classification on the 10-gigabit module: receive-address entries
// and their VMDq pools, pool classification, VLAN filtering and stripping,
// the 5-tuple and EtherType filters, FCoE receive filtering, RSS and the DCB
// arbiters of the ZV58 and the later MACs.
#include <string.h>

#include <initializer_list>

#include "dulme_queue.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_rss_data.h"

using namespace zel::dulme;

namespace {

constexpr u32 kOffload = 0x100000u;
// kMrqc is shared: pool classification, RSS and the ZV59 DCB setup each change it. Switching RSS
// off writes 0 to all of it, so the pool and DCB bits go as well.
constexpr u32 kVmdqControl58 = 0x581C, kMrqc = 0x5818, kRxDmaControl = 0x2F00, kPoolControl = 0x51B0,
              kPoolRxEnable0 = 0x51E0, kPoolRxEnable1 = 0x51E4, kVlanControl = 0x5088, kVfta = 0xA000,
              kCmTag0 = 0x4A90, kCmTag1 = 0x8B00, kFcoeControl = 0xED00, kFcoeRedirection = 0xED10,
              kRxChecksum = 0x5000;
// These counts also bound register offsets: the filter registers lie 4 bytes apart in blocks, so a
// larger index would run into the next block.
constexpr u32 kEtherTypeFilters = 8, kTupleFilters = 128, kFlowDirectorFilters = 8191;

bool Zv58(ADAPTER_STRUCTURE *adapter)
{
    return CodeOf(adapter) == 0x30001;
}
// Gives the low half of an entry's address; the high half is 4 further on. The second range is not
// rebased: entry 15 is at 0x5478 and entry 16 at 0xA280, not 0xA200.
u32 RalOf(u32 index)
{
    return index <= 15 ? 0x5400 + 8 * index : 0xA200 + 8 * index;
}
// Reverses the byte order for the filter registers: 0xC0A80001 becomes 0x0100A8C0.
u32 Swap32(u32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
u16 Swap16(u16 v)
{
    return (u16)((v >> 8) | (v << 8));
}
u32 RarCount(ADAPTER_STRUCTURE *adapter)
{
    return HwOf(adapter)->mac.num_rar_entries;
}

// The module's layout of the adapter's RSS record: the first byte selects RSS
// pool mode (RSS inside each VMDq pool), the second word gives the queues per
// pool (0: 16).
bool RssPoolMode(const ADAPTER_STRUCTURE *adapter)
{
    return (adapter->Offload.Rss.HashTypes & 0xFFu) != 0;
}
u32 RssQueuesPerPool(const ADAPTER_STRUCTURE *adapter)
{
    return adapter->Offload.Rss.QueueCount;
}

// The per-pool packet-split type registers.
u32 PsrtypeOf(u32 pool)
{
    // As with RalOf, the upper range counts from pool 0: pool 15 is at 0x54BC and pool 16 at
    // 0xEA40.
    return pool < 16 ? 0x5480 + 4 * pool : 0xEA00 + 4 * pool;
}

} // namespace

// ---- Receive addresses and pools ----

u32 _ZelDulmeGetNumberOfRarEntries(ADAPTER_HANDLE handle)
{
    // A closed adapter answers 0, the same as one without entries.
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? RarCount(adapter) : 0;
}

// The index is not checked here, and any refusal by the shared code comes back as an invalid
// parameter, whatever its cause. _ZelDulmeSetMacAddress checks the range first.
STATUS_CODE _ZelDulmeSetRarEntry(ADAPTER_HANDLE handle, u8 *address, u32 index)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address)
        return ZEL_INVALID_PARAMETER;
    return dulme_set_rar(HwOf(adapter), index, address, 0, 1) == DULME_OK ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelDulmeSetMacAddress(ADAPTER_HANDLE handle, u32 index, u8 *address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address || index >= RarCount(adapter))
        return ZEL_INVALID_PARAMETER;
    return _ZelDulmeSetRarEntry(handle, address, index);
}

// Answers 0 once the entry is read (callers such as a virtual function's
// address read take a non-zero answer as a failure); a register of it that
// could not be read is the answer, the outputs left untouched.
STATUS_CODE _ZelDulmeGetRarEntry(ADAPTER_HANDLE handle, u32 index, u8 *address, void *pools, void *valid)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address || index >= RarCount(adapter))
        return ZEL_INVALID_PARAMETER;
    u32 low = 0, high = 0, pool_low = 0, pool_high = 0;
    STATUS_CODE status = ReadInOrder(adapter, {{RalOf(index), &low}, {RalOf(index) + 4, &high}});
    // The pool registers are read only when asked for and only on later MACs; the ZV58 keeps its
    // pool number in the high half already read.
    if (status == ZEL_SUCCESS && pools && !Zv58(adapter))
        status = ReadInOrder(adapter, {{0xA600 + 8 * index, &pool_low}, {0xA604 + 8 * index, &pool_high}});
    if (status != ZEL_SUCCESS)
        return status;
    // The address is stored lowest byte first. A low half of 0x33221100 and a high half of
    // 0x80005544 give 00:11:22:33:44:55, with bit 31 marking the entry valid.
    const u8 bytes[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
    memcpy(address, bytes, 6);
    if (pools) {
        // Eight bytes are written to pools in either case, so the caller must provide that much
        // room. Their meaning differs: on the ZV58 a pool number from bits 18 to 21, on later MACs
        // a bitmap with one bit for each of 64 pools.
        const u64 bitmap = Zv58(adapter) ? (high >> 18) & 0xFu : (u64)pool_high << 32 | pool_low;
        memcpy(pools, &bitmap, sizeof(bitmap));
    }
    if (valid)
        *static_cast<u8 *>(valid) = (high >> 31) & 1u;
    return ZEL_SUCCESS;
}

// Each output may be null. Besides the sizes, mode tells how pools are recorded: 0 for the ZV58's
// pool number, 1 for the bitmap. An adapter code outside the known range is answered as one pool
// of one queue.
STATUS_CODE _ZelDulmeGetNoOfVmdqPoolsSupported(ADAPTER_HANDLE handle, u32 *pools, u32 *queues_per_pool, u8 *mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    u32 p = 1, q = 1;
    u8 m = 1;
    if (code == 0x30001)
        p = 16, q = 8, m = 0;
    else if (code >= 0x30002 && code <= 0x30006)
        p = 64, q = 2, m = 1;
    if (pools)
        *pools = p;
    if (queues_per_pool)
        *queues_per_pool = q;
    if (mode)
        *mode = m;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetHwMacAddressPacketClassification(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 pools = 1;
    _ZelDulmeGetNoOfVmdqPoolsSupported(handle, &pools, nullptr, nullptr);
    if (!enable) {
        if (Zv58(adapter)) {
            ModifyReg(adapter, kVmdqControl58, 1, 0);
            ModifyReg(adapter, kRxDmaControl, 0x20, 0);
        } else {
            ModifyReg(adapter, kMrqc, 8, 0);
            for (u32 offset : {kPoolControl, kPoolRxEnable0, kPoolRxEnable1})
                SetReg(adapter, offset, 0);
        }
        return ZEL_SUCCESS;
    }
    if (Zv58(adapter)) {
        ModifyReg(adapter, kVmdqControl58, 3, 1);
        ModifyReg(adapter, kRxDmaControl, 0, 0x20);
    } else {
        // RSS inside the pools: 32 pools of four queues or 64 of two.
        const u32 per_pool = RssPoolMode(adapter) ? RssQueuesPerPool(adapter) : 0;
        // The values 0xA and 0xB are the 10 and 11 that _ZelDulmeSetupRss looks for in the low
        // half of the register, in order to leave the pool mode alone. Without RSS in the pools,
        // or with another queue count, only the plain pool bit 8 is set.
        ModifyReg(adapter, kMrqc, 0, per_pool == 4 ? 0xAu : per_pool == 2 ? 0xBu : 8u);
        SetReg(adapter, kPoolControl, 1);
        SetReg(adapter, kPoolRxEnable0, 0xFFFFFFFFu);
        SetReg(adapter, kPoolRxEnable1, 0xFFFFFFFFu);
    }
    for (u32 j = 0; j < RarCount(adapter); j++) {
        // Entries are dealt out to the pools in turn, wrapping when there are more entries than
        // pools.
        const u32 pool = j % pools;
        if (Zv58(adapter)) {
            ModifyReg(adapter, RalOf(j) + 4, 0, pool << 18);
        } else {
            // The bitmap spans two registers, so the pool's bit goes into one and the other is
            // cleared, leaving the entry in a single pool. Entry 40 belongs to pool 40: 0xA744
            // gets 0x100 and 0xA740 gets 0.
            SetReg(adapter, 0xA600 + 8 * j + (pool >= 32 ? 4 : 0), 1u << (pool & 31));
            SetReg(adapter, 0xA600 + 8 * j + (pool >= 32 ? 0 : 4), 0);
        }
    }
    if (!Zv58(adapter) && RssPoolMode(adapter)) {
        for (u32 pool = 0; pool < pools; pool++)
            SetReg(adapter, PsrtypeOf(pool), RssQueuesPerPool(adapter) << 29);
    }
    return ZEL_SUCCESS;
}

// The first MAC's revision 0: no pools are programmed.
STATUS_CODE _ZelDulmeZV58Rev0SetHwMacAddressPacketClassification(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Switching off is shared with the general routine, which on a ZV58 clears the two bits set
    // below.
    if (!enable)
        return _ZelDulmeSetHwMacAddressPacketClassification(handle, 0);
    ModifyReg(adapter, 0x5080, 0x300, 0);
    ModifyReg(adapter, kVmdqControl58, 3, 1);
    ModifyReg(adapter, kRxDmaControl, 0, 0x20);
    return ZEL_SUCCESS;
}

u8 _ZelDulmeCheckMacAdrForQueue(ADAPTER_HANDLE handle, u8 *address, u32 queue)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !address)
        return 0;
    u32 pools = 1, per_pool = 1;
    u8 mode = 0;
    _ZelDulmeGetNoOfVmdqPoolsSupported(handle, &pools, &per_pool, &mode);
    bool reached = false;
    for (u32 j = 0; j < RarCount(adapter); j++) {
        u8 mac[6];
        u64 bitmap = 0;
        u8 valid = 0;
        _ZelDulmeGetRarEntry(handle, j, mac, &bitmap, &valid);
        if (!reached) {
            if (Zv58(adapter)) {
                reached = bitmap == queue || bitmap == queue % per_pool;
            } else {
                // Later MACs report mode 1, so the bit is the queue's pool: with two queues per
                // pool, queue 5 is in pool 2. The test against 64 keeps the shift within the width
                // of the bitmap.
                const u32 bit = mode ? queue / per_pool : queue % per_pool;
                reached = bit < 64 && ((bitmap >> bit) & 1u);
            }
        }
        // The valid flag must be tested before the address. An entry that could not be read leaves
        // mac unset and valid at 0, and is passed over without being compared.
        if (reached && valid && memcmp(mac, address, 6) == 0)
            return 1;
    }
    return 0;
}

// ---- VLAN ----

STATUS_CODE _ZelDulmeSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const bool zv58 = Zv58(adapter);
    const u32 queues = PrivateOf(adapter)->RxQueueCount;
    // The VLAN control and the queues' controls are changed bit by bit: one
    // that could not be read is not written back over what it holds, and the
    // first such failure is the answer once the rest is done.
    STATUS_CODE status = ZEL_SUCCESS;
    // Every step is tried even after a failure, but status keeps the first one. The writes to the
    // VLAN table made with SetReg do not enter into it.
    auto modify = [&](u32 offset, u32 clear, u32 set) {
        const STATUS_CODE step = ModifyRegChecked(adapter, offset, clear, set);
        if (status == ZEL_SUCCESS)
            status = step;
    };
    if (enable) {
        // The clear mask is 0x6000FFFF, so the low half is replaced by 0x8100, the 802.1Q
        // EtherType, and bit 29 goes off while bit 30 goes on. The ZV58 also sets bit 31 here for
        // the whole port; later MACs set bit 30 in each queue's control instead.
        modify(kVlanControl, ~0x9FFF0000u, 0x40008100u | (zv58 ? 0x80000000u : 0));
        for (u32 q = 0; !zv58 && q < queues; q++)
            modify(RxBlock(q) + 0x28, 0, 0x40000000u);
        // The table has one bit per VLAN ID, 128 words of 32. All IDs are admitted first and two
        // words are then narrowed, so the order matters: word 1 shuts out IDs 32 to 63, and the
        // last word admits only the odd IDs from 4064 to 4095.
        for (u32 w = 0; w < 128; w++)
            SetReg(adapter, kVfta + 4 * w, 0xFFFFFFFFu);
        SetReg(adapter, kVfta + 4, 0);
        SetReg(adapter, kVfta + 4 * 127, 0xAAAAAAAAu);
        return status;
    }
    modify(kVlanControl, zv58 ? 0xE0000000u : 0x60000000u, 0);
    for (u32 q = 0; !zv58 && q < queues; q++)
        modify(RxBlock(q) + 0x28, 0x40000000u, 0);
    (void)dulme_clear_vfta(HwOf(adapter));
    return status;
}

u8 _ZelDulmeIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 vlan)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || vlan > 4095)
        return 0;
    // ID 100 is bit 4 of word 3, at 0xA00C. This is the table's bit alone and does not tell
    // whether filtering is switched on.
    return (Reg(adapter, kVfta + 4 * (vlan >> 5)) >> (vlan & 31)) & 1u;
}

// ---- 5-tuple and EtherType filters ----

u32 _ZelDulmeGetFilterCount(ADAPTER_HANDLE handle, u32 kind)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || Zv58(adapter))
        return 0;
    switch (kind) {
    case 0:
        return kEtherTypeFilters;
    case 1:
        return kTupleFilters;
    case 2:
        return kFlowDirectorFilters;
    default:
        return 0;
    }
}

STATUS_CODE _ZelDulmeDisable5TupleFilter(ADAPTER_HANDLE handle, u32 n)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (n >= kTupleFilters)
        return ZEL_INVALID_PARAMETER;
    // The control word goes first, so the filter is off before its addresses and ports are
    // cleared. In 0xE800 only the queue number in bits 21 to 27 is removed and the other bits are
    // kept.
    SetReg(adapter, 0xE600 + 4 * n, 0);
    ModifyReg(adapter, 0xE800 + 4 * n, 0x0FE00000u, 0);
    for (u32 base : {0xE000u, 0xE200u, 0xE400u})
        SetReg(adapter, base + 4 * n, 0);
    return ZEL_SUCCESS;
}

// The access layer's tuple record: Flags carries the mask field and
// ImmediateInterrupt the enable flag.
STATUS_CODE _ZelDulmeSetupTupleFilters(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kOffload, "In function _ZelDulmeSetupTupleFilters\n");
    const ZEL_TUPLE_PARAMETERS &tuples = adapter->Offload.Tuple;
    if (!enable) {
        for (u32 n = 0; n < kTupleFilters; n++)
            _ZelDulmeDisable5TupleFilter(handle, n);
        return ZEL_SUCCESS;
    }
    if (!tuples.Filters)
        return 0xC86A8001u;
    // Clears slots that the table does not mention; without it they keep their earlier filters.
    if (tuples.DisableAllFirst) {
        for (u32 n = 0; n < kTupleFilters; n++)
            _ZelDulmeDisable5TupleFilter(handle, n);
    }
    // A count of 0 falls back to the adapter's capacity, so the table must hold that many records.
    // More than 128 are not looked at.
    const u32 count = tuples.FilterCount ? tuples.FilterCount : adapter->Offload.TupleCapacity;
    for (u32 n = 0; n < count && n < kTupleFilters; n++) {
        const ZEL_TUPLE_FILTER &f = tuples.Filters[n];
        // A record's position is its hardware slot. Action 1 clears the slot and 0 programs it;
        // another action, or a source address of 0, leaves the slot exactly as it was.
        if (f.Action == 1) {
            _ZelDulmeDisable5TupleFilter(handle, n);
            continue;
        }
        if (f.Action != 0 || f.SourceAddress == 0)
            continue;
        SetReg(adapter, 0xE000 + 4 * n, Swap32(f.SourceAddress));
        SetReg(adapter, 0xE200 + 4 * n, Swap32(f.DestinationAddress));
        // Each port is byte-swapped, destination in the upper half: source port 20 and destination
        // port 21 give 0x15001400.
        SetReg(adapter, 0xE400 + 4 * n, (u32)Swap16(f.DestinationPort) << 16 | Swap16(f.SourcePort));
        // Protocol takes bits 0 and 1, priority bits 2 to 4 and the mask field bits 25 to 29; bit
        // 30 is set for every filter. Protocol 1, priority 1, no mask bits and the enable flag
        // give 0xC0000005.
        u32 control = (f.Protocol & 3u) | (f.Priority & 7u) << 2 | (f.Flags & 0x1Fu) << 25 | 0x40000000u;
        if (f.ImmediateInterrupt)
            control |= 0x80000000u;
        SetReg(adapter, 0xE600 + 4 * n, control);
        // Replaces just the queue field: queue 5 becomes 0x00A00000.
        ModifyReg(adapter, 0xE800 + 4 * n, 0x0FE00000u, (f.Queue & 0x7Fu) << 21);
    }
    return ZEL_SUCCESS;
}

// Hands ZelSetTupleParams a temporary table with one real record. The table is freed straight
// after the call, so nothing may go on pointing to it. Without memory for it the defaults are left
// out and the answer is still success.
STATUS_CODE _ZelDulmeSetupTupleDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_TUPLE_FILTER *table =
        static_cast<ZEL_TUPLE_FILTER *>(ZelAllocateMemory(kTupleFilters * (u32)sizeof(ZEL_TUPLE_FILTER)));
    if (!table)
        return ZEL_SUCCESS;
    memset(table, 0, kTupleFilters * sizeof(ZEL_TUPLE_FILTER));
    table[0] = ZEL_TUPLE_FILTER{20, 21, 20, 21, 0, 1, 0, 1, 1, 1, {0, 0}};
    ZEL_TUPLE_PARAMETERS parameters = {};
    parameters.Filters = table;
    // The count must fit in a byte: 128 does, while 256 would become 0, which
    // _ZelDulmeSetupTupleFilters reads as a request for the adapter's capacity.
    parameters.FilterCount = (u8)kTupleFilters;
    // The remaining 127 records are all zero, and zero records are skipped instead of clearing
    // their slots. This flag is what empties those slots.
    parameters.DisableAllFirst = 1;
    const STATUS_CODE status = ZelSetTupleParams(handle, &parameters, 1);
    ZelFreeMemory(table);
    return status;
}

STATUS_CODE _ZelDulmeEnableEth2FilterRx(ADAPTER_HANDLE handle, u8 queue, u8 filter, u16 ether_type, s32 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 queues = PrivateOf(adapter)->RxQueueCount;
    const u32 filters = _ZelDulmeGetFilterCount(handle, 0);
    // Both counts are divisors below, so a zero has to be turned away here.
    if (!queues || !filters)
        return ZEL_NOT_IMPLEMENTED;
    // Numbers past the end wrap around: with 8 filters, filter 9 means slot 1. The queue number is
    // wrapped the same way.
    const u32 e = filter % filters;
    // Every step is made; the first register access that failed is the
    // answer (a queue's frames cannot tell a lost queue select or tag word
    // where the queue is the one frames land on anyway).
    STATUS_CODE status = ZEL_SUCCESS;
    auto keep = [&status](STATUS_CODE step) {
        if (status == ZEL_SUCCESS)
            status = step;
    };
    if (!enable) {
        keep(ZelWriteMacRegister32(adapter, kCmTag1, 0));
        keep(ZelWriteMacRegister32(adapter, kCmTag0, 0));
        keep(ZelWriteMacRegister32(adapter, 0x5128 + 4 * e, 0));
        return status;
    }
    const u32 q = queue % queues;
    if (ether_type == 0x8886) {
        keep(ModifyRegChecked(adapter, kCmTag1, 0, 0x88860000u));
        keep(ModifyRegChecked(adapter, kCmTag0, 0x800000FFu, 0xFF));
        ZelMaskedDebugPrint(kOffload, "Queue %d and filter %d for BCN\n", (int)q, (int)e);
        keep(ZelWriteMacRegister32(adapter, 0x5128 + 4 * e, 0x90008886u));
    } else {
        // Whatever EtherType was asked, the filter is programmed for 0x8886.
        keep(ZelWriteMacRegister32(adapter, 0x5128 + 4 * e, 0x80008886u));
    }
    // Bits 16 to 22 are replaced by the queue and bit 31 is set with them: queue 3 gives
    // 0x80030000.
    keep(ModifyRegChecked(adapter, 0xEC00 + 4 * e, 0x007F0000u, 0x80000000u | q << 16));
    return status;
}

// ---- FCoE ----

STATUS_CODE _ZelDulmeEnableRxFcoeFiltering(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kOffload, "Entering ZelDulmeEnableRxFcoeFiltering\n");
    // The larger table repeats the same eight queues, since the entry number is cut to three bits:
    // entry 10 leads to queue 2.
    const u32 entries = CodeOf(adapter) >= 0x30004 ? 64 : 8;
    if (enable) {
        // The table is written up to its first lost entry, whose failure is
        // the answer; the filter and control words follow in either case.
        STATUS_CODE table = ZEL_SUCCESS;
        for (u32 j = 0; j < entries && table == ZEL_SUCCESS; j++)
            table = ZelWriteMacRegister32(adapter, kFcoeRedirection + 4 * j, j & 7u);
        // This is EtherType filter slot 2, set for 0x8906, the FCoE EtherType. Filter 2 of
        // _ZelDulmeEnableEth2FilterRx uses the same register, so whichever call comes last decides
        // what it matches. Switching off clears exactly the bits written here.
        SetReg(adapter, 0x5128 + 8, 0x88008906u);
        // Bit 31 is the one _ZelDulmeEnableEth2FilterRx sets along with a queue number for the
        // slot.
        ModifyReg(adapter, 0xEC00 + 8, 0x84000000u, 0);
        SetReg(adapter, kFcoeControl, 1);
        return table;
    }
    for (u32 j = 0; j < entries; j++)
        SetReg(adapter, kFcoeRedirection + 4 * j, 0);
    // The EtherType filter loses its FCoE bits over its value as read: one
    // that could not be read is left as it is and its failure is the answer.
    const STATUS_CODE filter = ModifyRegChecked(adapter, 0x5128 + 8, ~0x77FF76F9u, 0);
    ModifyReg(adapter, kFcoeControl, 1, 0);
    // Switching off answers 0 on success like switching on.
    return filter;
}

STATUS_CODE _ZelDulmeSetLegacyRxFcoeFiltering(ADAPTER_HANDLE handle, u8 legacy)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (legacy)
        ZelMaskedDebugPrint(kOffload, "Testing FCoE in LEGACY mode.");
    // Replaces the whole control register. Bit 0, which _ZelDulmeEnableRxFcoeFiltering sets and
    // clears, is on in both modes; legacy mode adds bit 1.
    SetReg(adapter, kFcoeControl, legacy ? 3 : 1);
    return ZEL_SUCCESS;
}

// ---- RSS ----

STATUS_CODE _ZelDulmeGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *queues, u32 *entries)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (entries)
        *entries = Zv58(adapter) ? 0 : 128;
    u32 count = Zv58(adapter) ? 0 : 16;
    STATUS_CODE status = ZEL_SUCCESS;
    // Inside pools RSS can spread only over the pool's own queues, so 2 or 4 is taken as it is and
    // 0 means the full 16. Another number gives a count of 0 and an error, with the outputs still
    // written.
    if (!Zv58(adapter) && RssPoolMode(adapter)) {
        const u32 per_pool = RssQueuesPerPool(adapter);
        count = per_pool == 0 ? 16 : per_pool == 2 || per_pool == 4 ? per_pool : 0;
        if (!count)
            status = ZEL_INVALID_PARAMETER;
    }
    if (queues)
        *queues = count;
    return status;
}

u32 _ZelDulmeGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 entry)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    // Four entries share a word, one byte each: entry 6 is byte 2 of the word at 0x5C04. A closed
    // adapter answers 0, which cannot be told from queue 0.
    const u32 r = (entry & 0x7C) / 4;
    const u32 word = Reg(adapter, r < 32 ? 0x5C00 + 4 * r : 0xEE80 + 4 * (r - 32));
    return (word >> (8 * (entry & 3))) & 0xFu;
}

STATUS_CODE _ZelDulmeSetupRssRedirectionTable(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 queues = 0;
    _ZelDulmeGetRssHwSpecs(handle, &queues, nullptr);
    // The count is a divisor below. It is 0 on the ZV58 and for a pool size that RSS does not
    // take, so both end here.
    if (!queues)
        return ZEL_NOT_IMPLEMENTED;
    const u32 words = CodeOf(adapter) >= 0x30004 ? 128 : 32;
    for (u32 r = 0; r < words; r++) {
        u32 word = 0;
        // Entries are numbered through the table and dealt to the queues in turn. With 16 queues
        // word 1 is 0x07060504; with four queues every word is 0x03020100.
        for (u32 b = 0; b < 4; b++)
            word |= ((4 * r + b) % queues & 0xFu) << (8 * b);
        // The first 32 words start at 0x5C00 and word 32 continues at 0xEE80, so the longer table
        // of 128 words, 512 entries, spans both blocks.
        SetReg(adapter, r < 32 ? 0x5C00 + 4 * r : 0xEE80 + 4 * (r - 32), word);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeSetupRss(ADAPTER_HANDLE handle, u8 enable, u32, u32, u32)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!enable) {
        SetReg(adapter, kMrqc, 0);
        ModifyReg(adapter, kRxChecksum, 0x2000, 0);
        return ZEL_SUCCESS;
    }
    // The table comes first, so an adapter that cannot do RSS is turned away before its queue
    // control is touched.
    const STATUS_CODE status = _ZelDulmeSetupRssRedirectionTable(handle);
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(100);
    // The hash fields are added to the queue control as read: one that could
    // not be read is not written from nothing, and its failure is the answer.
    u32 mrqc = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, kMrqc, &mrqc);
    if (read != ZEL_SUCCESS)
        return read;
    // Values 10 and 11 are the modes with RSS inside the pools, set by the pool classification,
    // which therefore has to run before this. Any other mode gets bit 0 for plain RSS.
    if ((mrqc & 0xFFFF) != 10 && (mrqc & 0xFFFF) != 11)
        mrqc |= 1;
    // The hash fields are added and not ORed, so they must be clear in the value read; bits
    // already set would carry into the neighbouring ones. Switching RSS off leaves the register at
    // 0.
    SetReg(adapter, kMrqc, mrqc + 0x338000u);
    // ZelRssRandomKey must hold 40 bytes. They are loaded as ten words, lowest byte first: 01 02
    // 03 04 becomes 0x04030201.
    for (u32 k = 0; k < 10; k++) {
        const u8 *key = ZelRssRandomKey + 4 * k;
        SetReg(adapter, 0x5C80 + 4 * k, (u32)key[0] | (u32)key[1] << 8 | (u32)key[2] << 16 | (u32)key[3] << 24);
    }
    ModifyReg(adapter, kRxChecksum, 0, 0x2000);
    return ZEL_SUCCESS;
}

// ---- DCB ----

namespace {

// What differs between the two DCB generations. The enable register and bit are used only on the
// ZV58 path, and the two functions give the first queue of a traffic class.
struct DcbLayout {
    u32 arbiter, enable_register, enable_bit;
    u32 (*tx_queue)(u32 c);
    u32 (*rx_queue)(u32 c);
};
// Lower classes get more transmit queues: classes 0 and 1 start at 0 and 32, classes 2 and 3 at 64
// and 80, and classes 4 to 7 at 96, 104, 112 and 120. That makes blocks of 32, 16 and 8 queues,
// 128 in all.
u32 Zv59TxQueue(u32 c)
{
    return c < 2 ? 32 * c : c < 4 ? 16 * c + 32 : 8 * c + 64;
}
u32 Zv59RxQueue(u32 c)
{
    return 16 * c;
}
u32 Zv58TxQueue(u32 c)
{
    return 4 * c;
}
u32 Zv58RxQueue(u32 c)
{
    return 8 * c;
}

// Switches both directions together: packet buffers first, then the arbiter, then the queues of
// the eight classes. *classes is set to 8 when switching off as well.
STATUS_CODE Dcb(ADAPTER_HANDLE handle, u8 enable, void *classes, const DcbLayout &layout, bool zv59)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (classes)
        *static_cast<u32 *>(classes) = 8;
    DULME_PRIVATE *block = PrivateOf(adapter);
    if (!enable) {
        _ZelDulmeSetNumberOfTxPB(handle, 0);
        _ZelDulmeSetNumberOfRxPB(handle, 0);
        // The arbiter bit 0x40 works in reverse: it is set when DCB goes off and cleared when it
        // goes on.
        ModifyReg(adapter, layout.arbiter, 0, 0x40);
        if (zv59) {
            SetReg(adapter, 0x3020, 0);
            SetReg(adapter, 0xC800, 0);
        } else {
            ModifyReg(adapter, layout.enable_register, layout.enable_bit, 0);
        }
        // Switching off also releases the receive resources, so they must be set up again before
        // frames can be received. The current queues return to 0 because switching on leaves them
        // at the last class.
        _ZelDulmeFreeReceiveResources(handle);
        block->CurrentTxQueue = 0;
        block->CurrentRxQueue = 0;
        return ZEL_SUCCESS;
    }
    _ZelDulmeSetNumberOfTxPB(handle, 1);
    _ZelDulmeSetNumberOfRxPB(handle, 1);
    ModifyReg(adapter, layout.arbiter, 0x40, 0);
    if (zv59) {
        ModifyReg(adapter, kMrqc, 0, 2);
        ModifyReg(adapter, 0x8120, 0, 0xD);
    } else {
        ModifyReg(adapter, layout.enable_register, 0, layout.enable_bit);
    }
    _ZelDulmeSetTxDescriptorType(handle, 0);
    _ZelDulmeSetRxDescriptorType(handle, 1);
    STATUS_CODE status = ZEL_SUCCESS;
    // Making each class's first queue current in turn leaves those of class 7 selected at the end:
    // on the ZV59 transmit queue 120 and receive queue 112, on the ZV58 28 and 56.
    for (u32 c = 0; c < 8; c++) {
        _ZelDulmeSetCurrentTxQueue(handle, layout.tx_queue(c));
        status = _ZelDulmeSetCurrentRxQueue(handle, layout.rx_queue(c));
    }
    if (zv59) {
        SetReg(adapter, 0x3020, 0xFAC688);
        SetReg(adapter, 0xC800, 0xFAC688);
    }
    return status;
}

} // namespace

STATUS_CODE _ZelDulmeZV59SetHwDcbArbiterConfiguration(ADAPTER_HANDLE handle, u8 enable, void *classes)
{
    // The enable register and bit are 0 because the ZV59 path does not use them; it writes 0x3020
    // and 0xC800 instead.
    return Dcb(handle, enable, classes, DcbLayout{0x2430, 0, 0, Zv59TxQueue, Zv59RxQueue}, true);
}

STATUS_CODE _ZelDulmeZV58SetHwDcbArbiterConfiguration(ADAPTER_HANDLE handle, u8 enable, void *classes)
{
    return Dcb(handle, enable, classes, DcbLayout{0x3D00, 0x50A0, 0x80000000u, Zv58TxQueue, Zv58RxQueue}, false);
}
