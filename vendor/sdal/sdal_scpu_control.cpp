// SCPU processor control and checks: halt and resume with the halt word and
// the halt fix, reset, the image CRC checks (single and parallel) and the RAM
// self-test of SerDes and SBus master processors.
#include "sdal_scpu_util.h"

using namespace sdal_scpu;

namespace {

// The number in front of each value list is the count of values that follow (3 processes, 4 IP
// types), so it has to change together with the list.
bool Checked(Sdal_t *sdal, uint addr, const char *caller, int line)
{
    return sdal_check_process(sdal, addr, caller, line, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F) &&
           sdal_check_ip_type(sdal, addr, caller, line, 1, 4, 3u, 1u, 21u, 22u);
}

// Applies to processes other than PROCESS_E with an LSB revision of at most 4, and there only when
// the low ten bits of register 0x27 read 0x142. word is the control value from before the halt;
// its other bits are kept while bits 0 and 1 are set.
void HaltFix(Sdal_t *sdal, uint addr, uint word)
{
    if (ChipProcess(sdal, addr) == PROCESS_E || sdal_get_lsb_rev(sdal, addr) > 4)
        return;
    if ((kelvra_sbus_rd(sdal, addr, 0x27) & 0x3FF) != 0x142)
        return;
    kelvra_sbus_wr(sdal, addr, 0x20, word | 3);
    // The first step must have led to 0x47. In any other state the second step and the LSB write
    // are left out.
    if ((kelvra_sbus_rd(sdal, addr, 0x27) & 0x3FF) != 0x47)
        return;
    SDAL_LOG(sdal, SDAL_DEBUG5, "Stepping processor and clearing HDW interrupt. %04x %08x %08x\n",
             kelvra_sbus_rd(sdal, addr, 0x25), kelvra_sbus_rd(sdal, addr, 0x27), kelvra_sbus_rd(sdal, addr, 0x28));
    kelvra_sbus_wr(sdal, addr, 0x20, word | 3);
    // Data 2 under mask 2 sets bit 1 and leaves the other bits of the LSB register alone.
    kelvra_serdes_mem_rmw(sdal, addr, KELVRA_LSB_DIRECT, 0, 2, 2);
}

// Polls a register until done(value) or the budget (0 up to and including
// scpu_int_timeout) runs out; answers whether it was seen below the budget.
template <typename Done> bool PollRegister(Sdal_t *sdal, uint addr, unsigned char reg, Done done, uint *value)
{
    // With a scpu_int_timeout of 500 the loop makes up to 501 reads. A match on the last one
    // leaves loops at 500 and is still answered as not seen. The last value read stays in *value
    // for the caller's message.
    int loops = 0;
    for (; loops <= sdal->scpu_int_timeout; loops++) {
        *value = kelvra_sbus_rd(sdal, addr, reg);
        if (done(*value))
            break;
    }
    return loops < sdal->scpu_int_timeout;
}

void MasterBist(Sdal_t *sdal, uint addr)
{
    kelvra_sbus_wr(sdal, addr, 0, 3);
    // The self-test takes the processor out of service, so the cached flag is dropped and the next
    // interrupt has to ask kelvra_scpu_running again.
    RunningFlag(sdal, addr) = 0;
    // Mask 0x180 covers two bits: data 0x80 sets bit 7 and clears bit 8.
    kelvra_sbus_rmw(sdal, addr, 1, 0x80, 0x180);
    kelvra_sbus_wr(sdal, addr, 0, 5);
    uint value = 0;
    // Bit 3 or bit 4 ends the wait, and bit 4 marks a failure. A value of 0x08 therefore passes,
    // while 0x10 and 0x18 fail.
    const bool done = PollRegister(sdal, addr, 0, [](uint v) { return (v & 0x18) != 0; }, &value);
    if (!done)
        SDAL_FAIL(sdal, "SBus master SCPU RAM BIST timed out on SBus address %s -> 0x%x.\n", sdal_addr_to_str(addr), value);
    else if (value & 0x10)
        SDAL_FAIL(sdal, "SBus master SCPU RAM BIST on SBus %s failed -> 0x%x.\n", sdal_addr_to_str(addr), value);
    else
        SDAL_LOG(sdal, SDAL_DEBUG1, "SBus master SCPU RAM BIST test on SBus address %s passed.\n", sdal_addr_to_str(addr));
    // Reached on timeout, failure and pass alike, so register 0 does not stay at its self-test
    // value.
    kelvra_sbus_wr(sdal, addr, 0, 1);
}

void SerdesBist(Sdal_t *sdal, uint addr)
{
    const int lsb = sdal_get_lsb_rev(sdal, addr);
    const uint process = ChipProcess(sdal, addr);
    // The setup bit is needed on PROCESS_F up to LSB revision 4. It is merged into the start value
    // as well, so the start write does not drop it: 8 | 3 gives 0x0B.
    const uint setup = process == PROCESS_F && lsb <= 4 ? 8 : 0;
    kelvra_sbus_wr(sdal, addr, 9, setup);
    const uint back = kelvra_sbus_rd(sdal, addr, 9);
    // Only the low five bits must read back. The return comes before the running flag and register
    // 7 are touched, so a refused setup leaves the processor as it was.
    if ((back & 0x1F) != setup) {
        SDAL_FAIL(sdal, "0x%02x, RAM BIST setup failed. Returned value: 0x%08x, expecting: 0x%08x.\n", addr & 0xFF, back,
                  setup);
        return;
    }
    RunningFlag(sdal, addr) = 0;
    kelvra_sbus_wr(sdal, addr, 7, 0x11);
    kelvra_sbus_wr(sdal, addr, 9, setup | 3);
    // For these revisions a value of 3 in bits 8 to 13 also ends the test. A read of 0x300 stops
    // the poll this way and counts as a pass, because no bit of 0x3F0040 is set. Elsewhere bit 5
    // is the one end bit that is not also a failure bit.
    const bool pattern = lsb >= 3 && lsb <= 7 && process != PROCESS_E;
    uint value = 0;
    const bool done = PollRegister(
        sdal, addr, 9,
        [&](uint v) { return (v & 0x3F0060) != 0 || (pattern && ((v >> 8) & 0x3F) == 3); }, &value);
    if (!done)
        SDAL_FAIL(sdal, "SBus %s, RAM BIST timed out -> 0x%x\n", sdal_addr_to_str(addr), value);
    else if (value & 0x3F0040)
        SDAL_FAIL(sdal, "SBus %s, RAM BIST failed -> 0x%x.\n", sdal_addr_to_str(addr), value);
    else
        SDAL_LOG(sdal, SDAL_DEBUG1, "SBus %s, RAM BIST test passed. %x\n", sdal_addr_to_str(addr), value);
    kelvra_sbus_wr(sdal, addr, 9, setup);
}

} // namespace

extern "C" {

uint kelvra_scpu_halt(Sdal_t *sdal, uint addr)
{
    // Taken before anything else because the flag is cleared further down, and resume needs its
    // old value.
    const uint was_running = RunningFlag(sdal, addr);
    if (!Checked(sdal, addr, __func__, __LINE__))
        return 0;
    uint word;
    if (sdal_get_ip_type(sdal, addr) == 3) {
        word = kelvra_sbus_rmw(sdal, addr, 5, 1, 3);
    } else {
        // The value returned is used as the register content before the halt. Bit 0 clear means
        // the processor was running until now, which is the one case that needs HaltFix.
        word = kelvra_sbus_rmw(sdal, addr, 0x20, 1, 1);
        if (!(word & 1))
            HaltFix(sdal, addr, word);
        if (sdal_get_ip_type(sdal, addr) == 22) {
            const uint r7 = kelvra_sbus_rd(sdal, addr, 7);
            if ((r7 & 0x11) != 0x10)
                kelvra_sbus_wr(sdal, addr, 7, (r7 & ~1u) | 0x10);
            // Bit 15 of register 7 is cut off to keep bit 31 free for the running flag. Register 7
            // at 0x0013 is written as 0x0012 and saved as 0x00130000; with the flag set the result
            // carries 0x80130000.
            word |= (r7 & 0x7FFF) << 16;
        }
    }
    RunningFlag(sdal, addr) = 0;
    return word | (was_running & 1) << 31;
}

int kelvra_scpu_resume(Sdal_t *sdal, uint addr, uint word)
{
    if (!Checked(sdal, addr, __func__, __LINE__))
        return 0;
    const uint type = sdal_get_ip_type(sdal, addr);
    // Register 7 is put back before the test of bit 0, so it is restored even if the processor
    // stays halted. The condition mirrors the one in kelvra_scpu_halt: where halt changed nothing,
    // nothing is written here.
    if (type == 22) {
        const uint r7 = (word >> 16) & 0x7FFF;
        if ((r7 & 0x11) != 0x10)
            kelvra_sbus_wr(sdal, addr, 7, r7);
    }
    if (word & 1)
        return 0; // it was halted before: it stays halted
    if (type == 3) {
        kelvra_sbus_wr(sdal, addr, 5, word & 0xFFFF);
    } else {
        // Has to come before the control word is written back, since that write releases the
        // processor.
        HaltFix(sdal, addr, word & 0xFFFF);
        kelvra_sbus_wr(sdal, addr, 0x20, word & 0xFFFF);
    }
    // If the flag was not known to be set at the halt it stays 0, and the next interrupt probes
    // the processor itself.
    if (word & 0x80000000u)
        RunningFlag(sdal, addr) = 1;
    return 0;
}

int kelvra_scpu_reset(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F))
        return -1;
    SDAL_LOG(sdal, SDAL_DEBUG3, "Executing SCPU reset on %s\n", sdal_addr_to_str(addr));
    const uint type = CachedType(sdal, addr);
    const bool serdes = IsSerdesType(type) || type == 255;
    // With scpu_int_only the reset is asked of the firmware by interrupt instead of by register
    // writes, so it depends on a processor that is already running.
    if (sdal->scpu_int_only && serdes) {
        kelvra_scpu_int(sdal, addr, 0x39, 0);
    } else if (serdes) {
        // The order matters: register 7 is written three times, and the writes to 0x0B and 0x0C
        // fall between its second and third value.
        static const struct {
            unsigned char reg;
            uint value;
        } kSteps[] = {{7, 0x11}, {7, 0x10}, {0x0B, 0xC0000}, {0x0C, 0xC0000000}, {7, 2}, {8, 0}};
        for (const auto &step : kSteps)
            kelvra_sbus_wr(sdal, addr, step.reg, step.value);
    } else if (sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 1, 3u)) {
        kelvra_sbus_wr(sdal, addr, 1, 0xC0);
        kelvra_sbus_wr(sdal, addr, 1, 0x40);
        kelvra_sbus_wr(sdal, addr, 0x16, 0xC0000);
        kelvra_sbus_wr(sdal, addr, 1, 0x140);
    }
    return sdal->return_code == before ? 0 : -1;
}

int kelvra_scpu_crc(Sdal_t *sdal, uint addr)
{
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F))
        return 0;
    // This capability bit counts as a pass without any interrupt being sent.
    if (sdal->capabilities & 0x10) {
        SDAL_LOG(sdal, SDAL_DEBUG2, "SBus %s, CRC skipped due to sdal->capabilities SDRA_SERVER_NO_CRC set. CRC passed.\n",
                 sdal_addr_to_str(addr));
        return 1;
    }
    if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 7, 1u, 0xFFu, 3u, 21u, 0xEEu, 22u, 0xEDu))
        return 0;
    const int before = sdal->return_code;
    // A low address byte of 0xFF is treated as a SerDes broadcast and its IP type is not looked
    // up.
    const bool master = (addr & 0xFF) != 0xFF && sdal_get_ip_type(sdal, addr) == 3;
    const uint answer = kelvra_scpu_int(sdal, addr, master ? 0x02 : 0x3C, 0);
    // The two firmwares answer differently: the SBus master reports success as 1, the SerDes as 0.
    const bool passed = master ? answer == 1 : answer == 0;
    const int running = sdal_get_scpu_running_flag(sdal, addr);
    // The answer alone is not enough. kelvra_scpu_int also returns 0 when it refuses to send,
    // which for a SerDes looks like a pass, so the error code must be unchanged and the running
    // flag set as well.
    if (passed && sdal->return_code == before && running) {
        SDAL_LOG(sdal, SDAL_DEBUG2, "SBus %s, CRC passed.\n", sdal_addr_to_str(addr));
        return 1;
    }
    SDAL_FAIL(sdal, "SBus %s, CRC failed. CRC interrupt returned 0x%04x. Running: %d.\n", sdal_addr_to_str(addr), answer,
              running);
    return 0;
}

int kelvra_parallel_serdes_crc(Sdal_t *sdal, Kelvra_addr_t *list)
{
    if (sdal->capabilities & 0x10) {
        for (Kelvra_addr_t *r = list; r; r = r->next) {
            const uint addr = kelvra_struct_to_addr(r);
            uint last_pc = 0xFFFFFFFF;
            // In place of the CRC, this waits until two reads in a row give the same program
            // counter and no interrupt is pending. After 200 attempts it goes on regardless.
            for (int attempt = 0; attempt < 200; attempt++) {
                const uint pc = kelvra_sbus_rd(sdal, addr, 0x25);
                const uint status = kelvra_sbus_rd(sdal, addr, 4);
                if (pc == last_pc && !(status & 0x30000))
                    break;
                last_pc = pc;
            }
            r->results = 0;
            RunningFlag(sdal, addr) = 1;
        }
        SDAL_LOG(sdal, SDAL_DEBUG2, "CRC skipped due to sdal->capabilities SDRA_SERVER_NO_CRC set. CRC passed.\n");
        return 1;
    }
    const int before = sdal->return_code;
    // Marking the processors as running up front lets kelvra_scpu_int send without probing each
    // one first.
    for (Kelvra_addr_t *r = list; r; r = r->next)
        RunningFlag(sdal, kelvra_struct_to_addr(r)) = 1;
    bool passed = true;
    // The first element decides for the whole list, so SBus masters and SerDes must not be mixed
    // in one list.
    if (list && list->sbus == 0xFD) {
        for (Kelvra_addr_t *r = list; r; r = r->next) {
            r->results = kelvra_scpu_int(sdal, kelvra_struct_to_addr(r), 0x02, 0);
            passed = passed && r->results == 1;
            if (r->results == 1)
                r->results = 0; // a passed master reports no failure below
        }
    } else {
        // A return of 1 means that the results are equal, so a first result of 0 stands for the
        // whole list. An empty list does not pass.
        passed = kelvra_parallel_serdes_int(sdal, list, 0x3C, 0) == 1 && list && list->results == 0;
    }
    if (passed && sdal->return_code == before) {
        SDAL_LOG(sdal, SDAL_DEBUG2, "CRC passed.\n");
        return 1;
    }
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        if (r->results != 0)
            SDAL_FAIL(sdal, "CRC failed: SBus %s returned %d.\n", sdal_addr_to_str(kelvra_struct_to_addr(r)),
                      (int)r->results);
    }
    // Covers the cases in which the loop named no address, such as an empty list or a master that
    // answered 0.
    if (sdal->return_code == before)
        SDAL_FAIL(sdal, "CRC failed.\n");
    return 0;
}

int kelvra_scpu_ram_bist(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 8, 1u, 3u, 0xFFu, 0xFDu, 21u, 0xEEu, 22u, 0xEDu) ||
        !sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F))
        return -1; // reported: a refused address is no passed self-test
    // Decides whether devices may be left out: coverage and the ignore-broadcast bit count only
    // for a broadcast, while a SerDes addressed directly is tested whatever that bit says.
    const bool broadcast = sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 0) != 0;
    ForEachDevice(sdal, addr, [&](uint device) {
        const uint type = sdal_get_ip_type(sdal, device);
        if (type == 3) {
            MasterBist(sdal, device);
            return true;
        }
        if (!IsSerdesType(type) || (broadcast && !BroadcastCovers(addr, type)))
            return true;
        if (broadcast && (kelvra_sbus_rd(sdal, device, 0xFD) & 1)) {
            SDAL_LOG(sdal, SDAL_DEBUG2,
                     "Skipping RAM BIST check of SBus address %s because a RAM BIST test was requested to %s and the "
                     "ignore broadcast bit on this serdes was set.\n",
                     sdal_addr_to_str(device), sdal_addr_to_str(addr));
            return true;
        }
        SDAL_LOG(sdal, SDAL_DEBUG6, "Performing RAM BIST check of SBus address %s because a RAM BIST test was requested to %s.\n",
                 sdal_addr_to_str(device), sdal_addr_to_str(addr));
        SerdesBist(sdal, device);
        return true;
    });
    return sdal->return_code == before ? 0 : -1;
}

} // extern "C"
