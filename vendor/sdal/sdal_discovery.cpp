// Chip and IP discovery: the chip count, chip identification and set-up, the
// device count of each ring, and the IP type of every SBus address.
#include <stdlib.h>
#include <string.h>

#include "sdal.h"

namespace {

const Kelvra_chip_id_t *FindChip(uint idcode)
{
    for (int i = 0; i < kelvra_chip_id_count; i++) {
        if (kelvra_chip_id[i].idcode == idcode)
            return &kelvra_chip_id[i];
    }
    return nullptr;
}

void SetText(char **slot, const char *text)
{
    free(*slot);
    *slot = strdup(text ? text : "");
}

uint ControllerOf(uint chip, uint ring) { return kelvra_make_addr3((int)chip, (int)ring, 0xFE); }

// The IDCODE from the SBus controller's byte window (registers 0x80/0x81).
uint IdcodeFromSbus(Sdal_t *sdal, uint chip)
{
    const uint controller = ControllerOf(chip, 0);
    const uint select = kelvra_sbus_rd(sdal, controller, 0x80);
    if ((select & 3) != 0)
        return 0;
    const uint b0 = kelvra_sbus_rd(sdal, controller, 0x81) & 0xFF;
    bool known = false;
    for (int i = 0; i < kelvra_chip_id_count && b0 != 0; i++)
        known = known || ((kelvra_chip_id[i].idcode >> 12) & 0xFF) == b0;
    if (!known)
        return 0;
    kelvra_sbus_wr(sdal, controller, 0x80, (select & ~3u) | 1);
    const uint b1 = kelvra_sbus_rd(sdal, controller, 0x81) & 0xFF;
    kelvra_sbus_wr(sdal, controller, 0x80, (select & ~3u) | 2);
    const uint b2 = kelvra_sbus_rd(sdal, controller, 0x81) & 0xFF;
    kelvra_sbus_wr(sdal, controller, 0x80, select & ~3u);
    return b0 << 12 | b1 << 20 | b2 << 28 | 0x57F;
}

void MarkRings(Sdal_t *sdal, uint chip, uint rings)
{
    for (uint ring = 0; ring < SDAL_MAX_RINGS; ring++) {
        if (ring < rings && sdal->max_sbus_addr[chip][ring] == 0)
            sdal->max_sbus_addr[chip][ring] = 1;
    }
}

void LookUpChip(Sdal_t *sdal, uint chip)
{
    const uint idcode = sdal->jtag_idcode[chip];
    const Kelvra_chip_id_t *row = FindChip(idcode);
    if (row) {
        SetText(&sdal->chip_name[chip], row->name);
        SetText(&sdal->chip_rev[chip], row->rev);
        sdal->process_id[chip] = row->process;
        if (sdal->sbus_rings == 0)
            MarkRings(sdal, chip, row->sbus_rings);
    } else {
        if (sdal->sbus_rings == 0) {
            sdal->sbus_rings = 1;
            MarkRings(sdal, chip, 1);
        }
        SetText(&sdal->chip_name[chip], "");
        SetText(&sdal->chip_rev[chip], "");
    }
    SDAL_LOG(sdal, SDAL_DEBUG2, "IDCODE 0x%08x: %s %s\n", idcode, sdal->chip_name[chip], sdal->chip_rev[chip]);
}

void IdentifyChip(Sdal_t *sdal, uint chip)
{
    SDAL_LOG(sdal, SDAL_DEBUG2,
             "User supplied IDCODE for device %d (from sdal->jtag_idcode[chip] or sdal.h defines): 0x%08x\n", chip,
             sdal->jtag_idcode[chip]);
    if (sdal->jtag_idcode[chip] == 0) {
        sdal_set_chip(sdal, chip);
        const int before = sdal->return_code;
        // Without a reader (the JTAG module brings the built-in one) nothing
        // was found and the SBus window is read instead.
        uint idcode = sdal->jtag_idcode_fn ? sdal->jtag_idcode_fn(sdal, chip) : 0;
        SDAL_LOG(sdal, SDAL_DEBUG2, "IDCODE returned from kelvra_get_jtag_idcode for device %d: 0x%08x\n", chip, idcode);
        if (sdal->return_code != before || idcode == 0 || idcode == 0xFFFFFFFF) {
            idcode = IdcodeFromSbus(sdal, chip);
            SDAL_LOG(sdal, SDAL_DEBUG2, "IDCODE read from SBus for device %d: 0x%08x\n", chip, idcode);
        }
        sdal->jtag_idcode[chip] = idcode;
    }
    if (sdal->jtag_idcode[chip] == 0 && !sdal->sdra)
        SDAL_LOG(sdal, SDAL_WARNING,
                 "SDAL has not been configured to use SDRA or a JTAG mode, and an override (SDAL_CHIP_ID_OVERRIDE, "
                 "sdal->jtag_idcode[], or SDAL_CHIP_ID_HEX_OVERRIDE) has not been set for chip %d. This may cause SDAL "
                 "to not function properly as it has no way of determining exactly what device it is communicating "
                 "with.\n",
                 chip);
    sdal->max_sbus_addr[chip][0] = sdal->max_sbus_addr[chip][0] ? sdal->max_sbus_addr[chip][0] : 1;
    if (sdal->sbus_rings > 1)
        MarkRings(sdal, chip, sdal->sbus_rings);
    LookUpChip(sdal, chip);
}

void CurrentMode(Sdal_t *sdal, char *out, size_t size, const char *query, const char *prefix)
{
    snprintf(out, size, "%s%s", prefix, kelvra_sdra_send_command(sdal, query));
    char *cut = strstr(out, " I2C");
    if (cut)
        *cut = '\0';
}

bool ControllerTestPasses(Sdal_t *sdal, uint chip)
{
    sdal->suppress_errors++;
    const int passed = kelvra_diag_sbus_rw_test(sdal, ControllerOf(chip, 0), 1);
    sdal->suppress_errors--;
    return passed != 0;
}

// Tries one mode of the remote adapter; keeps it when the controller test passes.
bool TryMode(Sdal_t *sdal, uint chip, const char *mode)
{
    SDAL_LOG(sdal, SDAL_DEBUG1, "Checking %s mode in HS1\n", mode);
    char original[128];
    CurrentMode(sdal, original, sizeof original, "sbus_mode", "sbus_mode ");
    kelvra_sdra_send_command(sdal, mode);
    bool passed = ControllerTestPasses(sdal, chip);
    if (!passed && strcmp(mode, "sbus_mode jtag") == 0) {
        char delay[64];
        CurrentMode(sdal, delay, sizeof delay, "tck_delay", "tck_delay ");
        auto try_delay = [&](uint value) {
            char command[32];
            snprintf(command, sizeof command, "tck_delay %u", value);
            SDAL_LOG(sdal, SDAL_DEBUG1, "Trying tck_delay of %d\n", (int)value);
            kelvra_sdra_send_command(sdal, command);
            return ControllerTestPasses(sdal, chip);
        };
        if (try_delay(10)) {
            for (uint value = 0; value <= 9 && !passed; value++)
                passed = try_delay(value);
            passed = passed || try_delay(10);
        }
        if (!passed) {
            SDAL_LOG(sdal, SDAL_DEBUG1, "Resetting original tck_delay of %s\n", delay + 10);
            kelvra_sdra_send_command(sdal, delay);
        }
    }
    if (passed) {
        SDAL_LOG(sdal, SDAL_DEBUG1,
                 "The original HS1 communication method \"%s\" failed, changing HS1 communication method to %s.\n",
                 original + 10, mode);
        return true;
    }
    kelvra_sdra_send_command(sdal, original);
    return false;
}

bool TryModes(Sdal_t *sdal, uint chip)
{
    static const char *const kModes[] = {"sbus_mode jtag", "sbus_mode slow", "sbus_mode mdio"};
    for (const char *mode : kModes) {
        if (TryMode(sdal, chip, mode))
            return true;
    }
    return false;
}

// Part-specific bits of the chip configuration register 0x2B4, set over a
// JTAG road: {IDCODE, mask of the IDCODE compared, register length, bit, value}.
struct ConfigBit {
    uint idcode, mask;
    int length, bit;
    char value;
};
const ConfigBit kConfigBits[] = {
    {0x18E5657F, 0xFFFFFFFF, 830, 80, '0'}, {0x18E5657F, 0xFFFFFFFF, 830, 425, '1'},
    {0x995957F, 0x0FFFFFFF, 883, 2, '0'},   {0x995957F, 0x0FFFFFFF, 883, 1, '1'},
    {0x995957F, 0x0FFFFFFF, 883, 2, '1'},   {0x9C2557F, 0x0FFFFFFF, 883, 2, '0'},
    {0x9C2557F, 0x0FFFFFFF, 883, 1, '1'},   {0x9C2557F, 0x0FFFFFFF, 883, 2, '1'},
    {0x9B1657F, 0x0FFFFFFF, 883, 2, '0'},   {0x9B1657F, 0x0FFFFFFF, 883, 1, '1'},
    {0x9B1657F, 0x0FFFFFFF, 883, 2, '1'},   {0x90B957F, 0xFFFFFFFF, 1293, 500, '1'},
    {0x911457F, 0xFFFFFFFF, 1293, 500, '1'},
};

void SetConfigBits(Sdal_t *sdal, uint chip)
{
    if ((!sdal_is_jtag_communication_method(sdal) && !sdal->sdra) || !sdal->jtag_fn)
        return; // only a JTAG road or the remote server reaches the configuration register
    for (const ConfigBit &c : kConfigBits) {
        if ((sdal->jtag_idcode[chip] & c.mask) == c.idcode)
            kelvra_jtag_set_bit(sdal, 0x2B4, c.length, c.bit, c.value);
    }
}

// The MDIO road's reset register of the chip's bridge: when the controller
// does not answer, the bridge's reset state is flipped.
void MdioReset(Sdal_t *sdal, uint chip)
{
    const uint initial = kelvra_mdio_rd(sdal, chip, 8, 0x8010);
    SDAL_LOG(sdal, SDAL_DEBUG1, "Initial MDIO reset reg: 0x%0x\n", initial);
    if (!ControllerTestPasses(sdal, chip)) {
        kelvra_mdio_wr(sdal, chip, 8, 0x8010, initial & 1 ? 0x100 : 0x103);
        const int timeout = sdal->sbus_mdio_timeout;
        sdal->sbus_mdio_timeout = 10000;
        kelvra_sbus_rd(sdal, ControllerOf(chip, 0), 0xFE);
        sdal->sbus_mdio_timeout = timeout;
        SDAL_LOG(sdal, SDAL_DEBUG1, "Final MDIO reset reg: 0x%0x\n", kelvra_mdio_rd(sdal, chip, 8, 0x8010));
    }
    kelvra_mdio_wr(sdal, chip, 8, 0x8011, 0);
}

void SetUpChip(Sdal_t *sdal, uint chip, int chip_reset)
{
    sdal_set_chip(sdal, chip);
    if (chip_reset)
        kelvra_jtag_reset(sdal, chip);
    SetConfigBits(sdal, chip);
    if (sdal_is_mdio_communication_method(sdal))
        MdioReset(sdal, chip);
    sdal->suppress_errors++;
    if (chip_reset)
        kelvra_sbus_reset(sdal, kelvra_make_addr3((int)chip, 0, 0xFF), 1);
    sdal->suppress_errors--;
    if (ControllerTestPasses(sdal, chip))
        return;
    bool passed = false;
    if (sdal->sdra) {
        passed = TryModes(sdal, chip);
        if (!passed) {
            sdal_set_sbus_tap_reset_sel(sdal, chip, 1);
            passed = TryModes(sdal, chip);
        }
    }
    if (!passed) {
        sdal_set_sbus_tap_reset_sel(sdal, chip, 0);
        kelvra_diag_sbus_rw_test(sdal, ControllerOf(chip, 0), 1);
    }
    if (chip_reset) {
        sdal->suppress_errors++;
        kelvra_sbus_reset(sdal, kelvra_make_addr3((int)chip, 0, 0xFF), 1);
        sdal->suppress_errors--;
    }
}

// Chip count from the remote server's status text: the number after ".."
// that follows "Current chip:", plus one.
uint ChipsFromStatus(const char *status)
{
    const char *at = status ? strstr(status, "Current chip:") : nullptr;
    at = at ? strstr(at, "..") : nullptr;
    if (!at)
        return 0;
    if (at[2] < '0' || at[2] > '9')
        return 0; // "0..-1" from a server that knows no chips
    char *end = nullptr;
    const unsigned long last = strtoul(at + 2, &end, 10);
    return end == at + 2 || last > 255 ? 0 : (uint)last + 1;
}

void CountChips(Sdal_t *sdal)
{
    sdal->suppress_errors++;
    kelvra_sdra_send_command(sdal, "chip");
    sdal->suppress_errors--;
    if (sdal->chips == 0) {
        if (sdal->sdra || sdal->communication_method == SDAL_OFFLINE) {
            const char *status = kelvra_sdra_send_command(sdal, "status");
            SDAL_LOG(sdal, SDAL_DEBUG5, "The status command returned: \"%s\".\n", status);
            sdal->chips = ChipsFromStatus(status);
            if (sdal->chips == 0) {
                // A status without a chip range would leave discovery with no
                // chip at all; one chip is assumed as on the other roads.
                SDAL_LOG(sdal, SDAL_WARNING, "The status command reported no chips. Assuming there is 1 device.\n");
                sdal->chips = 1;
            }
        } else if (sdal_is_jtag_communication_method(sdal)) {
            sdal->chips = kelvra_jtag_chain_length(sdal);
            if (sdal->chips == 0) {
                SDAL_LOG(sdal, SDAL_WARNING,
                         "No devices found when autodetecting via JTAG. Assuming there is 1 device.\n");
                sdal->chips = 1;
            }
        } else {
            SDAL_LOG(sdal, SDAL_WARNING,
                     "SDAL is not using SDRA (TCP) to communicate with devices and SDAL_NUMBER_OF_CHIPS_OVERRIDE has not "
                     "been defined in sdal.h. Since SDRA is the only method to auto-detect the number of devices "
                     "present, SDAL is assuming there is 1 device.\n");
            sdal->chips = 1;
        }
    }
    if (sdal->chips > SDAL_MAX_CHIPS) {
        SDAL_LOG(sdal, SDAL_WARNING,
                 "SDAL discovered %d devices, but SDAL is compiled to support a maximum of %d devices. Setting "
                 "sdal->chips to %d.\n",
                 sdal->chips, SDAL_MAX_CHIPS, SDAL_MAX_CHIPS);
        sdal->chips = SDAL_MAX_CHIPS;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "sdal->chips set to: %d\n", sdal->chips);
}

void CorrectIdcode(Sdal_t *sdal, uint chip)
{
    struct Correction {
        uint from, sbus, byte, to;
    };
    static const Correction kCorrections[] = {{0x995957F, 4, 23, 0x9B1657F}, {0x964257F, 6, 222, 0x99A557F}};
    for (const Correction &c : kCorrections) {
        if (sdal->jtag_idcode[chip] != c.from)
            continue;
        const uint value = kelvra_sbus_rd(sdal, kelvra_make_addr3((int)chip, 0, (int)c.sbus), 0xFE);
        if (((value >> 8) & 0xFF) != c.byte)
            continue;
        sdal->jtag_idcode[chip] = c.to;
        SDAL_LOG(sdal, SDAL_DEBUG2, "Correcting IDCODE to 0x%x\n", c.to);
        LookUpChip(sdal, chip);
    }
}

void CountRingDevices(Sdal_t *sdal, uint chip, uint ring)
{
    const int before = sdal->return_code;
    sdal->suppress_errors++;
    const uint value = kelvra_sbus_rd(sdal, ControllerOf(chip, ring), 2);
    sdal->suppress_errors--;
    const bool read_ok = sdal->return_code == before;
    sdal->return_code = before;
    uint count = read_ok && value != 0 ? (value - 1) & 0xFF : 0;
    sdal->max_sbus_addr[chip][ring] = (unsigned char)count;
    // Device addresses past the count are unused, as on a new handle: what
    // an earlier discovery found there (a longer ring, another SBus routine)
    // is gone, and a broadcast must not reach it.
    for (uint sbus = count == 254 || count == 255 ? 1 : count + 1; sbus < 224; sbus++) {
        sdal->ip_type[chip][ring][sbus] = 0;
        sdal->scpu_running[chip][ring][sbus] = 0;
    }
    SDAL_LOG(sdal, SDAL_DEBUG2, "Chip %d (%s %s), ring %d, SBus devices: %d\n", chip,
             sdal->chip_name[chip] ? sdal->chip_name[chip] : "", sdal->chip_rev[chip] ? sdal->chip_rev[chip] : "", ring,
             count);
    if (count == 0 || count == 254 || count == 255) {
        sdal->max_sbus_addr[chip][ring] = 0;
        SDAL_LOG(sdal, SDAL_WARNING,
                 "Error occurred while trying to determine the number of devices on chip %d, SBus ring %d. "
                 "sdal->return_code: %d, 0xfe 0x02 0x02 0x00: %d.\n",
                 chip, ring, sdal->return_code, (int)value);
        return;
    }
    for (uint sbus = 1; sbus <= count; sbus++) {
        sdal->ip_type[chip][ring][sbus] = 0xFF;
        sdal->scpu_running[chip][ring][sbus] = 0;
    }
    for (uint sbus = 224; sbus <= 255; sbus++) {
        sdal->firm_rev[chip][ring][sbus] = 0;
        sdal->firm_build[chip][ring][sbus] = 0;
        sdal->ip_rev[chip][ring][sbus] = 0xFFFE;
        sdal->scpu_running[chip][ring][sbus] = 0;
        sdal->ip_type[chip][ring][sbus] = sbus == 224 || sbus == 253 ? 0xFF : (unsigned char)sbus;
    }
    sdal_set_ip_type(sdal, ControllerOf(chip, ring));
    kelvra_twi_wait_for_complete(sdal, ControllerOf(chip, ring));
}

bool InList(uint value, const uint *list, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (list[i] == value)
            return true;
    }
    return false;
}

uint MapIpType(Sdal_t *sdal, uint chip, uint sbus, uint value)
{
    const uint idcode = sdal->jtag_idcode[chip];
    const uint process = sdal->process_id[chip];
    static const uint kEmulatorChips[] = {0x901457F, 0x90B857F, 0x911657F, 0x912257F, 0x912557F, 0x972357F,
                                          0x975457F, 0x985357F, 0x99A757F, 0x18E5657F, 0x954857F, 0x954957F};
    switch (value) {
    case 0: return InList(idcode, kEmulatorChips, sizeof kEmulatorChips / sizeof kEmulatorChips[0]) ? 19 : 0;
    case 1: return sbus == 4 && idcode == 0x99A557F ? 0 : 1;
    case 8: return (sbus == 5 || sbus == 6) && idcode == 0x14211001 ? 23 : 8;
    case 11: return sbus == 28 && idcode == 0x14211001 ? 137 : 11;
    case 17:
        if ((sbus <= 21 && (idcode == 0x90B957F || idcode == 0x911457F)) || (sbus <= 22 && idcode == 0x1911357F))
            return 20;
        return 17;
    case 131: return process == PROCESS_F ? 137 : 131;
    case 193:
        if (process == PROCESS_F)
            return 138;
        break;
    default:
        if (value <= 74 || (value >= 129 && value <= 138))
            return value;
        break;
    }
    SDAL_LOG(sdal, SDAL_WARNING, "IP type 0x%02x unrecognized for SBus address %s.\n", value,
             sdal_addr_to_str(kelvra_make_addr3((int)chip, 0, (int)sbus)));
    return 0;
}

bool DiscoveryKnownProcess(uint process) { return process >= PROCESS_B && process <= PROCESS_F; }

} // namespace

extern "C" {

int sdal_get_ip_info(Sdal_t *sdal, int chip_reset)
{
    SDAL_LOG(sdal, SDAL_DEBUG1, "SDAL version %s\n", SDAL_VERSION);
    if (sdal->scpu_int_only) {
        for (uint sbus = 1; sbus <= 255; sbus++) {
            sdal->ip_type[0][0][sbus] = 0xFF;
            sdal->scpu_running[0][0][sbus] = 0;
        }
        return sdal->return_code;
    }
    CountChips(sdal);
    for (uint chip = 0; chip < sdal->chips && chip < SDAL_MAX_CHIPS; chip++) {
        for (uint ring = 0; ring < SDAL_MAX_RINGS; ring++)
            sdal->max_sbus_addr[chip][ring] = 0;
        const int before = sdal->return_code;
        sdal->suppress_errors++;
        IdentifyChip(sdal, chip);
        sdal->suppress_errors--;
        sdal->return_code = before;
        SetUpChip(sdal, chip, chip_reset);
        if (sdal->jtag_idcode[chip] == 0)
            IdentifyChip(sdal, chip);
        if (!(sdal->capabilities & 0x10))
            CorrectIdcode(sdal, chip);
        // The process comes from the chip table; a chip the table does not
        // know has its process read from the SBus controller, so later Parts
        // take the paths of the chip's own process.
        if (!DiscoveryKnownProcess(sdal->process_id[chip])) {
            sdal->process_id[chip] = 0;
            sdal_get_process_id(sdal, chip);
        }
        for (uint ring = 0; ring < SDAL_MAX_RINGS; ring++) {
            if (sdal->max_sbus_addr[chip][ring] != 0)
                CountRingDevices(sdal, chip, ring);
        }
    }
    SDAL_LOG(sdal, SDAL_DEBUG2, "End of get_ip_info.\n");
    return sdal->return_code;
}

void sdal_set_ip_type(Sdal_t *sdal, uint addr)
{
    Kelvra_addr_t a;
    kelvra_addr_to_struct(addr, &a);
    if (a.chip > 1 || a.ring > 1 || sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 0))
        return;
    const uint single = kelvra_make_addr3(a.chip, a.ring, a.sbus);
    sdal->ip_type[a.chip][a.ring][a.sbus] = 0;
    sdal->ip_rev[a.chip][a.ring][a.sbus] = 0xFFFE;
    sdal->scpu_running[a.chip][a.ring][a.sbus] = 0;
    sdal->firm_rev[a.chip][a.ring][a.sbus] = 0;
    sdal->firm_build[a.chip][a.ring][a.sbus] = 0;
    sdal->lsb_rev[a.chip][a.ring][a.sbus] = -2;
    const uint value = kelvra_sbus_rd(sdal, single, 0xFF);
    const uint type = MapIpType(sdal, a.chip, a.sbus, value);
    sdal->ip_type[a.chip][a.ring][a.sbus] = (unsigned char)type;
    const bool known = DiscoveryKnownProcess(sdal->process_id[a.chip]);
    unsigned short *firm_rev = &sdal->firm_rev[a.chip][a.ring][a.sbus];
    unsigned short *firm_build = &sdal->firm_build[a.chip][a.ring][a.sbus];
    signed char *lsb_rev = &sdal->lsb_rev[a.chip][a.ring][a.sbus];
    if (type == 1 || type == 21 || type == 22) {
        if (known) {
            kelvra_scpu_wait_for_upload(sdal, single);
            kelvra_sbus_wr(sdal, single, 1, 0x20000000);
        } else {
            *firm_rev = *firm_build = 0xFFFF;
        }
    } else if (type == 2) {
        *firm_rev = *firm_build = 0xFFFF;
        *lsb_rev = -1;
    } else if (type == 3) {
        if (known)
            kelvra_scpu_wait_for_upload(sdal, single);
        else
            *firm_rev = *firm_build = sdal->ip_rev[a.chip][a.ring][a.sbus] = 0xFFFF;
        *lsb_rev = -1;
    } else {
        sdal->scpu_running[a.chip][a.ring][a.sbus] = 0;
        *firm_rev = *firm_build = 0xFFFF;
        *lsb_rev = -1;
    }
}

uint sdal_get_ip_type(Sdal_t *sdal, uint addr)
{
    Kelvra_addr_t a;
    kelvra_addr_to_struct(addr, &a);
    const uint chip = a.chip > 1 ? 0 : a.chip, ring = a.ring > 1 ? 0 : a.ring;
    if (sdal->ip_type[chip][ring][a.sbus] == 0xFF)
        sdal_set_ip_type(sdal, kelvra_make_addr3((int)chip, (int)ring, a.sbus));
    return sdal->ip_type[chip][ring][a.sbus];
}

uint sdal_get_process_id(Sdal_t *sdal, uint chip)
{
    if (chip == 255 || chip == 0xF) {
        uint common = 0;
        for (uint c = 0; c < sdal->chips && c < SDAL_MAX_CHIPS; c++) {
            const uint process = sdal_get_process_id(sdal, c);
            if (c == 0)
                common = process;
            else if (process != common)
                return 0;
        }
        return common;
    }
    if (chip > 1)
        return 0;
    if (sdal->process_id[chip])
        return sdal->process_id[chip];
    const int before = sdal->return_code;
    const uint value = kelvra_sbus_rd(sdal, ControllerOf(chip, 0), 0xFE);
    const Kelvra_chip_id_t *row = FindChip(sdal->jtag_idcode[chip]);
    uint process;
    switch (value) {
    case 190: case 191: case 193: process = PROCESS_F; break;
    case 192: case 194: case 195: process = PROCESS_B; break;
    case 197: process = PROCESS_E; break;
    case 189: process = row ? row->process : (uint)PROCESS_F; break;
    default:
        SDAL_LOG(sdal, SDAL_WARNING, "Unknown process id: 0x%x\n", value);
        process = row ? row->process : 0;
        break;
    }
    if (sdal->return_code != before)
        process = 0;
    sdal->process_id[chip] = process;
    SDAL_LOG(sdal, SDAL_DEBUG6, "Setting sdal->process_id[%d] to 0x%04x\n", chip, process);
    return process;
}

const char *sdal_get_process_id_str(Sdal_t *sdal, uint chip) { return sdal_process_id_to_str((int)sdal_get_process_id(sdal, chip)); }

uint sdal_get_jtag_idcode(Sdal_t *sdal, uint chip) { return sdal->jtag_idcode[chip > 1 ? 0 : chip]; }

const char *sdal_get_chip_name(Sdal_t *sdal, uint chip)
{
    if (chip > 1)
        return "unknown";
    return sdal->chip_name[chip] ? sdal->chip_name[chip] : "";
}

const char *sdal_get_chip_rev_str(Sdal_t *sdal, uint chip)
{
    if (chip > 1)
        return "";
    return sdal->chip_rev[chip] ? sdal->chip_rev[chip] : "";
}

uint sdal_get_max_sbus_addr(Sdal_t *sdal, uint addr)
{
    Kelvra_addr_t a;
    kelvra_addr_to_struct(addr, &a);
    return a.chip > 1 || a.ring > 1 ? 0 : sdal->max_sbus_addr[a.chip][a.ring];
}

void sdal_set_chip(Sdal_t *sdal, uint chip)
{
    if (sdal->chips < 2)
        return;
    if (sdal->sdra) {
        char command[24];
        snprintf(command, sizeof command, "chipnum %1u", chip);
        sdal->suppress_errors++;
        kelvra_sdra_send_command(sdal, command);
        sdal->suppress_errors--;
    }
    if (sdal->curr_chip != chip) {
        sdal->jtag_opcode = 0;
        sdal->curr_chip = chip;
    }
}

void sdal_set_chip_by_addr(Sdal_t *sdal, uint addr) { sdal_set_chip(sdal, (addr >> 12) & 0xF); }

} // extern "C"
