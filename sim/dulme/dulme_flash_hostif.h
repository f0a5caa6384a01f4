// The WQ72 firmware's flash commands over the host interface, on the serial
// flash of the model: the secured flash ID (0x37: bit 7 of byte 8, the chip
// ID in bytes 9-10, the size big-endian in bytes 4-7), read (0x30: byte
// address and count big-endian, the bytes from reply byte 12, the count's
// high bits in bits 5-7 of the status byte), write (0x32), erase (0x35: 1 or
// 3 sectors of 4 KB), module authentication (0x34: the signed header of the
// module in the free area is checked against the running module's, then the
// module's pointer word and the free area's trade places in the shadow RAM),
// activation (0x38: no reply, the
// update counter 0x15F40 counts up after a virtual delay) and the NVM update
// behaviour (0x39: reply byte 4); the NVM configuration blocks (0x3A: kind
// in byte 4, length in bytes 8-9, the data from byte 12) are kept. Statuses on demand through the firmware's
// per-command statuses.
#ifndef ZKT_SIM_DULME_FLASH_HOSTIF_H
#define ZKT_SIM_DULME_FLASH_HOSTIF_H

#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class DulmeFirmware;
class DulmeFlash;
class DulmeNvm;
class VirtualClock;

class DulmeFlashHostif {
public:
    static constexpr u8 kRead = 0x30, kWrite = 0x32, kAuthenticate = 0x34, kErase = 0x35, kSecuredId = 0x37,
                        kActivate = 0x38, kBehaviour = 0x39, kConfiguration = 0x3A;
    static constexpr u32 kUpdateCounter = 0x15F40;
    static constexpr u64 kActivationNs = 20000000; // 20 ms

    void Answer(DulmeFirmware *firmware, DulmeFlash *flash, DulmeNvm *nvm, RegisterFile *registers,
                VirtualClock *clock);
    // Knobs: the update behaviour byte; an activation the firmware never
    // finishes; the secured ID reply without a valid chip ID.
    void SetUpdateBehaviour(u8 value) { behaviour_ = value; }
    void SetActivationStuck(bool stuck) { activation_stuck_ = stuck; }
    void SetSecuredIdValid(bool valid) { secured_id_valid_ = valid; }
    // The erases in order: (byte address, sectors).
    std::vector<std::pair<u32, u32>> erases() const { return erases_; }
    std::vector<u8> authenticated() const { return authenticated_; }
    // Authentications refused for their header: (module, the field's offset).
    std::vector<std::pair<u8, u32>> refusals() const { return refusals_; }
    struct Block {
        u8 kind;
        std::vector<u8> data; // as far as the command carried it
    };
    std::vector<Block> blocks() const { return blocks_; }

private:
    u8 behaviour_ = 0;
    bool activation_stuck_ = false;
    bool secured_id_valid_ = true;
    std::vector<std::pair<u32, u32>> erases_;
    std::vector<u8> authenticated_;
    std::vector<std::pair<u8, u32>> refusals_;
    std::vector<Block> blocks_;
};

} // namespace zkt::sim

#endif
