// Helpers the QXD modules share: register read-modify-write by masks, a
// poll until bits clear, and the SerDes access library handle of a record.
#ifndef QXD_INTERNAL_H
#define QXD_INTERNAL_H

#include "qxd.h"

namespace qxd_internal {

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
