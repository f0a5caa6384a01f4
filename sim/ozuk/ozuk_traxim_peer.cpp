// The firmware peer's answers in the simulator model's layouts: NVM read,
// erase and update addressed by a module pointer (byte 17), a length (bytes
// 18-19) and a byte offset (bytes 20-23), with their completion events in
// the same layout, and resource requests whose "no work" and "busy" are
// return codes.
#include <algorithm>

#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

// Handles the commands whose simulator layout differs, working directly on the NVM image.
// SimulatorCommand decodes module, length and offset, turns the module into a base and limit
// within the image, checks the range and then copies or fills. Erase and update also post an event
// with the same return code, on failure too. Module 0 means the valid shadow RAM bank, which can
// be read and updated here but not erased.
constexpr u8 kSimOk = 0, kSimEperm = 1, kSimBusy = 12, kSimNoWork = 13, kSimInvalid = 14;
constexpr u16 kSimGlobalLock = 4;

struct SimAccess {
    u8 module;
    u16 length;
    u32 offset;
};

SimAccess SimAccessOf(const QueueDescriptor &desc)
{
    return {desc[17], DescGet16(desc, 18), DescGet32(desc, 20)};
}

} // namespace

// Returns true when the command was answered, with its result in rc; false leaves it unanswered
// and rc unset.
bool OzukFirmware::SimulatorCommand(Channel channel, QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc)
{
    const u16 opcode = DescGet16(desc, 2);
    const SimAccess a = SimAccessOf(desc);
    u32 base = 0, limit = 0;
    switch (opcode) {
    case 0x0008: {
        *rc = Resource(channel, desc, true);
        if (DescGet16(desc, 16) == kSimGlobalLock) {
            // For this lock the state in bytes 28-29 becomes the return code: 2 gives "no work", 1
            // gives "busy", and other states keep what Resource returned. The field is then
            // cleared for every resource.
            const u16 state = DescGet16(desc, 28);
            *rc = state == 2 ? kSimNoWork : state == 1 ? kSimBusy : *rc;
        }
        DescPut16(desc, 28, 0);
        return true;
    }
    case 0x0701:
        if (a.module == 0) {
            base = nvm.valid_bank();
            limit = nvm.shadow_ram_words() * 2;
        } else if (!nvm.Place(a.module, &base, &limit)) {
            *rc = kSimInvalid;
            return true;
        }
        if ((u64)a.offset + a.length > limit || a.length > buffer.size()) {
            *rc = kSimInvalid;
            return true;
        }
        std::copy(nvm.image().begin() + base + a.offset, nvm.image().begin() + base + a.offset + a.length,
                  buffer.begin());
        *rc = kSimOk;
        return true;
    case 0x0702:
        if (a.module == 0 || !nvm.Module(a.module, &base, &limit)) {
            *rc = kSimInvalid;
        } else {
            // The whole module is filled; the length and offset in the descriptor play no part.
            std::fill(nvm.image().begin() + base, nvm.image().begin() + base + limit, 0xFF);
            *rc = kSimOk;
        }
        Event(channel, desc, *rc);
        return true;
    case 0x0703:
        *rc = kSimOk;
        if (a.module == 0) {
            base = nvm.valid_bank();
            limit = nvm.shadow_ram_words() * 2;
            // Covers each word the bytes touch, even partly: offset 3 with length 2 checks words 1
            // and 2. One read-only word refuses the whole update.
            for (u32 word = a.offset / 2; word < (a.offset + a.length + 1u) / 2; word++) {
                if (nvm.read_only_words.count(word))
                    *rc = kSimEperm;
            }
        } else if (!nvm.Module(a.module, &base, &limit)) {
            *rc = kSimInvalid;
        }
        // Tested only while the code is still OK, so an earlier refusal keeps its own code.
        if (*rc == kSimOk && ((u64)a.offset + a.length > limit || a.length > buffer.size()))
            *rc = kSimInvalid;
        if (*rc == kSimOk)
            std::copy(buffer.begin(), buffer.begin() + a.length, nvm.image().begin() + base + a.offset);
        Event(channel, desc, *rc);
        return true;
    case 0x0706:
        // Zero means no answer has been set, and the command is then left unanswered.
        if (!simulator_checksum_answer)
            return false;
        DescPut16(desc, 18, simulator_checksum_answer);
        *rc = kSimOk;
        return true;
    default:
        return false;
    }
}

} // namespace zkt::sim
