// The switch host interface's SPI flash controller, ownership and
// identification against the simulated PEP's controller and chips.
#include "pn40r_test_support.h"

#include <algorithm>
#include <fstream>

#include "../debug_capture_support.h"
#include "../zel_test_support.h"
#include "sim/blocks/model_log.h"

#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::Pn40rFlash;

class Pn40rFlashTest : public Pn40rHostTest {
protected:
    void SetUp() override {}
    void Start(const std::string &pf_settings = "") { StartHostFromText(Pn40rDefaultTopology(pf_settings)); }
    Pn40rFlash &Flash() { return Model(kPf).flash(); }
    ZEL_FLASH_INFORMATION Information()
    {
        ZEL_FLASH_INFORMATION copy = {};
        u8 bytes[ZEL_FLASH_INFORMATION_SIZE] = {};
        ZelGetFlashInfoStructure(Open(kPf), bytes);
        memcpy(&copy, bytes, sizeof(copy));
        return copy;
    }
    bool SentHeader(u32 header, u32 control_bits) const
    {
        const auto &all = const_cast<Pn40rFlashTest *>(this)->Flash().transactions();
        return std::any_of(all.begin(), all.end(), [&](const Pn40rFlash::Transaction &t) {
            return t.header == header && (t.control & 0x1FF800u) == control_bits;
        });
    }
    u64 Now() const { return sim_->clock.Peek(); }
};

// The chip is identified from its JEDEC ID: the size from the ID's capacity
// byte or the paged parts' density code, the page size from the status of
// the paged parts and 256 for the 0x20 and 0xEF makers. The flash size is
// the 1 MB window, or the chip where it is smaller: with the window on a
// 512 KB part, writes past 512 KB would land on the start of the part.
TEST_F(Pn40rFlashTest, IdentificationFillsTheFlashInformation)
{
    struct Case {
        const char *settings;
        u16 id;
        u32 chip_size;
        u32 page_size;
        u32 flash_size;
    } cases[] = {
        {"", 0xEF40, 0x400000, 256, 0x100000},
        {"  setting flash-chip 1f4401\n", 0x1F44, 0x80000, 512, 0x80000},
        {"  setting flash-chip 1f4401\n  setting flash-page-size 528\n", 0x1F44, 0x80000, 528, 0x80000},
        {"  setting flash-chip 1f2701\n", 0x1F27, 0x400000, 528, 0x100000},
        {"  setting flash-chip 1f2701\n  setting flash-page-size 512\n", 0x1F27, 0x400000, 512, 0x100000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Start(c.settings);
        u16 id = 0;
        EXPECT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
        EXPECT_EQ(id, c.id);
        const ZEL_FLASH_INFORMATION information = Information();
        EXPECT_EQ(information.FlashChipSize, c.chip_size);
        EXPECT_EQ(information.ChipInformation.FlashSize, c.chip_size);
        EXPECT_EQ(information.ChipInformation.FlashId, c.id);
        EXPECT_EQ(information.ChipInformation.SectorSize, c.page_size);
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashSize(Open(kPf), &size), ZEL_SUCCESS);
        EXPECT_EQ(size, c.flash_size);
        // Identification leaves the controller disabled, the chip deselected
        // and the flash free.
        u32 control = 0, lock = 0;
        ASSERT_TRUE(Flash().Read(Pn40rFlash::kControl, &control));
        ASSERT_TRUE(Flash().Read(Pn40rFlash::kLock, &lock));
        EXPECT_EQ(control & 0x400u, 0u);
        EXPECT_EQ(lock & 1u, 0u);
        EXPECT_TRUE(Flash().transactions().back().ended);
        TearDown();
    }
}

// The JEDEC read is a one-byte header with four data bytes at speed 0; the
// received word holds the maker in bits 31-24.
// The flash keeps its most recent transactions and register accesses: an
// agent reading it for days used to grow with every read.
TEST_F(Pn40rFlashTest, HistoryKeepsItsMostRecentEntries)
{
    Start();
    const ADAPTER_HANDLE handle = Open(kPf);
    const size_t reads = zkt::sim::kModelCommandLogEntries + 10;
    u8 byte = 0;
    for (size_t i = 0; i < reads; i++)
        ASSERT_EQ(ZelReadFlash8(handle, 0x40, &byte), ZEL_SUCCESS);
    EXPECT_GE(Flash().transaction_count(), reads) << "every read counted";
    EXPECT_LE(Flash().transactions().size(), zkt::sim::kModelCommandLogEntries);
    EXPECT_GE(Flash().transactions().size(), zkt::sim::kModelCommandLogEntries / 2);
    EXPECT_LE(Flash().accesses().size(), zkt::sim::kModelLogEntries);
    EXPECT_TRUE(Flash().transactions().back().ended);
}

TEST_F(Pn40rFlashTest, JedecReadIsOneTransaction)
{
    Start();
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
    const auto &all = Flash().transactions();
    ASSERT_FALSE(all.empty());
    const Pn40rFlash::Transaction &jedec = all.front();
    EXPECT_EQ(jedec.control, 0xEC00u);
    EXPECT_EQ(jedec.header_bytes, std::vector<u8>({0x9F}));
    EXPECT_EQ(jedec.data_in, std::vector<u8>({0xEF, 0x40, 0x16, 0xFF}));
}

// A paged part found in 528-byte pages is sent the page-size command at
// identification. The part takes its 512-byte pages only when next powered
// up, so until then the record keeps 528 and the part keeps its 528-byte
// pages; after the power cycle a new identification finds 512 and sends
// nothing more.
TEST_F(Pn40rFlashTest, PagedPartTakes512BytePagesAtItsNextPowerCycle)
{
    Start("  setting flash-chip 1f2701\n");
    const std::string log = CaptureDebug(ZEL_DEBUG_FLASH, [&] {
        u16 id = 0;
        EXPECT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
    });
    EXPECT_TRUE(SentHeader(PN40R_ATMEL_PAGE_SIZE_COMMAND, 0x4800));
    EXPECT_NE(log.find("*** Changing page size. Sending command 0x3d2a80a6\n"), std::string::npos) << log;
    EXPECT_NE(log.find("POWER CYCLE IS REQUIRED FOR FURTHER OPERATION.\n"), std::string::npos);
    EXPECT_EQ(Information().ChipInformation.SectorSize, 528u);
    EXPECT_TRUE(Flash().paged_part().page_size_change_pending());
    EXPECT_EQ(Flash().paged_part().page_size(), 528u);

    Flash().paged_part().PowerCycle();
    Flash().ClearHistory();
    // An adapter opened after the power cycle starts with no flash record.
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(Open(kPf));
    memset(adapter->FlashState, 0, sizeof(adapter->FlashState));
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
    EXPECT_EQ(Information().ChipInformation.SectorSize, 512u);
    EXPECT_FALSE(SentHeader(PN40R_ATMEL_PAGE_SIZE_COMMAND, 0x4800));
}

// A paged part whose status could not be read tells nothing of its page
// mode: the page-size command, which changes the part for good, is not sent.
TEST_F(Pn40rFlashTest, AnUnreadStatusSendsNoPageSizeCommand)
{
    Start("  setting flash-chip 1f2701\n  setting flash-page-size 512\n");
    // The first read of the receive register is the JEDEC ID, the second the status.
    Model(kPf).injected_faults().FailRegisters(4, Pn40rFlash::kReceive, Pn40rFlash::kReceive,
                                               zkt::sim::Faults::Access::Read, 1, 1);
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x1F27);
    EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(4, Pn40rFlash::kReceive), 0u);
    EXPECT_FALSE(SentHeader(PN40R_ATMEL_PAGE_SIZE_COMMAND, 0x4800));
}

TEST_F(Pn40rFlashTest, SecondIdentificationTouchesNoRegister)
{
    Start();
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
    const size_t reads = Flash().register_reads();
    const size_t writes = Model(kPf).bar4_writes();
    EXPECT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0xEF40);
    EXPECT_EQ(Flash().register_reads(), reads);
    EXPECT_EQ(Model(kPf).bar4_writes(), writes);
}

TEST_F(Pn40rFlashTest, WithoutBar4TheFlashIsUnavailable)
{
    Start("  setting bar4 off\n");
    u16 id = 0xAAAA;
    EXPECT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(Information().FlashId, 0);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(Open(kPf), &size), ZEL_FLASH_DOES_NOT_EXIST);
}

// A lock another owner keeps is tried ten times 800 ms apart. Identification
// then gives up without releasing: a release would write back a pair it
// never saved and clear the other owner's lock bit.
TEST_F(Pn40rFlashTest, OwnershipHeldByAnotherTimesOutAndIsLeftAlone)
{
    Start("  setting flash-lock held\n");
    const u64 start = Now();
    EXPECT_EQ(ZelAcquireFlashOwnership(Open(kPf), 1), ZEL_TIMEOUT_ERROR);
    const u64 waited = Now() - start;
    EXPECT_GE(waited, 8000000000ull);
    EXPECT_LT(waited, 8200000000ull);
    EXPECT_EQ(_ZelHandleToStructurePtr(Open(kPf))->Flash.WriteOwnershipHeld, 0);

    Flash().ClearHistory();
    u16 id = 0;
    EXPECT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_TIMEOUT_ERROR);
    EXPECT_TRUE(Flash().accesses().empty());
    EXPECT_TRUE(Flash().transactions().empty());
}

// The pair is saved and set to all ones while the flash is owned, and put
// back before the lock bit is cleared.
TEST_F(Pn40rFlashTest, ReleaseRestoresThePairBeforeClearingTheLock)
{
    Start();
    Flash().Write(Pn40rFlash::kPairLow, 0x11223344);
    Flash().Write(Pn40rFlash::kPairHigh, 0x55667788);
    Flash().ClearHistory();
    const ADAPTER_HANDLE handle = Open(kPf);
    ASSERT_EQ(ZelAcquireFlashOwnership(handle, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelReleaseFlashOwnership(handle), ZEL_SUCCESS);
    const std::vector<std::pair<u64, u32>> expected = {
        {Pn40rFlash::kLock, 1},           {Pn40rFlash::kPairLow, 0xFFFFFFFF}, {Pn40rFlash::kPairHigh, 0xFFFFFFFF},
        {Pn40rFlash::kPairLow, 0x11223344}, {Pn40rFlash::kPairHigh, 0x55667788}, {Pn40rFlash::kLock, 0},
    };
    std::vector<std::pair<u64, u32>> seen;
    for (const Pn40rFlash::Access &access : Flash().accesses())
        seen.emplace_back(access.offset, access.value);
    EXPECT_EQ(seen, expected);
}

// The lock taken but a half of the pair unreadable: the acquisition fails
// with the read's status and gives the lock bit back, with the pair left as
// it was. Before, the lock stayed set with nobody to release it, and every
// later acquisition waited out its ten tries and timed out.
TEST_F(Pn40rFlashTest, APairThatCannotBeSavedGivesTheLockBack)
{
    using Access = zkt::sim::Faults::Access;
    for (const u64 failing : {Pn40rFlash::kPairLow, Pn40rFlash::kPairHigh}) {
        SCOPED_TRACE(failing == Pn40rFlash::kPairLow ? "low half" : "high half");
        Start();
        Flash().Write(Pn40rFlash::kPairLow, 0x11223344);
        Flash().Write(Pn40rFlash::kPairHigh, 0x55667788);
        const ADAPTER_HANDLE handle = Open(kPf);
        Flash().ClearHistory();
        Model(kPf).injected_faults().FailRegisters(4, failing, failing, Access::Read);
        EXPECT_EQ(ZelAcquireFlashOwnership(handle, 1), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(_ZelHandleToStructurePtr(handle)->Flash.WriteOwnershipHeld, 0);
        std::vector<std::pair<u64, u32>> seen;
        for (const Pn40rFlash::Access &access : Flash().accesses())
            seen.emplace_back(access.offset, access.value);
        const std::vector<std::pair<u64, u32>> expected = {{Pn40rFlash::kLock, 1}, {Pn40rFlash::kLock, 0}};
        EXPECT_EQ(seen, expected) << "the lock set and cleared, the pair not written";
        u32 pair[2] = {};
        Flash().Read(Pn40rFlash::kPairLow, &pair[0]);
        Flash().Read(Pn40rFlash::kPairHigh, &pair[1]);
        EXPECT_EQ(pair[0], 0x11223344u);
        EXPECT_EQ(pair[1], 0x55667788u);

        // The flash is free again: the next acquisition takes it at once.
        const u64 start = Now();
        ASSERT_EQ(ZelAcquireFlashOwnership(handle, 1), ZEL_SUCCESS);
        EXPECT_LT(Now() - start, 800000000ull) << "no wait for a lock nobody holds";
        ASSERT_EQ(ZelReleaseFlashOwnership(handle), ZEL_SUCCESS);
        TearDown();
    }
}

// The busy poll reads 0xD7 on the 0x1F parts (ready with bit 7 set) and 0x05
// on the others (ready with bit 0 clear), keeping the chip selected between
// the status reads and ending the transaction at the end.
TEST_F(Pn40rFlashTest, BusyPollUsesTheMakersStatusRead)
{
    struct Case {
        const char *settings;
        u8 command;
    } cases[] = {{"", 0x05}, {"  setting flash-chip 1f4401\n", 0xD7}, {"  setting flash-chip 1f2701\n", 0xD7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Start(c.settings);
        const ADAPTER_HANDLE handle = Open(kPf);
        u16 id = 0;
        ASSERT_EQ(ZelGetFlashChipId(handle, &id), ZEL_SUCCESS);
        ASSERT_EQ(_ZelPn40rEnableSpiController(handle), ZEL_SUCCESS);
        Flash().ClearHistory();
        EXPECT_EQ(_ZelPn40rIsFlashBusy(handle), 0u);
        const auto &all = Flash().transactions();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].header_bytes, std::vector<u8>({c.command}));
        EXPECT_EQ(all[0].control & 0x1FF800u, 0x2A800u);
        EXPECT_FALSE(all[0].ended);
        EXPECT_EQ(all[1].control & 0x1FF800u, 0x4000u);
        EXPECT_TRUE(all[1].ended);
        TearDown();
    }
}

TEST_F(Pn40rFlashTest, ChipStuckBusyIsReportedAfterTheLastStatusRead)
{
    Start();
    const ADAPTER_HANDLE handle = Open(kPf);
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(handle, &id), ZEL_SUCCESS);
    Flash().chip().SetStuckBusy(true);
    ASSERT_EQ(_ZelPn40rEnableSpiController(handle), ZEL_SUCCESS);
    Flash().ClearHistory();
    EXPECT_EQ(_ZelPn40rIsFlashBusy(handle), 1u);
    EXPECT_EQ(Flash().transaction_count(), (size_t)PN40R_BUSY_POLLS + 1);
    EXPECT_TRUE(Flash().transactions().back().ended);
}

// A controller that stays busy is polled 100 times; the last value read is
// written back with the transaction bits cleared.
TEST_F(Pn40rFlashTest, ControllerStillBusyTimesOut)
{
    Start("  setting spi-busy-ns never\n");
    const ADAPTER_HANDLE handle = Open(kPf);
    const size_t reads = Flash().register_reads();
    EXPECT_EQ(_ZelPn40rSetSpiControlRegister(handle, 0x400 | 0xC800), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(Flash().register_reads() - reads, 100u);
    u32 control = 0;
    Flash().Read(Pn40rFlash::kControl, &control);
    EXPECT_EQ(control & ~Pn40rFlash::kBusy, 0x8400u);
    // Identification survives it: the ID cannot be read and stays unknown.
    u16 id = 0;
    EXPECT_EQ(ZelGetFlashChipId(handle, &id), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(id, 0);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle, &size), ZEL_FLASH_DOES_NOT_EXIST);
}

// Write enable and disable are fixed one-byte commands; the status-register
// write sends a two-byte header after the write enable (or 0x50 for the
// chips that want it).
TEST_F(Pn40rFlashTest, WriteEnableDisableAndStatusRegister)
{
    Start();
    const ADAPTER_HANDLE handle = Open(kPf);
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(handle, &id), ZEL_SUCCESS);
    ASSERT_EQ(_ZelPn40rEnableSpiController(handle), ZEL_SUCCESS);
    Flash().ClearHistory();
    EXPECT_EQ(ZelFlashWriteEnable(handle), ZEL_SUCCESS);
    EXPECT_EQ(ZelFlashWriteDisable(handle), ZEL_SUCCESS);
    EXPECT_EQ(_ZelPn40rWriteStatusRegister(handle, 1), ZEL_SUCCESS);
    EXPECT_EQ(_ZelPn40rWriteStatusRegister(handle, 0), ZEL_SUCCESS);
    std::vector<std::vector<u8>> headers;
    for (const Pn40rFlash::Transaction &t : Flash().transactions())
        headers.push_back(t.header_bytes);
    EXPECT_EQ(headers, (std::vector<std::vector<u8>>{{0x06}, {0x04}, {0x06}, {0x01, 0x02}, {0x06}, {0x01, 0xBE}}));
    EXPECT_EQ(Flash().transactions()[3].control & 0x1FF800u, 0x14800u);
    // The first status write reached the chip (the second finds it busy).
    const auto &operations = Flash().chip().operations();
    EXPECT_EQ(std::count_if(operations.begin(), operations.end(),
                            [](const auto &o) { return o.kind == zkt::sim::SpiFlashChip::Operation::WriteStatus; }),
              1);
}

TEST_F(Pn40rFlashTest, SettingTheMacAddressIsNotImplemented)
{
    Start();
    u8 address[6] = {};
    EXPECT_EQ(ZelSetMacAddress(Open(kPf), 0, address), ZEL_NOT_IMPLEMENTED);
}

// The flash settings of the PEP model, and the cells kept in an image file
// that the programs reach.
TEST_F(Pn40rFlashTest, FlashSettingsAndTheImageFile)
{
    struct Case {
        const char *key, *value;
        bool accepted;
    } cases[] = {
        {"flash-chip", "1f2701", true},     {"flash-chip", "ef4017", false}, {"flash-page-size", "512", true},
        {"flash-page-size", "256", false},  {"flash-lock", "held", true},    {"flash-lock", "taken", false},
        {"spi-busy-ns", "never", true},     {"spi-busy-ns", "500", true},    {"spi-busy-ns", "soon", false},
        {"flash-stuck-busy", "on", true},   {"flash-stuck-busy", "1", false}, {"flash-image", "", false},
    };
    zkt::sim::Pn40rModel model;
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(model.Configure(c.key, c.value, &error), c.accepted) << c.key << " " << c.value;
        if (!c.accepted) {
            EXPECT_FALSE(error.empty()) << c.key;
        }
    }

    ScratchDir scratch;
    const std::string path = scratch.file("flash.bin");
    Start("  setting flash-image " + path + "\n");
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(Open(kPf), &id), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteFlash16(Open(kPf), 0x40, 0xBEEF), ZEL_SUCCESS);
    EXPECT_EQ(Flash().store().image_path(), path);
    EXPECT_EQ(Flash().store().Byte(0x40), 0xEF);
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 0x400000u);
    EXPECT_EQ((u8)bytes[0x40], 0xEF);
    EXPECT_EQ((u8)bytes[0x41], 0xBE);
}

} // namespace
} // namespace zkt::test
