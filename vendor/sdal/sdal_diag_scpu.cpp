// The SCPU trace of a SerDes or SBus master: program counter steps with the
// processor's status registers, the record of the last eight interrupts in
// data memory, and the stack.
#include "sdal.h"

namespace {

bool IsSerdes(uint type) { return type == 1 || type == 21 || type == 22; }

uint Dmem(Sdal_t *sdal, uint addr, uint reg) { return kelvra_serdes_mem_rd(sdal, addr, KELVRA_DMEM_PREHALTED, reg); }

void PrintInterruptRecord(Sdal_t *sdal, uint addr)
{
    SDAL_LOG(sdal, SDAL_DEBUG1, "Interrupt debug from DMEM @ 0x202\n");
    SDAL_LOG(sdal, SDAL_INFO, "\n########## Last 8 interrupts received for SBus address %s. ##########\n",
             sdal_addr_to_str(addr));
    SDAL_LOG(sdal, SDAL_INFO, "%7s   %9s %8s   %8s  (%12s)\n", "", "Interrupt", "Data", "Source", "DMEM address");
    // Entries of three words at 0x203-0x21A; the newest lies three words
    // below where the pointer at 0x202 says the next one goes.
    int at = 0x203 + (int)(Dmem(sdal, addr, 0x202) & 0xFFFF) - 3;
    for (int entry = 0; entry < 8; entry++) {
        while (at < 0x203)
            at += 24;
        while (at > 0x218)
            at -= 24;
        const uint code = Dmem(sdal, addr, (uint)at), data = Dmem(sdal, addr, (uint)at + 1),
                   from = Dmem(sdal, addr, (uint)at + 2);
        const char *source = !(from & 0x8000) ? "SBM" : (from & 0x4000) ? "Core" : "SBus";
        const char *label = entry == 0 ? "Newest" : entry == 7 ? "Oldest" : "";
        SDAL_LOG(sdal, SDAL_INFO, "%7s      0x%04x   0x%04x   %8s  (0x%04x)\n", label, code, data, source, (uint)at);
        at -= 3;
    }
}

void PrintStack(Sdal_t *sdal, uint addr, uint type)
{
    SDAL_LOG(sdal, SDAL_INFO, "\n########## Stack dump for SBus address %s. ##########\n", sdal_addr_to_str(addr));
    const uint word = kelvra_scpu_get_pc(sdal, addr);
    const uint pc = word & 0xFFFF, sp = word >> 16;
    SDAL_LOG(sdal, SDAL_INFO, "PC: 0x%04x  SP: 0x%04x\n", pc, sp);
    if (sp == 0) {
        SDAL_LOG(sdal, SDAL_INFO, "NOTE: Stack pointer either 0 or not available on this hardware revision.\n");
        return;
    }
    SDAL_LOG(sdal, SDAL_INFO, "%6s (%4s %4s %4s %4s) %6s %6s\n", "SP", "sp+0", "sp+1", "sp+2", "sp+3", "Ret1", "Ret2");
    const uint top = type == 21 ? 0x57F : sdal_get_sdrev(sdal, addr) == 10 ? 0xFFF : 0x3FF;
    const uint step = type == 21 ? 1 : 2;
    for (uint at = sp; at <= top; at += step) {
        uint w[4];
        for (uint i = 0; i < 4; i++)
            w[i] = Dmem(sdal, addr, at + i);
        SDAL_LOG(sdal, SDAL_INFO, "0x%04x (%4x %4x %4x %4x) 0x%04x 0x%04x ## %s\n", at, w[0], w[1], w[2], w[3],
                 (w[0] << 10 | w[1]) & 0xFFFF, (w[2] << 10 | w[3]) & 0xFFFF, "");
    }
}

} // namespace

extern "C" {

void kelvra_scpu_diag_line(Sdal_t *sdal, uint addr, const char *image, char *out, int line)
{
    (void)image;
    if (out)
        out[0] = '\0';
    const bool process_e = sdal_get_process_id(sdal, addr >> 12 & 0xF) == PROCESS_E;
    const bool master = sdal_get_ip_type(sdal, addr) == 3;
    if (line % 50 == 0) {
        if (process_e)
            SDAL_LOG(sdal, SDAL_INFO, "%4s %4s %2s %5s %3s %4s %4s %8s %2s %4s %4s %4s %4s %4s\n", "PC", "SP", "ER",
                     "SCNOZ", "INS", "OP1", "OP2", "RESULT", "ST", "A", "B", "C", "D", "E");
        else
            SDAL_LOG(sdal, SDAL_INFO, "%4s %4s %2s %5s %3s %4s %4s %8s %2s %4s %4s\n", "PC", "SP", "ER", "SCNOZ", "INS",
                     "OP1", "OP2", "RESULT", "ST", "A", "B");
    }
    const uint pc = kelvra_scpu_get_pc(sdal, addr);
    const uint status = master ? kelvra_sbus_rd(sdal, addr, 0x0C) | kelvra_sbus_rd(sdal, addr, 0x0E)
                               : kelvra_sbus_rd(sdal, addr, 0x27);
    const uint ops = kelvra_sbus_rd(sdal, addr, master ? 0x0D : 0x28);
    const uint result = kelvra_sbus_rd(sdal, addr, master ? 0x10 : 0x29);
    const uint state = kelvra_scpu_get_state(sdal, addr);
    const uint ab = kelvra_sbus_rd(sdal, addr, master ? 0x11 : 0x2B);
    auto flag = [status](int bit, char letter) { return (status >> bit & 1) ? letter : '-'; };
    char extra[32] = "";
    if (process_e) {
        const uint cd = kelvra_sbus_rd(sdal, addr, 0x1C), e = kelvra_sbus_rd(sdal, addr, 0x1D);
        snprintf(extra, sizeof extra, " %04x %04x %04x", cd & 0xFFFF, cd >> 16, e & 0xFFFF);
    }
    SDAL_LOG(sdal, SDAL_INFO, "%04x %04x %02x %c%c%c%c%c %03x %04x %04x %08x %02x %04x %04x%s  %s\n", pc & 0xFFFF,
             pc >> 16, status >> 27, flag(24, 'S'), flag(19, 'C'), flag(18, 'N'), flag(17, 'O'), flag(16, 'Z'),
             status & 0x3FF, ops & 0xFFFF, ops >> 16, result, state, ab & 0xFFFF, ab >> 16, extra, "");
}

int kelvra_scpu_diag(Sdal_t *sdal, uint addr, int cycles)
{
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, (uint)PROCESS_B, (uint)PROCESS_E, (uint)PROCESS_F) ||
        !sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 4, 3u, 1u, 21u, 22u))
        return sdal->return_code; // the refusal's report lowered it
    const uint type = sdal_get_ip_type(sdal, addr);
    const uint word = kelvra_scpu_halt(sdal, addr);
    SDAL_LOG(sdal, SDAL_INFO, "\n########## Printing %d subsequent values of SCPU's PC for SBus address %s ##########\n",
             cycles, sdal_addr_to_str(addr));
    for (int line = 0; line < cycles; line++) {
        kelvra_scpu_diag_line(sdal, addr, nullptr, nullptr, line);
        kelvra_scpu_single_step(sdal, addr, word);
    }
    if (IsSerdes(type)) {
        PrintInterruptRecord(sdal, addr);
        PrintStack(sdal, addr, type);
    }
    kelvra_scpu_resume(sdal, addr, word);
    return sdal->return_code;
}

} // extern "C"
