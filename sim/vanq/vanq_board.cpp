// The iWARP cluster board: its settings, its build and the indexed
// registers with side effects (XAUI status, MDIO).
#include "sim/vanq/vanq_board.h"

#include <stdio.h>

#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace vanq_board {

// One or two numbers "a" or "a:b", each at most max.
bool ParsePair(const std::string &value, unsigned long max, unsigned long out[2])
{
    // A single value goes to both ports: "7" gives 7 and 7, "7:9" gives 7 and 9. A caller that
    // must have two separate numbers looks for the colon itself.
    const size_t colon = value.find(':');
    if (colon == std::string::npos) {
        if (!ParseSettingNumber(value, max, &out[0]))
            return false;
        out[1] = out[0];
        return true;
    }
    return ParseSettingNumber(value.substr(0, colon), max, &out[0]) &&
           ParseSettingNumber(value.substr(colon + 1), max, &out[1]);
}

bool ParseMac(const std::string &value, u8 mac[6])
{
    unsigned bytes[6];
    // The final %c catches text after the sixth byte: "0:1e:5a:10:20:30" converts six items and
    // passes, while one more character makes seven and is refused, as are fewer than six.
    char end = 0;
    if (sscanf(value.c_str(), "%x:%x:%x:%x:%x:%x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
               &bytes[5], &end) != 6)
        return false;
    for (int i = 0; i < 6; i++) {
        // %x also reads numbers wider than a byte, so 100 (256 in decimal) is refused here and not
        // cut down to 0.
        if (bytes[i] > 0xFF)
            return false;
        mac[i] = (u8)bytes[i];
    }
    return true;
}

} // namespace vanq_board

using namespace vanq_board;

const std::vector<std::string> &VanqBoard::SettingNames()
{
    // IsSetting knows a key from this list, while Apply compares with literals of its own, so a
    // new setting needs an entry in both.
    static const std::vector<std::string> names = {
        "queue-ready-us", "link",          "eeprom",      "eeprom-word0",    "eeprom-section", "eeprom-word",
        "eeprom-busy-us", "mac",           "phy-type",    "phy-address",     "phy-mdio",       "phy-firmware",
        "phy-ready",      "phy-speed",     "phy-reset-stuck", "mdio",        "flash",          "flash-fault",
        "flash-recoveries", "flash-stuck-after", "flash-busy-us", "xaui-lanes", "xaui-sync",
    };
    return names;
}

bool VanqBoard::IsSetting(const std::string &key)
{
    for (const std::string &name : SettingNames()) {
        if (key == name)
            return true;
    }
    return false;
}

bool VanqBoard::Apply(VanqBoard *board, const std::string &key, const std::string &value, std::string *error)
{
    // Without a board the value goes into a scratch one, so a mere check runs the same tests as a
    // real setting and changes no board. Applied values are only stored here; the EEPROM, the
    // flash and the PHYs receive theirs in Build, so their settings have to arrive before it.
    VanqBoard scratch;
    VanqBoard &b = board ? *board : scratch;
    VanqEepromDescription &d = b.eeprom_description;
    unsigned long number = 0, pair[2] = {};
    if (key == "queue-ready-us") {
        if (!ParseSettingNumber(value, 10000000, &number))
            return RefuseSetting(error, "queue-ready-us is a number of microseconds");
        b.queue_ready_ns = (u64)number * 1000;
    } else if (key == "link") {
        if (value != "up" && value != "down")
            return RefuseSetting(error, "link is up or down");
        b.link_up = value == "up";
    } else if (key == "xaui-lanes" || key == "xaui-sync") {
        const bool lanes = key == "xaui-lanes";
        // The maximum alone would let a sync value such as 0x01000001 through, which is smaller
        // than 0x0F0F0000 but has bit 0 set. The OR of both ports' values is therefore tested
        // against the bits outside the mask; for lanes each number up to 0xF is valid.
        if (!ParsePair(value, lanes ? 0xF : 0x0F0F0000u, pair) || (!lanes && ((pair[0] | pair[1]) & ~0x0F0F0000ul)))
            return RefuseSetting(error, key + (lanes ? " is lane bits 0-3" : " is sync bits 0x0F0F0000") +
                                            ", one value or port 0's:port 1's");
        for (int p = 0; p < 2; p++)
            (lanes ? b.xaui_lanes : b.xaui_sync)[p] = (u32)pair[p];
    } else if (key == "eeprom") {
        if (value != "programmed" && value != "blank")
            return RefuseSetting(error, "eeprom is programmed or blank");
        d.blank = value == "blank";
    } else if (key == "eeprom-word0") {
        if (!ParseSettingNumber(value, 0xFF, &number))
            return RefuseSetting(error, "eeprom-word0 is a byte");
        d.word0 = (u8)number;
    } else if (key == "eeprom-section") {
        // ParsePair would take a lone number as both halves, so the colon is asked for explicitly.
        // Sections count from 1 and the array from 0: 2:16 puts 0x0010 into headers[1].
        if (!ParsePair(value, 0xFFFF, pair) || value.find(':') == std::string::npos || pair[0] < 1 || pair[0] > 5)
            return RefuseSetting(error, "eeprom-section is section:header (section 1 to 5)");
        d.headers[pair[0] - 1] = (u16)pair[1];
    } else if (key == "eeprom-word") {
        if (!ParsePair(value, 0xFFFF, pair) || value.find(':') == std::string::npos || pair[0] >= VanqEeprom::kWords)
            return RefuseSetting(error, "eeprom-word is index:value");
        // Overrides enter the image after the checksum is summed, so changing one of the summed
        // words of section 2 makes the stored sum wrong unless that is overridden too. The last
        // value given for an index holds.
        d.overrides[(u32)pair[0]] = (u16)pair[1];
    } else if (key == "eeprom-busy-us") {
        if (!ParseSettingNumber(value, 100000000, &number))
            return RefuseSetting(error, "eeprom-busy-us is a number of microseconds");
        b.eeprom_busy_ns = (u64)number * 1000;
    } else if (key == "mac") {
        if (!ParseMac(value, d.mac))
            return RefuseSetting(error, "mac is six hexadecimal bytes joined by colons");
    } else if (key == "phy-type" || key == "phy-address" || key == "phy-mdio") {
        // An MDIO port address has five bits, hence the limit of 31; the other two are bytes of
        // the EEPROM image. phy-mdio places the PHY on the bus and phy-address is what the image
        // claims, so a test can make them disagree.
        if (!ParsePair(value, key == "phy-mdio" ? 31 : 0xFF, pair))
            return RefuseSetting(error, key + " is a number, or port 0's:port 1's");
        for (int p = 0; p < 2; p++) {
            if (key == "phy-type")
                d.phy_type[p] = (u8)pair[p];
            else if (key == "phy-address")
                d.phy_address[p] = (u8)pair[p];
            else
                b.phy_mdio[p] = (u32)pair[p];
        }
    } else if (key == "phy-firmware") {
        if (value != "running" && value != "stopped" && value != "dead")
            return RefuseSetting(error, "phy-firmware is running, stopped or dead");
        b.phy_firmware = value == "running" ? VanqPhy::Firmware::Running
                         : value == "stopped" ? VanqPhy::Firmware::Stopped
                                              : VanqPhy::Firmware::Dead;
    } else if (key == "phy-ready") {
        if (value != "rising" && value != "kick" && value != "never" && value != "zero")
            return RefuseSetting(error, "phy-ready is rising, kick, never or zero");
        b.phy_ready = value == "rising"  ? VanqPhy::Ready::Rising
                      : value == "kick"  ? VanqPhy::Ready::Kick
                      : value == "never" ? VanqPhy::Ready::Never
                                         : VanqPhy::Ready::Zero;
    } else if (key == "phy-speed") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, "phy-speed is the value of 7.0x30");
        b.phy_speed = (u16)number;
    } else if (key == "phy-reset-stuck" || key == "mdio") {
        const bool yes = value == "yes" || value == "responsive";
        const bool no = value == "no" || value == "dead";
        if (!yes && !no)
            return RefuseSetting(error, key == "mdio" ? "mdio is responsive or dead" : "phy-reset-stuck is yes or no");
        (key == "mdio" ? b.mdio_responsive : b.phy_reset_stuck) = yes;
    } else if (key == "flash") {
        if (value != "programmed" && value != "blank")
            return RefuseSetting(error, "flash is programmed or blank");
        b.flash_blank = value == "blank";
    } else if (key == "flash-fault") {
        if (value != "none" && value != "fifo-never-ready" && value != "busy-forever")
            return RefuseSetting(error, "flash-fault is none, fifo-never-ready or busy-forever");
        b.flash_fault = value == "none"               ? VanqFlash::Fault::None
                        : value == "fifo-never-ready" ? VanqFlash::Fault::FifoNeverReady
                                                      : VanqFlash::Fault::BusyForever;
    } else if (key == "flash-busy-us") {
        if (!ParseSettingNumber(value, 1000000, &number))
            return RefuseSetting(error, "flash-busy-us is a number of microseconds");
        b.flash_busy_ns = (u64)number * 1000;
    } else if (key == "flash-recoveries") {
        if (!ParseSettingNumber(value, 1000, &number))
            return RefuseSetting(error, "flash-recoveries is a number");
        b.flash_recoveries = (u32)number;
    } else if (key == "flash-stuck-after") {
        if (!ParseSettingNumber(value, 1000000, &number))
            return RefuseSetting(error, "flash-stuck-after is a number of commands");
        b.flash_stuck_after = (u32)number;
    } else {
        return RefuseSetting(error, "no board setting " + key);
    }
    return true;
}

void VanqBoard::Build(VirtualClock *clock)
{
    // Both ports share the board, so the second one to arrive must not build it again: that would
    // replace EEPROM words and flash contents the first may already have changed.
    if (built)
        return;
    built = true;
    eeprom.SetClock(clock);
    eeprom.SetBusyNs(eeprom_busy_ns);
    eeprom.SetImage(VanqEepromImage(eeprom_description));
    flash.SetClock(clock);
    flash.Program(flash_blank);
    flash.SetFault(flash_fault);
    flash.SetFifoRecoveries(flash_recoveries);
    flash.SetStuckAfter(flash_stuck_after);
    flash.SetCommandNs(flash_busy_ns);
    for (int p = 0; p < 2; p++) {
        u32 type = eeprom_description.phy_type[p];
        phys[p].SetFirmware(phy_firmware);
        phys[p].SetReady(phy_ready);
        phys[p].SetSpeed(phy_speed);
        phys[p].SetResetStuck(phy_reset_stuck);
        phys[p].SetLink(link_up);
        phys[p].Setup(type, clock);
    }
    mdio.Attach(phys, phy_mdio, 2);
    mdio.SetResponsive(mdio_responsive);
}

u32 VanqBoard::Show(u32 reg) const
{
    const u32 value = Get(reg);
    // Port 1's status registers lie 0x200 above port 0's, so 0x2A00 and 0x2A0C take the second
    // entry of the arrays.
    const int port = reg >= 0x2A00 ? 1 : 0;
    // The sync bits come from the setting and the link, the others from storage: a stored 0x5
    // shows as 0x0F0F0005 with the default setting and the link up, and as 0x5 with the link down.
    if (reg == 0x2800 || reg == 0x2A00)
        return (value & ~0x0F0F0000u) | (link_up ? xaui_sync[port] : 0);
    if (reg == 0x280C || reg == 0x2A0C)
        return (value & ~0xFu) | (link_up ? xaui_lanes[port] : 0);
    return value;
}

void VanqBoard::Store(u32 reg, u32 value)
{
    if (IsCounter(reg))
        return; // the counters only count
    if (reg == kMdioCommand) {
        bool done = false;
        // The frame runs at once and the bus's answer replaces the command in the register, where
        // a later read finds it. The done bit is raised only if the bus reports completion;
        // otherwise it stays as it was.
        indexed[reg] = mdio.Frame(value, &done);
        if (done)
            indexed[kMdioDone] = Get(kMdioDone) | 1;
        return;
    }
    // Writing 1 to bit 0 clears it and keeps the other bits; a value without bit 0 changes
    // nothing. The bit stays set until cleared, so clear it before a frame to tell that frame's
    // completion from an earlier one's.
    if (reg == kMdioDone) {
        if (value & 1)
            indexed[reg] = Get(reg) & ~1u;
        return;
    }
    indexed[reg] = value;
}

} // namespace zkt::sim
