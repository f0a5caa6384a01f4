// SerDes signal detection: the sticky and live signal, electrical idle,
// detection enable and threshold per design, electrical-idle calibration and
// its support rule, the threshold limits, the PON rate selection and burst
// mode, and the frequency lock.
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

// Register of the sticky flag, shared by the single and group readers. Its bit 4 set means the
// signal was lost.
uint FlagReg(Sdal_t *s, uint a) { return IsP1(s, a) ? 238 : 38; }

// Firmware below 0x1046: detection then reads as disabled, and the detection interrupts are not
// sent.
bool OldFirmware(Sdal_t *s, uint a) { return !FwAtLeast(s, a, 0x1046); }

// Mask and shift of the threshold field the group form programs.
void GroupField(Sdal_t *s, uint a, uint *mask, uint *shift)
{
    *shift = 8;
    switch (Design(s, a)) {
    case 10: *mask = 15; *shift = 7; break;
    case 4: *mask = Process(s, a) == PROCESS_B ? 31 : 15; break;
    case 9: *mask = 255; break;
    default: *mask = 15; break;
    }
}

// True for lanes that must not be sent the detection interrupts. With a threshold other than -1
// and no calibration support, the initialize functions then only clear the sticky flag.
bool NoDetectionInterrupts(Sdal_t *s, uint a)
{
    const uint rev = sdal_get_ip_rev(s, a);
    if (Process(s, a) == PROCESS_B && sdal_get_ip_type(s, a) == 1 &&
        (rev == 10 || rev == 11 || rev == 12 || rev == 26))
        return true;
    return OldFirmware(s, a);
}

} // namespace

extern "C" {

// Decides from the low byte of the firmware revision, with the build or the process. With low byte
// 133, build 0x2447 qualifies but 0x244D does not, since that one needs 135 or more.
int sdal_serdes_has_eid_cal_support(Sdal_t *sdal, uint addr)
{
    const uint r = sdal_get_firmware_rev(sdal, addr) & 0xFF;
    const uint b = sdal_get_firmware_build(sdal, addr);
    if (r <= 124)
        return 0;
    if (r >= 140 && Process(sdal, addr) == PROCESS_E && sdal_get_ip_type(sdal, addr) == 1)
        return 1;
    if (b == 0x2447 || b == 0x2547 || b == 0x2347)
        return 1;
    return b == 0x244D && r > 134 ? 1 : 0;
}

// Gives 0 to 15 unless the process says otherwise. Both pointers are written unconditionally, so
// neither may be null.
void kelvra_serdes_get_ei_limits(Sdal_t *sdal, uint addr, int *min, int *max)
{
    *min = 0;
    *max = 15;
    const uint process = Process(sdal, addr);
    if (process == PROCESS_B) {
        const uint build = sdal_get_firmware_build(sdal, addr);
        *max = 255;
        if (build == 8269 || build == 8387)
            *max = 15;
        else if (build == 8519)
            *max = 31;
        // Runs after the build checks and overrides them: build 8269 on a design 4 lane that is
        // not M4 ends at 31, not 15.
        if (IsM4(sdal, addr))
            *max = 15;
        else if (Design(sdal, addr) == 4)
            *max = 31;
    } else if (process == PROCESS_E) {
        *min = 11;
        *max = 57;
    }
}

// Reports the sticky flag as it was before any clearing. After a loss, a call with reset returns
// 0, and the next returns 1 if no new loss was recorded.
int kelvra_serdes_get_signal_ok(Sdal_t *sdal, uint addr, int reset)
{
    const uint reg = FlagReg(sdal, addr);
    const uint value = Lsb(sdal, addr, reg);
    const int ok = Bit(value, 4) ? 0 : 1;
    // The register is written only when there is a loss to clear.
    if (reset && !ok)
        LsbRmw(sdal, addr, reg, 0, 0x10);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, sig_ok=%s, reset=%d\n", Addr(addr), sdal_bool_to_str(ok), reset);
    return ok;
}

int kelvra_parallel_serdes_get_signal_ok(Sdal_t *sdal, Kelvra_addr_t *list, int reset)
{
    // The first lane picks the register for the whole list, so P1 and other lanes must not be
    // mixed in one list.
    const uint reg = FlagReg(sdal, ListAddr(list));
    kelvra_parallel_serdes_mem_rd(sdal, list, KELVRA_LSB, reg);
    int all = 1;
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint a = ListAddr(r);
        const int ok = Bit(r->results, 4) ? 0 : 1;
        // Replaces the raw register value with 1 or 0 per lane; the return value is 1 only when
        // each lane is ok.
        r->results = (uint)ok;
        if (reset && !ok)
            LsbRmw(sdal, a, reg, 0, 0x10);
        SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, sig_ok=%s, reset=%d\n", Addr(a), sdal_bool_to_str(ok), reset);
        all &= ok;
    }
    return all;
}

int kelvra_serdes_get_signal_ok_live(Sdal_t *sdal, uint addr)
{
    // Polarity is opposite to the sticky flag: here a set bit 4 means the signal is present.
    const int live = Bit(Lsb(sdal, addr, IsP1(sdal, addr) ? 239 : 39), 4);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, sig_ok live=%s\n", Addr(addr), sdal_bool_to_str(live));
    return live;
}

int kelvra_serdes_get_electrical_idle(Sdal_t *sdal, uint addr)
{
    const int idle = Bit(Lsb(sdal, addr, IsP1(sdal, addr) ? 237 : 37), 2);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, elec_idle=%s\n", Addr(addr), sdal_bool_to_str(idle));
    return idle;
}

// Detection counts as enabled only when the design's own field holds the right value; firmware
// that is too old reports 0 without reading a register.
int kelvra_serdes_get_signal_ok_enable(Sdal_t *sdal, uint addr)
{
    int on = 0;
    if (!OldFirmware(sdal, addr)) {
        switch (Design(sdal, addr)) {
        case 1: case 4: on = (Esb(sdal, addr, 128) & 3) == 2; break;
        case 3: on = !Bit(Esb(sdal, addr, 160), 7) && Bit(Esb(sdal, addr, 161), 1); break;
        case 10: on = (Esb(sdal, addr, 1174) & 15) == 0 && Bit(Esb(sdal, addr, 1062), 9); break;
        // Bits 8 and 9 must equal 2. ESB 196 at 0x0205 therefore reads as enabled, and on designs
        // 2, 7 and 9 its low bits also hold the threshold, 5.
        default: on = (Esb(sdal, addr, 196) >> 8 & 3) == 2; break;
        }
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, signal_ok_enable=%s\n", Addr(addr), sdal_bool_to_str(on));
    return on;
}

// Asks the calibration logic first where it is supported, since the threshold is then kept there;
// otherwise it extracts the design's ESB field. Old firmware gives 0, and a failed read -1.
int kelvra_serdes_get_signal_ok_threshold(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    int threshold;
    if (sdal_serdes_has_eid_cal_support(sdal, addr)) {
        threshold = kelvra_serdes_get_ei_calibration_threshold(sdal, addr);
    } else if (OldFirmware(sdal, addr)) {
        threshold = 0;
    } else {
        const uint build = sdal_get_firmware_build(sdal, addr);
        switch (Design(sdal, addr)) {
        case 2: case 7: case 9:
            // The field width follows the build, matching the build limits in
            // kelvra_serdes_get_ei_limits.
            threshold = (int)(Esb(sdal, addr, 196) & (build == 8269 ? 15 : build == 8519 ? 31 : 255));
            break;
        case 3: threshold = (int)(Esb(sdal, addr, 161) >> 2 & 15); break;
        // The value sits above two other bits: 0x2A in ESB 128 gives 10.
        case 4: threshold = (int)(Esb(sdal, addr, 128) >> 2 & (Process(sdal, addr) == PROCESS_B ? 31 : 15)); break;
        case 5: return 0;
        case 6: threshold = (int)(Esb(sdal, addr, 255) >> 2 & 15); break;
        case 10: threshold = (int)(Esb(sdal, addr, 1062) & 511); break;
        default: threshold = (int)(Esb(sdal, addr, 128) >> 2 & 15); break;
        }
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, signal_ok_threshold=%d\n", Addr(addr), threshold);
    return sdal->return_code == before ? threshold : -1;
}

// A threshold of -1 sends only the zero form of interrupt 0x20. Otherwise the lane takes the
// calibration path, the plain detection path, or neither, depending on firmware and process.
int kelvra_serdes_initialize_signal_ok(Sdal_t *sdal, uint addr, int threshold)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, threshold %d\n", Addr(addr), threshold);
    if (threshold == -1) {
        SERDES_CHECK(sdal, addr, 0x20, 0);
    } else if (sdal_serdes_has_eid_cal_support(sdal, addr)) {
        // Other negative values keep the current calibration threshold. A value of 11 is sent as
        // 0xB10.
        if (threshold >= 0)
            SERDES_CHECK(sdal, addr, 0x2E, threshold << 8 | 0x10);
        SERDES_CHECK(sdal, addr, 0x20, 0x20);
    } else if (!NoDetectionInterrupts(sdal, addr)) {
        int min, max;
        kelvra_serdes_get_ei_limits(sdal, addr, &min, &max);
        SERDES_CHECK(sdal, addr, 0x20, 0x20);
        // The threshold goes above the command bits: 5 with a maximum of 15 sends 0x540. A
        // negative one other than -1 is sent as 0.
        SERDES_CHECK(sdal, addr, 0x20, (threshold < 0 ? 0 : (threshold & max)) << 8 | 0x40);
    }
    // Done last so that a loss recorded while detection was being reconfigured does not remain in
    // the sticky flag.
    kelvra_serdes_get_signal_ok(sdal, addr, 1);
    return Done(sdal, before);
}

// Group form in which the first lane decides the path and field layout for all. The lanes must
// therefore agree in design, process and firmware.
int kelvra_parallel_serdes_initialize_signal_ok(Sdal_t *sdal, Kelvra_addr_t *list, int threshold)
{
    const int before = sdal->return_code;
    const uint a = ListAddr(list);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, threshold %d\n", Addr(a), threshold);
    if (threshold == -1) {
        PARALLEL_CHECK(sdal, list, 0x20, 0);
    } else if (sdal_serdes_has_eid_cal_support(sdal, a)) {
        if (threshold >= 0)
            PARALLEL_CHECK(sdal, list, 0x2E, threshold << 8 | 0x10);
    } else if (!NoDetectionInterrupts(sdal, a)) {
        uint mask, shift;
        GroupField(sdal, a, &mask, &shift);
        PARALLEL_CHECK(sdal, list, 0x20, 0x20);
        // The shift matters on design 10: threshold 5 is sent as 0x2C0 there and as 0x540 on the
        // others.
        PARALLEL_CHECK(sdal, list, 0x20, (int)((threshold < 0 ? 0u : ((uint)threshold & mask)) << shift | 0x40));
    }
    kelvra_parallel_serdes_get_signal_ok(sdal, list, 1);
    return Done(sdal, before);
}

// The meaning of the result depends on the design: design 9 returns the raw interrupt reply,
// others 1 when the reply is 0xBEEF and 0 if not. Lanes without support also give 0, and a failure
// gives -1.
int kelvra_serdes_get_ei_calibration_status(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    int status;
    if (Design(sdal, addr) == 9)
        status = (int)kelvra_scpu_int(sdal, addr, 0x20, 0xC040);
    else if (sdal_serdes_has_eid_cal_support(sdal, addr))
        status = kelvra_scpu_int(sdal, addr, 0x12E, 0x8000) == 0xBEEF ? 1 : 0;
    else
        return 0;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, Electrical Idle calibration status: %X.\n", Addr(addr), status);
    return sdal->return_code == before ? status : -1;
}

// Design 9 is tested first and keeps the value in the low byte of ESB 193; the getter uses the
// same order, so both reach the same place. Elsewhere 20 is sent as 0x1410. Without support
// nothing is written and 0 is returned.
int kelvra_serdes_set_ei_calibration_threshold(Sdal_t *sdal, uint addr, int value)
{
    const int before = sdal->return_code;
    if (Design(sdal, addr) == 9)
        EsbRmw(sdal, addr, 193, (uint)value & 0xFF, 0xFF);
    else if (sdal_serdes_has_eid_cal_support(sdal, addr))
        kelvra_scpu_int(sdal, addr, 0x2E, value << 8 | 0x10);
    else
        return 0;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, Set Electrical idle calibration threshold value: %d.\n", Addr(addr), value);
    return Done(sdal, before);
}

int kelvra_serdes_get_ei_calibration_threshold(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    int value;
    // Only the low byte belongs to the threshold, the same mask the setter writes through.
    if (Design(sdal, addr) == 9)
        value = (int)(Esb(sdal, addr, 193) & 0xFF);
    else if (sdal_serdes_has_eid_cal_support(sdal, addr))
        value = (int)kelvra_scpu_int(sdal, addr, 0x12E, 0x10);
    else
        value = 0;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, Configured Electrical idle calibration threshold value: %d.\n", Addr(addr),
             value);
    return sdal->return_code == before ? value : -1;
}

// Starts or stops calibration; the outcome is fetched separately with
// kelvra_serdes_get_ei_calibration_status. On design 9 the two requests differ only in bit 0x2000.
// An unsupported lane is left alone and no launch is logged.
int kelvra_serdes_launch_ei_calibration(Sdal_t *sdal, uint addr, int enable)
{
    const int before = sdal->return_code;
    if (Design(sdal, addr) == 9)
        SERDES_CHECK(sdal, addr, 0x20, enable ? 0x6040 : 0x4040);
    else if (sdal_serdes_has_eid_cal_support(sdal, addr))
        SERDES_CHECK(sdal, addr, 0x2E, enable ? 4 : 0);
    else
        return Done(sdal, before);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, Launch Electrical idle calibration: %s.\n", Addr(addr),
             sdal_enable_to_str(enable));
    return Done(sdal, before);
}

int kelvra_serdes_get_frequency_lock(Sdal_t *sdal, uint addr)
{
    const int lock = Bit(Lsb(sdal, addr, 28), 15);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, freq lock=%d\n", Addr(addr), lock);
    return lock;
}

// Any design but 9 is an error here and returns -1, whereas kelvra_serdes_get_burst_mode quietly
// returns 0 for it.
int kelvra_serdes_pon_get_rate_select(Sdal_t *sdal, uint addr)
{
    if (Design(sdal, addr) != 9) {
        SDAL_FAIL(sdal, "Rate selection is only supported for PON SerDes.\n");
        return -1;
    }
    const int rate = (int)(Esb(sdal, addr, 326) & 3);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, configured rate selection: %d.\n", Addr(addr), rate);
    return rate;
}

// Only the low two bits of rate are used, so 5 selects 1. The mask of 3 keeps the burst mode bit,
// bit 3 of the same register, unchanged.
int kelvra_serdes_pon_set_rate_select(Sdal_t *sdal, uint addr, int rate)
{
    const int before = sdal->return_code;
    if (Design(sdal, addr) != 9)
        SDAL_FAIL(sdal, "Rate selection is supported only for PON SerDes.\n");
    else
        EsbRmw(sdal, addr, 326, (uint)rate & 3, 3);
    return Done(sdal, before);
}

int kelvra_serdes_get_burst_mode(Sdal_t *sdal, uint addr)
{
    if (Design(sdal, addr) != 9)
        return 0;
    const int burst = Bit(Esb(sdal, addr, 326), 3);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, burst_mode = %s\n", Addr(addr), sdal_onoff_to_str(burst));
    return burst;
}

int kelvra_serdes_get_frequency_lock_time(Sdal_t *sdal, uint addr)
{
    // Bits 0 and 15 are masked off and the rest is not shifted, so 0x8007 reads as 6. Designs
    // other than 9 give 0.
    const int time = Design(sdal, addr) == 9 ? (int)(Esb(sdal, addr, 329) & 0x7FFE) : 0;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, lock_time = %d\n", Addr(addr), time);
    return time;
}

} // extern "C"
