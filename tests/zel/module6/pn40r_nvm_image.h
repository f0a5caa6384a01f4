// An NVM image of the switch host interface built by hand, its checksums
// computed here independently of the module: the tests of the NVM code and
// the diagnostics library's flash test load it into the simulated flash.
#ifndef ZKT_TESTS_ZEL_MODULE6_PN40R_NVM_IMAGE_H
#define ZKT_TESTS_ZEL_MODULE6_PN40R_NVM_IMAGE_H

#include <algorithm>
#include <vector>

#include "zel_types.h"

namespace zkt::test {

// An NVM image: base configuration, module 23 (4 KB, with MAC areas),
// module 24 (4 KB), bank A at 0x10000 and bank B at 0x20000 (64 KB each).
struct NvmImage {
    std::vector<u8> bytes = std::vector<u8>(0x30000, 0);

    NvmImage()
    {
        Module(23, 0x1000, 1);
        Module(24, 0x2000, 1);
        Module(26, 0x10000, 0x10);
        Module(25, 0x20000, 0x10);
        Put24(1, 0x10000);
        const u8 version[4] = {0x00, 0x05, 0x01, 0x02};
        std::copy(version, version + 4, bytes.begin() + 4);
        for (u32 i = 0; i < 4; i++)
            bytes[84 + i] = (u8)(0x12345678u >> (8 * i));
        for (u32 i = 0x1000; i < 0x30000; i++)
            bytes[i] = (u8)(i * 7 + (i >> 12));
        for (u32 i = 30; i < 126; i++)
            if (i < 84 || i > 87)
                bytes[i] = (u8)i;
        Seal();
    }
    void Put24(u32 at, u32 value)
    {
        bytes[at] = (u8)(value >> 16);
        bytes[at + 1] = (u8)(value >> 8);
        bytes[at + 2] = (u8)value;
    }
    void Module(u32 module, u32 pointer, u8 size_units)
    {
        const u32 pointer_at = module == 23 ? 13 : module == 24 ? 17 : module == 26 ? 21 : 25;
        Put24(pointer_at, pointer);
        bytes[pointer_at - 1] = size_units;
    }
    u32 PointerOf(u32 module) const
    {
        const u32 at = module == 23 ? 13 : module == 24 ? 17 : module == 26 ? 21 : 25;
        return (u32)bytes[at] << 16 | (u32)bytes[at + 1] << 8 | bytes[at + 2];
    }
    u32 SizeOf(u32 module) const { return bytes[(module == 23 ? 13 : module == 24 ? 17 : module == 26 ? 21 : 25) - 1] * 4096u; }
    static u16 Sum(const u8 *p, u32 n, int skip)
    {
        u32 sum = 0;
        for (u32 i = 0; i < n; i++)
            if (skip < 0 || (i != (u32)skip && i != (u32)skip + 1))
                sum += p[i];
        return (u16)sum;
    }
    void PutWord(u32 at, u16 value)
    {
        bytes[at] = (u8)value;
        bytes[at + 1] = (u8)(value >> 8);
    }
    // Module 23 and 24 sum minus 0x4546; the base word is the byte sum of
    // its bytes 0-125 plus the byte sum of bank A, minus 0x4546.
    void Seal()
    {
        PutWord(PointerOf(23) + 4094, (u16)(Sum(&bytes[PointerOf(23)], SizeOf(23), 4094) - 0x4546));
        PutWord(PointerOf(24) + 4, (u16)(Sum(&bytes[PointerOf(24)], SizeOf(24), 4) - 0x4546));
        PutWord(126, (u16)(Sum(bytes.data(), 126, -1) + Sum(&bytes[PointerOf(26)], SizeOf(26), -1) - 0x4546));
    }
    u16 Word(u32 at) const { return (u16)(bytes[at] | bytes[at + 1] << 8); }
};

} // namespace zkt::test

#endif
