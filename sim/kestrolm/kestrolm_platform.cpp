// The KestrolmDE platform personality: its settings, the blocks it adds to
// the port's TESK space and the MAC registers it answers.
#include "sim/kestrolm/kestrolm_platform.h"

#include <stdio.h>

#include "sim/core/model_settings.h"
#include "sim/dulme/dulme_side_band.h"

namespace zkt::sim {

namespace {

constexpr u32 kNvmVersion = 0x28, kFirmwareVersion = 0x30, kTxCoefficients = 0x5520;
constexpr u32 kEyeBases[] = {0x4000, 0x8000};
constexpr u32 kLocalFault = 1u << 3, kRemoteFault = 1u << 2;
constexpr u64 kWalkStepNs = 4'000'000;

struct FaultWord {
    const char *name;
    u32 bits;
};
constexpr FaultWord kFaults[] = {
    {"none", 0}, {"local", kLocalFault}, {"remote", kRemoteFault}, {"both", kLocalFault | kRemoteFault}};

} // namespace

bool KestrolmPlatform::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    unsigned long number = 0;
    if (key == "function-swap") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "function-swap is on or off");
        swapped_ = value == "on";
        return true;
    }
    struct Word {
        const char *key;
        u32 *field;
    } const words[] = {{"nvm-version", &nvm_}, {"firmware-version", &firmware_}, {"tx-coefficients", &coefficients_}};
    for (const Word &word : words) {
        if (key != word.key)
            continue;
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, key + " is a 32-bit value");
        *word.field = static_cast<u32>(number);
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
    if (key == "side-band-log") {
        log_ = value;
        return true;
    }
    *handled = false;
    return false;
}

void KestrolmPlatform::Install(RegisterFile *registers, VirtualClock *clock, RaveskTeskModel *space,
                               DulmeSideBand *side_band)
{
    block_ = std::make_unique<KestrolmBlock>(*space, *clock);
    block_->link().step_ns = kWalkStepNs;
    for (u32 port = 0; port < 2; port++) {
        eyes_[port] = std::make_unique<RaveskEhmModel>(*space, *clock, KestrolmBlock::kDevice, kEyeBases[port]);
        const u32 copy = port * RaveskLinkModel::kBlockStride;
        space->Define(KestrolmBlock::kDevice, kNvmVersion + copy, nvm_);
        space->Define(KestrolmBlock::kDevice, kFirmwareVersion + copy, firmware_);
        space->Define(KestrolmBlock::kDevice, kTxCoefficients + copy, coefficients_);
    }
    registers->Poke(kFunctionSwap, swapped_ ? 1u << 30 : 0);
    registers->OnRead(kMacLinkStatus, [this](u64, u32 value) { return MacLinkStatus(value); });
    if (!log_.empty() && side_band) {
        const std::string file = log_;
        side_band->OnAccess([file](bool write, u32 target, u32 reg, u32 value) {
            if (FILE *out = fopen(file.c_str(), "a")) {
                fprintf(out, "%c %u %x %x\n", write ? 'W' : 'R', target, reg, value);
                fclose(out);
            }
        });
    }
}

// The MAC's LINKS as the MAC side settled it on the SerDes port's last
// restart, with link status beside link up and the fault bits.
u32 KestrolmPlatform::MacLinkStatus(u32 links) const
{
    constexpr u32 kUp = 1u << 30, kStatus = 1u << 7;
    links = (links & kUp) ? links | kStatus : links & ~kStatus;
    return (links & ~(kLocalFault | kRemoteFault)) | faults_;
}

} // namespace zkt::sim
