// The LDRV, LDRVInt, TRVQ and TRVQInt copper link control (abilities and
// autonegotiation restart over the adapter's MDIO), the other copper PHYs'
// restart through the access layer, and the comma-list splitter of the role.
#include <iterator>

#include "adapter.h"
#include "base_t_link_ctrl_variants.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kAn = 7, kAnControl = 0x0000, kRestartBit = 9;

constexpr BaseTAbility kLdrvAbilities[] = {
    {"10GBASET", 0x0020, 12},     {"1GBASET", 0xC400, 15},     {"100BASETX", 0x0010, 8},
    {"2.5GBASET", 0xC400, 10},    {"5GBASET", 0xC400, 11},     {"10GBASET-EEE", 0x003C, 3},
    {"1GBASET-EEE", 0x003C, 2},
};

u32 LookUp(const std::string &word, size_t rows, u32 &mmd, u32 &reg, u32 &bit)
{
    for (size_t row = 0; row < rows; row++) {
        if (word == kLdrvAbilities[row].word) {
            mmd = kAn;
            reg = kLdrvAbilities[row].reg;
            bit = kLdrvAbilities[row].bit;
            return 0;
        }
    }
    return 1;
}

} // namespace

std::span<const BaseTAbility> BaseTAbilities()
{
    return kLdrvAbilities;
}

std::vector<std::string> BaseTWords(const std::string &list)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        words.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return words;
        start = comma + 1;
    }
}

BaseTLinkCtrlLDRV::BaseTLinkCtrlLDRV(CAdapter *adapter)
    : BaseTLinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
}

u32 BaseTLinkCtrlLDRV::SetBit(u32 mmd, u32 reg, u32 bit, bool on)
{
    u16 value = 0;
    // A read that failed must not be written back: a word built from 0 would
    // clear every other bit of the register.
    const u32 status = adapter_->AQ_API_MDIO_ReadStatus(port_, mmd, reg, &value);
    if (status != 0)
        return status;
    value = on ? (u16)(value | 1u << bit) : (u16)(value & ~(1u << bit));
    adapter_->AQ_API_MDIO_Write(port_, mmd, reg, value);
    return 0;
}

u32 BaseTLinkCtrlLDRV::GetCapabilitiesAddress(std::string ability, u32 &mmd, u32 &reg, u32 &bit)
{
    return LookUp(ability, kLdrvAbilityCount, mmd, reg, bit);
}

u32 BaseTLinkCtrlLDRVInt::GetCapabilitiesAddress(std::string ability, u32 &mmd, u32 &reg, u32 &bit)
{
    return LookUp(ability, std::size(kLdrvAbilities), mmd, reg, bit);
}

u32 BaseTLinkCtrlLDRV::SetANCapabilities(std::string ability)
{
    u32 mmd = 0, reg = 0, bit = 0;
    if (GetCapabilitiesAddress(ability, mmd, reg, bit) != 0)
        return 1;
    return SetBit(mmd, reg, bit, true);
}

u32 BaseTLinkCtrlLDRV::ResetANCapabilities(std::string ability)
{
    u32 mmd = 0, reg = 0, bit = 0;
    if (GetCapabilitiesAddress(ability, mmd, reg, bit) != 0)
        return 1;
    return SetBit(mmd, reg, bit, false);
}

u32 BaseTLinkCtrlLDRV::SetANRestart(bool)
{
    return SetBit(kAn, kAnControl, kRestartBit, true);
}

u32 BaseTLinkCtrlLDRV::restartAn()
{
    return SetBit(kAn, kAnControl, kRestartBit, true);
}

BaseTLinkCtrlOtherBaseTPhy::BaseTLinkCtrlOtherBaseTPhy(CAdapter *adapter)
    : BaseTLinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    (void)port_;
}

u32 BaseTLinkCtrlOtherBaseTPhy::restartAn()
{
    const ADAPTER_HANDLE handle = adapter_->adapterNode.AdapterHandle;
    u16 value = 0;
    const u32 status = ZelReadPhyRegister16Ex(handle, 0, 0, &value);
    if (status != ZEL_SUCCESS)
        return status;
    return ZelWritePhyRegister16Ex(handle, 0, 0, (u16)(value | 0x8000));
}
