// Autonegotiation of a Quillon PHY lane as the mode sequences start it: the
// pause advertisement, the enable bit and the technology-ability field of
// the op mode, and the Annex 28B pause resolution against the partner.
#include <initializer_list>

#include "qxd.h"
#include "qxd_internal.h"

namespace {

using qxd_internal::AnBlock;
using qxd_internal::In;
using qxd_internal::Side34;


struct Ability {
    uint16_t reg;  // register in MMD 7
    uint16_t offset, length, value;
};

// The technology-ability field of an op mode; false when the mode has none.
bool AbilityOf(uint16_t side, uint16_t lane, uint16_t opMode, Ability *out, bool *second)
{
    const uint16_t a = AnBlock(side, lane), r = (uint16_t)(a + 0x11);
    const uint16_t e = (uint16_t)(lane * 0x200 + (side == QXD_HOST_SIDE ? 0x9014 : 0x8014));
    const uint16_t lanes = side == QXD_HOST_SIDE ? 0x9014 : 0x8014, first = side == QXD_HOST_SIDE ? 0x1011 : 0x0011;
    const bool line = side == QXD_LINE_SIDE;
    *second = false;
    if (opMode == 11 || opMode == 12 || opMode == 15)
        *out = {r, 7, 1, 1};
    else if (In(opMode, 19, 24))
        *out = {r, 14, 2, 3};
    else if (In(opMode, 25, 27))
        *out = {e, 5, 1, 1};
    else if (In(opMode, 28, 30))
        *out = {e, 4, 1, 1};
    else if ((line && In(opMode, 31, 33)) || opMode == 38 || (line && In(opMode, 34, 36)) || opMode == 39) {
        *out = {r, 14, 2, 3};
        *second = true; // then E bit 5 (31-33, 38) or bit 4 (34-36, 39)
    } else if (opMode == 42 || opMode == 43 || opMode == 48)
        *out = {r, 9, 1, 1};
    else if (opMode == 44 || opMode == 45 || opMode == 49)
        *out = {r, 8, 1, 1};
    else if (In(opMode, 59, 61))
        *out = {lanes, 9, 1, 1};
    else if (In(opMode, 62, 64))
        *out = {lanes, 8, 1, 1};
    else if (opMode == 67 || opMode == 71)
        *out = {first, 13, 1, 1};
    else if (opMode == 68 || opMode == 72)
        *out = {first, 12, 1, 1};
    else
        return false;
    return true;
}

} // namespace

extern "C" {

QXD_STATUS qxdAutoNegStart(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode,
                           uint16_t restart)
{
    if (!dev || !Side34(side) || lane > 3)
        return QXD_FAIL;
    const uint16_t a = AnBlock(side, lane);
    const uint16_t pause = qxd_internal::Config(dev, side, lane).pauseAdv & 3;
    const bool pause_only = opMode == 8 || In(opMode, 51, 54) || opMode == 69;
    Ability ability;
    bool second = false;
    if (!pause_only && !AbilityOf(side, lane, opMode, &ability, &second))
        return QXD_FAIL;
    if (qxdHwSetPhyRegField(dev, port, 7, (uint16_t)(a + 0x10), 10, 2, pause))
        return QXD_FAIL;
    if (pause_only)
        return QXD_OK;
    if (qxdHwSetPhyRegField(dev, port, 7, a, 12, 1, 1) ||
        qxdHwSetPhyRegField(dev, port, 7, ability.reg, ability.offset, ability.length, ability.value))
        return QXD_FAIL;
    if (second) {
        const uint16_t e = (uint16_t)(lane * 0x200 + (side == QXD_HOST_SIDE ? 0x9014 : 0x8014));
        const uint16_t bit = In(opMode, 31, 33) || opMode == 38 ? 5 : 4;
        if (qxdHwSetPhyRegField(dev, port, 7, e, bit, 1, 1))
            return QXD_FAIL;
    }
    return restart ? qxdLaneSoftReset(dev, port, side, lane, 1000) : QXD_OK;
}

QXD_STATUS qxdSetPauseAdvertisement(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t pause,
                                    uint16_t restart)
{
    if (!dev || !Side34(side) || lane > 3)
        return QXD_FAIL;
    QXD_LANE_CONFIG &config = qxd_internal::Config(dev, side, lane);
    config.pauseAdv = pause & 0xFF;
    return restart ? qxdAutoNegStart(dev, port, side, lane, (uint16_t)config.opMode, 1) : QXD_OK;
}

QXD_STATUS qxdGetPauseAdvertisement(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *pause)
{
    if (!dev || !Side34(side) || lane > 3)
        return QXD_FAIL;
    return qxdHwGetPhyRegField(dev, port, 7, (uint16_t)(AnBlock(side, lane) + 0x10), 10, 2, pause);
}

QXD_STATUS qxdGetLPAdvertisedPause(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *pause)
{
    if (!dev || !Side34(side) || lane > 3)
        return QXD_FAIL;
    return qxdHwGetPhyRegField(dev, port, 7, (uint16_t)(AnBlock(side, lane) + 0x13), 10, 2, pause);
}

QXD_STATUS qxdGetTxRxPauseResolution(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t *resolved,
                                     uint16_t *txPause, uint16_t *rxPause)
{
    uint16_t local = 0, partner = 0;
    if (qxdGetPauseAdvertisement(dev, port, side, lane, &local) ||
        qxdGetLPAdvertisedPause(dev, port, side, lane, &partner)) {
        *txPause = *rxPause = 0;
        return QXD_FAIL;
    }
    *resolved = 1;
    const uint16_t p = (uint16_t)(partner << 2 | local);
    const bool both_pause = (local & 1) && (partner & 1);
    if (both_pause || (p & 0xE) == 0xE) {
        *txPause = 1;
        *rxPause = both_pause ? 1 : 0;
    } else {
        *txPause = 0;
        *rxPause = p == 0xB ? 1 : 0;
    }
    return QXD_OK;
}

} // extern "C"
