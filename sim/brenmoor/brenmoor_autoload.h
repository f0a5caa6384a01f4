// NVM auto-load modules of the simulated 40-gigabit function: the modules
// the generated image carries at pointer words 0x3B (global reset) and 0x3C
// (core reset), and the registers their records name. A module's first word
// is its length; records follow: words w0, w1 give the register
// ((w1 << 16 | w0) >> 4) and the type (w0 & 0xF); a type 1 record holds one
// value (low, high: 4 words); a type 2 record a block of (w2 >> 5) values,
// the register advancing by the skip that bits 4-3 of w2 select from
// {4, 32, 128, 0}; types 3, 4 and others are skipped by their lengths.
#ifndef ZKT_SIM_BRENMOOR_AUTOLOAD_H
#define ZKT_SIM_BRENMOOR_AUTOLOAD_H

#include <utility>
#include <vector>

#include "zel_types.h"

namespace zkt::sim::brenmoor_autoload {

constexpr u16 kGlobalResetPointerWord = 0x3B, kCoreResetPointerWord = 0x3C;
// Where the generated image puts the two modules (shadow RAMs of 2048 words
// and more; smaller ones get no module).
constexpr u16 kGlobalResetModule = 0x0400, kCoreResetModule = 0x04A0;

// Writes both modules and their pointers into a generated image.
void AddDefaultModules(std::vector<u16> &image, u32 sr_words);

// The (register, value) pairs of the type 1 and 2 records of the module a
// pointer word names, in record order; none when the pointer leads outside
// the image.
std::vector<std::pair<u32, u32>> Registers(const std::vector<u16> &image, u16 pointer_word);

} // namespace zkt::sim::brenmoor_autoload

#endif
