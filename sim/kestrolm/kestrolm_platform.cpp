// The KestrolmDE platform personality: its settings, the blocks it adds to
// the port's TESK space and the MAC registers it answers.
#include "sim/kestrolm/kestrolm_platform.h"

#include "sim/core/model_settings.h"
#include "sim/dulme/dulme_side_band.h"

namespace zkt::sim {

namespace {

// Holds the platform's own settings and applies them to the simulated function. Configure stores
// values, and Install then builds the link block and the two eye monitors, defines the version and
// coefficient registers of both ports and hooks the MAC link status read. The coefficients are
// copied into the space by Install, so they must be configured before it; the fault bits are
// looked up on each read, so a later change shows at once.
constexpr u32 kTxCoefficients = 0x5520;
constexpr u32 kLocalFault = 1u << 3, kRemoteFault = 1u << 2;

struct FaultWord {
    const char *name;
    u32 bits;
};
constexpr FaultWord kFaults[] = {
    {"none", 0}, {"local", kLocalFault}, {"remote", kRemoteFault}, {"both", kLocalFault | kRemoteFault}};

} // namespace

// A false result has two meanings, told apart by handled: true means the key is known but its
// value was refused, false that the key belongs elsewhere.
bool KestrolmPlatform::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    unsigned long number = 0;
    if (key == "tx-coefficients") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, key + " is a 32-bit value");
        coefficients_ = static_cast<u32>(number);
        return true;
    }
    if (key == "link-fault") {
        for (const FaultWord &fault : kFaults) {
            if (value == fault.name) {
                faults_ = fault.bits;
                return true;
            }
        }
        return RefuseSetting(error, "link-fault is none, local, remote or both");
    }
    *handled = false;
    return false;
}

// The space, clock and registers are used without a test and must exist; side_band may be null,
// and then no log is started.
void KestrolmPlatform::Install(RegisterFile *registers, VirtualClock *clock, RaveskTeskModel *space,
                               DulmeSideBand *side_band, const DulmePlatformSettings &shared)
{
    swapped_ = shared.swapped;
    block_ = std::make_unique<KestrolmBlock>(*space, *clock);
    block_->link().step_ns = RaveskLinkModel::kPlatformStepNs;
    for (u32 port = 0; port < 2; port++) {
        eyes_[port] = std::make_unique<RaveskEhmModel>(*space, *clock, KestrolmBlock::kDevice, RaveskEhmModel::kPortBases[port]);
        // The second port's registers repeat one block stride higher, so the coefficients at
        // 0x5520 appear again at 0x9520.
        const u32 copy = port * RaveskLinkModel::kBlockStride;
        space->Define(KestrolmBlock::kDevice, DulmePlatformSettings::kNvmVersion + copy, shared.nvm);
        space->Define(KestrolmBlock::kDevice, DulmePlatformSettings::kFirmwareVersion + copy, shared.firmware);
        space->Define(KestrolmBlock::kDevice, kTxCoefficients + copy, coefficients_);
    }
    registers->Poke(kFunctionSwap, shared.SwapWord());
    // The callback keeps this object's address, so the platform must stay in place for as long as
    // the registers can be read.
    registers->OnRead(kMacLinkStatus, [this](u64, u32 value) { return MacLinkStatus(value); });
    if (!shared.log.empty() && side_band)
        side_band->LogTo(shared.log);
}

// The MAC's LINKS as the MAC side settled it on the SerDes port's last
// restart, with link status beside link up and the fault bits.
u32 KestrolmPlatform::MacLinkStatus(u32 links) const
{
    constexpr u32 kUp = 1u << 30, kStatus = 1u << 7;
    links = (links & kUp) ? links | kStatus : links & ~kStatus;
    // The fault bits come from the setting alone, whatever the incoming value holds. With link up
    // and a remote fault, 0x40000000 reads as 0x40000084.
    return (links & ~(kLocalFault | kRemoteFault)) | faults_;
}

} // namespace zkt::sim
