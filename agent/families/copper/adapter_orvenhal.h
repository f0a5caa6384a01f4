// Adapter_Orvenhal: the agent's adapter class of the 10-gigabit copper
// family (MAC type 0x30003, or the family's PHY ID). A CZKTAdapter with its
// own time to link over the copper PHY's connection state (copper_ttl.h)
// and a destructor that releases the diagnostics node first.
#ifndef AGENT_FAMILIES_ADAPTER_ORVENHAL_H
#define AGENT_FAMILIES_ADAPTER_ORVENHAL_H

#include <string>

#include "zkt_adapter.h"

class Adapter_Orvenhal : public CZKTAdapter {
public:
    Adapter_Orvenhal() = default;
    Adapter_Orvenhal(u32 slot, ZEL_DEVICE *record, u32 flags) : CZKTAdapter(slot, record, flags) {}
    ~Adapter_Orvenhal() override;

    std::string GetClassName() override { return "Adapter_Orvenhal"; }
    u32 getTTL(u64 timeout, u64 stable) override;
    using CZKTAdapter::getTTL;
    // The earlier measurement; no command runs it.
    u32 OldgetTTL(u64 timeout, u64 unused);
};

#endif
