// Adapter_Brenmoor's Ethernet link side: the link mode in force (from the
// port mode or the lane's PCS mode), the forced transmit mode, switching
// the SerDes to a link mode, and the per-lane settings passed on to the
// SerDes object and to the components of the current PHY.
#include <algorithm>
#include <string>

#include "adapter_brenmoor.h"
#include "command_checks.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "phy.h"
#include "rx_link_ctrl.h"
#include "ttl_ctrl.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"

namespace {

constexpr u32 kPortModeControl = 0x8C260, kPortMode = 0x8C200;
constexpr u32 kLanePcsMode = 0x8C8, kLane40GMode = 0x814, kLaneSpan = 0x1000;

struct ModeName {
    const char *speed;
    const char *mode;
};
constexpr ModeName kInvalid = {"Invalid", "Invalid"};

// By the port mode's class (bits 23:22); class 2 by its sub-mode (26:24).
ModeName PortModeName(u32 portMode)
{
    const u32 modeClass = (portMode >> 22) & 3, subMode = (portMode >> 24) & 7;
    switch (modeClass) {
    case 0: return {"1G", "KX"};
    case 1: return {"10GP", "KX4"};
    case 3: return {"AN", "AN"};
    default:
        if (subMode == 3)
            return {"10GS", "KR"};
        if (subMode == 4)
            return {"40GP", "CR4/KR4"};
        if (subMode == 5)
            return {"20G", "KR2"};
        return kInvalid;
    }
}

// By the lane's PCS mode code; codes 3 and 5 by the port's sub-mode.
constexpr ModeName kPcsModes[] = {
    {"10GS", "KR"},  {"40GP", "KR4"},  {"10GS", "SFI"}, {"40GP", "CR4"}, {"40GP", "XLAUI"},
    {"40GP", "XLPPI"}, {"10GP", "KX4"}, {"10GP", "XAUI"}, {"1G", "KX"},   {"1G", "BX"},
};
constexpr ModeName kPcsModeBySubMode[] = {{"10GS", "CR1"} /* code 3, sub-mode 3 */, {"20G", "KR2"} /* code 5, sub-mode 5 */};

constexpr const char *kOneGigModes[] = {"SFI-1G", "KX/BX"};
constexpr const char *kTenGigParallelModes[] = {"XAUI", "KX4", "CX4", "RSV"};
constexpr const char *kTenGigSerialModes[] = {"KR", "DA", "SFI", "CR1"};

const char *FortyGigInterface(u32 register814)
{
    switch (register814 & 0x30002) {
    case 0x2: return "XLAUI";
    case 0x10002: return "XLPPI";
    case 0x20002: return "CR4/KR4";
    case 0x30002: return "RSV";
    default: return "UsePCSMode";
    }
}

} // namespace

bool LaneTextValue(const std::string &lane, u32 *value)
{
    if (!IsNumber(lane))
        return false;
    u64 number = 0;
    for (char digit : lane)
        number = std::min<u64>(number * 10 + static_cast<u64>(digit - '0'), 0xFFFFFFFFull);
    *value = static_cast<u32>(number);
    return true;
}

bool Adapter_Brenmoor::PhysicalLaneOf(const std::string &lane, u32 *physical) const
{
    const HSS_Base *hss = internalHss;
    u32 number = 0;
    if (!hss || !LaneTextValue(lane, &number))
        return false;
    if (number >= hss->laneCount || number >= hss->physicalLanes.size())
        return false;
    *physical = hss->physicalLanes[number];
    return true;
}

u32 Adapter_Brenmoor::GetCurrentLinkMode(std::string lane, std::string &speed, std::string &mode)
{
    u32 physical = 0;
    if (!PhysicalLaneOf(lane, &physical))
        return 1;
    u32 control = 0, portMode = 0;
    if (ReadMac(kPortModeControl + 4 * phyPort, &control) != ZEL_SUCCESS)
        return 1;
    ModeName name = kInvalid;
    if (control & (1u << 29)) {
        if (ReadMac(kPortMode + 4 * phyPort, &portMode) != ZEL_SUCCESS)
            return 1;
        name = PortModeName(portMode);
    } else {
        u32 code = 0;
        if (ReadTesk(0, physical * kLaneSpan + kLanePcsMode, 14, 11, &code) != ZEL_SUCCESS)
            return 1;
        if (code < std::size(kPcsModes))
            name = kPcsModes[code];
        if (code == 3 || code == 5) {
            const u32 status = ReadMac(kPortMode + 4 * phyPort, &portMode);
            if (status != ZEL_SUCCESS)
                return status;
            if (((portMode >> 24) & 7) == code)
                name = kPcsModeBySubMode[code == 3 ? 0 : 1];
        }
    }
    speed = name.speed;
    mode = name.mode;
    return 0;
}

u32 Adapter_Brenmoor::GetTxForceMode(std::string lane, std::string &speed, std::string &mode)
{
    u32 physical = 0;
    if (!PhysicalLaneOf(lane, &physical))
        return 1;
    const u32 offset = physical * kLaneSpan + kLanePcsMode;
    u32 modeClass = 0;
    u32 status = ReadTesk(0, offset, 5, 3, &modeClass);
    if (status != ZEL_SUCCESS)
        return status;
    // Classes 0-2: the speed, then the sub-field's name.
    struct SubField {
        const char *speed;
        u32 high, low;
        const char *const *names;
    };
    const SubField subFields[] = {{"1G", 10, 10, kOneGigModes},
                                  {"10G-P", 9, 8, kTenGigParallelModes},
                                  {"10G-S", 7, 6, kTenGigSerialModes}};
    if (modeClass <= 2) {
        const SubField &field = subFields[modeClass];
        speed = field.speed;
        u32 value = 0;
        status = ReadTesk(0, offset, field.high, field.low, &value);
        if (status != ZEL_SUCCESS)
            return status;
        mode = field.names[value];
        return 0;
    }
    if (modeClass == 3) {
        speed = mode = "AN";
        return 0;
    }
    if (modeClass == 6) {
        u32 portMode = 0;
        if (ReadMac(kPortMode + 4 * phyPort, &portMode) != ZEL_SUCCESS)
            return 1;
        if (((portMode >> 24) & 7) == 5) {
            speed = "20G";
            mode = "KR2";
            return 0;
        }
        speed = "40G-P";
        u32 value = 0;
        status = ReadTesk(0, physical * kLaneSpan + kLane40GMode, 31, 0, &value);
        if (status != ZEL_SUCCESS)
            return status;
        mode = FortyGigInterface(value);
        return 0;
    }
    speed = mode = "Invalid";
    return 0;
}

u32 Adapter_Brenmoor::SetLinkMode(_tdHSSMode mode)
{
    AQPhyLinkManage(true);
    HSS_SETTING setting;
    setting.hssMode = mode;
    setting.laneMask = 0x0F;
    if (currentHss) {
        currentHss->ClearTestSettings(setting);
        currentHss->SetLinkMode(setting);
    }
    return 0;
}

// The component of the current PHY, or null when the PHY has none.
template <typename Component> static Component *Part(CAdapter *adapter, Component *(Phy::*getter)() const)
{
    Phy *phy = adapter->getCurrentPhy();
    return phy ? (phy->*getter)() : nullptr;
}

u32 Adapter_Brenmoor::SetCurrentLinkSpeed(std::string speed)
{
    return internalHss ? internalHss->SetSpeed(speed) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::SetForceKX4(std::string lane, bool on)
{
    RxLinkCtrl *control = Part(this, &Phy::getRxLinkCtrlObj);
    return control ? control->SetForceKX4(lane, on) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::SetForceKX(std::string lane, bool on)
{
    RxLinkCtrl *control = Part(this, &Phy::getRxLinkCtrlObj);
    return control ? control->SetForceKX(lane, on) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::SetLoopback(std::string kind, bool on)
{
    RxLinkCtrl *control = Part(this, &Phy::getRxLinkCtrlObj);
    return control ? control->SetPhyLoopback(kind, on) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::SetFecRequested(std::string fec, bool on)
{
    LinkCtrl *control = Part(this, &Phy::getLinkCtrlObj);
    return control ? control->SetFECRequested(fec, on) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::SetPCSConfig(std::string a, std::string b, std::string c, std::string d, std::string e)
{
    LinkCtrl *control = Part(this, &Phy::getLinkCtrlObj);
    return control ? control->SetPCSConfig(a, b, c, d, e) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::ClearFecCounters(std::string lane)
{
    LinkStatus *status = Part(this, &Phy::getLinkStatusObj);
    return status ? status->ClearAllFECCounters(lane) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::EnableForcedTXFFE(std::string lane, bool on)
{
    TxEqCtrl *equaliser = Part(this, &Phy::getTxEqControl);
    return equaliser ? equaliser->setForceTxCoefs(lane, on) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::TxSetForceMode(std::string lane, bool on, std::string mode)
{
    TxLinkCtrl *control = Part(this, &Phy::getTxLinkCtrlObj);
    return control ? control->SetForcedMode(lane, on, mode) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::SetTXFFEForce(PHY_PARAM param)
{
    if (param.lane >= GetPhyLaneCount())
        return 1;
    TxEqCtrl *equaliser = Part(this, &Phy::getTxEqControl);
    return equaliser ? equaliser->setTxCoefs(param) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::SetTxRxPolarity(std::string direction, bool invert, i32 lane)
{
    const std::string text = std::to_string(lane);
    if (direction == "RX") {
        RxLinkCtrl *control = Part(this, &Phy::getRxLinkCtrlObj);
        return control ? control->SetRxPolarity(text, invert) : ZEL_NOT_IMPLEMENTED;
    }
    if (direction == "TX") {
        TxLinkCtrl *control = Part(this, &Phy::getTxLinkCtrlObj);
        return control ? control->SetTxPolarity(text, invert) : ZEL_NOT_IMPLEMENTED;
    }
    return 1;
}

u32 Adapter_Brenmoor::GetInterruptMonitor(std::string &json)
{
    LinkStatus *status = Part(this, &Phy::getLinkStatusObj);
    const u32 result = status ? status->GetInterruptMonitor() : ZEL_NOT_IMPLEMENTED;
    JSONWriter &writer = ResultWriter("INTERRUPT-STATUS");
    json = writer.GetJsonString();
    writer.clear();
    return result;
}

u32 Adapter_Brenmoor::getTTL(_TTL_PARAMS &params, std::string, std::string &)
{
    params.laneText = "L1";
    Phy *phy = selectPhy("ONDEL_BNQ");
    setCurrentPhy("ONDEL_BNQ");
    TtlCtrl *ttl = phy ? phy->getTtlCtrlObj() : nullptr;
    // The run's own status is the answer (a measurement that failed is not
    // reported as success).
    return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
}
