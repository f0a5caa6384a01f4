// Adapter_Orvenhal: the copper family's time to link and its release.
#include "adapter_orvenhal.h"

#include "copper_ttl.h"
#include "measurement_priority.h"

// A transmit worker may still use the diagnostics node: it is stopped
// before the node is released.
Adapter_Orvenhal::~Adapter_Orvenhal()
{
    KillTxThread();
    DorvReleaseAdapter(&adapterNode);
}

u32 Adapter_Orvenhal::getTTL(u64 timeout, u64 stable)
{
    // Raised (on Windows) until the measurement returns, whichever way.
    const ScopedMeasurementPriority raised;
    return CopperConnectionTtl(*this, timeout, stable);
}

u32 Adapter_Orvenhal::OldgetTTL(u64 timeout, u64)
{
    return CopperConnectionTtl(*this, timeout, 0, CopperTtlForm::Early);
}
