// The Ravesk block of a platform port over the side band: block and target
// by function, register access keeping the first failing status, and the
// pattern generator's common steps.
#include "ieee_ravesk.h"

#include <iterator>

#include "dorv_ieee_ulvo.h"

namespace dorv::ieee {

namespace {

constexpr u32 kSecondBlock = 0x4000;
constexpr u32 kTenGigPlatformMac = 0x30005;

} // namespace

RaveskBlock RaveskBlock::OfPort(ADAPTER_HANDLE handle, u32 mac_type)
{
    const u32 function = _IeeeUlvoFunctionOf(handle);
    if (mac_type == kTenGigPlatformMac)
        return RaveskBlock(handle, function == 1 ? kSecondBlock : 0, 0);
    return RaveskBlock(handle, (function & 1) ? kSecondBlock : 0, function >= 2 ? 1 : 0);
}

void RaveskBlock::Write(u32 reg, u32 value)
{
    Keep(ZelWriteSideBandOxbrRegister32(handle_, base_ + reg, target_, value));
}

u32 RaveskBlock::Read(u32 reg)
{
    u32 value = 0;
    Keep(ZelReadSideBandOxbrRegister32(handle_, base_ + reg, target_, &value));
    return value;
}

void RaveskBlock::ClearGenerator()
{
    Change(kRaveskPatternSelect, 0x7F, 0);
    Change(kRaveskPatternEnable, 1u << 24, 0);
    Change(kRaveskGeneratorControl, 1u << 8 | 1u << 4 | 1u << 2, 0);
    for (u32 word = 0; word < kRaveskWordCount; word++)
        Write(kRaveskPatternWords + 4 * word, 0);
}

void RaveskBlock::FrequencyPattern(u32 setting)
{
    if (setting == 55) {
        Change(kRaveskGeneratorControl, 0, 1u << 13 | 1u << 11);
        for (u32 word = 0; word < std::size(kRaveskLowFrequencyWords); word++)
            Write(kRaveskPatternWords + 4 * word, kRaveskLowFrequencyWords[word]);
    } else {
        Change(kRaveskGeneratorControl, 0, 1u << 11);
        Write(kRaveskPatternWords, kRaveskHighFrequencyWord);
    }
    Change(kRaveskGeneratorControl, 0, 1u << 8);
}

} // namespace dorv::ieee
