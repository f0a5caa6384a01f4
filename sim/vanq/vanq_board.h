// What the two ports of an iWARP cluster board share: the indexed register
// space with its per-port banks, the EEPROM, the flash, the MDIO bus with a
// PHY per port, the link, the log of the engines and the board-wide
// settings. One object per board, found by SharedByKey; it is built from its
// settings at the first access of either port.
#ifndef ZKT_SIM_VANQ_BOARD_H
#define ZKT_SIM_VANQ_BOARD_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/vanq/vanq_eeprom.h"
#include "sim/vanq/vanq_flash.h"
#include "sim/vanq/vanq_phy.h"
#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

struct VanqBoard {
    // Counter registers of a bank (bank 0 numbers), each clear-on-read.
    static constexpr u32 kCountersFirst = 0x2100;
    static constexpr u32 kCountersLast = 0x2188;
    static constexpr u32 kMdioCommand = 0x2084;
    static constexpr u32 kMdioDone = 0x21F0;

    // The names of the board's topology settings.
    static const std::vector<std::string> &SettingNames();
    static bool IsSetting(const std::string &key);
    // Checks a board setting and, with a board, applies it.
    static bool Apply(VanqBoard *board, const std::string &key, const std::string &value, std::string *error);

    // Builds the EEPROM image, the flash and the PHYs from the settings
    // (once; later calls do nothing).
    void Build(VirtualClock *clock);

    std::recursive_mutex mutex;
    std::map<u32, u32> indexed;
    std::vector<std::string> log;
    bool built = false;
    bool link_up = true;
    // The XAUI status bits a port shows while the link is up: lanes aligned
    // (0x280C bits 0-3) and in sync (0x2800 bits 0x0F0F0000).
    u32 xaui_lanes[2] = {0xF, 0xF};
    u32 xaui_sync[2] = {0x0F0F0000u, 0x0F0F0000u};
    u64 queue_ready_ns = 0;

    VanqEepromDescription eeprom_description;
    u64 eeprom_busy_ns = 20000;
    VanqEeprom eeprom;
    bool flash_blank = false;
    VanqFlash::Fault flash_fault = VanqFlash::Fault::None;
    u32 flash_recoveries = 0;
    u32 flash_stuck_after = 0;
    u64 flash_busy_ns = 1000;
    VanqFlash flash;
    VanqPhy phys[2];
    u32 phy_mdio[2] = {0, 1};
    VanqPhy::Firmware phy_firmware = VanqPhy::Firmware::Running;
    VanqPhy::Ready phy_ready = VanqPhy::Ready::Rising;
    u16 phy_speed = 9;
    bool phy_reset_stuck = false;
    bool mdio_responsive = true;
    VanqMdioBus mdio;

    u32 Get(u32 reg) const
    {
        auto it = indexed.find(reg);
        return it == indexed.end() ? 0 : it->second;
    }
    // Whether a register is one of a bank's clear-on-read counters.
    static bool IsCounter(u32 reg)
    {
        const u32 in_bank = reg >= 0x2200 && reg < 0x2400 ? reg - 0x200 : reg;
        return in_bank >= kCountersFirst && in_bank <= kCountersLast && (in_bank & 3) == 0;
    }
    void Add(u32 reg, u64 amount) { indexed[reg] = (u32)(Get(reg) + amount); }
    // A 64-bit counter in a low/high register pair.
    void Add64(u32 low, u64 amount)
    {
        const u64 value = ((u64)Get(low + 4) << 32 | Get(low)) + amount;
        indexed[low] = (u32)value;
        indexed[low + 4] = (u32)(value >> 32);
    }
    // An indexed register as the hardware shows it (the XAUI status of the
    // link, the MDIO registers); counters are not cleared here.
    u32 Show(u32 reg) const;
    // A write of the indexed space with its side effects (MDIO frames, the
    // MDIO-done bit cleared by writing 1, counters that only count).
    void Store(u32 reg, u32 value);
};

} // namespace zkt::sim

#endif
