// LinkCtrlRavesk73 and its variants: bits of TESK 0x420C by port.
#include "link_ctrl_ravesk73.h"

#include <iterator>

#include "adapter.h"

namespace {

constexpr u32 kRaveskAnControl = 0x420C, kForceFollowUp = 0x4224;
constexpr u32 kRestart = 1u << 31, kRaveskForce = 1u << 30, kFecAbility = 1u << 15, kFecRequest = 1u << 14;
constexpr u32 kCl37 = 1u << 13, kRaveskSgmii = 1u << 12;
constexpr u32 kForcedImage = 0x40048400;

using Ability = LinkCtrlRavesk73::Ability;
const Ability kAbilities73[] = {{"1G-KX", 16}, {"10G-KR", 18}, {"1G-KX-EEE", 24}, {"10G-KR-EEE", 26}};
const Ability kAbilitiesRavesk[] = {{"1G-KX", 16}, {"10G-KR", 18}};

} // namespace

LinkCtrlRavesk73::LinkCtrlRavesk73(CAdapter *adapter) : LinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
}

LinkCtrlRavesk::LinkCtrlRavesk(CAdapter *adapter) : LinkCtrlRavesk73(adapter)
{
    adapter_ = adapter;
    port_ = adapter->phyPort;
}

LinkCtrlRavesk73MLW::LinkCtrlRavesk73MLW(CAdapter *adapter) : LinkCtrlRavesk73(adapter)
{
    adapter_ = adapter;
    port_ = adapter->phyPort;
}

u32 LinkCtrlRavesk73::Change(u32 bits, bool set)
{
    u32 image = 0;
    if (u32 status = adapter_->ReadTeskByPort(port_, kRaveskAnControl, 31, 0, &image))
        return status;
    image = set ? image | bits : image & ~bits;
    return adapter_->WriteTeskByPort(port_, kRaveskAnControl, 31, 0, image);
}

u32 LinkCtrlRavesk73::ChangeAbility(const Ability *table, size_t count, const std::string &name, bool set)
{
    u32 image = 0;
    if (u32 status = adapter_->ReadTeskByPort(port_, kRaveskAnControl, 31, 0, &image))
        return status;
    for (size_t i = 0; i < count; ++i) {
        if (name != table[i].name)
            continue;
        const u32 bit = 1u << table[i].bit;
        return adapter_->WriteTeskByPort(port_, kRaveskAnControl, 31, 0, set ? image | bit : image & ~bit);
    }
    return 1;
}

// A failed read would turn into 0x80000000 over the whole register (AN
// enable and abilities gone): nothing is written then, and the write's own
// status is answered.
u32 LinkCtrlRavesk73::restartAn() { return Change(kRestart, true); }

u32 LinkCtrlRavesk73::SetANRestart(bool) { return Change(kRestart, true); }
u32 LinkCtrlRavesk73::SetFECRequested(bool on) { return Change(kFecRequest, on); }
u32 LinkCtrlRavesk73::SetFECAbility(bool on) { return Change(kFecAbility, on); }
u32 LinkCtrlRavesk73::SetForceLinkUp(bool on) { return Change(kRaveskForce, on); }

// Both writes run; a forced-link image that did not reach the register is
// answered rather than hidden behind the follow-up bit's success.
u32 LinkCtrlRavesk73::forceLinkUp()
{
    const u32 image = adapter_->WriteTeskByPort(port_, kRaveskAnControl, 31, 0, kForcedImage);
    const u32 followUp = adapter_->WriteTeskByPort(port_, kForceFollowUp, 22, 22, 1);
    return image ? image : followUp;
}

u32 LinkCtrlRavesk73::SetANCapabilities(std::string name)
{
    return ChangeAbility(kAbilities73, std::size(kAbilities73), name, true);
}

u32 LinkCtrlRavesk73::ResetANCapabilities(std::string name)
{
    return ChangeAbility(kAbilities73, std::size(kAbilities73), name, false);
}

u32 LinkCtrlRavesk::SetANCapabilities(std::string name)
{
    return ChangeAbility(kAbilitiesRavesk, std::size(kAbilitiesRavesk), name, true);
}

u32 LinkCtrlRavesk::ResetANCapabilities(std::string name)
{
    return ChangeAbility(kAbilitiesRavesk, std::size(kAbilitiesRavesk), name, false);
}

u32 LinkCtrlRavesk::SetSGMIIAN(bool on) { return Change(kRaveskSgmii, on); }
u32 LinkCtrlRavesk::SetCL37AN(bool on) { return Change(kCl37, on); }
