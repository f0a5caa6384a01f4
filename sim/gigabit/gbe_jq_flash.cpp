// The simulated JQ40/JQ63 NVM flash, its layout and the firmware-update peer.
#include "sim/gigabit/gbe_jq_flash.h"

#include <stdlib.h>
#include <string.h>

#include "sim/blocks/gbe_eeprom.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/model_settings.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::sim {

namespace {

// Simulates a network port's NVM flash: it lays out a blank flash, copies the valid bank into the
// model's shadow RAM and answers the flash and firmware-update registers. BuildJqImage and its
// helpers make the content; Attach picks the store, fills it when blank, hooks the registers and
// loads the shadow RAM. From then on the update peer follows the pointer words in the shadow RAM,
// and CommitToInactive carries those words back to a bank. Configure has to select the part before
// Attach, which otherwise does nothing.
constexpr u32 kSector = 4096;
constexpr u32 kBank = 4096;
constexpr u32 kBanksEnd = 0x2000;
constexpr u32 kBankWords = kBank / 2;
// The large module is 0x80000 longer than the small one and its firmware starts 0x80000 later, so
// in both the firmware part runs 0x5B000 bytes to the module's end.
constexpr u32 kJq63Small = 0x7B000, kJq63Large = 0xFB000;
constexpr u32 kJq63BackSmall = 0x20000, kJq63BackLarge = 0xA0000;
constexpr u32 kOpcodeMask = 0x0F000000u;
constexpr u32 kDeviceEraseOpcode = 0x03000000u;
constexpr u32 kHeaderBytes = 12;
constexpr u32 kMdnsByte = 82;
constexpr u32 kFirmwareMagic = 0x57465141u; // "AQFW"
constexpr u32 kSecuredMagic = 0x4D535141u;  // "AQSM"
// Words of the bank.
constexpr u32 kFirmwarePointer = 0x10, kSignature = 0x12, kFreePointer = 0x40, kFreeSize = 0x41,
              kOptionRomPointer = 0x4A, kSecuredPointer = 0x7F0, kDeviceArea = 47, kAddressArea = 55;


void PutWord(std::vector<u8> &image, u32 at, u32 word, u16 value)
{
    const u32 byte = at + word * 2;
    if (byte + 1 < image.size()) {
        image[byte] = (u8)value;
        image[byte + 1] = (u8)(value >> 8);
    }
}

u32 Le32(const u8 *bytes)
{
    return (u32)bytes[0] | (u32)bytes[1] << 8 | (u32)bytes[2] << 16 | (u32)bytes[3] << 24;
}

void PutLe32(u8 *bytes, u32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[i] = (u8)(value >> (8 * i));
}

bool PointerEmpty(u16 word)
{
    return word == 0 || word == 0xFFFF;
}

u32 Decode(u16 word)
{
    return (word & 0x8000) ? (u32)(word & 0x7FFF) * kSector : word;
}

// One bank: the MAC address, pointers, the signature, per-device areas and
// a pattern elsewhere, with the port sections' checksums holding.
void WriteBank(std::vector<u8> &image, u32 at, const JqImageSpec &spec, const JqImageLayout &layout)
{
    // The pattern goes in first because the fields below overwrite parts of it.
    for (u32 word = 0; word < kBankWords; word++)
        PutWord(image, at, word, (u16)(word * 0x0101u + spec.seed * 7u));
    for (u32 i = 0; i < 3; i++)
        PutWord(image, at, i, (u16)(spec.mac[2 * i] | spec.mac[2 * i + 1] << 8));
    PutWord(image, at, kSignature, 0x4000 | 0x0A5);
    PutWord(image, at, kDeviceArea, 0x400);   // 1024 bytes at byte 0x800
    PutWord(image, at, kAddressArea, 0x100);  // 6 bytes at byte 0x200
    PutWord(image, at, kFreePointer, JqSectorPointer(layout.free_area));
    PutWord(image, at, kFreeSize, (u16)(layout.module_size / kSector));
    if (!spec.jq63) {
        PutWord(image, at, kFirmwarePointer, JqSectorPointer(layout.firmware));
        PutWord(image, at, kOptionRomPointer, 0xFFFF);
    } else {
        const bool rom = spec.option_rom_size != 0;
        PutWord(image, at, kFirmwarePointer,
                JqSectorPointer(layout.secured + (rom ? kJq63BackLarge : kJq63BackSmall)));
        // One of these two words points at the module and the other stays empty, as 0 or 0xFFFF;
        // Authenticate tells from the option ROM word which one to move.
        PutWord(image, at, kOptionRomPointer, rom ? JqSectorPointer(layout.secured) : 0);
        PutWord(image, at, kSecuredPointer, rom ? 0xFFFF : JqSectorPointer(layout.secured));
    }
    static const u32 kSections[] = {0x000, 0x080, 0x0C0, 0x100};
    // Runs last, since the sums cover fields set above, such as the MAC address and the firmware
    // pointer. A section's 63 words and its check word add up to 0xBABA modulo 65536: a sum of
    // 0x1234 gives 0xA886. The image must reach past word 0x13E of the bank, as the loop reads it
    // directly.
    for (u32 start : kSections) {
        u16 sum = 0;
        for (u32 i = 0; i < 0x3F; i++)
            sum = (u16)(sum + (image[at + 2 * (start + i)] | image[at + 2 * (start + i) + 1] << 8));
        PutWord(image, at, start + 0x3F, (u16)(0xBABA - sum));
    }
}

} // namespace

// The offset must be a multiple of 4 KiB, as the division drops a remainder: 0x12000 becomes
// 0x8012, which Decode turns back into 0x12000.
u16 JqSectorPointer(u32 offset)
{
    return (u16)((offset / kSector) | 0x8000);
}

std::vector<u8> BuildJqFirmwareModule(u32 size, u8 seed, u16 mdns_size, bool secured, u32 payload)
{
    std::vector<u8> module(size, 0xFF);
    if (size < kMdnsByte + 2)
        return module;
    // A payload of 0 or one larger than the module covers the whole module; bytes past the covered
    // part stay 0xFF. A payload under 84 gives a module that JqFirmwareModuleValid refuses.
    const u32 covered = payload && payload <= size ? payload : size;
    for (u32 i = kHeaderBytes; i < covered; i++)
        module[i] = (u8)(i * 13u + seed * 31u + (i >> 8));
    module[kMdnsByte] = (u8)mdns_size;
    module[kMdnsByte + 1] = (u8)(mdns_size >> 8);
    PutLe32(&module[0], secured ? kSecuredMagic : kFirmwareMagic);
    PutLe32(&module[4], covered);
    u32 sum = 0;
    // Starts after the 12 header bytes, because the sum itself is stored there.
    for (u32 i = kHeaderBytes; i < covered; i++)
        sum += module[i];
    PutLe32(&module[8], sum);
    return module;
}

bool JqFirmwareModuleValid(const std::vector<u8> &flash, u32 offset, bool secured)
{
    // Makes sure the header can be read before it is touched; 64-bit arithmetic keeps a large
    // offset from wrapping past the test.
    if ((u64)offset + kMdnsByte + 2 > flash.size())
        return false;
    const u8 *module = &flash[offset];
    const u32 covered = Le32(module + 4);
    // The length comes from the flash, so it is bounded before the loop uses it: at least 84
    // bytes, ending inside the flash.
    if (Le32(module) != (secured ? kSecuredMagic : kFirmwareMagic) || covered < kMdnsByte + 2 ||
        (u64)offset + covered > flash.size())
        return false;
    u32 sum = 0;
    for (u32 i = kHeaderBytes; i < covered; i++)
        sum += module[i];
    return sum == Le32(module + 8);
}

std::vector<u8> BuildJqImage(const JqImageSpec &spec, JqImageLayout *out)
{
    JqImageLayout layout;
    std::vector<u8> image(spec.length, 0xFF);
    if (!spec.jq63) {
        layout.option_rom = kBanksEnd;
        layout.option_rom_size = spec.option_rom_size;
        layout.module_size = spec.firmware_size;
        // With no offsets given, a 64 KiB option ROM and 64 KiB of firmware, the firmware lands at
        // 0x12000 and the free area at 0x22000.
        layout.firmware = spec.firmware_offset ? spec.firmware_offset : kBanksEnd + spec.option_rom_size;
        layout.free_area = spec.free_area_offset ? spec.free_area_offset : layout.firmware + layout.module_size;
        for (u32 i = 0; i < spec.option_rom_size && kBanksEnd + i < image.size(); i++)
            image[kBanksEnd + i] = (u8)(0x55 ^ (i * 3u) ^ spec.seed);
    } else {
        layout.module_size = spec.option_rom_size ? kJq63Large : kJq63Small;
        layout.secured = spec.secured_offset ? spec.secured_offset : kBanksEnd;
        // This repeats the module's start; the firmware pointer word leads further in, to 0x22000
        // for a module at 0x2000 without an option ROM.
        layout.firmware = layout.secured;
        layout.free_area = spec.free_area_offset ? spec.free_area_offset : layout.secured + layout.module_size;
    }
    const std::vector<u8> firmware =
        BuildJqFirmwareModule(layout.module_size, spec.seed, spec.mdns_size, spec.jq63, spec.firmware_payload);
    const u32 at = spec.jq63 ? layout.secured : layout.firmware;
    for (u32 i = 0; i < firmware.size() && (u64)at + i < image.size(); i++)
        image[at + i] = firmware[i];
    if (spec.bad_checksum && (u64)at + 100 < image.size())
        image[at + 100] ^= 0x5A;
    // The other bank stays 0xFF, so its signature bits read 11 and not the 01 that marks a valid
    // bank.
    WriteBank(image, spec.active_bank ? kBank : 0, spec, layout);
    if (out)
        *out = layout;
    return image;
}

bool GbeJqFlash::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (key == "jq-flash") {
        if (value != "jq40" && value != "jq63")
            return RefuseSetting(error, "jq-flash must be jq40 or jq63");
        active_ = true;
        jq63_ = value == "jq63";
        spec_.jq63 = jq63_;
        return true;
    }
    if (key == "jq-flash-size") {
        char *end = nullptr;
        unsigned long size = strtoul(value.c_str(), &end, 0);
        // 2M becomes 2 << 20 = 0x200000; stepping past the suffix lets the test below catch
        // trailing text, as in 2MB.
        if (end && (*end == 'M' || *end == 'm')) {
            size <<= 20;
            end++;
        }
        if (value.empty() || !end || *end || size < 0x100000 || size > 0x1000000 || (size & (size - 1)))
            return RefuseSetting(error, "jq-flash-size must be a power of two from 1M to 16M");
        spec_.length = (u32)size;
        return true;
    }
    if (key == "jq-flash-image") {
        if (value.empty())
            return RefuseSetting(error, "jq-flash-image needs a file");
        image_path_ = value;
        return true;
    }
    if (key == "jq-flash-secured") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "jq-flash-secured must be yes or no");
        secured_ = value == "yes";
        return true;
    }
    if (key == "jq-firmware") {
        if (value == "accept")
            peer_ = Peer::kAccept;
        else if (value == "refuse")
            peer_ = Peer::kRefuse;
        else if (value == "silent")
            peer_ = Peer::kSilent;
        else
            return RefuseSetting(error, "jq-firmware must be accept, refuse or silent");
        return true;
    }
    return false;
}

void GbeJqFlash::Attach(GbeZv15Model &model, const DeviceHost &host)
{
    if (!active_)
        return;
    model_ = &model;
    bar_ = &model.registers();
    clock_ = host.clock;
    FlashStore &chip = model.mac_flash().store();
    // A chip with a size wins over the image file and the size setting. Otherwise the port's own
    // store is opened from the file or, with no path or a failed open, reset to the set length.
    if (chip.size()) {
        store_ = &chip;
        spec_.length = (u32)chip.size();
    } else if (image_path_.empty() || !own_store_.OpenImage(image_path_, spec_.length, nullptr)) {
        own_store_.Reset(spec_.length);
    }
    bool blank = true;
    for (u8 byte : store_->bytes()) {
        if (byte != 0xFF) {
            blank = false;
            break;
        }
    }
    if (blank) {
        if (!jq63_ && spec_.length <= 0x100000)
            spec_.option_rom_size = 0;
        else if (!jq63_ && spec_.option_rom_size == 0)
            spec_.option_rom_size = 0x10000;
        // The valid bank carries the port's address (its mac-address
        // setting) or, with an eeprom-image, that image's words.
        for (u32 i = 0; i < 6; i++)
            spec_.mac[i] = model.mac_address()[i];
        std::vector<u8> image = BuildJqImage(spec_);
        const GbeEeprom &eeprom = model.eeprom();
        if (eeprom.has_file()) {
            const u32 bank = spec_.active_bank ? kBank : 0;
            // Overwrites the built bank, signature and pointers included, so the file's words
            // decide where the bank points.
            for (u32 i = 0; i < kBankWords && i < eeprom.word_count(); i++)
                PutWord(image, bank, i, eeprom.Word(i));
        }
        store_->Program(0, image.data(), image.size());
    }
    RegisterFile &bar = *bar_;
    engine_.Attach(store_, clock_, [this] { return (bar_->Peek(TAVO_SW_FW_SYNC) & 0x1) != 0; });
    // While a device erase runs this reads as a cycle in progress, afterwards as done until
    // another command resets erase_busy_until_ to 0. Without a clock the erase reads as done at
    // once. The callbacks hold this, so the object must stay in place while the registers can call
    // them.
    bar.OnRead(kFlswControl, [this](u64, u32) {
        if (clock_ && clock_->Peek() < erase_busy_until_)
            return (kDeviceEraseOpcode | SoftwareSequencedFlash::kAccepted | SoftwareSequencedFlash::kCycle);
        if (erase_busy_until_)
            return kDeviceEraseOpcode | SoftwareSequencedFlash::kAccepted | SoftwareSequencedFlash::kDone |
                   SoftwareSequencedFlash::kBurstDone;
        return engine_.ReadControl();
    });
    bar.OnWrite(kFlswControl, [this](u64, u32, u32 after) { WriteControl(after); });
    bar.OnRead(kFlswData, [this](u64, u32) { return engine_.ReadData(); });
    bar.OnWrite(kFlswData, [this](u64, u32, u32 after) { engine_.WriteData(after); });
    bar.OnRead(kFlswCount, [this](u64, u32) { return engine_.count(); });
    bar.OnWrite(kFlswCount, [this](u64, u32, u32 after) { engine_.WriteCount(after); });
    bar.OnRead(kUpdateControl, [this](u64, u32) { return update_control_; });
    bar.OnWrite(kUpdateControl, [this](u64, u32, u32 after) { WriteUpdateControl(after); });
    // Configure may have set this before there was a register file, so it is written out now.
    SetSecured(secured_);
    LoadShadowRam();
}

void GbeJqFlash::SetSecured(bool secured)
{
    secured_ = secured;
    if (!bar_)
        return;
    u32 exponent = 0;
    // Finds the smallest exponent for which 64 KiB << exponent reaches the flash size, capped to
    // fit three bits: 2 MiB gives 5, stored in bits 19:17 as 0xA0000.
    while ((0x10000u << exponent) < spec_.length && exponent < 7)
        exponent++;
    const u32 access = bar_->Peek(kFlashAccess) & ~(0x40u | 0x000E0000u);
    bar_->Poke(kFlashAccess, access | (secured ? 0x40u | exponent << 17 : 0));
}

void GbeJqFlash::Load(const std::vector<u8> &image)
{
    store_->Erase(0, store_->size());
    store_->Program(0, image.data(), image.size() < store_->size() ? image.size() : store_->size());
    LoadShadowRam();
}

// Reads the shadow RAM, not the flash; without a model the answer counts as an empty pointer.
u16 GbeJqFlash::Word(u32 word) const
{
    return model_ ? model_->eeprom().Word(word) : 0xFFFF;
}

void GbeJqFlash::LoadShadowRam()
{
    if (!model_)
        return;
    // Byte 37 is the high byte of word 0x12, whose bits 15:14 must be 01. Bank 0 wins when both
    // banks are valid or neither is.
    auto valid = [this](u32 bank) { return (store_->Byte(bank + 37) & 0xC0) == 0x40; };
    const unsigned bank = valid(0) ? 0 : valid(kBank) ? 1 : 0;
    model_->SetFlashBank(bank);
    GbeEeprom &eeprom = model_->eeprom();
    for (u32 i = 0; i < kBankWords && i < eeprom.word_count(); i++)
        eeprom.SetWord(i, (u16)(store_->Byte(bank * kBank + 2 * i) | store_->Byte(bank * kBank + 2 * i + 1) << 8));
}

unsigned GbeJqFlash::CommitToInactive(unsigned active, const GbeEeprom &eeprom)
{
    if (!active_)
        return active & 1;
    const unsigned bank = (active & 1) ^ 1;
    std::vector<u8> bytes(kBank, 0xFF);
    for (u32 i = 0; i < kBankWords && i < eeprom.word_count(); i++) {
        const u16 word = eeprom.Word(i);
        bytes[2 * i] = (u8)word;
        bytes[2 * i + 1] = (u8)(word >> 8);
    }
    // The new bank is written before the old signature goes, so the old bank stays valid until its
    // replacement is in place. With active 0 this erases 0x1000-0x1FFF, and the step below then
    // changes byte 0x25.
    store_->Erase(bank * kBank, kBank);
    store_->Program(bank * kBank, bytes.data(), bytes.size());
    // The old bank's signature (bits 15:14 of word 0x12) programmed to 00.
    const u32 signature = (bank ^ 1) * kBank + 2 * kSignature + 1;
    // Clearing bits needs no erase on flash: 0x40 becomes 0x00, and the old bank fails
    // LoadShadowRam's test.
    store_->Poke(signature, (u8)(store_->Byte(signature) & ~0xC0));
    return bank;
}

void GbeJqFlash::WriteControl(u32 value)
{
    if ((value & kOpcodeMask) != kDeviceEraseOpcode) {
        erase_busy_until_ = 0;
        engine_.WriteControl(value);
        return;
    }
    device_erases_++;
    // The cells go blank at once; the 50 ms show in what the control register reads. The shadow
    // RAM keeps its words.
    store_->Erase(0, store_->size());
    erase_busy_until_ = (clock_ ? clock_->Peek() : 0) + kDeviceEraseNs;
}

void GbeJqFlash::WriteUpdateControl(u32 value)
{
    // Start must be set and finished clear in a write that finds finished still set: 0x80000000
    // over 0x20000000 starts an update, and writing it again does not, so no second check is
    // scheduled. Clearing finished in a separate, earlier write prevents the start.
    const bool start = (value & kUpdateStart) && !(value & kUpdateFinished) && (update_control_ & kUpdateFinished);
    update_control_ = value;
    if (!start)
        return;
    updates_started_++;
    if (peer_ == Peer::kSilent || !clock_)
        return;
    clock_->ScheduleAfter(kAuthenticationNs, [this] { Authenticate(); });
}

// The staged image in the free area, checked; accepted, it becomes the
// running firmware (JQ63: the secured module) through the pointer words.
void GbeJqFlash::Authenticate()
{
    // Read when the delay is over, so the pointer, the staged bytes and the peer setting are those
    // of that moment, not of the start.
    const u16 free_word = Word(kFreePointer);
    const u32 staged = Decode(free_word);
    const bool good =
        peer_ == Peer::kAccept && !PointerEmpty(free_word) && JqFirmwareModuleValid(store_->bytes(), staged, jq63_);
    // Finished is set either way: from 0x80000000, a refusal ends at 0x60000000 and a success at
    // 0x20000000.
    u32 result = (update_control_ & ~(kUpdateStart | kUpdateRefused)) | kUpdateFinished;
    if (!good) {
        update_control_ = result | kUpdateRefused;
        return;
    }
    GbeEeprom &eeprom = model_->eeprom();
    if (!jq63_) {
        eeprom.SetWord(kFirmwarePointer, free_word);
    } else {
        const bool rom = !PointerEmpty(Word(kOptionRomPointer));
        eeprom.SetWord(rom ? kOptionRomPointer : kSecuredPointer, free_word);
        // Without an option ROM, a free pointer of 0x807D (0x7D000) gives a firmware pointer of
        // 0x809D, the module's start plus 0x20000.
        eeprom.SetWord(kFirmwarePointer, JqSectorPointer(staged + (rom ? kJq63BackLarge : kJq63BackSmall)));
    }
    updates_accepted_++;
    update_control_ = result;
}

} // namespace zkt::sim
