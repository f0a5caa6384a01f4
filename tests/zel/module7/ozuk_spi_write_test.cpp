// Writing the 100-gigabit flash through the SPI controller: piece writes and
// their retries, sector erase and rewrite, the whole-image write on a blank
// flash with an image from the combo-image builder (erased pieces skipped,
// short images padded, the device's MAC addresses carried over when the
// flash holds an image), the PHY debug mode around a write in debug mode,
// and the shadow-RAM fix-ups of a blank flash: MAC addresses by index,
// immediate fields and the checksum, checked against a Python computation.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel_eeprom_calls.h"

namespace {

using zkt::sim::OzukSpiController;

constexpr u8 kBlankFlash = 7, kDebugNvm = 9;

std::vector<u32> g_spi_progress;
void SpiProgress(u32 percent)
{
    g_spi_progress.push_back(percent);
}

class OzukSpiWrite : public zkt::test::OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        g_spi_progress.clear();
    }
    OzukSpiController &spi(u8 device) { return Model(device).spi(); }
    std::vector<u8> &flash(u8 device) { return Model(device).firmware().nvm.image(); }
    size_t Started(u8 device, u32 operation)
    {
        size_t count = 0;
        for (const auto &started : spi(device).started())
            count += started.operation == operation;
        return count;
    }
    // The shadow-RAM checksum of the device's flash as the Python script
    // computes it, and the stored word.
    std::pair<u16, u16> PythonChecksum(u8 device)
    {
        const std::string path = scratch_.file("flash.bin");
        {
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char *>(flash(device).data()), 0x20000);
        }
        u32 words = 0;
        EXPECT_EQ(ZelGetEepromSize(handle_, &words), ZEL_SUCCESS);
        int status = -1;
        const std::string out = Python("sr_checksum.py", {path, std::to_string(words)}, &status);
        EXPECT_EQ(status, 0) << out;
        unsigned computed = 0, stored = 0;
        EXPECT_EQ(sscanf(out.c_str(), "%x %x", &computed, &stored), 2) << out;
        return {(u16)computed, (u16)stored};
    }
    u16 FlashWord(u8 device, u32 byte) { return (u16)(flash(device)[byte] | flash(device)[byte + 1] << 8); }
};

TEST_F(OzukSpiWrite, PiecesSectorsAndTheirRetries)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    OzukSpiController &controller = spi(kBlankFlash);
    std::vector<u8> data(4096);
    for (u32 i = 0; i < data.size(); i++)
        data[i] = (u8)(i * 13 + 1);
    // Sector 5: erased at 0x5000, then 64 pieces from 0x5000 to 0x5FC0.
    controller.ClearStarted();
    ASSERT_EQ(_ZelOzukSpiWriteFlashSector(handle_, 5, data.data(), 4096), ZEL_SUCCESS);
    const auto &started = controller.started();
    ASSERT_EQ(started.size(), 65u);
    EXPECT_EQ(started[0].operation, OzukSpiController::kErase);
    EXPECT_EQ(started[0].address, 0x5000u);
    for (u32 i = 0; i < 64; i++) {
        EXPECT_EQ(started[1 + i].operation, OzukSpiController::kWrite);
        EXPECT_EQ(started[1 + i].address, 0x5000u + 64 * i);
    }
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash(kBlankFlash).begin() + 0x5000));
    std::vector<u8> back(4096, 0);
    u32 size = 4096;
    ASSERT_EQ(_ZelOzukSpiReadFlashSector(handle_, 5, back.data(), &size), ZEL_SUCCESS);
    EXPECT_EQ(back, data);
    size = 4095;
    EXPECT_EQ(_ZelOzukSpiReadFlashSector(handle_, 5, back.data(), &size), 0xC86A2052u);
    EXPECT_EQ(_ZelOzukSpiWriteFlashSector(handle_, 5, data.data(), 4095), ZEL_INVALID_PARAMETER);

    // Pieces: 4 to 64 bytes, a multiple of 4, inside one 64-byte block.
    const u8 piece[68] = {1, 2, 3, 4};
    for (const auto &[offset, count] : std::vector<std::pair<u32, u32>>{{0x3C, 8}, {0x40, 68}, {0x44, 6}}) {
        const u32 before = controller.operations();
        EXPECT_EQ(_ZelOzukSpiWriteFlash(handle_, offset, piece, count), ZEL_INVALID_PARAMETER) << offset;
        EXPECT_EQ(controller.operations(), before) << "refused before the controller";
    }
    // An SPI error is retried up to four attempts; a size mismatch is not.
    struct Retry {
        const char *name;
        u32 failures, bits;
        STATUS_CODE write, erase;
        u32 write_attempts, erase_attempts;
    } retries[] = {
        {"three errors", 3, 0x80000000u, ZEL_SUCCESS, ZEL_SUCCESS, 4, 4},
        {"four errors", 4, 0x80000000u, 0xC86A2051u, 0xC86A2025u, 4, 4},
        {"a size mismatch", 1, 0x40000000u, 0xC86A2051u, ZEL_SUCCESS, 1, 1},
    };
    for (const Retry &r : retries) {
        SCOPED_TRACE(r.name);
        controller.FailNext(r.failures, r.bits);
        u32 before = controller.operations();
        EXPECT_EQ(_ZelOzukSpiWriteFlash(handle_, 0x6000, piece, 64), r.write);
        EXPECT_EQ(controller.operations() - before, r.write_attempts);
        controller.FailNext(r.failures, r.bits);
        before = controller.operations();
        EXPECT_EQ(_ZelOzukSpiEraseFlashSector(handle_, 6), r.erase);
        EXPECT_EQ(controller.operations() - before, r.erase_attempts);
        controller.FailNext(0, 0);
    }
    // A controller busy for a while is waited for; one stuck busy refuses.
    controller.SetBusyReads(5);
    EXPECT_EQ(_ZelOzukSpiWriteFlash(handle_, 0x6040, piece, 64), ZEL_SUCCESS);
    EXPECT_EQ(flash(kBlankFlash)[0x6040], 1);
    controller.SetBusyReads(0);
    controller.SetStuckBusy(true);
    EXPECT_EQ(_ZelOzukSpiWriteFlash(handle_, 0x6040, piece, 64), 0xC86A2051u);
    EXPECT_EQ(_ZelOzukSpiWriteFlash(handle_, 0x6040, piece, 64), 0xC86A2014u) << "busy before the start";
    EXPECT_EQ(_ZelOzukSpiEraseFlashSector(handle_, 6), 0xC86A2025u);
    controller.SetStuckBusy(false);
    Model(kBlankFlash).registers().Poke(OzukSpiController::kControl, 0);
    // A sector beyond the flash is refused.
    EXPECT_EQ(_ZelOzukSpiEraseFlashSector(handle_, 0x1000), ZEL_INVALID_PARAMETER);
}

// A write or erase is taken as done only from a controller it can read: a
// control that cannot be read starts nothing (the controller may be busy),
// a status that cannot be read after the operation is no clean end.
TEST_F(OzukSpiWrite, ARegisterItCannotReadFailsTheWriteOrErase)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    OzukSpiController &controller = spi(kBlankFlash);
    const u8 piece[64] = {1, 2, 3, 4};
    struct Row {
        const char *name;
        u32 reg, count;
        bool erase;
        STATUS_CODE status;
        u32 operations;
    } rows[] = {
        {"write, control", OzukSpiController::kControl, zkt::sim::Faults::kEvery, false, 0xC86A2014u, 0},
        {"write, status", OzukSpiController::kStatus, 1, false, 0xC86A2051u, 1},
        {"erase, control", OzukSpiController::kControl, zkt::sim::Faults::kEvery, true, 0xC86A2025u, 0},
        {"erase, status", OzukSpiController::kStatus, 1, true, 0xC86A2025u, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Model(kBlankFlash).injected_faults().FailRegisters(0, row.reg, row.reg, zkt::sim::Faults::Access::Read,
                                                           row.count);
        const u32 before = controller.operations();
        const STATUS_CODE status =
            row.erase ? _ZelOzukSpiEraseFlashSector(handle_, 7) : _ZelOzukSpiWriteFlash(handle_, 0x7000, piece, 64);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(controller.operations() - before, row.operations);
        Model(kBlankFlash).injected_faults().Clear();
    }
}

// A sector beyond the flash is refused by the erase, the rewrite and the
// read, also one whose byte offset would pass 32 bits and wrap onto a
// sector at the start of the flash (0x100005 onto sector 5): nothing is
// erased or written there and nothing is read from it.
TEST_F(OzukSpiWrite, SectorsBeyondTheFlashAreRefused)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    std::vector<u8> &chip = flash(kBlankFlash);
    std::fill(chip.begin() + 0x5000, chip.begin() + 0x6000, 0x11);
    const std::vector<u8> data(4096, 0x22);
    std::vector<u8> back(4096, 0);
    for (u32 sector : {0x1000u, 0x100005u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(sector);
        spi(kBlankFlash).ClearStarted();
        EXPECT_EQ(_ZelOzukSpiEraseFlashSector(handle_, sector), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(_ZelOzukSpiWriteFlashSector(handle_, sector, data.data(), 4096), ZEL_INVALID_PARAMETER);
        u32 size = 4096;
        EXPECT_NE(_ZelOzukSpiReadFlashSector(handle_, sector, back.data(), &size), ZEL_SUCCESS);
        EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kErase) + Started(kBlankFlash, OzukSpiController::kWrite), 0u);
        EXPECT_TRUE(std::all_of(chip.begin() + 0x5000, chip.begin() + 0x6000, [](u8 b) { return b == 0x11; }));
    }
}

// An image larger than the flash is refused before the flash is erased: its
// pieces past the end have no place there, and a flash erased for an image
// that cannot be written whole would be left empty.
TEST_F(OzukSpiWrite, AnImageLargerThanTheFlashIsRefusedBeforeTheErase)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    adapter().Flash.FlashSize = 0x20000; // a 128 KiB flash
    const std::vector<u8> before = flash(kBlankFlash);
    std::vector<u8> image(0x20040, 0x5A);
    spi(kBlankFlash).ClearStarted();
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x2, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kErase) + Started(kBlankFlash, OzukSpiController::kWrite), 0u);
    EXPECT_TRUE(flash(kBlankFlash) == before);
}

TEST_F(OzukSpiWrite, WholeImageOnABlankFlash)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    EXPECT_STREQ(_ZelOzukFilledName(&adapter(), 156), "_ZelOzukSpiWriteFlashImageEx");
    EXPECT_STREQ(_ZelOzukFilledName(&adapter(), 161), "_ZelOzukSpiWriteFlashImageEx");
    std::vector<u8> &chip = flash(kBlankFlash);
    std::fill(chip.begin(), chip.end(), 0xFF);
    const std::vector<u8> image = ComboImage({"size=0x200000"});
    ASSERT_EQ(image.size(), 0x200000u);
    std::vector<u8> written = image;
    spi(kBlankFlash).ClearStarted();
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, written.data(), (u32)written.size(), 0, SpiProgress), ZEL_SUCCESS);
    EXPECT_EQ(written, image) << "an erased flash keeps no MAC addresses";
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip.begin()));
    EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kErase), 4096u) << "the whole flash erased first";
    ASSERT_FALSE(g_spi_progress.empty());
    EXPECT_EQ(g_spi_progress.front(), 0u);
    EXPECT_EQ(g_spi_progress.back(), 100u);

    // The shadow-RAM checksum over SPI agrees with Python's, and the update
    // stores it in the valid bank.
    auto [computed, stored] = PythonChecksum(kBlankFlash);
    u16 checksum = 0;
    ASSERT_EQ(_ZelOzukSpiCalculateChecksum(handle_, &checksum), ZEL_SUCCESS);
    EXPECT_EQ(checksum, computed);
    EXPECT_EQ(checksum, stored) << "the builder's checksum";
    chip[0x300] ^= 0x21; // a word the checksum counts
    std::tie(computed, stored) = PythonChecksum(kBlankFlash);
    ASSERT_NE(computed, stored);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(FlashWord(kBlankFlash, 0x7E), computed);

    // A MAC address written by index lands in its sector and reads back.
    const u8 mac[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    u8 back[6] = {};
    u32 word_offset = 0;
    ASSERT_EQ(_ZelOzukGetMacAddressOffset(handle_, 4, 3, &word_offset, nullptr, nullptr, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 4, mac, 3), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(mac, mac + 6, chip.begin() + 2 * word_offset));
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 4, back, 3), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(mac, mac + 6, back));
    // Kind 5 keeps its last byte first, as the firmware stores it.
    ASSERT_EQ(_ZelOzukGetMacAddressOffset(handle_, 5, 0, &word_offset, nullptr, nullptr, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 5, mac, 0), ZEL_SUCCESS);
    EXPECT_EQ(FlashWord(kBlankFlash, 2 * word_offset), 0x2211);
    EXPECT_EQ(FlashWord(kBlankFlash, 2 * word_offset + 2), 0x4433);
    EXPECT_EQ(FlashWord(kBlankFlash, 2 * word_offset + 4), 0x6655);
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 5, back, 0), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(mac, mac + 6, back));
    EXPECT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 1, mac, 0), ZEL_INVALID_PARAMETER);
}

// The open of a blank flash takes the light path, which leaves the shared
// code's shadow-RAM size at 0; a checksum over no words would be 0xBABA
// whatever the flash holds, so the size comes from the flash status read
// at open.
TEST_F(OzukSpiWrite, BlankFlashChecksumCoversTheShadowRam)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    u32 words = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &words), ZEL_SUCCESS);
    EXPECT_EQ(words, Model(kBlankFlash).firmware().nvm.shadow_ram_words());
    u16 checksum = 0;
    ASSERT_EQ(_ZelOzukSpiCalculateChecksum(handle_, &checksum), ZEL_SUCCESS);
    EXPECT_EQ(checksum, Model(kBlankFlash).firmware().nvm.Checksum());
    EXPECT_NE(checksum, 0xBABA);
}

TEST_F(OzukSpiWrite, ChecksumOnBankOneAndCorruptPointers)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    std::vector<u8> &chip = flash(kBlankFlash);
    const std::vector<u8> image = ComboImage({"size=0x20000", "bank=1"});
    std::copy(image.begin(), image.end(), chip.begin());
    chip[0x10300] ^= 0x10;
    const auto [computed, stored] = PythonChecksum(kBlankFlash);
    ASSERT_NE(computed, stored);
    const u16 bank0_word = FlashWord(kBlankFlash, 0x7E);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(FlashWord(kBlankFlash, 0x1007E), computed) << "the checksum lands in bank 1";
    EXPECT_EQ(FlashWord(kBlankFlash, 0x7E), bank0_word);
    // A VPD or ALT auto-load area that does not fit the shadow RAM.
    for (u32 pointer_byte : {0x1005Eu, 0x1007Cu}) {
        const u16 kept = FlashWord(kBlankFlash, pointer_byte);
        chip[pointer_byte] = chip[pointer_byte + 1] = 0xFF;
        u16 checksum = 0;
        EXPECT_EQ(_ZelOzukSpiCalculateChecksum(handle_, &checksum), 0xC86A2038u) << std::hex << pointer_byte;
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), 0xC86A2038u);
        chip[pointer_byte] = (u8)kept;
        chip[pointer_byte + 1] = (u8)(kept >> 8);
    }
}

// A MAC address's offset is a shadow-RAM word: with bank 1 valid the address
// is written there, where it is read back from, and bank 0 keeps its bytes.
TEST_F(OzukSpiWrite, MacAddressByIndexLandsInTheValidBank)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    std::vector<u8> &chip = flash(kBlankFlash);
    const std::vector<u8> image = ComboImage({"size=0x20000", "bank=1"});
    std::copy(image.begin(), image.end(), chip.begin());
    const std::vector<u8> bank0(chip.begin(), chip.begin() + 0x10000);
    const u8 mac[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    u32 word_offset = 0;
    ASSERT_EQ(_ZelOzukGetMacAddressOffset(handle_, 4, 3, &word_offset, nullptr, nullptr, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 4, mac, 3), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(mac, mac + 6, chip.begin() + 0x10000 + 2 * word_offset));
    EXPECT_TRUE(std::equal(bank0.begin(), bank0.end(), chip.begin())) << "bank 0 untouched";
    u8 back[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 4, back, 3), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(mac, mac + 6, back));
}

TEST_F(OzukSpiWrite, ErasedPiecesPaddingAndKeptMacAddresses)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    std::vector<u8> &chip = flash(kBlankFlash);
    // All 0xFF: no piece written, yet progress 0 and 100.
    std::vector<u8> erased(0x2000, 0xFF);
    spi(kBlankFlash).ClearStarted();
    ASSERT_EQ(ZelWriteFlashImageEx(handle_, erased.data(), (u32)erased.size(), 0x3, SpiProgress), ZEL_SUCCESS);
    EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kWrite), 0u);
    EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kErase), 0u) << "flag 0x1: already erased";
    EXPECT_EQ(g_spi_progress, (std::vector<u32>{0, 100}));
    // An image of 100 bytes: the last piece padded with 0xFF, nothing read
    // past the image.
    std::fill(chip.begin(), chip.begin() + 0x1000, 0xFF);
    std::vector<u8> short_image(100, 0x11);
    ASSERT_EQ(ZelWriteFlashImageEx(handle_, short_image.data(), 100, 0x3, nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(std::all_of(chip.begin(), chip.begin() + 100, [](u8 b) { return b == 0x11; }));
    EXPECT_TRUE(std::all_of(chip.begin() + 100, chip.begin() + 128, [](u8 b) { return b == 0xFF; }));

    // A flash that holds an image: the device's addresses go into the new
    // image, whose preserved-field checksum is made right again.
    const std::vector<u8> first = ComboImage({"size=0x40000", "seed=1"});
    std::copy(first.begin(), first.end(), chip.begin());
    u8 device_mac[6] = {}, image_mac[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 4, device_mac, 2), ZEL_SUCCESS);
    const std::vector<u8> second = ComboImage({"size=0x40000", "seed=9"});
    struct Row {
        u32 flags;
        bool kept;
    } rows[] = {{0, true}, {0x2, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.flags);
        std::copy(first.begin(), first.end(), chip.begin());
        std::vector<u8> image = second;
        ASSERT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), row.flags, nullptr), ZEL_SUCCESS);
        ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 4, image_mac, 2), ZEL_SUCCESS);
        EXPECT_EQ(std::equal(device_mac, device_mac + 6, image_mac), row.kept);
        EXPECT_EQ(image != second, row.kept) << "the caller's image carries the kept addresses";
        // The PFA checksum TLV (0x3F) holds 0xBABA minus the other PFA words.
        u16 checksum_at = 0, length = 0;
        u16 *words = reinterpret_cast<u16 *>(chip.data());
        ASSERT_EQ(_ZelOzukGetTlvOffset(handle_, 0x3F, words, 0x8000, &checksum_at), ZEL_SUCCESS);
        const u16 pfa = words[0x40];
        length = words[pfa];
        u16 sum = 0;
        for (u32 i = 0; i < length; i++)
            sum = (u16)(sum + (pfa + i == checksum_at ? 0 : words[pfa + i]));
        EXPECT_EQ(words[checksum_at], (u16)(0xBABA - sum));
    }
}

// The first flash bytes tell whether the flash holds an image whose MAC
// addresses the new image keeps. When they cannot be read the write ends
// with that read's status before the erase: taken for an erased flash, the
// image's own addresses would go over the device's while the write answered
// success.
TEST_F(OzukSpiWrite, UnreadableFirstBytesStopTheWriteBeforeTheErase)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    std::vector<u8> &chip = flash(kBlankFlash);
    const std::vector<u8> first = ComboImage({"size=0x40000", "seed=1"});
    std::copy(first.begin(), first.end(), chip.begin());
    const std::vector<u8> before = chip;
    std::vector<u8> image = ComboImage({"size=0x40000", "seed=9"});
    const std::vector<u8> given = image;
    // A byte read gives up after four attempts.
    spi(kBlankFlash).FailNext(4, 0x80000000u);
    u8 byte = 0;
    const STATUS_CODE failed = ZelReadFlash8(handle_, 0, &byte);
    ASSERT_NE(failed, ZEL_SUCCESS);
    spi(kBlankFlash).ClearStarted();
    spi(kBlankFlash).FailNext(40, 0x80000000u);
    EXPECT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr), failed);
    spi(kBlankFlash).FailNext(0, 0);
    EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kErase), 0u);
    EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kWrite), 0u);
    EXPECT_TRUE(chip == before) << "the device's flash as it was";
    EXPECT_TRUE(image == given);
}

// A whole-image write whose erase or first piece the controller fails four
// times ends there with that step's status and its line: a failed erase
// writes nothing, a failed piece writes no later piece. Flag 0x2 (no
// addresses kept) makes the failing reads of the first bytes harmless: ten
// reads of four attempts each go first.
TEST_F(OzukSpiWrite, AWholeImageWriteEndsAtItsFailingStep)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    std::vector<u8> image = ComboImage({"size=0x40000", "seed=3"});
    const struct {
        const char *line;
        u32 flags;
        STATUS_CODE status;
        size_t erases, writes;
    } cases[] = {
        {"ERROR: Flash erase failed", 0x2, 0xC86A2025u, 4, 0},
        {"ERROR: Flash write failed on offset 0x0 (Status: 0xC86A2051)", 0x2 | 0x1, 0xC86A2051u, 0, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        spi(kBlankFlash).ClearStarted();
        spi(kBlankFlash).FailNext(10 * 4 + 4, 0x80000000u);
        const std::string out = DebugOutput(0x80000, [&] {
            EXPECT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), c.flags, nullptr), c.status);
        });
        spi(kBlankFlash).FailNext(0, 0);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kErase), c.erases);
        EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kWrite), c.writes);
    }
}

TEST_F(OzukSpiWrite, MacAcrossASectorBoundaryAndImmediateFields)
{
    ASSERT_EQ(Open(kBlankFlash, 0x60000000), ZEL_SUCCESS);
    std::vector<u8> &chip = flash(kBlankFlash);
    const std::vector<u8> image = ComboImage({"size=0x20000"});
    std::copy(image.begin(), image.end(), chip.begin());
    u16 *words = reinterpret_cast<u16 *>(chip.data());
    // Move the PFA so that the first kind-2 entry (TLV 0x110, after the 86
    // words of TLV 0x10F) covers words 0x7FE-0x800: bytes 0xFFC-0x1001.
    const u16 from = words[0x40], length = words[from], to = 0x7FE - 89;
    std::vector<u16> pfa(words + from, words + from + length);
    std::copy(pfa.begin(), pfa.end(), words + to);
    words[0x40] = to;
    u32 offset = 0;
    ASSERT_EQ(_ZelOzukGetMacAddressOffset(handle_, 2, 0, &offset, nullptr, nullptr, 0), ZEL_SUCCESS);
    ASSERT_EQ(offset, 0x7FEu);
    const u8 mac[6] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    const std::vector<u8> before(chip.begin(), chip.begin() + 0x2000);
    spi(kBlankFlash).ClearStarted();
    ASSERT_EQ(_ZelOzukSpiWriteMacAddressByIndex(handle_, 2, mac, 0), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(mac, mac + 6, chip.begin() + 0xFFC));
    // The first sector is written back before the second is erased.
    std::vector<u32> erases;
    for (const auto &started : spi(kBlankFlash).started()) {
        if (started.operation == OzukSpiController::kErase)
            erases.push_back(started.address);
    }
    EXPECT_EQ(erases, (std::vector<u32>{0x0000, 0x1000}));
    EXPECT_TRUE(std::equal(before.begin() + 0x1002, before.end(), chip.begin() + 0x1002))
        << "the rest of the second sector kept";

    // Immediate fields: IDs and values in pairs after the length word.
    const u32 module = words[0x4E];
    ASSERT_EQ(_ZelOzukSpiWriteImmediateField(handle_, 0x70, 0xBEEF), ZEL_SUCCESS);
    EXPECT_EQ(words[module + 6], 0xBEEF);
    EXPECT_EQ(words[module + 2], 0x0101) << "the other fields kept";
    // A pointer with bit 15 counts 4096 words, as the shadow-RAM writer
    // reads it: 0x8001 is the module at word 0x1000.
    std::copy(words + module, words + module + words[module] + 1, words + 0x1000);
    words[0x4E] = 0x8001;
    ASSERT_EQ(_ZelOzukSpiWriteImmediateField(handle_, 0x70, 0xCAFE), ZEL_SUCCESS);
    EXPECT_EQ(words[0x1000 + 6], 0xCAFE);
    EXPECT_EQ(words[module + 6], 0xBEEF) << "the module the word pointer named is left";
    words[0x4E] = (u16)module;
    spi(kBlankFlash).ClearStarted();
    EXPECT_EQ(_ZelOzukSpiWriteImmediateField(handle_, 0x99, 1), 0xC86A0007u);
    EXPECT_EQ(Started(kBlankFlash, OzukSpiController::kWrite), 0u) << "nothing written for an unknown field";
    words[0x4E] = 0xFFFF;
    EXPECT_EQ(_ZelOzukSpiWriteImmediateField(handle_, 0x70, 1), 0xC86A0007u);
}

// The PHY debug mode goes to this function's port: a port register that
// cannot be read sent it to port 0's PHY. Nothing is sent and the read's
// failure is the answer.
TEST_F(OzukSpiWrite, ThePhyDebugModeGoesToNoPortItCannotRead)
{
    ASSERT_EQ(Open(kDebugNvm, 0x70000000), ZEL_SUCCESS);
    const u32 port_reg = 0x1D2400u + 4u * block().Hw.pf_index;
    Model(kDebugNvm).registers().Poke(port_reg, 2);
    Model(kDebugNvm).firmware().ClearCommands();
    Model(kDebugNvm).injected_faults().FailRegisters(0, port_reg, port_reg, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(_ZelOzukSetPhyDebugMode(handle_, 1, 1), ZEL_OS_IO_FAILURE);
    EXPECT_TRUE(SentTo(kDebugNvm, 0x0622).empty());
    ASSERT_EQ(_ZelOzukSetPhyDebugMode(handle_, 1, 1), ZEL_SUCCESS);
    const auto modes = SentTo(kDebugNvm, 0x0622);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0][16], 2) << "this function's port";
    ASSERT_EQ(_ZelOzukSetPhyDebugMode(handle_, 0, 0), ZEL_SUCCESS);
}

TEST_F(OzukSpiWrite, DebugModeKeepsTheFirmwareOffTheFlash)
{
    ASSERT_EQ(Open(kDebugNvm, 0x70000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), 1u);
    u32 running = 1;
    ASSERT_EQ(ZelGetFirmwareStatus(handle_, &running), ZEL_SUCCESS);
    ASSERT_EQ(running, 0u);
    Model(kDebugNvm).firmware().ClearCommands();
    std::vector<u8> image(256, 0x5A);
    ASSERT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0x3, nullptr), ZEL_SUCCESS);
    const auto modes = SentTo(kDebugNvm, 0x0622);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0][19], 0x30) << "full debug mode during the write";
    EXPECT_EQ(modes[1][19], 0x00) << "and off afterwards";
    EXPECT_TRUE(std::all_of(flash(kDebugNvm).begin(), flash(kDebugNvm).begin() + 256, [](u8 b) { return b == 0x5A; }));
}

} // namespace
