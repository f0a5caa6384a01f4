// The internal switch of the simulated 40-gigabit firmware.
#include "sim/brenmoor/brenmoor_switch.h"
#include "sim/brenmoor/brenmoor_port_vlan.h"

#include <algorithm>

namespace zkt::sim {

namespace {

// Models the switch as a map of elements keyed by SEID, plus the filter, tag, mirror and steering
// tables that firmware commands fill. Answer picks a handler from the opcode in descriptor bytes
// 2-3; handlers take arguments from the descriptor and buffer and write replies over them in
// place, so an argument has to be read before a reply lands on it. The frame side, Accepts,
// SteeredQueue and CloudQueue, only reads these tables, so a frame's fate depends on the commands
// answered before it.
constexpr u8 kRcOk = 0, kRcEnoent = 2, kRcEinval = 14, kRcEnospc = 16;
constexpr u32 kVsiPropertiesSize = 128;
// Lies outside the 12-bit VLAN range, so the promiscuous flags of a whole VSI never share a key
// with those of one VLAN.
constexpr u16 kNoVlan = 0xFFFF;

// Writes the used count and, two bytes on, the free count. The free count stops at 0, because 3
// used against a limit of 2 would otherwise wrap to 65535.
void PutCounts(QueueDescriptor &desc, unsigned at, u32 used, u32 limit)
{
    DescPut16(desc, at, (u16)used);
    DescPut16(desc, at + 2, (u16)(limit > used ? limit - used : 0));
}

} // namespace

// Starts with the chain MAC, PF, main VSI, each naming the one before as its uplink. The main VSI
// gets number 0 and zeroed properties of full size.
BrenmoorSwitch::BrenmoorSwitch()
{
    elements_[kMacSeid] = Element{kMac, 0, 0, 0, false, {}};
    elements_[kPfSeid] = Element{kPf, kMacSeid, 0, 0, false, {}};
    elements_[kVsiSeid] = Element{kVsi, kPfSeid, 0, 0, false, std::vector<u8>(kVsiPropertiesSize, 0)};
}

u32 BrenmoorSwitch::Count(u8 type) const
{
    return (u32)std::count_if(elements_.begin(), elements_.end(), [type](const auto &e) { return e.second.type == type; });
}

u16 BrenmoorSwitch::Promiscuous(u16 seid, u16 vlan) const
{
    auto it = promiscuous_.find({seid, vlan});
    return it == promiscuous_.end() ? 0 : it->second;
}

int BrenmoorSwitch::SteeredQueue(const std::vector<u8> &frame) const
{
    if (frame.size() < 14)
        return -1;
    // The first matching rule in order of insertion wins. Rules outlive their VSI, since deleting
    // an element leaves steering_ alone, so a rule whose SEID is gone is passed over. Queue bytes
    // 0x03 0x01 give queue 259.
    for (const Steer &steer : steering_) {
        if (elements_.count(steer.seid) && std::equal(steer.row.begin(), steer.row.begin() + 6, frame.begin()))
            return steer.row[10] | steer.row[11] << 8;
    }
    return -1;
}

// A cloud filter keeps its inner MAC address in bytes 6-11 and its queue in
// bytes 40-41.
int BrenmoorSwitch::CloudQueue(const FoundTunnel &tunnel) const
{
    if (!tunnel.found)
        return -1;
    for (const std::vector<u8> &row : cloud_) {
        const auto inner = row.begin() + 6;
        // An inner address of all 0xFF in the filter matches every tunnel, so such a row hides the
        // ones added after it.
        if (std::all_of(inner, inner + 6, [](u8 b) { return b == 0xFF; }) ||
            std::equal(inner, inner + 6, tunnel.inner_mac))
            return row[40] | row[41] << 8;
    }
    return -1;
}

u16 BrenmoorSwitch::VsiNumber(u16 seid) const
{
    // An unknown SEID gives 0, which is also the main VSI's number, so the result alone does not
    // show that the element exists.
    auto it = elements_.find(seid);
    return it == elements_.end() ? 0 : it->second.vsi_number;
}

bool BrenmoorSwitch::DefaultAddress(const std::vector<u8> &frame) const
{
    // Holds until a remove command with the ignore-VLAN flag names this address; Filters then
    // clears default_filter_.
    return default_filter_ && default_address_ && frame.size() >= 6 &&
           std::equal(default_address_, default_address_ + 6, frame.begin());
}

bool BrenmoorSwitch::Accepts(u16 seid, const std::vector<u8> &frame) const
{
    if (frame.size() < 14)
        return false;
    const u16 flags = Promiscuous(seid, kNoVlan);
    // A tag needs 18 bytes of frame; a shorter one with 0x8100 counts as untagged. The tag is in
    // network order, unlike the little-endian rows below: bytes 0x20 0x05 give 0x2005, and the
    // mask leaves VLAN 5.
    const bool tagged = frame[12] == 0x81 && frame[13] == 0x00 && frame.size() >= 18;
    const u16 vlan = tagged ? (u16)((frame[14] << 8 | frame[15]) & 0x0FFF) : 0;
    bool vlan_filters = false, vlan_match = false, mac_match = false;
    for (const auto &row : macvlan_) {
        const u16 row_vlan = (u16)((row[6] | row[7] << 8) & 0x0FFF);
        // A row with VLAN 0 contributes its address but does not turn VLAN filtering on.
        if (row_vlan) {
            vlan_filters = true;
            vlan_match = vlan_match || row_vlan == vlan;
        }
        mac_match = mac_match || std::equal(row.begin(), row.begin() + 6, frame.begin());
    }
    mac_match = mac_match || (seid == kVsiSeid && DefaultAddress(frame));
    // Tested ahead of the VLAN rule, so flag 0x8 admits even frames that rule would drop. Flag
    // 0x10 below lifts the VLAN rule alone, and the address checks still apply.
    if (flags & 0x8)
        return true;
    // With VLAN filters installed an untagged frame, or one of a VLAN no
    // filter names, is dropped; a priority-tagged frame (VLAN ID 0) carries
    // only a priority, belongs to no VLAN, and passes.
    if (vlan_filters && !(flags & 0x10) && (!tagged || (vlan != 0 && !vlan_match)))
        return false;
    // Has to come before the group-bit test, because a broadcast address carries that bit too.
    // Flag 0x4 alone decides here; a matching filter row does not count.
    const bool broadcast = std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; });
    if (broadcast)
        return flags & 0x4;
    if (frame[0] & 1)
        return (flags & 0x2) || mac_match;
    return (flags & 0x1) || mac_match;
}

// Answers one page of the element list, starting at the SEID in descriptor bytes 16-17, and puts
// the SEID to continue from in the same place, or 0 at the end.
u8 BrenmoorSwitch::SwitchConfig(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 start = DescGet16(desc, 16);
    if (buffer.size() < 32)
        return kRcEinval;
    // The first 16 bytes are the header and each element takes 16 more: a 48-byte buffer has room
    // for 2. The size check above ensures at least 1, so every page makes progress.
    const size_t room = (buffer.size() - 16) / 16;
    std::fill(buffer.begin(), buffer.end(), 0);
    u16 reported = 0, next = 0;
    // Starting at the lower bound lets a listing go on even if the element it should resume at has
    // been deleted in between.
    for (auto it = elements_.lower_bound(start); it != elements_.end(); ++it) {
        if (reported == room) {
            next = it->first;
            break;
        }
        u8 *e = buffer.data() + 16 + 16 * reported;
        e[0] = it->second.type;
        e[2] = (u8)it->first;
        e[3] = (u8)(it->first >> 8);
        e[4] = (u8)it->second.uplink;
        e[5] = (u8)(it->second.uplink >> 8);
        e[6] = (u8)it->second.downlink;
        e[7] = (u8)(it->second.downlink >> 8);
        reported++;
    }
    buffer[0] = (u8)reported;
    // This is the size of the whole switch, not of this page.
    buffer[2] = (u8)elements_.size();
    DescPut16(desc, 16, next);
    return kRcOk;
}

u8 BrenmoorSwitch::Vsi(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode)
{
    const u16 seid = DescGet16(desc, 16);
    // Counts at the moment of the call, so the add path calls it again after inserting. With a
    // limit of 10 and 3 VSIs before the add, the reply says 4 used and 6 free.
    auto counts = [this, &desc] { PutCounts(desc, 20, Count(kVsi), limits.vsis); };
    switch (opcode) {
    case 0x0210: {
        // When the table is full and the uplink is unknown as well, the unknown uplink decides the
        // return code. The counts are reported either way.
        if (Count(kVsi) >= limits.vsis || !elements_.count(seid)) {
            counts();
            return elements_.count(seid) ? kRcEnospc : kRcEnoent;
        }
        const u16 made = NewSeid();
        Element vsi{kVsi, seid, 0, next_vsi_number_++, false, buffer};
        // Stored properties always have 128 bytes, padded with zeros or cut, whatever the
        // command's buffer held.
        vsi.properties.resize(kVsiPropertiesSize);
        elements_[made] = vsi;
        DescPut16(desc, 16, made);
        DescPut16(desc, 18, vsi.vsi_number);
        counts();
        return kRcOk;
    }
    case 0x0211: {
        auto it = elements_.find(seid);
        counts();
        if (it == elements_.end() || it->second.type != kVsi)
            return kRcEnoent;
        // Must run before the assignment below, which overwrites the old id it compares with.
        port_tag_changes_ += IsPortTagChange(it->second.properties, buffer) ? 1 : 0;
        it->second.properties = buffer;
        it->second.properties.resize(kVsiPropertiesSize);
        return kRcOk;
    }
    default: { // 0x0212
        auto it = elements_.find(seid);
        if (it == elements_.end() || it->second.type != kVsi)
            return kRcEnoent;
        // Clearing first leaves zeros behind the 128 property bytes in a larger buffer; a smaller
        // one gets only the bytes that fit.
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy_n(it->second.properties.begin(), std::min(buffer.size(), it->second.properties.size()),
                    buffer.begin());
        DescPut16(desc, 18, it->second.vsi_number);
        counts();
        return kRcOk;
    }
    }
}

// Adds or removes a batch of MAC/VLAN rows (16 bytes) or VLAN rows (8 bytes). Word 18 carries the
// SEID in its low ten bits and must have bit 15 set.
u8 BrenmoorSwitch::Filters(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode)
{
    const bool macvlan = opcode <= 0x0251;
    const size_t entry = macvlan ? 16 : 8;
    auto &table = macvlan ? macvlan_ : vlan_;
    const u32 limit = macvlan ? limits.macvlan : limits.vlan;
    const u16 count = DescGet16(desc, 16);
    if (!(DescGet16(desc, 18) & 0x8000) || buffer.size() < count * entry)
        return kRcEinval;
    const bool add = opcode == 0x0250 || opcode == 0x0252;
    const u16 seid = DescGet16(desc, 18) & 0x3FF;
    for (u16 i = 0; i < count; i++) {
        std::vector<u8> row(buffer.begin() + i * entry, buffer.begin() + (i + 1) * entry);
        if (add) {
            // A batch is not undone when the table fills up: with a limit of 4 and 3 rows present,
            // adding 2 stores the first and returns kRcEnospc for the second.
            if (table.size() >= limit)
                return kRcEnospc;
            table.push_back(row);
            // A VF's filters, and the main VSI's that name a queue, steer.
            constexpr u8 kToQueue = 0x08;
            if (macvlan && (seid != kVsiSeid || (row[8] & kToQueue)))
                steering_.push_back({seid, row});
        } else {
            constexpr u8 kRemoveIgnoringVlan = 0x08;
            // The row can stand in for a frame in DefaultAddress because both begin with the six
            // address bytes.
            if (macvlan && seid == kVsiSeid && (row[8] & kRemoveIgnoringVlan) && DefaultAddress(row))
                default_filter_ = false;
            // Compares the first six bytes only, so duplicates go together; removing a row that is
            // not there is no error.
            auto same = [&row](const std::vector<u8> &have) { return std::equal(row.begin(), row.begin() + 6, have.begin()); };
            table.erase(std::remove_if(table.begin(), table.end(), same), table.end());
            // Only MAC/VLAN rows ever steer. The SEID test keeps another VSI's rule for the same
            // address.
            if (macvlan)
                steering_.erase(std::remove_if(steering_.begin(), steering_.end(),
                                               [&](const Steer &s) { return s.seid == seid && same(s.row); }),
                                steering_.end());
        }
    }
    return kRcOk;
}

u8 BrenmoorSwitch::Tags(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode)
{
    switch (opcode) {
    case 0x0255:
        // Checked before the key is looked up, so a full table also refuses to set an existing tag
        // again.
        if (tags_.size() >= limits.tags)
            return kRcEnospc;
        tags_[{DescGet16(desc, 18), DescGet16(desc, 20)}] = desc[16] & 1 ? DescGet16(desc, 22) : 0;
        break;
    case 0x0256:
        if (!tags_.erase({DescGet16(desc, 16), DescGet16(desc, 18)}))
            return kRcEnoent;
        break;
    case 0x0259: {
        auto it = tags_.find({DescGet16(desc, 16), DescGet16(desc, 18)});
        if (it == tags_.end())
            return kRcEnoent;
        // The queue is copied out first because erasing invalidates the iterator; the new tag then
        // inherits it.
        const u16 queue = it->second;
        tags_.erase(it);
        tags_[{DescGet16(desc, 16), DescGet16(desc, 20)}] = queue;
        break;
    }
    case 0x0257:
        if (etags_.size() >= limits.etags)
            return kRcEnospc;
        if (buffer.size() < desc[20] * 2u)
            return kRcEinval;
        // Byte 20 has to be stored before PutCounts writes the used count over it.
        etags_[{DescGet16(desc, 16), DescGet16(desc, 18)}] = desc[20];
        PutCounts(desc, 20, (u32)etags_.size(), limits.etags);
        return kRcOk;
    case 0x0258:
        if (!etags_.erase({DescGet16(desc, 16), DescGet16(desc, 18)}))
            return kRcEnoent;
        PutCounts(desc, 20, (u32)etags_.size(), limits.etags);
        return kRcOk;
    }
    // Reached by the plain tag commands; the 0x0257 and 0x0258 cases return earlier with their
    // counts at byte 20 instead of 28.
    PutCounts(desc, 28, (u32)tags_.size(), limits.tags);
    return kRcOk;
}

u8 BrenmoorSwitch::Mirror(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode)
{
    // Read up front, as the reply's counts replace bytes 20-23, which also hold the rule id of a
    // delete.
    const u16 count = DescGet16(desc, 20);
    u8 rc = kRcOk;
    if (opcode == 0x0260) {
        if (mirror_.size() >= limits.mirror) {
            rc = kRcEnospc;
        } else {
            std::vector<u16> list;
            // Stops at the last whole entry in the buffer: a count of 4 with 5 bytes yields 2
            // entries.
            for (u16 i = 0; i < count && 2u * i + 1 < buffer.size(); i++)
                list.push_back((u16)(buffer[2 * i] | buffer[2 * i + 1] << 8));
            const u16 id = next_rule_++;
            mirror_[id] = list;
            DescPut16(desc, 18, id);
        }
    } else if (!mirror_.erase(DescGet16(desc, 22))) {
        rc = kRcEnoent;
    }
    PutCounts(desc, 20, (u32)mirror_.size(), limits.mirror);
    return rc;
}

u8 BrenmoorSwitch::Wake(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode)
{
    switch (opcode) {
    case 0x0120: {
        const u16 index = DescGet16(desc, 16);
        if (index > 7)
            return kRcEinval;
        if (wol_.size() < 8)
            wol_.resize(8);
        // Without bit 15 the command empties the slot instead of filling it.
        wol_[index] = DescGet16(desc, 18) & 0x8000 ? buffer : std::vector<u8>{};
        return kRcOk;
    }
    case 0x0121:
        DescPut16(desc, 18, wake_reason);
        return kRcOk;
    case 0x025E:
        wol_.assign(8, {});
        return kRcOk;
    case 0x0104:
        arp_proxy = buffer;
        return kRcOk;
    default: // 0x0105
        ns_proxy = buffer;
        return kRcOk;
    }
}

// False means only that the opcode is unknown here. A command that was recognised but failed still
// returns true, with its failure in rc.
bool BrenmoorSwitch::Answer(QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc)
{
    const u16 opcode = DescGet16(desc, 2);
    *rc = kRcOk;
    switch (opcode) {
    case 0x0200:
        *rc = SwitchConfig(desc, buffer);
        break;
    case 0x0201:
        DescPut16(desc, 20, next_statistic_++);
        break;
    case 0x0202:
        break;
    case 0x0203:
        port_flags = DescGet16(desc, 16);
        bad_frame_vsi = DescGet16(desc, 18);
        break;
    case 0x0204: {
        // Reports as many 16-byte entries as fit, at most 3: a 40-byte buffer gets 2.
        const u8 entries = (u8)std::min<size_t>(3, buffer.size() / 16);
        std::fill(buffer.begin(), buffer.end(), 0);
        const u16 kinds[3] = {0x03, 0x04, 0x0B}; // MAC/VLAN, VSI list, VEB
        for (u8 i = 0; i < entries; i++) {
            buffer[16 * i] = (u8)kinds[i];
            buffer[16 * i + 2] = 8;
        }
        desc[16] = entries;
        break;
    }
    case 0x0205:
        switch_flags = DescGet16(desc, 16);
        switch_valid = DescGet16(desc, 18);
        for (int i = 0; i < 3; i++)
            switch_tags[i] = DescGet16(desc, 20 + 2 * i);
        switch_mode = desc[26];
        break;
    case 0x0206:
        DescPut32(desc, 28, read_register_ ? read_register_(DescGet32(desc, 20)) : 0);
        break;
    case 0x0207:
        if (write_register_)
            write_register_(DescGet32(desc, 20), DescGet32(desc, 28));
        break;
    case 0x0210:
    case 0x0211:
    case 0x0212:
        *rc = Vsi(desc, buffer, opcode);
        break;
    case 0x0220: {
        const u16 made = NewSeid();
        elements_[made] = Element{kPv, DescGet16(desc, 18), DescGet16(desc, 20), 0, false, {}};
        DescPut16(desc, 16, made);
        break;
    }
    case 0x0230: {
        if (Count(kVeb) >= limits.vebs) {
            *rc = kRcEnospc;
            break;
        }
        const u16 made = NewSeid();
        elements_[made] =
            Element{kVeb, DescGet16(desc, 16), DescGet16(desc, 18), 0, (DescGet16(desc, 20) & 0x1) != 0, {}};
        DescPut16(desc, 24, made);
        break;
    }
    case 0x0232: {
        auto it = elements_.find(DescGet16(desc, 16));
        if (it == elements_.end() || it->second.type != kVeb) {
            *rc = kRcEnoent;
            break;
        }
        DescPut16(desc, 18, 1);
        desc[20] = it->second.floating ? 1 : 0;
        DescPut16(desc, 22, (u16)(it->first & 0xFF));
        PutCounts(desc, 24, Count(kVeb), limits.vebs);
        break;
    }
    case 0x0243:
        if (!elements_.erase(DescGet16(desc, 16)))
            *rc = kRcEnoent;
        break;
    case 0x0250:
    case 0x0251:
    case 0x0252:
    case 0x0253:
        *rc = Filters(desc, buffer, opcode);
        break;
    case 0x0254: {
        const u16 seid = DescGet16(desc, 20), vlan_word = DescGet16(desc, 22);
        const u16 vlan = vlan_word & 0x8000 ? (u16)(vlan_word & 0x0FFF) : kNoVlan;
        const u16 flags = DescGet16(desc, 16), valid = DescGet16(desc, 18);
        // A pair seen for the first time starts with no flags. Only the bits named in the valid
        // mask change: 0x3 with valid 0x6 and flags 0x4 becomes 0x5.
        u16 &have = promiscuous_[{seid, vlan}];
        have = (u16)((have & ~valid) | (flags & valid));
        break;
    }
    case 0x0255:
    case 0x0256:
    case 0x0257:
    case 0x0258:
    case 0x0259:
        *rc = Tags(desc, buffer, opcode);
        break;
    case 0x025A:
    case 0x025B: {
        std::vector<u8> key(desc.begin() + 16, desc.begin() + 24);
        // An all-zero address marks a filter on the EtherType alone. The two kinds share control_
        // but have separate limits, so the count below takes in just the kind being added.
        const bool with_mac = std::any_of(key.begin(), key.begin() + 6, [](u8 b) { return b != 0; });
        if (opcode == 0x025A) {
            const u32 limit = with_mac ? limits.mac_etype : limits.etype;
            const u32 used = (u32)std::count_if(control_.begin(), control_.end(), [with_mac](const auto &c) {
                return std::any_of(c.first.begin(), c.first.begin() + 6, [](u8 b) { return b != 0; }) == with_mac;
            });
            if (used >= limit) {
                *rc = kRcEnospc;
                break;
            }
            control_[key] = DescGet16(desc, 26);
        } else if (!control_.erase(key)) {
            *rc = kRcEnoent;
            break;
        }
        u32 mac_used = 0, etype_used = 0;
        for (const auto &c : control_)
            (std::any_of(c.first.begin(), c.first.begin() + 6, [](u8 b) { return b != 0; }) ? mac_used : etype_used)++;
        DescPut16(desc, 16, (u16)mac_used);
        DescPut16(desc, 18, (u16)etype_used);
        DescPut16(desc, 20, (u16)(limits.mac_etype - mac_used));
        DescPut16(desc, 22, (u16)(limits.etype - etype_used));
        break;
    }
    case 0x025C:
    case 0x025D: {
        const size_t entry = desc[20] == 1 ? 128 : 64;
        const u8 count = desc[16];
        if (buffer.size() < count * entry) {
            *rc = kRcEinval;
            break;
        }
        for (u8 i = 0; i < count; i++) {
            std::vector<u8> row(buffer.begin() + i * entry, buffer.begin() + (i + 1) * entry);
            if (opcode == 0x025C) {
                // The break leaves only the row loop; rows already added from this command stay.
                if (cloud_.size() >= limits.cloud) {
                    *rc = kRcEnospc;
                    break;
                }
                cloud_.push_back(row);
            } else {
                // Removal compares the entire row, queue bytes included, so a row differing in one
                // byte removes nothing and still succeeds.
                cloud_.erase(std::remove(cloud_.begin(), cloud_.end(), row), cloud_.end());
            }
        }
        break;
    }
    case 0x025F:
        replace_record_.assign(desc.begin() + 16, desc.begin() + 21);
        break;
    case 0x0260:
    case 0x0261:
        *rc = Mirror(desc, buffer, opcode);
        break;
    case 0x0120:
    case 0x0121:
    case 0x025E:
    case 0x0104:
    case 0x0105:
        *rc = Wake(desc, buffer, opcode);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace zkt::sim
