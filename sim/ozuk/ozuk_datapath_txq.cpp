// The simulated firmware's LAN transmit queue commands: add (0x0C30) with
// each queue's packed context read by its bit positions, disable (0x0C31)
// and move (0x0C32).
#include "sim/ozuk/ozuk_datapath.h"
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

// Keeps a table of LAN transmit queues by number in step with the firmware peer's scheduler
// records. An add creates a scheduler leaf under the group's parent, hands its TEID back in the
// buffer and stores the queue; a disable finds the queue again and drops both. The TEID kept in
// the queue is what joins the two sides, so they must change together.
constexpr u8 kLanOk = 0, kLanInvalid = 14;
constexpr u32 kTxContextBits = 176;

// Gathers a field bit by bit, lowest first, so it may start inside a byte and cross byte borders:
// bit 135 is bit 7 of byte 16. Bits from 176 on read as zero.
u64 ContextBits(const u8 *image, u32 lsb, u32 width)
{
    u64 value = 0;
    for (u32 i = 0; i < width && lsb + i < kTxContextBits; i++) {
        const u32 bit = lsb + i;
        if (image[bit / 8] >> (bit % 8) & 1)
            value |= 1ull << i;
    }
    return value;
}

u32 Get32(const std::vector<u8> &b, size_t at)
{
    return (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24;
}

void Put32(std::vector<u8> &b, size_t at, u32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (u8)(v >> (8 * i));
}

} // namespace

u8 OzukDatapath::LanQueueCommand(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (opcode == 0x0C32) {
        return kLanOk; // every queue asked for moved (byte 17 kept)
    }
    if (opcode == 0x0C31) {
        size_t at = 0;
        for (u32 g = 0; g < desc[17]; g++) {
            if (at + 6 > buffer.size())
                return kLanInvalid;
            const u8 count = buffer[at + 4];
            for (u8 i = 0; i < count && at + 8 + 2 * i <= buffer.size(); i++) {
                auto queue = tx_queues_.find((u32)(buffer[at + 6 + 2 * i] | buffer[at + 7 + 2 * i] << 8));
                if (queue == tx_queues_.end())
                    continue;
                if (firmware_)
                    firmware_->sched.erase(queue->second.teid);
                tx_queues_.erase(queue);
            }
            // The next group starts on a four-byte border: one queue takes 6 + 2 = 8 bytes, two
            // take 6 + 4 + 2 = 12.
            at += 6 + 2 * count + (count % 2 == 0 ? 2 : 0);
        }
        return kLanOk;
    }
    // 0x0C30: groups of a parent TEID and queues of 48 bytes.
    size_t at = 0;
    for (u32 g = 0; g < desc[16]; g++) {
        if (at + 8 > buffer.size())
            return kLanInvalid;
        const u32 parent = Get32(buffer, at);
        const u8 count = buffer[at + 4];
        // The whole group must fit before a queue in it is added: two queues need 8 + 96 = 104
        // bytes.
        if (at + 8 + 48u * count > buffer.size() || !firmware_)
            return kLanInvalid;
        for (u8 i = 0; i < count; i++) {
            const size_t entry = at + 8 + 48u * i;
            const u32 number = (u32)(buffer[entry] | buffer[entry + 1] << 8);
            if (tx_queues_.count(number))
                return ozuk_rc::kExists;
            const u8 *image = &buffer[entry + 8];
            TxQueue queue;
            // The ring base is held in units of 128 bytes: a field of 0x20 gives address 0x1000.
            queue.ring = ContextBits(image, 0, 57) << 7;
            queue.length = (u32)ContextBits(image, 135, 13);
            queue.completion = ContextBits(image, 101, 1) != 0;
            queue.completion_queue = (u32)ContextBits(image, 105, 9);
            queue.teid = firmware_->AddSchedLeaf(parent);
            // The caller learns the new leaf's TEID from bytes 4-7 of the queue's own entry.
            Put32(buffer, entry + 4, queue.teid);
            tx_queues_[number] = queue;
            if (registers_)
                registers_->Poke(kTxHead + 4 * number, 0);
        }
        at += 8 + 48u * count;
    }
    return kLanOk;
}

} // namespace zkt::sim

namespace zkt::sim {

u8 OzukDatapath::PhyCaps(std::vector<u8> &buffer) const
{
    if (buffer.size() < 17)
        return kLanInvalid;
    std::fill(buffer.begin(), buffer.end(), 0);
    buffer[2] = 0x20; // a 100-gigabit PHY type
    buffer[16] = phy_caps_byte16;
    return kLanOk;
}

// Numbers the leaf from a running counter and stores parent and TEID low byte first, in record
// bytes 0-3 and 4-7.
u32 OzukFirmware::AddSchedLeaf(u32 parent)
{
    const u32 teid = next_teid_++;
    std::array<u8, 24> &record = sched[teid].record;
    record.fill(0);
    for (int i = 0; i < 4; i++) {
        record[i] = (u8)(parent >> (8 * i));
        record[4 + i] = (u8)(teid >> (8 * i));
    }
    record[8] = 5; // leaf
    record[9] = 7;
    return teid;
}

} // namespace zkt::sim
