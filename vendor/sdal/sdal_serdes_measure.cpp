// Lane facts the eye measurement needs: the comparator DAC range, the phase
// multiplier, powering the phase interpolator down, the simple eye metric and
// the hardware description text at the head of an eye report.
#include <stdio.h>

#include "sdal_eye.h"
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

extern "C" {

int kelvra_serdes_get_dac_range(Sdal_t *sdal, uint addr)
{
    const uint design = Design(sdal, addr);
    return design == 6 || design == 7 || design == 10 ? 512 : 256;
}

int kelvra_serdes_get_phase_multiplier(Sdal_t *sdal, uint addr)
{
    static const int kDesign9[4] = {4, 1, 8, 2};
    const uint design = Design(sdal, addr);
    int mult;
    if (design == 3) {
        mult = 1;
    } else if (design == 9) {
        mult = 2 * kDesign9[Esb(sdal, addr, 326) & 3];
    } else {
        const uint reg = design == 1 || design == 4 ? 4 : design == 10 ? 1030 : 134;
        const int before = sdal->return_code;
        const uint bits = Esb(sdal, addr, reg) & 7;
        mult = sdal->return_code == before ? 1 << bits : 0;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, multiplier %d.\n", Addr(addr), mult);
    return mult;
}

int kelvra_serdes_power_down_phase_interpolator(Sdal_t *sdal, uint addr)
{
    if (!FwAtLeast(sdal, addr, 0x1045)) {
        SDAL_LOG(sdal, SDAL_DEBUG3, "SBus %s, OLD FIRMWARE, phase interpolator not powered down.\n", Addr(addr));
        return 0;
    }
    if (!SERDES_CHECK(sdal, addr, 0x0F, 0x100))
        return -1;
    SDAL_LOG(sdal, SDAL_DEBUG3, "SBus %s, phase interpolator powered down.\n", Addr(addr));
    return 0;
}

int kelvra_serdes_eye_get_simple_metric(Sdal_t *sdal, uint addr)
{
    int smallest = 1000;
    for (uint param = 0x40; param < 0x48; param += 2) {
        const int first = (int16_t)(kelvra_scpu_int(sdal, addr, 0x126, (int)(param << 8)) & 0xFFFF);
        const int second = (int16_t)(kelvra_scpu_int(sdal, addr, 0x126, (int)((param + 1) << 8)) & 0xFFFF);
        if (second - first < smallest)
            smallest = second - first;
    }
    return smallest * 1000 / (kelvra_serdes_get_dac_range(sdal, addr) - 1);
}

char *kelvra_hardware_info_format(Sdal_t *sdal, uint addr)
{
    enum { kSize = 251 };
    char *text = (char *)sdal_malloc(sdal, kSize, "hardware info");
    if (!text)
        return nullptr;
    const uint chip = (addr >> 12) & 0xF;
    const uint master = kelvra_make_sbus_master_addr(addr);
    const uint eng = kelvra_firmware_get_engineering_id(sdal, addr);
    char suffix[16] = "";
    if (eng != 0)
        snprintf(suffix, sizeof suffix, "_%03X", eng);
    char where[32];
    snprintf(where, sizeof where, "%s", Addr(addr));
    const uint process = sdal_get_process_id(sdal, chip);
    snprintf(text, kSize,
             "SBus_address:   %s\nJTAG_ID:        %s rev %s (0x%08x)\nProcess_ID:     %s (%d)\n"
             "SBus_master:    FW sbus_master.0x%04X_%04X.rom\nSerDes:         (0x%02x); LSB 0x%02x; "
             "FW serdes.0x%04X_%04X%s.rom\n",
             where, sdal_get_chip_name(sdal, chip), sdal_get_chip_rev_str(sdal, chip), sdal_get_jtag_idcode(sdal, chip),
             sdal_process_id_to_str((int)process), (int)process, sdal_get_firmware_rev(sdal, master),
             sdal_get_firmware_build(sdal, master), sdal_get_ip_rev(sdal, addr), (uint)sdal_get_lsb_rev(sdal, addr) & 0xFF,
             sdal_get_firmware_rev(sdal, addr), sdal_get_firmware_build(sdal, addr), suffix);
    return text;
}

} // extern "C"
