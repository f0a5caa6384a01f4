// The SerDes test patterns of the 10 GbE platform port (MAC type 0x30005):
// no MAC pattern generator, so the pattern goes into the port's Ravesk
// block (block 1 for PCI function 1, else block 0, side-band target 0).
#include <iterator>

#include "dorv_ieee.h"
#include "zel_adapter.h"
#include "zel_link_mode.h"

namespace {

constexpr u32 kTarget = 0, kSecondBlock = 0x4000;
constexpr u32 kLaneControl = 0x4224, kPrepare = 0x420C, kPatternSelect = 0x4E3C, kPatternEnable = 0x4E08,
              kGeneratorControl = 0x4E50, kPatternWords = 0x4EA8, kPrbsControlA = 0x4264, kPrbsControlB = 0x4294;
constexpr u32 kWordCount = 11;
constexpr u32 kLowFrequencyWords[] = {0x07C1F07C, 0x1F07C1F0, 0x7C1F07C1, 0xF07C1F07, 0xC1F07C1F};
constexpr u32 kHighFrequencyWord = 0xAAAAAAAA;

// The port's block and the side band; access statuses are not acted on.
class Block {
public:
    Block(ADAPTER_HANDLE handle, u32 base) : handle_(handle), base_(base) {}
    void Write(u32 reg, u32 value) { ZelWriteSideBandOxbrRegister32(handle_, base_ + reg, kTarget, value); }
    u32 Read(u32 reg)
    {
        u32 value = 0;
        ZelReadSideBandOxbrRegister32(handle_, base_ + reg, kTarget, &value);
        return value;
    }
    void Change(u32 reg, u32 clear, u32 set) { Write(reg, (Read(reg) & ~clear) | set); }

private:
    ADAPTER_HANDLE handle_;
    u32 base_;
};

} // namespace

STATUS_CODE _IeeeKestrolmRaveskSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    DEVICE_LOCATION location = {};
    ZelGetAdapterLocation(handle, &location);
    Block block(handle, (location.DeviceFunction >> 5) == 1 ? kSecondBlock : 0);
    _IeeeUlvoSetPhyManage(handle, 0);

    if (settings->LinkMode == _ZelMakeLinkMode(17, "KR 10gb Serial No Backplane AN")) {
        block.Write(kPrepare, 0x40000400);
        block.Change(kLaneControl, 0, 1u << 22);
        block.Write(kPrepare, 0xC0000400);
        block.Change(kLaneControl, 0, 1u << 22);
    }
    block.Change(kPatternSelect, 0x7F, 0);
    block.Change(kPatternEnable, 1u << 24, 0);
    block.Change(kGeneratorControl, 1u << 8 | 1u << 4 | 1u << 2, 0);
    for (u32 word = 0; word < kWordCount; word++)
        block.Write(kPatternWords + 4 * word, 0);

    switch (setting) {
    case 55:
        block.Change(kGeneratorControl, 0, 1u << 13 | 1u << 11);
        for (u32 word = 0; word < std::size(kLowFrequencyWords); word++)
            block.Write(kPatternWords + 4 * word, kLowFrequencyWords[word]);
        block.Change(kGeneratorControl, 0, 1u << 8);
        break;
    case 56:
        block.Change(kGeneratorControl, 0, 1u << 11);
        block.Write(kPatternWords, kHighFrequencyWord);
        block.Change(kGeneratorControl, 0, 1u << 8);
        break;
    case 57:
        block.Write(kPatternEnable, 0);
        block.Write(kPatternSelect, 0);
        block.Change(kPatternSelect, 0, 1u << 3);
        block.Change(kPatternEnable, 0, 1u << 24);
        break;
    case 59:
    case 60:
    case 62: {
        const u32 kind = setting == 59 ? 0 : setting == 60 ? 1 : 3;
        block.Change(kPrbsControlA, 0, 1u << 8);
        block.Write(kPrbsControlB, 0x00120100);
        block.Change(kGeneratorControl, 7, kind);
        block.Change(kGeneratorControl, 0, 1u << 4);
        break;
    }
    default:
        break;
    }
    block.Change(kLaneControl, 0, 1u << 21);
    return 0;
}
