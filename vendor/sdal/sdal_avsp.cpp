// Gearbox and retimer (AVSP) chips: reference-clock halving by chip name, the
// AVSP-5410 address and name lists, the chip supervisor behind the SBus
// master's interrupt 0x26 with its configuration, and self-healing.
#include <string.h>

#include "sdal.h"

namespace {

bool Named(Sdal_t *sdal, uint chip, const char *name) { return strcmp(sdal_get_chip_name(sdal, chip), name) == 0; }
uint Controller(uint chip) { return kelvra_make_addr3((int)chip, 0, 0xFE); }
uint Master(uint chip) { return kelvra_make_addr3((int)chip, 0, 0xFD); }
uint Supervisor(Sdal_t *sdal, uint chip, uint data) { return kelvra_scpu_int(sdal, Master(chip), 0x26, (int)data); }
int Status(Sdal_t *sdal, int before) { return sdal->return_code == before ? 0 : -1; }

// Controller register 0x80: the bits that halve the reference clock.
uint HalveBits(Sdal_t *sdal, uint chip)
{
    if (Named(sdal, chip, "AVSP-1104"))
        return 0x2;
    if (Named(sdal, chip, "AVSP-8812"))
        return 0xC;
    if (Named(sdal, chip, "AVSP-5410"))
        return 0x8;
    return 0x4;
}

bool Halved(Sdal_t *sdal, uint chip, uint reg)
{
    if (Named(sdal, chip, "AVSP-1104"))
        return reg & 0x2;
    if (Named(sdal, chip, "AVSP-4412/8801") || Named(sdal, chip, "AVSP-9104"))
        return reg & 0x4;
    if (Named(sdal, chip, "AVSP-5410"))
        return reg & 0x8;
    if (Named(sdal, chip, "AVSP-8812"))
        return (reg >> 3 & 3) == 1 || ((reg & 0x10) && (reg & 0x4));
    return false;
}

constexpr uint k5410All[] = {9, 8, 7, 6, 5};
constexpr const char *const k5410Names[13] = {"", "", "", "", "", "M25G0", "H10G3", "H10G2", "H10G1", "H10G0", "", "0", "1"};

bool Is5410(Sdal_t *sdal, uint chip, const char *chip_name)
{
    return strcmp(chip_name ? chip_name : sdal_get_chip_name(sdal, chip), "AVSP-5410") == 0;
}

} // namespace

extern "C" {

int avsp_set_refclk_halve(Sdal_t *sdal, uint chip, int halve)
{
    const int before = sdal->return_code;
    kelvra_sbus_reset(sdal, Controller(chip), 0);
    if (halve) {
        const uint bits = HalveBits(sdal, chip);
        kelvra_sbus_rmw(sdal, Controller(chip), 0x80, bits, bits);
        ms_sleep(1);
    }
    return Status(sdal, before);
}

int avsp_get_refclk_divisor(Sdal_t *sdal, uint chip)
{
    const int before = sdal->return_code;
    const uint reg = kelvra_sbus_rd(sdal, Controller(chip), 0x80);
    if (sdal->return_code != before)
        return -1;
    return Halved(sdal, chip, reg) ? 2 : 1;
}

int sdal_get_addr_list(Sdal_t *sdal, uint chip, const char *chip_name, int kind, int *count, uint *list)
{
    *count = 0;
    if (!Is5410(sdal, chip, chip_name))
        return 0;
    const uint *from = kind == 2 ? k5410All + 4 : k5410All;
    const int n = kind == 1 ? 4 : kind == 2 ? 1 : 5;
    for (int i = 0; i < n; i++)
        list[i] = kelvra_make_addr3((int)chip, 0, (int)from[i]);
    *count = n;
    return 1;
}

int avsp_get_name_list(Sdal_t *sdal, uint chip, const char *chip_name, int *count, const char *const **names)
{
    *count = 0;
    *names = nullptr;
    if (!Is5410(sdal, chip, chip_name))
        return 0;
    *count = 13;
    *names = k5410Names;
    return 1;
}

int avsp_supervisor_status(Sdal_t *sdal, uint chip, int *enabled)
{
    const int before = sdal->return_code;
    const uint status = Supervisor(sdal, chip, 0x3400);
    *enabled = (int)(status >> 12 & 1);
    SDAL_LOG(sdal, SDAL_DEBUG1, "Chip %d, enabled=%s, status=0x%x\n", (int)chip, sdal_bool_to_str(*enabled), status);
    return Status(sdal, before);
}

int avsp_supervisor_enable(Sdal_t *sdal, uint chip, int enable)
{
    const int before = sdal->return_code;
    Supervisor(sdal, chip, enable ? 0x4400 : 0x4500);
    for (int loop = 0; loop < 31; loop++) {
        if (loop > 0)
            ms_sleep(10);
        const int read_before = sdal->return_code;
        const uint status = Supervisor(sdal, chip, 0x3400);
        const bool enabled = status >> 12 & 1;
        const bool failed = sdal->return_code != read_before;
        if (failed || enabled == (enable != 0)) {
            SDAL_LOG(sdal, SDAL_DEBUG1, "Chip %d, loop=%d, enable=%s, status=0x%x\n", (int)chip, loop,
                     sdal_bool_to_str(enable), status);
            return failed ? -1 : Status(sdal, before);
        }
    }
    return -1;
}

int avsp_supervisor_clear_interr_io(Sdal_t *sdal, uint chip)
{
    const int before = sdal->return_code;
    const uint value = Supervisor(sdal, chip, 0x4700);
    SDAL_LOG(sdal, SDAL_DEBUG1, "SBus %s, val=0x%x\n", sdal_addr_to_str(Master(chip)), value);
    return (value & 0x10) ? -1 : Status(sdal, before);
}

int avsp_supervisor_get_interr_io(Sdal_t *sdal, uint chip, int *state)
{
    const int before = sdal->return_code;
    *state = (int)(Supervisor(sdal, chip, 0x3700) & 1);
    return Status(sdal, before);
}

int avsp_supervisor_config_init(Sdal_t *sdal, int mode, int flag_a, int flag_b, int flag_c,
                                Avsp_supervisor_config_t *config)
{
    memset(config, 0, sizeof *config);
    static const unsigned short kControl[3] = {2, 0, 0x20};
    if (mode < 0 || mode > 2) {
        SDAL_FAIL(sdal, "Invalid mode value: %d\n", mode);
        return 0;
    }
    unsigned short control = kControl[mode];
    control |= (unsigned short)((flag_a ? 0x04 : 0) | (flag_b ? 0x10 : 0) | (flag_c ? 0x40 : 0));
    config->words[0] = control;
    config->words[1] = 36;
    SDAL_LOG(sdal, SDAL_DEBUG1, "control = %x, %x, %x, %x\n", config->words[0], config->words[1], config->words[2],
             config->words[3]);
    return 1;
}

Avsp_supervisor_config_t *avsp_supervisor_config_construct(Sdal_t *sdal, int mode, int flag_a, int flag_b, int flag_c)
{
    auto *config = static_cast<Avsp_supervisor_config_t *>(
        sdal_malloc(sdal, sizeof(Avsp_supervisor_config_t), "Avsp_supervisor_config_t struct"));
    if (!config)
        return nullptr;
    SDAL_LOG(sdal, SDAL_DEBUG1, "Construct supervisor state %d\n", mode);
    if (!avsp_supervisor_config_init(sdal, mode, flag_a, flag_b, flag_c, config)) {
        sdal_free(sdal, config, "Avsp_supervisor_config_t struct");
        return nullptr;
    }
    return config;
}

void avsp_supervisor_config_destruct(Sdal_t *sdal, Avsp_supervisor_config_t *config)
{
    sdal_free(sdal, config, "Avsp_supervisor_config_t struct");
}

int avsp_supervisor_set_config(Sdal_t *sdal, uint chip, Avsp_supervisor_config_t *config)
{
    const int before = sdal->return_code;
    config->mode = Named(sdal, chip, "AVSP-1104") || Named(sdal, chip, "AVSP-9104") ? 20
                   : Named(sdal, chip, "AVSP-8812")                                 ? 16
                                                                                     : 8;
    // A supervisor that never reaches the state asked for records nothing on
    // the handle; its -1 still fails the configuration.
    bool followed = avsp_supervisor_enable(sdal, chip, 0) == 0;
    static const uint kBases[4] = {0x6200, 0x6300, 0x7200, 0x7300};
    for (int i = 0; i < 4; i++)
        Supervisor(sdal, chip, kBases[i] + (config->words[i] & 0xFF));
    if (!(config->words[0] & 1))
        followed = avsp_supervisor_enable(sdal, chip, 1) == 0 && followed;
    SDAL_LOG(sdal, SDAL_DEBUG1, "Chip %d, Config = (0x%02x, 0x%02x, 0x%02x, 0x%02x)\n", (int)chip, config->words[0],
             config->words[1], config->words[2], config->words[3]);
    return followed ? Status(sdal, before) : -1;
}

int avsp_get_self_healing(Sdal_t *sdal, uint chip) { return (Supervisor(sdal, chip, 0x3500) & 0x1FFF) != 0; }

uint avsp_set_self_healing(Sdal_t *sdal, uint chip, int enable)
{
    return Supervisor(sdal, chip, enable ? 0x4400 : 0x4500);
}

} // extern "C"
