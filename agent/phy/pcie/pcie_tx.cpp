// The PCIe transmit components of the 100-gigabit and the Ondel PHYs.
#include "pcie_tx.h"

#include "adapter.h"

namespace {

// 100-gigabit PHY: LCB space 0.
constexpr u32 kOklPartnerFsLf = 0xB9C, kOklFsLf = 0xBB0;
// 100-gigabit PHY: coefficient bases in LCB space 1, by generation (Gen3,
// Gen4) and by negotiated (true) or partner's (false).
constexpr u32 kOklCoefficients[2][2] = {{0x7CC0, 0x7C80}, {0x6A40, 0x6A00}};
// Ondel PHY.
constexpr u32 kOndelPartnerFsLf = 0x719C, kOndelFsLf = 0x71B0, kOndelNegotiated = 0x7580, kOndelPartner = 0x75C0;

u32 Field(u32 word, u32 low, u32 bits)
{
    return (word >> low) & ((1u << bits) - 1);
}

// One generation's partner FS/LF: full swing at low, its synced flag at
// low + 7, low frequency at low + 8, its flag at low + 15.
FS_LF_STATUS PartnerOfHalf(u32 word, u32 low)
{
    // The low argument is 0 or 16, selecting the half-word. With low = 16, full swing is bits
    // 21:16, its flag bit 23, low frequency bits 29:24 and its flag bit 31.
    return {Field(word, low, 6), Field(word, low + 8, 6), Field(word, low + 7, 1) != 0,
            Field(word, low + 15, 1) != 0};
}

u32 OklRead(CAdapter *adapter, u32 address, u32 space, u32 &word)
{
    // The caller picks the register space because the same PHY keeps its FS/LF words and its
    // coefficients in different ones.
    return adapter->ExecutePCIeLCB(address, word, PCIE_LCB_READ, E_REGISTER_SPACE_PCIE_LCB(space));
}

} // namespace

// Each field is six bits, so the results run from 0 to 63 and fit s16 without a sign. The word
// 0x5A08 gives pre-cursor 5, cursor 40 and post-cursor 8.
TXFFE_COEF PCIeCoefficientsOfWord(u32 word)
{
    return {(s16)Field(word, 12, 6), (s16)Field(word, 6, 6), (s16)Field(word, 0, 6), -64, -64};
}

u32 PCIeTxOKL::GetPartnerFsLf(FS_LF_STATUS &gen3, FS_LF_STATUS &gen4)
{
    u32 word = 0;
    const u32 status = OklRead(GetCurrentAdapter(), kOklPartnerFsLf, 0, word);
    if (status == 0) {
        // Both generations come from one read, Gen3 in the lower half and Gen4 in the upper. When
        // the read fails, neither output is touched.
        gen3 = PartnerOfHalf(word, 0);
        gen4 = PartnerOfHalf(word, 16);
    }
    return status;
}

u32 PCIeTxOKL::GetFsLf(FS_LF_STATUS &gen3, FS_LF_STATUS &gen4)
{
    u32 word = 0;
    const u32 status = OklRead(GetCurrentAdapter(), kOklFsLf, 0, word);
    if (status == 0) {
        // The synced flags are set to true here and not read from the word; the partner's form
        // takes its flags from the register.
        gen3 = {Field(word, 0, 6), Field(word, 8, 6), true, true};
        gen4 = {Field(word, 16, 6), Field(word, 22, 6), true, true};
    }
    return status;
}

u32 PCIeTxOKL::GetNegotiatedCoeffs(TXFFE_COEF &coef, u16 lane, std::string generation, bool negotiated)
{
    const bool gen3 = generation == "GEN3";
    // The generation must match exactly, including case. The lane limit also keeps the address
    // inside its block: lane 16 of the negotiated Gen4 block would be 0x6A00 + 0x40, which is
    // where the partner's block starts.
    if (lane > 15 || (!gen3 && generation != "GEN4"))
        return 1;
    u32 word = 0;
    // Registers are four bytes apart, so the negotiated Gen4 word of lane 3 is at 0x6A0C.
    const u32 status =
        OklRead(GetCurrentAdapter(), kOklCoefficients[gen3 ? 0 : 1][negotiated ? 1 : 0] + 4u * lane, 1, word);
    if (status == 0)
        coef = PCIeCoefficientsOfWord(word);
    return status;
}

u32 PCIeTxOndel::GetPartnerFsLf(FS_LF_STATUS &fs)
{
    u32 word = 0;
    const u32 status = GetCurrentAdapter()->ExecutePCIeLCB(kOndelPartnerFsLf, word, PCIE_LCB_READ);
    if (status == 0)
        fs = {Field(word, 0, 6), Field(word, 8, 6), Field(word, 16, 1) != 0, Field(word, 17, 1) != 0};
    return status;
}

u32 PCIeTxOndel::GetFsLf(FS_LF_STATUS &fs)
{
    u32 word = 0;
    const u32 status = GetCurrentAdapter()->ExecutePCIeLCB(kOndelFsLf, word, PCIE_LCB_READ);
    if (status == 0)
        fs = {Field(word, 22, 6), Field(word, 16, 6), true, true};
    return status;
}

u32 PCIeTxOndel::GetNegotiatedCoeffs(TXFFE_COEF &coef, u16 lane, bool negotiated)
{
    // Eight lanes here against sixteen on the 100-gigabit PHY; a higher one is refused before any
    // read.
    if (lane > 7)
        return 1;
    u32 word = 0;
    // The partner's word for lane 7, for example, is at 0x75C0 + 0x1C = 0x75DC.
    const u32 status = GetCurrentAdapter()->ExecutePCIeLCB((negotiated ? kOndelNegotiated : kOndelPartner) + 4u * lane,
                                                           word, PCIE_LCB_READ);
    if (status == 0)
        coef = PCIeCoefficientsOfWord(word);
    return status;
}
