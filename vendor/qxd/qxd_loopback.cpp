// Loopbacks of a Quillon PHY lane: shallow, deep PCS and PMA on the host and
// line sides, driven by the lanes' configuration, with the rate-matching and
// autonegotiation side bits.
#include "qxd.h"
#include "qxd_internal.h"

namespace {

using qxd_internal::Ours;

bool RateMatched(const QXD_DEV *dev) { return (dev->modeFlags & QXD_MODE_MIXED_SPEED) != 0; }

QXD_STATUS Bit(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t bit, uint16_t value)
{
    return qxdHwSetPhyRegField(dev, port, mmd, reg, bit, 1, value ? 1 : 0);
}

// The sequence of the 100G-style teardown around one step (clear the PCS
// or PMA bit), with the final mode-register kick.
QXD_STATUS Teardown(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t mmd, uint16_t reg, uint16_t bit)
{
    static const struct {
        uint16_t reg, value;
    } kHold[] = {{0xF070, 0x2001}, {0xF06E, 0x0FC0}, {0xF0D8, 0xF800}, {0xF0CF, 0xC000}};
    for (const auto &h : kHold) {
        if (qxdHwXmdioWrite(dev, port, side, h.reg, h.value))
            return QXD_FAIL;
    }
    if (Bit(dev, port, mmd, reg, bit, 0) || Bit(dev, port, side, 0xF000, 15, 1))
        return QXD_FAIL;
    for (const auto &h : kHold) {
        if (qxdHwXmdioWrite(dev, port, side, h.reg, 0))
            return QXD_FAIL;
    }
    return QXD_OK;
}

uint16_t PcsControl(uint32_t group, uint16_t lane)
{
    const uint16_t l = (uint16_t)(lane * 0x200);
    return group <= 1 ? (uint16_t)(0x3000 + l) : group <= 4 ? (uint16_t)(0x2000 + l) : group <= 6 ? 0x1000 : 0x0000;
}

// Host (line = false) or line loopback: the lane's configuration on that
// side, the other side's autonegotiation, and the registers of each side.
QXD_STATUS Loopback(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t type, uint16_t enable, bool line)
{
    if (!Ours(dev, port) || lane > 3)
        return QXD_FAIL;
    const QXD_LANE_CONFIG &own = (line ? dev->lineLane : dev->hostLane)[lane];
    const QXD_LANE_CONFIG &other = (line ? dev->hostLane : dev->lineLane)[lane];
    if (!own.pcsMode || own.speedGroup > 7)
        return QXD_FAIL;
    const uint32_t group = own.speedGroup;
    const uint16_t on = enable ? 1 : 0, l2 = group <= 4 ? lane : 0;
    const uint16_t an = other.opMode < QXD_OP_MODES ? qxdOpModeTable[other.opMode].an : 0;
    const bool rm = RateMatched(dev);
    const uint16_t mmd = line ? 3 : 4;
    switch (type) {
    case 1:
        if (Bit(dev, port, mmd, 0xF010, (uint16_t)(l2 + 12), on))
            return QXD_FAIL;
        if (line && rm && qxdHwSetPhyRegField(dev, port, 3, 0xF0C0, 12, 4, on ? 14 : 7))
            return QXD_FAIL;
        if (rm && !on &&
            (qxdHwSetPhyRegField(dev, port, 31, 0xF602, 0, 2, 3) || qxdHwSetPhyRegField(dev, port, 31, 0xF602, 0, 2, 0)))
            return QXD_FAIL;
        return QXD_OK;
    case 2:
        return qxdSetDeepPCSLoopback(dev, port, lane, line ? 4 : 3, rm, an, group, PcsControl(group, lane), on);
    case 3: {
        if (group == 7)
            return qxdSetDeepPMALoopback100G(dev, port, line ? 4 : 3, an, on);
        const uint16_t pma = (uint16_t)((line ? 0x1000 : 0) + (group <= 4 ? lane * 0x2000 : 0));
        if (Bit(dev, port, 1, pma, 0, on))
            return QXD_FAIL;
        if (rm && (line ? Bit(dev, port, 4, 0x904D, 15, on)
                        : qxdHwSetPhyRegField(dev, port, 3, 0xF0C0, 12, 4, on ? 14 : 7)))
            return QXD_FAIL;
        if (an && Bit(dev, port, 7, (uint16_t)((line ? 0x9001 : 0x8001) + l2 * 0x200), 10, on))
            return QXD_FAIL;
        return QXD_OK;
    }
    default: return QXD_FAIL;
    }
}

} // namespace

extern "C" {

QXD_STATUS qxdSetHostLoopback(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t type, uint16_t enable)
{
    return Loopback(dev, port, lane, type, enable, false);
}

QXD_STATUS qxdSetLineLoopback(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t type, uint16_t enable)
{
    return Loopback(dev, port, lane, type, enable, true);
}

QXD_STATUS qxdSetDeepPCSLoopback(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t side, uint16_t rateMatched,
                                 uint16_t autoNeg, uint32_t speedGroup, uint16_t pcsControl, uint16_t enable)
{
    if (!dev || lane > 3)
        return QXD_FAIL;
    const uint16_t a = (uint16_t)(lane * 0x200 + (side == QXD_HOST_SIDE ? 0x1000 : 0));
    const uint16_t m = (uint16_t)(0xF000 + lane);
    const uint32_t line_op = dev->lineLane[lane].opMode;
    const bool special = side == QXD_LINE_SIDE && line_op >= 31 && line_op <= 36;
    uint16_t final_value = enable;
    uint16_t mode = 0;
    if (enable == 1 && autoNeg) {
        if (Bit(dev, port, 7, a, 12, 0))
            return QXD_FAIL;
        if (special ? qxdHwXmdioWrite(dev, port, 3, 0xF000, 0x8024)
                    : (qxdHwXmdioRead(dev, port, side, m, &mode) ||
                       qxdHwXmdioWrite(dev, port, side, m, (uint16_t)((mode & 0xFFEF) | 0x8000))))
            return QXD_FAIL;
        if (Bit(dev, port, side, pcsControl, 14, 1))
            return QXD_FAIL;
        final_value = 1;
    } else if (enable == 0) {
        QXD_STATUS status = QXD_OK;
        if (speedGroup == 7) {
            status = Teardown(dev, port, side, side, pcsControl, 14);
        } else if (speedGroup == 5 || speedGroup == 6) {
            status = qxdHwXmdioWrite(dev, port, side, 0xF072, 0x81FF) || Bit(dev, port, side, pcsControl, 14, 0) ||
                             Bit(dev, port, side, 0xF000, 15, 1) || qxdHwXmdioWrite(dev, port, side, 0xF072, 0x0100)
                         ? QXD_FAIL
                         : QXD_OK;
        } else if (speedGroup >= 2 && speedGroup <= 4) {
            status = qxdHwXmdioWrite(dev, port, side, 0xF0C4, 0x003F) || Bit(dev, port, side, pcsControl, 14, 0) ||
                             (special ? qxdHwXmdioWrite(dev, port, 3, 0xF000, 0x8000) : Bit(dev, port, side, m, 15, 1)) ||
                             qxdHwXmdioWrite(dev, port, side, 0xF0C4, 0)
                         ? QXD_FAIL
                         : QXD_OK;
        } else {
            status = Bit(dev, port, side, pcsControl, 14, 0);
        }
        if (status)
            return QXD_FAIL;
        if (autoNeg && (Bit(dev, port, 7, a, 12, 1) || qxdHwXmdioRead(dev, port, side, m, &mode) ||
                        qxdHwXmdioWrite(dev, port, side, m, (uint16_t)(mode | 0x8010))))
            return QXD_FAIL;
        final_value = 0;
    } else if (qxdHwSetPhyRegField(dev, port, side, pcsControl, 14, 1, enable)) {
        return QXD_FAIL;
    }
    if (rateMatched == 1 && (side == QXD_HOST_SIDE ? Bit(dev, port, 4, 0x904D, 15, final_value)
                                                   : Bit(dev, port, 3, 0xA04D, 15, final_value)))
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdSetDeepPMALoopback100G(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t autoNeg, uint16_t enable)
{
    if (!dev)
        return QXD_FAIL;
    const uint16_t p = side == QXD_HOST_SIDE ? 0x1000 : 0x0000, q = side == QXD_HOST_SIDE ? 0x9001 : 0x8001;
    if (enable == 1) {
        if (Bit(dev, port, 1, p, 0, 1) || (autoNeg && Bit(dev, port, 7, q, 10, 1)))
            return QXD_FAIL;
        return QXD_OK;
    }
    if (enable != 0)
        return QXD_OK;
    if (Teardown(dev, port, side, 1, p, 0) || (autoNeg && Bit(dev, port, 7, q, 10, 0)))
        return QXD_FAIL;
    return QXD_OK;
}

} // extern "C"
