// Link resets that ask for a loopback mode and the mode in force, through the
// public calls (shared by the loopback tests on either simulated host).
#ifndef ZKT_TESTS_ZEL_LOOPBACK_LOOPBACK_CALLS_H
#define ZKT_TESTS_ZEL_LOOPBACK_LOOPBACK_CALLS_H

#include "zel/adapters/module0/kzq6x_loopback.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"

namespace zkt::test {

// A link reset asking for a loopback mode with autonegotiation off and a
// forced speed (0xFFFF: none, autonegotiation on with everything the port
// can do); the record as the reset left it.
inline STATUS_CODE ResetWithLoopback(ADAPTER_HANDLE handle, u32 mode, u32 forced, LINK_SETTINGS *left = nullptr)
{
    u32 capabilities = 0;
    ZelGetLinkCapabilities(handle, &capabilities);
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.AutoNegEnabled = forced == 0xFFFF ? 1 : 0;
    settings.AutoNegAdvertisedSpeedDuplex = capabilities;
    settings.ForcedSpeedDuplex = forced;
    settings.LoopbackMode = mode;
    const STATUS_CODE status = ZelResetLink(handle, &settings, nullptr);
    if (left)
        *left = settings;
    return status;
}

inline u32 ModeInForce(ADAPTER_HANDLE handle)
{
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelGetLinkState(handle, &state);
    return state.LoopbackMode;
}

} // namespace zkt::test

#endif
