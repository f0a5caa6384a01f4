// The KestrolmDE platform personality of the embedded 10-gigabit function
// (MAC type 0x30005, WQ72EM_x): on top of the side-band window into the
// port's Ravesk TESK space (sim/dulme/dulme_side_band.h: targets 0 to 2,
// the second port's copy of a block at +0x4000, offsets from 0x10000
// refused by the module), it adds
//   - the Kestrolm register block with the link walk of both copies (a
//     short walk, six steps of 4 ms, within the MAC side's settling)
//     (sim/ravesk/kestrolm_block.h), so that the speed and interface codes
//     of 0x4200/0x8200 follow the link and 0x420C/0x820C and 0x4224/0x8224
//     take the forcing sequences;
//   - the eye-height monitor of both copies (sim/ravesk/ravesk_ehm.h, bases
//     0x4000 and 0x8000 of target 0);
//   - the function-swap register 0x10150 (bit 30): a swapped function's MAC
//     side settles on the restarts of the other SerDes port;
//   - the MAC link status
//     0x42A4: the MAC's LINKS as the MAC side settles it on each restart of
//     the SerDes port (link up 30, speed code 29:28), link status (7) beside
//     link up, and the fault bits (2 remote, 3 local);
//   - the NVM and firmware version registers 0x28 and 0x30 of both copies
//     and the transmit-coefficient register 0x5520/0x9520.
//
// Settings: the shared ones of sim/dulme/dulme_platform_settings.h
// (function-swap, nvm-version, firmware-version, side-band-log) and
//   link-fault          none | local | remote | both          (default none)
//   tx-coefficients     a 32-bit value of TESK 0x5520 (both copies; default 0)
#ifndef ZKT_SIM_KESTROLM_KESTROLM_PLATFORM_H
#define ZKT_SIM_KESTROLM_KESTROLM_PLATFORM_H

#include <memory>
#include <string>

#include "sim/blocks/register_file.h"
#include "sim/dulme/dulme_platform_settings.h"
#include "sim/ravesk/kestrolm_block.h"
#include "sim/ravesk/ravesk_ehm.h"

namespace zkt::sim {

class DulmeSideBand;

class KestrolmPlatform {
public:
    static constexpr const char *kSettings[] = {"link-fault", "tx-coefficients"};
    static constexpr u32 kFunctionSwap = 0x10150, kMacLinkStatus = 0x42A4;

    // False when the key is not the platform's; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Installs the platform on the function's registers and SerDes space.
    void Install(RegisterFile *registers, VirtualClock *clock, RaveskTeskModel *space, DulmeSideBand *side_band,
                 const DulmePlatformSettings &shared);

    KestrolmBlock &block() { return *block_; }
    // The SerDes port the MAC of LAN function `lan` is wired to.
    u32 SerdesPort(u32 lan) const { return swapped_ ? 1 - lan : lan; }
    RaveskEhmModel &eye(u32 port) { return *eyes_[port]; }

private:
    u32 MacLinkStatus(u32 links) const;

    std::unique_ptr<KestrolmBlock> block_;
    std::unique_ptr<RaveskEhmModel> eyes_[2];
    bool swapped_ = false;
    u32 faults_ = 0, coefficients_ = 0;
};

} // namespace zkt::sim

#endif
