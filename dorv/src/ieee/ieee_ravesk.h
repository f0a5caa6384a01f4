// The Ravesk SerDes block of a system-on-chip platform port as the IEEE
// pattern routines reach it over the on-chip side band: its registers (block
// 0 offsets; block 1 sits 0x4000 above), the block and target of a port by
// its PCI function, and the clearing of its pattern generator.
#ifndef DORV_IEEE_RAVESK_H
#define DORV_IEEE_RAVESK_H

#include "zel_adapter.h"

namespace dorv::ieee {

inline constexpr u32 kRaveskLaneControl = 0x4224, kRaveskPrepare = 0x420C, kRaveskPatternSelect = 0x4E3C,
                     kRaveskPatternEnable = 0x4E08, kRaveskGeneratorControl = 0x4E50, kRaveskPatternWords = 0x4EA8,
                     kRaveskPrbsControlA = 0x4264, kRaveskPrbsControlB = 0x4294;
inline constexpr u32 kRaveskWordCount = 11;
inline constexpr u32 kRaveskLowFrequencyWords[] = {0x07C1F07C, 0x1F07C1F0, 0x7C1F07C1, 0xF07C1F07, 0xC1F07C1F};
inline constexpr u32 kRaveskHighFrequencyWord = 0xAAAAAAAA;

// One block on one side-band target. Access statuses are not acted on
// beyond keeping the first failing one.
class RaveskBlock {
public:
    RaveskBlock(ADAPTER_HANDLE handle, u32 base, u32 target) : handle_(handle), base_(base), target_(target) {}
    // The port's block on the platform of the MAC type (0x30005 the 10 GbE
    // platform; 0x30006 and 0x50003 the 40 GbE one).
    static RaveskBlock OfPort(ADAPTER_HANDLE handle, u32 mac_type);

    void Write(u32 reg, u32 value);
    u32 Read(u32 reg);
    void Change(u32 reg, u32 clear, u32 set) { Write(reg, (Read(reg) & ~clear) | set); }
    // Pattern select, pattern enable and the generator's pattern bits off,
    // the pattern words 0.
    void ClearGenerator();
    // The low- and high-frequency patterns (setting 55 or 56).
    void FrequencyPattern(u32 setting);
    // The first failing access's status, 0 when none failed.
    STATUS_CODE status() const { return status_; }
    u32 base() const { return base_; }
    u32 target() const { return target_; }

private:
    void Keep(STATUS_CODE status)
    {
        if (status_ == 0)
            status_ = status;
    }
    ADAPTER_HANDLE handle_;
    u32 base_;
    u32 target_;
    STATUS_CODE status_ = 0;
};

} // namespace dorv::ieee

#endif
