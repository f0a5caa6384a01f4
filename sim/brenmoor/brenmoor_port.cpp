// The port state of the simulated 40-gigabit firmware and its PHY and link
// commands.
#include "sim/brenmoor/brenmoor_port.h"

#include <algorithm>

namespace zkt::sim {

namespace {

constexpr u8 kRcOk = 0, kRcEperm = 1, kRcEinval = 14;
constexpr u32 kAbilitiesSize = 536;
constexpr u8 kModuleEeprom = 0xA0;
// The module EEPROM by its full I2C address or by the low three bits the
// module's I2C byte path sends.
bool IsModuleEeprom(u8 device) { return device == kModuleEeprom || device == (kModuleEeprom & 7); }

} // namespace

void BrenmoorPort::LinkStatus(QueueDescriptor &desc) const
{
    const BrenmoorPortState &s = state;
    DescPut16(desc, 16, s.lse_enabled ? 1 : 0);
    desc[18] = s.phy_type;
    desc[19] = s.link_speed;
    desc[20] = link_held_down && link_held_down() ? (u8)(s.link_info & ~0x01) : s.link_info;
    desc[21] = s.an_info;
    desc[22] = s.ext_info;
    desc[23] = s.loopback;
    DescPut16(desc, 24, s.max_frame_size);
    desc[26] = s.config;
    DescPut32(desc, 27, (u32)s.phy_types);
    desc[31] = (u8)(s.phy_types >> 32);
}

u8 BrenmoorPort::ResolvedSpeed(u8 abilities, u8 speeds)
{
    if (!(abilities & 0x10)) // forced: exactly one speed
        return speeds && !(speeds & (speeds - 1)) ? speeds : 0;
    static constexpr u8 kFastestFirst[] = {0x08, 0x20, 0x10, 0x04, 0x40, 0x80, 0x02, 0x01};
    for (u8 speed : kFastestFirst) {
        if (speeds & speed)
            return speed;
    }
    return 0;
}

u32 BrenmoorPort::SpeedMbps(u8 speed)
{
    switch (speed) {
    case 0x02: return 100;
    case 0x04: return 1000;
    case 0x08: return 10000;
    case 0x10: return 40000;
    case 0x20: return 20000;
    default: return 0;
    }
}

void BrenmoorPort::RestartLink()
{
    if (!(state.link_info & 0x01) && !retrain_.pending())
        return;
    retrain_.SetOverrideMs(link_up_delay_ns ? std::optional<u64>(link_up_delay_ns / 1000000ull) : std::nullopt);
    retrain_.Restart(LinkMedia::Serdes, SpeedMbps(state.link_speed), [this](bool up) { SetLink(up); });
}

void BrenmoorPort::Configured()
{
    if (!link_up_delay_ns || !schedule_) {
        if (const u8 speed = ResolvedSpeed(state.abilities, state.speeds))
            state.link_speed = speed;
        return;
    }
    retrain_.Cancel(); // a new configuration overtakes a restart's return
    SetLink(false);
    const u32 config = ++configs_;
    schedule_(link_up_delay_ns, [this, config] {
        if (config != configs_)
            return;
        const u8 speed = ResolvedSpeed(state.abilities, state.speeds);
        if (!speed)
            return;
        state.link_speed = speed;
        // FEC of the link: RS before KR, automatic by the abilities.
        const u8 fec = state.fec_config;
        const u8 rs = (fec & 0x08) || ((fec & 0x10) && (fec & 0x02));
        const u8 kr = !rs && ((fec & 0x04) || ((fec & 0x10) && (fec & 0x01)));
        state.config = (u8)((state.config & ~0x03) | (rs ? 0x02 : 0) | (kr ? 0x01 : 0));
        SetLink(true);
    });
}

void BrenmoorPort::SetLink(bool up)
{
    const u8 before = state.link_info;
    state.link_info = up ? (u8)(state.link_info | 0x01) : (u8)(state.link_info & ~0x01);
    if (link_sink_)
        link_sink_(up, state.link_speed);
    if (before == state.link_info || !state.lse_enabled || !events_)
        return;
    QueueDescriptor event = {};
    DescPut16(event, 2, 0x0607);
    LinkStatus(event);
    events_(event);
}

u16 BrenmoorPort::Register(u8 select, u8 device, u32 reg) const
{
    if (select == 1)
        return mdio ? mdio->Read(device, (u16)reg) : 0xFFFF;
    if (select == 2 && IsModuleEeprom(device) && reg < sizeof(state.module_eeprom))
        return state.module_eeprom[reg];
    auto it = registers_.find(Key(select, device, reg));
    return it == registers_.end() ? 0 : (u16)it->second;
}

u8 BrenmoorPort::PhyRegister(QueueDescriptor &desc, bool write)
{
    const u8 select = desc[16], device = desc[17];
    const u32 reg = DescGet32(desc, 20);
    if (select > 3)
        return kRcEinval;

    if (write) {
        const u32 value = DescGet32(desc, 24);
        if (select == 1) {
            if (mdio)
                mdio->Write(device, (u16)reg, (u16)value);
        } else if (select == 2 && IsModuleEeprom(device) && reg < sizeof(state.module_eeprom)) {
            state.module_eeprom[reg] = (u8)value;
        } else {
            registers_[Key(select, device, reg)] = value;
        }
    } else {
        DescPut32(desc, 24, Register(select, device, reg));
    }
    return kRcOk;
}

bool BrenmoorPort::Answer(QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc)
{
    BrenmoorPortState &s = state;
    *rc = kRcOk;
    switch (DescGet16(desc, 2)) {
    case 0x0600: {
        if (buffer.size() < kAbilitiesSize) {
            *rc = kRcEinval;
            break;
        }
        std::fill(buffer.begin(), buffer.end(), 0);
        const bool initial = DescGet32(desc, 16) & 0x2;
        buffer[0] = (u8)s.phy_types;
        buffer[1] = (u8)(s.phy_types >> 8);
        buffer[2] = (u8)(s.phy_types >> 16);
        buffer[3] = (u8)(s.phy_types >> 24);
        buffer[4] = s.speeds;
        buffer[5] = s.abilities;
        const u16 eee = initial ? s.initial_eee_capability : s.eee_capability;
        buffer[6] = (u8)eee;
        buffer[7] = (u8)(eee >> 8);
        for (int i = 0; i < 4; i++)
            buffer[8 + i] = (u8)(s.eee_control >> (8 * i));
        buffer[12] = s.low_power_ctrl;
        buffer[13] = (u8)(s.phy_types >> 32);
        buffer[14] = s.fec_config;
        std::copy(s.module_type, s.module_type + 3, buffer.begin() + 20);
        break;
    }
    case 0x0601: {
        s.phy_types = (s.phy_types & ~0xFFFFFFFFFFull) | DescGet32(desc, 16) | (u64)desc[29] << 32;
        s.speeds = desc[20];
        s.abilities = desc[21];
        s.eee_capability = DescGet16(desc, 22);
        s.eee_control = DescGet32(desc, 24);
        s.low_power_ctrl = desc[28];
        s.fec_config = (u8)((s.fec_config & ~0x1F) | (desc[30] & 0x1F));
        // The pause abilities become the link's negotiated pause.
        s.an_info = (u8)((s.an_info & ~0x60) | (s.abilities & 0x1 ? 0x20 : 0) | (s.abilities & 0x2 ? 0x40 : 0));
        Configured();
        break;
    }
    case 0x0603:
        s.max_frame_size = DescGet16(desc, 16);
        s.config = (u8)((s.config & 0x03) | (desc[18] & 0x7C));
        break;
    case 0x0605:
        if ((desc[16] & 0x6) == 0x6 && (s.link_info & 0x01))
            RestartLink();
        else
            SetLink(desc[16] & 0x4);
        if ((desc[16] & 0x2) && restart_)
            restart_();
        break;
    case 0x0607:
        s.lse_enabled = DescGet16(desc, 16) & 0x1;
        LinkStatus(desc);
        break;
    case 0x0613:
        s.int_mask = DescGet16(desc, 24);
        break;
    case 0x0614:
        s.local_advt = DescGet32(desc, 16) | (u64)DescGet16(desc, 20) << 32;
        break;
    case 0x0615:
    case 0x0616: {
        const u64 value = DescGet16(desc, 2) == 0x0615 ? s.local_advt : s.partner_advt;
        DescPut32(desc, 16, (u32)value);
        DescPut16(desc, 20, (u16)(value >> 32));
        break;
    }
    case 0x0618:
        if (refuse_loopback && refuse_loopback(desc[16])) {
            *rc = kRcEperm;
            break;
        }
        std::copy(desc.begin() + 16, desc.begin() + 20, s.lb_bytes);
        if (desc[16] == 8 || desc[16] == 16) {
            if (mdio)
                mdio->BaseTExternalLoopback(desc[16] == 8);
        } else {
            s.loopback = desc[16];
        }
        break;
    case 0x0622:
        s.phy_debug = desc[16];
        break;
    case 0x0626: {
        const u16 activity = (u16)(desc[17] | desc[18] << 8);
        const u32 command = DescGet32(desc, 20);
        if (desc[16] == 3 && activity == 0) {
            // The external PHY's link: byte 26 bit 0.
            desc[26] = (u8)((desc[26] & ~1u) | (s.link_info & 1));
            break;
        }
        if (activity != 16) {
            *rc = kRcEinval;
            break;
        }
        u32 data0 = 0, data1 = 0;
        if (command == 0x801B) {
            data0 = s.lpi_tx_count;
            data1 = s.lpi_rx_count;
        } else if (command == 0x1801B) {
            data0 = s.lpi_tx_duration;
            data1 = s.lpi_rx_duration;
        } else if (command != 0x801A) {
            *rc = kRcEinval;
            break;
        }
        DescPut32(desc, 20, s.activity_status);
        DescPut32(desc, 24, data0);
        DescPut32(desc, 28, data1);
        break;
    }
    case 0x0628:
        *rc = PhyRegister(desc, true);
        break;
    case 0x0629:
        *rc = PhyRegister(desc, false);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace zkt::sim
