// The switch host interface's flash reads, programs and erases against the
// simulated controller, byte for byte on its transaction log.
#include "pn40r_test_support.h"

#include <algorithm>

#include "zel/adapters/module6/pn40r_flash_data.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::Pn40rFlash;
using zkt::sim::SpiFlashChip;

class Pn40rFlashDataTest : public Pn40rHostTest {
protected:
    void SetUp() override {}
    // Starts the host on an erased chip (programs only clear bits) and
    // identifies the chip.
    ADAPTER_HANDLE Start(const std::string &pf_settings = "")
    {
        StartHostFromText(Pn40rDefaultTopology("  setting flash-layout blank\n" + pf_settings));
        const ADAPTER_HANDLE handle = Open(kPf);
        u16 id = 0;
        EXPECT_EQ(ZelGetFlashChipId(handle, &id), ZEL_SUCCESS);
        Flash().ClearHistory();
        return handle;
    }
    Pn40rFlash &Flash() { return Model(kPf).flash(); }
    // The closing steps of an operation ran: the controller is disabled and
    // the flash given back.
    void ExpectClosed()
    {
        u32 control = 0, lock = 0;
        Flash().Read(Pn40rFlash::kControl, &control);
        Flash().Read(Pn40rFlash::kLock, &lock);
        EXPECT_EQ(control & 0x400u, 0u) << "the controller is disabled";
        EXPECT_EQ(lock & 1u, 0u) << "the flash is given back";
    }
    std::vector<const Pn40rFlash::Transaction *> WithHeader()
    {
        std::vector<const Pn40rFlash::Transaction *> found;
        for (const Pn40rFlash::Transaction &t : Flash().transactions())
            if (t.control & 0x800)
                found.push_back(&t);
        return found;
    }
    std::vector<const Pn40rFlash::Transaction *> WithData()
    {
        std::vector<const Pn40rFlash::Transaction *> found;
        for (const Pn40rFlash::Transaction &t : Flash().transactions())
            if ((t.control & 0x2000) && !t.data_out.empty() && t.header != 0x05 && t.header != 0xD7)
                found.push_back(&t);
        return found;
    }
};

// Multi-byte values are stored low byte first.
TEST_F(Pn40rFlashDataTest, SixteenBitProgramIsStoredLittleEndian)
{
    const ADAPTER_HANDLE handle = Start();
    ASSERT_EQ(ZelWriteFlash16(handle, 0x10, 0x1234), ZEL_SUCCESS);
    EXPECT_EQ(Flash().store().Byte(0x10), 0x34);
    EXPECT_EQ(Flash().store().Byte(0x11), 0x12);
    u16 value = 0;
    ASSERT_EQ(ZelReadFlash16(handle, 0x10, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(ZelWriteFlash32(handle, 0x20, 0xA1B2C3D4), ZEL_SUCCESS);
    u32 wide = 0;
    ASSERT_EQ(ZelReadFlash32(handle, 0x20, &wide), ZEL_SUCCESS);
    EXPECT_EQ(wide, 0xA1B2C3D4u);
    EXPECT_EQ(Flash().store().Byte(0x20), 0xD4);
    u8 byte = 0;
    ASSERT_EQ(ZelReadFlash8(handle, 0x23, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0xA1);
}

// With 528-byte pages reads carry the page above bit 10: single reads, and
// block reads too (sent as given, a block read at 600 once read the cells of
// offset 1112's place, another page's bytes).
TEST_F(Pn40rFlashDataTest, SingleReadsTranslateTheAddressOf528BytePages)
{
    const ADAPTER_HANDLE handle = Start("  setting flash-chip 1f2701\n");
    Flash().paged_part().store().Poke(528 + 72, 0x5A);
    u8 byte = 0;
    ASSERT_EQ(ZelReadFlash8(handle, 600, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x5A);
    ASSERT_EQ(WithHeader().size(), 1u);
    EXPECT_EQ(WithHeader()[0]->header, 0x03000448u);
    Flash().ClearHistory();
    u8 buffer[8] = {};
    u32 length = sizeof(buffer);
    ASSERT_EQ(_ZelPn40rReadFlashData(handle, 600, buffer, &length, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(WithHeader().size(), 1u);
    EXPECT_EQ(WithHeader()[0]->header, 0x03000448u);
    EXPECT_EQ(buffer[0], 0x5A);
}

TEST_F(Pn40rFlashDataTest, BlockReadGivesTheBytesInOrder)
{
    const ADAPTER_HANDLE handle = Start();
    for (u32 i = 0; i < 11; i++)
        Flash().store().Poke(0x300 + i, (u8)(0xA0 + i));
    u8 buffer[11] = {};
    u32 length = sizeof(buffer);
    ASSERT_EQ(_ZelPn40rReadFlashData(handle, 0x300, buffer, &length, nullptr), ZEL_SUCCESS);
    for (u32 i = 0; i < 11; i++)
        EXPECT_EQ(buffer[i], 0xA0 + i) << i;
    EXPECT_EQ(WithHeader().size(), 1u);
    EXPECT_TRUE(Flash().transactions().back().ended);
}

TEST_F(Pn40rFlashDataTest, ReadsPastTheFlashSizeAreRefused)
{
    const ADAPTER_HANDLE handle = Start();
    u8 buffer[16] = {};
    struct Case {
        u8 *buffer;
        u32 offset;
        u32 length;
    } cases[] = {{buffer, 0x100000 - 8, 16}, {nullptr, 0, 16}};
    for (const Case &c : cases) {
        u32 length = c.length;
        EXPECT_EQ(_ZelPn40rReadFlashData(handle, c.offset, c.buffer, &length, nullptr), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(length, 0x100000u);
    }
    u32 length = 16;
    EXPECT_EQ(ZelReadFlashImage(handle, buffer, &length, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, 0x100000u);
    EXPECT_TRUE(Flash().transactions().empty());
}

// The streamed programmer sends chunks of up to four bytes with the count
// modulo 4 in bits 19-20, and a new header at every page start. A chunk
// that would cross the page end is cut there: the chip wraps a program
// inside its page, so bytes past the end would land on the page's start.
TEST_F(Pn40rFlashDataTest, StreamedProgramChunksAndPages)
{
    const ADAPTER_HANDLE handle = Start();
    u8 data[10];
    for (u32 i = 0; i < 10; i++)
        data[i] = (u8)(0x10 + i);
    ASSERT_EQ(ZelWriteFlashRegionEx(handle, data, 10, 0x2000, 1, nullptr), ZEL_SUCCESS);
    std::vector<u32> counts, chunk_bits;
    for (const auto *t : WithData()) {
        counts.push_back((u32)t->data_out.size());
        chunk_bits.push_back((t->control >> 19) & 3);
    }
    EXPECT_EQ(counts, (std::vector<u32>{4, 4, 2}));
    EXPECT_EQ(chunk_bits, (std::vector<u32>{0, 0, 2}));
    auto headers = WithHeader();
    // The write enable and the program's header, then the busy poll.
    EXPECT_EQ(std::count_if(headers.begin(), headers.end(), [](auto *t) { return t->header >> 24 == 0x02; }), 1);
    for (u32 i = 0; i < 10; i++)
        EXPECT_EQ(Flash().store().Byte(0x2000 + i), 0x10 + i) << i;

    Flash().ClearHistory();
    ASSERT_EQ(ZelWriteFlashRegionEx(handle, data, 10, 0x30FA, 1, nullptr), ZEL_SUCCESS);
    headers = WithHeader();
    std::vector<u32> programs;
    for (const auto *t : headers)
        if (t->header >> 24 == 0x02)
            programs.push_back(t->header);
    EXPECT_EQ(programs, (std::vector<u32>{0x020030FA, 0x02003100}));
    for (u32 i = 0; i < 10; i++)
        EXPECT_EQ(Flash().store().Byte(0x30FA + i), 0x10 + i) << i;
    EXPECT_EQ(Flash().store().Byte(0x3000), 0xFF);
}

// The paged part is programmed a whole page at a time, the rest of the
// last page filled with 0xFF.
TEST_F(Pn40rFlashDataTest, PagedPartProgramFillsThePage)
{
    const ADAPTER_HANDLE handle = Start("  setting flash-chip 1f2701\n  setting flash-page-size 512\n");
    u8 data[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(ZelWriteFlashRegionEx(handle, data, 5, 0, 1, nullptr), ZEL_SUCCESS);
    std::vector<u8> sent;
    for (const auto *t : WithData())
        sent.insert(sent.end(), t->data_out.begin(), t->data_out.end());
    ASSERT_EQ(sent.size(), 512u);
    EXPECT_TRUE(std::equal(data, data + 5, sent.begin()));
    EXPECT_EQ(std::count(sent.begin() + 5, sent.end(), 0xFF), 507);
    for (u32 i = 0; i < 5; i++)
        EXPECT_EQ(Flash().paged_part().store().Byte(i), data[i]);
}

// A region erase covers the 4 KB sectors from the offset cut down to 4096
// over the size rounded up.
TEST_F(Pn40rFlashDataTest, RegionEraseCoversItsSectors)
{
    const ADAPTER_HANDLE handle = Start();
    ASSERT_EQ(ZelEraseFlashRegion(handle, 0x1FFF, 1), ZEL_SUCCESS);
    std::vector<std::pair<u64, u64>> erased;
    for (const SpiFlashChip::Operation &o : Flash().chip().operations())
        if (o.kind == SpiFlashChip::Operation::Erase)
            erased.emplace_back(o.address, o.length);
    EXPECT_EQ(erased, (std::vector<std::pair<u64, u64>>{{0x1000, 0x1000}}));
    EXPECT_EQ(ZelEraseFlashRegion(handle, 0xFF000, 0x2000), ZEL_INVALID_PARAMETER);
}

TEST_F(Pn40rFlashDataTest, ProgrammersRefuseDataThatDoesNotFit)
{
    const ADAPTER_HANDLE handle = Start();
    u8 data[16] = {};
    EXPECT_EQ(_ZelPn40rWriteWholeFlash(handle, nullptr, 16, 0, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(_ZelPn40rWriteWholeFlash(handle, data, 0, 0, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(_ZelPn40rWriteWholeFlash(handle, data, 16, 0x100000 - 8, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(_ZelPn40rWriteFlashAtmel(handle, data, 16, 0x100000 - 8, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(_ZelPn40rReadFlash(handle, 0, nullptr, 0), ZEL_INVALID_PARAMETER);
    u32 value = 0;
    EXPECT_EQ(_ZelPn40rReadFlash(handle, 0, &value, 3), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelPn40rWriteFlash(handle, 0, 0, 3), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(Flash().transactions().empty());
}

// A caller that holds the flash keeps it: single reads and programs do not
// take it again nor give it back. (A read under the caller's write ownership
// once asked for the lock again and failed, waiting on the caller's own
// hold.)
TEST_F(Pn40rFlashDataTest, HeldOwnershipIsNotTakenAgain)
{
    const ADAPTER_HANDLE handle = Start();
    ASSERT_EQ(ZelAcquireFlashOwnership(handle, 1), ZEL_SUCCESS);
    Flash().ClearHistory();
    ASSERT_EQ(ZelWriteFlash8(handle, 0x40, 0x77), ZEL_SUCCESS);
    EXPECT_TRUE(Flash().accesses().empty());
    // Write ownership serves a read as well: the read neither waits for
    // the caller's own lock nor gives it back.
    u8 byte = 0;
    EXPECT_EQ(ZelReadFlash8(handle, 0x40, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x77);
    EXPECT_TRUE(Flash().accesses().empty());
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->Flash.WriteOwnershipHeld, 1);
    ASSERT_EQ(ZelReleaseFlashOwnership(handle), ZEL_SUCCESS);
    byte = 0;
    ASSERT_EQ(ZelReadFlash8(handle, 0x40, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x77);
    EXPECT_FALSE(Flash().accesses().empty());
}

// A chip that never finishes: each operation answers its own status and
// still closes (write disable, controller off, flash given back).
TEST_F(Pn40rFlashDataTest, ChipThatStaysBusyFailsEachOperation)
{
    const ADAPTER_HANDLE handle = Start();
    Flash().chip().SetStuckBusy(true);
    u8 data[4] = {1, 2, 3, 4};
    struct Case {
        const char *name;
        std::function<STATUS_CODE()> run;
        STATUS_CODE expected;
    } cases[] = {
        {"single program", [&] { return ZelWriteFlash8(handle, 0, 1); }, ZEL_TIMEOUT_ERROR},
        {"streamed program", [&] { return ZelWriteFlashRegionEx(handle, data, 4, 0, 1, nullptr); },
         PN40R_FLASH_IS_BUSY},
        {"chip erase", [&] { return ZelEraseFlashImage(handle); }, ZEL_FLASH_WRITE_FAILED},
        {"region erase", [&] { return ZelEraseFlashRegion(handle, 0, 1); }, ZEL_TIMEOUT_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Flash().ClearHistory();
        EXPECT_EQ(c.run(), c.expected);
        EXPECT_EQ(Flash().transactions().back().header, 0x04u); // the write disable came last
        u32 control = 0, lock = 0;
        Flash().Read(Pn40rFlash::kControl, &control);
        Flash().Read(Pn40rFlash::kLock, &lock);
        EXPECT_EQ(control & 0x400u, 0u);
        EXPECT_EQ(lock & 1u, 0u);
    }
}

// A single program whose register access fails is that access's failure:
// the ownership pair not set, the write enable, the program's header, the
// word, its transaction, the status read or the end of the status read.
// The steps stop at the failure (no program behind a lost header or enable)
// and the closing steps still run: the controller disabled and the flash
// given back with its pair as it was. Before, each of these was dropped and
// the program answered success, for a word the chip never took.
TEST_F(Pn40rFlashDataTest, AProgramWhoseRegisterAccessFailsAnswersIt)
{
    using Access = zkt::sim::Faults::Access;
    // The skips count the register's accesses in the program before the
    // failing one; the last two fail after the program went out.
    struct Case {
        RegisterFaultAfter fault;
        bool word_left_unwritten;
    } cases[] = {
        {{"ownership pair set", Pn40rFlash::kPairLow, Access::Write, 0}, true},
        {{"write enable", Pn40rFlash::kHeader, Access::Write, 0}, true},
        {{"program header", Pn40rFlash::kHeader, Access::Write, 1}, true},
        {{"word to send", Pn40rFlash::kTransmit, Access::Write, 0}, true},
        {{"program transaction", Pn40rFlash::kControl, Access::Write, 3}, true},
        {{"status byte", Pn40rFlash::kReceive, Access::Read, 0}, false},
        {{"end of the status read", Pn40rFlash::kControl, Access::Write, 6}, false},
    };
    constexpr u32 kAt = 0x40, kWord = 0x12345678;
    for (const Case &c : cases) {
        const RegisterFaultAfter &fault = c.fault;
        SCOPED_TRACE(fault.what);
        const ADAPTER_HANDLE handle = Start();
        Flash().Write(Pn40rFlash::kPairLow, 0x11223344);
        Model(kPf).injected_faults().FailRegisters(4, fault.reg, fault.reg, fault.access, 1, fault.skip);
        EXPECT_EQ(ZelWriteFlash32(handle, kAt, kWord), ZEL_OS_IO_FAILURE);
        Model(kPf).injected_faults().Clear();
        u32 control = 0, lock = 0, pair = 0;
        Flash().Read(Pn40rFlash::kControl, &control);
        Flash().Read(Pn40rFlash::kLock, &lock);
        Flash().Read(Pn40rFlash::kPairLow, &pair);
        EXPECT_EQ(control & 0x400u, 0u) << "the controller is disabled";
        EXPECT_EQ(lock & 1u, 0u) << "the flash is given back";
        EXPECT_EQ(pair, 0x11223344u);
        if (c.word_left_unwritten) {
            EXPECT_EQ(Flash().store().Byte(kAt), 0xFF) << "no program went out";
        }
        ASSERT_EQ(ZelWriteFlash32(handle, kAt, kWord), ZEL_SUCCESS);
        u32 value = 0;
        ASSERT_EQ(ZelReadFlash32(handle, kAt, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, kWord);
        TearDown();
    }
}

// A block read sends its header once and builds each chunk's control word
// on the control register's bits: a header that did not go out or a control
// word that could not be read fails the read (the chunks would come from
// wherever the chip was last pointed), and the flash is given back. Before,
// both were dropped and the read answered success with those bytes.
TEST_F(Pn40rFlashDataTest, ABlockReadWhoseHeaderOrControlCannotBeReachedFails)
{
    using Access = zkt::sim::Faults::Access;
    const RegisterFaultAfter cases[] = {
        {"read header", Pn40rFlash::kHeader, Access::Write, 0},
        {"control word", Pn40rFlash::kControl, Access::Read, 1}, // after the controller's enable
    };
    for (const RegisterFaultAfter &c : cases) {
        SCOPED_TRACE(c.what);
        const ADAPTER_HANDLE handle = Start();
        u8 bytes[16] = {};
        u32 length = sizeof(bytes);
        Model(kPf).injected_faults().FailRegisters(4, c.reg, c.reg, c.access, 1, c.skip);
        EXPECT_EQ(_ZelPn40rReadFlashData(handle, 0x20, bytes, &length, nullptr), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(4, c.reg), 0u) << "the fault was not reached";
        Model(kPf).injected_faults().Clear();
        u32 lock = 0;
        Flash().Read(Pn40rFlash::kLock, &lock);
        EXPECT_EQ(lock & 1u, 0u) << "the flash is given back";
        length = sizeof(bytes);
        EXPECT_EQ(_ZelPn40rReadFlashData(handle, 0x20, bytes, &length, nullptr), ZEL_SUCCESS);
        TearDown();
    }
}

// A single read's word rests on the controller's enable, the header, the
// control word and the receive register. Any of them lost once answered
// success with the receive register's old word (the previous transaction's,
// or one from wherever the chip was last pointed), or with 0: a flash check
// then judged bytes never read. The failure is the answer, the flash is
// given back and the next read gives the word.
TEST_F(Pn40rFlashDataTest, ASingleReadWhoseStepsCannotBeReachedFails)
{
    using Access = zkt::sim::Faults::Access;
    const RegisterFaultAfter cases[] = {
        {"controller enable", Pn40rFlash::kControl, Access::Write, 0},
        {"read header", Pn40rFlash::kHeader, Access::Write, 0},
        {"control word", Pn40rFlash::kControl, Access::Read, 1}, // after the enable's
        {"received word", Pn40rFlash::kReceive, Access::Read, 0},
    };
    constexpr u32 kAt = 0x40;
    for (const RegisterFaultAfter &c : cases) {
        SCOPED_TRACE(c.what);
        const ADAPTER_HANDLE handle = Start();
        for (u32 i = 0; i < 4; i++)
            Flash().store().Poke(kAt + i, (u8)(0xA1 + i));
        // The receive register holds another word from a read before.
        u8 other = 0;
        ASSERT_EQ(ZelReadFlash8(handle, 0x10, &other), ZEL_SUCCESS);
        Model(kPf).injected_faults().FailRegisters(4, c.reg, c.reg, c.access, 1, c.skip);
        u32 value = 0x5EED;
        EXPECT_NE(ZelReadFlash32(handle, kAt, &value), ZEL_SUCCESS);
        EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(4, c.reg), 0u) << "the fault was not reached";
        EXPECT_EQ(value, 0x5EEDu) << "no word is handed back";
        Model(kPf).injected_faults().Clear();
        ExpectClosed();
        ASSERT_EQ(ZelReadFlash32(handle, kAt, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, 0xA4A3A2A1u);
        TearDown();
    }
}

// A region write erases its sectors and programs them page by page; a
// register access of either that fails is the write's answer: the erase's
// write enable, its sector command or its status read, the program's write
// enable, its first page header, its first word or a word of the second
// page. Each failure ends the steps there, the closing steps still run, and
// the flash is given back. Before, every one was dropped and the write
// answered success over sectors never erased or words never sent.
TEST_F(Pn40rFlashDataTest, ARegionWriteWhoseRegisterAccessFailsAnswersIt)
{
    using Access = zkt::sim::Faults::Access;
    // The header register takes, in order: the erase's write enable, the
    // sector's own write enable, the sector command, the status read's
    // command and the write disable, then the program's write enable and
    // its first page header.
    const RegisterFaultAfter cases[] = {
        {"erase write enable", Pn40rFlash::kHeader, Access::Write, 0},
        {"sector erase command", Pn40rFlash::kHeader, Access::Write, 2},
        {"erase status read", Pn40rFlash::kReceive, Access::Read, 0},
        {"program write enable", Pn40rFlash::kHeader, Access::Write, 5},
        {"first page header", Pn40rFlash::kHeader, Access::Write, 6},
        {"first word", Pn40rFlash::kTransmit, Access::Write, 0},
        {"a word of the second page", Pn40rFlash::kTransmit, Access::Write, 100},
    };
    constexpr u32 kAt = 0x2000;
    std::vector<u8> data(0x1000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (u8)(i * 7 + 1);
    for (const RegisterFaultAfter &c : cases) {
        SCOPED_TRACE(c.what);
        const ADAPTER_HANDLE handle = Start();
        Model(kPf).injected_faults().FailRegisters(4, c.reg, c.reg, c.access, 1, c.skip);
        EXPECT_EQ(ZelWriteFlashRegion(handle, data.data(), (u32)data.size(), kAt, nullptr), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(4, c.reg), 0u) << "the fault was not reached";
        Model(kPf).injected_faults().Clear();
        ExpectClosed();
        ASSERT_EQ(ZelWriteFlashRegion(handle, data.data(), (u32)data.size(), kAt, nullptr), ZEL_SUCCESS);
        for (u32 at = 0; at < data.size(); at += 0x3FC) {
            u8 byte = 0;
            ASSERT_EQ(ZelReadFlash8(handle, kAt + at, &byte), ZEL_SUCCESS);
            EXPECT_EQ(byte, data[at]) << at;
        }
        TearDown();
    }
}

// The chip erase is a write enable, the erase command and its transaction,
// then a status poll. A register access of these that fails is the erase's
// answer; before, each was dropped and the erase answered success over a
// chip still holding its data (an image written back then verified against
// the old bytes). The closing steps still run and the flash is given back.
TEST_F(Pn40rFlashDataTest, AChipEraseWhoseRegisterAccessFailsAnswersIt)
{
    using Access = zkt::sim::Faults::Access;
    // The header register takes the write enable, then the erase command.
    const struct Case {
        RegisterFaultAfter fault;
        bool chip_left_unerased;
    } cases[] = {
        {{"write enable", Pn40rFlash::kHeader, Access::Write, 0}, true},
        {{"erase command", Pn40rFlash::kHeader, Access::Write, 1}, true},
        {{"erase status read", Pn40rFlash::kReceive, Access::Read, 0}, false},
    };
    constexpr u32 kAt = 0x3000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault.what);
        const ADAPTER_HANDLE handle = Start();
        ASSERT_EQ(ZelWriteFlash8(handle, kAt, 0x5A), ZEL_SUCCESS);
        Model(kPf).injected_faults().FailRegisters(4, c.fault.reg, c.fault.reg, c.fault.access, 1, c.fault.skip);
        EXPECT_EQ(ZelEraseFlashImage(handle), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(4, c.fault.reg), 0u) << "the fault was not reached";
        Model(kPf).injected_faults().Clear();
        ExpectClosed();
        if (c.chip_left_unerased) {
            EXPECT_EQ(Flash().store().Byte(kAt), 0x5A) << "no erase went out";
        }
        ASSERT_EQ(ZelEraseFlashImage(handle), ZEL_SUCCESS);
        EXPECT_EQ(Flash().store().Byte(kAt), 0xFF);
        TearDown();
    }
}

// The paged part's page program and block erase answer a register access
// that fails, as the streamed program and the chip erase do: before, each
// was dropped and the call answered success, over a page the chip never
// took (its header lost) or a block never erased. The closing steps still
// run and the flash is given back; the same call then succeeds.
TEST_F(Pn40rFlashDataTest, APagedPartProgramOrBlockEraseWhoseRegisterAccessFailsAnswersIt)
{
    using Access = zkt::sim::Faults::Access;
    // The second block (eight 512-byte pages).
    constexpr u32 kAt = 0x1000;
    std::vector<u8> data(600);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (u8)(i * 7 + 1);
    // The header register takes the write enable, then the first page's
    // (or block's) command; the transmit register the page's first word.
    const struct Case {
        RegisterFaultAfter fault;
        bool erase;
    } cases[] = {
        {{"program write enable", Pn40rFlash::kHeader, Access::Write, 0}, false},
        {{"first page header", Pn40rFlash::kHeader, Access::Write, 1}, false},
        {{"first word", Pn40rFlash::kTransmit, Access::Write, 0}, false},
        {{"erase write enable", Pn40rFlash::kHeader, Access::Write, 0}, true},
        {{"first block command", Pn40rFlash::kHeader, Access::Write, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault.what);
        const ADAPTER_HANDLE handle = Start("  setting flash-chip 1f4401\n");
        const auto call = [&] {
            return c.erase ? ZelEraseFlashImage(handle)
                           : ZelWriteFlashRegionEx(handle, data.data(), (u32)data.size(), kAt, 1, nullptr);
        };
        if (c.erase) {
            ASSERT_EQ(ZelWriteFlashRegionEx(handle, data.data(), (u32)data.size(), 0, 1, nullptr), ZEL_SUCCESS);
        }
        Model(kPf).injected_faults().FailRegisters(4, c.fault.reg, c.fault.reg, c.fault.access, 1, c.fault.skip);
        EXPECT_EQ(call(), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(4, c.fault.reg), 0u) << "the fault was not reached";
        Model(kPf).injected_faults().Clear();
        ExpectClosed();
        ASSERT_EQ(call(), ZEL_SUCCESS);
        std::vector<u8> back(data.size());
        u32 length = (u32)back.size();
        ASSERT_EQ(_ZelPn40rReadFlashData(handle, c.erase ? 0 : kAt, back.data(), &length, nullptr), ZEL_SUCCESS);
        if (c.erase) {
            EXPECT_EQ(std::count(back.begin(), back.end(), 0xFF), (long)back.size());
        } else {
            EXPECT_EQ(back, data);
        }
        TearDown();
    }
}

// A paged part programs a page at a time and the bytes of one program wrap
// inside its chip page: a program begun inside a page is refused, as a
// region write begun inside an erase unit is. Before, the bytes past the
// page's end landed on the page's start, over what it held, and the write
// answered success.
TEST_F(Pn40rFlashDataTest, APagedPartProgramBegunInsideAPageIsRefused)
{
    for (const char *chip : {"1f4401", "1f2701"}) {
        SCOPED_TRACE(chip);
        const ADAPTER_HANDLE handle = Start(std::string("  setting flash-chip ") + chip + "\n");
        const u32 page = _ZelHandleToStructurePtr(handle)->Flash.ChipInformation.SectorSize;
        const u32 at = 8 * page;
        std::vector<u8> held(2 * page, 0x5A);
        ASSERT_EQ(ZelWriteFlashRegionEx(handle, held.data(), (u32)held.size(), at, 1, nullptr), ZEL_SUCCESS);
        std::vector<u8> data(page, 0x11);
        EXPECT_EQ(ZelWriteFlashRegionEx(handle, data.data(), (u32)data.size(), at + 16, 1, nullptr),
                  ZEL_FLASH_INDEX_OUT_OF_RANGE);
        ExpectClosed();
        std::vector<u8> back(held.size());
        u32 length = (u32)back.size();
        ASSERT_EQ(_ZelPn40rReadFlashData(handle, at, back.data(), &length, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(back, held) << "the pages keep their bytes";
        TearDown();
    }
}

// A read whose transaction the controller never finishes has read nothing:
// the single read and the block read answer the controller's time-out
// instead of passing whatever the receive register held, and still give the
// controller and the flash back.
TEST_F(Pn40rFlashDataTest, ReadsThroughAControllerThatStaysBusyFail)
{
    const ADAPTER_HANDLE handle = Start();
    Flash().SetSpiBusy(Pn40rFlash::kNever);
    u32 value = 0;
    u8 bytes[16] = {};
    u32 length = sizeof(bytes);
    struct Case {
        const char *name;
        std::function<STATUS_CODE()> run;
    } cases[] = {
        {"single read", [&] { return ZelReadFlash32(handle, 0x20, &value); }},
        {"block read", [&] { return _ZelPn40rReadFlashData(handle, 0x20, bytes, &length, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), ZEL_TIMEOUT_ERROR);
        u32 control = 0, lock = 0;
        Flash().Read(Pn40rFlash::kControl, &control);
        Flash().Read(Pn40rFlash::kLock, &lock);
        EXPECT_EQ(control & 0x400u, 0u);
        EXPECT_EQ(lock & 1u, 0u);
    }
}

// A region write over the whole flash erases the part at once (block by
// block on the paged parts, with each part's own block-erase command and
// one write enable for all) instead of sector by sector; the whole read
// and single reads then give the image back. The cells start cleared, so a
// block left unerased shows in the read.
TEST_F(Pn40rFlashDataTest, WholeFlashWriteErasesThePartAndReadsBack)
{
    struct Case {
        const char *settings;
        u32 flash_size;
        u8 block_erase;
        u8 program;
        u32 page;
        u32 blocks; // the chip size over 8 pages
    } cases[] = {
        {"  setting flash-chip 1f2701\n  setting flash-page-size 512\n", 0x100000, 0x50, 0x82, 512, 1024},
        {"  setting flash-chip 1f4401\n", 0x80000, 0x20, 0x02, 512, 128},
        // In 528-byte mode a chip address is the page number above bit 10 and
        // the byte in the page below it: the programmer, the block erase and
        // the whole read translate linear offsets as the single reads do
        // (sent untranslated, pages landed on each other's cells).
        {"  setting flash-chip 1f2701\n  setting flash-page-size 528\n", 0, 0x50, 0x82, 528, 992},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        const ADAPTER_HANDLE handle = Start(c.settings);
        zkt::sim::FlashStore &cells = Flash().paged_part().store();
        const std::vector<u8> zeros(cells.size(), 0x00);
        cells.Program(0, zeros.data(), zeros.size());
        u32 flash_size = c.flash_size;
        if (flash_size == 0) {
            ASSERT_EQ(ZelGetFlashSize(handle, &flash_size), ZEL_SUCCESS);
        }
        std::vector<u8> image(flash_size);
        for (size_t i = 0; i < image.size(); i++)
            image[i] = (u8)(i * 13 + (i >> 9));
        const size_t before = Flash().paged_part().opcodes().size(); // past identification's
        ASSERT_EQ(ZelWriteFlashRegion(handle, image.data(), (u32)image.size(), 0, nullptr), ZEL_SUCCESS);
        const std::vector<u8> opcodes(Flash().paged_part().opcodes().begin() + (long)before,
                                      Flash().paged_part().opcodes().end());
        EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), c.block_erase), (long)c.blocks);
        EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), c.program), (long)((flash_size + c.page - 1) / c.page));
        EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 0x06), 2); // the erase's and the program's
        std::vector<u8> back(flash_size);
        u32 length = (u32)back.size();
        ASSERT_EQ(ZelReadFlashImage(handle, back.data(), &length, nullptr), ZEL_SUCCESS);
        EXPECT_TRUE(back == image);
        const u32 last = flash_size - 4;
        u32 word = 0;
        ASSERT_EQ(ZelReadFlash32(handle, last, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, (u32)image[last] | image[last + 1] << 8 | image[last + 2] << 16 | (u32)image[last + 3] << 24);
        TearDown();
    }
}

// On the small paged part a region write erases the 4 KB blocks it covers
// and nothing around them, programs its pages and reads back.
TEST_F(Pn40rFlashDataTest, SmallPagedPartRegionWriteErasesItsBlocksOnly)
{
    const ADAPTER_HANDLE handle = Start("  setting flash-chip 1f4401\n");
    zkt::sim::FlashStore &cells = Flash().paged_part().store();
    const std::vector<u8> zeros(cells.size(), 0x00);
    cells.Program(0, zeros.data(), zeros.size());
    std::vector<u8> data(5000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (u8)(i * 7 + 1);
    ASSERT_EQ(ZelWriteFlashRegion(handle, data.data(), (u32)data.size(), 0x3000, nullptr), ZEL_SUCCESS);
    std::vector<u32> erases;
    for (const auto *t : WithHeader())
        if (t->header >> 24 == 0x20)
            erases.push_back(t->header);
    EXPECT_EQ(erases, (std::vector<u32>{0x20003000, 0x20004000}));
    std::vector<u8> back(0x3000);
    u32 length = (u32)back.size();
    ASSERT_EQ(_ZelPn40rReadFlashData(handle, 0x2000, back.data(), &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(std::count(back.begin(), back.begin() + 0x1000, 0x00), 0x1000); // the block before stays
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin() + 0x1000));
    // The rest of the last page programmed is filled, the rest of its block
    // erased.
    EXPECT_EQ(std::count(back.begin() + 0x1000 + 5000, back.end(), 0xFF), 0x2000 - 5000);
    u8 byte = 0;
    ASSERT_EQ(ZelReadFlash8(handle, 0x5000, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x00); // the next block is untouched
}

} // namespace
} // namespace zkt::test
