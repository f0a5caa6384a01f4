// The chip identification table: fourteen generic rows for chips of one to
// fourteen rings, then the parts this library knows by IDCODE, the gearbox
// and retimer parts last. Searched in order; the first row with the full
// IDCODE wins (one IDCODE is listed twice).
#include "sdal.h"

#define SDAL_GENERIC_ROW(n) {0x1000057Fu + ((n) - 1) * 0x10000000u, "SDAL_" #n "_SBUS_RING", "1", 0, (n)}

extern "C" {

const Kelvra_chip_id_t kelvra_chip_id[] = {
    SDAL_GENERIC_ROW(1),  SDAL_GENERIC_ROW(2),  SDAL_GENERIC_ROW(3),  SDAL_GENERIC_ROW(4),  SDAL_GENERIC_ROW(5),
    SDAL_GENERIC_ROW(6),  SDAL_GENERIC_ROW(7),  SDAL_GENERIC_ROW(8),  SDAL_GENERIC_ROW(9),  SDAL_GENERIC_ROW(10),
    SDAL_GENERIC_ROW(11), SDAL_GENERIC_ROW(12), SDAL_GENERIC_ROW(13), SDAL_GENERIC_ROW(14),
    {0x995957F, "KV-01", "A0", 1, 1},
    {0x9B1657F, "KV-02", "A1", 1, 1},
    {0x964257F, "KV-03", "A2", 1, 1},
    {0x99A557F, "KV-04", "A0", 1, 1},
    {0x9C2557F, "KV-05", "A1", 1, 1},
    {0x18E5657F, "KV-06", "A2", 3, 2},
    {0x90B957F, "KV-07", "A0", 1, 2},
    {0x911457F, "KV-08", "A1", 1, 2},
    {0x901457F, "KV-09", "A2", 1, 1},
    {0x90B857F, "KV-10", "A0", 1, 1},
    {0x911657F, "KV-11", "A1", 1, 1},
    {0x912257F, "KV-12", "A2", 1, 1},
    {0x912557F, "KV-13", "A0", 1, 1},
    {0x972357F, "KV-14", "A1", 2, 1},
    {0x975457F, "KV-15", "A2", 2, 1},
    {0x985357F, "KV-16", "A0", 1, 1},
    {0x99A757F, "KV-17", "A1", 1, 1},
    {0x954857F, "KV-18", "A2", 1, 1},
    {0x14211001, "KV-19", "A0", 1, 1},
    {0x1911357F, "KV-20", "A1", 3, 1},
    {0x19B0257F, "KV-21", "A2", 3, 1},
    {0x49C2557F, "KV-22", "A0", 1, 1},
    {0x24211001, "KV-23", "A1", 3, 1},
    {0x34211001, "KV-24", "A2", 3, 1},
    {0x195257F, "KV-25", "A0", 2, 2},
    {0x190C57F, "KV-26", "A1", 3, 1},
    {0x395D57F, "KV-27", "A2", 1, 2},
    {0x193657F, "KV-28", "A0", 1, 1},
    {0x196B57F, "KV-29", "A1", 1, 1},
    {0x298D57F, "KV-30", "A2", 1, 2},
    {0x191F57F, "KV-31", "A0", 3, 2},
    {0x199557F, "KV-32", "A1", 3, 2},
    {0x196557F, "KV-33", "A2", 1, 1},
    {0x198E57F, "KV-34", "A0", 2, 1},
    {0x392457F, "KV-35", "A1", 1, 2},
    {0x394E57F, "KV-36", "A2", 3, 1},
    {0x391A57F, "KV-37", "A0", 3, 2},
    {0x293057F, "KV-38", "A1", 1, 2},
    {0x19B657F, "KV-39", "A2", 3, 1},
    {0x199E57F, "KV-40", "A0", 2, 2},
    {0x298857F, "KV-41", "A1", 2, 1},
    {0x299557F, "KV-42", "A2", 2, 1},
    {0x193F57F, "KV-43", "A0", 3, 1},
    {0x391457F, "KV-44", "A1", 2, 2},
    {0x297E57F, "KV-45", "A2", 3, 1},
    {0x394957F, "KV-46", "A0", 1, 1},
    {0x298357F, "KV-47", "A1", 1, 1},
    {0x292657F, "KV-48", "A2", 2, 1},
    {0x995957F, "KV-49", "A0", 2, 2},
    // The gearbox and retimer parts.
    {0x90C157F, "AVSP-1104", "A0", 3, 1},
    {0x90C257F, "AVSP-4412/8801", "A0", 3, 1},
    {0x90C357F, "AVSP-5410", "A0", 3, 1},
    {0x90C457F, "AVSP-8812", "A0", 3, 1},
    {0x90C557F, "AVSP-9104", "A0", 3, 1},
};

const int kelvra_chip_id_count = (int)(sizeof kelvra_chip_id / sizeof kelvra_chip_id[0]);

} // extern "C"

static_assert(sizeof kelvra_chip_id / sizeof kelvra_chip_id[0] == 68, "14 generic rows, 49 parts and 5 gearbox parts");
