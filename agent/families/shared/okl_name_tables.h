// The firmware's name lists of the admin-queue families: link speeds by bit
// of the link-speed word (12) and PHY types by bit of the low (64) and high
// (5) PHY-type words.
#ifndef AGENT_FAMILIES_OKL_NAME_TABLES_H
#define AGENT_FAMILIES_OKL_NAME_TABLES_H

#include <iterator>

namespace okl_names {

inline constexpr const char * kLinkSpeedNames[] = {"10M", "100M", "1000M", "2.5G", "5G", "10G",
                                       "20G", "25G",  "40G",   "50G",  "100G", "200G"};
inline constexpr const char * kPhyTypeNames[] = {
    "100BASE-TX",        "100M-SGMII",       "1000BASE-T",        "1000BASE-SX",     "1000BASE-LX",
    "1000BASE-KX",       "1G-SGMII",         "2.5GBASE-T",        "2.5GBASE-X",      "2.5GBASE-KX",
    "5GBASE-T",          "5GBASE-KR",        "10GBASE-T",         "10G-SFI-DA",      "10GBASE-SR",
    "10GBASE-LR",        "10GBASE-KR",       "10G-SFI-AOC/ACC",   "10G-SFI-C2C",     "25GBASE-T",
    "25GBASE-CR",        "25GBASE-CR-S",     "25GBASE-CR1",       "25GBASE-SR",      "25GBASE-LR",
    "25GBASE-KR",        "25GBASE-KR-S",     "25GBASE-KR1",       "25G-AUI-AOC/ACC", "25G-AUI-C2C",
    "40GBASE-CR4",       "40GBASE-SR4",      "40GBASE-LR4",       "40GBASE-KR4",     "40G-XLAUI-AOC/ACC",
    "40G-XLAUI",         "50GBASE-CR2",      "RESERVED",          "RESERVED",        "50GBASE-KR2",
    "50G-LAUI2-AOC/ACC", "50G-LAUI2",        "50G-AUI2-AOC/ACC",  "50G-AUI2",        "50GBASE-CR",
    "50GBASE-SR",        "50GBASE-FR",       "50GBASE-LR",        "50GBASE-KR-PAM4", "50G-AUI1-AOC/ACC",
    "50G-AUI1",          "100GBASE-CR4",     "100GBASE-SR4",      "100GBASE-LR4",    "100GBASE-KR4",
    "100G-CAUI4-AOC/ACC", "100G-CAUI4",      "100G-AUI4-AOC/ACC", "100G-AUI4",       "RESERVED",
    "100GBASE-KP-PAM4",  "100GBASE-CR2",     "100GBASE-SR2",      "100GBASE-DR"};
inline constexpr const char * kPhyTypeNamesHigh[] = {"100GBASE-KR2-PAM4", "RESERVED", "RESERVED", "100G-AUI2-AOC/ACC",
                                         "100G-AUI2"};
static_assert(std::size(kLinkSpeedNames) == 12 && std::size(kPhyTypeNames) == 64 &&
              std::size(kPhyTypeNamesHigh) == 5);

} // namespace okl_names

#endif
