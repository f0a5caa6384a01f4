// The 40-gigabit flash through its window in BAR 0: the open maps it (and
// on the first MAC generation narrows a window larger than the part), reads
// and the whole flash go through it, the busy test stops them, and the
// public module update works once the flash is mapped.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_blank_flash.h"
#include "zel/adapters/module5/ulvo_eeprom.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;
using zkt::sim::BrenmoorModel;

constexpr INIT_FLAGS kNvmOpen = 0x60000000;

class FlashWindowTest : public BrenmoorTest {
protected:
    std::vector<u16> &words() { return firmware().nvm.words; }
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
    std::string WriteImage() { return WriteRandomImage(71, &bytes_); }
    std::vector<u8> bytes_;
};

TEST_F(FlashWindowTest, WholeFlashAndSingleReadsThroughTheWindow)
{
    // Bit 3 exposes the flash; code 6 is a 4 MiB window from 4 MiB.
    Build("flash-size 4M\nflash-bar 0x188\nnvm-image " + WriteImage(), kSecondGeneration);
    const std::string text = DebugOutput(0x80200, [&] { ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS); });
    EXPECT_NE(text.find("Flash was mapped.\n"), std::string::npos) << text;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    EXPECT_EQ(adapter->Flash.FlashSize, 0x400000u);
    EXPECT_EQ(adapter->Functions.Slot[ZEL_SLOT_ReadFlash32], (ZEL_SLOT_FUNCTION)_ZelUlvoMemReadFlash32);

    std::vector<u8> flash(0x400000);
    u32 length = 0x400000;
    std::vector<u32> percents;
    static std::vector<u32> *seen;
    seen = &percents;
    const u64 commands = pf_queue().log().size() + tools().log().size();
    ASSERT_EQ(ZelReadFlashImage(handle_, flash.data(), &length, [](u32 percent) { seen->push_back(percent); }),
              ZEL_SUCCESS);
    EXPECT_EQ(pf_queue().log().size() + tools().log().size(), commands) << "no firmware command for a window read";
    EXPECT_TRUE(flash == bytes_) << "the whole flash as the image file holds it";
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0u);
    EXPECT_EQ(percents.back(), 99u) << "the last step at 4190000 of 4194304 bytes";
    u32 short_length = 16;
    EXPECT_EQ(ZelReadFlashImage(handle_, flash.data(), &short_length, nullptr), 0xC86A0002u);
    EXPECT_EQ(short_length, 0x400000u);

    struct Case {
        u32 offset;
        u32 width;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {0x3FFFFF, 1, ZEL_SUCCESS},           {0x3FFFFE, 2, ZEL_SUCCESS},           {0x3FFFFC, 4, ZEL_SUCCESS},
        {0x400000, 1, ZEL_INVALID_PARAMETER}, {0x3FFFFE, 4, ZEL_INVALID_PARAMETER},
    };
    for (const Case &c : cases) {
        u32 value = 0;
        STATUS_CODE status = 0;
        if (c.width == 1) {
            u8 byte = 0;
            status = ZelReadFlash8(handle_, c.offset, &byte);
            value = byte;
        } else if (c.width == 2) {
            u16 word = 0;
            status = ZelReadFlash16(handle_, c.offset, &word);
            value = word;
        } else {
            status = ZelReadFlash32(handle_, c.offset, &value);
        }
        EXPECT_EQ(status, c.status) << std::hex << c.offset << " width " << c.width;
        for (u32 i = 0; status == ZEL_SUCCESS && i < c.width; i++) {
            EXPECT_EQ((u8)(value >> (8 * i)), bytes_[c.offset + i]) << std::hex << c.offset;
        }
    }
}

TEST_F(FlashWindowTest, BusyFlashStopsWindowReadsAfterHalfASecond)
{
    // The first generation watches the access register, busy only while
    // busy, request and grant are all set; later ones the SPI controller.
    struct Case {
        u16 device;
        u32 reg;
        u32 almost, busy;
    };
    const Case cases[] = {{kFirstGeneration, BrenmoorModel::kFla, 0x40000010u, 0x40000030u},
                          {kSecondGeneration, 0xB7020, 0x40000000u, 0x80000000u}};
    for (const Case &c : cases) {
        Build("flash-size 4M\nflash-bar 0x188", c.device);
        ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
        const u32 idle = model().registers().Peek(c.reg);
        model().registers().Poke(c.reg, idle | c.almost);
        EXPECT_EQ(_ZelUlvoIsFlashBusy(handle_, 0, 0), 0) << std::hex << c.device;
        model().registers().Poke(c.reg, idle | c.busy);
        const u64 before = clock().Peek();
        EXPECT_EQ(_ZelUlvoIsFlashBusy(handle_, 0, 0), 1) << std::hex << c.device;
        const u64 waited = clock().Peek() - before;
        EXPECT_GE(waited, 500000000ull) << "fifty pauses of 10 ms";
        EXPECT_LT(waited, 510000000ull);
        u8 byte = 0;
        const std::string text =
            DebugOutput(0x80000, [&] { EXPECT_EQ(ZelReadFlash8(handle_, 0, &byte), 0xC86A2052u); });
        EXPECT_NE(text.find("FLASH mem-mapped read failed - it seems the FLASH is busy.\n"), std::string::npos);
        std::vector<u8> flash(0x400000);
        u32 length = 0x400000;
        EXPECT_EQ(ZelReadFlashImage(handle_, flash.data(), &length, nullptr), 0xC86A2052u);
        model().registers().Poke(c.reg, idle);
        EXPECT_EQ(ZelReadFlash8(handle_, 0, &byte), ZEL_SUCCESS);
    }
}

TEST_F(FlashWindowTest, FirstGenerationNarrowsAnEightMegabyteWindowToThePart)
{
    // An 8 MiB window (code 7, from 8 MiB) over a 4 MiB part.
    Build("flash-size 4M\nflash-bar 0x1C8\nnvm-image " + WriteImage(), kFirstGeneration);
    const std::string text = DebugOutput(0x80200, [&] { ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS); });
    EXPECT_NE(text.find("Physical Flash size (0x00400000) is smaller than BAR "
                        "Flash size (0x00800000)."),
              std::string::npos)
        << text;
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kFlashBar), 0x188u) << "bits 8-6 rewritten to 6";
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    EXPECT_EQ(adapter->Flash.FlashPhysicalAddress - adapter->RegisterBasePhysical, 0x400000u);
    EXPECT_EQ(adapter->Flash.FlashSize, 0x400000u);
    u32 dword = 0;
    ASSERT_EQ(ZelReadFlash32(handle_, 0x123454, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, (u32)bytes_[0x123454] | (u32)bytes_[0x123455] << 8 | (u32)bytes_[0x123456] << 16 |
                         (u32)bytes_[0x123457] << 24);
}

// An open that reaches the registers through the configuration window has
// no register mapping and so no register-set address; the flash window lies
// in the register BAR all the same. Reckoned from the missing address it was
// placed at 4 MiB of host memory, and the open mapped that as the flash.
// Also where the first generation narrows the window and reckons it again.
TEST_F(FlashWindowTest, AConfigurationWindowOpenKeepsTheFlashWindowInTheBar)
{
    const std::string image = WriteImage();
    const struct {
        const char *name;
        u16 device;
        const char *bar;
    } rows[] = {{"second generation", kSecondGeneration, "0x188"}, {"narrowed", kFirstGeneration, "0x1C8"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Build(std::string("flash-size 4M\nflash-bar ") + row.bar + "\nnvm-image " + image, row.device);
        ASSERT_EQ(Reopen(kNvmOpen | ULVO_FLAG_PCI_WINDOW), ZEL_SUCCESS);
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
        ASSERT_EQ(adapter->RegisterBasePhysical, 0u);
        EXPECT_EQ(adapter->Flash.FlashPhysicalAddress, sim_->Function("01:00.0")->BarAddress(0) + 0x400000);
        u32 dword = 0;
        ASSERT_EQ(ZelReadFlash32(handle_, 0x123454, &dword), ZEL_SUCCESS);
        EXPECT_EQ(dword, (u32)bytes_[0x123454] | (u32)bytes_[0x123455] << 8 | (u32)bytes_[0x123456] << 16 |
                             (u32)bytes_[0x123457] << 24);
    }
}

// The open finds the flash's address, its window size and (on the first
// generation) narrows the window from the BAR configuration register. A
// read of it that failed was taken as zeros: the flash taken as hidden,
// its size as a 64 KB window, and the narrowing wrote the register over
// its other bits, all answering success. Each failed read fails the open
// and leaves the register as it was.
TEST_F(FlashWindowTest, AnUnreadableBarConfigurationFailsTheFlashOpen)
{
    const std::string image = WriteImage();
    const struct {
        const char *name;
        u32 skip; // reads of the register let through first
    } rows[] = {{"the flash address", 0}, {"the window size", 1}, {"the narrowing", 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Build("flash-size 4M\nflash-bar 0x1C8\nnvm-image " + image, kFirstGeneration);
        model().injected_faults().FailRegisters(0, BrenmoorModel::kFlashBar, BrenmoorModel::kFlashBar,
                                                zkt::sim::Faults::Access::Read, 1, row.skip);
        const std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { EXPECT_NE(Reopen(kNvmOpen), ZEL_SUCCESS); });
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, BrenmoorModel::kFlashBar), 0u);
        EXPECT_NE(text.find("ERROR: Flash init/mapping failed.\n"), std::string::npos) << text;
        EXPECT_EQ(model().registers().Peek(BrenmoorModel::kFlashBar), 0x1C8u);
        EXPECT_EQ(handle_, nullptr);
    }
}

TEST_F(FlashWindowTest, PublicModuleUpdateOnceTheFlashIsMapped)
{
    Build("flash-size 4M\nflash-bar 0x188\nnvm-image " + WriteImage(), kSecondGeneration);
    ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    std::vector<u8> module(0x138000);
    for (u32 i = 0; i < module.size(); i++)
        module[i] = (u8)(i * 13 + 5);
    const u8 version[4] = {0x08, 0x00, 0x02, 0x00}; // firmware 8.2
    std::copy(version, version + 4, module.begin() + 968);
    const u32 references = hw_->tools_aq_refcount;
    ASSERT_EQ(ZelUpdateFlashModule(handle_, 20, module.data(), (u32)module.size()), ZEL_SUCCESS);
    EXPECT_EQ(firmware().fw_major, 8);
    EXPECT_EQ(firmware().fw_minor, 2);
    EXPECT_EQ(hw_->tools_aq_refcount, references);
    // The new module reads back through the window.
    for (u32 i : {0u, 968u, 0x137FFCu}) {
        u32 dword = 0;
        ASSERT_EQ(ZelReadFlash32(handle_, 0x20000 + i, &dword), ZEL_SUCCESS);
        EXPECT_EQ((u8)dword, module[i]) << i;
    }
}

TEST_F(FlashWindowTest, BlankDeviceReadsItsShadowRamFromTheValidBank)
{
    Build("flash-size 4M\nflash-bar 0x188\nnvm-blank yes\nnvm-image " + WriteImage(), kFirstGeneration);
    std::vector<u16> &flash = words();
    ASSERT_EQ(Reopen(kNvmOpen), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), 1u);
    // Bank control words: first valid, second valid, both, neither.
    struct Case {
        u16 first, second;
        STATUS_CODE status;
        u32 bank;
    };
    const Case cases[] = {{0x0040, 0xFFFF, ZEL_SUCCESS, 0},
                          {0xFFFF, 0x0040, ZEL_SUCCESS, 0x10000},
                          {0x0040, 0x0040, 0xC86A200Fu, 0},
                          {0x0000, 0x00C0, 0xC86A200Fu, 0}};
    for (const Case &c : cases) {
        flash[0] = c.first;
        flash[0x8000] = c.second;
        u32 bank = 99;
        EXPECT_EQ(_ZelUlvoBlankFlashGetShadowRamPointer(handle_, &bank), c.status) << std::hex << c.first;
        u16 value = 0;
        EXPECT_EQ(_ZelUlvoReadWord(handle_, 24, &value, nullptr, 0), c.status);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(bank, c.bank);
            EXPECT_EQ(value, flash[c.bank / 2 + 24]);
        }
    }
    // The raw checksum of the second bank leaves out word 63 and both windows.
    flash[0] = 0xFFFF;
    flash[0x8000] = 0x0040;
    flash[0x8000 + 47] = 0x0100;
    flash[0x8000 + 62] = 0x0300;
    std::vector<u16> bank(flash.begin() + 0x8000, flash.begin() + 0x10000);
    u16 checksum = 0;
    ASSERT_EQ(_ZelUlvoBlankFlashCalculateChecksum(handle_, &checksum), ZEL_SUCCESS);
    EXPECT_EQ(checksum, zkt::sim::BrenmoorNvm::Checksum(bank, 0x8000));
    // A sector pointer names its sector, a word pointer a place in the bank.
    u32 offset = 0;
    flash[0x8000 + 11] = 0x8012;
    ASSERT_EQ(_ZelUlvoBlankFlashGetSectionPointer(handle_, 26, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x12000u);
    flash[0x8000 + 11] = 0x0100;
    ASSERT_EQ(_ZelUlvoBlankFlashGetSectionPointer(handle_, 26, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x10200u);
    EXPECT_EQ(_ZelUlvoBlankFlashGetSectionPointer(handle_, 34, &offset), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
