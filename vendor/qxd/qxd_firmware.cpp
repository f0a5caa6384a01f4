// Direct firmware download into a Quillon PHY: the Z80 program through the
// Z80 RAM window with its read-back, and the SBus-master and SerDes SCPU
// images as packed 10-bit bursts through the indirect SBus window, each
// checked by the firmware afterwards.
#include <vector>

#include "qxd.h"
#include "qxd_internal.h"
#include "qxd_firmware.h"

namespace {

using qxd_internal::kGlobal;
constexpr uint16_t kMaster = 0xFD, kAllSerdes = 0xFF;
constexpr uint16_t kFirmwareAddress = 0xF840, kFirmwareWriteData = 0xF841, kReadData = 0xF842, kFirmwareStrobe = 0xF843, kFirmwareMode = 0xF844;

QXD_STATUS Put(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg, uint32_t data, uint16_t *status)
{
    uint16_t acknowledged = 0;
    if (qxdIndirectSBusWrite(dev, port, sbusAddr, reg, (uint16_t)(data >> 16), (uint16_t)data, &acknowledged))
        return QXD_FAIL;
    if (acknowledged != 1) {
        *status = QXD_FW_NOT_ACKNOWLEDGED;
        return QXD_FAIL;
    }
    return QXD_OK;
}

struct SbusWrite {
    uint16_t reg;
    uint32_t data;
};

QXD_STATUS PutAll(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, const std::vector<SbusWrite> &writes,
                  uint16_t *status)
{
    for (const SbusWrite &w : writes) {
        if (Put(dev, port, sbusAddr, w.reg, w.data, status))
            return QXD_FAIL;
    }
    return QXD_OK;
}

QXD_STATUS Burst(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg, const uint16_t *words, uint16_t count,
                 uint16_t *status)
{
    if (qxdIndirectSBusFwImageWrite(dev, port, sbusAddr, reg, words, count)) {
        *status = QXD_FW_NOT_ACKNOWLEDGED;
        return QXD_FAIL;
    }
    return QXD_OK;
}

} // namespace

namespace qxd_firmware {

uint16_t Z80Window(const QXD_DEV *dev) { return dev->deviceType == 5 ? 30 : 31; }

std::vector<uint32_t> Pack(const uint16_t *words, uint32_t count)
{
    std::vector<uint32_t> values;
    for (uint32_t at = 0; at < count; at += 3) {
        const uint32_t left = count - at < 3 ? count - at : 3;
        uint32_t value = left == 3 ? 0xC0000000u : left == 2 ? 0x80000000u : 0x40000000u;
        for (uint32_t k = 0; k < left; k++)
            value |= (uint32_t)(words[at + k] & 0x3FF) << (10 * k);
        values.push_back(value);
    }
    return values;
}

} // namespace qxd_firmware

extern "C" {

QXD_STATUS qxdLoadZ80FWImage(QXD_DEV *dev, uint16_t port, uint16_t words, const uint16_t *image, int resetFirst,
                             uint16_t *status)
{
    *status = 0;
    if (!dev)
        return QXD_FAIL;
    const uint16_t w = qxd_firmware::Z80Window(dev);
    if (resetFirst && qxdChipAndZ80ResetControl(dev, 0x6000, 0))
        return QXD_FAIL;
    if (qxdHwXmdioWrite(dev, port, kGlobal, 0xF418, 1) || qxdHwXmdioWrite(dev, port, w, kFirmwareAddress, 0) ||
        qxdHwXmdioWrite(dev, port, w, kFirmwareMode, 2))
        return QXD_FAIL;
    for (uint16_t i = 0; i < words; i++) {
        if (qxdHwXmdioWrite(dev, port, w, kFirmwareWriteData, image[i]) || qxdHwXmdioWrite(dev, port, w, kFirmwareStrobe, 2))
            return QXD_FAIL;
    }
    if (words == 0)
        return QXD_OK;
    if (qxdHwXmdioWrite(dev, port, w, kFirmwareAddress, 0) || qxdHwXmdioWrite(dev, port, w, kFirmwareMode, 1))
        return QXD_FAIL;
    for (uint16_t i = 0; i < words; i++) {
        uint16_t back = 0;
        if (qxdHwXmdioWrite(dev, port, w, kFirmwareStrobe, 1) || qxdHwXmdioRead(dev, port, w, kReadData, &back))
            return QXD_FAIL;
        if (back != image[i]) {
            *status = QXD_FW_READBACK_MISMATCH;
            return QXD_FAIL;
        }
    }
    return QXD_OK;
}

QXD_STATUS qxdIndirectSBusFwImageWrite(QXD_DEV *dev, uint16_t port, uint16_t sbusAddr, uint16_t reg,
                                       const uint16_t *words, uint16_t count)
{
    if (qxdHwXmdioWrite(dev, port, kGlobal, 0xF440, 0) || qxdHwXmdioWrite(dev, port, kGlobal, 0xF441, 0x21) ||
        qxdHwXmdioWrite(dev, port, kGlobal, 0xF442, (uint16_t)(sbusAddr << 8 | (reg & 0xFF))))
        return QXD_FAIL;
    for (uint32_t value : qxd_firmware::Pack(words, count)) {
        if (qxdHwXmdioWrite(dev, port, kGlobal, 0xF445, (uint16_t)(value >> 16)) ||
            qxdHwXmdioWrite(dev, port, kGlobal, 0xF444, (uint16_t)value) || qxdExecuteIndirectSBusCmd(dev, port))
            return QXD_FAIL;
    }
    return qxdHwXmdioWrite(dev, port, kGlobal, 0xF443, 0);
}

QXD_STATUS qxdLoadSBusMasterFW(QXD_DEV *dev, uint16_t port, uint16_t words, const uint16_t *image, uint16_t *status)
{
    *status = 0;
    if (PutAll(dev, port, kMaster, {{1, 0x00C0}, {1, 0x0240}, {3, 0x80000000u}}, status) ||
        Burst(dev, port, kMaster, 0x14, image, words, status) ||
        PutAll(dev, port, kMaster, {{1, 0x0040}, {0x16, 0x000C0000}, {1, 0x0140}}, status))
        return QXD_FAIL;
    for (uint16_t code : {(uint16_t)0x02, (uint16_t)0x1A}) {
        uint16_t answer = 0, raw = 0;
        if (qxdSbusInterrupt(dev, port, code, 0, &answer, &raw) || answer != 1) {
            *status = QXD_FW_CHECK_FAILED;
            return QXD_FAIL;
        }
    }
    return QXD_OK;
}

QXD_STATUS qxdLoadSBusSerdesFW(QXD_DEV *dev, uint16_t port, uint16_t words, const uint16_t *image, uint16_t *status)
{
    *status = 0;
    if (PutAll(dev, port, kAllSerdes, {{7, 0x11}, {7, 0x10}, {0, 0xC0000000u}}, status) ||
        Burst(dev, port, kAllSerdes, 0x0A, image, words, status) ||
        PutAll(dev, port, kAllSerdes, {{0, 0}, {0x0B, 0x000C0000}, {7, 2}, {8, 0}}, status))
        return QXD_FAIL;
    for (uint16_t serdes = 1; serdes <= QXD_SERDES_COUNT; serdes++) {
        uint16_t answer = 0;
        if (qxdSerdesInterrupt(dev, port, serdes, 0x3C, 0, &answer) || answer != 0) {
            *status = QXD_FW_CHECK_FAILED;
            return QXD_FAIL;
        }
    }
    return QXD_OK;
}

} // extern "C"
