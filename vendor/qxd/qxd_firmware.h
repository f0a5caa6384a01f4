// What the firmware modules share: the MMD of the Z80 RAM window and the
// packing of 10-bit SCPU words into 32-bit burst values.
#ifndef QXD_FIRMWARE_H
#define QXD_FIRMWARE_H

#include <vector>

#include "qxd.h"

namespace qxd_firmware {

uint16_t Z80Window(const QXD_DEV *dev);
constexpr int kZ80LoaderWords = 829;
extern const uint16_t kZ80Loader[kZ80LoaderWords];
// Groups of three words; a last group of one or two marks its size in the
// top bits (0x40000000, 0x80000000).
std::vector<uint32_t> Pack(const uint16_t *words, uint32_t count);

} // namespace qxd_firmware

#endif
