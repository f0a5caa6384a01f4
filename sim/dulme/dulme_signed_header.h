// The checks the simulated WQ72 firmware makes on a module's signed header
// before it accepts an update: the new module waiting in the free area
// against the module it replaces. Fields at byte offsets from the header's
// start (the module's start, or its end - 660 for the option ROM): 24 the
// module size (neither 0 nor all ones), 40 the security revision (not below
// the running one unless the update behaviour is 3), 60 the module
// identifier, 128 the 260-byte signing key and 644 the device ID (all three
// equal to the running module's). A running module with no size of its own
// (an empty area) has nothing to compare against.
#ifndef ZKT_SIM_DULME_SIGNED_HEADER_H
#define ZKT_SIM_DULME_SIGNED_HEADER_H

#include "sim/blocks/flash_store.h"

namespace zkt::sim {

struct DulmeSignedHeader {
    static constexpr u32 kSize = 24, kRevision = 40, kModuleId = 60, kKey = 128, kKeyBytes = 260, kDeviceId = 644;
    static constexpr u32 kFromEnd = 660; // the option ROM's header, from its end
    static constexpr u8 kBehaviourAcceptsLower = 3;

    // The first field the new header fails on (its offset), or 0 when it is
    // accepted. `fresh` and `running` are the headers' flash addresses.
    static u32 FirstRefusedField(const FlashStore &flash, u32 fresh, u32 running, u8 behaviour);
};

} // namespace zkt::sim

#endif
