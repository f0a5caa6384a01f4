// SBus access: the one command road with its broadcast, safety and failure
// handling, its wrappers and batched reads, the resets, the read/write test
// and the SBus master clock divider.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <initializer_list>

#include "sdal.h"
#include "sdal_scpu_util.h"

namespace {

// Carries register commands over the SBus to devices addressed by chip, ring and bus position. The
// reads, writes and the soft reset go through one command function, which spreads chip and ring
// broadcasts, applies the interrupt-only mode, calls the registered transport and reports its
// failure. Hard resets and the reset select also talk to the adapter, MDIO or I2C directly. Code
// that expects bus errors raises the suppression counter and restores the return code afterwards,
// and these must stay paired. An in-memory register table can stand in as the transport, and the
// clock divider calls work on the ring's controller.
struct Fields {
    uint chip, ring, sbus;
};

// Address 0x1203 splits into chip 1, ring 2 and SBus address 0x03.
Fields Split(uint addr) { return Fields{(addr >> 12) & 0xF, (addr >> 8) & 0xF, addr & 0xFF}; }

// Address 0x1203, register 0x26, command 1 and data 0x5A give "sbus 1203 26 01 0x0000005a", 26
// characters, which fits the caller's 40-byte buffer.
void CommandText(char *out, size_t size, uint addr, unsigned char reg, unsigned char command, uint data)
{
    const Fields f = Split(addr);
    snprintf(out, size, "sbus %x%x%02x %02x %02x 0x%08x", f.chip, f.ring, f.sbus, reg, command, data);
}

// Searches the text of the last reply; with no reply text there is no failure.
bool ReplyHasFailure(const Sdal_t *sdal)
{
    return sdal->data_char && (strstr(sdal->data_char, "WARNING") || strstr(sdal->data_char, "ERROR"));
}

// Keeps chip and ring and drops the SBus byte, so any address on a ring leads to that ring's
// controller.
uint RingController(uint addr) { return kelvra_make_sbus_controller_addr(addr & 0xFF00); }

} // namespace

extern "C" {

// Returns the data word as the transport left it: the value read, or for a write normally the data
// sent. Command 1 writes, 2 reads and 0 resets. recv_data_back is 0 for a plain write, 1 when the
// answer is wanted now, and 2 or 3 inside a batch of reads.
uint kelvra_sbus(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint data, int recv_data_back)
{
    if (sdal_reconnect(sdal, "kelvra_sbus") == -1)
        return 0xFFFFFFFF;
    addr &= 0xFFFF;
    const Fields f = Split(addr);
    // Chip 0xF repeats the command for the known chips: with two chips, 0xF203 becomes 0x0203 and
    // 0x1203. The answer of the last one is returned. Ring 0xF is resolved inside those calls, so
    // both can be broadcast at once.
    if (f.chip == 0xF) {
        uint result = 0;
        for (uint chip = 0; chip < sdal->chips; chip++)
            result = kelvra_sbus(sdal, (addr & 0x0FFF) | chip << 12, reg, command, data, recv_data_back);
        return result;
    }
    if (f.ring == 0xF) {
        uint result = 0;
        for (uint ring = 0; ring < SDAL_MAX_RINGS; ring++) {
            // Rings with no SBus addresses are skipped. The chip test comes first to keep the
            // index inside the array.
            if (f.chip < SDAL_MAX_CHIPS && sdal->max_sbus_addr[f.chip][ring] == 0)
                continue;
            result = kelvra_sbus(sdal, (addr & 0xF0FF) | ring << 8, reg, command, data, recv_data_back);
        }
        return result;
    }
    // The command text is formatted only when a message needs it.
    char text[40] = "";
    // The transport writes its answer into data, so messages after the call need this copy to show
    // what was sent.
    const uint sent_data = data;
    auto command_text = [&]() -> const char * {
        // An empty first character means not formatted yet, so the text is built at most once per
        // command.
        if (!text[0])
            CommandText(text, sizeof text, addr, reg, command, sent_data);
        return text;
    };
    // This only warns; the command is still sent. The range tests must precede the array lookup.
    if (f.chip >= SDAL_MAX_CHIPS || f.ring >= SDAL_MAX_RINGS || sdal->max_sbus_addr[f.chip][f.ring] == 0)
        SDAL_LOG(sdal, SDAL_WARNING, "SBus command (%s) destined for SBus address %s sent to ring %d which may not exist.\n",
                 command_text(), sdal_addr_to_str(addr), f.ring);
    // In this mode the reads and writes let through are the write of register 3 and the read of
    // register 4. Other command codes, such as reset, are not stopped by this test.
    if (sdal->scpu_int_only && (command == 1 || command == 2) && !(command == 1 && reg == 3) && !(command == 2 && reg == 4)) {
        SDAL_LOG(sdal, SDAL_WARNING,
                 "SCPU interrupt only mode is enabled and an SBus command that is not an interrupt is attempting to be "
                 "sent: %s -> 0x%08x\n",
                 command_text(), 0u);
        // ERROR is one of the words ReplyHasFailure looks for in a reply.
        if (sdal->sdra)
            sdal_log_add(sdal, SDAL_DATA_CHAR, "ERROR", nullptr, 0);
        return 0;
    }
    // This one write asks for its answer even when the caller did not. The comparison uses the
    // full address, so it applies to chip 0, ring 0.
    if (command == 1 && reg == 0 && data == 0x81 && addr == 0xFE)
        recv_data_back = 1;
    uint result = 0;
    // The first kind of transport function takes precedence and is not told about recv_data_back.
    if (sdal->sbus_fn)
        result = sdal->sbus_fn(sdal, addr, reg, command, &data);
    else if (sdal->sbus_fn_2)
        result = sdal->sbus_fn_2(sdal, addr, reg, command, &data, recv_data_back);
    else
        SDAL_LOG(sdal, SDAL_WARNING, "SBus function function not registered.\n");
    // With no transport registered, result is still 0, so the command counts as failed as well.
    if (result == 0)
        SDAL_FAIL(sdal, "SBus function %s failed. Registered SBus function: 0x%1x.\n", command_text(),
                  (uint)(uintptr_t)sdal->sbus_fn);
    // Batched reads, with 2 or 3, may not have their values yet; kelvra_sbus_rd_array logs them
    // after parsing.
    if (recv_data_back <= 1 && sdal->debug > 7)
        SDAL_LOG(sdal, SDAL_DEBUG8, "%s -> 0x%08x\n", command_text(), data);
    // Broadcasts return before this point, so they count once per ring reached, not once more for
    // themselves.
    sdal->sbus_commands++;
    return data;
}

// Over the remote adapter a read gets a second try. The first runs with errors suppressed and is
// judged by its reply text; the second reports its errors normally.
uint kelvra_sbus_rd(Sdal_t *sdal, uint addr, unsigned char reg)
{
    if (!sdal->sdra)
        return kelvra_sbus(sdal, addr, reg, 2, 0, 1);
    sdal->suppress_errors++;
    uint data = kelvra_sbus(sdal, addr, reg, 2, 0, 1);
    sdal->suppress_errors--;
    if (ReplyHasFailure(sdal)) {
        SDAL_LOG(sdal, SDAL_WARNING,
                 "SBus read failure reading from SBus: %s addr: 0x%02x (%s). Attempting a second sbus read...\n",
                 sdal_addr_to_str(addr), reg, sdal->data_char);
        data = kelvra_sbus(sdal, addr, reg, 2, 0, 1);
    }
    return data;
}

uint kelvra_sbus_wr(Sdal_t *sdal, uint addr, unsigned char reg, uint data) { return kelvra_sbus(sdal, addr, reg, 1, data, 0); }

// Differs from the plain write in asking for the answer at once.
uint kelvra_sbus_wr_flush(Sdal_t *sdal, uint addr, unsigned char reg, uint data)
{
    return kelvra_sbus(sdal, addr, reg, 1, data, 1);
}

// Returns the old value. Old 0xABCD with data 0x12 and mask 0xFF writes 0xAB12; data bits outside
// the mask are dropped. On a chip or ring broadcast, the last value read is the one merged and
// written everywhere.
uint kelvra_sbus_rmw(Sdal_t *sdal, uint addr, unsigned char reg, uint data, uint mask)
{
    const uint old = kelvra_sbus_rd(sdal, addr, reg);
    kelvra_sbus_wr(sdal, addr, reg, (data & mask) | (old & ~mask));
    return old;
}

// The return value is 0 on every path, so a bad reply shows through the failure report, not here.
int kelvra_sbus_rd_array(Sdal_t *sdal, uint addr, uint count, const unsigned char *regs, uint *values)
{
    if (count == 0)
        return 0;
    // A batch that would overflow the command buffer is read one register at a time: with 18
    // buffered and a limit of 20, three more do not fit.
    if (sdal->cmds_buffered + (int)count > sdal->max_cmds_buffered) {
        for (uint i = 0; i < count; i++)
            values[i] = kelvra_sbus_rd(sdal, addr, regs[i]);
        return 0;
    }
    // The last read is marked 3 and those before it 2, so three registers go out as 2, 2, 3.
    for (uint i = 0; i < count; i++)
        values[i] = kelvra_sbus(sdal, addr, regs[i], 2, 0, i + 1 < count ? 2 : 3);
    // Just the adapter's own transport leaves the batch as reply text to be parsed; otherwise the
    // values stored above stand.
    if (sdal->sbus_fn || sdal->sbus_fn_2 != sdal_sdra_sbus_fn || !sdal->data_char)
        return 0;
    const char *at = sdal->data_char;
    while (*at == ';')
        at++;
    for (uint i = 0; i < count; i++) {
        uint value = 0;
        int digits = 0;
        // Values arrive as binary digits with one separator character between them: "101;11"
        // yields 5 and 3. No digits, or more than 32, ends the parsing, and values already parsed
        // stay.
        while (*at == '0' || *at == '1') {
            value = value << 1 | (uint)(*at - '0');
            at++;
            digits++;
        }
        if (digits == 0 || digits > 32) {
            SDAL_FAIL(sdal, "Unexpected reply to batched SBus reads: %s\n", sdal->data_char);
            return 0;
        }
        values[i] = value;
        if (sdal->debug > 7)
            SDAL_LOG(sdal, SDAL_DEBUG8, "sbus %04x %2x 02 0x00000000 -> 0x%08x\n", addr & 0xFFFF, regs[i], value);
        if (*at)
            at++;
    }
    return 0;
}

// Resets the devices an address covers, softly unless a hard reset is asked for and succeeds.
// Returns the data word of the last command sent, or 0 if none was.
uint kelvra_sbus_reset(Sdal_t *sdal, uint addr, int hard)
{
    if (sdal->scpu_int_only) {
        SDAL_LOG(sdal, SDAL_WARNING,
                 "SCPU interrupt only mode is enabled and an SBus reset is attempting to be sent to address %s\n",
                 sdal_addr_to_str(addr));
        return 0;
    }
    bool hard_done = false;
    if (hard) {
        // A hard reset widens the address to the SerDes broadcast, and the walk below then covers
        // that wider range as well.
        addr = kelvra_make_serdes_broadcast_addr(addr);
        SDAL_LOG(sdal, SDAL_DEBUG2, "Hard SBus reset called to address 0x%x\n", addr);
        // Without a hook, or when it returns 0, hard_done stays false and the soft reset takes
        // over.
        if (sdal->hard_sbus_reset_fn)
            hard_done = sdal->hard_sbus_reset_fn(sdal, addr) != 0;
    }
    SDAL_LOG(sdal, SDAL_DEBUG2, "SBus %s, Soft SBus reset called\n", sdal_addr_to_str(addr));
    Kelvra_addr_t record, start, stop, device;
    kelvra_addr_init(&record);
    kelvra_addr_to_struct(addr, &record);
    uint result = 0;
    for (int more = sdal_broadcast_first(sdal, &record, &start, &stop, &device, 1); more;
         more = sdal_broadcast_next(sdal, &device, &start, &stop, 1)) {
        const uint single = kelvra_make_addr3(device.chip, device.ring, device.sbus);
        const uint type = sdal_get_ip_type(sdal, single);
        if (type == 0)
            continue;
        const uint process = sdal_get_process_id(sdal, device.chip);
        // After a completed hard reset the reset commands are skipped, but the SerDes release
        // below is still needed.
        if (!hard_done) {
            if (process == PROCESS_B && type == 1)
                kelvra_sbus_wr(sdal, single, 0xFF, 0);
            result = kelvra_sbus(sdal, single, 0, 0, 0, 1);
        }
        // Every SerDes kind is released after its reset, as discovery does
        // when it types one.
        if (sdal_scpu::IsSerdesType(type) && process >= PROCESS_B && process <= PROCESS_F)
            result = kelvra_sbus_wr(sdal, single, 1, 0x20000000);
    }
    // A soft reset of the whole first ring also covers 0xFD and 0xFE, after the devices.
    if ((addr & 0xFFFF) == 0x00FF && !hard_done) {
        result = kelvra_sbus(sdal, 0xFD, 0, 0, 0, 1);
        result = kelvra_sbus(sdal, 0xFE, 0, 0, 0, 1);
    }
    return result;
}

// Tries the ways of resetting in order and returns 1 when one was used, or 0 to make
// kelvra_sbus_reset fall back to soft resets.
int kelvra_hard_sbus_reset_fn(Sdal_t *sdal, uint addr)
{
    const uint chip_base = addr & 0xF000;
    if (sdal_is_jtag_communication_method(sdal)) {
        // The reset bit of the JTAG SBus register, high and then low, with a
        // read of every ring's master after each.
        const int saved_rc = sdal->return_code;
        // The reads serve to carry the bit out, so their errors are muted and the return code is
        // put back.
        sdal->suppress_errors++;
        const int bit = sdal->tap_gen == 3 ? 78 : 79;
        for (char value : {'1', '0'}) {
            sdal->jtag_bits[bit] = value;
            for (uint ring = 0; ring < sdal->sbus_rings && ring < SDAL_MAX_RINGS; ring++)
                kelvra_sbus_rd(sdal, chip_base | ring << 8 | 0xFD, 2);
        }
        sdal->suppress_errors--;
        sdal->return_code = saved_rc;
    }
    // Adapters with this capability do the reset on one command, so the manual toggle below is not
    // needed.
    if (sdal->capabilities & 0x08) {
        char command[32];
        snprintf(command, sizeof command, "sbus_reset 0x%x", addr);
        kelvra_sdra_send_command(sdal, command);
        return 1;
    }
    if (sdal->sdra && !sdal_is_jtag_communication_method(sdal)) {
        // The JTAG toggle over the remote adapter: mode switch, reset bit high
        // then low with a read of every ring's master after each.
        const int saved_rc = sdal->return_code;
        sdal->suppress_errors++;
        // Builds the command that puts the adapter back into its present mode, without the part
        // from " I2C" on.
        char mode[128] = "sbus_mode ";
        const char *reply = kelvra_sdra_send_command(sdal, "sbus_mode");
        strncat(mode, reply ? reply : "", sizeof mode - strlen(mode) - 1);
        char *cut = strstr(mode, " I2C");
        if (cut)
            *cut = '\0';
        const uint method = sdal->communication_method;
        // The handle's method must match the adapter's temporary mode while the reads run; both
        // are restored below.
        sdal->communication_method = SDAL_SBUS;
        kelvra_sdra_send_command(sdal, "sbus_mode jtag");
        const uint bit = sdal->tap_gen == 3 ? 47 : 46;
        for (int value = 1; value >= 0; value--) {
            char command[32];
            snprintf(command, sizeof command, "set_sbus %u %d", bit, value);
            kelvra_sdra_send_command(sdal, command);
            for (uint ring = 0; ring < sdal->sbus_rings && ring < SDAL_MAX_RINGS; ring++)
                kelvra_sbus_rd(sdal, chip_base | ring << 8 | 0xFD, 2);
        }
        kelvra_sdra_send_command(sdal, mode);
        sdal->communication_method = method;
        sdal->suppress_errors--;
        sdal->return_code = saved_rc;
        return 1;
    }
    if (sdal_is_mdio_communication_method(sdal)) {
        const uint port = (addr >> 12) & 0xF;
        const uint initial = kelvra_mdio_rd(sdal, port, 8, 0x8010);
        SDAL_LOG(sdal, SDAL_DEBUG2, "Initial MDIO reset reg: 0x%0x\n", initial);
        // The two writes flip bit 0 and bring it back to the state found: if it was set, 0x100
        // then 0x103, otherwise the reverse.
        const uint first = initial & 1 ? 0x100 : 0x103, second = initial & 1 ? 0x103 : 0x100;
        kelvra_mdio_wr(sdal, port, 8, 0x8010, first);
        kelvra_mdio_wr(sdal, port, 8, 0x8010, second);
        const int saved_rc = sdal->return_code, timeout = sdal->sbus_mdio_timeout;
        sdal->suppress_errors++;
        // The first controller read after the reset gets its own timeout, which is restored before
        // anything else uses the bus.
        sdal->sbus_mdio_timeout = 10000;
        kelvra_sbus_rd(sdal, chip_base | 0xFE, 0xFE);
        sdal->sbus_mdio_timeout = timeout;
        sdal->suppress_errors--;
        sdal->return_code = saved_rc;
        SDAL_LOG(sdal, SDAL_DEBUG2, "Final MDIO reset reg: 0x%0x\n", kelvra_mdio_rd(sdal, port, 8, 0x8010));
        return 1;
    }
    if (sdal_is_i2c_communication_method(sdal)) {
        uint none = 0;
        if (sdal->sbus_fn)
            sdal->sbus_fn(sdal, addr, 0, 3, &none);
        return 1;
    }
    // Other remote adapters have returned by now, so what gets past this test is local JTAG, whose
    // toggle was done at the top.
    if (!sdal->sdra && !sdal_is_jtag_communication_method(sdal)) {
        SDAL_LOG(sdal, SDAL_WARNING, "Hard reset not implemented, using soft SBus reset instead.\n");
        return 0;
    }
    return 1;
}

// Does nothing without a remote adapter or JTAG. The value becomes a single digit character in the
// JTAG register, so it must be 0 or 1.
void sdal_set_sbus_tap_reset_sel(Sdal_t *sdal, uint chip, int value)
{
    const bool jtag = sdal_is_jtag_communication_method(sdal) != 0;
    if (!sdal->sdra && !jtag)
        return;
    SDAL_LOG(sdal, SDAL_DEBUG3, "HS1 reset override set to: %d.\n", value);
    sdal->suppress_errors++;
    if (jtag) {
        // The select travels in every later scan of the SBus register; the
        // controller read carries it out now.
        sdal->jtag_bits[77] = (char)('0' + value);
        kelvra_sbus_rd(sdal, kelvra_make_addr3((int)chip, 0, 0xFE), 2);
        sdal->suppress_errors--;
        return;
    }
    const uint select = sdal->tap_gen == 1 ? 47 : sdal->tap_gen == 3 ? 49 : 48;
    // This is the same bit number the hard reset toggles over the adapter; it is held low while
    // the select is set.
    const uint companion = sdal->tap_gen == 3 ? 47 : 46;
    char mode[128] = "sbus_mode ";
    const char *reply = kelvra_sdra_send_command(sdal, "sbus_mode");
    strncat(mode, reply ? reply : "", sizeof mode - strlen(mode) - 1);
    char *cut = strstr(mode, " I2C");
    if (cut)
        *cut = '\0';
    const uint method = sdal->communication_method;
    sdal->communication_method = SDAL_SBUS;
    kelvra_sdra_send_command(sdal, "sbus_mode jtag");
    char command[32];
    snprintf(command, sizeof command, "set_sbus %u %d", select, value);
    kelvra_sdra_send_command(sdal, command);
    snprintf(command, sizeof command, "set_sbus %u %d", companion, 0);
    kelvra_sdra_send_command(sdal, command);
    // The read runs before the mode is restored, while the adapter is still in JTAG mode.
    kelvra_sbus_rd(sdal, kelvra_make_addr3((int)chip, 0, 0xFE), 2);
    kelvra_sdra_send_command(sdal, mode);
    sdal->communication_method = method;
    sdal->suppress_errors--;
}

// Writes changing patterns to one register and reads them back; returns 1 for a pass and 0 for a
// mismatch. In interrupt-only mode it returns 1 without touching the bus.
int kelvra_diag_sbus_rw_test(Sdal_t *sdal, uint addr, int cycles)
{
    if (sdal->scpu_int_only)
        return 1;
    Kelvra_addr_t record;
    kelvra_addr_to_struct(addr, &record);
    // A broadcast chip or ring is narrowed to 0, since a pattern can be compared with the answer
    // of one device only.
    if (record.chip == 255)
        record.chip = 0;
    if (record.ring == 255)
        record.ring = 0;
    record.lane = 0xF0;
    uint target = kelvra_struct_to_addr(&record);
    if (record.sbus != 0xFE) {
        const uint type = sdal_get_ip_type(sdal, target);
        // Types 1 and 21 have the register used below; for others the ring's controller is tested
        // in their place.
        if (type == 0 || (type != 1 && type != 21)) {
            const uint controller = RingController(target);
            SDAL_LOG(sdal, SDAL_DEBUG1,
                     "%s requested on SBus address %s, which doesn't support the r/w test. Testing using SBus address "
                     "%s instead.\n",
                     __func__, sdal_addr_to_str(target), sdal_addr_to_str(controller));
            target = controller;
        }
    }
    const uint sbus = target & 0xFF;
    // Addresses 0 and 0xFE use register 0x13 with 32 bits, the others register 0x26 with 16, so
    // the mask must follow the register.
    const unsigned char reg = sbus == 0 || sbus == 0xFE ? 0x13 : 0x26;
    const uint mask = reg == 0x13 ? 0xFFFFFFFF : 0xFFFF;
    const int saved_rc = sdal->return_code;
    const int saved_suppress = sdal->suppress_errors;
    sdal->suppress_errors++;
    const uint original = kelvra_sbus_rd(sdal, target, reg);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seeding from the clock makes the pattern sequence differ from run to run.
    uint pattern = (uint)now.tv_nsec ^ (uint)now.tv_sec ^ 0x5A5A5A5Au;
    uint previous = original;
    bool failed = false;
    int expected = 0, got = 0, reread = 0, reg_ff = 0, failed_cycle = 0;
    for (int cycle = 1; cycle <= cycles; cycle++) {
        // A shift register with feedback from bits 0 and 6: 0x40 becomes 0x81, while 0x41 becomes
        // 0x82 because the two bits cancel.
        pattern = ((pattern << 1) | ((pattern ^ (pattern >> 6)) & 1)) & mask;
        kelvra_sbus_wr(sdal, target, reg, pattern);
        const uint back = kelvra_sbus_rd(sdal, target, reg) & mask;
        if (back != pattern) {
            // Taken before the next write changes the register: a re-read that matches the pattern
            // points to a bad read rather than a bad write.
            reg_ff = (int)kelvra_sbus_rd(sdal, target, 0xFF);
            reread = (int)kelvra_sbus_rd(sdal, target, reg);
            expected = (int)pattern;
            got = (int)back;
            failed = true;
            failed_cycle = cycle;
            // With debug bit 0x40 each mismatch is reported and the loop goes on; otherwise the
            // first one ends it and is reported after the register is restored.
            if (sdal->debug & 0x40) {
                sdal->suppress_errors = 0;
                SDAL_FAIL(sdal,
                          "SBus read/write test failed on address %s in test loop %d. Expected 0x%08x, but got 0x%08x, "
                          "re-read: 0x%08x. Previous data written was: 0x%08x. Reg 0xff: 0x%08x\n",
                          sdal_addr_to_str(target), cycle, (uint)expected, (uint)got, (uint)reread, previous, (uint)reg_ff);
                sdal->suppress_errors = saved_suppress + 1;
            } else {
                break;
            }
        }
        previous = pattern;
        if (cycle % 1000 == 0)
            SDAL_LOG(sdal, SDAL_DEBUG2, "SBus R/W %d cycles complete on address %s.\n", cycle, sdal_addr_to_str(target));
    }
    // The original value goes back while errors are still muted; after that the counter and return
    // code are as on entry.
    kelvra_sbus_wr_flush(sdal, target, reg, original);
    sdal->suppress_errors = saved_suppress;
    sdal->return_code = saved_rc;
    if (!failed) {
        SDAL_LOG(sdal, SDAL_DEBUG1, "SBus R/W test passed on address %s after %d cycles.\n", sdal_addr_to_str(target),
                 cycles);
        return 1;
    }
    if (!(sdal->debug & 0x40))
        SDAL_FAIL(sdal,
                  "SBus read/write test failed on address %s in test loop %d. Expected 0x%08x, but got 0x%08x, re-read: "
                  "0x%08x. Previous data written was: 0x%08x. Reg 0xff: 0x%08x\n",
                  sdal_addr_to_str(target), failed_cycle, (uint)expected, (uint)got, (uint)reread, previous, (uint)reg_ff);
    return 0;
}

// Plays the bus from memory. The table is allocated on first use; the return is 0 if that fails,
// which kelvra_sbus reports as a failed command.
uint kelvra_offline_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data)
{
    const uint kWords = SDAL_MAX_CHIPS * SDAL_MAX_RINGS * 256 * 256;
    if (!sdal->offline_regs) {
        sdal->offline_regs = (uint *)calloc(kWords, sizeof(uint));
        if (!sdal->offline_regs)
            return 0;
        for (uint chip = 0; chip < SDAL_MAX_CHIPS; chip++) {
            for (uint ring = 0; ring < SDAL_MAX_RINGS; ring++) {
                uint *base = sdal->offline_regs + (chip * 2 + ring) * 256 * 256;
                // The rest of the table is zero from calloc; these entries are what reads find
                // before anything is written.
                base[0xFE * 256 + 0xFF] = 2;
                base[0xFE * 256 + 0xFE] = 190;
                base[0xFD * 256 + 0xFF] = 3;
                base[0xFE * 256 + 2] = chip == 0 ? 6 : 3;
                for (uint sbus = 1; sbus <= 5; sbus++)
                    base[sbus * 256 + 0xFF] = 1;
            }
        }
    }
    const Fields f = Split(addr);
    // Chip 1, ring 1, SBus address 3 and register 0x26 give index 0x30326. Chip and ring are cut
    // to one bit, so chip 2 shares the entries of chip 0.
    const uint index = (((f.chip & 1) * 2 + (f.ring & 1)) * 256 + f.sbus) * 256 + reg;
    SDAL_LOG(sdal, SDAL_DEBUG9, "OFFLINE: index=%x, %s, %x, %x, %x\n", index, sdal_addr_to_str(addr), reg, command, *data);
    // Commands other than write and read answer 0 and leave the table alone, so a reset does not
    // clear stored values.
    if (command == 1)
        sdal->offline_regs[index] = *data;
    else if (command == 2)
        *data = sdal->offline_regs[index];
    else
        *data = 0;
    return 1;
}

int kelvra_offline_open_fn(Sdal_t *sdal)
{
    // No connection is made; the value just marks the handle as open until the close call sets -1.
    sdal->socket = 1;
    return 0;
}

int kelvra_offline_close_fn(Sdal_t *sdal)
{
    sdal->socket = -1;
    return 0;
}

// Bit 7 of register 0x0A selects the form: set, the divider is register 0x0B plus one; clear, 0x0A
// is a power of two, so 5 means 32, and values above 11 mean 4096. Returns -1 if a read changed
// the return code.
int kelvra_sbm_get_sbus_clock_divider(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    const uint controller = RingController(addr);
    const uint value = kelvra_sbus_rd(sdal, controller, 0x0A);
    uint divider;
    if (value & 0x80)
        divider = kelvra_sbus_rd(sdal, controller, 0x0B) + 1;
    else
        divider = value > 11 ? 4096 : 1u << value;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, divider %u\n", sdal_addr_to_str(addr), divider);
    return sdal->return_code == before ? (int)divider : -1;
}

int kelvra_sbm_set_sbus_clock_divider(Sdal_t *sdal, uint addr, uint divider)
{
    const int before = sdal->return_code;
    if (divider < 1 || divider > 4096) {
        SDAL_FAIL(sdal, "SBus %s, divider %u is out of valid range [1-4096].\n", sdal_addr_to_str(addr), divider);
        return -1;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, divider %u\n", sdal_addr_to_str(addr), divider);
    const uint controller = RingController(addr);
    // A power of two needs just its exponent: 64 is written as 6, which also clears bit 7.
    if ((divider & (divider - 1)) == 0) {
        kelvra_sbus_wr(sdal, controller, 0x0A, (uint)__builtin_ctz(divider));
    } else {
        // For 100 the length is 7, so 0x0A gets 7, 0x0B gets 99, and 0x0A then gets 0x87. Until
        // bit 7 is set the divider is 128, the next power of two above, so the bus does not run
        // faster than asked while 0x0B changes.
        uint length = 0;
        for (uint v = divider; v; v >>= 1)
            length++;
        kelvra_sbus_wr(sdal, controller, 0x0A, length);
        kelvra_sbus_wr(sdal, controller, 0x0B, divider - 1);
        kelvra_sbus_wr(sdal, controller, 0x0A, length | 0x80);
    }
    return sdal->return_code == before ? 0 : -1;
}

} // extern "C"
