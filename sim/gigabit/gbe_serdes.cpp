// The fibre/SerDes link and its partner.
#include "sim/gigabit/gbe_serdes.h"

namespace zkt::sim {

bool GbeSerdes::LinkUp(u32 ctrl, u32 txcw) const
{
    if (!Signal() || (ctrl & kCtrlLinkReset))
        return false;
    if (ctrl & kCtrlSetLinkUp)
        return true; // a forced link is up as long as there is signal
    // Autonegotiation needs both ends to take part.
    return partner_ == Partner::Autoneg && (txcw & kTxcwAutoneg);
}

u32 GbeSerdes::ReceiveConfigWord()
{
    if (!Signal())
        return 0;
    u32 value = kRxcwSynch;
    if (partner_ == Partner::Autoneg)
        value |= kRxcwConfig;
    if (invalid_reads_) {
        value |= kRxcwInvalid;
        if (invalid_reads_ != ~0u)
            invalid_reads_--;
    }
    return value;
}

u32 GbeSerdes::ControlPins(u32 ctrl) const
{
    const bool pin = loss_pin_ ? !Signal() : Signal();
    return pin ? ctrl | kCtrlSignalPin : ctrl & ~kCtrlSignalPin;
}

} // namespace zkt::sim
