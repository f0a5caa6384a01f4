// The 100-gigabit firmware peer's LLDP agent and DCB commands: the local and
// remote MIBs, TLVs added, updated and deleted in the local MIB, the CEE
// configuration (refused in IEEE mode), the agents' switches, the PFC
// settings, and the port-ETS answer listing the TC nodes' TEIDs.
#include <string.h>

#include <algorithm>

#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

// kLldpdu is the length of the Ethernet header (two 6-byte addresses and the EtherType), so it is
// the frame offset of the first TLV.
constexpr size_t kMibSize = 1500, kLldpdu = 14;

// A MIB frame the peer starts with: LLDP multicast, chassis, port and TTL
// TLVs, the end TLV.
std::vector<u8> BuiltMib(u8 port_byte)
{
    // A TLV header is 7 bits of type and 9 bits of length: 0x02 0x07 is type 1 with 7 bytes. The
    // port byte ends both the source address and the chassis ID, which tells the local frame (1)
    // from the remote one (2). The frame is 33 bytes long.
    std::vector<u8> mib = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0x00, 0x00, 0x00, 0x00, port_byte, 0x88, 0xCC,
                           0x02, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00, port_byte,
                           0x04, 0x02, 0x07, '1',
                           0x06, 0x02, 0x00, 0x78,
                           0x00, 0x00};
    return mib;
}

// Bytes of the LLDPDU up to (not including) the end TLV.
size_t UsedLength(const std::vector<u8> &mib)
{
    // Steps from TLV to TLV until type 0 or one whose length runs past the frame. The built frame
    // goes 14, 23, 27, 31 and stops at its end TLV, giving 31.
    size_t at = kLldpdu;
    while (at + 2 <= mib.size()) {
        const u16 word = (u16)(mib[at] << 8 | mib[at + 1]);
        if (word >> 9 == 0 || at + 2 + (word & 0x1FF) > mib.size())
            break;
        at += 2 + (word & 0x1FF);
    }
    return at;
}

// Cuts the frame at used and writes a new two-byte end TLV, so the result is used + 2 bytes long.
void Ended(std::vector<u8> &mib, size_t used)
{
    mib.resize(used);
    mib.push_back(0);
    mib.push_back(0);
}

} // namespace

// The frames are built on the first command that finds them empty, so frames loaded by the
// settings are kept. Answers are written back into the request's descriptor and buffer.
u8 OzukFirmware::LldpCommand(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (lldp.local_mib.empty())
        lldp.local_mib = BuiltMib(1);
    if (lldp.remote_mib.empty())
        lldp.remote_mib = BuiltMib(2);
    const u16 opcode = DescGet16(desc, 2);
    u8 *b = desc.data();
    switch (opcode) {
    case 0x0A00: {
        const std::vector<u8> &mib = (b[16] & 3) == 1 ? lldp.remote_mib : lldp.local_mib;
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy_n(mib.begin(), std::min(mib.size(), buffer.size()), buffer.begin());
        // Both full sizes are reported whichever MIB was asked for, and also when the buffer was
        // too small for the whole frame.
        DescPut16(desc, 18, (u16)lldp.local_mib.size());
        DescPut16(desc, 20, (u16)lldp.remote_mib.size());
        return ozuk_rc::kOk;
    }
    case 0x0A01:
        lldp.mib_change_events = !(b[16] & 1);
        return ozuk_rc::kOk;
    case 0x0A02:
    case 0x0A03:
    case 0x0A04: {
        const u16 tlv_len = DescGet16(desc, 18);
        // Bounds the reads from the buffer in all three TLV commands below.
        if (tlv_len > buffer.size())
            return ozuk_rc::kInvalid;
        std::vector<u8> &mib = lldp.local_mib;
        const size_t used = UsedLength(mib);
        if (opcode == 0x0A02) {
            // The 2 is the end TLV that follows the added bytes. On the built frame (31 bytes
            // used) a TLV of up to 1467 bytes fits.
            if (used + tlv_len + 2 > kMibSize)
                return ozuk_rc::kNoSpace;
            // Copying stops at used, so the old end TLV and any padding behind it are dropped
            // before the new TLV goes in.
            std::vector<u8> grown(mib.begin(), mib.begin() + (long)used);
            grown.insert(grown.end(), buffer.begin(), buffer.begin() + tlv_len);
            Ended(grown, grown.size());
            mib = grown;
        } else if (opcode == 0x0A04) {
            // Looks for the exact bytes, header and value, between the Ethernet header and the end
            // TLV. The end TLV lies outside the range and so survives the erase.
            auto at = std::search(mib.begin() + kLldpdu, mib.begin() + (long)used, buffer.begin(),
                                  buffer.begin() + tlv_len);
            if (at == mib.begin() + (long)used)
                return ozuk_rc::kNoEntry;
            mib.erase(at, at + tlv_len);
        } else {
            const u16 offset = DescGet16(desc, 20), new_len = DescGet16(desc, 22);
            // The offset counts from the first TLV, not from the start of the frame. On the built
            // frame, offset 9 with length 4 is the port TLV at bytes 23 to 26.
            if (kLldpdu + offset + tlv_len > used || new_len > buffer.size())
                return ozuk_rc::kInvalid;
            std::vector<u8> changed(mib.begin(), mib.begin() + (long)(kLldpdu + offset));
            changed.insert(changed.end(), buffer.begin(), buffer.begin() + new_len);
            changed.insert(changed.end(), mib.begin() + (long)(kLldpdu + offset + tlv_len), mib.begin() + (long)used);
            Ended(changed, changed.size());
            mib = changed;
        }
        DescPut16(desc, 4, (u16)mib.size());
        return ozuk_rc::kOk;
    }
    case 0x0A05:
        lldp.agent_running = false;
        lldp.agent_persist = b[16] & 2;
        return ozuk_rc::kOk;
    case 0x0A06:
        lldp.agent_running = true;
        lldp.agent_persist = b[16] & 2;
        return ozuk_rc::kOk;
    case 0x0A07:
        // The CEE configuration can be read in CEE mode alone; in IEEE mode the caller is told
        // there is no entry.
        if (lldp.ieee_mode)
            return ozuk_rc::kNoEntry;
        std::fill(buffer.begin(), buffer.end(), 0);
        std::copy_n(lldp.cee_cfg.begin(), std::min(lldp.cee_cfg.size(), buffer.size()), buffer.begin());
        return ozuk_rc::kOk;
    case 0x0A08: {
        const u16 size = DescGet16(desc, 18);
        if (size > buffer.size() || kLldpdu + size > kMibSize)
            return ozuk_rc::kInvalid;
        lldp.last_set_mib_type = b[16];
        // The sender supplies TLVs without an Ethernet header, so the old 14 bytes are kept.
        // UsedLength then drops whatever followed the end TLV in the sent data.
        std::vector<u8> mib(lldp.local_mib.begin(), lldp.local_mib.begin() + kLldpdu);
        mib.insert(mib.end(), buffer.begin(), buffer.begin() + size);
        Ended(mib, UsedLength(mib));
        lldp.local_mib = mib;
        return ozuk_rc::kOk;
    }
    case 0x0A09:
        lldp.dcbx_running = b[16] == 1;
        b[16] = lldp.dcbx_running ? 1 : 0;
        return ozuk_rc::kOk;
    case 0x0301:
        // Bit 7 of byte 17 chooses between adding and removing the TCs in byte 16. From 0x01,
        // adding 0x06 gives 0x07; removing 0x02 then gives 0x05. The answer carries the resulting
        // set.
        lldp.ignored_tcs = (b[17] & 0x80) ? (u8)(lldp.ignored_tcs | b[16]) : (u8)(lldp.ignored_tcs & ~b[16]);
        b[16] = lldp.ignored_tcs;
        return ozuk_rc::kOk;
    case 0x0302:
        b[16] = lldp.pfc_mode;
        return ozuk_rc::kOk;
    case 0x0303:
        if (b[16] > 2)
            return ozuk_rc::kInvalid;
        lldp.pfc_mode = b[16];
        return ozuk_rc::kOk;
    case 0x0306:
        // Without bit 0 of byte 17 the command succeeds and changes nothing.
        if (b[17] & 1)
            lldp.dcb_enabled = b[16] & 1;
        return ozuk_rc::kOk;
    default:
        return ozuk_rc::kInvalid;
    }
}

// Needs 64 bytes because the eight TEIDs fill bytes 32 to 63.
u8 OzukFirmware::PortEts(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (buffer.size() < 64)
        return ozuk_rc::kInvalid;
    const u32 root = DescGet32(desc, 16);
    if (!sched.count(root))
        return ozuk_rc::kNoEntry;
    std::fill(buffer.begin(), buffer.end(), 0);
    // A list set in port_ets_teids takes precedence; the scheduler tree is searched for the root's
    // children when that list is empty.
    std::vector<u32> teids = lldp.port_ets_teids;
    if (teids.empty())
        for (const auto &[id, element] : sched) {
            u32 parent;
            memcpy(&parent, element.record.data(), 4);
            // Leaves out a root that names itself as its parent, and stops collecting at the eight
            // slots the answer has.
            if (parent == root && id != root && teids.size() < 8)
                teids.push_back(id);
        }
    for (size_t j = 0; j < 8; j++) {
        const u32 teid = j < teids.size() ? teids[j] : 0xFFFFFFFFu;
        // Little-endian: TEID 0x1234 in slot 1 puts 0x34 and 0x12 at bytes 36 and 37. Unused slots
        // read 0xFFFFFFFF.
        for (int i = 0; i < 4; i++)
            buffer[32 + 4 * j + (size_t)i] = (u8)(teid >> (8 * i));
    }
    return ozuk_rc::kOk;
}

} // namespace zkt::sim
