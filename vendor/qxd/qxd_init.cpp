// Driver load and unload of a Quillon PHY record: the PHY check, chip
// identification, the firmware download or the plain reset, the lane state,
// the SerDes map and the SerDes access library handle.
#include "qxd.h"

namespace {

// The reset of a PHY that keeps its own firmware: 0x8000, 500 ms, 0.
QXD_STATUS PlainReset(QXD_DEV *dev)
{
    if (qxdChipAndZ80ResetControl(dev, 0x8000, 0) || qxdWait(dev, 500) || qxdChipAndZ80ResetControl(dev, 0, 0))
        return QXD_FAIL;
    return QXD_OK;
}

// The download: Z80 image (or the Z80 held with its RAM in use), then the
// SBus-master and SerDes images. 0, 1 for a reset step, 30 for a load.
QXD_STATUS Download(QXD_DEV *dev, uint16_t port, const uint16_t *z80, uint16_t z80Words, const uint16_t *sbm,
                    uint16_t sbmWords, const uint16_t *serdes, uint16_t serdesWords)
{
    uint16_t status = 0;
    if (z80 && z80Words) {
        if (qxdLoadZ80FWImage(dev, port, z80Words, z80, 1, &status))
            return QXD_DOWNLOAD_FAILED;
    } else if (qxdHwXmdioWrite(dev, dev->mdioPort, 31, 0xF418, 1) || qxdChipAndZ80ResetControl(dev, 0x6000, 0) ||
               qxdHwSetPhyRegField(dev, dev->mdioPort, 31, 0xF419, 1, 1, 0)) {
        return QXD_FAIL;
    }
    if (qxdLoadSBusMasterFW(dev, port, sbmWords, sbm, &status) ||
        qxdLoadSBusSerdesFW(dev, port, serdesWords, serdes, &status))
        return QXD_DOWNLOAD_FAILED;
    return QXD_OK;
}

} // namespace

extern "C" {

QXD_STATUS qxdInitDriver(QXD_READ_MDIO readMdio, QXD_WRITE_MDIO writeMdio, uint16_t port, const uint16_t *z80Image,
                         uint16_t z80Words, const uint16_t *sbmImage, uint16_t sbmWords, const uint16_t *serdesImage,
                         uint16_t serdesWords, void *hostContext, QXD_DEV *dev)
{
    if (!dev)
        return QXD_BAD_ARGUMENT;
    if (dev->devEnabled)
        return QXD_ALREADY_INITIALISED;
    dev->mdioPort = port;
    if (port > 30)
        return QXD_BAD_ARGUMENT;
    dev->readMdio = readMdio;
    dev->writeMdio = writeMdio;
    dev->hostContext = hostContext;
    uint16_t control = 0;
    if (qxdHwXmdioRead(dev, port, 1, 0x0000, &control) || control == 0 || control == 0xFFFF)
        return QXD_NOT_ANSWERING;
    if (qxdWait(dev, 0))
        return QXD_ALREADY_INITIALISED;
    if (qxdGetChipRevision(dev, port, dev))
        return QXD_UNSUPPORTED_CHIP;
    const bool firmware = sbmImage && serdesImage && sbmWords && serdesWords;
    if (firmware) {
        const QXD_STATUS status = Download(dev, port, z80Image, z80Words, sbmImage, sbmWords, serdesImage, serdesWords);
        if (status)
            return status;
    } else if (PlainReset(dev)) {
        return QXD_FAIL;
    }
    dev->modeFlags = 0;
    qxdMemSet(dev->portModeSel, 0, sizeof dev->portModeSel);
    qxdMemSet(dev->hostLane, 0, sizeof dev->hostLane);
    qxdMemSet(dev->lineLane, 0, sizeof dev->lineLane);
    dev->initMark = 1;
    if (qxdMappedSerdesIDs(dev))
        return QXD_FAIL;
    if (qxdInitSerdesDev(dev))
        return QXD_NO_SERDES_HANDLE;
    if (firmware && (qxdChipAndZ80ResetControl(dev, 0, 0) || qxdHwXmdioWrite(dev, dev->mdioPort, 31, 0xF418, 0)))
        return QXD_FAIL;
    dev->devEnabled = 1;
    return QXD_OK;
}

QXD_STATUS qxdUnloadDriver(QXD_DEV *dev)
{
    if (!dev || qxdFreeSerdesDev(dev))
        return QXD_FAIL;
    qxdMemSet(dev, 0, sizeof *dev);
    return QXD_OK;
}

} // extern "C"
