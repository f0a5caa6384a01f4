// The 100-gigabit firmware peer's switch-rule table: lookup rules added
// (their rule index written back into each element), updated and removed,
// and VSI and prune lists set and cleared. A command is checked whole before
// any element takes effect.
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace rule_table {

constexpr u16 kAdd = 0x02A0, kUpdate = 0x02A1, kRemove = 0x02A2;
constexpr u16 kIndexLimit = 0x1000;

u16 Get16(const std::vector<u8> &b, size_t at)
{
    return (u16)(b[at] | b[at + 1] << 8);
}

// The size of the element at `at`, 0 when it does not fit or is unknown.
size_t ElementSize(const std::vector<u8> &b, size_t at, u16 opcode)
{
    if (at + 8 > b.size())
        return 0;
    const u16 type = Get16(b, at);
    size_t size = 0;
    if (type <= 1) {
        if (at + 16 > b.size())
            return 0;
        size = 16u + (opcode == kRemove ? 0 : Get16(b, at + 14));
    } else if (type >= 3 && type <= 6) {
        size = 8u + 2u * Get16(b, at + 6);
    }
    return at + size <= b.size() ? size : 0;
}

} // namespace rule_table

using namespace rule_table;

u8 OzukFirmware::SwitchRules(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = DescGet16(desc, 2);
    const u16 count = DescGet16(desc, 16);
    // First pass: every element fits and names what exists.
    std::vector<size_t> starts;
    size_t added = 0;
    for (size_t at = 0, i = 0; i < count; i++) {
        const size_t size = ElementSize(buffer, at, opcode);
        if (!size)
            return ozuk_rc::kInvalid;
        const u16 type = Get16(buffer, at);
        if (type <= 1 && opcode != kAdd && !rules.count(Get16(buffer, at + 12)))
            return ozuk_rc::kNoEntry;
        if (type <= 1 && opcode == kAdd)
            added++;
        starts.push_back(at);
        at += size;
    }
    if (rules.size() + added > max_rules)
        return ozuk_rc::kNoSpace;
    for (size_t at : starts) {
        const u16 type = Get16(buffer, at);
        if (type >= 3) {
            std::set<u16> &list = (type <= 4 ? vsi_lists : prune_lists)[Get16(buffer, at + 4)];
            const bool set = type == 3 || type == 5;
            for (u16 i = 0; i < Get16(buffer, at + 6); i++) {
                const u16 vsi = Get16(buffer, at + 8 + 2 * i) & 0x3FF;
                if (set)
                    list.insert(vsi);
                else
                    list.erase(vsi);
            }
            continue;
        }
        u16 index = Get16(buffer, at + 12);
        if (opcode == kRemove) {
            rules.erase(index);
            continue;
        }
        if (opcode == kAdd) {
            while (rules.count(next_rule_ % kIndexLimit))
                next_rule_++;
            index = next_rule_++ % kIndexLimit;
            buffer[at + 12] = (u8)index;
            buffer[at + 13] = (u8)(index >> 8);
        }
        Rule &rule = rules[index];
        rule.type = type;
        rule.recipe = Get16(buffer, at + 4);
        rule.source = Get16(buffer, at + 6);
        rule.action = (u32)Get16(buffer, at + 8) | (u32)Get16(buffer, at + 10) << 16;
        const u16 header_len = Get16(buffer, at + 14);
        if (header_len)
            rule.header.assign(buffer.begin() + (long)at + 16, buffer.begin() + (long)at + 16 + header_len);
    }
    return ozuk_rc::kOk;
}

} // namespace zkt::sim
