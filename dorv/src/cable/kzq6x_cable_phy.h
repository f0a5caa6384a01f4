// Small PHY steps of the cable checks: plain and paged register access,
// bit changes, the PHY reset, waits and the debug lines of the cable code.
#ifndef DORV_KZQ6X_CABLE_PHY_H
#define DORV_KZQ6X_CABLE_PHY_H

#include "dorv_cable.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace dorv::cable {

inline constexpr u32 kCableMask = 0x100000;

class CablePhy {
public:
    explicit CablePhy(_ADAPTER_NODE *node) : handle_(node->AdapterHandle) {}
    ADAPTER_HANDLE handle() const { return handle_; }
    u16 Read(u32 reg) const
    {
        u16 value = 0;
        Count(ZelReadPhyRegister16(handle_, reg, &value));
        return value;
    }
    STATUS_CODE Write(u32 reg, u16 value) const { return ZelWritePhyRegister16(handle_, reg, value); }
    u16 ReadPage(u32 page, u32 reg) const
    {
        u16 value = 0;
        Count(ZelReadPhyRegister16Ex(handle_, page, reg, &value));
        return value;
    }
    STATUS_CODE WritePage(u32 page, u32 reg, u16 value) const
    {
        return ZelWritePhyRegister16Ex(handle_, page, reg, value);
    }
    void Modify(u32 reg, u16 clear, u16 set) const { Write(reg, (u16)((Read(reg) & ~clear) | set)); }
    // The write's status (a read that failed is counted, and its bits are
    // written over 0).
    STATUS_CODE ModifyPage(u32 page, u32 reg, u16 clear, u16 set) const
    {
        return WritePage(page, reg, (u16)((ReadPage(page, reg) & ~clear) | set));
    }
    // A PHY reset: bit 15 of the control register.
    void Reset() const { Modify(0, 0, 0x8000); }
    void ResetAdapter() const { ZelResetAdapter(handle_); }
    u32 ReadMac(u32 offset) const
    {
        u32 value = 0;
        Count(ZelReadMacRegister32(handle_, offset, &value));
        return value;
    }
    // A read that failed answered 0, which a check takes for a finished
    // measurement and a good pair: a check whose reads did not all go
    // through has no result.
    bool Unreadable() const
    {
        if (failed_reads_)
            ZelMaskedDebugPrint(kCableMask, "TDR: %d PHY reads failed, the measurement has no result.\n",
                                (int)failed_reads_);
        return failed_reads_ != 0;
    }
    void WriteMac(u32 offset, u32 value) const { ZelWriteMacRegister32(handle_, offset, value); }
    static void WaitMs(u32 ms) { ZelDelayMilliseconds(ms); }
    // Polls until done() holds, reading every interval; true when it did
    // within `tries` reads, *count the reads taken.
    template <typename Done> static bool Poll(u32 tries, u32 interval_ms, Done done, u32 *count = nullptr)
    {
        for (u32 i = 0; i < tries; i++) {
            if (done()) {
                if (count)
                    *count = i;
                return true;
            }
            WaitMs(interval_ms);
        }
        if (count)
            *count = tries;
        return false;
    }

private:
    void Count(STATUS_CODE status) const
    {
        if (status != ZEL_SUCCESS)
            failed_reads_++;
    }
    ADAPTER_HANDLE handle_;
    mutable u32 failed_reads_ = 0;
};

// The pair state of an M88-kind result word.
inline u32 PairState(u16 word)
{
    return (word >> 13) & 3u;
}

} // namespace dorv::cable

#endif
