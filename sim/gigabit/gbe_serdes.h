// The fibre (TBI) or internal SerDes side of a gigabit controller and the
// link partner at the other end of the wire. The partner either sends
// configuration ordered sets (/C/, it autonegotiates), or idles only (it
// forces its link), or nothing at all (no signal). From that and the MAC's
// own settings (transmit configuration word with its autonegotiation bit,
// device control's set-link-up and link-reset bits) the model answers the
// receive configuration word (/C/ seen, synchronised, invalid symbols), the
// link bit of the device status and the signal-detect pin of device control
// (bit 19: set on signal, or set on loss of signal on the parts whose optics
// report loss).
#ifndef ZKT_SIM_GBE_SERDES_H
#define ZKT_SIM_GBE_SERDES_H

#include "zel_types.h"

namespace zkt::sim {

class GbeSerdes {
public:
    enum class Partner { None, Autoneg, Forced };

    static constexpr u32 kCtrlLinkReset = 0x00000008u;
    static constexpr u32 kCtrlSetLinkUp = 0x00000040u;
    static constexpr u32 kCtrlSignalPin = 0x00080000u;
    static constexpr u32 kTxcwAutoneg = 0x80000000u;
    static constexpr u32 kRxcwInvalid = 0x08000000u;
    static constexpr u32 kRxcwConfig = 0x20000000u;
    static constexpr u32 kRxcwSynch = 0x40000000u;

    void SetPartner(Partner partner) { partner_ = partner; }
    Partner partner() const { return partner_; }
    // Invalid symbols on the line, seen for the next `reads` reads of the
    // receive configuration word (~0u: for good).
    void SetInvalidSymbols(u32 reads) { invalid_reads_ = reads; }
    // The optics' pin reports loss of signal (set: no signal) instead of signal.
    void SetLossOfSignalPin(bool loss) { loss_pin_ = loss; }

    bool Signal() const { return partner_ != Partner::None; }
    // The link as device control and the transmit configuration word make it.
    bool LinkUp(u32 ctrl, u32 txcw) const;
    u32 ReceiveConfigWord();
    // Device control as read: the signal pin per the optics.
    u32 ControlPins(u32 ctrl) const;

private:
    Partner partner_ = Partner::Autoneg;
    u32 invalid_reads_ = 0;
    bool loss_pin_ = false;
};

} // namespace zkt::sim

#endif
