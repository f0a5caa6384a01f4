// The boot EEPROM of a Quillon PHY: the image with its 11-byte header, the
// loader passes that program it through Z80 RAM, and the boot from it.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "qxd.h"
#include "qxd_internal.h"
#include "qxd_firmware.h"

namespace {

using qxd_internal::kGlobal;
constexpr uint16_t kAddress = 0xF840, kWriteData = 0xF841, kStrobe = 0xF843, kMode = 0xF844, kState = 0xF845,
                   kDone = 0xF846, kCommand = 0xF856, kCountHigh = 0xF860, kCountLow = 0xF861, kPass = 0xF866;
constexpr uint16_t kImageAddress = 0x0800;

// The header and both packed images as the byte stream the loader programs.
std::vector<uint8_t> ImageBytes(const uint16_t *sbm, uint16_t sbmWords, const uint16_t *serdes, uint16_t serdesWords,
                                uint16_t z80Bytes)
{
    const std::vector<uint32_t> a = qxd_firmware::Pack(sbm, sbmWords), b = qxd_firmware::Pack(serdes, serdesWords);
    const uint32_t a_len = (uint32_t)a.size() * 4, b_len = (uint32_t)b.size() * 4;
    std::vector<uint8_t> bytes = {(uint8_t)(z80Bytes ? 14 : 2), (uint8_t)(z80Bytes >> 8), (uint8_t)z80Bytes,
                                  (uint8_t)(z80Bytes ? 16 : 0), 0, (uint8_t)(a_len >> 8), (uint8_t)a_len,
                                  (uint8_t)(b_len >> 8), (uint8_t)b_len};
    uint16_t sum = 0;
    for (uint8_t byte : bytes)
        sum = (uint16_t)(sum + byte);
    bytes.push_back((uint8_t)(sum >> 8));
    bytes.push_back((uint8_t)sum);
    for (const std::vector<uint32_t> *image : {&a, &b}) {
        for (uint32_t value : *image) {
            for (int k = 0; k < 4; k++)
                bytes.push_back((uint8_t)(value >> (8 * k)));
        }
    }
    return bytes;
}

struct Window {
    QXD_DEV *dev;
    uint16_t port, w;
    bool Write(uint16_t reg, uint16_t value) const { return qxdHwXmdioWrite(dev, port, w, reg, value) == QXD_OK; }
    bool Field(uint16_t reg, uint16_t offset, uint16_t length, uint16_t value) const
    {
        return qxdHwSetPhyRegField(dev, port, w, reg, offset, length, value) == QXD_OK;
    }
    // The loader's job: program count bytes.
    bool Job(uint16_t count) const
    {
        return Field(kCommand, 0, 2, 1) && Write(kCountHigh, (uint16_t)(count >> 8)) &&
               Write(kCountLow, (uint16_t)(count & 0xFF));
    }
    bool Start(uint16_t address) const { return Write(kAddress, address) && Write(kMode, 2); }
    bool Word(uint16_t word) const { return Write(kWriteData, word) && Write(kStrobe, 2); }
    // Two bytes a word, the earlier in the low half; a last odd byte alone.
    bool Stream(const std::vector<uint8_t> &bytes) const
    {
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            const uint16_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
            if (!Word((uint16_t)(high << 8 | bytes[i])))
                return false;
        }
        return true;
    }
    // Polls the loader's done bit up to 100 times, 100 ms apart; -1 for a
    // failed read, 1 once it is set, 0 when it never was.
    int WaitDone() const
    {
        for (int poll = 0; poll < 100; poll++) {
            uint16_t done = 0;
            if (qxdHwGetPhyRegField(dev, port, w, kDone, 0, 1, &done))
                return -1;
            if (done)
                return 1;
            qxdWait(dev, 100);
        }
        return 0;
    }
};

} // namespace

extern "C" {

QXD_STATUS qxdLoadEEPROMImageToRAM(QXD_DEV *dev, uint16_t port)
{
    if (!dev)
        return QXD_FAIL;
    const uint16_t w = qxd_firmware::Z80Window(dev);
    static const uint32_t kFirstWaits[3] = {2000, 3000, 4000};
    for (uint32_t first_wait : kFirstWaits) {
        if (qxdChipAndZ80ResetControl(dev, 0x4000, 0) || qxdHwSetPhyRegField(dev, port, kGlobal, 0xF419, 1, 2, 0) ||
            qxdHwXmdioWrite(dev, port, kGlobal, 0xF418, 0) || qxdWait(dev, first_wait) ||
            qxdChipAndZ80ResetControl(dev, 0x6000, 0) || qxdWait(dev, 1000) ||
            qxdHwXmdioWrite(dev, port, kGlobal, 0xF404, 0))
            return QXD_FAIL;
        for (int poll = 0; poll < 10; poll++) {
            uint16_t state = 0;
            if (qxdWait(dev, 500) || qxdHwXmdioRead(dev, port, w, kState, &state))
                return QXD_FAIL;
            if ((state & 0xFFEF) == 0x2D)
                return QXD_OK;
        }
    }
    return QXD_FAIL;
}

QXD_STATUS qxdUpdateEEPROMImage(QXD_DEV *dev, uint16_t port, const uint16_t *sbm, uint16_t sbmWords,
                                const uint16_t *serdes, uint16_t serdesWords, const uint16_t *z80, uint16_t z80Bytes,
                                uint16_t *status)
{
    *status = 0;
    if (!dev || !dev->devEnabled) {
        *status = QXD_BAD_ARGUMENT;
        return QXD_FAIL;
    }
    const bool sbus_images = sbm && serdes && sbmWords && serdesWords;
    const bool z80_only = !sbmWords && !serdesWords && z80 && z80Bytes;
    if (!sbus_images && !z80_only) {
        *status = QXD_FW_BAD_IMAGE_SET;
        return QXD_FAIL;
    }
    // The loader's byte counts and the header's image lengths are 16 bits
    // wide: an image set that does not fit would be programmed cut short.
    const uint32_t packed = ((uint32_t)(sbmWords + 2) / 3 + (uint32_t)(serdesWords + 2) / 3) * 4;
    if (11 + packed > 0xFFFF || (z80 && (uint32_t)z80Bytes + 2 > 0xFFFF)) {
        *status = QXD_FW_BAD_IMAGE_SET;
        return QXD_FAIL;
    }
    const Window win{dev, port, qxd_firmware::Z80Window(dev)};
    const std::vector<uint8_t> image = ImageBytes(sbm, sbmWords, serdes, serdesWords, z80 ? z80Bytes : 0);
    // The pass bit an earlier update's program pass left set would have the
    // loader append this image behind the old one: this is a first pass.
    if (qxdChipAndZ80ResetControl(dev, 0x6000, 0) || qxdHwXmdioWrite(dev, port, kGlobal, 0xF418, 1) ||
        !win.Job((uint16_t)image.size()) || !win.Write(0xF863, 0) || !win.Write(0xF862, 0) ||
        !win.Write(0xF864, 0x10) || !win.Write(0xF865, 0) || !win.Field(kPass, 0, 1, 0) || !win.Start(0))
        return QXD_FAIL;
    for (uint16_t word : qxd_firmware::kZ80Loader) {
        if (!win.Word(word))
            return QXD_FAIL;
    }
    if (!win.Start(kImageAddress) || !win.Stream(image))
        return QXD_FAIL;
    if (z80 && z80Bytes) {
        // The loader programs the first pass while the Z80 runs; the second
        // pass waits for it to be done (and 500 ms more), but a loader that
        // never says so does not stop the update: the chip is held again and
        // the program pass goes on, and the end polls judge the result.
        if (qxdChipAndZ80ResetControl(dev, 0, 0))
            return QXD_FAIL;
        const int first = win.WaitDone();
        if (first < 0 || (first == 1 && qxdWait(dev, 500)))
            return QXD_FAIL;
        std::vector<uint8_t> program(z80, z80 + z80Bytes);
        uint16_t sum = 0;
        for (uint16_t i = 0; i < z80Bytes; i++)
            sum = (uint16_t)(sum + (z80[i] & 0xFF));
        program.push_back((uint8_t)(sum >> 8));
        program.push_back((uint8_t)sum);
        if (qxdChipAndZ80ResetControl(dev, 0x6000, 0) ||
            qxdHwXmdioWrite(dev, port, kGlobal, 0xF418, 1) || !win.Job((uint16_t)(z80Bytes + 2)) ||
            !win.Write(0xF862, 0) || !win.Write(0xF863, 0) || !win.Write(0xF864, 0x10) || !win.Write(0xF865, 0) ||
            !win.Field(kPass, 0, 1, 1) || !win.Write(kMode, 2) || !win.Write(kAddress, kImageAddress) ||
            !win.Stream(program))
            return QXD_FAIL;
    }
    if (qxdChipAndZ80ResetControl(dev, 0, 0))
        return QXD_FAIL;
    for (int poll = 0; poll < 100; poll++) {
        uint16_t done = 0;
        if (qxdHwGetPhyRegField(dev, port, win.w, kDone, 0, 1, &done))
            return QXD_FAIL;
        if (done && !qxdWait(dev, 1000) && qxdLoadEEPROMImageToRAM(dev, port) == QXD_OK)
            return QXD_OK;
        qxdWait(dev, 100);
    }
    *status = QXD_FW_EEPROM_INCOMPLETE;
    return QXD_FAIL;
}

} // extern "C"
