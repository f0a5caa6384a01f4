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
    // A read that fails answers 0 and is remembered (see TakeReadFailure).
    u16 Read(u32 reg) const
    {
        u16 value = 0;
        Keep(ZelReadPhyRegister16(handle_, reg, &value));
        return value;
    }
    void Write(u32 reg, u16 value) const { ZelWritePhyRegister16(handle_, reg, value); }
    u16 ReadPage(u32 page, u32 reg) const
    {
        u16 value = 0;
        Keep(ZelReadPhyRegister16Ex(handle_, page, reg, &value));
        return value;
    }
    void WritePage(u32 page, u32 reg, u16 value) const { ZelWritePhyRegister16Ex(handle_, page, reg, value); }
    void Modify(u32 reg, u16 clear, u16 set) const { Write(reg, (u16)((Read(reg) & ~clear) | set)); }
    void ModifyPage(u32 page, u32 reg, u16 clear, u16 set) const
    {
        WritePage(page, reg, (u16)((ReadPage(page, reg) & ~clear) | set));
    }
    // A PHY reset: bit 15 of the control register.
    void Reset() const { Modify(0, 0, 0x8000); }
    void ResetAdapter() const { ZelResetAdapter(handle_); }
    u32 ReadMac(u32 offset) const
    {
        u32 value = 0;
        ZelReadMacRegister32(handle_, offset, &value);
        return value;
    }
    void WriteMac(u32 offset, u32 value) const { ZelWriteMacRegister32(handle_, offset, value); }
    static void WaitMs(u32 ms) { ZelDelayMilliseconds(ms); }
    // The first PHY read that failed since the last call (0: none), then
    // forgotten. A failed read answers 0, which a busy bit takes for a
    // finished measurement and a result word for a good pair: a check
    // looks here before it believes what it read.
    STATUS_CODE TakeReadFailure() const
    {
        const STATUS_CODE failure = read_failure_;
        read_failure_ = ZEL_SUCCESS;
        return failure;
    }
    // True when every PHY read since the last look was answered; otherwise
    // the reason is printed and what was read is no measurement.
    bool ReadsAnswered() const
    {
        const STATUS_CODE failure = TakeReadFailure();
        if (failure != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kCableMask, "TDR test could not read the PHY (0x%08X), no result.\n",
                                (unsigned)failure);
        return failure == ZEL_SUCCESS;
    }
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
    void Keep(STATUS_CODE status) const
    {
        if (status != ZEL_SUCCESS && read_failure_ == ZEL_SUCCESS)
            read_failure_ = status;
    }
    ADAPTER_HANDLE handle_;
    mutable STATUS_CODE read_failure_ = ZEL_SUCCESS;
};

// The pair state of an M88-kind result word.
inline u32 PairState(u16 word)
{
    return (word >> 13) & 3u;
}

} // namespace dorv::cable

#endif
