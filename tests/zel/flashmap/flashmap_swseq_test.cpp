// The software-sequencing driver of the chipset's flash controller against a
// simulated controller with an SPI chip behind it: identification through the
// opcode menu, the read-ID fix-up, the set-up that tries the read-ID opcodes
// in turn, byte programming and reads, sector and block erases with their
// prefix opcode, cycle errors and a controller that never finishes, and the
// descriptor check that installs the driver in the flash slots.
#include "flashmap_test_support.h"
#include "sim/gigabit/gbe_flash_swseq.h"

namespace zkt::test {
namespace {

// The chipset LAN port, opened for its NVM and flash: the controller's window
// is the one the open mapped.
class SequencerTest : public FlashMapTest {
protected:
    void SetUp() override
    {
        FlashMapTest::SetUp();
        ASSERT_EQ(Open(Port::Chipset), ZEL_SUCCESS);
        ASSERT_NE(zel::module0::HwOf(&adapter(Port::Chipset))->flash_address, nullptr);
    }
    ADAPTER_HANDLE h() { return handle(Port::Chipset); }
    zkt::sim::GbeFlashSequencer &sequencer() { return flash(Port::Chipset).sequencer(); }
};

TEST_F(SequencerTest, SetUpTriesTheReadIdOpcodesUntilTheTableKnowsTheChip)
{
    ASSERT_EQ(Open(Port::Zv15, KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    EXPECT_EQ(_ZelYkhFlashControlInitSwSeq(handle(Port::Zv15)), KZQ6X_FLASH_IMAGE_BAD); // not a chipset LAN
    ASSERT_EQ(_ZelYkhFlashControlInitSwSeq(h()), ZEL_SUCCESS);
    // 0x90, 0xAB and 0x15 got no answer; the JEDEC ID named the chip.
    std::vector<u8> tried;
    for (const auto &cycle : sequencer().cycles())
        tried.push_back(cycle.opcodes.back());
    EXPECT_EQ(tried, (std::vector<u8>{0x90, 0xAB, 0x15, 0x9F}));
    EXPECT_EQ(block(Port::Chipset).FlashId, 0xEF40);
    // The family row has no size: the 64-KiB default.
    EXPECT_EQ(block(Port::Chipset).ChipInformation.FlashSize, 0x10000u);
    const u8 *menu = sequencer().menu();
    EXPECT_EQ(std::vector<u8>(menu, menu + 8), (std::vector<u8>{0x01, 0x02, 0x03, 0x04, 0x05, 0x9F, 0x20, 0xD8}));
    EXPECT_EQ(sequencer().types(), 0xFA6F);
    EXPECT_EQ(sequencer().Read(zkt::sim::GbeFlashSequencer::kPrefix, 2), 0x0006u);
}

TEST_F(SequencerTest, ReadIdAnswersAndTheRepeatedByteFixUp)
{
    struct Case {
        const char *jedec;
        u16 id;
    };
    const Case cases[] = {{"0xef4011", 0xEF40}, {"0x141411", 0xEF14}, {"0xbf2541", 0xBF25}};
    const u8 menu[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x9F, 0x20, 0xD8};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jedec);
        bool mine = false;
        std::string error;
        ASSERT_TRUE(flash(Port::Chipset).Configure("mac-flash-jedec", c.jedec, &error, &mine)) << error;
        ASSERT_EQ(_ZelYkhFlashControlSSWriteOpcodeMenu(h(), menu), ZEL_SUCCESS);
        u16 id = 0;
        EXPECT_EQ(_ZelYkhFlashControlGetFlashId(h(), &id), ZEL_SUCCESS);
        EXPECT_EQ(id, c.id);
    }
}

// A cycle that ends well but whose data register cannot be read reads
// nothing: the failed access answers 0, which is neither a flash byte nor an
// ID, and the caller's value stays.
TEST_F(SequencerTest, ADataRegisterThatCannotBeReadFailsTheReadAndTheId)
{
    ASSERT_EQ(_ZelYkhFlashControlInitSwSeq(h()), ZEL_SUCCESS);
    ASSERT_EQ(_ZelYkhFlashControlSSWriteData(h(), 0x1FFE, 0xA5), ZEL_SUCCESS);
    const tavo_hw *hw = zel::module0::HwOf(&adapter(Port::Chipset));
    const bool in_mac_space = hw->flash_address == hw->register_base + 0xE000;
    const int bar = in_mac_space ? 0 : 1;
    const u64 data = in_mac_space ? 0xE010 : 0x10;
    auto &faults = model(Port::Chipset).injected_faults();
    faults.FailRegisters(bar, data, data, zkt::sim::Faults::Access::Read);
    u8 value = 0x5A;
    EXPECT_EQ(_ZelYkhFlashControlSSReadData(h(), 0x1FFE, &value), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(faults.RegisterFaultsLeft(bar, data), 0u) << "the fault was not reached";
    faults.FailRegisters(bar, data, data, zkt::sim::Faults::Access::Read);
    u16 id = 0x1234;
    EXPECT_EQ(_ZelYkhFlashControlGetFlashId(h(), &id), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(id, 0x1234);
    EXPECT_EQ(faults.RegisterFaultsLeft(bar, data), 0u) << "the fault was not reached";
    EXPECT_EQ(_ZelYkhFlashControlSSReadData(h(), 0x1FFE, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xA5);
}

TEST_F(SequencerTest, ProgramsReadsAndErasesThroughTheMenu)
{
    ASSERT_EQ(_ZelYkhFlashControlInitSwSeq(h()), ZEL_SUCCESS);
    zkt::sim::FlashStore &store = flash(Port::Chipset).store();
    for (u32 i = 0; i < 4; i++)
        EXPECT_EQ(_ZelYkhFlashControlSSWriteData(h(), 0x1FFE + i, (u8)(0xA0 + i)), ZEL_SUCCESS);
    for (u32 i = 0; i < 4; i++) {
        u8 value = 0;
        EXPECT_EQ(_ZelYkhFlashControlSSReadData(h(), 0x1FFE + i, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, 0xA0 + i);
    }
    // Each program went out as write enable, then the program opcode.
    EXPECT_EQ(sequencer().cycles()[sequencer().cycles().size() - 5].opcodes, (std::vector<u8>{0x06, 0x02}));

    // A region of two sectors erases both, each after its write enable
    // (the status-register write that comes first leaves this chip as it is).
    store.Poke(0x3000, 0x11);
    const size_t before = sequencer().cycles().size();
    EXPECT_EQ(_ZelYkhFlashControlSSEraseRegion(h(), 0x1000, 0x2000), ZEL_SUCCESS);
    std::vector<u32> erased;
    for (size_t i = before; i < sequencer().cycles().size(); i++) {
        if (sequencer().cycles()[i].opcodes.back() != 0x20)
            continue;
        EXPECT_EQ(sequencer().cycles()[i].opcodes, (std::vector<u8>{0x06, 0x20}));
        erased.push_back(sequencer().cycles()[i].address);
    }
    EXPECT_EQ(erased, (std::vector<u32>{0x1000, 0x2000}));
    EXPECT_EQ(store.Byte(0x1FFE), 0xFF);
    EXPECT_EQ(store.Byte(0x2001), 0xFF);
    EXPECT_EQ(store.Byte(0x3000), 0x11); // past the region
    EXPECT_EQ(_ZelYkhFlashControlSSEraseRegion(h(), 0x1000, 0), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelYkhFlashControlSSEraseRegion(h(), 0xFFFFF000u, 0x2000), ZEL_INVALID_ADAPTER_HANDLE);

    // The whole chip by blocks of the chip's block size (the 64-KiB default).
    EXPECT_EQ(_ZelYkhFlashControlSSEraseFlash(h()), ZEL_SUCCESS);
    EXPECT_EQ(store.Byte(0x3000), 0xFF);
    EXPECT_EQ(sequencer().cycles().back().opcodes, (std::vector<u8>{0x06, 0xD8}));
    EXPECT_EQ(sequencer().cycles().back().address, 0u);

    EXPECT_EQ(_ZelYkhFlashControlWriteDisable(h()), ZEL_SUCCESS);
    EXPECT_EQ(sequencer().cycles().back().opcodes.back(), 0x04);
}

TEST_F(SequencerTest, CycleErrorsAndAControllerThatNeverFinishes)
{
    const u8 unknown[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x9F, 0x00, 0x00};
    ASSERT_EQ(_ZelYkhFlashControlSSWriteOpcodeMenu(h(), unknown), ZEL_SUCCESS);
    // Menu entry 6 holds no opcode the chip knows: the access error.
    EXPECT_EQ(_ZelYkhFlashControlSSEraseRegion(h(), 0, 0x1000), ZEL_HARDWARE_FAILURE);
    // The next cycle clears the error and runs.
    u16 id = 0;
    EXPECT_EQ(_ZelYkhFlashControlGetFlashId(h(), &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0xEF40);

    sequencer().SetStuck(true);
    const u64 start = Now();
    id = 0x1234;
    EXPECT_EQ(_ZelYkhFlashControlGetFlashId(h(), &id), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(id, 0x1234); // kept
    EXPECT_EQ(_ZelYkhFlashControlSSInitCycle(h()), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(_ZelYkhFlashControlSSCycle(h(), 0), ZEL_TIMEOUT_ERROR);
    EXPECT_LT(Now() - start, kSecond);
}

TEST_F(SequencerTest, DescriptorCheckInstallsTheDriverAndSizesTheFlash)
{
    ASSERT_EQ(_ZelYkhFlashControlInitSwSeq(h()), ZEL_SUCCESS);
    zkt::sim::FlashStore &store = flash(Port::Chipset).store();
    const u8 descriptor[] = {0x5A, 0xA5, 0xF0, 0x0F, 0x03};
    for (u32 i = 0; i < sizeof(descriptor); i++)
        store.Poke(i, descriptor[i]);
    store.Poke(0x30, 0x01); // component section: 1 MiB
    ASSERT_EQ(_ZelYkhDetectFlashComponents(h()), ZEL_SUCCESS);
    const char *read8 = zel::module0::PrivateOf(&adapter(Port::Chipset))->FilledNames[ZEL_SLOT_ReadFlash8];
    EXPECT_STREQ(read8, "_ZelYkhFlashControlSSReadData");
    EXPECT_EQ(block(Port::Chipset).FlashSize, 0x100000u);
    EXPECT_EQ(block(Port::Chipset).FlashChipSize, 0x100000u);
    // The installed slots reach the chip.
    EXPECT_EQ(ZelWriteFlash8(h(), 0x40, 0x42), ZEL_SUCCESS);
    EXPECT_EQ(store.Byte(0x40), 0x42);

    store.Poke(3, 0x0E); // no signature
    EXPECT_EQ(_ZelYkhDetectFlashComponents(h()), KZQ6X_FLASH_IMAGE_BAD);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// A chipset LAN opened for its NVM: the controller's window is mapped before
// the shared code is set up, the flash is sized from the region register, and
// the software-sequencing set-up identifies the chip behind it.
TEST_F(FlashMapTest, ChipsetControllerMappedSizedAndIdentified)
{
    ASSERT_EQ(Open(Port::Chipset), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Chipset);
    EXPECT_EQ(block(Port::Chipset).FlashId, KZQ6X_FLASH_ID_CHIPSET);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(h, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x20000u); // blocks 0 to 31 of the region register
    void *mapped = nullptr;
    u64 bus = 0;
    ASSERT_EQ(ZelGetFlashAddress(h, &mapped, &bus), ZEL_SUCCESS);
    EXPECT_EQ(static_cast<u8 *>(mapped), zel::module0::HwOf(&adapter(Port::Chipset))->flash_address);
    ZEL_DEVICE device = {};
    ASSERT_EQ(ZelGetDeviceInformation(LocationOf(Port::Chipset), &device), ZEL_SUCCESS);
    EXPECT_EQ(bus, ZelGetMemoryResource(&device, 1, ZEL_RESOURCE_MEMORY));
    const char *read8 = zel::module0::PrivateOf(&adapter(Port::Chipset))->FilledNames[ZEL_SLOT_ReadFlash8];
    EXPECT_STREQ(read8, "_ZelYkh8ReadFlash8");

    ASSERT_EQ(_ZelYkhFlashControlInitSwSeq(h), ZEL_SUCCESS);
    EXPECT_EQ(block(Port::Chipset).ChipInformation.FlashId, 0xEF40);
    _ZelYkhSetSoftwareSequencing(h);
    flash(Port::Chipset).store().Erase(0, 0x1000);
    EXPECT_EQ(ZelWriteFlash8(h, 0x123, 0x77), ZEL_SUCCESS);
    u8 value = 0;
    EXPECT_EQ(ZelReadFlash8(h, 0x123, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x77);
    EXPECT_EQ(flash(Port::Chipset).store().Byte(0x123), 0x77);
}

} // namespace
} // namespace zkt::test
