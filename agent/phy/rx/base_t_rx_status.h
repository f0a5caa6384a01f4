// BaseTRxStatusPhy: the copper (BaseT) receive-status role, one getter per
// cable-pair read-out of the pair text "0" to "3" (pairs A to D); each adds
// one key to the adapter's first "RX-STATUS" writer. The defaults answer
// 0xC86A0003 and write nothing. The variants: LDRV (PMA/PMD registers over
// the adapter's MDIO), TRVQ (the same, with a second writer of its own) and
// YSKA (through the Halvik PHY interface), in base_t_rx_status_variants.h.
#ifndef AGENT_PHY_BASE_T_RX_STATUS_H
#define AGENT_PHY_BASE_T_RX_STATUS_H

#include <string>

#include "phy_component.h"

#define BASE_T_RX_STATUS_SLOTS(X)                                                                                      \
    X(u32, GetSNROperatingMargin, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                         \
    X(u32, GetSNRMinimumOperatingMargin, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                  \
    X(u32, GetSkewDelay, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                                  \
    X(u32, GetRxSignalPower, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                              \
    X(u32, GetPMDSignal, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                                  \
    X(u32, GetMDIPairPolarity, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                            \
    X(u32, GetPMDSignalDetected, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)

class BaseTRxStatusPhy : public PhyComponentObject {
public:
    BaseTRxStatusPhy() = default;
    // Registers nothing and leaves the adapter field null: a variant that
    // needs the adapter keeps it in a field of its own.
    explicit BaseTRxStatusPhy(CAdapter *) {}
    BASE_T_RX_STATUS_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 BASE_T_RX_STATUS_SLOTS(PHY_COUNT_SLOT) == 7, "seven receive-status read-outs");

// The pair number of a pair text: digits only, 0 to 3; false otherwise.
bool BaseTPairNumber(const std::string &pair, unsigned *number);

#endif
