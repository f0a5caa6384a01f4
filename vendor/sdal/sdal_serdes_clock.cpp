// SerDes clock selection: the interrupt 0x30 word as the LSB and ESB registers
// show it, the processor and transmit-PLL sources, the PCS architecture, and
// the five receiver clocks with their read, apply and print forms.
#include <string>

#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

// The position of a register value in its list is the source code, and the ninth entry (index 8)
// means the field is off. The order therefore matters, and ThirdField depends on there being nine
// entries.
const uint kList192[9] = {3190, 7213, 7285, 5165, 23651, 5238, 5246, 23597, 7221};
const uint kList193[9] = {2285, 6235, 6379, 4187, 14535, 4333, 4349, 14427, 6251};

// Gives bits 8-11 of the interrupt 0x30 word: 0 for off, otherwise 0x800 plus a 3-bit code in bits
// 8-10.
uint ThirdField(Sdal_t *s, uint a)
{
    const uint design = Design(s, a);
    if (design == 1 || design == 2 || design == 9) {
        // Design 1: ESB 115 bit 0 off-flag, field in bits 2-4; designs 2 and
        // 9: ESB 193 bit 3, field in bits 8-10.
        const uint v = Esb(s, a, design == 1 ? 115 : 193);
        if (Bit(v, design == 1 ? 0 : 3))
            return 0;
        // The shift binds tighter than the OR, so only the code moves. On design 1, a register
        // value of 0x14 has bit 0 clear and code 5, which gives 0xD00.
        return 0x800 | (design == 1 ? (v >> 2 & 7) : (v >> 8 & 7)) << 8;
    }
    // These designs report the field as off without a register read.
    if (design == 3 || design == 4 || design == 6)
        return 0;
    uint reg = 192;
    const uint *list = kList192;
    if (design == 7) {
        // The register depends on the IP revision, but both registers are decoded with the same
        // list.
        reg = sdal_get_ip_rev(s, a) < 34 ? 193 : 251;
        list = kList193;
    } else if (design == 10) {
        reg = 1048;
        list = kList193;
    }
    const uint v = Esb(s, a, reg);
    // The whole register must equal an entry. On register 192, 7285 is at index 2 and gives 0xA00,
    // while 7221 at index 8 gives 0. An unlisted value also gives 0, and the warning is what tells
    // it from off.
    for (uint i = 0; i < 9; i++) {
        if (list[i] == v)
            return i < 8 ? 0x800 | i << 8 : 0;
    }
    SDAL_LOG(s, SDAL_WARNING, "Unexpected value read from ESB register 0x%x: 0x%x\n", reg, v);
    return 0;
}

struct ClockSpec {
    const char *name;
    uint sel;
};

// Designs 2 and 9 write some receiver clocks straight into ESB 183 and 147:
// field is the 4-bit field number, q the ESB 183 value, p the ESB 147 value.
int DirectClock(Sdal_t *s, uint a, int field, uint q, uint p)
{
    // For the edge clock (field 1) with q 8 and p 2, this puts 0x80 in ESB 183 and 0x20 in ESB
    // 147. The 4-bit masks keep the other clocks' fields and clear old bits of this one, which the
    // read function would otherwise find first.
    const uint shift = (uint)field * 4;
    EsbRmw(s, a, 183, q << shift, 0xFu << shift);
    EsbRmw(s, a, 147, p << shift, 0xFu << shift);
    return 1;
}

bool DirectDesign(Sdal_t *s, uint a)
{
    const uint d = Design(s, a);
    return d == 2 || d == 9;
}

// The low four bits of data choose the clock (0 data, 1 DFE, 2 CDC, 3 edge, 4 test) and the source
// sits above them, so edge with source 3 is 0x33.
int ViaInterrupt(Sdal_t *s, uint a, int data) { return SERDES_CHECK(s, a, 0x0F, data) ? 1 : 0; }

void LogSetting(Sdal_t *s, uint a, const char *which, const char *name)
{
    // Called before the write, so the trace shows the attempt even when the write fails.
    SDAL_LOG(s, SDAL_DEBUG4, "Sbus %s, Setting %s clock source to %s.\n", Addr(a), which, name);
}

const char *RxName(int v) { return sdal_rx_clock_to_str(v); }

} // namespace

extern "C" {

int sdal_get_pcs_architecture(Sdal_t *sdal, uint addr)
{
    const uint type = sdal_get_ip_type(sdal, addr);
    if (type != 1)
        return type == 22 ? 0 : 2;
    const uint process = Process(sdal, addr);
    if (process == PROCESS_F)
        return Design(sdal, addr) == 4 ? 2 : 1;
    if (process == PROCESS_B) {
        const uint rev = sdal_get_ip_rev(sdal, addr);
        // The conditional applies to the whole OR: revisions up to 22, and 25 and 26, give 1,
        // while 23, 24 and 27 upward give 2.
        return rev == 25 || rev == 26 || rev <= 22 ? 1 : 2;
    }
    return 2;
}

uint sdal_serdes_get_int30_bits(Sdal_t *sdal, uint addr, uint mask)
{
    const uint design = Design(sdal, addr);
    uint result = 0;
    // The processor field is read whatever the mask says; the mask only decides whether it enters
    // the result.
    const uint cpu = Lsb(sdal, addr, design == 3 ? 214 : 12) >> 8 & 7;
    if (mask & 7)
        result |= cpu;
    if ((mask & 0xF0) && design != 3) {
        uint ra, rb, start;
        switch (design) {
        case 1: ra = 768; start = 6; rb = 512; break;
        case 4: ra = 768; start = 3; rb = 8; break;
        case 10: ra = 1122; start = 3; rb = 1067; break;
        default: ra = 240; start = 3; rb = 209; break;
        }
        const uint A = Esb(sdal, addr, ra), B = Esb(sdal, addr, rb);
        // Both 2-bit fields are placed where the result needs them: B's bits 10-11 go to bits 4-5,
        // A's pair to bits 6-7.
        const uint w = (B >> 10 & 3) << 4 | (A >> start & 3) << 6;
        uint pll;
        // The bits count from the bottom up: a bit matters only if the ones below it, from bit 4,
        // are set. With B's field 3 and A's field 2, w is 0xB0; bit 6 is clear, so bit 7 is
        // dropped and the source is 0x30.
        if (!Bit(w, 4))
            pll = 0;
        else if ((w & 0x30) == 0x10)
            pll = 0x10;
        else if ((w & 0x70) == 0x30)
            pll = 0x30;
        else
            pll = w & 0xF0;
        result |= pll;
    }
    if (mask & 0xF00)
        result |= ThirdField(sdal, addr);
    return result;
}

int kelvra_serdes_get_scpu_clk_src(Sdal_t *sdal, uint addr)
{
    const int clk = (int)sdal_serdes_get_int30_bits(sdal, addr, 7);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, scpu_clk %s\n", Addr(addr), sdal_scpu_clk_to_str(clk));
    return clk;
}

int kelvra_serdes_set_scpu_clk_src(Sdal_t *sdal, uint addr, int source)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, scpu_clk=%s\n", Addr(addr), sdal_scpu_clk_to_str(source));
    uint target = addr;
    // On such a device the interrupt goes to lane address 0xF3, while the current fields are still
    // read from the lane the caller named.
    if (IsP1(sdal, addr))
        target = kelvra_make_sbus_lane_addr(addr, 0xF3);
    const uint keep = sdal_get_pcs_architecture(sdal, addr) == 2 ? 0xF0 : 0xFF0;
    // The other fields are read back first because one word carries them all. With source 2 and a
    // PLL source of 0x30 the word is 0x32, plus the third field where it is kept.
    const uint word = ((uint)source & 7) | sdal_serdes_get_int30_bits(sdal, addr, keep);
    SERDES_CHECK(sdal, target, 0x30, (int)word);
    return Done(sdal, before);
}

int kelvra_serdes_get_tx_pll_clk_src(Sdal_t *sdal, uint addr)
{
    const int clk = (int)sdal_serdes_get_int30_bits(sdal, addr, 0xF0);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx_pll_clk %s\n", Addr(addr), sdal_pll_clk_to_str(clk));
    return clk;
}

int kelvra_serdes_set_tx_pll_clk_src(Sdal_t *sdal, uint addr, int source)
{
    const int before = sdal->return_code;
    const uint keep = sdal_get_pcs_architecture(sdal, addr) == 2 ? 0x0F : 0xFF0F;
    // Bit 3 is set on each PLL change, unlike in the processor setter. Source 0x30 with processor
    // source 2 gives 0x3A before the third field.
    const uint word = (uint)source | 8 | sdal_serdes_get_int30_bits(sdal, addr, keep);
    SERDES_CHECK(sdal, addr, 0x30, (int)word);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx_pll_clk=%s\n", Addr(addr), sdal_pll_clk_to_str(source));
    return Done(sdal, before);
}

int kelvra_serdes_set_rx_data_clock(Sdal_t *sdal, uint addr, int source)
{
    LogSetting(sdal, addr, "DATA", RxName(source));
    // On designs 2 and 9 only sources 0 and 3 are written directly; 1 and 2 still go through the
    // interrupt.
    if (DirectDesign(sdal, addr) && (source == 0 || source == 3))
        return DirectClock(sdal, addr, 0, source == 3 ? 8 : 1, 2);
    return ViaInterrupt(sdal, addr, source << 4);
}

int kelvra_serdes_set_rx_edge_clock(Sdal_t *sdal, uint addr, int source)
{
    LogSetting(sdal, addr, "EDGE", RxName(source));
    if (DirectDesign(sdal, addr) && (source == 0 || source == 3))
        return DirectClock(sdal, addr, 1, source == 3 ? 8 : 1, 2);
    return ViaInterrupt(sdal, addr, source << 4 | 3);
}

int kelvra_serdes_set_rx_test_clock(Sdal_t *sdal, uint addr, int source)
{
    LogSetting(sdal, addr, "TEST", RxName(source));
    // The direct sources are 0 and 2 here, not 0 and 3 as for data and edge, and source 2 sets bit
    // 2 of the field.
    if (DirectDesign(sdal, addr) && (source == 0 || source == 2))
        return DirectClock(sdal, addr, 2, source == 2 ? 4 : 1, 2);
    return ViaInterrupt(sdal, addr, source << 4 | 4);
}

int kelvra_serdes_set_rx_dfe_clock(Sdal_t *sdal, uint addr, int source)
{
    LogSetting(sdal, addr, "DFE", RxName(source));
    // Here every source is written directly. Sources 1 and 2 are told apart in ESB 147 and source
    // 3 in ESB 183; any other value ends up as source 0.
    if (DirectDesign(sdal, addr))
        return DirectClock(sdal, addr, 3, source == 3 ? 8 : 1, source == 1 ? 8 : source == 2 ? 4 : 2);
    return ViaInterrupt(sdal, addr, source << 4 | 1);
}

int kelvra_serdes_set_rx_cdc_clock(Sdal_t *sdal, uint addr, int source)
{
    LogSetting(sdal, addr, "CDC", sdal_rx_clock_cdc_to_str(source));
    if (DirectDesign(sdal, addr)) {
        const int before = sdal->return_code;
        EsbRmw(sdal, addr, 148, ((uint)source & 3) << 9, 0x600);
        return sdal->return_code == before ? 1 : 0;
    }
    // The default keeps two bits of the source: 5 gives 0x12 and 6 gives 0x22.
    int data = (source & 3) << 4 | 2;
    if (Design(sdal, addr) == 10) {
        // On design 10, sources 0 to 3 are short forms of 5, 6, 9 and 10, which lead to the same
        // four words. Sources above 8 add 0x42 in place of 2, so 9 gives 0x52.
        static const int kLow[4] = {0x12, 0x22, 0x52, 0x62};
        if (source >= 0 && source <= 3)
            data = kLow[source];
        else if (source > 8)
            data = ((source & 3) << 4) + 0x42;
    }
    return ViaInterrupt(sdal, addr, data);
}

int kelvra_serdes_rx_clock_apply(Sdal_t *sdal, uint addr, uint flags, const Kelvra_serdes_rx_clocks_t *rec)
{
    // The setters' own results are not used; success is judged from return_code by Done. A failed
    // clock does not stop the ones after it.
    const int before = sdal->return_code;
    if (flags & KELVRA_RX_CLK_DATA)
        kelvra_serdes_set_rx_data_clock(sdal, addr, (int)rec->data);
    if (flags & KELVRA_RX_CLK_EDGE)
        kelvra_serdes_set_rx_edge_clock(sdal, addr, (int)rec->edge);
    if (flags & KELVRA_RX_CLK_TEST)
        kelvra_serdes_set_rx_test_clock(sdal, addr, (int)rec->test);
    if (flags & KELVRA_RX_CLK_DFE)
        kelvra_serdes_set_rx_dfe_clock(sdal, addr, (int)rec->dfe);
    if (flags & KELVRA_RX_CLK_CDC)
        kelvra_serdes_set_rx_cdc_clock(sdal, addr, (int)rec->cdc);
    return Done(sdal, before);
}

int kelvra_serdes_rx_clock_write(Sdal_t *sdal, uint addr, const Kelvra_serdes_rx_clocks_t *rec)
{
    return kelvra_serdes_rx_clock_apply(sdal, addr, KELVRA_RX_CLK_ALL, rec);
}

int kelvra_serdes_rx_clock_read(Sdal_t *sdal, uint addr, Kelvra_serdes_rx_clocks_t *rec)
{
    const int before = sdal->return_code;
    const uint design = Design(sdal, addr);
    if (design == 1 || design == 4) {
        const uint v = Esb(sdal, addr, 48);
        *rec = {v & 3, v >> 2 & 3, v >> 4 & 3, v >> 6 & 3, v >> 9 & 3};
    } else if (design == 2 || design == 9) {
        const uint P = Esb(sdal, addr, 147), Q = Esb(sdal, addr, 183);
        // Tests bits in order of priority, ESB 147 before ESB 183, and the first one set decides.
        // For the edge clock, 0x20 in P and 0x80 in Q miss bits 7 and 6 of P, then hit bit 7 of Q
        // and give 3, the source DirectClock wrote.
        auto pick = [&](int p1, uint v1, int p2, uint v2, int q1, uint w1, int q2, uint w2, int q3) -> uint {
            if (Bit(P, p1)) return v1;
            if (Bit(P, p2)) return v2;
            if (Bit(Q, q1)) return w1;
            if (Bit(Q, q2)) return w2;
            return Bit(Q, q3);
        };
        rec->data = pick(3, 1, 2, 2, 3, 3, 2, 2, 1);
        rec->dfe = pick(15, 1, 14, 2, 15, 3, 14, 2, 13);
        rec->edge = pick(7, 2, 6, 1, 7, 3, 6, 2, 5);
        // Written out because two different bits, 10 of P and 11 of Q, both mean source 3, which
        // pick cannot express.
        rec->test = Bit(P, 11) ? 1 : (Bit(P, 10) || Bit(Q, 11)) ? 3 : Bit(Q, 10) ? 2 : Bit(Q, 9);
        rec->cdc = Esb(sdal, addr, 148) >> 9 & 3;
    } else if (design == 5) {
        const uint P = Esb(sdal, addr, 147);
        *rec = {(P & 3) + 1, (P >> 4 & 3) + 1, (P >> 8 & 3) + 1, (P >> 12 & 3) + 1, Esb(sdal, addr, 148) >> 9 & 3};
    } else if (design == 7) {
        const uint P = Esb(sdal, addr, 147), R = Esb(sdal, addr, 181);
        // Each 3-bit field has one bit per source, in reverse order: 1 means source 3 and 4 means
        // source 1. No bit, or more than one, reads as 0.
        auto map = [](uint f) -> uint { return f == 1 ? 3 : f == 2 ? 2 : f == 4 ? 1 : 0; };
        *rec = {map(P >> 1 & 7), map(P >> 7 & 7), map(P >> 10 & 7), map(P >> 13 & 7), R >> 10 & 3};
    } else if (design == 10) {
        // Indexed by the raw 2-bit field, so raw 0 is source 2 and raw 3 is source 0.
        static const uint kList[4] = {2, 1, 3, 0};
        static const uint kCdcHigh[4] = {10, 9, 11, 4}, kCdcLow[4] = {6, 5, 7, 4};
        const uint R = Esb(sdal, addr, 1488);
        // The same two CDC bits mean different sources depending on this bit: raw 1 is 9 when it
        // is set and 5 when it is clear.
        const bool high = Bit(Esb(sdal, addr, 1408), 10);
        *rec = {kList[R >> 4 & 3], kList[R >> 8 & 3], kList[R >> 10 & 3], kList[R & 3],
                (high ? kCdcHigh : kCdcLow)[R >> 2 & 3]};
    } else {
        *rec = {1, 2, 3, 1, 0};
    }
    // The text is built only when debugging is on, since it costs an allocation and has no effect
    // on rec.
    if (sdal->debug != 0) {
        char *text = kelvra_serdes_rx_clock_print(sdal, addr, KELVRA_RX_CLK_ALL, rec);
        std::string squeezed;
        for (size_t i = 0; text && text[i]; i++) {
            char c = text[i];
            if (c == '\n') {
                // The text starts with a newline, which is dropped so that the line does not open
                // with a comma; later ones become commas, and runs of spaces shrink to one.
                if (i == 0)
                    continue;
                c = ',';
            }
            if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ')
                continue;
            squeezed += c;
        }
        // squeezed holds its own copy, so the buffer can be released before the log call.
        sdal_free(sdal, text, "rx clock text");
        SDAL_LOG(sdal, SDAL_DEBUG4, "SBus %s, Read Rx clocks structure: {%s }\n", Addr(addr), squeezed.c_str());
    }
    return Done(sdal, before);
}

char *kelvra_serdes_rx_clock_print(Sdal_t *sdal, uint addr, uint flags, const Kelvra_serdes_rx_clocks_t *rec)
{
    (void)addr;
    char *buf = nullptr, *end = nullptr;
    int size = 0;
    // Runs whatever the flags are, so the buffer passes through sdal_buf_add at least once even
    // when flags is 0.
    sdal_buf_add(sdal, &buf, &end, &size, "%s", "");
    if (flags & KELVRA_RX_CLK_DATA)
        sdal_buf_add(sdal, &buf, &end, &size, "\n    Data : %s", RxName((int)rec->data));
    if (flags & KELVRA_RX_CLK_EDGE)
        sdal_buf_add(sdal, &buf, &end, &size, "\n    Edge : %s", RxName((int)rec->edge));
    if (flags & KELVRA_RX_CLK_TEST)
        sdal_buf_add(sdal, &buf, &end, &size, "\n    Test : %s", RxName((int)rec->test));
    if (flags & KELVRA_RX_CLK_DFE)
        sdal_buf_add(sdal, &buf, &end, &size, "\n    DFE  : %s", RxName((int)rec->dfe));
    if (flags & KELVRA_RX_CLK_CDC)
        sdal_buf_add(sdal, &buf, &end, &size, "\n    CDC  : %s", sdal_rx_clock_cdc_to_str((int)rec->cdc));
    return buf;
}

} // extern "C"
