// The register sequences that apply one op mode to one side of one lane of
// a Quillon PHY: power-up, restore, FEC fields, repeater set-up, signal
// enhancement, performance settings, the host clock modifier and the SerDes
// transmit taps. Each stops at the first failed MDIO access.
#include <initializer_list>

#include "qxd.h"
#include "qxd_internal.h"

namespace {

using qxd_internal::AnBlock;
using qxd_internal::In;
using qxd_internal::OneOf;
using qxd_internal::Side34;


// Register access in one MMD with an offset added to every register: the
// sequences write lists of (register, value) this way and stop at the first
// failure (ok() turns false).
class Regs {
public:
    // The offset usually selects a lane: with 0x80 per lane, lane 2 passes 0x100 and F25C becomes
    // F35C.
    Regs(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t offset = 0)
        : dev_(dev), port_(port), mmd_(mmd), offset_(offset)
    {
    }
    Regs &Set(uint16_t reg, uint16_t value)
    {
        // Testing ok_ first means that after one failure the rest of a chain makes no further
        // access. ok_ never turns true again, so one check at the end covers the whole chain.
        ok_ = ok_ && !qxdHwXmdioWrite(dev_, port_, mmd_, At(reg), value);
        return *this;
    }
    Regs &Or(uint16_t reg, uint16_t bits)
    {
        ok_ = ok_ && !qxd_internal::Or(dev_, port_, mmd_, At(reg), bits);
        return *this;
    }
    Regs &And(uint16_t reg, uint16_t keep)
    {
        ok_ = ok_ && !qxd_internal::And(dev_, port_, mmd_, At(reg), keep);
        return *this;
    }
    Regs &Field(uint16_t reg, uint16_t offset, uint16_t length, uint16_t value)
    {
        ok_ = ok_ && !qxdHwSetPhyRegField(dev_, port_, mmd_, At(reg), offset, length, value);
        return *this;
    }
    Regs &Bit(uint16_t reg, uint16_t bit, uint16_t value) { return Field(reg, bit, 1, value); }
    Regs &Update(uint16_t reg, uint16_t keep, uint16_t set)
    {
        ok_ = ok_ && !qxd_internal::Update(dev_, port_, mmd_, At(reg), keep, set);
        return *this;
    }
    // Registers named here take no offset.
    Regs &Plain(uint16_t reg)
    {
        // Holds one register at a time; a second call replaces the first.
        plain_ = reg;
        has_plain_ = true;
        return *this;
    }
    bool ok() const { return ok_; }
    QXD_STATUS status() const { return ok_ ? QXD_OK : QXD_FAIL; }

private:
    // The exempt register is compared by its number before the offset is added, and the sum is cut
    // to 16 bits.
    uint16_t At(uint16_t reg) const { return has_plain_ && reg == plain_ ? reg : (uint16_t)(reg + offset_); }

    QXD_DEV *dev_;
    uint16_t port_, mmd_, offset_;
    uint16_t plain_ = 0;
    bool has_plain_ = false;
    bool ok_ = true;
};

// The closing registers of a multi-lane repeater; m is the MMD of the
// 8200/8400/8600 words.
void MultiLaneBlock(Regs &s, Regs &m)
{
    // Each Regs object tracks its own failures, so both are checked between the steps to keep one
    // from writing on after the other has failed.
    s.Set(0xF053, 0x35).Set(0xF056, 0x35).Set(0xF059, 0x35);
    if (!s.ok())
        return;
    m.Set(0x8200, 0x0105).Set(0x8400, 0x0105).Set(0x8600, 0x0105);
    if (!m.ok())
        return;
    s.Set(0xF0E7, 0xF800).Set(0xF378, 0);
    for (uint16_t base : {0xF280, 0xF300, 0xF380}) {
        // F2DD, F2A3, F2B7, F2D1, F2DA of the first group, 0x80 apart after.
        const uint16_t d = (uint16_t)(base - 0xF280);
        // Covers lanes 1 to 3. The last pass has d = 0x100, so F2DD becomes F3DD and F2A3 becomes
        // F3A3.
        s.Bit((uint16_t)(0xF2DD + d), 1, 1)
            .Set((uint16_t)(0xF2A3 + d), 0x0800)
            .Set((uint16_t)(0xF2B7 + d), 0x0101)
            .Bit((uint16_t)(0xF2D1 + d), 12, 1)
            .Bit((uint16_t)(0xF2DA + d), 7, 1);
    }
    // F060 aside, these are the registers and bits that qxdStartEnhance writes with its lane 0
    // offset.
    s.Bit(0xF060, 2, 1).Bit(0xF25D, 3, 1).Set(0xF224, 0x1918).Set(0xF238, 0x4001).Set(0xF239, 0x01FF)
        .Set(0xF252, 0x0033).Field(0xF25A, 8, 2, 3);
}

// The equaliser registers both the repeater and the enhancement write, with
// the three ways they treat F251.
enum class F251 { kOr55, kLowByte55, kSet1111 };
void EqualiserWords(Regs &s, F251 f251)
{
    s.Set(0xF220, 0x1918).Set(0xF221, 0x1819).Set(0xF230, 7).Set(0xF231, 0x0AFF).Set(0xF232, 0).Set(0xF250, 0x1111);
    // The three ways differ in what survives of the old value. From 0xABF0, kOr55 gives 0xABF5 and
    // kLowByte55 gives 0xAB55, while kSet1111 replaces the whole word.
    if (f251 == F251::kOr55)
        s.Or(0xF251, 0x55);
    else if (f251 == F251::kLowByte55)
        s.Field(0xF251, 0, 8, 0x55);
    else
        s.Set(0xF251, 0x1111);
}

// The first count words are sent; the rest of a shorter row stays zero and unused.
struct Taps {
    uint16_t words[6];
    int count;
};

QXD_STATUS SendTaps(QXD_DEV *dev, uint16_t port, std::initializer_list<uint16_t> serdes, const uint16_t *words,
                    int count)
{
    // Word by word, each to every SerDes of the list.
    for (int i = 0; i < count; i++) {
        for (uint16_t sd : serdes) {
            // The SerDes address goes into the high byte, which is where qxdSerdesIntWrite looks
            // for it. A failure stops the list, leaving the words already sent in effect.
            if (qxdSerdesIntWrite(dev, port, (uint16_t)(sd << 8 | 3), 0x3D, words[i]))
                return QXD_FAIL;
        }
    }
    return QXD_OK;
}

} // namespace

extern "C" {

QXD_STATUS qxdPortPowerUp(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode)
{
    if (!dev || !Side34(side))
        return QXD_FAIL;
    // Lanes are 0x200 apart in these blocks: lane 2 turns 0x3000 into 0x3400.
    const uint16_t l = (uint16_t)(lane * 0x200);
    Regs s(dev, port, side);
    if (side == QXD_LINE_SIDE && qxdHwXmdioWrite(dev, port, 31, 0xF003, 0))
        return QXD_FAIL;
    const bool multi = (dev->modeFlags & QXD_MODE_MULTI_LANE) != 0;
    if (opMode == 1)
        return s.Set((uint16_t)(0x3000 + l), 0x0140).status();
    if (side == QXD_LINE_SIDE) {
        if (In(opMode, 2, 6))
            return s.Set((uint16_t)(0x3000 + l), 0x2040).status();
        // Must come before the 7 to 39 test, which would also match these modes and add the lane
        // offset.
        if (In(opMode, 16, 36) && multi)
            return s.Set(0x2000, 0x2040).status();
        if (In(opMode, 7, 39))
            return s.Set((uint16_t)(0x2000 + l), 0x2040).status();
    } else {
        if (In(opMode, 3, 6))
            return s.Set((uint16_t)(0x3000 + l), 0x2040).status();
        if (In(opMode, 7, 30) || In(opMode, 37, 39))
            return s.Set((uint16_t)(0x2000 + l), 0x2040).status();
    }
    // Besides mode 0 and numbers above 72, this catches host modes 2 and 31 to 36, which none of
    // the host branches above take.
    if (!In(opMode, 40, 72))
        return QXD_FAIL;
    // Modes 40 to 64 start their first block at 0x1000, 65 to 72 at 0x0000. The loop then writes
    // the lane 1 to 3 registers of the 0x3000 and 0x2000 blocks, whatever lane was passed.
    s.Set(opMode <= 64 ? 0x1000 : 0x0000, 0x204C);
    for (uint16_t reg : {0x3200, 0x3400, 0x3600, 0x2200, 0x2400, 0x2600})
        s.Set(reg, 0x2840);
    return s.status();
}

// Undoes what an earlier op mode may have left on this side, so that the following steps, several
// of which just set bits, start from a known state.
QXD_STATUS qxdRestoreStart(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode)
{
    if (!dev || !Side34(side))
        return QXD_FAIL;
    // The bit b runs from bit 11 for lane 0 to bit 14 for lane 3, and t is the lane's own F258,
    // for example F3D8 for lane 3.
    const uint16_t a = AnBlock(side, lane), t = (uint16_t)(0xF258 + lane * 0x80), b = (uint16_t)(0x800 << lane);
    Regs an(dev, port, 7, a);
    // Registers 0x12 and 0x8015 are the ones qxdSetFecConfig fills later, so this has to run
    // before it.
    an.Bit(0, 12, 0).And(0x11, 0x0C5F).And(0x8014, 0xFCCF).Set(0x12, 0).Set(0x8015, 0);
    if (!an.ok())
        return QXD_FAIL;
    Regs s(dev, port, side);
    const bool multi = In(opMode, 40, 72);
    // The two sides differ in mode 2 alone: the line side sets the lane bit for it, the host side
    // neither sets nor clears.
    const bool single_set = side == QXD_HOST_SIDE ? OneOf(opMode, {1, 3, 4}) : In(opMode, 1, 4);
    const bool single_clear = In(opMode, 5, 30) || In(opMode, 37, 39);
    if (multi) {
        s.Update(0xF0BA, 0xF7FF, 0x8000).Bit(0xF0A6, 15, 0).Bit(0xF378, 0, 1);
    } else if (side == QXD_LINE_SIDE && In(opMode, 31, 36)) {
        // These line modes need no more than the two clears and skip the rest of the sequence.
        return s.Set(0xF378, 0).Set(t, 0).status();
    } else if (single_set || single_clear) {
        // In F0BA the lane's bit is set or cleared according to the mode; in F0A6 it is cleared
        // for both groups. For lane 1, b is 0x1000 and the keep mask 0xEFFF.
        if (single_set)
            s.Or(0xF0BA, (uint16_t)(b | 0x8000));
        else
            s.Update(0xF0BA, (uint16_t)~b, 0x8000);
        s.Update(0xF0A6, (uint16_t)~b, 0x8000);
    }
    // Multi-lane modes have just set bit 0 of F378, which a plain zero would wipe out.
    if (!multi)
        s.Set(0xF378, 0);
    s.Set(t, 0).Set((uint16_t)(t + 1), 0).Set((uint16_t)(t + 2), 0).Set((uint16_t)(t + 3), 0);
    // qxdRepeaterConfig sets these two bits to 3, so they are taken back here.
    s.Field((uint16_t)(0xF26F + lane * 0x80), 14, 2, 0);
    if (!multi)
        s.Bit(0xF060, 2, 0);
    // Cleared for single-lane modes too, since the mode before may have been a multi-lane repeater
    // that left 0x35 in them through MultiLaneBlock.
    s.Set(0xF053, 0).Set(0xF056, 0).Set(0xF059, 0);
    if (!s.ok())
        return QXD_FAIL;
    const uint16_t base = side == QXD_HOST_SIDE ? 0x9000 : 0x8000;
    Regs m(dev, port, 7, base);
    m.Set(0x200, 0).Set(0x400, 0).Set(0x600, 0);
    if (!m.ok())
        return QXD_FAIL;
    s.Set(0xF0E7, 0);
    // Multi-lane modes clear this bit after F0E7, single-lane modes before F053; keep the two
    // places apart.
    if (multi)
        s.Bit(0xF060, 2, 0);
    return s.status();
}

QXD_STATUS qxdSetFecConfig(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t fecType,
                           uint16_t opMode)
{
    if (!dev || !Side34(side))
        return QXD_FAIL;
    Regs an(dev, port, 7, AnBlock(side, lane));
    const uint16_t r = 0x12, q = 0x8015;
    // Up to mode 39 below, the op mode alone fixes the fields and fecType is ignored.
    if (OneOf(opMode, {15, 48, 49}))
        return an.Field(r, 14, 2, 1).status();
    if (OneOf(opMode, {12, 43, 45}))
        return an.Field(r, 14, 2, 3).status();
    if (opMode == 24)
        return an.Field(r, 12, 2, 3).status();
    if (OneOf(opMode, {38, 39}))
        return an.Field(r, 14, 2, 1).Field(q, 8, 4, 3).status();
    if (OneOf(opMode, {26, 29, 60, 63})) {
        // These modes need bits 15:14 set and then go on to the switch for their FEC type.
        if (an.Field(r, 14, 2, 3).status())
            return QXD_FAIL;
    } else if (!(opMode < 12 || OneOf(opMode, {14, 16, 53, 59, 61, 64}) || In(opMode, 19, 23) || opMode == 25 ||
                 opMode == 27 || In(opMode, 30, 37))) {
        // Known modes not listed above need no FEC fields, for instance 13; numbers above 72 are
        // refused.
        return opMode <= 72 ? QXD_OK : QXD_FAIL;
    }
    switch (fecType) {
    case 0: return an.Field(r, 12, 2, 0).status();
    // Types 1 and 2 map crosswise: type 1 writes 2 and type 2 writes 1 into bits 13:12.
    case 1: return an.Field(r, 12, 2, 2).status();
    case 2: return an.Field(r, 12, 2, 1).status();
    case 3: return an.Field(r, 12, 2, 3).status();
    // Type 16 joins the fields of types 3 and 6.
    case 16: return an.Field(r, 12, 2, 3).Field(q, 8, 4, 5).status();
    case 6: return an.Field(q, 8, 4, 5).status();
    // A four-bit field: 14 sets bits 15:13 and clears bit 12. The second field is the one type 5
    // writes.
    case 17: return an.Field(r, 12, 4, 14).Field(q, 8, 4, 10).status();
    case 5: return an.Field(q, 8, 4, 10).status();
    default: return QXD_FAIL;
    }
}

QXD_STATUS qxdRepeaterConfig(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode)
{
    if (!dev || !Side34(side))
        return QXD_FAIL;
    // Modes in this list work on one lane's registers; the others in this function set up the
    // whole port and use no offset.
    const bool per_lane = OneOf(opMode, {4, 6, 9, 14, 15, 47, 37, 38, 39, 70});
    Regs s(dev, port, side, per_lane ? (uint16_t)(lane * 0x80) : 0);
    // F060 is one register for all lanes, so it must not move with the lane offset.
    s.Plain(0xF060);
    uint16_t closing = 0;
    if (OneOf(opMode, {4, 6, 9}))
        return s.Or(0xF25C, 2).Or(0xF258, 7).Or(0xF060, 4).status();
    if (OneOf(opMode, {14, 15, 47, 48, 49})) {
        s.Or(0xF25C, 0x22);
        // Modes 48 and 49 replace the low byte of F251, while 14, 15 and 47 add bits to what is
        // there.
        EqualiserWords(s, opMode >= 48 ? F251::kLowByte55 : F251::kOr55);
        s.Set(0xF222, 0x0530).Set(0xF234, 0x0070).Set(0xF235, 0x0014);
        closing = 0x37;
    } else if (In(opMode, 37, 39) || OneOf(opMode, {70, 71, 72})) {
        if (opMode >= 71)
            s.Bit(0xF25C, 5, 1);
        else
            s.Or(0xF25C, 0x20);
        s.Set(0xF222, 0x0530).Set(0xF234, 0x0070).Set(0xF235, 0x0028).Field(0xF251, 0, 8, 0x55);
        closing = 0x30;
    } else {
        return QXD_FAIL;
    }
    s.Field(0xF26F, 14, 2, 3);
    // Modes 71 and 72 write bits 5:4 as a field; the others add closing, where 0x37 also sets bits
    // 2:0.
    if (opMode >= 71)
        s.Field(0xF258, 4, 2, 3);
    else
        s.Or(0xF258, closing);
    // Single-lane modes finish here with bit 2 of F060. Modes 48, 49, 71 and 72 go on, and
    // MultiLaneBlock sets that bit for them.
    if (opMode < 48 || opMode == 70) {
        s.Bit(0xF060, 2, 1);
        return s.status();
    }
    if (!s.ok())
        return QXD_FAIL;
    // The MMD of the 8200, 8400 and 8600 words is 7 for modes 71 and 72 and the side itself for 48
    // and 49.
    Regs m(dev, port, opMode >= 71 ? 7 : side);
    MultiLaneBlock(s, m);
    return s.ok() && m.ok() ? QXD_OK : QXD_FAIL;
}

QXD_STATUS qxdStartEnhance(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode)
{
    if (!dev || !Side34(side))
        return QXD_FAIL;
    Regs s(dev, port, side, (uint16_t)(lane * 0x80));
    // Modes below 8 and from 70 up get no enhancement, which counts as success.
    if (opMode < 8 || opMode >= 70)
        return QXD_OK;
    // Modes 15, 38 and 39 are repeater modes as well, so these writes come on top of what
    // qxdRepeaterConfig did.
    if (OneOf(opMode, {8, 11, 12, 15, 38, 39, 67, 68, 69}) || In(opMode, 19, 30) || In(opMode, 42, 45) ||
        In(opMode, 51, 54) || In(opMode, 59, 64)) {
        return s.Or(0xF25D, 8).Set(0xF224, 0x1918).Set(0xF238, 0x4001).Set(0xF239, 0x01FF).Set(0xF252, 0x0033)
            .Or(0xF25A, 0x0300)
            .status();
    }
    if (OneOf(opMode, {10, 13, 40, 41, 46, 50}) || In(opMode, 55, 58)) {
        s.Or(0xF25C, 2);
        EqualiserWords(s, F251::kSet1111);
        return s.Or(0xF258, 7).status();
    }
    // Modes in neither list, such as 9 and 14, need nothing here.
    return QXD_OK;
}

QXD_STATUS qxdPerfConfig(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode)
{
    if (!dev || !Side34(side))
        return QXD_FAIL;
    if (In(opMode, 31, 36))
        return QXD_OK;
    Regs s(dev, port, side, (uint16_t)(lane * 0x80));
    // F25C and F259 are changed by adding bits because earlier steps may have set others; the
    // repeater step, for one, sets bit 5 of F25C.
    return s.Or(0xF25C, 2).Set(0xF22B, 0x1918).Set(0xF246, 0x4033).Set(0xF247, 0x4820).Set(0xF255, 0x1100)
        .Or(0xF259, 0x00C0)
        .status();
}

QXD_STATUS qxdOverrideClockModifier(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode)
{
    (void)lane;
    if (!dev || side == QXD_LINE_SIDE)
        return QXD_FAIL;
    // Mode 40 alone needs the override; other modes succeed unchanged.
    if (opMode != 40)
        return QXD_OK;
    Regs host(dev, port, QXD_HOST_SIDE);
    // The four registers are written together without a lane offset, so lane is not used.
    return host.Set(0xF005, 0x8030).Set(0xF006, 0x8030).Set(0xF007, 0x8030).Set(0xF008, 0x8030).status();
}

QXD_STATUS qxdTapConfig(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode)
{
    if (!dev || !Side34(side))
        return QXD_FAIL;
    if (opMode > 72 || opMode == 0 || In(opMode, 31, 36))
        return QXD_OK;
    if (side == QXD_LINE_SIDE) {
        // The line side has a single SerDes here, at address 5, so its words are sent with lane 0
        // and the other lanes have nothing to do.
        if (lane != 0 || opMode == 40)
            return QXD_OK;
        static const Taps kLine[] = {
            {{0x9800, 0xA809, 0xB800}, 3},
            {{0x9004, 0x9800, 0xA006, 0xA804, 0xB010, 0xB800}, 6},
            {{0x9004, 0x9800, 0xA006, 0xA800, 0xB010, 0xB800}, 6},
            {{0x9004, 0x9800, 0xA002, 0xA800, 0xB012, 0xB800}, 6},
        };
        // Modes outside the listed ranges, the repeater modes among them, take the last row.
        const Taps &t = In(opMode, 16, 18)                                    ? kLine[0]
                        : In(opMode, 22, 24) || In(opMode, 28, 30)            ? kLine[1]
                        : In(opMode, 19, 21) || In(opMode, 25, 27)            ? kLine[2]
                                                                              : kLine[3];
        return SendTaps(dev, port, {5}, t.words, t.count);
    }
    static const uint16_t kWide[3] = {0x9004, 0xA002, 0xB012}, kCr4[3] = {0x9004, 0xA006, 0xB010},
                          kKr4[3] = {0x9002, 0xA005, 0xB012};
    // Modes from 40 up load the SerDes at addresses 1 to 4 in one call, whatever lane was passed.
    if (OneOf(opMode, {40, 41}) || In(opMode, 46, 72))
        return SendTaps(dev, port, {1, 2, 3, 4}, kWide, 3);
    if (OneOf(opMode, {42, 43}))
        return SendTaps(dev, port, {1, 2, 3, 4}, kCr4, 3);
    if (OneOf(opMode, {44, 45}))
        return SendTaps(dev, port, {1, 2, 3, 4}, kKr4, 3);
    // A single-lane mode reaches just its own SerDes, whose address is the lane plus one: lane 2
    // uses address 3.
    return SendTaps(dev, port, {(uint16_t)(lane + 1)}, OneOf(opMode, {11, 12}) ? kKr4 : kWide, 3);
}

} // extern "C"
