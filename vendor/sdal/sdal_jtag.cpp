// The JTAG road: TCK cycles over bit banging or the remote server, data and
// instruction register scans through a chain of chips, instruction loads,
// register reads, bit changes and length measurement, TAP reset, the TAP
// generation probe, the IDCODE reader, the chain length, and SBus commands
// shifted through the chip's SBus access register with its toggle handshake.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "sdal_scpu_util.h"

namespace {

// n TCK cycles; the TDO bit of the last one.
int Cycle(Sdal_t *sdal, int count, int tms, int tdi, int trst_l = 1)
{
    if (sdal->bit_banged_jtag_fn) {
        int tdo = 0;
        for (int i = 0; i < count; i++)
            tdo = sdal->bit_banged_jtag_fn(sdal, tms, tdi, trst_l, 1);
        return tdo;
    }
    if (sdal->sdra) {
        char command[48];
        snprintf(command, sizeof command, "jtag_cycle %d %d %d %d", count, tms, tdi, trst_l);
        const char *reply = kelvra_sdra_send_command(sdal, command);
        return reply && reply[0] == '1';
    }
    SDAL_LOG(sdal, SDAL_WARNING, "Bit banged JTAG function function not registered.\n");
    return 0;
}

std::string Binary(uint value, int bits)
{
    std::string text((size_t)bits, '0');
    for (int i = 0; i < bits; i++)
        text[(size_t)(bits - 1 - i)] = (value >> i) & 1 ? '1' : '0';
    return text;
}

uint FromBinary(const char *text, int from, int count)
{
    uint value = 0;
    for (int i = 0; i < count; i++)
        value = value << 1 | (text[from + i] == '1' ? 1u : 0u);
    return value;
}

void Place(char *bits, int at, uint value, int count)
{
    const std::string text = Binary(value, count);
    memcpy(bits + at, text.data(), (size_t)count);
}

void SetDataChar(Sdal_t *sdal, const char *text) { sdal_log_add(sdal, SDAL_DATA_CHAR, text, nullptr, 0); }

void LoadInstruction(Sdal_t *sdal, int opcode)
{
    const std::string bits = Binary((uint)opcode, 10);
    kelvra_jtag_scan_options(sdal, 10, 2, bits.c_str(), nullptr, 1);
    sdal->jtag_opcode = opcode;
}

bool BitBanged(Sdal_t *sdal) { return sdal->bit_banged_jtag_fn != nullptr || sdal_is_jtag_communication_method(sdal); }

// A TDO text long enough for the characters a caller reads, or a report.
bool LongEnough(Sdal_t *sdal, const char *tdo, size_t need, const char *what)
{
    if (tdo && strlen(tdo) >= need)
        return true;
    SDAL_FAIL(sdal, "JTAG %s returned %lu TDO bits, %lu expected.\n", what, (unsigned long)(tdo ? strlen(tdo) : 0),
              (unsigned long)need);
    return false;
}

} // namespace

extern "C" {

void kelvra_jtag_scan_options(Sdal_t *sdal, int length, int tms_mode, const char *tdi, char *tdo, int exit)
{
    Cycle(sdal, tms_mode, 1, 0);
    Cycle(sdal, 2, 0, 0);
    const bool ir = tms_mode == 2;
    const int per = ir ? 10 : 1;
    const int before = (int)sdal->curr_chip;
    const int after = (int)sdal->chips > before + 1 ? (int)sdal->chips - before - 1 : 0;
    if (before)
        SDAL_LOG(sdal, SDAL_DEBUG9,
                 "## Shifting extra bits for devices after current one. tms_mode: %d curr_chip: %d before: %d after:%d\n",
                 tms_mode, sdal->curr_chip, before, after);
    for (int i = 0; i < before * per; i++)
        Cycle(sdal, 1, 0, ir ? 1 : 0);
    const int given = tdi ? (int)strlen(tdi) : 0;
    for (int i = length - 1; i >= 0; i--) {
        const int last = i == 0 && after == 0 && exit;
        const int bit = Cycle(sdal, 1, last, i < given && tdi[i] == '1');
        if (tdo)
            tdo[i] = bit ? '1' : '0';
    }
    if (tdo)
        tdo[length] = '\0';
    if (after)
        SDAL_LOG(sdal, SDAL_DEBUG9,
                 "## Shifting extra bits for devices before current one. tms_mode: %d curr_chip: %d before: %d\n",
                 tms_mode, sdal->curr_chip, before);
    for (int k = 0; k < after * per; k++)
        Cycle(sdal, 1, k == after * per - 1 && exit, 1);
    if (exit) {
        Cycle(sdal, 1, 1, 0);
        if (exit == 1)
            Cycle(sdal, 1, 0, 0);
    }
    if (sdal->debug >= 9) {
        SDAL_LOG(sdal, SDAL_DEBUG9, "length: %d, tms: %d, tdi: %.*s\n", length, tms_mode, length, tdi ? tdi : "");
        if (tdo)
            SDAL_LOG(sdal, SDAL_DEBUG9, "length: %d, tms: %d, tdo: %.*s\n", length, tms_mode, length, tdo);
    }
}

void kelvra_jtag_scan(Sdal_t *sdal, int length, int tms_mode, const char *tdi, char *tdo)
{
    kelvra_jtag_scan_options(sdal, length, tms_mode, tdi, tdo, 1);
}

char *kelvra_jtag_fn(Sdal_t *sdal, int opcode, int length, const char *bits, int want_tdo)
{
    if (opcode != sdal->jtag_opcode)
        LoadInstruction(sdal, opcode);
    std::string tdo((size_t)length + 1, '\0');
    kelvra_jtag_scan_options(sdal, length, 1, bits, want_tdo ? &tdo[0] : nullptr, 1);
    SetDataChar(sdal, want_tdo ? tdo.c_str() : "");
    return sdal->data_char;
}

char *kelvra_sdra_jtag_fn(Sdal_t *sdal, int opcode, int length, const char *bits, int want_tdo)
{
    std::string command = "jtag " + std::to_string(length) + " ";
    char code[8];
    snprintf(code, sizeof code, "%04x", (uint)opcode & 0xFFFF);
    command += code;
    command += " ";
    command.append(bits ? bits : "", bits ? strnlen(bits, (size_t)length) : 0);
    kelvra_sdra_send_command_options(sdal, command.c_str(), want_tdo ? 1 : 0, 0);
    return sdal->data_char;
}

char *kelvra_jtag_options(Sdal_t *sdal, int opcode, int length, const char *bits, int want_tdo)
{
    if (sdal_reconnect(sdal, "jtag") == -1)
        return nullptr;
    if (!sdal->jtag_fn) {
        SDAL_LOG(sdal, SDAL_WARNING, "JTAG function function not registered.\n");
        return nullptr;
    }
    return sdal->jtag_fn(sdal, opcode, length, bits, want_tdo);
}

char *kelvra_jtag(Sdal_t *sdal, int opcode, int length, const char *bits)
{
    return kelvra_jtag_options(sdal, opcode, length, bits, 1);
}

char *kelvra_jtag_rd(Sdal_t *sdal, int opcode, int length)
{
    if (!BitBanged(sdal)) {
        if (!sdal->sdra) {
            SDAL_FAIL(sdal, "Implementation missing.\n");
            return nullptr;
        }
        char command[48];
        snprintf(command, sizeof command, "jtag %d %04x read", length, (uint)opcode & 0xFFFF);
        return kelvra_sdra_send_command(sdal, command);
    }
    if (opcode != sdal->jtag_opcode)
        LoadInstruction(sdal, opcode);
    Cycle(sdal, 2, 0, 0);
    Cycle(sdal, 1, 1, 0);
    Cycle(sdal, 2, 0, 0);
    std::string text((size_t)length, '0');
    int previous = 0;
    for (int k = 0; k < length; k++) {
        previous = Cycle(sdal, 1, k == length - 1, previous);
        text[(size_t)(length - 1 - k)] = previous ? '1' : '0';
    }
    Cycle(sdal, 1, 1, 0);
    Cycle(sdal, 1, 0, 0);
    SDAL_LOG(sdal, SDAL_DEBUG8, "length: %d, tdo: %s\n", length, text.c_str());
    SetDataChar(sdal, text.c_str());
    return sdal->data_char;
}

int kelvra_jtag_set_bit(Sdal_t *sdal, int opcode, int length, int bit, char value)
{
    if (bit < 0 || bit >= length) {
        SDAL_FAIL(sdal, "JTAG bit %d is outside the %d-bit register 0x%x.\n", bit, length, (uint)opcode);
        return -1;
    }
    const char *read = kelvra_jtag_rd(sdal, opcode, length);
    if (!LongEnough(sdal, read, (size_t)length, "register read"))
        return -1;
    std::string text(read, (size_t)length);
    text[(size_t)(length - bit - 1)] = value;
    kelvra_jtag(sdal, opcode, length, text.c_str());
    return 0;
}

int kelvra_jtag_rd_len(Sdal_t *sdal, int opcode, int *length)
{
    static const int kMarker = 160, kLimit = 100000;
    std::string marker;
    for (int i = 0; i < kMarker; i++)
        marker += (i * 7 + i / 3) % 5 < 2 ? '1' : '0';
    if (opcode != sdal->jtag_opcode)
        LoadInstruction(sdal, opcode);
    Cycle(sdal, 1, 1, 0);
    Cycle(sdal, 2, 0, 0);
    std::string out;
    int found = -1;
    for (int step = 0; step < kLimit && found < 0; step++) {
        const char in = step < kMarker ? marker[(size_t)step] : '0';
        out += Cycle(sdal, 1, 0, in == '1') ? '1' : '0';
        if ((int)out.size() >= kMarker && out.compare(out.size() - kMarker, kMarker, marker) == 0)
            found = (int)out.size() - kMarker;
    }
    Cycle(sdal, 1, 1, 0);
    Cycle(sdal, 1, 1, 0);
    Cycle(sdal, 1, 0, 0);
    if (found < 0) {
        SDAL_FAIL(sdal, "JTAG register 0x%x is longer than %d bits.\n", (uint)opcode, kLimit);
        return -1;
    }
    const int chips = sdal->chips > 0 ? (int)sdal->chips : 1;
    *length = found - (chips - 1);
    sdal->reply_value = *length;
    std::string former(out.rbegin() + (long)(out.size() - (size_t)found), out.rend());
    SetDataChar(sdal, former.c_str());
    SDAL_LOG(sdal, SDAL_DEBUG8, "chip: %u/%u, length: %d, tdo: %s\n", sdal->curr_chip, sdal->chips, *length,
             former.c_str());
    return 0;
}

void kelvra_jtag_reset(Sdal_t *sdal, uint chip)
{
    const int jtag = sdal_is_jtag_communication_method(sdal);
    SDAL_LOG(sdal, SDAL_DEBUG9, "Performing JTAG reset (sdra: %x, jtag: %x)\n", sdal->sdra, (uint)jtag);
    if (sdal->sdra && !sdal->bit_banged_jtag_fn) {
        sdal_set_sbus_tap_reset_sel(sdal, chip, 0);
        kelvra_sdra_send_command(sdal, "reset");
    }
    if (sdal->sdra || jtag || sdal->bit_banged_jtag_fn) {
        Cycle(sdal, 10, 1, 0, 0);
        Cycle(sdal, 10, 1, 0, 1);
        Cycle(sdal, 10, 0, 0, 1);
    }
    sdal->jtag_opcode = 0;
    memset(sdal->jtag_sbus_toggle, 0, sizeof sdal->jtag_sbus_toggle);
}

uint kelvra_get_tap_gen(Sdal_t *sdal)
{
    if (sdal->tap_gen)
        return sdal->tap_gen;
    if (sdal->sdra && !BitBanged(sdal)) {
        const char *status = kelvra_sdra_send_command(sdal, "status");
        SDAL_LOG(sdal, SDAL_DEBUG5, "The status command returned: \"%s\".\n", status ? status : "");
        if (status && strstr(status, ";;;;;;;;;;")) {
            sdal->suppress_errors--;
            SDAL_LOG(sdal, SDAL_WARNING,
                     "Invalid response received from HS1 (%s). This may be caused by an unsupported version of HS1 "
                     "firmware. This may cause some issues, including the inability to reset the device.\n",
                     status);
            sdal->suppress_errors++;
        }
        const char *at = status ? strstr(status, "TAP generation:") : nullptr;
        if (at)
            sdal->tap_gen = (uint)strtoul(at + strlen("TAP generation:"), nullptr, 10);
        else
            SDAL_LOG(sdal, SDAL_WARNING, "Can not determine tap gen. Received: %s.\n", status ? status : "");
    } else if (sdal->jtag_fn) {
        char bits[129];
        memcpy(bits, sdal->jtag_bits, sizeof bits);
        bits[1] = bits[3] = '1';
        kelvra_jtag(sdal, (int)sdal->jtag_sbus_opcode, 126, bits);
        bits[1] = bits[3] = '0';
        const char *tdo = kelvra_jtag(sdal, (int)sdal->jtag_sbus_opcode, 126, bits);
        if (tdo && strncmp(tdo, "1010", 4) == 0)
            sdal->tap_gen = 3;
        else if (tdo && strlen(tdo) >= 5 && strncmp(tdo + 1, "1010", 4) == 0)
            sdal->tap_gen = 4;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "TAP gen: %d\n", sdal->tap_gen);
    return sdal->tap_gen;
}

uint kelvra_get_jtag_idcode_fn(Sdal_t *sdal, uint chip)
{
    if (!sdal->jtag_fn)
        return 0;
    sdal_set_chip(sdal, chip);
    const std::string zeros(32, '0');
    const char *tdo = kelvra_jtag(sdal, 0x2B6, 32, zeros.c_str());
    if (!LongEnough(sdal, tdo, 32, "IDCODE read"))
        return 0;
    return FromBinary(tdo, 0, 32);
}

uint kelvra_jtag_chain_length(Sdal_t *sdal)
{
    Cycle(sdal, 2, 0, 0);
    Cycle(sdal, 2, 1, 0);
    Cycle(sdal, 2, 0, 0);
    Cycle(sdal, 20, 0, 1);
    Cycle(sdal, 2, 1, 1);
    Cycle(sdal, 1, 0, 0);
    Cycle(sdal, 1, 1, 0);
    Cycle(sdal, 2, 0, 0);
    Cycle(sdal, 4, 0, 1);
    uint chips = 0;
    while (chips < SDAL_MAX_CHIPS) {
        const int tdo = Cycle(sdal, 1, 0, 0);
        SDAL_LOG(sdal, SDAL_DEBUG9, "Chip %d: %c\n", chips, tdo ? '1' : '0');
        if (!tdo)
            break;
        chips++;
    }
    Cycle(sdal, 2, 1, 0);
    Cycle(sdal, 1, 0, 0);
    sdal->jtag_opcode = 0;
    return chips;
}

uint kelvra_jtag_sbus_fn(Sdal_t *sdal, uint addr, unsigned char reg, unsigned char command, uint *data)
{
    const uint gen = kelvra_get_tap_gen(sdal);
    if (gen != 3 && gen != 4) {
        SDAL_FAIL(sdal, "%s only supports TAP gen 3 and 4.\n", __func__);
        return 0;
    }
    sdal_set_chip_by_addr(sdal, addr);
    const uint chip = ((addr >> 12) & 0xF) % SDAL_MAX_CHIPS, ring = ((addr >> 8) & 0xF) % SDAL_MAX_RINGS;
    char bits[129];
    memcpy(bits, sdal->jtag_bits, sizeof bits);
    Place(bits, 21, reg, 8);
    Place(bits, 29, addr & 0xFF, 8);
    Place(bits, 37, command, 8);
    Place(bits, 45, *data, 32);
    bits[78] = '1';
    bits[81] = '1';
    const int length = gen == 4 ? 82 : 83;
    const int opcode = (int)(sdal->jtag_sbus_opcode + ring);
    const bool controller_write = command == 1 && reg == 0 && (addr & 0xFF) == 0xFE && *data == 0x81;
    const bool read = command == 2;
    unsigned char &toggle = sdal->jtag_sbus_toggle[chip][ring];
    if (sdal->debug > 8)
        SDAL_LOG(sdal, SDAL_DEBUG9, "Bits scanned in:  %.*s\n", length, bits);
    if (!read && !controller_write) {
        kelvra_jtag_options(sdal, opcode, length, bits, 0);
    } else {
        if (!toggle) {
            const char *tdo = kelvra_jtag(sdal, opcode, length, bits);
            if (!LongEnough(sdal, tdo, 47, "SBus scan"))
                return 0;
            toggle = (unsigned char)tdo[46];
        } else {
            kelvra_jtag_options(sdal, opcode, length, bits, 0);
        }
        bits[81] = '0';
        const size_t need = read ? 82 : 50;
        const char *tdo = nullptr;
        int polls = 0;
        for (;;) {
            tdo = kelvra_jtag(sdal, opcode, length, bits);
            polls++;
            if (!LongEnough(sdal, tdo, need, "SBus scan"))
                return 0;
            const bool done = tdo[47] == '1' &&
                              (read ? tdo[49] == '0' && tdo[46] != (char)toggle : tdo[48] == '1' && tdo[49] == '1');
            if (done)
                break;
            if (polls >= SDAL_JTAG_SBUS_MAX_POLLS) {
                // The controller write is bounded like the reads and reported;
                // a read that never completed has no data and fails too, so
                // the SBus command reports it.
                if (controller_write)
                    SDAL_FAIL(sdal, "SBus controller write over JTAG did not complete after %d scans: %c%c%c\n", polls,
                              tdo[47], tdo[48], tdo[49]);
                else
                    SDAL_LOG(sdal, SDAL_WARNING,
                             "Read and/or dummy write loops reached max for command: %02x %02x %02x %08x: read dummy: "
                             "%d write dummy: %d %c%c%c\n",
                             addr & 0xFF, reg, command, *data, SDAL_JTAG_SBUS_MAX_POLLS, 0, tdo[47], tdo[48], tdo[49]);
                toggle = 0;
                sdal->jtag_opcode = 0;
                return 0;
            }
        }
        if (read) {
            *data = FromBinary(tdo, 50, 32);
            if (sdal->debug > 8)
                SDAL_LOG(sdal, SDAL_DEBUG9, "Read loops: %d Dummy write loops: %d. Bits scanned out: %.*s\n", polls, 0,
                         gen == 3 ? 82 : length, tdo);
        }
    }
    if (controller_write)
        toggle = 0;
    else
        toggle = toggle == '0' ? '1' : '0'; // an unset toggle becomes '0'
    return 1;
}

} // extern "C"
