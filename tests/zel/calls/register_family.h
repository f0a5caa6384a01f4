// A small family for end-to-end tests of the public calls on the simulated
// host: after the test module has opened a placeholder function, this filler
// adds link, link-mode, queue, batch-load, statistics and time-sync
// operations that keep their state in the function's registers, reached
// through the public register calls (and so through the OS layer's mapping
// of the simulated BAR).
#ifndef ZKT_TESTS_ZEL_CALLS_REGISTER_FAMILY_H
#define ZKT_TESTS_ZEL_CALLS_REGISTER_FAMILY_H

#include <string.h>

#include <map>

#include "zel_link_calls.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {

// Everything is static, and Fill needs a handle that is already open, since it writes into that
// adapter's function table. Two things live outside the registers: the link settings and maximum
// packet size in the adapter structure, and the statistics sums in a map by handle.
class RegisterFamily {
public:
    // The register map (byte offsets in BAR 0).
    static constexpr u32 kStatus = 0x0008;         // bit 7: link up
    // Because reading clears it, a link change is reported only once. GetLinkState reads kStatus
    // instead, so asking for the state does not use up the change.
    static constexpr u32 kInterruptCause = 0x00C0; // bit 2: link status change; clears when read
    static constexpr u32 kSpeed = 0x0100;          // speed-duplex bits in force
    static constexpr u32 kLinkMode = 0x0104;       // the link mode set; 0 none
    static constexpr u32 kCurrentTxQueue = 0x0200;
    static constexpr u32 kCurrentRxQueue = 0x0204;
    static constexpr u32 kLoaded = 0x0210; // + 4 x queue: packets loaded
    static constexpr u32 kSystemTimeLow = 0x0300;
    static constexpr u32 kSystemTimeHigh = 0x0304;
    static constexpr u32 kTimerIncrement = 0x0308;
    // Counter n sits at 0x0400 + 4n, so counter 26 is at 0x0468 and the block ends before 0x0550.
    static constexpr u32 kCounters = 0x0400; // 84 counters, cleared when the family reads them
    static constexpr u32 kQueues = 2;
    static constexpr u32 kMaxPacketSize = 1514;

    static void Fill(ADAPTER_HANDLE handle)
    {
        ADAPTER_FUNCTION_TABLE *table = &_ZelHandleToStructurePtr(handle)->Functions;
        ZEL_SET_SLOT(table, GetLinkSettings, [](ADAPTER_HANDLE h, LINK_SETTINGS *settings) {
            *settings = _ZelHandleToStructurePtr(h)->LinkSettings;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, ResetLink, ResetLink);
        ZEL_SET_SLOT(table, GetLinkState, GetLinkState);
        ZEL_SET_SLOT(table, HasLinkChanged, [](ADAPTER_HANDLE h) { return (u8)((Read(h, kInterruptCause) >> 2) & 1); });
        ZEL_SET_SLOT(table, GetMediaType, [](ADAPTER_HANDLE) { return ZEL_MEDIA_COPPER; });
        // Writes three entries without looking at the incoming count, so modes must have room for
        // three. Evaluating ZEL_LINK_MODE here also registers the three names for
        // ZelGetLinkModeString.
        ZEL_SET_SLOT(table, GetSupportedLinkModes, [](ADAPTER_HANDLE, LINK_MODE *modes, u32 *count) {
            modes[0] = ZEL_LINK_MODE(COPPER);
            modes[1] = ZEL_LINK_MODE(SGMII);
            modes[2] = ZEL_LINK_MODE(SERDES);
            *count = 3;
            return ZEL_SUCCESS;
        });
        // Returns the bare number and registers no name. A register never written reads 0, the
        // value of Unknown.
        ZEL_SET_SLOT(table, GetLinkMode, [](ADAPTER_HANDLE h) { return (LINK_MODE)Read(h, kLinkMode); });
        ZEL_SET_SLOT(table, SetLinkMode, [](ADAPTER_HANDLE h, LINK_MODE mode) { return Write(h, kLinkMode, mode); });

        ZEL_SET_SLOT(table, GetTxQueueCount, [](ADAPTER_HANDLE) { return kQueues; });
        ZEL_SET_SLOT(table, GetRxQueueCount, [](ADAPTER_HANDLE) { return kQueues; });
        ZEL_SET_SLOT(table, SetCurrentTxQueue, [](ADAPTER_HANDLE h, u32 queue) {
            // With two queues, 0 and 1 are accepted; 2 is refused and leaves the register
            // unchanged.
            return queue < kQueues ? Write(h, kCurrentTxQueue, queue) : ZEL_INVALID_PARAMETER;
        });
        ZEL_SET_SLOT(table, SetCurrentRxQueue, [](ADAPTER_HANDLE h, u32 queue) {
            return queue < kQueues ? Write(h, kCurrentRxQueue, queue) : ZEL_INVALID_PARAMETER;
        });
        ZEL_SET_SLOT(table, GetCurrentTxQueue, [](ADAPTER_HANDLE h) { return Read(h, kCurrentTxQueue); });
        ZEL_SET_SLOT(table, GetCurrentRxQueue, [](ADAPTER_HANDLE h) { return Read(h, kCurrentRxQueue); });
        ZEL_SET_SLOT(table, GetMaxPacketSize, [](ADAPTER_HANDLE h) {
            _ZelHandleToStructurePtr(h)->MaxPacketSize = kMaxPacketSize;
            return kMaxPacketSize;
        });
        // The packet bytes are never read; only the count is kept. 900 bytes in packets of 300
        // give 3, and a partial packet at the end is dropped. The packet size must not be zero, as
        // it is the divisor.
        ZEL_SET_SLOT(table, LoadPackets, [](ADAPTER_HANDLE h, u32 queue, void *, u32 total, u32 packet, u32 *count) {
            *count = total / packet;
            return Write(h, kLoaded + 4 * queue, *count);
        });

        ZEL_SET_SLOT(table, GetAdapterStatistics, GetStatistics);
        ZEL_SET_SLOT(table, ClearAdapterStatistics, [](ADAPTER_HANDLE h) {
            // Registers and sum must both be cleared: counts left in the registers would be added
            // back by the next read, and a sum left alone would still be reported.
            for (u32 i = 0; i < ZEL_STATISTICS_COUNTERS; i++)
                Write(h, kCounters + 4 * i, 0);
            accumulated[h] = ADAPTER_STATISTICS{};
            return ZEL_SUCCESS;
        });

        ZEL_SET_SLOT(table, TimesyncGetSystemTime, [](ADAPTER_HANDLE h, u64 *time) {
            *time = SystemTime(h);
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, TimesyncWriteTimeAdjustment, [](ADAPTER_HANDLE h, u64 adjustment) {
            // The sum is formed in 64 bits before it is split, so a carry reaches the high
            // register: 0x1FFFFFFF0 + 0x20 gives 0x200000010. Adding (u64)-0x10 to that wraps
            // around to 0x200000000.
            const u64 time = SystemTime(h) + adjustment; // a negative adjustment in two's complement
            Write(h, kSystemTimeLow, (u32)time);
            return Write(h, kSystemTimeHigh, (u32)(time >> 32));
        });
        ZEL_SET_SLOT(table, TimesyncSetupSystemTimer, [](ADAPTER_HANDLE h, TIMESYNC_TIME increment) {
            // The register takes the low 32 bits of the value; the exponent is not stored.
            return Write(h, kTimerIncrement, (u32)increment.Value);
        });
        // A later adapter may get the same handle value, so the sum starts from zero here and does
        // not inherit the old one.
        accumulated[handle] = ADAPTER_STATISTICS{};
    }

private:
    static inline std::map<ADAPTER_HANDLE, ADAPTER_STATISTICS> accumulated;

    static u32 Read(ADAPTER_HANDLE h, u32 offset)
    {
        // The status of the read is dropped, so a failed read gives 0 and looks like an empty
        // register.
        u32 value = 0;
        ZelReadMacRegister32(h, offset, &value);
        return value;
    }
    static STATUS_CODE Write(ADAPTER_HANDLE h, u32 offset, u32 value) { return ZelWriteMacRegister32(h, offset, value); }
    static u64 SystemTime(ADAPTER_HANDLE h) { return (u64)Read(h, kSystemTimeHigh) << 32 | Read(h, kSystemTimeLow); }

    static STATUS_CODE ResetLink(ADAPTER_HANDLE h, LINK_SETTINGS *settings, LINK_STATE *state)
    {
        // Both pointers are optional. Without settings the stored ones and the speed register stay
        // as they are. With settings they must be written before GetLinkState runs, because it
        // reads the speed and loopback mode back from there.
        if (settings) {
            _ZelHandleToStructurePtr(h)->LinkSettings = *settings;
            Write(h, kSpeed, settings->AutoNegEnabled ? settings->AutoNegAdvertisedSpeedDuplex
                                                      : settings->ForcedSpeedDuplex);
        }
        return state ? GetLinkState(h, state) : ZEL_SUCCESS;
    }

    static STATUS_CODE GetLinkState(ADAPTER_HANDLE h, LINK_STATE *state)
    {
        const u8 up = (u8)((Read(h, kStatus) >> 7) & 1);
        *state = LINK_STATE{};
        state->Size = sizeof(LINK_STATE);
        state->LinkEstablished = up;
        state->LinkEstablishedCopy = up;
        // While the link is down the speed register is ignored, though it keeps its value for when
        // the link returns.
        state->SpeedDuplex = up ? Read(h, kSpeed) : 0xFFFF;
        state->MediaType = ZEL_MEDIA_COPPER;
        state->LoopbackMode = _ZelHandleToStructurePtr(h)->LinkSettings.LoopbackMode;
        return ZEL_SUCCESS;
    }

    static STATUS_CODE GetStatistics(ADAPTER_HANDLE h, void *out, u32 size)
    {
        // Indexing the map creates a zeroed entry for a handle it does not hold, so the sum is
        // always defined.
        ADAPTER_STATISTICS &sum = accumulated[h];
        for (u32 i = 0; i < ZEL_STATISTICS_COUNTERS; i++) {
            sum.Counter[i] += Read(h, kCounters + 4 * i);
            // Each count is moved, not copied: it is added to the sum and its register cleared, so
            // the next read adds only what is new. 10 and then 5 give 15.
            Write(h, kCounters + 4 * i, 0);
        }
        // The size is checked after the counters are drained. A short buffer gets an error and no
        // bytes, but the counts are already in the sum and appear in the next successful read.
        if (size < sizeof(ADAPTER_STATISTICS))
            return ZEL_NOT_ENOUGH_SPACE;
        memcpy(out, &sum, sizeof(sum));
        return ZEL_SUCCESS;
    }
};

} // namespace zkt::test

#endif
