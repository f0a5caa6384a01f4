// SerDes transmit and receive path control: enables with the readiness wait,
// output enable, inversion, data-path coding, widths in both code spaces, line
// encoding, termination, input loopback, slips and the power features.
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

uint OutputEnableBit(Sdal_t *s, uint a)
{
    switch (Design(s, a)) {
    case 1: return Bit(Esb(s, a, 531), 1);
    case 3: return Bit(Esb(s, a, Process(s, a) == PROCESS_B ? 354 : 350), 0);
    case 4: return Bit(Esb(s, a, 222), 0);
    case 10: return Bit(Esb(s, a, 1086), 0);
    default: return Bit(Esb(s, a, 223), 0);
    }
}

const char *EnableWord(int v) { return sdal_enable_to_str(v); }

// Register field code of a width read from the lane.
const int kFieldWidths[8] = {10, 16, 20, 32, 40, 64, 80, 80};

struct LoopReg {
    uint reg, mask;
};
LoopReg InputLoopback(uint design)
{
    switch (design) {
    case 1: return {531, 4};
    case 2: case 9: return {223, 2};
    case 4: return {222, 2};
    case 5: case 6: case 7: return {232, 8};
    case 10: return {1086, 2};
    default: return {236, 2};
    }
}

// A lane that did not become ready gets one diagnostic dump while the
// handle's count lasts (construction leaves it at 0), without the memory
// dumps that halt its processor.
void EnableFailureDump(Sdal_t *s, uint a)
{
    if (s->enable_failure_dumps == 0)
        return;
    if ((a & 0xFF) == 16 && sdal_get_jtag_idcode(s, 0) == 0x0991757F)
        return;
    Kelvra_diag_config_t *config = kelvra_diag_config_construct(s);
    if (config) {
        config->dma_dump = 0;
        config->dmem_dump = 0;
        kelvra_diag(s, a, config);
        kelvra_diag_config_destruct(s, config);
    }
    s->enable_failure_dumps--;
}

int SetDatapath(Sdal_t *s, Kelvra_addr_t *list, Kelvra_serdes_datapath_t *rec, bool rx)
{
    const int before = s->return_code;
    const uint a = ListAddr(list);
    SDAL_LOG(s, SDAL_DEBUG5,
             rx ? "SBus %s; Set Rx datapath encoding: mask: 0x%x; invert: %d; gray: %d; precode: %d; swizzle: %d.\n"
                : "SBus %s; Set Tx datapath decoding: mask: 0x%x; invert: %d; gray: %d; precode: %d; swizzle: %d.\n",
             Addr(a), rec->mask, rec->invert, rec->gray, rec->precode, rec->swizzle);
    if (rec->mask == 0)
        return Done(s, before);
    const uint shift = rx ? 4 : 0;
    uint data = 0;
    if (rec->mask & 1)
        data |= (rx ? 0x200 : 0x100) | (rec->invert ? 1u << shift : 0);
    if (rec->mask & 0xE) {
        const int pam4 = rx ? kelvra_serdes_get_rx_line_encoding(s, a) : kelvra_serdes_get_tx_line_encoding(s, a);
        if (pam4) {
            Kelvra_serdes_datapath_t now = {};
            if ((rec->mask & 0xE) != 0xE) {
                if (rx)
                    kelvra_serdes_get_rx_datapath(s, a, &now);
                else
                    kelvra_serdes_get_tx_datapath(s, a, &now);
            }
            const uint gray = rec->mask & 2 ? rec->gray : now.gray;
            const uint precode = rec->mask & 4 ? rec->precode : now.precode;
            const uint swizzle = rec->mask & 8 ? rec->swizzle : now.swizzle;
            data |= (rx ? 0x800 : 0x400) | (gray ? 2u << shift : 0) | (precode ? 4u << shift : 0) |
                    (swizzle ? 8u << shift : 0);
        }
    }
    int ok;
    if (rx) {
        ok = PARALLEL_CHECK(s, list, 0x13, (int)data);
    } else {
        kelvra_parallel_serdes_int(s, list, 0x13, (int)data);
        ok = (list->results & 0xFF) == 0x13;
    }
    for (Kelvra_addr_t *r = list; r; r = r->next)
        r->results = (r->results & 0xFF) == 0x13 ? 0 : (uint)-1;
    return s->return_code == before && ok ? 0 : -1;
}

int GetDatapath(Sdal_t *s, uint a, Kelvra_serdes_datapath_t *rec, bool rx)
{
    const int before = s->return_code;
    *rec = Kelvra_serdes_datapath_t{};
    rec->invert = (uint)(rx ? kelvra_serdes_get_rx_invert(s, a) : kelvra_serdes_get_tx_invert(s, a));
    if (IsM4(s, a)) {
        rec->gray = rx ? Bit(Lsb(s, a, 43), 3) : Bit(Lsb(s, a, 41), 7);
        rec->precode = rx ? Bit(Lsb(s, a, 37), 4) : Bit(Lsb(s, a, 33), 9);
        rec->swizzle = Bit(Lsb(s, a, 109), rx ? 14 : 12);
    }
    SDAL_LOG(s, SDAL_DEBUG5, "SBus %s, Get %s datapath coding: invert: %d, gray: %d, precode: %d, swizzle: %d.\n",
             Addr(a), rx ? "Rx" : "Tx", rec->invert, rec->gray, rec->precode, rec->swizzle);
    return Done(s, before);
}

} // namespace

extern "C" {

uint serdes_get_int01_bits(Sdal_t *sdal, uint addr, uint mask)
{
    uint bits = 0;
    if (mask & 3)
        bits |= Lsb(sdal, addr, IsP1(sdal, addr) ? 238 : 38) & 3 & mask;
    if (mask & 4)
        bits |= OutputEnableBit(sdal, addr) << 2;
    return bits;
}

int kelvra_serdes_get_tx_rx_ready(Sdal_t *sdal, uint addr, int *tx, int *rx)
{
    const int before = sdal->return_code;
    const uint bits = serdes_get_int01_bits(sdal, addr, 3);
    *tx = (int)(bits & 1);
    *rx = (int)(bits >> 1 & 1);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, TX %s, RX %s\n", Addr(addr), EnableWord(*tx), EnableWord(*rx));
    return Done(sdal, before);
}

int kelvra_parallel_serdes_set_tx_rx_enable(Sdal_t *sdal, Kelvra_addr_t *list, int tx, int rx, int tx_output, uint extra)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "tx_en=%s, rx_en=%s,tx_output_en=%s\n", EnableWord(tx), EnableWord(rx),
             EnableWord(tx_output));
    const uint data = extra | (tx ? 1u : 0) | (rx ? 2u : 0) | (tx_output ? 4u : 0);
    const int result = kelvra_parallel_serdes_int(sdal, list, 0x01, (int)data);
    if (result != 1 || (list->results & 0xFF) != 1) {
        sdal->return_code--;
        return -1;
    }
    const uint mask = data & 3;
    if (mask) {
        int polls = 0;
        int waiting = 1;
        while (waiting) {
            polls++;
            waiting = 0;
            for (Kelvra_addr_t *r = list; r; r = r->next) {
                if ((serdes_get_int01_bits(sdal, ListAddr(r), 3) & mask) != mask)
                    waiting++;
            }
            if (!waiting)
                break;
            if (polls >= 21) {
                SDAL_LOG(sdal, SDAL_WARNING, "TX/RX RDY check timed out after %d loops. mask: 0x%x\n", 21, mask);
                return -1;
            }
            ms_sleep(1);
        }
        if (polls > 1)
            SDAL_LOG(sdal, SDAL_DEBUG6, "Int 0x01 loops: %d\n", polls);
    }
    return Done(sdal, before);
}

int kelvra_serdes_set_tx_rx_enable(Sdal_t *sdal, uint addr, int tx, int rx, int tx_output)
{
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx_en=%s, rx_en=%s,tx_output_en=%s\n", Addr(addr), EnableWord(tx),
             EnableWord(rx), EnableWord(tx_output));
    OneLane lane(addr);
    if (kelvra_parallel_serdes_set_tx_rx_enable(sdal, lane.list(), tx, rx, tx_output, 0) == 0)
        return 0;
    EnableFailureDump(sdal, addr);
    return -1;
}

int kelvra_serdes_get_tx_output_enable(Sdal_t *sdal, uint addr)
{
    const int on = (int)(serdes_get_int01_bits(sdal, addr, 4) >> 2 & 1);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, TX output %s\n", Addr(addr), EnableWord(on));
    return on;
}

int kelvra_serdes_set_tx_output_enable(Sdal_t *sdal, uint addr, int enable)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, TX output_en=%s\n", Addr(addr), EnableWord(enable));
    const uint bits = serdes_get_int01_bits(sdal, addr, 0xFB) | (enable ? 4u : 0);
    SERDES_CHECK(sdal, addr, 0x01, (int)bits);
    return Done(sdal, before);
}

int kelvra_serdes_get_tx_invert(Sdal_t *sdal, uint addr)
{
    int on;
    switch (Design(sdal, addr)) {
    case 1: on = Bit(Esb(sdal, addr, 529), 3); break;
    case 2: case 5: case 9: on = Bit(Esb(sdal, addr, 223), 5); break;
    case 3:
        on = Process(sdal, addr) == PROCESS_B ? (Esb(sdal, addr, 354) & 0x380) != 0 : Bit(Esb(sdal, addr, 350), 5);
        break;
    case 4: on = Bit(Esb(sdal, addr, 222), 5); break;
    case 10: on = Bit(Esb(sdal, addr, 1086), 5); break;
    case 6:
        if (FwLow(sdal, addr) < 0x05F) {
            on = Bit(Esb(sdal, addr, 223), 5);
            break;
        }
        [[fallthrough]];
    default: on = Bit(Esb(sdal, addr, 41), 6) || Bit(Esb(sdal, addr, 33), 1); break;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx_invert=%s\n", Addr(addr), sdal_onoff_to_str(on));
    return on;
}

int kelvra_serdes_set_tx_invert(Sdal_t *sdal, uint addr, int invert)
{
    const int before = sdal->return_code;
    SERDES_CHECK(sdal, addr, 0x13, 0x100 | (invert ? 1 : 0));
    return Done(sdal, before);
}

int kelvra_serdes_get_rx_invert(Sdal_t *sdal, uint addr)
{
    int on;
    switch (Design(sdal, addr)) {
    case 1: on = Bit(Esb(sdal, addr, 96), 3); break;
    case 3: on = Bit(Lsb(sdal, addr, 236), 0); break;
    case 5: case 6: case 7: on = Bit(Lsb(sdal, addr, 43), 2) || Bit(Lsb(sdal, addr, 37), 5); break;
    default: on = Bit(Lsb(sdal, addr, 36), 0); break;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, rx_invert=%s\n", Addr(addr), sdal_onoff_to_str(on));
    return on;
}

int kelvra_serdes_set_rx_invert(Sdal_t *sdal, uint addr, int invert)
{
    const int before = sdal->return_code;
    SERDES_CHECK(sdal, addr, 0x13, invert ? 0x210 : 0x200);
    return Done(sdal, before);
}

int kelvra_serdes_get_tx_datapath(Sdal_t *sdal, uint addr, Kelvra_serdes_datapath_t *rec)
{
    return GetDatapath(sdal, addr, rec, false);
}

int kelvra_serdes_get_rx_datapath(Sdal_t *sdal, uint addr, Kelvra_serdes_datapath_t *rec)
{
    return GetDatapath(sdal, addr, rec, true);
}

int kelvra_parallel_serdes_set_tx_datapath(Sdal_t *sdal, Kelvra_addr_t *list, Kelvra_serdes_datapath_t *rec)
{
    return SetDatapath(sdal, list, rec, false);
}

int kelvra_parallel_serdes_set_rx_datapath(Sdal_t *sdal, Kelvra_addr_t *list, Kelvra_serdes_datapath_t *rec)
{
    return SetDatapath(sdal, list, rec, true);
}

int kelvra_serdes_set_tx_datapath(Sdal_t *sdal, uint addr, Kelvra_serdes_datapath_t *rec)
{
    OneLane lane(addr);
    return SetDatapath(sdal, lane.list(), rec, false);
}

int kelvra_serdes_set_rx_datapath(Sdal_t *sdal, uint addr, Kelvra_serdes_datapath_t *rec)
{
    OneLane lane(addr);
    return SetDatapath(sdal, lane.list(), rec, true);
}

int kelvra_serdes_get_tx_datapath_encoding(Sdal_t *sdal, uint addr, int *gray, int *precode)
{
    Kelvra_serdes_datapath_t rec;
    const int result = GetDatapath(sdal, addr, &rec, false);
    *gray = (int)rec.gray;
    *precode = (int)rec.precode;
    return result;
}

int kelvra_serdes_get_rx_datapath_encoding(Sdal_t *sdal, uint addr, int *gray, int *precode)
{
    Kelvra_serdes_datapath_t rec;
    const int result = GetDatapath(sdal, addr, &rec, true);
    *gray = (int)rec.gray;
    *precode = (int)rec.precode;
    return result;
}

int kelvra_serdes_set_tx_datapath_encoding(Sdal_t *sdal, uint addr, int gray, int precode)
{
    Kelvra_serdes_datapath_t rec = {0xE, 0, (uint)gray, (uint)precode, 0};
    return kelvra_serdes_set_tx_datapath(sdal, addr, &rec);
}

int kelvra_serdes_set_rx_datapath_encoding(Sdal_t *sdal, uint addr, int gray, int precode)
{
    Kelvra_serdes_datapath_t rec = {0xE, 0, (uint)gray, (uint)precode, 0};
    return kelvra_serdes_set_rx_datapath(sdal, addr, &rec);
}

int kelvra_serdes_width_to_bits(int width)
{
    switch (width) {
    case 10: return 0;
    case 16: return 4;
    case 20: return 2;
    case 32: return 5;
    case 40: return 3;
    case 64: return 6;
    case 80: return 7;
    default: return -1;
    }
}

int kelvra_serdes_bits_to_width(int code) { return kFieldWidths[code & 7]; }

int kelvra_serdes_get_tx_rx_width(Sdal_t *sdal, uint addr, int *tx, int *rx)
{
    const int before = sdal->return_code;
    const uint design = Design(sdal, addr);
    if (design == 1) {
        // The two fields sit in bits 1-2 of the field code (10, 20, 40 or 80
        // bits); the receive field is moved down to the same place.
        const uint v = Esb(sdal, addr, 769);
        *tx = kelvra_serdes_bits_to_width((int)(v & 6));
        *rx = kelvra_serdes_bits_to_width((int)(v >> 3 & 6));
    } else {
        const uint v = Lsb(sdal, addr, design == 3 ? 234 : 34);
        *tx = kelvra_serdes_bits_to_width((int)(v >> 8 & 7));
        *rx = kelvra_serdes_bits_to_width((int)(v >> 12 & 7));
    }
    if (design != 3) {
        if ((design == 2 || design == 4 || design == 10) && Bit(Lsb(sdal, addr, 33), 3))
            *tx *= 2;
        if (design != 1 && design != 7 && Bit(Lsb(sdal, addr, 36), 3))
            *rx *= 2;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx/rx width mode %d/%d bits\n", Addr(addr), *tx, *rx);
    return Done(sdal, before);
}

int kelvra_parallel_serdes_set_tx_rx_width_pam(Sdal_t *sdal, Kelvra_addr_t *list, int tx_width, int rx_width,
                                               int tx_encoding, int rx_encoding)
{
    const int before = sdal->return_code;
    const uint a = ListAddr(list);
    const int txc = kelvra_serdes_width_to_bits(tx_width), rxc = kelvra_serdes_width_to_bits(rx_width);
    if (txc < 0 || rxc < 0) {
        SDAL_FAIL(sdal, "ERROR: SBus %s, invalid width(s) %d/%d requested.\n", Addr(a), tx_width, rx_width);
        return -1;
    }
    uint code = (uint)txc | (uint)rxc << 4;
    const uint build = sdal_get_firmware_build(sdal, a);
    if ((build & 6) == 4)
        code |= 0x8800;
    const uint design = Design(sdal, a);
    if (design >= 5 && design <= 7) {
        if (tx_encoding == 1)
            code |= 8;
        if (rx_encoding == 1)
            code |= 0x80;
    }
    if (design == 3 && tx_width != rx_width) {
        SDAL_FAIL(sdal, "SBus %s: SerDes P1 requires Tx and Rx widths to match.\n", Addr(a));
        return -1;
    }
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx/rx width mode %d/%d bits, mask=0x%x\n", Addr(a), tx_width, rx_width, code);
    PARALLEL_CHECK(sdal, list, 0x14, (int)code);
    return Done(sdal, before);
}

int kelvra_serdes_set_tx_rx_width_pam(Sdal_t *sdal, uint addr, int tx_width, int rx_width, int tx_encoding,
                                      int rx_encoding)
{
    OneLane lane(addr);
    const int result = kelvra_parallel_serdes_set_tx_rx_width_pam(sdal, lane.list(), tx_width, rx_width, tx_encoding, rx_encoding);
    if (result != 0)
        SDAL_LOG(sdal, SDAL_ERROR, "SBus %s\n", Addr(addr));
    return result;
}

int kelvra_serdes_set_tx_rx_width(Sdal_t *sdal, uint addr, int tx_width, int rx_width)
{
    return kelvra_serdes_set_tx_rx_width_pam(sdal, addr, tx_width, rx_width, 0, 0);
}

int kelvra_serdes_get_tx_rx_line_encoding(Sdal_t *sdal, uint addr, int *tx, int *rx)
{
    const int before = sdal->return_code;
    *tx = *rx = 0;
    if (IsM4(sdal, addr)) {
        const uint v = Lsb(sdal, addr, 34);
        *tx = Bit(v, 4);
        *rx = Bit(v, 6);
        SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, ip_type %d, return tx=%s, rx=%s\n", Addr(addr), 21,
                 sdal_line_encoding_to_str(*tx), sdal_line_encoding_to_str(*rx));
    }
    return Done(sdal, before);
}

int kelvra_serdes_get_tx_line_encoding(Sdal_t *sdal, uint addr)
{
    int tx, rx;
    return kelvra_serdes_get_tx_rx_line_encoding(sdal, addr, &tx, &rx) == 0 && tx == 1 ? 1 : 0;
}

int kelvra_serdes_get_rx_line_encoding(Sdal_t *sdal, uint addr)
{
    int tx, rx;
    return kelvra_serdes_get_tx_rx_line_encoding(sdal, addr, &tx, &rx) == 0 && rx == 1 ? 1 : 0;
}

int kelvra_serdes_get_rx_term(Sdal_t *sdal, uint addr)
{
    struct Where {
        Kelvra_serdes_mem_type_t ft;
        uint freg, fbit, areg, abit;
    } w;
    switch (Design(sdal, addr)) {
    case 1: w = {KELVRA_LSB, 36, 10, 32, 10}; break;
    case 3: w = {KELVRA_ESB, 236, 14, 160, 5}; break;
    case 4: w = {KELVRA_LSB, 35, 11, 32, 10}; break;
    case 10: w = {KELVRA_ESB, 1055, 6, 1055, 5}; break;
    default: w = {KELVRA_ESB, 199, 6, 199, 5}; break;
    }
    int term;
    if (Bit(kelvra_serdes_mem_rd(sdal, addr, w.ft, w.freg), (int)w.fbit))
        term = KELVRA_TERM_FLOAT;
    else
        term = Bit(Esb(sdal, addr, w.areg), (int)w.abit) ? KELVRA_TERM_AVDD : KELVRA_TERM_AGND;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, term=%s\n", Addr(addr), sdal_term_to_str(term));
    return term;
}

int kelvra_serdes_set_rx_term(Sdal_t *sdal, uint addr, int term)
{
    const int before = sdal->return_code;
    if (sdal_get_lsb_rev(sdal, addr) < 3 && Process(sdal, addr) != PROCESS_E) {
        if (term == KELVRA_TERM_FLOAT) {
            LsbRmw(sdal, addr, 36, 1u << 10, 1u << 10);
        } else {
            EsbRmw(sdal, addr, 32, term == KELVRA_TERM_AVDD ? 1u << 10 : 0, 1u << 10);
            LsbRmw(sdal, addr, 36, 0, 1u << 10);
        }
        return Done(sdal, before);
    }
    const int data = term == KELVRA_TERM_AVDD ? 1 : term == KELVRA_TERM_FLOAT ? 2 : 0;
    if (!SERDES_CHECK(sdal, addr, 0x2B, data))
        return -1;
    return Done(sdal, before);
}

int kelvra_serdes_get_rx_input_loopback(Sdal_t *sdal, uint addr)
{
    const LoopReg r = InputLoopback(Design(sdal, addr));
    const int internal = (Esb(sdal, addr, r.reg) & r.mask) != 0;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, rx_input_loopback=%s\n", Addr(addr), internal ? "internal" : "external");
    return internal;
}

int kelvra_serdes_set_rx_input_loopback(Sdal_t *sdal, uint addr, int internal)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, loopback=%s\n", Addr(addr), internal ? "internal" : "external");
    SERDES_CHECK(sdal, addr, 0x08, 0x100 | (internal ? 1 : 0));
    return Done(sdal, before);
}

int kelvra_serdes_slip_bits(Sdal_t *sdal, uint addr, uint bits)
{
    return SERDES_CHECK(sdal, addr, 0x0C, (int)(bits & 0x7F)) ? 1 : 0;
}

int kelvra_serdes_slip_rx_phase(Sdal_t *sdal, uint addr, uint steps, int flag)
{
    return SERDES_CHECK(sdal, addr, 0x0E, (int)((steps & 0x3F) << 8 | (flag ? 0x8000u : 0))) ? 1 : 0;
}

int kelvra_serdes_slip_tx_phase(Sdal_t *sdal, uint addr, uint steps, int flag)
{
    return SERDES_CHECK(sdal, addr, 0x0D, (int)((steps & 0x1F) | (flag ? 0x8000u : 0))) ? 1 : 0;
}

int kelvra_serdes_enable_core_bit_slip(Sdal_t *sdal, uint addr, int enable, int flag)
{
    int data = enable ? 0x100 : 0;
    if (Design(sdal, addr) == 1 && flag)
        data = enable ? 0x300 : 0x200;
    return SERDES_CHECK(sdal, addr, 0x0C, data) ? 1 : 0;
}

int kelvra_serdes_enable_core_to_cntl(Sdal_t *sdal, uint addr, int a, int b)
{
    const int data = (a ? 1 : 0) | (b ? 2 : 0);
    const int ok = SERDES_CHECK(sdal, addr, 0x27, data) ? 1 : 0;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s; data = %x, rc = %s.\n", Addr(addr), data, sdal_bool_to_str(ok));
    return ok;
}

int kelvra_serdes_enable_pcs_fifo_clock(Sdal_t *sdal, uint addr, int enable)
{
    const int before = sdal->return_code;
    EsbWr(sdal, addr, 194, enable ? 0 : 15);
    return sdal->return_code == before ? 1 : 0;
}

int kelvra_serdes_enable_low_power_mode(Sdal_t *sdal, uint addr, int enable)
{
    const uint type = sdal_get_ip_type(sdal, addr);
    if (Process(sdal, addr) != PROCESS_B || (type != 1 && type != 21))
        return 0;
    const int before = sdal->return_code;
    const uint design = Design(sdal, addr);
    bool was_on;
    if (design == 2) {
        if (enable)
            kelvra_scpu_int(sdal, addr, 0x0F, 0x100);
        was_on = (Esb(sdal, addr, 147) >> 8 & 0xF) == 4;
        EsbRmw(sdal, addr, 144, enable ? 0 : 0x260, 0x7F0);
        EsbRmw(sdal, addr, 147, enable ? 0x400 : 0, 0xF00);
        EsbRmw(sdal, addr, 190, enable ? 0xF0F : 0x505, 0xF0F);
        EsbRmw(sdal, addr, 185, enable ? 0xF000 : 0x5000, 0xF000);
    } else if (design == 7) {
        was_on = (Esb(sdal, addr, 248) & 0x70) == 0x70;
        const bool pam4 = kelvra_serdes_get_rx_line_encoding(sdal, addr) != 0;
        EsbRmw(sdal, addr, 138, enable ? 0 : 0x600, 0x600);
        EsbWr(sdal, addr, 139, enable ? 0xFFFF : 0x5555);
        EsbRmw(sdal, addr, 144, enable ? 0 : 0x260, 0x7F0);
        EsbRmw(sdal, addr, 147, enable ? (pam4 ? 0x40 : 0) : 0x40, 0x70);
        if (!enable || pam4)
            EsbRmw(sdal, addr, 190, 0xFFD0, 0xFFF0);
        EsbRmw(sdal, addr, 159, enable ? 0 : 0xC000, 0xC000);
        EsbWr(sdal, addr, 186, enable ? 15 : 5);
        EsbRmw(sdal, addr, 248, enable ? 0x70 : 0, 0x70);
        EsbRmw(sdal, addr, 318, enable ? 0xF0 : 0, 0xF0);
        EsbRmw(sdal, addr, 246, enable ? (Bit(Esb(sdal, addr, 216), 15) ? 0x0F : 0xF0) : 0, 0xFF);
        EsbRmw(sdal, addr, 204, enable ? (Bit(Esb(sdal, addr, 202), 15) ? 0x0F : 0xF0) : 0, 0xFF);
    } else {
        return 0;
    }
    return was_on && sdal->return_code == before ? 1 : 0;
}

int kelvra_serdes_get_default_width(Sdal_t *sdal, uint addr)
{
    if (IsM4(sdal, addr))
        return 80;
    return Design(sdal, addr) == 9 ? 16 : 40;
}

} // extern "C"
