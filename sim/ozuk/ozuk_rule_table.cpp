// The 100-gigabit firmware peer's switch-rule table: lookup rules added
// (their rule index written back into each element), updated and removed,
// VSI and prune lists set and cleared, and large actions. A command is
// checked whole before any element takes effect. Also the mirror rules and
// the resource queries of the switch.
#include "sim/ozuk/ozuk_firmware.h"

#include <algorithm>

namespace zkt::sim {

namespace rule_table {

// Holds the switch rules, VSI and prune lists, large actions and mirror rules that commands
// change, and uses them to decide whether a frame reaches a VSI. SwitchRules walks its buffer
// twice: the first pass measures each element with ElementSize and checks what it names, the
// second applies them, so a refused command leaves the tables as they were. Accepts then reads the
// same rules and VSI lists. MirrorCommand and ResourceQuery work on the mirror rules and allocated
// IDs, and large actions must name an ID allocated there.
constexpr u16 kAdd = 0x02A0, kUpdate = 0x02A1, kRemove = 0x02A2;
constexpr u16 kIndexLimit = 0x1000;

u16 Get16(const std::vector<u8> &b, size_t at)
{
    return (u16)(b[at] | b[at + 1] << 8);
}

// The size of the element at `at`, 0 when it does not fit or is unknown.
size_t ElementSize(const std::vector<u8> &b, size_t at, u16 opcode)
{
    // The forms for types 2 to 6 keep their entry count in bytes 6 and 7, so eight bytes must be
    // present before it is read. A valid size is never below 8, which lets 0 mean failure and
    // keeps the walk moving forward.
    if (at + 8 > b.size())
        return 0;
    const u16 type = Get16(b, at);
    size_t size = 0;
    if (type <= 1) {
        if (at + 16 > b.size())
            return 0;
        // An add with a 14-byte header takes 30 bytes. A remove is always 16, as its header length
        // is ignored.
        size = 16u + (opcode == kRemove ? 0 : Get16(b, at + 14));
    } else if (type == 2) {
        size = 8u + 4u * Get16(b, at + 6);
    } else if (type >= 3 && type <= 6) {
        // Two bytes for each VSI: a list of three takes 14 bytes.
        size = 8u + 2u * Get16(b, at + 6);
    }
    return at + size <= b.size() ? size : 0;
}

// Lookup types as the rule's recipe and action-word bits.
constexpr u16 kEthertype = 0, kMac = 1, kMacVlan = 2, kPromisc = 3, kDefaultVsi = 5, kEthertypeMac = 8,
              kPromiscVlan = 9, kDefaultPerPort = 10;
constexpr u32 kActToQueue = 0x1, kActList = 0x4000, kActDrop = 0x60000;

} // namespace rule_table

using namespace rule_table;

// A large action's ID may have been allocated under any of three resource types, so all three are
// searched.
bool OzukFirmware::LargeActionIdKnown(u16 id) const
{
    for (u16 type : {0x0A, 0x0B, 0x0C}) {
        const auto found = allocated_ids.find(type);
        if (found != allocated_ids.end() && found->second.count(id))
            return true;
    }
    return false;
}

u8 OzukFirmware::MirrorCommand(QueueDescriptor &desc, const std::vector<u8> &buffer)
{
    const u16 word = DescGet16(desc, 16);
    if (DescGet16(desc, 2) == 0x0261) {
        // Bit 0x80 says that the low six bits hold a rule ID; a delete without it names no rule.
        if (!(word & 0x80) || !mirror_rules.count(word & 0x3F))
            return ozuk_rc::kNoEntry;
        mirror_rules.erase(word & 0x3F);
        return ozuk_rc::kOk;
    }
    u16 id = word & 0x3F;
    if (word & 0x80) {
        if (!mirror_rules.count(id))
            return ozuk_rc::kNoEntry;
    } else {
        // Without the flag the lowest free ID is taken, and 64 means that all are in use.
        for (id = 0; id < 64 && mirror_rules.count(id); id++) {
        }
        if (id == 64)
            return ozuk_rc::kNoSpace;
    }
    const u16 count = DescGet16(desc, 20);
    // Tested before the [] below, which would otherwise leave an empty rule behind on failure.
    if (2u * count > buffer.size())
        return ozuk_rc::kInvalid;
    MirrorRule &rule = mirror_rules[id];
    rule.type = DescGet16(desc, 18);
    rule.destination = DescGet16(desc, 22);
    rule.vsis.clear();
    for (u16 i = 0; i < count; i++)
        rule.vsis.push_back(Get16(buffer, 2u * i));
    // Reports the ID used, which for a new rule the caller could not know.
    DescPut16(desc, 16, id);
    return ozuk_rc::kOk;
}

u8 OzukFirmware::ResourceQuery(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    // Does no bounds check; both users test the room in the buffer first.
    auto put16 = [&](size_t at, u16 value) {
        buffer[at] = (u8)value;
        buffer[at + 1] = (u8)(value >> 8);
    };
    std::fill(buffer.begin(), buffer.end(), 0);
    if (DescGet16(desc, 2) == 0x0204) {
        u16 entries = 0;
        for (const auto &[type, ids] : allocated_ids) {
            // Types without IDs get no entry, and neither do those for which the buffer has no
            // room. An entry is 8 bytes: type, count and four bytes left at zero.
            if (ids.empty() || 8u * (entries + 1) > buffer.size())
                continue;
            put16(8u * entries, type);
            put16(8u * entries + 2, (u16)ids.size());
            entries++;
        }
        DescPut16(desc, 16, entries);
        return ozuk_rc::kOk;
    }
    const auto found = allocated_ids.find(DescGet16(desc, 16) & 0x7F);
    u16 cursor = DescGet16(desc, 18);
    size_t at = 0;
    if (found != allocated_ids.end()) {
        // Lists IDs from the cursor up and moves the cursor past the last one written. With IDs 3,
        // 5 and 9 and a 4-byte buffer, cursor 0 answers 3 and 5 and returns 6; the next call
        // answers 9 and returns 10. An unknown type answers zeros and the same cursor.
        for (auto id = found->second.lower_bound(cursor); id != found->second.end() && at + 2 <= buffer.size();
             ++id, at += 2) {
            put16(at, *id);
            cursor = (u16)(*id + 1);
        }
    }
    DescPut16(desc, 18, cursor);
    return ozuk_rc::kOk;
}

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
        // Updates and removals must name a rule that exists when the command starts.
        if (type <= 1 && opcode != kAdd && !rules.count(Get16(buffer, at + 12)))
            return ozuk_rc::kNoEntry;
        if (type <= 1 && opcode == kAdd)
            added++;
        if (type == 2 && !LargeActionIdKnown(Get16(buffer, at + 4)))
            return ozuk_rc::kInvalid;
        starts.push_back(at);
        at += size;
    }
    // The total is known only after the walk, so an add that would overfill the table stores none
    // of its rules.
    if (rules.size() + added > max_rules)
        return ozuk_rc::kNoSpace;
    for (size_t at : starts) {
        const u16 type = Get16(buffer, at);
        if (type == 2) {
            std::vector<u32> &actions = large_actions[Get16(buffer, at + 4)];
            // The new actions replace the old list whole; each is a 32-bit value with the low half
            // first.
            actions.clear();
            for (u16 i = 0; i < Get16(buffer, at + 6); i++)
                actions.push_back((u32)Get16(buffer, at + 8 + 4 * i) | (u32)Get16(buffer, at + 10 + 4 * i) << 16);
            continue;
        }
        if (type >= 3) {
            // Types 3 and 4 add to and take from a VSI list, 5 and 6 do the same for a prune list.
            // ElementSize has already refused types above 6.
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
            // The counter runs on across commands, so a freed index is not handed out again at
            // once. The search ends only if an index is free, so max_rules must not exceed 0x1000.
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
        // An update without a header keeps the one the rule already has.
        if (header_len)
            rule.header.assign(buffer.begin() + (long)at + 16, buffer.begin() + (long)at + 16 + header_len);
    }
    return ozuk_rc::kOk;
}

bool OzukFirmware::Accepts(const std::vector<u8> &frame, u16 vsi) const
{
    if (frame.size() < 14)
        return false;
    auto forwards_here = [&](u32 action) {
        // Drop needs both of its bits set. The rule is then merely passed over: it does not veto
        // the frame, which a later rule may still accept.
        if ((action & kActDrop) == kActDrop)
            return false;
        if (action & kActToQueue)
            return true;
        // Bits 4 to 13 name a VSI or, with the list bit, a VSI list: action 0x0050 means VSI 5 and
        // 0x4050 means list 5.
        const u16 target = (u16)(action >> 4 & 0x3FF);
        if (!(action & kActList))
            return target == (vsi & 0x3FF);
        const auto list = vsi_lists.find(target);
        return list != vsi_lists.end() && list->second.count(vsi & 0x3FF);
    };
    const bool broadcast = frame[0] == 0xFF && frame[1] == 0xFF;
    // 0 is unicast, 1 multicast and 2 broadcast. Broadcast is tested first because its first byte
    // has the multicast bit too.
    const int kind = broadcast ? 2 : (frame[0] & 1) ? 1 : 0;
    const u16 ethertype = (u16)(frame[12] << 8 | frame[13]);
    for (const auto &[index, rule] : rules) {
        if (!forwards_here(rule.action))
            continue;
        const std::vector<u8> &h = rule.header;
        const bool same_mac = h.size() >= 6 && std::equal(h.begin(), h.begin() + 6, frame.begin());
        // The EtherType is in network order, high byte first, unlike the little-endian command
        // fields.
        const bool same_type = h.size() >= 14 && (u16)(h[12] << 8 | h[13]) == ethertype;
        switch (rule.recipe) {
        // Both recipes compare the destination address alone; a VLAN tag plays no part.
        case kMac:
        case kMacVlan:
            if (same_mac)
                return true;
            break;
        case kEthertype:
            if (same_type)
                return true;
            break;
        case kEthertypeMac:
            if (same_type && same_mac)
                return true;
            break;
        case kPromisc:
        case kPromiscVlan:
            // The rule's own destination address stands for a class of traffic: a multicast
            // address there accepts all multicast frames, not just that address.
            if (rule.type == 0 && h.size() >= 6) {
                const int cls = h[0] == 0xFF && h[1] == 0xFF ? 2 : (h[0] & 1) ? 1 : 0;
                if (cls == kind)
                    return true;
            }
            break;
        case kDefaultVsi:
        case kDefaultPerPort:
            // No header is compared: a type 0 rule that forwards to this VSI takes the frame.
            if (rule.type == 0)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace zkt::sim
