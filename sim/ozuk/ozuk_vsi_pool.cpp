// The 100-gigabit firmware peer's VSIs: add (a number from the function's
// pool or the caller's), update, read and free (optionally keeping the
// allocation), each answering the pool's in-use and free counts.
#include "sim/ozuk/ozuk_firmware.h"

#include <algorithm>

namespace zkt::sim {

namespace vsi_pool {

// Bit 15 of the descriptor word at byte 16: in a request the low ten bits carry a number the
// caller chose, and every successful answer sets it beside the number.
constexpr u16 kValid = 0x8000;
constexpr u16 kNumberMask = 0x3FF;
constexpr size_t kInfoSize = 128;

} // namespace vsi_pool

using namespace vsi_pool;

u8 OzukFirmware::VsiCommand(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    // The default VSI is entered at the first command, so it takes the value default_vsi has by
    // then and counts as in use from the start.
    if (!vsis_seeded_) {
        vsis_seeded_ = true;
        if (default_vsi != kNoVsi)
            vsis[default_vsi].assign(kInfoSize, 0);
    }
    const u16 opcode = DescGet16(desc, 2);
    const u16 word = DescGet16(desc, 16);
    u16 number = word & kNumberMask;
    const bool needs_info = opcode != 0x0213;
    // The copies below rely on this check to stay inside the buffer; 0x0213 touches no buffer and
    // is exempt.
    if (needs_info && buffer.size() < kInfoSize)
        return ozuk_rc::kInvalid;
    u8 rc = ozuk_rc::kOk;
    if (opcode == 0x0210) {
        const bool from_pool = !(word & kValid);
        const size_t used = vsis.size() + kept_vsis.size();
        if (from_pool) {
            // Takes the lowest number neither live nor kept. With none left the loop stops at
            // 0x400, which the kNumberMask test below turns into kNoSpace.
            number = vsi_pool_base;
            while (number <= kNumberMask && (vsis.count(number) || kept_vsis.count(number)))
                number++;
        }
        // A kept number the caller names is already counted in used, so it can be added again even
        // when the pool is full.
        if (!from_pool && vsis.count(number))
            rc = ozuk_rc::kExists;
        else if ((!kept_vsis.count(number) && used >= vsi_pool_size) || number > kNumberMask)
            rc = ozuk_rc::kNoSpace;
        else {
            kept_vsis.erase(number);
            vsis[number].assign(buffer.begin(), buffer.begin() + kInfoSize);
        }
    } else if (!(word & kValid) || !vsis.count(number)) {
        rc = ozuk_rc::kNoEntry;
    } else if (opcode == 0x0211) {
        vsis[number].assign(buffer.begin(), buffer.begin() + kInfoSize);
    } else if (opcode == 0x0212) {
        std::copy(vsis[number].begin(), vsis[number].end(), buffer.begin());
    } else {
        vsis.erase(number);
        if (DescGet16(desc, 18) & 1)
            kept_vsis.insert(number);
    }
    if (rc != ozuk_rc::kOk)
        return rc;
    const u32 in_use = (u32)(vsis.size() + kept_vsis.size());
    DescPut16(desc, 16, (u16)(number | kValid));
    DescPut16(desc, 20, (u16)in_use);
    // The default VSI is entered without a size check, so in_use may exceed the pool; the test
    // keeps the subtraction from wrapping.
    DescPut16(desc, 22, (u16)(in_use < vsi_pool_size ? vsi_pool_size - in_use : 0));
    return ozuk_rc::kOk;
}

} // namespace zkt::sim
