/* The shadow-RAM walks both the 100-gigabit shared code and the simulator
 * model's reduced copy of it run: the range check, the read of a range in
 * pieces that never cross a sector, and the software checksum's sum over
 * the shadow RAM. Each takes the copy's own read of one piece. */
#ifndef ZEL_MODULE7_OZUK_SR_WALK_H
#define ZEL_MODULE7_OZUK_SR_WALK_H

#include <functional>

#include "zel_types.h"

/* Reads `words` words at `offset` into `data`; `last` marks the last piece. */
using OzukSrPieceRead = std::function<s32(u32 offset, u16 words, u16 *data, bool last)>;

/* 0, or -1 for a range beyond the size, longer than a sector or across one. */
s32 ozuk_sr_range_check(u32 sr_words, u32 offset, u16 words);
/* Reads *words words in pieces; *words ends as the count read. */
s32 ozuk_sr_read_pieces(u32 offset, u16 *words, u16 *data, const OzukSrPieceRead &read);
/* 0xBABA minus the sum of the words, leaving out word 0x3F and the two
 * 512-word areas starting at area_a and area_b. */
s32 ozuk_sr_checksum(u32 sr_words, u16 area_a, u16 area_b, const OzukSrPieceRead &read, u16 *checksum);

#endif
