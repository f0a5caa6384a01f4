// BaseTRxStatusPhy: the copper (BaseT) receive-status role, one getter per
// cable-pair read-out; each adds its keys to "RX-STATUS". The copper PHY
// kinds derive from it.
#ifndef AGENT_PHY_BASE_T_RX_STATUS_H
#define AGENT_PHY_BASE_T_RX_STATUS_H

#include <string>

#include "phy_component.h"

#define BASE_T_RX_STATUS_SLOTS(X)                                                                                      \
    X(u32, GetSNROperatingMargin, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                         \
    X(u32, GetSNRMinimumOperatingMargin, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                  \
    X(u32, GetMDIPairPolarity, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                            \
    X(u32, GetPMDSignal, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                                  \
    X(u32, GetRxSignalPower, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)                                              \
    X(u32, GetSkewDelay, (std::string /*pair*/), ZEL_NOT_IMPLEMENTED)

class BaseTRxStatusPhy : public PhyComponentObject {
public:
    BaseTRxStatusPhy() = default;
    // Keeps the adapter; registers no result object.
    explicit BaseTRxStatusPhy(CAdapter *adapter) { initTags(adapter, {}); }
    BASE_T_RX_STATUS_SLOTS(PHY_DECLARE_SLOT)
};

#endif
