// SerDes test patterns and error counting: transmit data selection with the
// retried pattern interrupt, user data, the comparator's data and mode, receive
// capture, error injection, the error flag and counter, the error timer, timed
// counting on one lane and in parallel, and the auxiliary counter.
#include <algorithm>

#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

// Many LSB registers sit at a different address on P1 lanes, so the register accesses below pass
// both candidates through here. IsP1 is asked anew on each call.
uint P1Reg(Sdal_t *s, uint a, uint normal, uint p1) { return IsP1(s, a) ? p1 : normal; }

// Tests the loopback bit at its place for the given design. lsb33 is written for design 1 alone,
// where that bit shares LSB 33 with the generator enable; the caller then needs no second read.
// For the other designs it stays as passed in.
bool LoopbackSet(Sdal_t *s, uint a, uint design, uint *lsb33)
{
    switch (design) {
    case 1: *lsb33 = Lsb(s, a, 33); return (*lsb33 & 0x20) != 0;
    case 3: return (Esb(s, a, 199) & 1) != 0;
    case 4: return (Esb(s, a, 222) & 4) != 0;
    case 5: case 6: case 7: return (Esb(s, a, 241) & 1) != 0;
    case 9: return (Esb(s, a, 240) & 4) != 0;
    case 10: return (Esb(s, a, 1123) & 0x40) != 0;
    default: return (Esb(s, a, 223) & 4) != 0;
    }
}

// Factor that undoes the halving kelvra_serdes_get_rx_register_clock applies for line encoding: a
// 40-bit lane with encoding gives 20 * 2, without it 40 * 1.
int RxK(Sdal_t *s, uint a) { return kelvra_serdes_get_rx_line_encoding(s, a) ? 2 : 1; }

// 4294967200, just below 2^32 and an exact multiple of 160, so it divides evenly into 10, 16, 20,
// 32, 40 or 80-bit words.
const int64_t kFirstChunk = 0xFFFFFFA0LL;

} // namespace

extern "C" {

// Sends interrupt 0x02 until the low byte of the reply is 2, at most eight times, with a register
// read whose value is dropped between attempts. Callers below ignore the result and report through
// Done instead.
int scpu_int_02_retry(Sdal_t *sdal, uint addr, int data)
{
    for (int attempt = 0; attempt < 8; attempt++) {
        if ((kelvra_scpu_int(sdal, addr, 0x02, data) & 0xFF) == 2)
            return 0;
        kelvra_sbus_rd(sdal, addr, 4);
    }
    SDAL_FAIL(sdal, "SBus %s, PRBS reconfigure timed out.\n", Addr(addr));
    return -1;
}

// Works out the source in order of precedence: loopback, then the pattern generator, then PMD or
// AN, and core when none of these is flagged.
int kelvra_serdes_get_tx_data_sel(Sdal_t *sdal, uint addr)
{
    const uint design = Design(sdal, addr);
    uint gen = 0;
    int sel;
    if (LoopbackSet(sdal, addr, design, &gen)) {
        sel = KELVRA_DATA_SEL_LOOPBACK;
    } else {
        // Design 1 already received LSB 33 through LoopbackSet, so the read is skipped there.
        if (design != 1)
            gen = Lsb(sdal, addr, design == 3 ? 233 : 33);
        // Bit 4 enables the generator and the low three bits of the select register name the
        // pattern: with 0x10 here and 0x0A there, the result is 2.
        if (Bit(gen, 4)) {
            sel = (int)(Lsb(sdal, addr, design == 3 ? 241 : 41) & 7);
        } else {
            sel = KELVRA_DATA_SEL_CORE;
            // Design 3 has no LSB 82 check and stays at core. Elsewhere bit 0 is tested first, so
            // PMD wins when both bits are set.
            if (design != 3) {
                const uint v = Lsb(sdal, addr, 82);
                if (Bit(v, 0))
                    sel = KELVRA_DATA_SEL_PMD;
                else if (Bit(v, 4))
                    sel = KELVRA_DATA_SEL_AN;
            }
        }
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, data_sel=%s\n", Addr(addr), sdal_data_sel_to_str(sel));
    return sel;
}

// Loopback is switched by interrupt 0x08 and the pattern by interrupt 0x02. Choosing loopback
// leaves the pattern setting as it was; a selector above USER that is neither CORE nor LOOPBACK
// only turns loopback off.
int kelvra_serdes_set_tx_data_sel(Sdal_t *sdal, uint addr, int sel)
{
    const int before = sdal->return_code;
    if (sel == KELVRA_DATA_SEL_LOOPBACK) {
        SERDES_CHECK(sdal, addr, 0x08, 0x210);
        return Done(sdal, before);
    }
    // Loopback outranks the other sources in the getter, so it has to be off before a new one is
    // chosen. If this is refused, the pattern is not touched.
    if (!SERDES_CHECK(sdal, addr, 0x08, 0x200))
        return -1;
    if (sel <= KELVRA_DATA_SEL_USER) {
        scpu_int_02_retry(sdal, addr, sel | 0x120);
        // LSB revision 8 gets a second request without bit 0x20: selector 3 sends 0x123, then
        // 0x103.
        if (sdal_get_lsb_rev(sdal, addr) == 8)
            scpu_int_02_retry(sdal, addr, sel | 0x100);
    } else if (sel == KELVRA_DATA_SEL_CORE) {
        scpu_int_02_retry(sdal, addr, 0x1FF);
    }
    return Done(sdal, before);
}

// Joins 16 bits from the first register with the low four of the second: 0x3456 and 0x0012 give
// 0x23456. pattern needs room for four entries, and all four receive this same word.
int kelvra_serdes_get_tx_user_data(Sdal_t *sdal, uint addr, int64_t *pattern)
{
    const int before = sdal->return_code;
    const uint lo = Lsb(sdal, addr, P1Reg(sdal, addr, 44, 244)), hi = Lsb(sdal, addr, P1Reg(sdal, addr, 45, 245));
    const int64_t v = (int64_t)((lo | hi << 16) & 0xFFFFF);
    for (int i = 0; i < 4; i++)
        pattern[i] = v;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, user_data=0x%05x\n", Addr(addr), (uint)v);
    return Done(sdal, before);
}

// Loads four 20-bit words, then switches the transmitter to them. Bits above the twentieth in each
// entry are dropped.
int kelvra_serdes_set_tx_user_data(Sdal_t *sdal, uint addr, const int64_t *pattern)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, user_data=0x%05x,%05x,%05x,%05x\n", Addr(addr), (uint)pattern[0] & 0xFFFFF,
             (uint)pattern[1] & 0xFFFFF, (uint)pattern[2] & 0xFFFFF, (uint)pattern[3] & 0xFFFFF);
    // Must precede the data: the eight 0x19 words carry no index, so only their order tells which
    // part of the pattern each one fills.
    if (!SERDES_CHECK(sdal, addr, 0x18, 0))
        return -1;
    for (int i = 0; i < 4; i++) {
        const uint w = (uint)pattern[i];
        // Low half first: 0x12345 goes out as 0x345 and then 0x48. kelvra_serdes_get_rx_data joins
        // its halves in the same order.
        SERDES_CHECK(sdal, addr, 0x19, (int)(w & 0x3FF));
        SERDES_CHECK(sdal, addr, 0x19, (int)(w >> 10 & 0x3FF));
    }
    // A refused word ends here, so the transmitter is not switched to a partly loaded pattern.
    if (sdal->return_code != before)
        return -1;
    return kelvra_serdes_set_tx_data_sel(sdal, addr, KELVRA_DATA_SEL_USER);
}

// Bit 15 tells whether the comparator is on; the selector bits count only then. 0x8003 gives 3,
// while 0x0003 gives KELVRA_CMP_DATA_OFF.
int kelvra_serdes_get_rx_cmp_data(Sdal_t *sdal, uint addr)
{
    const uint v = Lsb(sdal, addr, P1Reg(sdal, addr, 42, 242));
    const int sel = Bit(v, 15) ? (int)(v & 7) : KELVRA_CMP_DATA_OFF;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, cmp_data=%s\n", Addr(addr), sdal_cmp_data_to_str(sel));
    return sel;
}

// Off has its own code, 0x2FF; otherwise the low three bits of sel are merged in, so selector 3
// sends 0x233. LSB revision 8 needs a second request, 0x213 in that case, or 0x2FF again for off.
int kelvra_serdes_set_rx_cmp_data(Sdal_t *sdal, uint addr, int sel)
{
    const int before = sdal->return_code;
    const bool off = sel == KELVRA_CMP_DATA_OFF;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, cmp_data=%s\n", Addr(addr), sdal_cmp_data_to_str(sel));
    scpu_int_02_retry(sdal, addr, off ? 0x2FF : (sel & 7) | 0x230);
    if (sdal_get_lsb_rev(sdal, addr) == 8) {
        SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, cmp_data=%s\n", Addr(addr), sdal_cmp_data_to_str(sel));
        scpu_int_02_retry(sdal, addr, off ? 0x2FF : (sel & 7) | 0x210);
    }
    return Done(sdal, before);
}

int kelvra_serdes_get_rx_cmp_mode(Sdal_t *sdal, uint addr)
{
    const uint v = Lsb(sdal, addr, P1Reg(sdal, addr, 23, 225));
    // XOR is recognised from bits 0x170 alone, whatever the bits of 0x600 hold: 0x353 masks to
    // 0x150 and reports XOR. Other values return the full 0x770 field.
    const int mode = (v & 0x170) == 0x150 ? KELVRA_CMP_MODE_XOR : (int)(v & 0x770);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, cmp_mode=%s\n", Addr(addr), sdal_cmp_mode_to_str(mode));
    return mode;
}

int kelvra_serdes_set_rx_cmp_mode(Sdal_t *sdal, uint addr, int mode)
{
    const int before = sdal->return_code;
    uint word = ((uint)mode & 0x770) | 3;
    if (IsM4(sdal, addr)) {
        // On M4 the XOR mode also needs bit 0x800 of LSB 109. The other modes clear it, so an
        // earlier XOR setting does not linger.
        LsbRmw(sdal, addr, 109, mode == KELVRA_CMP_MODE_XOR ? 0x800 : 0, 0x800);
        if (mode == KELVRA_CMP_MODE_XOR)
            word = ((uint)mode & 0x770) | 0x153;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, cmp_mode=%s\n", Addr(addr), sdal_cmp_mode_to_str(mode));
    SERDES_CHECK(sdal, addr, 0x03, (int)word);
    return Done(sdal, before);
}

// Captures four 20-bit words in one interrupt batch. The comparator selection is read beforehand
// and applied again afterwards, even when the batch fails; in that case words is left unwritten.
int kelvra_serdes_get_rx_data(Sdal_t *sdal, uint addr, int64_t *words)
{
    const int before = sdal->return_code;
    const int cmp = kelvra_serdes_get_rx_cmp_data(sdal, addr);
    // Zero-filled, so the entries given only an interrupt number go out with parameter 0.
    Kelvra_scpu_int_request_t list[10] = {};
    list[0].interrupt = 0x1C;
    list[1].interrupt = 0x18;
    list[1].param = 4;
    for (int i = 2; i < 10; i++)
        list[i].interrupt = 0x1A;
    if (kelvra_scpu_int_array(sdal, addr, 10, list) == 0) {
        // Entries 0 and 1 are setup, so word i comes from replies 2 + 2i and 3 + 2i, low half
        // first. Word 1 uses replies 4 and 5: 0x345 and 0x48 make 0x12345.
        for (int i = 0; i < 4; i++)
            words[i] = (int64_t)((list[2 + 2 * i].ret & 0x3FF) | (list[3 + 2 * i].ret & 0x3FF) << 10);
    }
    kelvra_serdes_set_rx_cmp_data(sdal, addr, cmp);
    return Done(sdal, before);
}

int kelvra_serdes_get_rx_live_data(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    const int v = (int)Lsb(sdal, addr, P1Reg(sdal, addr, 46, 246));
    return sdal->return_code == before ? v : -1;
}

int kelvra_serdes_tx_inject_error(Sdal_t *sdal, uint addr, uint count)
{
    const int before = sdal->return_code;
    // One interrupt carries the whole count, so larger requests are capped at 65535 and the log
    // shows the capped number.
    count = std::min(count, 0xFFFFu);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, injecting %u errors.\n", Addr(addr), count);
    SERDES_CHECK(sdal, addr, 0x1B, (int)count);
    return Done(sdal, before);
}

// Injects each error by driving bit 1 of the comparator register low and then high, so the cost is
// two writes per error and count is not capped.
int kelvra_serdes_rx_inject_error(Sdal_t *sdal, uint addr, uint count)
{
    const int before = sdal->return_code;
    if (sdal_get_lsb_rev(sdal, addr) < 3 && Process(sdal, addr) != PROCESS_E) {
        SDAL_FAIL(sdal, "ERROR: LSB revisions 01 & 02 don't support RX ERROR injection.\n");
        return -1;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, injecting %u errors.\n", Addr(addr), count);
    const uint reg = P1Reg(sdal, addr, 43, 243);
    const uint saved = Lsb(sdal, addr, reg);
    uint base = saved;
    // Some designs need a particular value in field 0x7F0 while injecting. On design 4 a saved
    // 0x8452 becomes 0x8132, so the loop alternates 0x8130 and 0x8132.
    switch (Design(sdal, addr)) {
    case 4: base = (saved & ~0x7F0u) | 0x130; break;
    case 2: case 3: case 9: case 10: base = (saved & ~0x7F0u) | 0x270; break;
    case 5: case 6: case 7: base = (saved & ~0x7F0u) | (kelvra_serdes_get_rx_line_encoding(sdal, addr) ? 0x4F0 : 0x4E0); break;
    default: break;
    }
    for (uint i = 0; i < count; i++) {
        LsbWr(sdal, addr, reg, base & ~2u);
        LsbWr(sdal, addr, reg, base | 2u);
    }
    // Puts back the original field but leaves the inject bit low: 0x8452 returns as 0x8450.
    LsbWr(sdal, addr, reg, saved & ~2u);
    return Done(sdal, before);
}

int kelvra_serdes_error_flag_reset(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s\n", Addr(addr));
    // The reset bit is raised and then released; both writes are masked, so the other bits of LSB
    // 24 keep their values.
    LsbRmw(sdal, addr, 24, 0x10, 0x10);
    LsbRmw(sdal, addr, 24, 0, 0x10);
    return Done(sdal, before);
}

// The flag is sampled before the optional reset, so the caller gets the state that the reset then
// clears.
int kelvra_serdes_get_error_flag(Sdal_t *sdal, uint addr, int reset)
{
    const int flag = Bit(Lsb(sdal, addr, 24), 6);
    if (reset)
        kelvra_serdes_error_flag_reset(sdal, addr);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, reset=%d, errors = %u.\n", Addr(addr), reset, (uint)flag);
    return flag;
}

// Returns 1 on success and 0 on failure, unlike the setters here that end in Done.
int kelvra_serdes_error_reset(Sdal_t *sdal, uint addr)
{
    const int ok = SERDES_CHECK(sdal, addr, 0x17, 0) ? 1 : 0;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s; rc = %s.\n", Addr(addr), sdal_bool_to_str(ok));
    return ok;
}

// Reads the 32-bit counter first and resets it afterwards, so the result is the count before the
// reset. A failed reset also yields -1. type has no effect.
int64_t kelvra_serdes_get_errors(Sdal_t *sdal, uint addr, Kelvra_serdes_mem_type_t type, int reset)
{
    (void)type;
    const int before = sdal->return_code;
    const uint errors = kelvra_serdes_mem_rd(sdal, addr, KELVRA_BIG_REG_32, 3);
    if (reset)
        kelvra_serdes_error_reset(sdal, addr);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, reset=%d, errors (rc) = %u.\n", Addr(addr), reset, errors);
    return sdal->return_code == before ? (int64_t)errors : -1;
}

// Bits handled per register clock, used to turn a dwell in bits into timer words. The width is
// halved once for 64 bits and up or for line encoding: 80 gives 40, and 40 with encoding gives 20.
int kelvra_serdes_get_rx_register_clock(Sdal_t *sdal, uint addr)
{
    if (Process(sdal, addr) == PROCESS_F && sdal_get_ip_type(sdal, addr) == 1)
        return 20;
    int tx, rx;
    kelvra_serdes_get_tx_rx_width(sdal, addr, &tx, &rx);
    if (rx >= 64 || kelvra_serdes_get_rx_line_encoding(sdal, addr))
        rx /= 2;
    return rx;
}

// Converts a dwell in bits to words and programs the 30-bit timer in two parts. With c = 40 and k
// = 1, 4294967200 bits are 107374180 words (0x6666664), sent as 0x6664 and 0x666.
int kelvra_serdes_set_error_timer(Sdal_t *sdal, uint addr, int64_t dwell_bits)
{
    const int before = sdal->return_code;
    const int64_t c = kelvra_serdes_get_rx_register_clock(sdal, addr);
    const int64_t k = RxK(sdal, addr);
    const int64_t max = c * 0x3FFFFFFFLL * k;
    if (dwell_bits > max) {
        char requested[32];
        // Copied to a local buffer so the message does not depend on sdal_bigint_to_str keeping
        // two results at once.
        snprintf(requested, sizeof requested, "%s", sdal_bigint_to_str(dwell_bits));
        SDAL_FAIL(sdal, "Requested dwell bits exceeds hardware capability: requested = %s, max = %s\n", requested,
                  sdal_bigint_to_str(max));
        return -1;
    }
    int64_t words = c > 0 ? dwell_bits / c / k : 0;
    // Division truncates, so 100 bits at 40 per word become 2 words; a positive dwell under one
    // word is raised to 1 rather than programming zero.
    if (dwell_bits > 0 && words == 0)
        words = 1;
    const bool p1 = IsP1(sdal, addr);
    SERDES_CHECK(sdal, addr, p1 ? 0x2003 : 0x103, (int)(words & 0xFFFF));
    SERDES_CHECK(sdal, addr, p1 ? 0x2083 : 0x203, (int)(words >> 16 & 0x3FFF));
    if (sdal->debug >= 5) {
        char dwell[32];
        snprintf(dwell, sizeof dwell, "%s", sdal_bigint_to_str(dwell_bits));
        const uint reg = Lsb(sdal, addr, 19) | Lsb(sdal, addr, 20) << 16;
        SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, dwell_bits = %s, dwell_words = %s, rx_clock_divider = %d, register = %d.\n",
                 Addr(addr), dwell, sdal_bigint_to_str(words), (int)c, (int)reg);
    }
    return Done(sdal, before);
}

// Programs the timer and then arms the counter. Returns 1 when counting has started and 0 on
// failure, the reverse of the Done convention.
int kelvra_serdes_count_errors_start(Sdal_t *sdal, uint addr, int64_t dwell_bits)
{
    if (kelvra_serdes_set_error_timer(sdal, addr, dwell_bits) != 0)
        return 0;
    if (dwell_bits == 0) {
        SDAL_FAIL(sdal, "Invalid dwell_bits value (%s); positive value required.\n", sdal_bigint_to_str(dwell_bits));
        return 0;
    }
    const int before = sdal->return_code;
    const bool p1 = IsP1(sdal, addr);
    const uint C = p1 ? 220 : 18, D = p1 ? 215 : 13;
    LsbWr(sdal, addr, C, 2);
    // Only bits 0x3300 of D survive, which also drops the bit 3 that
    // kelvra_serdes_count_errors_wait sets. Bit 0 is pulsed: 0x1308 becomes 0x1301, then 0x1300.
    LsbWr(sdal, addr, D, (Lsb(sdal, addr, D) & 0x3300) | 0x301);
    LsbWr(sdal, addr, D, (Lsb(sdal, addr, D) & 0x3300) | 0x300);
    LsbWr(sdal, addr, C, 1);
    return sdal->return_code == before ? 1 : 0;
}

// Collects what kelvra_serdes_count_errors_start began. The counter is read only after interrupt
// 0x1D succeeds, and bit 3 is set last. Real counts are 32-bit and never negative, so -1 is
// unambiguous.
int64_t kelvra_serdes_count_errors_wait(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    if (!SERDES_CHECK(sdal, addr, 0x1D, 0))
        return -1;
    const int64_t count = kelvra_serdes_mem_rd(sdal, addr, KELVRA_BIG_REG_32, 3);
    LsbRmw(sdal, addr, IsP1(sdal, addr) ? 215 : 13, 8, 8);
    return sdal->return_code == before ? count : -1;
}

// Largest dwell that every lane's timer can hold, rounded down to a multiple of 160. The smallest
// factor and clock are taken separately, so no lane's own maximum is exceeded. A null list gets
// the value for factor 2 and clock 40.
int64_t kelvra_serdes_count_chunk_limit(Sdal_t *sdal, Kelvra_addr_t *list)
{
    if (!list)
        return 0x13FFFFFF60LL;
    int k = 2, c = 40;
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint a = ListAddr(r);
        if (!kelvra_serdes_get_rx_line_encoding(sdal, a))
            k = 1;
        c = std::min(c, kelvra_serdes_get_rx_register_clock(sdal, a));
    }
    const int64_t raw = (int64_t)k * c * 0x3FFFFFFFLL;
    return raw - raw % 160;
}

// Splits a long dwell into chunks that fit the timer and counter, running the lanes side by side
// and adding up counts in bigint_results. For 10000000000 bits the chunks are 4294967200,
// 4294967200 and 1410065600. Returns 1 on success, 0 on failure.
int kelvra_serdes_parallel_count_errors(Sdal_t *sdal, Kelvra_addr_t *list, int64_t dwell_bits)
{
    const int before = sdal->return_code;
    const int saved_timeout = sdal->scpu_int_timeout;
    // Gives the interrupt in each wait more time to be answered; the old value is restored at the
    // single exit below.
    sdal->scpu_int_timeout *= 40;
    int64_t chunk = std::min(dwell_bits, kFirstChunk);
    int64_t remaining = dwell_bits - chunk;
    bool failed = false;
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint a = ListAddr(r);
        r->bigint_results = 0;
        if (!kelvra_serdes_count_errors_start(sdal, a, chunk)) {
            failed = true;
            break;
        }
    }
    const bool started = !failed;
    const int64_t largest = kelvra_serdes_count_chunk_limit(sdal, list);
    int64_t step = kFirstChunk;
    while (!failed && remaining > 0) {
        chunk = std::min(remaining, step);
        int64_t most = 0;
        for (Kelvra_addr_t *r = list; r && !failed; r = r->next) {
            const uint a = ListAddr(r);
            // This count belongs to the chunk started earlier; the lane is then restarted at once
            // with the new chunk, so a lane always has one chunk outstanding.
            const int64_t count = kelvra_serdes_count_errors_wait(sdal, a);
            if (count < 0) {
                failed = true;
                break;
            }
            kelvra_serdes_count_errors_start(sdal, a, chunk);
            r->bigint_results += (uint64_t)count;
            most = std::max(most, count);
        }
        if (failed)
            break;
        // Lengthens later chunks while error counts are low, keeping the projected count well
        // inside the 32-bit counter. A peak of 300000000 doubles the step twice, to 17179868800 if
        // the limit allows; a peak of 0 goes straight to the limit.
        if (step < largest && most < 1000000000LL) {
            for (;;) {
                step = std::min(2 * step, largest);
                if (step >= largest)
                    break;
                most *= 2;
                if (most >= 999999999LL)
                    break;
            }
        }
        remaining -= chunk;
    }
    // A wait that failed above still leaves the lanes before it counting
    // their next chunk: each is collected once more, up to the failing one.
    if (started) {
        // On the normal path this gathers the last chunk of each lane. A dwell that fits the first
        // chunk is counted here alone.
        for (Kelvra_addr_t *r = list; r; r = r->next) {
            const int64_t count = kelvra_serdes_count_errors_wait(sdal, ListAddr(r));
            if (count < 0)
                break;
            r->bigint_results += (uint64_t)count;
        }
    }
    sdal->scpu_int_timeout = saved_timeout;
    return sdal->return_code == before ? 1 : 0;
}

// Wraps the lane in a one-entry list, so a single lane gets the same chunking. Returns -1 on
// failure, otherwise the total.
int64_t kelvra_serdes_count_errors(Sdal_t *sdal, uint addr, int64_t dwell_bits)
{
    OneLane lane(addr);
    if (!kelvra_serdes_parallel_count_errors(sdal, lane.list(), dwell_bits))
        return -1;
    return (int64_t)lane.record.bigint_results;
}

// Sets up the counter registers first and pulses bit 0 of LSB 65 last, so counting is triggered
// with the configuration in place.
int kelvra_serdes_aux_counter_start(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    LsbWr(sdal, addr, 65, 0x8540);
    LsbWr(sdal, addr, 64, 0x580);
    LsbRmw(sdal, addr, 24, 0x20, 0x23);
    LsbRmw(sdal, addr, 12, 0x23, 0x23);
    LsbRmw(sdal, addr, 42, 0x10, 0x10);
    LsbRmw(sdal, addr, 42, 0, 0x10);
    LsbWr(sdal, addr, 65, 0x8541);
    LsbWr(sdal, addr, 65, 0x8540);
    return sdal->return_code == before ? 1 : 0;
}

int64_t kelvra_serdes_aux_counter_read(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    // The upper half is read on both sides of the lower one, because a carry between two separate
    // reads would otherwise go unnoticed.
    const uint high = Lsb(sdal, addr, 71);
    uint low = Lsb(sdal, addr, 70);
    if (Lsb(sdal, addr, 71) != high)
        low = 0;
    return sdal->return_code == before ? (int64_t)(high << 16 | low) : -1;
}

int kelvra_serdes_aux_counter_disable(Sdal_t *sdal, uint addr)
{
    const int before = sdal->return_code;
    LsbRmw(sdal, addr, 12, 0, 0x20);
    LsbRmw(sdal, addr, 24, 0, 0x20);
    LsbWr(sdal, addr, 64, 0x700);
    LsbWr(sdal, addr, 65, 0x700);
    // Bit 4 of LSB 42 is left set here; kelvra_serdes_aux_counter_start clears it again as part of
    // its own pulse.
    LsbRmw(sdal, addr, 42, 0x10, 0x10);
    return sdal->return_code == before ? 1 : 0;
}

} // extern "C"
