// The FCoE receive redirector of the simulated 10-gigabit port.
#include "sim/dulme/dulme_fcoe.h"

namespace zkt::sim {

namespace {

constexpr u32 kRedirectorControl = 0xED00, kRedirectorTable = 0xED10;

} // namespace

bool FcoeRedirectQueue(const Frame &frame, const std::function<u32(u32)> &reg, u32 entries, bool legacy_only,
                       u32 *queue)
{
    const u32 control = reg(kRedirectorControl);
    const size_t fc = FcHeaderOffset(frame);
    // An FC offset of 0 means no FC header was found; the entry count must not be 0, as it divides
    // below.
    if (!(control & 1u) || !fc || !entries)
        return false;
    const bool responder = (frame[fc + 9] & 0x80u) != 0;
    const bool legacy = legacy_only || (control & 2u);
    const u32 id = FcExchangeId(frame, fc, legacy && !responder);
    *queue = reg(kRedirectorTable + 4 * (id % entries)) & 0x7Fu;
    return true;
}

} // namespace zkt::sim
