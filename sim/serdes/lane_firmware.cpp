// The simulated lane-control firmware: each interrupt's effect on the lane's
// registers, per design revision, and the answers the library reads back.
#include "sim/serdes/lane_firmware.h"

namespace zkt::sim {

namespace {

// LaneAnswer plays the lane's processor: it picks an action by interrupt code, applies the data
// word and gives the reply. Since a feature's bit moves between design revisions, small selector
// functions turn the design into a RegBit (which memory, register and mask) that Put sets or
// clears. What later replies depend on, such as patterns, equaliser values, tuning progress and
// error counts, is kept in LaneState. LaneReadyPoll, LaneAuxRead and LaneLossOfSignal work on that
// same state apart from the interrupts.
struct RegBit {
    bool esb;
    std::uint32_t reg;
    std::uint16_t mask;
};

std::uint16_t &Cell(LaneMemory &m, const RegBit &r) { return r.esb ? m.esb[r.reg] : m.lsb[r.reg]; }

void Put(LaneMemory &m, const RegBit &r, bool on)
{
    std::uint16_t &cell = Cell(m, r);
    cell = on ? (std::uint16_t)(cell | r.mask) : (std::uint16_t)(cell & ~r.mask);
}

RegBit OutputEnable(unsigned design)
{
    switch (design) {
    case 1: return {true, 531, 2};
    case 3: return {true, 350, 1};
    case 4: return {true, 222, 1};
    case 10: return {true, 1086, 1};
    default: return {true, 223, 1};
    }
}

RegBit TxInvert(unsigned design, std::uint16_t fw_revision)
{
    switch (design) {
    case 1: return {true, 529, 8};
    case 2: case 5: case 9: return {true, 223, 0x20};
    case 3: return {true, 350, 0x20};
    case 4: return {true, 222, 0x20};
    case 10: return {true, 1086, 0x20};
    case 6:
        // Only the low 12 bits of the revision are compared: 0x105E counts as 0x05E and uses
        // register 223, while 0x1060 uses register 41.
        if ((fw_revision & 0xFFF) < 0x05F)
            return {true, 223, 0x20};
        return {true, 41, 0x40};
    default: return {true, 41, 0x40};
    }
}

RegBit RxInvert(unsigned design)
{
    switch (design) {
    case 1: return {true, 96, 8};
    case 3: return {false, 236, 1};
    case 5: case 6: case 7: return {false, 43, 4};
    default: return {false, 36, 1};
    }
}

RegBit InputLoopback(unsigned design)
{
    switch (design) {
    case 1: return {true, 531, 4};
    case 2: case 9: return {true, 223, 2};
    case 4: return {true, 222, 2};
    case 5: case 6: case 7: return {true, 232, 8};
    case 10: return {true, 1086, 2};
    default: return {true, 236, 2};
    }
}

RegBit TxLoopback(unsigned design)
{
    switch (design) {
    case 1: return {false, 33, 0x20};
    case 3: return {true, 199, 1};
    case 4: return {true, 222, 4};
    case 5: case 6: case 7: return {true, 241, 1};
    case 9: return {true, 240, 4};
    case 10: return {true, 1123, 0x40};
    default: return {true, 223, 4};
    }
}

// Interrupt width code to the register field code.
int FieldCode(unsigned code)
{
    // Code 1 has no field value; its -1 makes SetWidths leave the register alone, though the
    // interrupt is still answered.
    static const int kField[8] = {0, -1, 2, 4, 1, 3, 5, 6};
    return kField[code & 7];
}

void SetWidths(LaneMemory &m, std::uint16_t data)
{
    const int tx = FieldCode(data & 7), rx = FieldCode(data >> 4 & 7);
    if (tx < 0 || rx < 0)
        return;
    // Design 1 has two-bit fields and drops the low bit of each field code. For data 0x52 the
    // field codes are tx 2 and rx 3, which gives 0x12 here and 0x3200 in the layout below.
    if (m.design == 1) {
        std::uint16_t &w = m.esb[769];
        w = (std::uint16_t)((w & ~0x36u) | (tx & 6) | (rx & 6) << 3);
        return;
    }
    std::uint16_t &w = m.lsb[m.design == 3 ? 234 : 34];
    // The mask also clears bits 4 and 6, which only designs 5 to 7 can set again, from data bits 3
    // and 7.
    w = (std::uint16_t)((w & ~0x7750u) | tx << 8 | rx << 12);
    if (m.design >= 5 && m.design <= 7)
        w = (std::uint16_t)(w | (data & 8 ? 0x10 : 0) | (data & 0x80 ? 0x40 : 0));
}

void SetCoding(LaneMemory &m, std::uint16_t data)
{
    // One call serves one direction. If either receive bit (0x200 or 0x800) is set, the transmit
    // bits are ignored: 0x300 clears the receive inversion and leaves the transmit one as it is.
    const bool rx = (data & 0x200) != 0 || (data & 0x800) != 0;
    if (data & (rx ? 0x200 : 0x100))
        Put(m, rx ? RxInvert(m.design) : TxInvert(m.design, m.fw_revision), (data & (rx ? 0x10 : 1)) != 0);
    if (data & (rx ? 0x800 : 0x400)) {
        // The transmit settings are in bits 3..1 of the data and the receive settings in bits
        // 7..5.
        const unsigned s = rx ? 4 : 0;
        Put(m, rx ? RegBit{false, 43, 8} : RegBit{false, 41, 0x80}, (data >> s & 2) != 0);
        Put(m, rx ? RegBit{false, 37, 0x10} : RegBit{false, 33, 0x200}, (data >> s & 4) != 0);
        Put(m, RegBit{false, 109, (std::uint16_t)(rx ? 0x4000 : 0x1000)}, (data >> s & 8) != 0);
    }
}

void SetClockWord(LaneMemory &m, std::uint16_t data)
{
    std::uint16_t &cpu = m.lsb[m.design == 3 ? 214 : 12];
    cpu = (std::uint16_t)((cpu & ~0x700u) | (data & 7) << 8);
    // Without bit 3 the two fields in ESB memory keep their values, whatever bits 7..4 hold.
    if ((data & 8) && m.design != 3) {
        std::uint32_t ra = 240, rb = 209, start = 3;
        if (m.design == 1)
            ra = 768, rb = 512, start = 6;
        else if (m.design == 4)
            ra = 768, rb = 8;
        else if (m.design == 10)
            ra = 1122, rb = 1067;
        std::uint16_t &a = m.esb[ra], &b = m.esb[rb];
        b = (std::uint16_t)((b & ~0xC00u) | (data >> 4 & 3) << 10);
        a = (std::uint16_t)((a & ~(3u << start)) | (data >> 6 & 3) << start);
    }
    if (m.design == 1 || m.design == 2 || m.design == 9) {
        std::uint16_t &r = m.esb[m.design == 1 ? 115 : 193];
        const unsigned off = m.design == 1 ? 1 : 8, shift = m.design == 1 ? 2 : 8;
        // Bit 11 loads the three-bit selection and clears the off bit. Otherwise only the off bit
        // is set and the old selection stays: on design 2, 0xB00 writes 3 to bits 10..8 and clears
        // bit 3.
        if (data & 0x800)
            r = (std::uint16_t)((r & ~(off | 7u << shift)) | (data >> 8 & 7) << shift);
        else
            r = (std::uint16_t)(r | off);
    }
}

std::uint32_t TxEq(LaneState &lane, LaneMemory &m, std::uint16_t data)
{
    const unsigned sel = data >> 12;
    // Bit 8 makes this a read. Older firmware packs three values into one reply for selector 0:
    // values 3, -2 and 5 in entries 0, 4 and 8 give 0x33C5. Otherwise one value is returned,
    // sign-extended to 16 bits, so -2 reads as 0xFFFE.
    if (data & 0x100) {
        if ((m.fw_revision & 0xFFF) < 0x043 && sel == 0)
            return (std::uint16_t)((lane.tx_eq[0] & 0xF) << 12 | (lane.tx_eq[4] & 0x1F) << 5 | (lane.tx_eq[8] & 0x1F));
        return (std::uint16_t)lane.tx_eq[(std::uint16_t)sel];
    }
    // The low byte is signed: 0xFE stores -2.
    const std::int16_t value = (std::int8_t)(data & 0xFF);
    if (m.design == 5 && (sel == 0 || sel == 4 || sel == 8)) {
        lane.tx_eq[(std::uint16_t)(sel + 1)] = value; // both halves
        lane.tx_eq[(std::uint16_t)(sel + 2)] = value;
    }
    if (sel == 0xC && m.design != 5 && m.design != 6 && m.design != 7) {
        for (unsigned s : {0u, 4u, 8u})
            lane.tx_eq[(std::uint16_t)s] = value; // the common value
    }
    // Design 4 drops a write to selector 15 but answers it like any other.
    if (m.design != 4 || sel != 0xF)
        lane.tx_eq[(std::uint16_t)sel] = value;
    return 0x15;
}

std::uint32_t Pattern(LaneState &lane, LaneMemory &m, std::uint16_t data)
{
    // A refused request answers 0 and changes no pattern, until the configured number of refusals
    // is used up.
    if (lane.refusals_02 > 0) {
        lane.refusals_02--;
        return 0;
    }
    const unsigned group = data >> 8;
    // A low byte of 0xFF switches off: 0x1FF the transmit pattern, 0x2FF the comparator, 0x3FF
    // both. Other values select a pattern, so 0x105 sends pattern 5 and 0x203 compares with
    // pattern 3, leaving 0x8003 in register 42.
    if (data == 0x1FF || data == 0x3FF) {
        m.lsb[33] &= (std::uint16_t)~0x10;
        lane.tx_pattern = -1;
    }
    if (data == 0x2FF || data == 0x3FF) {
        m.lsb[42] = 0;
        lane.cmp_pattern = -1;
    }
    if (group == 1 && (data & 0xFF) != 0xFF) {
        m.lsb[33] |= 0x10;
        m.lsb[41] = (std::uint16_t)((m.lsb[41] & ~7u) | (data & 7));
        lane.tx_pattern = data & 7;
    } else if (group == 2 && (data & 0xFF) != 0xFF) {
        m.lsb[42] = (std::uint16_t)(0x8000 | (data & 7));
        lane.cmp_pattern = data & 7;
    }
    return 0x02;
}

bool Mismatch(const LaneState &lane)
{
    // Without a comparator pattern nothing can mismatch. With one, a match needs a signal,
    // internal loopback and the same pattern being sent; a transmitter that is off holds -1 and so
    // never matches.
    return lane.cmp_pattern >= 0 &&
           (lane.loss_of_signal || !lane.internal_loopback || lane.tx_pattern != lane.cmp_pattern);
}

std::uint16_t TuningStatus(LaneState &lane)
{
    std::uint16_t status = 0;
    // Each read uses up one prepared word. With two words, the third read ends the tuning and
    // gives 0 apart from the loss-of-signal bit.
    if (lane.tuning && lane.tuning_at < lane.tuning_words.size())
        status = lane.tuning_words[lane.tuning_at++];
    else
        lane.tuning = false;
    return (std::uint16_t)(status | (lane.loss_of_signal ? 0x200 : 0));
}

} // namespace

void LaneReadyPoll(LaneState &lane, LaneStore &lsb)
{
    // A zero countdown means that nothing is pending, and testing it first keeps the decrement
    // from wrapping. From 3, two polls change nothing and the third stores the ready bits.
    if (lane.never_ready || lane.ready_countdown == 0)
        return;
    if (--lane.ready_countdown == 0)
        lsb[38] = (std::uint16_t)((lsb[38] & ~3u) | lane.ready_target);
}

bool LaneAuxRead(LaneState &lane, std::uint32_t reg, std::uint16_t *value)
{
    if (lane.aux_step == 0 || (reg != 70 && reg != 71))
        return false;
    // Only reading register 70 advances the counter, so reading 70 and then 71 gives both halves
    // of one count. A step of 0 turns this model off.
    if (reg == 70)
        lane.aux_count += lane.aux_step;
    *value = (std::uint16_t)(reg == 70 ? lane.aux_count : lane.aux_count >> 16);
    return true;
}

void LaneLossOfSignal(LaneState &lane, LaneStore &lsb, bool lost)
{
    lane.loss_of_signal = lost;
    if (lost) {
        // Bit 4 of register 38 records that a loss occurred and is not cleared here when the
        // signal returns; bit 4 of register 39 follows the present state.
        lsb[38] |= 0x10;
        lsb[39] &= (std::uint16_t)~0x10;
    } else {
        lsb[39] |= 0x10;
    }
}

// Returns true when the interrupt is dealt with and `answer` is set. False leaves `answer`
// unwritten and the interrupt to the caller.
bool LaneAnswer(LaneState &lane, LaneMemory m, std::uint16_t code, std::uint16_t data, std::uint32_t *answer)
{
    switch (code) {
    case 0x01: {
        Put(m, OutputEnable(m.design), (data & 4) != 0);
        lane.ready_target = data & 3;
        std::uint16_t &r38 = m.lsb[m.design == 3 ? 238 : 38];
        if (lane.never_ready) {
            // The order of the cases matters: a lane that never gets ready ignores the request,
            // and switching off (target 0) takes effect at once and cancels a pending countdown.
            // Only a nonzero target waits for the polls.
            r38 &= (std::uint16_t)~3u;
        } else if (lane.ready_polls == 0 || lane.ready_target == 0) {
            r38 = (std::uint16_t)((r38 & ~3u) | lane.ready_target);
            lane.ready_countdown = 0;
        } else {
            r38 &= (std::uint16_t)~3u;
            lane.ready_countdown = lane.ready_polls;
        }
        *answer = 0x01;
        return true;
    }
    case 0x13: SetCoding(m, data); *answer = 0x13; return true;
    case 0x14: SetWidths(m, data); *answer = 0x14; return true;
    case 0x08:
        // Bits 11..8 choose the loopback. Only the internal one is also remembered, because
        // Mismatch depends on it; its switch is bit 0, the other's is bit 4.
        if ((data & 0xF00) == 0x100) {
            lane.internal_loopback = (data & 1) != 0;
            Put(m, InputLoopback(m.design), lane.internal_loopback);
        } else if ((data & 0xF00) == 0x200) {
            Put(m, TxLoopback(m.design), (data & 0x10) != 0);
        }
        *answer = 0x08;
        return true;
    case 0x2B:
        if (m.design != 3) {
            const std::uint32_t reg = m.design == 10 ? 1055 : 199;
            std::uint16_t &r = m.esb[reg];
            // Both bits are cleared first, so data other than 1 or 2 selects neither.
            r = (std::uint16_t)((r & ~0x60u) | (data == 1 ? 0x20 : 0) | (data == 2 ? 0x40 : 0));
        }
        *answer = 0x2B;
        return true;
    case 0x30: SetClockWord(m, data); *answer = 0x30; return true;
    case 0x15: *answer = TxEq(lane, m, data); return true;
    case 0x02: *answer = Pattern(lane, m, data); return true;
    case 0x03: {
        m.lsb[23] = (std::uint16_t)(data & 0x770);
        // The comparator's eye selection: codes of eyes 0-5, NRZ (6) and two more.
        static const std::uint16_t kEyeCodes[] = {0x9803, 0x5803, 0x9003, 0x5003, 0x8803, 0x4803, 0x0003, 0x2003, 0x2803};
        for (int eye = 0; eye < 9; eye++) {
            // The bits stored in register 23 are masked out before the comparison: 0x5973 stores
            // 0x170 and leaves 0x5803, which is eye 1. An unknown code keeps the previous
            // selection.
            if ((data & ~0x770u) == kEyeCodes[eye])
                lane.eye_select = eye;
        }
        *answer = 0x03;
        return true;
    }
    // The timer value arrives in two interrupts, 16 low bits here and 14 high bits in 0x203. Each
    // keeps the other's part, so either order works.
    case 0x103: lane.timer_words = (lane.timer_words & ~0xFFFFull) | data; *answer = 0x03; return true;
    case 0x203:
        lane.timer_words = (lane.timer_words & 0xFFFFull) | (std::uint64_t)(data & 0x3FFF) << 16;
        *answer = 0x03;
        return true;
    case 0x17: lane.errors = 0; *answer = 0x17; return true;
    case 0x1B:
        if (lane.cmp_pattern >= 0)
            lane.errors += data;
        *answer = 0x1B;
        return true;
    case 0x1D:
        if (Mismatch(lane))
            lane.errors += lane.modelled_errors;
        *answer = 0x1D;
        return true;
    case 0x18:
        // The counter words must be in place before returning, as the processor's own access then
        // reads them, low half first. During a mismatch, each such request adds the modelled
        // errors again.
        if (data == 3) { // the error counter is about to be read
            if (Mismatch(lane))
                lane.errors += lane.modelled_errors;
            m.fw[3] = (std::uint16_t)lane.errors;
            m.fw[4] = (std::uint16_t)(lane.errors >> 16);
        }
        return false; // the memory access itself is the processor's
    case 0x0A:
        if (data == 0) {
            lane.tuning = false;
        } else if (data != 0xF && (data & 0xF) != 8) {
            // Starting rewinds to the first prepared word. Data 0xF, or a low digit of 8, neither
            // starts nor stops a tuning run.
            lane.tuning = true;
            lane.tuning_at = 0;
        }
        *answer = 0x0A;
        return true;
    case 0x26: lane.params[data >> 8] = data & 0xFF; *answer = 0x26; return true;
    case 0x126:
    case 0x2026: {
        const std::uint16_t param = data >> 8 & 0xFF;
        // These two parameters report tuning progress instead of a stored value, and each read
        // uses up a status word.
        if (param == (code == 0x2026 ? 0x21 : 0x0B))
            *answer = TuningStatus(lane);
        else
            *answer = lane.params[param];
        return true;
    }
    case 0x20:
        // Here the low byte is the index and the high byte the value, the reverse of 0x26. Bit 8
        // keeps the two sets apart: 0x3405 stores 0x34 at 0x105, while 0x26 with 0x0534 stores it
        // at 0x05.
        lane.params[0x100 | (data & 0xFF)] = data >> 8;
        *answer = 0x20;
        return true;
    case 0x2E:
        if ((data & 0xFF) == 0x10)
            lane.ei_threshold = data >> 8;
        if (data == 4)
            lane.ei_calibrated = true;
        *answer = 0x2E;
        return true;
    // Data 0x8000 asks for the calibration result, which is 0 until 0x2E has been sent with data
    // 4; other data returns the threshold.
    case 0x12E: *answer = data == 0x8000 ? (lane.ei_calibrated ? 0xBEEF : 0) : lane.ei_threshold; return true;
    default: return false;
    }
}

} // namespace zkt::sim
