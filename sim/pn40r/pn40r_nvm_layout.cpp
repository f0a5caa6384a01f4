// The switch's default NVM on its flash.
#include "sim/pn40r/pn40r_nvm_layout.h"

#include <algorithm>
#include <vector>

#include "sim/blocks/flash_store.h"

namespace zkt::sim {

namespace {

constexpr u32 kNvmBaseSize = 0x1000;
constexpr u16 kNvmChecksumBase = 0x4546;

struct NvmModule {
    u32 pointer_at; // the pointer's three bytes; the size byte sits just before
    u32 offset;
    u8 units; // 4 KB units
};
// Modules 23, 24, 26 (bank A) and 25 (bank B).
constexpr NvmModule kNvmMac = {13, 0x1000, 1}, kNvmModule24 = {17, 0x2000, 1}, kNvmBankA = {21, 0x10000, 0x10},
                 kNvmBankB = {25, 0x20000, 0x10};

void NvmPut24(std::vector<u8> &bytes, u32 at, u32 value)
{
    bytes[at] = (u8)(value >> 16);
    bytes[at + 1] = (u8)(value >> 8);
    bytes[at + 2] = (u8)value;
}

void NvmPutWord(std::vector<u8> &bytes, u32 at, u16 value)
{
    bytes[at] = (u8)value;
    bytes[at + 1] = (u8)(value >> 8);
}

// The 16-bit byte sum of `length` bytes from `at`, the two at `skip` left
// out (the default lies past any module).
u16 NvmSum(const std::vector<u8> &bytes, u32 at, u32 length, u32 skip = ~1u)
{
    u16 sum = 0;
    for (u32 i = 0; i < length; i++)
        if (i != skip && i != skip + 1)
            sum = (u16)(sum + bytes[at + i]);
    return sum;
}

} // namespace

bool ParsePn40rNvmLayout(const std::string &value, Pn40rNvmLayout *layout)
{
    if (value == "base")
        *layout = Pn40rNvmLayout::kBase;
    else if (value == "blank")
        *layout = Pn40rNvmLayout::kBlank;
    else if (value == "stale-pointer")
        *layout = Pn40rNvmLayout::kStalePointer;
    else if (value == "bad-checksum")
        *layout = Pn40rNvmLayout::kBadChecksum;
    else
        return false;
    return true;
}

void LayOutPn40rNvm(FlashStore &store, Pn40rNvmLayout layout)
{
    const u32 end = kNvmBankB.offset + kNvmBankB.units * 0x1000u;
    if (layout == Pn40rNvmLayout::kBlank || store.size() < end)
        return;
    std::vector<u8> bytes(end, 0xFF);
    std::fill(bytes.begin(), bytes.begin() + kNvmBaseSize, 0);
    for (const NvmModule &module : {kNvmMac, kNvmModule24, kNvmBankA, kNvmBankB}) {
        NvmPut24(bytes, module.pointer_at, module.offset);
        bytes[module.pointer_at - 1] = module.units;
        // Module content: a pattern, the MAC-address areas of module 23 left erased.
        for (u32 i = 0; i < module.units * 0x1000u; i++)
            if (module.offset != kNvmMac.offset || i < 8 || (i > 79 && i < 92) || i > 123)
                bytes[module.offset + i] = (u8)(i * 7 + (module.offset >> 12));
    }
    // Bank A active (byte 11 bit 0 clear): the active pointer copies its pointer.
    NvmPut24(bytes, 1, layout == Pn40rNvmLayout::kStalePointer ? kNvmBankB.offset : kNvmBankA.offset);
    const u8 version[4] = {0x00, 0x05, 0x01, 0x02};
    std::copy(version, version + 4, bytes.begin() + 4);
    for (u32 i = 0; i < 4; i++)
        bytes[84 + i] = (u8)(0x80000E5Au >> (8 * i));
    NvmPutWord(bytes, kNvmMac.offset + 4094, (u16)(NvmSum(bytes, kNvmMac.offset, 0x1000, 4094) - kNvmChecksumBase));
    NvmPutWord(bytes, kNvmModule24.offset + 4, (u16)(NvmSum(bytes, kNvmModule24.offset, 0x1000, 4) - kNvmChecksumBase));
    // The combined word: base bytes 0-125 and every byte of the active bank.
    u16 combined = (u16)(NvmSum(bytes, 0, 126) + NvmSum(bytes, kNvmBankA.offset, kNvmBankA.units * 0x1000u) - kNvmChecksumBase);
    if (layout == Pn40rNvmLayout::kBadChecksum)
        combined = (u16)(combined + 1);
    NvmPutWord(bytes, 126, combined);
    for (u32 i = 0; i < end; i++)
        if (bytes[i] != 0xFF)
            store.Poke(i, bytes[i]);
}

} // namespace zkt::sim
