// The WQ72 firmware's shadow-RAM and receive-disable answers.
#include "sim/dulme/dulme_hostif_nvm.h"

#include "sim/dulme/dulme_firmware.h"
#include "sim/dulme/dulme_nvm.h"

namespace zkt::sim {

namespace {

// Registers handlers that answer the firmware's shadow-RAM, opt-in, security-revision and
// receive-disable commands. Reads, writes, dumps and receive-disable act only when the status
// handed in is 1, and the reply carries that status in byte 2, so a failure set on demand leaves
// the NVM and registers untouched. A word the NVM fails gives an empty reply instead. Addresses
// and counts are big-endian, data words little-endian.
u32 ByteAddress(const std::vector<u8> &command)
{
    return (u32)command[4] << 24 | (u32)command[5] << 16 | (u32)command[6] << 8 | command[7];
}

u32 ByteCount(const std::vector<u8> &command)
{
    return (u32)command[8] << 8 | command[9];
}

} // namespace

void DulmeHostifNvm::Answer(DulmeFirmware *firmware, DulmeNvm *nvm, RegisterFile *registers)
{
    for (u8 code : {kRead, kWrite, kDump})
        firmware->UseLongHeader(code);
    firmware->SetAnswer(kOptIn, [this](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply(8, 0);
        reply[0] = command[0];
        reply[1] = 4; // one data dword
        reply[2] = status;
        reply[4] = opt_in_;
        return reply;
    });
    firmware->SetAnswer(kSecurityRevision, [](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply(12, 0);
        reply[0] = command[0];
        reply[2] = status;
        return reply;
    });
    firmware->SetAnswer(kRead, [nvm](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply(kReplyData, 0);
        reply[0] = command[0];
        reply[2] = status;
        if (status != 1 || command.size() < 10)
            return reply;
        // Bytes become words here: address 0x102 with count 4 reads words 0x81 and 0x82. An odd
        // count loses its last byte.
        const u32 first = ByteAddress(command) / 2, words = ByteCount(command) / 2;
        // The whole range is tested before data is added, so one failing word empties the reply
        // instead of cutting it short.
        for (u32 i = 0; i < words; i++) {
            if (nvm->ReadFails(first + i))
                return std::vector<u8>{};
        }
        for (u32 i = 0; i < words; i++) {
            const u16 word = nvm->eeprom().Word(first + i);
            reply.push_back((u8)word);
            reply.push_back((u8)(word >> 8));
        }
        return reply;
    });
    firmware->SetAnswer(kWrite, [nvm](const std::vector<u8> &command, u8 status) {
        // One word is written per command, low byte first. Another count or a short command
        // changes nothing, yet still gets the status back.
        if (status == 1 && command.size() >= 14 && ByteCount(command) == 2) {
            const u32 word = ByteAddress(command) / 2;
            if (nvm->WriteFails(word))
                return std::vector<u8>{};
            nvm->eeprom().SetWord(word, (u16)(command[12] | command[13] << 8));
        }
        return std::vector<u8>{command[0], 0, status, 0};
    });
    firmware->SetAnswer(kDump, [nvm](const std::vector<u8> &command, u8 status) {
        if (status == 1)
            nvm->CommitNow();
        return std::vector<u8>{command[0], 0, status, 0};
    });
    firmware->SetAnswer(kDisableRx, [registers](const std::vector<u8> &command, u8 status) {
        if (status == 1)
            registers->Poke(kRxCtrl, registers->Peek(kRxCtrl) & ~0x1u);
        return std::vector<u8>{command[0], 0, status, 0};
    });
}

} // namespace zkt::sim
