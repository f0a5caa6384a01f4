// RxLinkCtrl: the receive-lane control role of a PHY (polarity, signal
// detect, loopbacks, forced KX and KX4, the firmware bit-error counters and
// tests), with its defaults.
#ifndef AGENT_PHY_RX_LINK_CTRL_H
#define AGENT_PHY_RX_LINK_CTRL_H

#include <string>

#include "phy_component.h"

#define NOT_IMPL ZEL_NOT_IMPLEMENTED
// The operations after the virtual destructor, in slot order. Lanes in text
// are decimal.
#define RX_LINK_CTRL_SLOTS(X)                                                                                          \
    X(u32, GetRxPolarity, (std::string /*lane*/), NOT_IMPL)                                                            \
    X(u32, SetRxPolarity, (std::string /*lane*/, bool), NOT_IMPL)                                                      \
    X(u32, GetRxSignalDetect, (std::string /*lane*/), NOT_IMPL)                                                        \
    X(u32, GetRXFFE, (), NOT_IMPL)                                                                                     \
    X(u32, GetRXDFE, (), NOT_IMPL)                                                                                     \
    X(u32, GetRXTDFE, (), NOT_IMPL)                                                                                    \
    X(u32, GetPhyLoopback, (), NOT_IMPL)                                                                               \
    X(u32, GetPhyLoopback, (std::string /*lane*/), NOT_IMPL)                                                           \
    X(u32, SetPhyLoopback, (std::string /*kind*/, bool), NOT_IMPL)                                                     \
    X(u32, SetPhyLoopback, (std::string, std::string, bool), NOT_IMPL)                                                 \
    X(u32, SetForceKX, (std::string /*lane*/, bool), NOT_IMPL)                                                         \
    X(u32, SetForceKX4, (std::string /*lane*/, bool), NOT_IMPL)                                                        \
    X(u32, BitErrorRate, (std::string, std::string, std::string, std::string, std::string, std::string, bool),         \
      NOT_IMPL)                                                                                                        \
    X(u32, BERCounterClear, (), NOT_IMPL)                                                                              \
    X(u32, BERCounterStart, (), NOT_IMPL)                                                                              \
    X(u32, BERCounterStop, (), NOT_IMPL)                                                                               \
    X(u32, ReadDramData, (), NOT_IMPL)                                                                                 \
    X(u32, GetBERCountersRealTime, (), NOT_IMPL)                                                                       \
    X(u32, GetTTL, (bool), NOT_IMPL)                                                                                   \
    X(u32, SetPmdRxLoopback, (u16 /*lane*/, bool, std::string), NOT_IMPL)                                              \
    X(u32, SetPmdTxLoopback, (u16 /*lane*/, bool), NOT_IMPL)

class RxLinkCtrl : public PhyComponentObject {
public:
    // Registers "RXLINKCTRL".
    explicit RxLinkCtrl(CAdapter *adapter);
    ~RxLinkCtrl() override = default;
    RX_LINK_CTRL_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(1 RX_LINK_CTRL_SLOTS(PHY_COUNT_SLOT) == 22, "receive link control has 22 slots with its destructor");

#undef NOT_IMPL
#endif
