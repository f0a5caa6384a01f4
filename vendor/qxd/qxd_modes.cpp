// Port-mode selection of a Quillon PHY lane: pair validity, the fixed and
// caller-chosen selections with their error codes, one side's application
// (sequences, mode register, lane configuration), the port power cycle, lane
// resets and the FEC lane check.
#include "qxd.h"
#include "qxd_internal.h"

namespace {

using qxd_internal::Multi;

// These codes reach the caller through the error pointer of the two selection functions; 0 is
// stored there on success.
constexpr uint16_t kError = 1, kMultiAfterSingle = 2, kSingleAfterMulti = 3, kBadPair = 4;

// Gives null for a number outside the table, so callers test the result before they read an entry.
const QXD_OP_MODE_INFO *Op(uint16_t mode) { return mode < QXD_OP_MODES ? &qxdOpModeTable[mode] : nullptr; }

// Everything other than QXD_HOST_SIDE yields the line lanes, so a caller that must refuse other
// values checks side first.
QXD_LANE_CONFIG *Side(QXD_DEV *dev, uint16_t side) { return side == QXD_HOST_SIDE ? dev->hostLane : dev->lineLane; }

// Indexes the table directly, so opMode must already be below QXD_OP_MODES. pauseAdv is left as it
// was.
void Fill(QXD_LANE_CONFIG *lane, uint16_t opMode, uint32_t rate)
{
    const QXD_OP_MODE_INFO &op = qxdOpModeTable[opMode];
    lane->opMode = opMode;
    lane->pcsMode = op.pcs;
    lane->speedGroup = op.speedGroup;
    lane->fecType = op.fec;
    lane->laneRate = rate;
}

// The mode register word of an op mode.
uint16_t ModeWord(uint16_t opMode)
{
    const QXD_OP_MODE_INFO &op = qxdOpModeTable[opMode];
    // Variant 16 does not fit the two-bit variant field, so such modes are written as the bare bit
    // 15.
    if (op.variant == 16)
        return 0x8000;
    // Modes 21 and 67, when the table marks them an, carry 2 in the FEC field instead of their
    // table value.
    const uint16_t fec = op.an && (opMode == 21 || opMode == 67) ? 2 : op.fec;
    // Layout: bit 15 set, variant in 9:8, FEC in 7:6, pcs in 5, an in 4, speed group in 2:0.
    // Variant 1, FEC 2, pcs 1, an 0 and group 4 give 0x81A4. The masks keep just the low two bits
    // of a FEC type, so 6 becomes 2 and 17 becomes 1; pcs and an are not masked and must be 0 or
    // 1.
    return (uint16_t)(0x8000 | (op.variant & 3) << 8 | (fec & 3) << 6 | op.pcs << 5 | op.an << 4 | (op.speedGroup & 7));
}

// Clears every selection and lane configuration, keeping the pause bits.
void ClearLanes(QXD_DEV *dev)
{
    // The pause bits sit inside the structures that are zeroed below, so they are saved first and
    // put back afterwards.
    uint16_t pause[2][QXD_LANES];
    for (int i = 0; i < QXD_LANES; i++) {
        pause[0][i] = dev->hostLane[i].pauseAdv;
        pause[1][i] = dev->lineLane[i].pauseAdv;
        dev->portModeSel[i] = 0;
    }
    qxdMemSet(dev->hostLane, 0, sizeof dev->hostLane);
    qxdMemSet(dev->lineLane, 0, sizeof dev->lineLane);
    for (int i = 0; i < QXD_LANES; i++) {
        dev->hostLane[i].pauseAdv = pause[0][i];
        dev->lineLane[i].pauseAdv = pause[1][i];
    }
}

} // namespace

extern "C" {

// Both op modes must have a table entry and the same pcs value. Callers rely on QXD_OK meaning
// that the two numbers can index qxdOpModeTable.
QXD_STATUS qxdIsOpModeValid(QXD_DEV *dev, uint16_t hostOpMode, uint16_t lineOpMode)
{
    (void)dev;
    const QXD_OP_MODE_INFO *host = Op(hostOpMode), *line = Op(lineOpMode);
    // Host modes 2 and 31 to 36 are refused here; qxdPortPowerUp has no host-side branch for them
    // either.
    if (!host || !line || hostOpMode == 0 || hostOpMode == 2 || (hostOpMode >= 31 && hostOpMode <= 36) ||
        lineOpMode == 0 || lineOpMode == 40 || host->pcs != line->pcs)
        return QXD_FAIL;
    if (host->speedGroup == line->speedGroup)
        return QXD_OK;
    // The one accepted pair of unequal speed groups is host group 5 with line group 4, and just
    // for pcs modes. qxdSetUserFixedModeSelection marks it with QXD_MODE_MIXED_SPEED.
    return host->speedGroup == 5 && line->speedGroup == 4 && host->pcs ? QXD_OK : QXD_FAIL;
}

QXD_STATUS qxdIsLaneOffsetValid(QXD_DEV *dev, uint16_t port, uint16_t lane)
{
    (void)port;
    if (!dev || !dev->devEnabled || lane > 3 || !dev->hostLane[lane].opMode || !dev->lineLane[lane].opMode)
        return QXD_FAIL;
    // A group above 4 is configured through lane 0, so lanes 1 to 3 are no valid offsets once
    // either side uses one.
    if ((dev->hostLane[lane].speedGroup > 4 || dev->lineLane[lane].speedGroup > 4) && lane != 0)
        return QXD_FAIL;
    return QXD_OK;
}

QXD_STATUS qxdGetModeSpeed(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint32_t *speedGroup,
                           uint32_t *pcsMode)
{
    (void)port;
    if (!dev || (side != QXD_LINE_SIDE && side != QXD_HOST_SIDE))
        return QXD_FAIL;
    // The lane number wraps instead of failing: lane 5 reads entry 1.
    const QXD_LANE_CONFIG &config = Side(dev, side)[lane & 3];
    *speedGroup = config.speedGroup;
    *pcsMode = config.pcsMode;
    return QXD_OK;
}

QXD_STATUS qxdGetFixedModeSelection(QXD_DEV *dev, uint16_t port, uint32_t selections[QXD_LANES],
                                    uint32_t hostOpModes[QXD_LANES], uint32_t lineOpModes[QXD_LANES],
                                    uint16_t *multiLane)
{
    (void)port;
    if (!dev)
        return QXD_FAIL;
    for (int i = 0; i < QXD_LANES; i++) {
        // This is a port mode index, 0 for no selection, or QXD_SELECTION_APPLYING for a pair
        // applied directly by its op modes.
        selections[i] = dev->portModeSel[i];
        hostOpModes[i] = dev->hostLane[i].opMode;
        lineOpModes[i] = dev->lineLane[i].opMode;
    }
    *multiLane = Multi(dev) ? 1 : 0;
    return QXD_OK;
}

// Records an op mode in the lane structures without touching the hardware. How many lanes are
// filled depends on the speed group and on the port's multi-lane flag, which must be set before
// the call.
QXD_STATUS qxdSetConfigInfo(QXD_DEV *dev, uint16_t side, uint16_t lane, uint16_t opMode)
{
    const QXD_OP_MODE_INFO *op = Op(opMode);
    if (!dev || !op || lane > 3)
        return QXD_FAIL;
    QXD_LANE_CONFIG *lanes = Side(dev, side);
    const uint32_t group = op->speedGroup;
    if (!Multi(dev)) {
        // Indexed by speed group: groups 0 to 3 give rates 1 to 4, group 4 gives 6. A higher group
        // on a single-lane port is still recorded, with rate 0, but the call returns QXD_FAIL.
        static const uint32_t kRates[5] = {1, 2, 3, 4, 6};
        Fill(&lanes[lane], opMode, group <= 4 ? kRates[group] : 0);
        return group <= 4 ? QXD_OK : QXD_FAIL;
    }
    switch (group) {
    // On a multi-lane port group 4 still fills one lane; this is the line side of a mixed pair.
    case 4: Fill(&lanes[lane], opMode, 6); return QXD_OK;
    case 5:
    case 7:
        // Groups 5 and 7 take the whole port, so the lane argument plays no part.
        for (int i = 0; i < QXD_LANES; i++)
            Fill(&lanes[i], opMode, group == 5 ? 4 : 6);
        return QXD_OK;
    case 6:
        // Group 6 is split by mode number: 50 to 55 spread over four lanes at rate 5, while 56 to
        // 64 use lanes 0 and 1 at rate 6.
        if (opMode >= 50 && opMode <= 55) {
            for (int i = 0; i < QXD_LANES; i++)
                Fill(&lanes[i], opMode, 5);
            return QXD_OK;
        }
        if (opMode >= 56 && opMode <= 64) {
            Fill(&lanes[0], opMode, 6);
            Fill(&lanes[1], opMode, 6);
            return QXD_OK;
        }
        return QXD_FAIL;
    default: return QXD_FAIL;
    }
}

QXD_STATUS qxdSetFixedMode(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t opMode)
{
    const QXD_OP_MODE_INFO *op = Op(opMode);
    if (!dev || !op || (op->speedGroup > 4 && lane != 0) || (side != QXD_LINE_SIDE && side != QXD_HOST_SIDE))
        return QXD_FAIL;
    // The chain stops at the first step that fails. qxdRestoreStart has to precede the FEC and
    // repeater steps because it clears registers they fill, such as 0x12 and 0x8015 of the AN
    // block and F258. The repeater step runs for modes without pcs, the clock modifier for the
    // host side.
    if (qxdPortPowerUp(dev, port, side, lane, opMode) || qxdRestoreStart(dev, port, side, lane, opMode) ||
        (op->an && qxdAutoNegStart(dev, port, side, lane, opMode, 0)) ||
        qxdSetFecConfig(dev, port, side, lane, op->fec, opMode) ||
        (!op->pcs && qxdRepeaterConfig(dev, port, side, lane, opMode)) ||
        qxdStartEnhance(dev, port, side, lane, opMode) || qxdPerfConfig(dev, port, side, lane, opMode) ||
        qxdTapConfig(dev, port, side, lane, opMode) ||
        (side == QXD_HOST_SIDE && qxdOverrideClockModifier(dev, port, side, lane, opMode)))
        return QXD_FAIL;
    // The mode word is written after the sequences have succeeded, and the lane structures are
    // updated after that, so a failed write leaves them without the new configuration.
    if (qxdHwXmdioWrite(dev, port, side, (uint16_t)(0xF000 + lane), ModeWord(opMode)))
        return QXD_FAIL;
    return qxdSetConfigInfo(dev, side, lane, opMode);
}

QXD_STATUS qxdSetUserFixedModeSelection(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t hostOpMode,
                                        uint16_t lineOpMode, uint16_t overwrite, uint16_t *error)
{
    *error = kError;
    // The pair check does not use dev, so it can run before the null test below and a bad pair is
    // reported as kBadPair even without a device.
    if (qxdIsOpModeValid(dev, hostOpMode, lineOpMode)) {
        *error = kBadPair;
        return QXD_FAIL;
    }
    if (!dev || !dev->devEnabled || port != dev->mdioPort || lane > 3)
        return QXD_FAIL;
    const uint32_t host_group = qxdOpModeTable[hostOpMode].speedGroup;
    bool any = false;
    for (uint32_t selection : dev->portModeSel)
        any = any || selection != 0;
    // The first selection on a port, or one with overwrite equal to 1, starts afresh: the
    // selections of all four lanes are dropped and the port is power cycled.
    if (!any || overwrite == 1) {
        ClearLanes(dev);
        if (qxdPortPowerHwReset(dev, port))
            return QXD_FAIL;
        // The host mode's group decides for the whole port, and qxdPortPowerUp reads this flag, so
        // it is settled before a side is applied. Without overwrite later lanes must be of the
        // same kind: after a group 3 lane, a group 5 request ends with error 2.
        if (host_group > 4)
            dev->modeFlags |= QXD_MODE_MULTI_LANE;
        else
            dev->modeFlags &= ~QXD_MODE_MULTI_LANE;
    } else if (Multi(dev) && host_group <= 4) {
        *error = kSingleAfterMulti;
        return QXD_FAIL;
    } else if (!Multi(dev) && host_group > 4) {
        *error = kMultiAfterSingle;
        return QXD_FAIL;
    }
    dev->portModeSel[lane] = QXD_SELECTION_APPLYING;
    dev->lineLane[lane].opMode = lineOpMode;
    // The line side goes first; the host side is applied once the line side has succeeded.
    bool failed = qxdSetFixedMode(dev, port, QXD_LINE_SIDE, lane, lineOpMode) != QXD_OK;
    if (!failed) {
        dev->hostLane[lane].opMode = hostOpMode;
        failed = hostOpMode != 0 && qxdSetFixedMode(dev, port, QXD_HOST_SIDE, lane, hostOpMode) != QXD_OK;
    }
    if (failed) {
        // Just the selection is withdrawn. The op mode fields and registers written so far keep
        // their values until ClearLanes and a power cycle.
        dev->portModeSel[lane] = 0;
        *error = kError;
        return QXD_FAIL;
    }
    if (host_group != qxdOpModeTable[lineOpMode].speedGroup)
        dev->modeFlags |= QXD_MODE_MIXED_SPEED;
    else
        dev->modeFlags &= ~QXD_MODE_MIXED_SPEED;
    *error = 0;
    return QXD_OK;
}

QXD_STATUS qxdSetFixedModeSelection(QXD_DEV *dev, uint16_t port, uint16_t lane, uint16_t index, uint16_t overwrite,
                                    uint16_t *error)
{
    // Table entry 0 is not selectable; indexes start at 1.
    if (index < 1 || index > QXD_PORT_MODES) {
        *error = kError;
        return QXD_FAIL;
    }
    const QXD_PORT_MODE_INFO &mode = qxdPortModeTable[index];
    const QXD_STATUS status =
        qxdSetUserFixedModeSelection(dev, port, lane, mode.hostOpMode, mode.lineOpMode, overwrite, error);
    // On success the index replaces the QXD_SELECTION_APPLYING mark that the call above left in
    // place.
    if (dev && lane <= 3)
        dev->portModeSel[lane] = status == QXD_OK ? index : 0;
    return status;
}

QXD_STATUS qxdPortPowerHwReset(QXD_DEV *dev, uint16_t port)
{
    // The second write to F003 is made once the ready bits have been seen; a timeout after 10000
    // ms skips it.
    if (!dev || port != dev->mdioPort || qxdHwXmdioWrite(dev, port, 31, 0xF003, 0x4040) ||
        qxdPortPowerHwResetTimeout(dev, port, 10000))
        return QXD_FAIL;
    return qxdHwXmdioWrite(dev, port, 31, 0xF003, 0x6060);
}

// Waits until bit 4 is set in all four registers within one pass; a failed read ends the wait at
// once.
QXD_STATUS qxdPortPowerHwResetTimeout(QXD_DEV *dev, uint16_t port, uint32_t timeoutMs)
{
    static const uint16_t kReady[] = {0xF200, 0xF280, 0xF300, 0xF380};
    for (uint32_t waited = 0;;) {
        bool ready = true;
        for (uint16_t reg : kReady) {
            uint16_t bit = 0;
            if (qxdHwGetPhyRegField(dev, port, 3, reg, 4, 1, &bit))
                return QXD_FAIL;
            ready = ready && bit == 1;
        }
        if (ready)
            return QXD_OK;
        // Tested after the registers, so a timeout of 0 still gets one pass. Waiting goes in 200
        // ms steps and may overrun: 500 ms means passes at 0, 200, 400 and 600. Time spent on MDIO
        // is not counted.
        if (waited >= timeoutMs)
            return QXD_FAIL;
        qxdWait(dev, 200);
        waited += 200;
    }
}

QXD_STATUS qxdLaneSoftReset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint32_t timeoutMs)
{
    // Bit 15 lies in the same lane register that takes the mode word; completion is seen when it
    // reads clear again.
    if (qxdHwSetPhyRegField(dev, port, side, (uint16_t)(0xF000 + lane), 15, 1, 1))
        return QXD_FAIL;
    return qxdLaneResetTimeout(dev, port, side, lane, timeoutMs);
}

QXD_STATUS qxdLaneResetTimeout(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint32_t timeoutMs)
{
    return qxd_internal::PollClear(dev, port, side, (uint16_t)(0xF000 + lane), 0x8000, timeoutMs);
}

QXD_STATUS qxdCheckFecLaneOffset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t lane, uint16_t fecType)
{
    (void)port;
    if (!dev || lane > 3 || (side != QXD_LINE_SIDE && side != QXD_HOST_SIDE))
        return QXD_FAIL;
    const QXD_LANE_CONFIG &config = Side(dev, side)[lane];
    if (!config.pcsMode)
        return QXD_FAIL;
    // Dropping bit 2 folds type 5 into 1 and type 6 into 2, so both forms follow the same lane
    // rules. Lane 0 passes with every type.
    const uint16_t type = fecType & ~4u;
    // On lanes 1 to 3, type 2 needs speed group 4, and type 1 needs group 3 or 4.
    if (lane != 0 && type == 2 && config.speedGroup != 4)
        return QXD_FAIL;
    if (lane != 0 && type == 1 && config.speedGroup != 3 && config.speedGroup != 4)
        return QXD_FAIL;
    return QXD_OK;
}

} // extern "C"
