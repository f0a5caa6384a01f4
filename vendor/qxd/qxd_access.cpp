// Register and bit-field access over the caller's MDIO callbacks, the wait
// primitive on the access layer's clock, the interface's own byte and string
// helpers, identification and the chip, Z80 and port reset controls.
#include "qxd.h"
#include "qxd_internal.h"
#include "zel_os.h"

namespace {

// Bits offset to offset+length-1, cut at bit 15.
uint16_t FieldMask(uint16_t offset, uint16_t length)
{
    if (offset > 15)
        return 0;
    const uint32_t top = offset + length > 16 ? 16u : (uint32_t)(offset + length);
    return (uint16_t)(((1u << top) - 1) & ~((1u << offset) - 1));
}

constexpr uint16_t kResetControl = 0xF404;
constexpr uint16_t kPortResetReg = 0xF003;

} // namespace

extern "C" {

QXD_STATUS qxdHwXmdioRead(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t *value)
{
    if (!dev || port > 31 || !dev->readMdio || !value)
        return QXD_FAIL;
    return dev->readMdio(dev, port, mmd, reg, value) == 1 ? QXD_FAIL : QXD_OK;
}

QXD_STATUS qxdHwXmdioWrite(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t value)
{
    if (!dev || port > 31 || !dev->writeMdio)
        return QXD_FAIL;
    return dev->writeMdio(dev, port, mmd, reg, value) == 1 ? QXD_FAIL : QXD_OK;
}

QXD_STATUS qxdHwGetRegFieldFromWord(uint16_t word, uint16_t offset, uint16_t length, uint16_t *field)
{
    *field = offset > 15 ? 0 : (uint16_t)((word & FieldMask(offset, length)) >> offset);
    return QXD_OK;
}

QXD_STATUS qxdHwSetRegFieldToWord(uint16_t word, uint16_t value, uint16_t offset, uint16_t length, uint16_t *result)
{
    const uint16_t mask = FieldMask(offset, length);
    *result = offset > 15 ? word : (uint16_t)((word & ~mask) | ((uint32_t)value << offset & mask));
    return QXD_OK;
}

QXD_STATUS qxdHwGetPhyRegField(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t offset,
                               uint16_t length, uint16_t *field)
{
    uint16_t word = 0;
    if (qxdHwXmdioRead(dev, port, mmd, reg, &word))
        return QXD_FAIL;
    return qxdHwGetRegFieldFromWord(word, offset, length, field);
}

QXD_STATUS qxdHwSetPhyRegField(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t offset,
                               uint16_t length, uint16_t value)
{
    uint16_t word = 0;
    if (qxdHwXmdioRead(dev, port, mmd, reg, &word))
        return QXD_FAIL;
    qxdHwSetRegFieldToWord(word, value, offset, length, &word);
    return qxdHwXmdioWrite(dev, port, mmd, reg, word);
}

QXD_STATUS qxdWait(QXD_DEV *dev, uint32_t ms)
{
    (void)dev;
    ZelDelayMilliseconds(ms);
    return QXD_OK;
}

QXD_STATUS qxdGetAPIVersion(uint8_t *major, uint8_t *minor, uint8_t *build)
{
    *major = 11;
    *minor = 2;
    *build = 0;
    return QXD_OK;
}

void *qxdMemSet(void *destination, int fill, uint32_t count)
{
    auto *bytes = static_cast<unsigned char *>(destination);
    for (uint32_t i = 0; i < count; i++)
        bytes[i] = (unsigned char)fill;
    return destination;
}

void *qxdMemCpy(void *destination, const void *source, uint32_t count)
{
    auto *to = static_cast<unsigned char *>(destination);
    const auto *from = static_cast<const unsigned char *>(source);
    for (uint32_t i = 0; i < count; i++)
        to[i] = from[i];
    return destination;
}

int qxdMemCmp(const void *a, const void *b, uint32_t count)
{
    const auto *x = static_cast<const signed char *>(a), *y = static_cast<const signed char *>(b);
    for (uint32_t i = 0; i < count; i++) {
        if (x[i] != y[i])
            return x[i] - y[i];
    }
    return 0;
}

uint32_t qxdStrlen(const char *text)
{
    uint32_t n = 0;
    while (text && text[n])
        n++;
    return n;
}

int qxdIsPortValid(QXD_DEV *dev, uint16_t port) { return dev && port != dev->mdioPort ? 1 : 0; }

QXD_STATUS qxdGetChipRevision(QXD_DEV *dev, uint16_t port, QXD_DEV *out)
{
    uint16_t field = 0, high = 0, low = 0;
    if (!dev || !out || qxdHwGetPhyRegField(dev, dev->mdioPort, 31, 0xF411, 4, 2, &field) ||
        qxdHwXmdioRead(dev, port, 3, 0x1002, &high) || qxdHwXmdioRead(dev, port, 3, 0x1003, &low))
        return QXD_FAIL;
    if ((uint16_t)(high << 8 | low >> 10) != 0x2B02)
        return QXD_FAIL;
    const uint32_t revision = field == 0 ? 1 : field <= 2 ? 3 : 0;
    dev->chipRevision = out->chipRevision = revision;
    if (revision == 0)
        return QXD_FAIL;
    const uint32_t type = low & 7;
    dev->deviceType = type == 4 || type == 5 ? type : 0;
    return dev->deviceType ? QXD_OK : QXD_FAIL;
}

QXD_STATUS qxdGetChipFWRevision(QXD_DEV *dev, uint16_t *major, uint16_t *minor)
{
    uint16_t word = 0;
    if (!dev || qxdHwXmdioRead(dev, dev->mdioPort, 31, 0xF408, &word))
        return QXD_FAIL;
    *major = (uint16_t)(word >> 8 & 0x7F);
    *minor = (uint16_t)(word & 0xFF);
    return *major == 0 && *minor == 0 ? QXD_FAIL : QXD_OK;
}

QXD_STATUS qxdMappedSerdesIDs(QXD_DEV *dev)
{
    if (!dev)
        return QXD_FAIL;
    for (int i = 0; i < QXD_SERDES_COUNT; i++)
        dev->serdesId[i] = (uint16_t)(i + 1);
    return QXD_OK;
}

QXD_STATUS qxdChipAndZ80ResetControl(QXD_DEV *dev, uint16_t action, uint16_t ignored)
{
    (void)ignored;
    if (!dev)
        return QXD_FAIL;
    switch (action) {
    case 0: return qxdHwSetPhyRegField(dev, dev->mdioPort, 31, kResetControl, 13, 1, 0);
    case 0x2000: return qxdHwSetPhyRegField(dev, dev->mdioPort, 31, kResetControl, 13, 1, 1);
    case 0x4000: return qxdHwSetPhyRegField(dev, dev->mdioPort, 31, kResetControl, 14, 1, 1);
    case 0x6000: return qxdHwSetPhyRegField(dev, dev->mdioPort, 31, kResetControl, 13, 2, 3);
    case 0x8000: return qxdHwSetPhyRegField(dev, dev->mdioPort, 31, kResetControl, 15, 1, 1);
    default: return QXD_FAIL;
    }
}

QXD_STATUS qxdPortReset(QXD_DEV *dev, uint16_t port, uint16_t side, uint16_t resetType, uint32_t timeoutMs)
{
    // Bits of the line side (15, 14) and the host side (7, 6); any other
    // side takes both, line first.
    const uint16_t line = resetType == 1 ? 15 : 14, host = resetType == 1 ? 7 : 6;
    if (resetType != 1 && resetType != 2)
        return QXD_FAIL;
    uint16_t bits[2] = {line, host};
    const int first = side == QXD_HOST_SIDE ? 1 : 0, last = side == QXD_LINE_SIDE ? 0 : 1;
    for (int i = first; i <= last; i++) {
        if (qxdHwSetPhyRegField(dev, port, 31, kPortResetReg, bits[i], 1, 1))
            return QXD_FAIL;
        if (resetType == 2 && qxdHwSetPhyRegField(dev, port, 31, kPortResetReg, bits[i], 1, 0))
            return QXD_FAIL;
    }
    // A port that never leaves reset is a failed reset, not a done one.
    return qxdPortResetTimeout(dev, port, timeoutMs);
}

QXD_STATUS qxdPortResetTimeout(QXD_DEV *dev, uint16_t port, uint32_t timeoutMs)
{
    return qxd_internal::PollClear(dev, port, 31, kPortResetReg, 0xA0A0, timeoutMs);
}

} // extern "C"
