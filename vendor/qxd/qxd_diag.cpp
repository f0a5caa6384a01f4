// Test-pattern diagnostics of a Quillon PHY lane: the PCS packet generator
// and checker, PRBS generation and checking with their 48-bit counters,
// SerDes square waves, transmit and receive polarity and the transmit FFE.
#include "qxd.h"
#include "qxd_internal.h"

namespace {

using qxd_internal::Config;
using qxd_internal::Ours;
using qxd_internal::Side34;

using qxd_internal::kGlobal;


QXD_STATUS Field(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t offset, uint16_t length,
                 uint16_t value)
{
    return qxdHwSetPhyRegField(dev, port, mmd, reg, offset, length, value);
}

// Three registers, low word first.
QXD_STATUS Read48(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint64_t *value)
{
    uint64_t v = 0;
    for (int i = 2; i >= 0; i--) {
        uint16_t word = 0;
        if (qxdHwXmdioRead(dev, port, mmd, (uint16_t)(reg + i), &word))
            return QXD_FAIL;
        v = v << 16 | word;
    }
    *value = v;
    return QXD_OK;
}

// The packet generator block G of an enabled PCS lane.
bool Generator(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *g)
{
    uint16_t base = 0;
    if (!Ours(dev, port) || !Side34(side) || qxdGetPktGenRegOffset(dev, port, side, lane, &base))
        return false;
    *g = (uint16_t)(base + 0x8100);
    return true;
}

// The PRBS control register of a lane (with an enabled record and our port).
bool Prbs(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *reg)
{
    if (!Ours(dev, port) || lane > 3 || !Side34(side))
        return false;
    *reg = (uint16_t)(0xF100 + lane * 0x10);
    return true;
}

QXD_STATUS PrbsBit(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t bit, uint16_t value)
{
    uint16_t reg = 0;
    return Prbs(dev, port, side, lane, &reg) ? Field(dev, port, side, reg, bit, 1, value ? 1 : 0) : QXD_FAIL;
}

QXD_STATUS PrbsGet(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t bit, uint16_t *value)
{
    uint16_t reg = 0;
    return Prbs(dev, port, side, lane, &reg) ? qxdHwGetPhyRegField(dev, port, side, reg, bit, 1, value) : QXD_FAIL;
}

QXD_STATUS PrbsPattern(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t pattern, uint16_t kind,
                       uint16_t squareWave)
{
    uint16_t reg = 0;
    if (!Prbs(dev, port, side, lane, &reg) || Field(dev, port, side, reg, 0, 4, pattern))
        return QXD_FAIL;
    if (pattern != 14 && pattern != 15)
        return QXD_OK;
    uint16_t user[2];
    if (pattern == 14 && (kind == 1 || kind == 2)) {
        user[0] = user[1] = kind == 1 ? 0x0303 : 0x3030;
    } else if (pattern == 15 && kind == 3) {
        user[0] = 0xFFF0;
        user[1] = 0x000F;
    } else if (pattern == 15 && kind == 5) {
        user[0] = 0xFCCF;
        user[1] = 0x0330;
    } else if (pattern == 15 && kind == 4) {
        return qxdSetSquareWave(dev, port, side, lane, squareWave);
    } else {
        return QXD_FAIL;
    }
    if (qxdHwXmdioWrite(dev, port, side, (uint16_t)(reg + 0x0A), user[0]) ||
        qxdHwXmdioWrite(dev, port, side, (uint16_t)(reg + 0x0B), user[1]))
        return QXD_FAIL;
    return QXD_OK;
}

// The five interrupt words of each square-wave pattern (code << 16 | data).
constexpr uint32_t kSquareWaves[5][5] = {
    {0x180000, 0x190000, 0x190000, 0x190000, 0x190000},
    {0x190000, 0x190000, 0x190000, 0x190000, 0x020107},
    {0x180000, 0x1903FF, 0x1903FF, 0x1903FF, 0x1903FF},
    {0x1903FF, 0x1903FF, 0x1903FF, 0x1903FF, 0x020107},
    {0x180000, 0x1902AA, 0x1902AA, 0x1902AA, 0x1902AA},
};

bool Lane34(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane)
{
    return Ours(dev, port) && lane <= 3 && Side34(side);
}

struct FfeRegs {
    uint16_t first; // pre at first, main at first + 1, post at first + 2
    uint16_t offset; // 8: the high bytes, 0: the low bytes
};

bool FfeRegsOf(QXD_DEV *dev, uint16_t side, uint16_t lane, FfeRegs *regs)
{
    const uint32_t group = Config(dev, side, lane).speedGroup;
    const uint16_t l = (uint16_t)(lane * 0x80);
    if (group == 4 || group == 7)
        *regs = {(uint16_t)(0xF217 + l), 8};
    else if (group == 3 || group == 5)
        *regs = {(uint16_t)(0xF214 + l), 8};
    else if (group <= 2)
        *regs = {(uint16_t)(0xF214 + l), 0};
    else
        return false;
    return true;
}

QXD_STATUS Polarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t invert, uint16_t softReset,
                    uint16_t keep, uint16_t set, uint16_t bit)
{
    if (!Lane34(dev, port, side, lane) || invert > 1)
        return QXD_FAIL;
    const uint16_t reg = (uint16_t)(0xF20B + lane * 0x80);
    uint16_t value = 0;
    if (qxdHwXmdioRead(dev, port, side, reg, &value) ||
        qxdHwXmdioWrite(dev, port, side, reg, (uint16_t)((value & keep) | set | (invert ? 1u << bit : 0u))))
        return QXD_FAIL;
    return softReset ? qxdLaneSoftReset(dev, port, side, lane, 1000) : QXD_OK;
}

} // namespace

extern "C" {

QXD_STATUS qxdGetPktGenRegOffset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *base)
{
    (void)port;
    if (!dev || lane > 3 || !Config(dev, side, lane).pcsMode)
        return QXD_FAIL;
    const uint32_t group = Config(dev, side, lane).speedGroup;
    const uint16_t l = (uint16_t)(lane * 0x200);
    *base = group == 7 ? 0 : group >= 5 ? 0x0F10 : group >= 2 ? (uint16_t)(0x1F10 + l) : (uint16_t)(0x2F10 + l);
    return QXD_OK;
}

QXD_STATUS qxdConfigurePktGeneratorChecker(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane,
                                           uint16_t readToClear, uint16_t flag2, uint16_t pattern, uint16_t flag3,
                                           uint32_t payload, uint16_t frameLength, uint16_t packetCount,
                                           uint16_t countEnable, uint16_t gap)
{
    uint16_t g = 0;
    if (pattern > 11 || pattern == 1 || frameLength == 6 || frameLength == 7 || !Generator(dev, port, side, lane, &g))
        return QXD_FAIL;
    if (Field(dev, port, side, g, 15, 1, readToClear ? 1 : 0) || Field(dev, port, side, g, 2, 1, flag2 ? 1 : 0) ||
        Field(dev, port, side, (uint16_t)(g + 1), 4, 4, pattern) ||
        Field(dev, port, side, (uint16_t)(g + 1), 3, 1, flag3 ? 1 : 0) ||
        qxdHwXmdioWrite(dev, port, side, (uint16_t)(g + 2), (uint16_t)payload) ||
        qxdHwXmdioWrite(dev, port, side, (uint16_t)(g + 3), (uint16_t)(payload >> 16)) ||
        qxdHwXmdioWrite(dev, port, side, (uint16_t)(g + 6), frameLength) ||
        qxdHwXmdioWrite(dev, port, side, (uint16_t)(g + 7), packetCount) ||
        Field(dev, port, side, (uint16_t)(g + 8), 15, 1, countEnable ? 1 : 0) ||
        Field(dev, port, side, (uint16_t)(g + 8), 0, 15, gap))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdEnablePktGeneratorChecker(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t generator,
                                        uint16_t checker)
{
    uint16_t g = 0;
    if (!Generator(dev, port, side, lane, &g))
        return QXD_FAIL;
    const bool mixed = (dev->modeFlags & QXD_MODE_MIXED_SPEED) != 0;
    const uint16_t mmd = side == QXD_HOST_SIDE ? 4 : 3, reg = side == QXD_HOST_SIDE ? 0x904D : 0xA04D;
    if (mixed && generator && Field(dev, port, mmd, reg, 15, 1, 1))
        return QXD_FAIL;
    if (Field(dev, port, side, g, 0, 2, (uint16_t)((generator ? 2 : 0) + (checker ? 1 : 0))))
        return QXD_FAIL;
    if (mixed && !generator && Field(dev, port, mmd, reg, 15, 1, 0))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdPktGeneratorCounterReset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane)
{
    uint16_t g = 0;
    if (!Generator(dev, port, side, lane, &g) || Field(dev, port, side, g, 6, 1, 1) || Field(dev, port, side, g, 6, 1, 0))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdPktGeneratorGetCounter(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t set,
                                     uint64_t *first, uint64_t *second)
{
    *first = *second = 0;
    uint16_t g = 0;
    if (set > 2 || !Generator(dev, port, side, lane, &g))
        return QXD_FAIL;
    const uint16_t at = (uint16_t)(g + 0x0B + set * 6);
    if (Read48(dev, port, side, at, first))
        return QXD_FAIL;
    return set == 2 ? QXD_OK : Read48(dev, port, side, (uint16_t)(at + 3), second);
}

QXD_STATUS qxdSetLineSidePRBSPattern(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t pattern, uint16_t kind,
                                     uint16_t squareWave)
{
    return PrbsPattern(dev, port, QXD_LINE_SIDE, lane, pattern, kind, squareWave);
}

QXD_STATUS qxdSetHostSidePRBSPattern(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t pattern, uint16_t kind,
                                     uint16_t squareWave)
{
    return PrbsPattern(dev, port, QXD_HOST_SIDE, lane, pattern, kind, squareWave);
}

QXD_STATUS qxdSetPRBSEnableTxRx(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t tx, uint16_t rx)
{
    uint16_t reg = 0;
    return Prbs(dev, port, side, lane, &reg)
               ? Field(dev, port, side, reg, 4, 2, (uint16_t)((tx ? 2 : 0) | (rx ? 1 : 0)))
               : QXD_FAIL;
}

QXD_STATUS qxdPRBSCounterReset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane)
{
    return PrbsBit(dev, port, side, lane, 6, 1);
}

QXD_STATUS qxdSetPRBSWaitForLock(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t value)
{
    return PrbsBit(dev, port, side, lane, 7, value);
}

QXD_STATUS qxdGetPRBSWaitForLock(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value)
{
    return PrbsGet(dev, port, side, lane, 7, value);
}

QXD_STATUS qxdSetPRBSClearOnRead(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t value)
{
    return PrbsBit(dev, port, side, lane, 13, value);
}

QXD_STATUS qxdGetPRBSClearOnRead(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value)
{
    return PrbsGet(dev, port, side, lane, 13, value);
}

QXD_STATUS qxdGetPRBSLocked(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value)
{
    return PrbsGet(dev, port, side, lane, 8, value);
}

QXD_STATUS qxdGetPRBSCounts(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint64_t *first,
                            uint64_t *second, uint64_t *third)
{
    *first = *second = *third = 0;
    uint16_t reg = 0;
    if (!Prbs(dev, port, side, lane, &reg) || Read48(dev, port, side, (uint16_t)(reg + 1), first) ||
        Read48(dev, port, side, (uint16_t)(reg + 4), second) || Read48(dev, port, side, (uint16_t)(reg + 7), third))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdSetSquareWave(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t pattern)
{
    if (!dev || pattern > 4)
        return QXD_FAIL;
    const uint16_t serdes = (uint16_t)(lane + (side == QXD_HOST_SIDE ? 1 : 5));
    if (qxdHwXmdioWrite(dev, port, kGlobal, 0xF441, 0x21) ||
        qxdHwXmdioWrite(dev, port, kGlobal, 0xF442, (uint16_t)(serdes << 8 | 3)))
        return QXD_FAIL;
    for (uint32_t word : kSquareWaves[pattern]) {
        if (qxdHwXmdioWrite(dev, port, kGlobal, 0xF445, (uint16_t)(word >> 16)) ||
            qxdHwXmdioWrite(dev, port, kGlobal, 0xF444, (uint16_t)word) ||
            qxdHwXmdioWrite(dev, port, kGlobal, 0xF440, 0) || qxdExecuteIndirectSBusCmd(dev, port))
            return QXD_FAIL;
    }
    return QXD_OK;
}

QXD_STATUS qxdSetTxPolarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t invert,
                            uint16_t softReset)
{
    return Polarity(dev, port, side, lane, invert, softReset, 0xAFFF, 0x4800, 12);
}

QXD_STATUS qxdSetRxPolarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t invert,
                            uint16_t softReset)
{
    return Polarity(dev, port, side, lane, invert, softReset, 0x5FFF, 0x8800, 13);
}

QXD_STATUS qxdGetTxPolarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *invert)
{
    return Lane34(dev, port, side, lane)
               ? qxdHwGetPhyRegField(dev, port, side, (uint16_t)(0xF20B + lane * 0x80), 12, 1, invert)
               : QXD_FAIL;
}

QXD_STATUS qxdGetRxPolarity(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *invert)
{
    return Lane34(dev, port, side, lane)
               ? qxdHwGetPhyRegField(dev, port, side, (uint16_t)(0xF20B + lane * 0x80), 13, 1, invert)
               : QXD_FAIL;
}

QXD_STATUS qxdSetTxFFE(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, int16_t pre, int16_t main,
                       int16_t post, uint16_t softReset)
{
    FfeRegs r;
    if (pre < -7 || pre > 15 || main < 0 || main > 31 || post < -31 || post > 31 || !Lane34(dev, port, side, lane) ||
        !FfeRegsOf(dev, side, lane, &r))
        return QXD_FAIL;
    const int16_t values[3] = {pre, main, post};
    for (int i = 0; i < 3; i++) {
        if (Field(dev, port, side, (uint16_t)(r.first + i), r.offset, 8, (uint16_t)(values[i] & 0xFF)))
            return QXD_FAIL;
    }
    if (Field(dev, port, side, (uint16_t)(0xF26F + lane * 0x80), 0, 1, 1))
        return QXD_FAIL;
    return softReset ? qxdLaneSoftReset(dev, port, side, lane, 1000) : QXD_OK;
}

QXD_STATUS qxdGetTxFFE(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, int16_t *pre, int16_t *main,
                       int16_t *post)
{
    FfeRegs r;
    if (!Lane34(dev, port, side, lane) || !FfeRegsOf(dev, side, lane, &r))
        return QXD_FAIL;
    int16_t *out[3] = {pre, main, post};
    for (int i = 0; i < 3; i++) {
        uint16_t byte = 0;
        if (qxdHwGetPhyRegField(dev, port, side, (uint16_t)(r.first + i), r.offset, 8, &byte))
            return QXD_FAIL;
        *out[i] = i == 1 ? (int16_t)byte : (int16_t)(int8_t)byte;
    }
    return QXD_OK;
}

} // extern "C"
