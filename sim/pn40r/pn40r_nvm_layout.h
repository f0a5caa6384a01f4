// The NVM a healthy switch ships with, laid out on a blank flash: the base
// configuration at offset 0 (pointers and sizes of module 23 at 0x1000,
// module 24 at 0x2000, bank A at 0x10000 and bank B at 0x20000, bank A
// active, a version and an ETrack ID), the modules' checksum words and the
// combined word of the base configuration. A layout setting lays it out
// faulted instead (the active pointer naming the other bank, the combined
// checksum off by one) or leaves the flash blank.
#ifndef ZKT_SIM_PN40R_PN40R_NVM_LAYOUT_H
#define ZKT_SIM_PN40R_PN40R_NVM_LAYOUT_H

#include <string>

#include "zel_types.h"

namespace zkt::sim {

class FlashStore;

enum class Pn40rNvmLayout { kBase, kBlank, kStalePointer, kBadChecksum };

// The layout a `flash-layout` value names; false for an unknown value.
bool ParsePn40rNvmLayout(const std::string &value, Pn40rNvmLayout *layout);
// Lays the NVM out on `store` (all of it 0xFF before).
void LayOutPn40rNvm(FlashStore &store, Pn40rNvmLayout layout);

} // namespace zkt::sim

#endif
