// The SCPU processor's state: the running test of SerDes and SBus master,
// program counter, raw state, the status record and the firmware identity
// reads (revision, build, engineering release) that ride on interrupts.
#include "sdal_scpu_util.h"

using namespace sdal_scpu;

extern "C" {

int kelvra_scpu_running(Sdal_t *sdal, uint addr)
{
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F) ||
        sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 1))
        return 0;
    if (sdal->scpu_int_only)
        return 1;
    const uint type = sdal_get_ip_type(sdal, addr);
    if (!IsScpuType(type)) {
        ReportType(sdal, addr, type, __func__, __LINE__);
        return 0;
    }
    int running;
    if (type != 3) {
        const uint pc = kelvra_sbus_rd(sdal, addr, 0x25), status = kelvra_sbus_rd(sdal, addr, 4);
        const uint r9 = kelvra_sbus_rd(sdal, addr, 9), halt = kelvra_sbus_rd(sdal, addr, 0x20);
        const uint r7 = kelvra_sbus_rd(sdal, addr, 7), state = kelvra_sbus_rd(sdal, addr, 0x2A);
        const uint counter = pc & 0xFFFF;
        running = (r7 & 2) && counter != 2 && counter != 0xFFFF && !(status & 0x30000) && !(r9 & 1) && !(halt & 1) &&
                  (state & 0x1F) != 0x1F;
        if (sdal->debug > 6)
            SDAL_LOG(sdal, SDAL_DEBUG7,
                     "Running: %d, SBus %s, 0x25: 0x%08x, 0x04: 0x%08x, 0x09: 0x%08x, 0x20: 0x%x, 0x07: 0x%08x 0x2a: "
                     "0x%02x\n",
                     running ? 1 : 0, sdal_addr_to_str(addr), pc, status, r9, halt, r7, state);
    } else {
        const uint pc = kelvra_sbus_rd(sdal, addr, 0x0A), r5 = kelvra_sbus_rd(sdal, addr, 5);
        const uint r0 = kelvra_sbus_rd(sdal, addr, 0), r1 = kelvra_sbus_rd(sdal, addr, 1);
        const uint state = kelvra_sbus_rd(sdal, addr, 0x0F);
        const uint counter = pc & 0xFFFF;
        running = counter != 2 && counter != 0xFFFF && !(r5 & 1) && !(r0 & 4) && (r1 & 0x100) && (state & 0x1F) != 0x1F;
        if (sdal->debug > 6)
            SDAL_LOG(sdal, SDAL_DEBUG7,
                     "Running: %d, SBus: %s, 0x0a: 0x%x, 0x05: 0x%08x, 0x00: 0x%08x, 0x01: 0x%08x 0x0f: 0x%02x\n",
                     running ? 1 : 0, sdal_addr_to_str(addr), pc, r5, r0, r1, state);
    }
    return running ? 1 : 0;
}

uint kelvra_scpu_get_pc(Sdal_t *sdal, uint addr)
{
    const uint type = sdal_get_ip_type(sdal, addr);
    if (IsSerdesType(type))
        return kelvra_sbus_rd(sdal, addr, 0x25);
    if (type == 3)
        return kelvra_sbus_rd(sdal, addr, 0x0A) | (kelvra_sbus_rd(sdal, addr, 0x0E) & 0x3FF) << 16;
    return 0;
}

uint kelvra_scpu_get_state(Sdal_t *sdal, uint addr)
{
    const uint type = sdal_get_ip_type(sdal, addr);
    if (IsSerdesType(type))
        return kelvra_sbus_rd(sdal, addr, 0x2A);
    if (type == 3)
        return kelvra_sbus_rd(sdal, addr, 0x0F) & 0x1F;
    return 0;
}

int kelvra_scpu_status(Sdal_t *sdal, uint addr, int clear, Kelvra_scpu_status_record_t *record)
{
    *record = Kelvra_scpu_status_record_t{};
    if (!RunningFlag(sdal, addr)) {
        record->pc = 2;
        return sdal->return_code;
    }
    // The processor's clock source (the SBus master has none to report).
    record->clk = IsSerdesType(sdal_get_ip_type(sdal, addr)) ? (uint)kelvra_serdes_get_scpu_clk_src(sdal, addr) : 0;
    Kelvra_addr_t a;
    kelvra_addr_to_struct(addr, &a);
    if (clear && a.chip < 2 && a.ring < 2) {
        sdal->firm_rev[a.chip][a.ring][a.sbus] = 0;
        sdal->firm_build[a.chip][a.ring][a.sbus] = 0;
    }
    record->revision = sdal_get_firmware_rev(sdal, addr);
    record->build = sdal_get_firmware_build(sdal, addr);
    record->enabled = 1;
    record->pc = kelvra_scpu_get_pc(sdal, addr);
    const uint state = kelvra_scpu_get_state(sdal, addr);
    record->state = state == 0x12 ? 2 : state == 0x1F ? 3 : state != 0 ? 1 : 0;
    return sdal->return_code;
}

uint kelvra_firmware_get_rev(Sdal_t *sdal, uint addr)
{
    uint rev = 0;
    if (sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F) &&
        sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 4, 1u, 3u, 21u, 22u))
        rev = kelvra_scpu_int(sdal, addr, 0x00, 0) & 0xFFFF;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, fw_rev = 0x%04x.\n", sdal_addr_to_str(addr), rev);
    return rev;
}

uint kelvra_firmware_get_build_id(Sdal_t *sdal, uint addr)
{
    uint build = 0;
    if (sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 4, 1u, 3u, 21u, 22u))
        build = kelvra_scpu_int(sdal, addr, sdal_get_ip_type(sdal, addr) == 3 ? 0x01 : 0x3F, 0) & 0xFFFF;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, fw_build_id = %04X.\n", sdal_addr_to_str(addr), build);
    return build;
}

uint kelvra_firmware_get_engineering_id(Sdal_t *sdal, uint addr)
{
    uint id = 0;
    if (sdal_check_process(sdal, addr, __func__, __LINE__, 0, 2, PROCESS_B, PROCESS_E) &&
        sdal_check_ip_type(sdal, addr, __func__, __LINE__, 0, 3, 1u, 21u, 22u)) {
        id = kelvra_scpu_int(sdal, addr, 0x00, 1) & 0xFFFF;
        if (id == (kelvra_scpu_int(sdal, addr, 0x00, 0) & 0xFFFF))
            id = 0;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, eng_rel_cnt_id = 0x%04x.\n", sdal_addr_to_str(addr), id);
    return id;
}

} // extern "C"
