// Helpers the QXD modules share: argument checks, the lane configuration of
// a side, the autonegotiation block of a lane, register read-modify-write by
// masks and a poll until bits clear.
#ifndef QXD_INTERNAL_H
#define QXD_INTERNAL_H

#include <initializer_list>

#include "qxd.h"

namespace qxd_internal {

// The MDIO device that holds the chip's global registers.
inline constexpr uint16_t kGlobal = 31;

inline bool In(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }
inline bool OneOf(uint32_t v, std::initializer_list<uint32_t> list)
{
    for (uint32_t x : list) {
        if (x == v)
            return true;
    }
    return false;
}
inline bool Side34(uint16_t side) { return side == QXD_LINE_SIDE || side == QXD_HOST_SIDE; }
// An enabled record addressed on its own port.
inline bool Ours(const QXD_DEV *dev, uint16_t port) { return dev && dev->devEnabled && port == dev->mdioPort; }
inline bool Multi(const QXD_DEV *dev) { return (dev->modeFlags & QXD_MODE_MULTI_LANE) != 0; }
// The lane configuration of side 4 (host) or any other side (line).
inline QXD_LANE_CONFIG &Config(QXD_DEV *dev, uint16_t side, uint16_t lane)
{
    return (side == QXD_HOST_SIDE ? dev->hostLane : dev->lineLane)[lane & 3];
}
// The autonegotiation block of a lane in MMD 7.
inline uint16_t AnBlock(uint16_t side, uint16_t lane)
{
    return (uint16_t)((side == QXD_HOST_SIDE ? 0x1000 : 0) + lane * 0x200);
}

// value = (value AND keep) OR set, one read and one write.
inline QXD_STATUS Update(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t keep, uint16_t set)
{
    uint16_t word = 0;
    if (qxdHwXmdioRead(dev, port, mmd, reg, &word))
        return QXD_FAIL;
    return qxdHwXmdioWrite(dev, port, mmd, reg, (uint16_t)((word & keep) | set));
}
inline QXD_STATUS Or(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t bits)
{
    return Update(dev, port, mmd, reg, 0xFFFF, bits);
}
inline QXD_STATUS And(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t keep)
{
    return Update(dev, port, mmd, reg, keep, 0);
}

// Reads the register every 1 ms while any of the bits is set; 0 at once for
// a time-out of 0; 1 when a read failed or the count reached the time-out.
inline QXD_STATUS PollClear(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t bits,
                            uint32_t timeoutMs)
{
    if (timeoutMs == 0)
        return QXD_OK;
    for (uint32_t count = 0;; count++) {
        uint16_t word = 0;
        if (qxdHwXmdioRead(dev, port, mmd, reg, &word))
            return QXD_FAIL;
        if (!(word & bits))
            return QXD_OK;
        if (count >= timeoutMs)
            return QXD_FAIL;
        qxdWait(dev, 1);
    }
}

} // namespace qxd_internal

#endif
