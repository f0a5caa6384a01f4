// The WQ72 firmware's flash commands on the model's serial flash.
#include "sim/dulme/dulme_flash_hostif.h"

#include <algorithm>

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"
#include "sim/dulme/dulme_firmware.h"
#include "sim/dulme/dulme_flash.h"
#include "sim/dulme/dulme_nvm.h"
#include "sim/dulme/dulme_signed_header.h"

namespace zkt::sim {

namespace {

constexpr u32 kSector = 4096;
constexpr u8 kRefused = 2;

u32 Big32(const std::vector<u8> &bytes, u32 at)
{
    return (u32)bytes[at] << 24 | (u32)bytes[at + 1] << 16 | (u32)bytes[at + 2] << 8 | bytes[at + 3];
}

std::vector<u8> Header(const std::vector<u8> &command, u8 status, u32 size, u8 data_length = 0)
{
    std::vector<u8> reply(size, 0);
    reply[0] = command[0];
    reply[1] = data_length;
    reply[2] = status;
    return reply;
}

// The shadow-RAM pointer word of a module by its host-interface number, and
// the free area's (word 64); a sector pointer counts 4 KB.
// The modules whose pointer words survive a shadow-RAM image write (7, 9,
// 20) move into the free area; the others are copied back to their home.
struct Home {
    u8 id;
    u32 word;
    bool moves;
    bool is_signed;
    u32 bytes; // a module copied home: its size
};
constexpr Home kHomes[] = {{0xFE, 5, true, true, 0}, {5, 4, true, true, 0}, {6, 77, false, false, 2048},
                           {1, 58, true, true, 0}, {4, 64, false, false, 8192}};
constexpr u32 kFreeAreaWord = 64, kFreeAreaSizeWord = 65;

u32 OffsetOf(u16 word)
{
    return (word & 0x8000) ? (u32)(word & 0x7FFF) << 12 : word;
}

} // namespace

void DulmeFlashHostif::Answer(DulmeFirmware *firmware, DulmeFlash *flash, DulmeNvm *nvm, RegisterFile *registers,
                              VirtualClock *clock)
{
    for (u8 code : {kRead, kWrite, kAuthenticate, kErase, kSecuredId, kActivate, kBehaviour, kConfiguration})
        firmware->UseLongHeader(code);
    SpiFlashChip &chip = flash->chip();
    firmware->SetAnswer(kSecuredId, [this, &chip](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply = Header(command, status, 12, 8);
        const SpiFlashConfig &config = chip.config();
        const u32 size = (u32)config.size;
        for (int i = 0; i < 4; i++)
            reply[4 + i] = (u8)(size >> (24 - 8 * i));
        reply[8] = secured_id_valid_ ? 0x80 : 0;
        reply[9] = config.manufacturer;
        reply[10] = config.memory_type;
        return reply;
    });
    firmware->SetAnswer(kRead, [&chip](const std::vector<u8> &command, u8 status) {
        if (command.size() < 10)
            return Header(command, kRefused, 12);
        const u32 address = Big32(command, 4), count = (u32)command[8] << 8 | command[9];
        if (status != 1 || count > 1024 || (u64)address + count > chip.config().size)
            return Header(command, status == 1 ? kRefused : status, 12);
        // The reply length counts the eight bytes after the header too; its
        // bits 8-10 ride in bits 5-7 of the status byte.
        const u32 reply_length = count + 8;
        std::vector<u8> reply = Header(command, (u8)(status | ((reply_length >> 8) & 7) << 5), 12, (u8)reply_length);
        for (u32 i = 0; i < count; i++)
            reply.push_back(chip.WindowRead(address + i));
        return reply;
    });
    firmware->SetAnswer(kWrite, [&chip](const std::vector<u8> &command, u8 status) {
        if (command.size() < 12)
            return Header(command, kRefused, 4);
        const u32 address = Big32(command, 4), count = (u32)command[8] << 8 | command[9];
        if (status != 1 || count > 1024 || command.size() < 12 + count || (u64)address + count > chip.config().size)
            return Header(command, status == 1 ? kRefused : status, 4);
        chip.ControllerProgram(address, command.data() + 12, count);
        return Header(command, status, 4);
    });
    firmware->SetAnswer(kErase, [this, &chip](const std::vector<u8> &command, u8 status) {
        if (command.size() < 9)
            return Header(command, kRefused, 4);
        const u32 address = Big32(command, 4), sectors = command[8];
        if (status != 1 || address % kSector || (sectors != 1 && sectors != 3) ||
            (u64)address + sectors * kSector > chip.config().size)
            return Header(command, status == 1 ? kRefused : status, 4);
        chip.ControllerErase(0x20, address, (u64)sectors * kSector);
        AppendToLog(erases_, {address, sectors});
        return Header(command, status, 4);
    });
    firmware->SetAnswer(kAuthenticate, [this, &chip, nvm](const std::vector<u8> &command, u8 status) {
        if (command.size() < 5 || status != 1)
            return Header(command, command.size() < 5 ? kRefused : status, 4);
        const u8 id = command[4];
        const Home *home = nullptr;
        for (const Home &h : kHomes)
            home = h.id == id ? &h : home;
        GbeEeprom &eeprom = nvm->eeprom();
        const u16 free_word = eeprom.Word(kFreeAreaWord);
        // The new image waits in the free area: its signed header must name a
        // module size that fits there.
        if (!home || free_word == 0xFFFF)
            return Header(command, kRefused, 4);
        const u16 old_home = eeprom.Word(home->word);
        if (home->is_signed) {
            // The option ROM's header sits at its end; the free area and the
            // running module are the same size.
            const u32 tail = id == 0xFE ? ((u32)eeprom.Word(kFreeAreaSizeWord) << 12) - DulmeSignedHeader::kFromEnd : 0;
            const bool running = old_home != 0 && old_home != 0xFFFF;
            const u32 fresh_at = OffsetOf(free_word) + tail;
            const u32 field = DulmeSignedHeader::FirstRefusedField(chip.store(), fresh_at,
                                                                   running ? OffsetOf(old_home) + tail : fresh_at,
                                                                   behaviour_);
            if (field) {
                AppendToLog(refusals_, {id, field});
                return Header(command, kRefused, 4);
            }
        }
        AppendToLog(authenticated_, id);
        if (home->moves) {
            eeprom.SetWord(home->word, free_word);
            eeprom.SetWord(kFreeAreaWord, old_home);
        } else if (home->word != kFreeAreaWord) {
            const u32 from = OffsetOf(free_word), to = OffsetOf(old_home);
            const u32 bytes = home->bytes;
            std::vector<u8> copy(chip.store().bytes().begin() + from, chip.store().bytes().begin() + from + bytes);
            chip.ControllerErase(0x20, to, (bytes + kSector - 1) / kSector * kSector);
            chip.ControllerProgram(to, copy.data(), copy.size());
        }
        return Header(command, status, 4);
    });
    firmware->SetAnswer(kActivate, [this, registers, clock](const std::vector<u8> &command, u8 status) {
        if (status == 1 && !activation_stuck_ && clock)
            clock->ScheduleAfter(kActivationNs, [registers] {
                registers->Poke(kUpdateCounter, registers->Peek(kUpdateCounter) + 1);
            });
        return Header(command, status, 4);
    });
    firmware->SetAnswer(kConfiguration, [this](const std::vector<u8> &command, u8 status) {
        if (status == 1 && command.size() >= 12) {
            const u32 length = (u32)command[8] << 8 | command[9];
            const auto end = command.begin() + (long)std::min<size_t>(command.size(), 12 + (size_t)length);
            AppendToLog(blocks_, {command[4], std::vector<u8>(command.begin() + 12, end)}, kModelCommandLogEntries);
        }
        return Header(command, status, 4);
    });
    firmware->SetAnswer(kBehaviour, [this](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply = Header(command, status, 8, 4);
        reply[4] = behaviour_;
        return reply;
    });
}

} // namespace zkt::sim
