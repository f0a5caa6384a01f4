// Link state of a Quillon PHY port: autonegotiation results and Clause 37,
// PCS and repeater link status, PCS faults, the per-lane and global
// interrupt registers, the rate-matching FIFO and the inter-packet gap.
#include <initializer_list>

#include "qxd.h"
#include "qxd_internal.h"

namespace {

using qxd_internal::AnBlock;
using qxd_internal::Config;
using qxd_internal::In;
using qxd_internal::Multi;
using qxd_internal::Ours;
using qxd_internal::Side34;

using qxd_internal::kGlobal;

// Reads one bit twice: the first answer is the latched state, the second
// the current one.
QXD_STATUS Twice(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t bit, uint16_t *latched,
                 uint16_t *current)
{
    if (qxdHwGetPhyRegField(dev, port, mmd, reg, bit, 1, latched) ||
        qxdHwGetPhyRegField(dev, port, mmd, reg, bit, 1, current))
        return QXD_FAIL;
    return QXD_OK;
}

// The interrupt registers of a lane: enable, status and real-time, with the
// second register of each for speed group 7 (0 when there is none).
struct IntRegs {
    uint16_t enable, status, realtime;
    uint16_t enable2, status2, realtime2;
};

bool InterruptRegs(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, IntRegs *regs)
{
    if (!Ours(dev, port) || !Side34(side) || qxdIsLaneOffsetValid(dev, port, lane))
        return false;
    const QXD_LANE_CONFIG &c = Config(dev, side, lane);
    if (!c.pcsMode)
        return false;
    const uint16_t l = (uint16_t)(lane * 0x200);
    switch (c.speedGroup) {
    case 0: case 1: *regs = {(uint16_t)(0xB001 + l), (uint16_t)(0xB002 + l), (uint16_t)(0xB003 + l), 0, 0, 0}; return true;
    case 2: case 3: case 4:
        *regs = {(uint16_t)(0xA000 + l), (uint16_t)(0xA001 + l), (uint16_t)(0xA002 + l), 0, 0, 0};
        return true;
    case 5: case 6: *regs = {0x9001, 0x9002, 0x9003, 0, 0, 0}; return true;
    case 7: *regs = {0x8001, 0x8003, 0x8005, 0x8002, 0x8004, 0x8006}; return true;
    default: return false;
    }
}

bool RepeaterMode(uint32_t op)
{
    return op == 4 || op == 6 || op == 9 || op == 14 || op == 15 || In(op, 37, 39) || In(op, 47, 49) || In(op, 70, 72);
}

// Host and line state of one lane into current/latched (ANDed) and detail.
QXD_STATUS LanePair(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t *current, uint16_t *latched,
                    uint16_t detail[16], int hc, int hl, int lc, int ll)
{
    uint16_t host_c = 0, host_l = 0, line_c = 0, line_l = 0;
    if (qxdGetDetailedLinkStatus(dev, port, lane, QXD_HOST_SIDE, &host_c, &host_l) ||
        qxdGetDetailedLinkStatus(dev, port, lane, QXD_LINE_SIDE, &line_c, &line_l))
        return QXD_FAIL;
    detail[hc] = host_c;
    detail[hl] = host_l;
    detail[lc] = line_c;
    detail[ll] = line_l;
    *current = (uint16_t)(*current & host_c & line_c);
    *latched = (uint16_t)(*latched & host_l & line_l);
    return QXD_OK;
}

QXD_STATUS RepeaterLane(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t *status, uint16_t detail[8])
{
    uint16_t hd = 0, hl = 0, ld = 0, ll = 0;
    if (qxdGetSerdesSignalDetectAndDspLock(dev, port, QXD_HOST_SIDE, lane, &hd, &hl) ||
        qxdGetSerdesSignalDetectAndDspLock(dev, port, QXD_LINE_SIDE, lane, &ld, &ll))
        return QXD_FAIL;
    *status = (uint16_t)(*status & hd & hl & ld & ll);
    detail[lane] = (uint16_t)(hl & hd);
    detail[lane + 4] = (uint16_t)(ll & ld);
    return QXD_OK;
}

} // namespace

extern "C" {

QXD_STATUS qxdGetAutoNegResolution(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value)
{
    if (!dev || !Side34(side) || lane > 3 || qxdHwXmdioRead(dev, port, 7, (uint16_t)(AnBlock(side, lane) + 0x30), value))
        return QXD_FAIL;
    *value &= 0xFFFE;
    return QXD_OK;
}

QXD_STATUS qxdAutoNegCheckComplete(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *complete)
{
    if (!dev || !Side34(side) || lane > 3)
        return QXD_FAIL;
    const uint16_t l = Multi(dev) ? 0 : lane;
    return qxdHwGetPhyRegField(dev, port, 7, (uint16_t)(AnBlock(side, l) + 0x01), 5, 1, complete);
}

QXD_STATUS qxdCL37AutoNeg(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t mode, uint16_t enable)
{
    if (!dev || (side != 3 && side != 4 && side != 5) || mode != 1 || enable > 1 || lane > 3)
        return QXD_FAIL;
    const uint16_t l = (uint16_t)(lane * 0x200);
    for (uint16_t mmd : {(uint16_t)3, (uint16_t)4}) {
        if (side != 5 && side != mmd)
            continue;
        if (qxdHwXmdioWrite(dev, port, mmd, (uint16_t)(0x3000 + l), enable ? 0x1140 : 0x0140))
            return QXD_FAIL;
        if (enable && qxdHwXmdioWrite(dev, port, mmd, (uint16_t)(0x3004 + l), 0x0020))
            return QXD_FAIL;
    }
    return QXD_OK;
}

QXD_STATUS qxdGetDetailedLinkStatus(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t side, uint16_t *current,
                                    uint16_t *latched)
{
    if (!dev || lane > 3 || !Side34(side))
        return QXD_FAIL;
    const uint32_t op = Config(dev, side, lane).opMode;
    const uint16_t l = (uint16_t)(lane * 0x200);
    uint16_t reg;
    if (In(op, 1, 3) || op == 5)
        reg = (uint16_t)(0x3001 + l);
    else if (op == 7 || op == 8 || In(op, 10, 13) || In(op, 16, 36))
        reg = (uint16_t)(0x2001 + l);
    else if (In(op, 40, 46) || In(op, 50, 64))
        reg = 0x1001;
    else if (In(op, 65, 69))
        reg = 0x0001;
    else
        return QXD_FAIL;
    return Twice(dev, port, side, reg, 2, latched, current);
}

QXD_STATUS qxdReadPCSLinkStatus(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t perLane, uint16_t *current,
                                uint16_t *latched, uint16_t detail[16])
{
    if (!dev)
        return QXD_FAIL;
    *current = 1;
    *latched = 1;
    if (Multi(dev))
        return LanePair(dev, port, lane, current, latched, detail, 0, 1, 2, 3);
    if (perLane == 1)
        return LanePair(dev, port, lane, current, latched, detail, lane, 4 + lane, 8 + lane, 12 + lane);
    if (lane != 0)
        return QXD_FAIL;
    for (uint16_t i = 0; i < QXD_LANES; i++) {
        if (dev->hostLane[i].opMode && dev->lineLane[i].opMode &&
            LanePair(dev, port, i, current, latched, detail, i, 4 + i, 8 + i, 12 + i))
            return QXD_FAIL;
    }
    return QXD_OK;
}

QXD_STATUS qxdReadRepeaterLinkStatus(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t perLane, uint16_t *status,
                                     uint16_t detail[8])
{
    if (!dev || lane > 3 || !RepeaterMode(dev->hostLane[lane].opMode))
        return QXD_FAIL;
    *status = 1;
    if (perLane)
        return RepeaterLane(dev, port, lane, status, detail);
    for (uint16_t i = 0; i < QXD_LANES; i++) {
        if (RepeaterLane(dev, port, i, status, detail))
            return QXD_FAIL;
    }
    return QXD_OK;
}

QXD_STATUS qxdCheckLinkStatus(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t perLane, uint16_t *current,
                              uint16_t *latched, uint16_t detail[16])
{
    if (!Ours(dev, port) || qxdIsLaneOffsetValid(dev, port, lane))
        return QXD_FAIL;
    if (dev->hostLane[lane].pcsMode)
        return qxdReadPCSLinkStatus(dev, port, lane, perLane, current, latched, detail);
    *latched = 0;
    return qxdReadRepeaterLinkStatus(dev, port, lane, perLane, current, detail);
}

QXD_STATUS qxdGetPcsFaultStatus(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *txFault,
                                uint16_t *rxFault, uint16_t *latchedTxFault, uint16_t *latchedRxFault)
{
    *txFault = *rxFault = *latchedTxFault = *latchedRxFault = 1;
    if (!Ours(dev, port) || !Side34(side) || qxdIsLaneOffsetValid(dev, port, lane))
        return QXD_FAIL;
    const QXD_LANE_CONFIG &c = Config(dev, side, lane);
    if (!c.pcsMode || !In(c.speedGroup, 3, 7))
        return QXD_FAIL;
    const uint16_t reg = c.speedGroup <= 4 ? (uint16_t)(0x2008 + lane * 0x200) : c.speedGroup <= 6 ? 0x1008 : 0x0008;
    if (Twice(dev, port, side, reg, 11, latchedTxFault, txFault) ||
        Twice(dev, port, side, reg, 10, latchedRxFault, rxFault))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdSetInterruptEnable(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t enable,
                                 uint16_t enable2)
{
    IntRegs r;
    if (!InterruptRegs(dev, port, side, lane, &r) || qxdHwXmdioWrite(dev, port, side, r.enable, enable))
        return QXD_FAIL;
    return r.enable2 ? qxdHwXmdioWrite(dev, port, side, r.enable2, enable2) : QXD_OK;
}

QXD_STATUS qxdGetInterruptEnable(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *enable,
                                 uint16_t *enable2)
{
    *enable = *enable2 = 0;
    IntRegs r;
    if (!InterruptRegs(dev, port, side, lane, &r) || qxdHwXmdioRead(dev, port, side, r.enable, enable))
        return QXD_FAIL;
    return r.enable2 ? qxdHwXmdioRead(dev, port, side, r.enable2, enable2) : QXD_OK;
}

QXD_STATUS qxdGetInterruptStatus(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *latched,
                                 uint16_t *current, uint16_t *latched2, uint16_t *current2)
{
    *latched = *current = *latched2 = *current2 = 0;
    IntRegs r;
    if (!InterruptRegs(dev, port, side, lane, &r) || qxdHwXmdioRead(dev, port, side, r.status, latched) ||
        qxdHwXmdioRead(dev, port, side, r.status, current))
        return QXD_FAIL;
    if (r.status2 && (qxdHwXmdioRead(dev, port, side, r.status2, latched2) ||
                      qxdHwXmdioRead(dev, port, side, r.status2, current2)))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdGetRealtimeStatus(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *value,
                                uint16_t *value2)
{
    IntRegs r;
    if (!InterruptRegs(dev, port, side, lane, &r) || qxdHwXmdioRead(dev, port, side, r.realtime, value))
        return QXD_FAIL;
    return r.realtime2 ? qxdHwXmdioRead(dev, port, side, r.realtime2, value2) : QXD_OK;
}

QXD_STATUS qxdSetGlobalInterruptCntl(QXD_DEV *dev, uint16_t port, uint16_t value)
{
    return Ours(dev, port) ? qxdHwXmdioWrite(dev, port, kGlobal, 0xF421, value) : QXD_FAIL;
}

QXD_STATUS qxdGetGlobalInterruptStatus(QXD_DEV *dev, uint16_t port, uint16_t *value)
{
    return Ours(dev, port) ? qxdHwXmdioRead(dev, port, kGlobal, 0xF420, value) : QXD_FAIL;
}

static const uint16_t kFifoRegs[4] = {0xF603, 0xF604, 0xF605, 0xF607};

QXD_STATUS qxdSetRmFifoCntl(QXD_DEV *dev, uint16_t port, uint16_t t1, uint16_t t2, uint16_t t3, uint16_t t4)
{
    const uint16_t values[4] = {t1, t2, t3, t4};
    if (!Ours(dev, port) || t1 < t2)
        return QXD_FAIL;
    for (uint16_t v : values) {
        if (v >= 2048)
            return QXD_FAIL;
    }
    for (int i = 0; i < 4; i++) {
        if (qxdHwSetPhyRegField(dev, port, kGlobal, kFifoRegs[i], 0, 11, values[i]))
            return QXD_FAIL;
    }
    return QXD_OK;
}

QXD_STATUS qxdGetRmFifoCntl(QXD_DEV *dev, uint16_t port, uint16_t *t1, uint16_t *t2, uint16_t *t3, uint16_t *t4)
{
    uint16_t *out[4] = {t1, t2, t3, t4};
    if (!Ours(dev, port))
        return QXD_FAIL;
    for (int i = 0; i < 4; i++) {
        if (qxdHwGetPhyRegField(dev, port, kGlobal, kFifoRegs[i], 0, 11, out[i]))
            return QXD_FAIL;
    }
    return QXD_OK;
}

QXD_STATUS qxdGetRmFifoPktDropCntr(QXD_DEV *dev, uint16_t port, uint16_t clear, uint16_t *count)
{
    if (!Ours(dev, port) || qxdHwXmdioRead(dev, port, kGlobal, 0xF646, count))
        return QXD_FAIL;
    return clear ? qxdHwXmdioWrite(dev, port, kGlobal, 0xF646, 0) : QXD_OK;
}

QXD_STATUS qxdSetRmFifoInterruptEnable(QXD_DEV *dev, uint16_t port, uint16_t value)
{
    return Ours(dev, port) ? qxdHwSetPhyRegField(dev, port, kGlobal, 0xF60D, 0, 13, value) : QXD_FAIL;
}

QXD_STATUS qxdGetRmFifoInterruptStatus(QXD_DEV *dev, uint16_t port, uint16_t *value)
{
    return Ours(dev, port) ? qxdHwGetPhyRegField(dev, port, kGlobal, 0xF60C, 0, 13, value) : QXD_FAIL;
}

QXD_STATUS qxdSetIPGMode(QXD_DEV *dev, uint16_t port, uint16_t mode, uint16_t mode2, uint16_t length)
{
    if (!Ours(dev, port) || mode > 2 || qxdHwSetPhyRegField(dev, port, kGlobal, 0xF600, 6, 2, mode) || mode2 > 3 ||
        qxdHwSetPhyRegField(dev, port, kGlobal, 0xF600, 4, 2, mode2))
        return QXD_FAIL;
    if (mode2 != 0)
        return QXD_OK;
    if (length < 8 || length > 15)
        return QXD_FAIL;
    return qxdHwSetPhyRegField(dev, port, kGlobal, 0xF600, 0, 4, length);
}

QXD_STATUS qxdGetIPGMode(QXD_DEV *dev, uint16_t port, uint16_t *mode, uint16_t *mode2, uint16_t *length)
{
    if (!Ours(dev, port) || qxdHwGetPhyRegField(dev, port, kGlobal, 0xF600, 6, 2, mode) ||
        qxdHwGetPhyRegField(dev, port, kGlobal, 0xF600, 4, 2, mode2) ||
        qxdHwGetPhyRegField(dev, port, kGlobal, 0xF600, 0, 4, length))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdGetSerdesSignalDetectAndDspLock(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane,
                                              uint16_t *signalDetect, uint16_t *dspLock)
{
    if (!Ours(dev, port) || !Side34(side) || lane > 3)
        return QXD_FAIL;
    const uint16_t reg = (uint16_t)(0xF201 + lane * 0x80);
    if (qxdHwGetPhyRegField(dev, port, side, reg, 5, 1, dspLock) ||
        qxdHwGetPhyRegField(dev, port, side, reg, 7, 1, signalDetect))
        return QXD_FAIL;
    return QXD_OK;
}

} // extern "C"
