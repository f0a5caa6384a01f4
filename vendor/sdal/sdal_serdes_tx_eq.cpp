// SerDes transmit equalisation: the record, its read for old and new
// firmware, the writes per design over interrupt 0x15, the slew register and
// the deep post-cursor mode of process-B M4 lanes.
#include <cstring>

#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

int SlewRegister(uint design)
{
    switch (design) {
    case 1: return 0x240;
    case 2: case 9: return 0xE5;
    case 4: return 0x40;
    default: return -1;
    }
}

short Read15(Sdal_t *s, uint a, uint selector) { return (short)kelvra_scpu_int(s, a, 0x15, (int)(selector | 0x100)); }

bool Write15(Sdal_t *s, uint a, uint data) { return (kelvra_scpu_int(s, a, 0x15, (int)data) & 0xFF) == 0x15; }

// Sends the words in order; false at the first reply that does not echo 0x15.
bool SerdesTxEqWriteAll(Sdal_t *s, uint a, const uint *words, int count)
{
    for (int i = 0; i < count; i++) {
        if (!Write15(s, a, words[i]))
            return false;
    }
    return true;
}

bool DeepPostFirmware(Sdal_t *s, uint a)
{
    const uint rev = FwLow(s, a);
    return rev >= 144 || (rev == 129 && (kelvra_firmware_get_engineering_id(s, a) & 0xFFF) >= 10);
}

bool DeepPostLane(Sdal_t *s, uint a) { return Process(s, a) == PROCESS_B && IsM4(s, a) && DeepPostFirmware(s, a); }

bool SlewStep(Sdal_t *s, uint a, uint design, int slew)
{
    const int reg = SlewRegister(design);
    if (reg < 0)
        return true;
    if (slew < 0 || slew > 3) {
        SDAL_FAIL(s, "SBus %s, Incorrect return value of Interrupt 0x15 for: slew = %d\n", Addr(a), slew);
        return false;
    }
    EsbRmw(s, a, (uint)reg, (uint)slew, 3);
    return true;
}

} // namespace

extern "C" {

void kelvra_serdes_tx_eq_init(Kelvra_serdes_tx_eq_t *rec) { memset(rec, 0, sizeof *rec); }

int kelvra_serdes_tx_eq_deep_post_active(Sdal_t *sdal, uint addr)
{
    return DeepPostLane(sdal, addr) && Bit(Esb(sdal, addr, 223), 2) ? 1 : 0;
}

int kelvra_serdes_tx_eq_deep_post_selected(Sdal_t *sdal, uint addr)
{
    return DeepPostLane(sdal, addr) && kelvra_serdes_hal_get(sdal, addr, 1, 30) != 0 ? 1 : 0;
}

int kelvra_serdes_tx_eq_deep_post_enable(Sdal_t *sdal, uint addr, int enable)
{
    if (!DeepPostLane(sdal, addr))
        return 0;
    const int before = sdal->return_code;
    kelvra_serdes_hal_set(sdal, addr, 1, 30, enable);
    int tx, rx;
    const bool nrz = kelvra_serdes_get_tx_rx_line_encoding(sdal, addr, &tx, &rx) == 0 && tx == 0;
    EsbRmw(sdal, addr, 223, enable && nrz ? 4 : 0, 4);
    return sdal->return_code == before ? 1 : 0;
}

int kelvra_serdes_get_tx_eq(Sdal_t *sdal, uint addr, Kelvra_serdes_tx_eq_t *rec)
{
    const int before = sdal->return_code;
    kelvra_serdes_tx_eq_init(rec);
    const uint design = Design(sdal, addr);
    if (!FwAtLeast(sdal, addr, 0x1043)) {
        const uint v = kelvra_scpu_int(sdal, addr, 0x15, 0x100);
        rec->pre = (short)(v >> 12 & 0xF);
        rec->atten = (short)(v >> 5 & 0x1F);
        rec->post = (short)(v & 0x1F);
    } else {
        rec->pre = Read15(sdal, addr, 0x0000);
        rec->atten = Read15(sdal, addr, 0x4000);
        rec->post = Read15(sdal, addr, 0x8000);
        if (design == 5) {
            rec->pre_lsb = Read15(sdal, addr, 0x1000);
            rec->pre_msb = Read15(sdal, addr, 0x2000);
            rec->atten_lsb = Read15(sdal, addr, 0x5000);
            rec->atten_msb = Read15(sdal, addr, 0x6000);
            rec->post_lsb = Read15(sdal, addr, 0x9000);
            rec->post_msb = Read15(sdal, addr, 0xA000);
            rec->vert = Read15(sdal, addr, 0xC000);
            rec->t2 = (short)Bit(Esb(sdal, addr, 221), 11);
            SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx_eq=%d,%d,%d,%d\n", Addr(addr), rec->pre, rec->atten, rec->post,
                     rec->slew);
            return Done(sdal, before);
        }
        if (design == 4)
            rec->amp = Read15(sdal, addr, 0x7000);
        if (design == 6 || design == 7) {
            rec->pre3 = Read15(sdal, addr, 0x3000);
            rec->pre2 = Read15(sdal, addr, 0xC000);
            if (kelvra_serdes_tx_eq_deep_post_active(sdal, addr)) {
                rec->post = (short)(rec->post + rec->pre2);
                rec->pre2 = 0;
            }
        }
    }
    const int reg = SlewRegister(design);
    if (reg >= 0)
        rec->slew = (short)(Esb(sdal, addr, (uint)reg) & 3);
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx_eq=%d,%d,%d,%d\n", Addr(addr), rec->pre, rec->atten, rec->post, rec->slew);
    return Done(sdal, before);
}

int kelvra_serdes_set_tx_eq(Sdal_t *sdal, uint addr, Kelvra_serdes_tx_eq_t *rec)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tx_eq=%d,%d,%d\n", Addr(addr), rec->pre, rec->atten, rec->post);
    const uint design = Design(sdal, addr);
    auto low = [](short v) { return (uint)v & 0xFF; };
    if (design == 4) {
        const uint words[] = {0xF000, 0x8000 | low(rec->post), 0x4000 | low(rec->atten), 0x0000 | low(rec->pre),
                              0x7000 | low(rec->amp)};
        if (!SerdesTxEqWriteAll(sdal, addr, words, 5)) {
            SDAL_FAIL(sdal, "SBus %s, Incorrect return value of Interrupt 0x15 for: pre=%d, atten=%d, post=%d, amp=%d.\n",
                      Addr(addr), rec->pre, rec->atten, rec->post, rec->amp);
            return -1;
        }
        SlewStep(sdal, addr, design, rec->slew);
        return Done(sdal, before);
    }
    if (design == 5) {
        const uint m = rec->t2 == 1 ? 0x200 : 0;
        uint words[7];
        int n = 0;
        words[n++] = 0xC000 | low(rec->vert) | m;
        const struct {
            short lsb, msb;
            uint both, l, h;
        } pairs[] = {{rec->pre_lsb, rec->pre_msb, 0x0000, 0x1000, 0x2000},
                     {rec->atten_lsb, rec->atten_msb, 0x4000, 0x5000, 0x6000},
                     {rec->post_lsb, rec->post_msb, 0x8000, 0x9000, 0xA000}};
        for (const auto &p : pairs) {
            if (p.lsb == p.msb) {
                words[n++] = p.both | low(p.lsb) | m;
            } else {
                words[n++] = p.l | low(p.lsb) | m;
                words[n++] = p.h | low(p.msb) | m;
            }
        }
        if (!SerdesTxEqWriteAll(sdal, addr, words, n)) {
            SDAL_FAIL(sdal,
                      "SBus %s, Incorrect return value of Interrupt 0x15 for: pre_lsb=%d, pre_msb=%d, atten_lsb=%d, "
                      "atten_msb=%d, post_lsb=%d, post_msb=%d, vert=%d, t2=%d.\n",
                      Addr(addr), rec->pre_lsb, rec->pre_msb, rec->atten_lsb, rec->atten_msb, rec->post_lsb,
                      rec->post_msb, rec->vert, rec->t2);
            return -1;
        }
        return Done(sdal, before);
    }
    if (design == 6 || design == 7) {
        static const uint kClear[] = {0xC000, 0x8000, 0x4000, 0x0000, 0x3000};
        bool ok = SerdesTxEqWriteAll(sdal, addr, kClear, 5);
        if (ok) {
            if (kelvra_serdes_tx_eq_deep_post_active(sdal, addr)) {
                const int post = rec->post;
                if (post > 18) {
                    rec->pre2 = (short)(post - 18);
                    rec->post = 18;
                } else if (post < -18) {
                    rec->pre2 = (short)(post + 18);
                    rec->post = -18;
                } else {
                    rec->pre2 = (short)(post & 1);
                    rec->post = (short)(post & ~1);
                }
            }
            bool all = true;
            const uint words[] = {0x0000 | low(rec->pre), 0x4000 | low(rec->atten), 0x8000 | low(rec->post),
                                  0xC000 | low(rec->pre2), 0x3000 | low(rec->pre3)};
            for (uint w : words)
                all = Write15(sdal, addr, w) && all;
            ok = all;
        }
        if (!ok) {
            SDAL_FAIL(sdal, "SBus %s, Incorrect return value of Interrupt 0x15 for: pre=%d, pre2=%d, pre3=%d, atten=%d, post=%d.\n",
                      Addr(addr), rec->pre, rec->pre2, rec->pre3, rec->atten, rec->post);
            return -1;
        }
        return Done(sdal, before);
    }
    bool ok;
    if (rec->pre == rec->atten && rec->atten == rec->post) {
        ok = Write15(sdal, addr, 0xC000 | low(rec->pre));
    } else {
        const uint words[] = {0xC000, 0x8000 | low(rec->post), 0x4000 | low(rec->atten), 0x0000 | low(rec->pre)};
        ok = SerdesTxEqWriteAll(sdal, addr, words, 4);
    }
    if (!ok) {
        SDAL_FAIL(sdal, "SBus %s, Incorrect return value of Interrupt 0x15 for: pre=%d, atten=%d, post=%d.\n", Addr(addr),
                  rec->pre, rec->atten, rec->post);
        return -1;
    }
    SlewStep(sdal, addr, design, rec->slew);
    return Done(sdal, before);
}

} // extern "C"
