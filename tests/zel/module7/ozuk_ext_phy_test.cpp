// The external PHY behind a 100-gigabit port on the simulated host: the
// search at open and the table rows it chooses, the PHY ID cache, the ID
// EEPROM over the firmware's I2C commands, the PHY flash ownership, and the
// QSM PHY's EEPROM window, which gives back what it took when a later step
// fails.
#include <functional>

#include "ozuk_test_support.h"
#include "zel/adapters/module5/ulvo_phy_memory.h"
#include "zel/adapters/module7/ozuk_ext_phy.h"
#include "zel/adapters/module7/ozuk_link.h"
#include "zel/adapters/module7/ozuk_mdio.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

// The admin queue kept, and the flash operations (NVM ownership among them).
constexpr INIT_FLAGS kKeepQueue = 0x10000000 | OZUK_FLAG_FLASH;
constexpr u8 kQuillane = 0, kSubstitute = 1, kNoPhy = 2, kLodrevan = 3, kLodrevanFlash = 4,
             kLodrevanPaged = 5, kForeignEeprom = 6;

std::string ExtPhyTopology()
{
    return OzukFunctionsTopology({
        {kQuillane, "  setting capability func:0xC0:1:0:0\n  setting phy-node 0x18:0x31\n"
                    "  setting id-eeprom programmed:0x51\n"},
        {kSubstitute, "  setting capability func:0xC0:1:0:0\n  setting phy-node 0x18:0x31\n"
                      "  setting id-eeprom substitute\n"},
        {kNoPhy, "  setting capability func:0xC0:1:0:0\n"},
        {kLodrevan, "  setting capability func:0xC0:1:0:0\n  setting phy-node 0x19:0x32\n"},
        {kLodrevanFlash, "  setting capability func:0xC0:1:0:0\n  setting phy-node 0x19:0x32\n"
                         "  setting phy-flash nor\n"},
        {kLodrevanPaged, "  setting capability func:0xC0:1:0:0\n  setting phy-node 0x19:0x32\n"
                         "  setting phy-flash paged\n"},
        {kForeignEeprom, "  setting capability func:0xC0:1:0:0\n  setting phy-node 0x18:0x31\n"
                         "  setting id-eeprom foreign:0x60\n"}});
}

std::vector<u32> g_progress;
void Progress(u32 percent) { g_progress.push_back(percent); }

class OzukExtPhyTest : public OzukHostTest {
protected:
    void SetUp() override { StartHostFromText(ExtPhyTopology()); }
    void OpenPhy(u8 device)
    {
        ASSERT_EQ(Open(device, kKeepQueue), ZEL_SUCCESS);
        g_progress.clear();
    }
    zkt::sim::OzukExtPhyBoard &board(u8 device) { return Model(device).ext_phy(); }
    OZUK_EXT_PHY &phy() { return block().ExtPhy; }
    // The debug mode values of the set-PHY-debug commands sent.
    std::vector<u8> DebugModes(u8 device)
    {
        std::vector<u8> modes;
        for (const zkt::sim::QueueDescriptor &desc : SentTo(device, OZUK_AQC_SET_PHY_DEBUG))
            modes.push_back(desc[19]);
        return modes;
    }
};

TEST_F(OzukExtPhyTest, OpenFindsThePhyAndItsIdEepromAndFillsTheirRows)
{
    struct Case {
        u8 device;
        u8 part;
        u16 id_eeprom_handle;
        u8 programmed;
        const char *flash_ownership;
    } kCases[] = {
        {kQuillane, 0x31, 0x51, 1, "_ZelOzukQsmPrepareEepromAccess"},
        {kSubstitute, 0x31, zkt::sim::OzukExtPhyBoard::kIdEepromHandle, 0, "_ZelOzukQsmPrepareEepromAccess"},
        {kNoPhy, 0, 0, 0, "_ZelOzukAcquirePhyFlashOwnership"},
        {kLodrevan, 0x32, 0, 0, "_ZelOzukAcquirePhyFlashOwnership"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device, kKeepQueue), ZEL_SUCCESS);
        EXPECT_EQ(phy().NodePartNumber, c.part);
        EXPECT_EQ(phy().IdEepromHandle, c.id_eeprom_handle);
        EXPECT_EQ(phy().IdEepromProgrammed, c.programmed);
        EXPECT_EQ(phy().IdEepromSize, c.id_eeprom_handle ? OZUK_ID_EEPROM_SIZE : 0u);
        EXPECT_STREQ(_ZelOzukFilledName(&adapter(), ZEL_SLOT_AcquirePhyFlashOwnership), c.flash_ownership);
        EXPECT_STREQ(_ZelOzukFilledName(&adapter(), ZEL_SLOT_GetPhyId), "_ZelOzukGetPhyId");
        EXPECT_EQ(_ZelOzukFilledName(&adapter(), ZEL_SLOT_GetPhyEepromInfo) != nullptr, c.part == 0x31);
        EXPECT_EQ(_ZelOzukFilledName(&adapter(), ZEL_SLOT_ReadPhyFlash8) != nullptr, c.part == 0x32);
        Release();
    }
}

TEST_F(OzukExtPhyTest, TopologyFailuresLeaveTheOpenStanding)
{
    zkt::sim::QueueFault fault;
    fault.return_code = 5;
    Model(kQuillane).faults().Arm(OZUK_AQC_GET_LINK_TOPO, fault, zkt::sim::QueueFaults::kAlways);
    const std::string text = DebugOutput(ZEL_DEBUG_FLASH | ZEL_DEBUG_INIT, [&] {
        EXPECT_EQ(Open(kQuillane, kKeepQueue), ZEL_SUCCESS);
    });
    EXPECT_EQ(phy().NodePartNumber, 0);
    EXPECT_EQ(phy().IdEepromSupported, 0);
    EXPECT_EQ(phy().IdEepromSearchDone, 0);
    for (const char *line :
         {"AQ failed with error 5 \n", "Could not discover PHY handle.\nProbably PHY ID is not present.\n",
          "Could not discover PHY handle 2nd time.\nProbably NETLIST in board NVM is improper.\n",
          "Id Eeprom not supported!\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_STREQ(_ZelOzukFilledName(&adapter(), ZEL_SLOT_AcquirePhyFlashOwnership), "_ZelOzukAcquirePhyFlashOwnership");
}

TEST_F(OzukExtPhyTest, PhyIdIsReadOnceUnlessTheCacheHoldsANotReadMark)
{
    struct Case {
        u32 cached;
        u32 expected;
        size_t reads;
    } kCases[] = {
        {0, 0x00251234, 2},
        {OZUK_PHY_ID_UNREAD, 0x00251234, 2},
        // 0xDEADBEEF is an identity like any other.
        {0xDEADBEEF, 0xDEADBEEF, 0},
        {0x11112222, 0x11112222, 0},
    };
    OpenPhy(kQuillane);
    board(kQuillane).quillon()->Poke(1, 2, 0x0025);
    board(kQuillane).quillon()->Poke(1, 3, 0x1234);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.cached);
        adapter().ExternalPhyId = c.cached;
        const size_t before = SentTo(kQuillane, 0x06E4).size();
        u32 id = 0;
        ASSERT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
        EXPECT_EQ(id, c.expected);
        EXPECT_EQ(SentTo(kQuillane, 0x06E4).size() - before, c.reads);
        // The second call answers from the cache.
        ASSERT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
        EXPECT_EQ(id, c.expected);
        EXPECT_EQ(SentTo(kQuillane, 0x06E4).size() - before, c.reads);
    }
}

TEST_F(OzukExtPhyTest, IdEepromImagesGoByteByByteWithProgress)
{
    OpenPhy(kQuillane);
    std::vector<u8> image(10);
    for (u8 i = 0; i < 10; i++)
        image[i] = (u8)(0xA0 + i);
    ASSERT_EQ(ZelWritePhyIdNvmImage(handle_, image.data(), 10, Progress), ZEL_SUCCESS);
    // Under 20 bytes every byte reports.
    EXPECT_EQ(g_progress, (std::vector<u32>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), board(kQuillane).id_eeprom().begin()));
    for (const zkt::sim::QueueDescriptor &desc : SentTo(kQuillane, 0x06E3)) {
        EXPECT_EQ(desc[18], 8) << "a programmed ID EEPROM is written at its own node type";
        EXPECT_EQ(zkt::sim::DescGet16(desc, 20), 0x51);
        EXPECT_EQ(desc[24], 0x11);
    }
    std::vector<u8> back(40, 0);
    g_progress.clear();
    ASSERT_EQ(ZelReadPhyIdNvmImage(handle_, back.data(), 40, Progress), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin()));
    EXPECT_EQ(back[10], 0xFF);
    // From 20 bytes on a tenth of them makes a step.
    EXPECT_EQ(g_progress, (std::vector<u32>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));

    std::vector<u8> big(4097, 0);
    const size_t writes = SentTo(kQuillane, 0x06E3).size();
    std::string text = DebugOutput(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelWritePhyIdNvmImage(handle_, big.data(), 4097, nullptr), ZEL_INVALID_PARAMETER);
    });
    EXPECT_NE(text.find("EEPROM ID image is to big."), std::string::npos) << text;
    EXPECT_EQ(SentTo(kQuillane, 0x06E3).size(), writes);
    EXPECT_EQ(ZelWritePhyIdNvmImage(handle_, big.data(), 4096, nullptr), ZEL_SUCCESS);
}

TEST_F(OzukExtPhyTest, IdEepromFailuresAndTheSubstituteNode)
{
    OpenPhy(kSubstitute);
    const u8 bytes[3] = {1, 2, 3};
    ASSERT_EQ(ZelWritePhyIdNvmImage(handle_, bytes, 3, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(SentTo(kSubstitute, 0x06E3).back()[18], 7) << "an unprogrammed ID EEPROM is written as its substitute";
    u8 back[3] = {};
    ASSERT_EQ(ZelReadPhyIdNvmImage(handle_, back, 3, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(SentTo(kSubstitute, 0x06E2).back()[18], 8);
    board(kSubstitute).FailIdEepromTransfer(2);
    EXPECT_EQ(ZelWritePhyIdNvmImage(handle_, bytes, 3, nullptr), OZUK_MPHY_WRITE_FAILED);
    board(kSubstitute).FailIdEepromTransfer(1);
    EXPECT_EQ(ZelReadPhyIdNvmImage(handle_, back, 3, nullptr), OZUK_MPHY_READ_FAILED);
    // Each transfer gave the PHY interface back.
    EXPECT_EQ(DebugModes(kSubstitute).back(), 0);
    Release();

    OpenPhy(kNoPhy);
    std::string text = DebugOutput(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(_ZelOzukReadPhyIdNvmImage(handle_, back, 3, nullptr), ZEL_INVALID_PARAMETER);
    });
    EXPECT_NE(text.find("There is no PHY reference handle available.\n"), std::string::npos) << text;
    EXPECT_FALSE(ZelIsPhyIdNvmSupported(handle_));
}

// The ID EEPROM transfers and the PHY search address this function's port:
// a port register that cannot be read sent them to port 0's PHY. Nothing is
// sent, the search keeps its handles, and the read's failure is the answer.
TEST_F(OzukExtPhyTest, NoPhyCommandGoesToAPortThatCannotBeRead)
{
    OpenPhy(kQuillane);
    const u32 port_reg = 0x1D2400u + 4u * block().Hw.pf_index;
    const u8 bytes[2] = {1, 2};
    u8 back[2] = {};
    struct Row {
        const char *name;
        u16 opcode;
        std::function<STATUS_CODE()> call;
    } rows[] = {
        {"ID EEPROM write", 0x06E3, [&] { return _ZelOzukWritePhyIdNvmImage(handle_, bytes, 2, nullptr); }},
        {"ID EEPROM read", 0x06E2, [&] { return _ZelOzukReadPhyIdNvmImage(handle_, back, 2, nullptr); }},
        {"PHY search", OZUK_AQC_GET_LINK_TOPO, [&] { return _ZelOzukDiscoverPhyHandle(handle_, 0x31, 0x20, 0); }},
    };
    const OZUK_EXT_PHY before = phy();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const size_t sent = SentTo(kQuillane, row.opcode).size();
        // The PHY interface's own debug-mode step reads the port first.
        Model(kQuillane).injected_faults().FailRegisters(0, port_reg, port_reg, zkt::sim::Faults::Access::Read, 1, 1);
        EXPECT_EQ(row.call(), ZEL_OS_IO_FAILURE);
        Model(kQuillane).injected_faults().Clear();
        EXPECT_EQ(SentTo(kQuillane, row.opcode).size(), sent);
        EXPECT_EQ(phy().PhyHandle, before.PhyHandle);
        EXPECT_EQ(phy().IdEepromHandle, before.IdEepromHandle);
        EXPECT_EQ(row.call(), ZEL_SUCCESS);
    }
}

// A topology node of the ID EEPROM's type that holds another part is not the
// PHY's ID EEPROM: a search that meets only such nodes finds nothing, keeps
// none of their handles, and the ID EEPROM image operations then refuse
// instead of writing into that other part.
TEST_F(OzukExtPhyTest, NodesOfAnotherPartAreNotTakenForTheIdEeprom)
{
    const std::string text = DebugOutput(ZEL_DEBUG_FLASH, [&] { OpenPhy(kForeignEeprom); });
    EXPECT_EQ(phy().NodePartNumber, 0x31);
    EXPECT_EQ(phy().IdEepromSupported, 0);
    EXPECT_EQ(phy().IdEepromProgrammed, 0);
    EXPECT_EQ(phy().IdEepromSearchDone, 0);
    EXPECT_EQ(phy().IdEepromHandle, 0);
    EXPECT_EQ(text.find("PHY Id is programmed!"), std::string::npos) << text;
    EXPECT_NE(text.find("Could not discover PHY handle.\nProbably PHY ID is not present.\n"), std::string::npos)
        << text;
    const u8 bytes[2] = {1, 2};
    u8 back[2] = {};
    EXPECT_EQ(_ZelOzukWritePhyIdNvmImage(handle_, bytes, 2, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOzukReadPhyIdNvmImage(handle_, back, 2, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(board(kForeignEeprom).id_eeprom_log().empty());
    // The PHY search itself: no node of the wanted part among the twenty.
    EXPECT_EQ(_ZelOzukDiscoverPhyHandle(handle_, 0x32, 0x20, 0), OZUK_RDA_FAILED);
    EXPECT_EQ(phy().NodePartNumber, 0x31);
    EXPECT_EQ(phy().PhyHandle, 0x18);
}

TEST_F(OzukExtPhyTest, PhyFlashOwnershipHoldsNvmInterfaceAndToolsQueueUntilRelease)
{
    OpenPhy(kLodrevan);
    const size_t requests = ResourceCommands(kLodrevan, 0x0008, 1), releases = ResourceCommands(kLodrevan, 0x0009, 1);
    ASSERT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 1);
    EXPECT_EQ(ResourceCommands(kLodrevan, 0x0008, 1), requests + 1);
    EXPECT_EQ(DebugModes(kLodrevan).back(), 0x30);
    ASSERT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
    EXPECT_EQ(ResourceCommands(kLodrevan, 0x0009, 1), releases + 1);
    EXPECT_EQ(DebugModes(kLodrevan).back(), 0);
}

// The external PHY's registers are reached through the tools queue: when the
// firmware refuses the queue's PF context, no MDIO command goes out, the
// queue's status is the answer, and the PHY interface is not left taken.
TEST_F(OzukExtPhyTest, PhyRegistersAnswerTheToolsQueueRefusal)
{
    // Flash access without the admin queue kept: the tools queue is taken.
    ASSERT_EQ(Open(kQuillane, OZUK_FLAG_FLASH), ZEL_SUCCESS);
    ASSERT_NE(block().Hw.tools_q_mode, 0);
    board(kQuillane).quillon()->Poke(1, 2, 0x0025);
    zkt::sim::QueueFault fault;
    fault.return_code = 5;
    Model(kQuillane).faults().Arm(OZUK_AQC_SET_PF_CONTEXT, fault, zkt::sim::QueueFaults::kAlways);
    const size_t reads = SentTo(kQuillane, OZUK_AQC_READ_MDIO).size(),
                 writes = SentTo(kQuillane, OZUK_AQC_WRITE_MDIO).size(), modes = DebugModes(kQuillane).size();
    u16 value = 0xABCD;
    std::string text = DebugOutput(ZEL_DEBUG_FAILURES, [&] {
        EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 1, 2, &value), 0xC86A0A02u);
        EXPECT_EQ(ZelWritePhyRegister16Ex(handle_, 1, 2, 0x1111), 0xC86A0A02u);
    });
    EXPECT_EQ(value, 0xABCD);
    EXPECT_EQ(board(kQuillane).quillon()->Peek(1, 2), 0x0025);
    size_t lines = 0;
    for (size_t at = text.find("ERROR: Could not acquire Tools Q \n"); at != std::string::npos;
         at = text.find("ERROR: Could not acquire Tools Q \n", at + 1))
        lines++;
    EXPECT_EQ(lines, 2u) << text;
    EXPECT_EQ(SentTo(kQuillane, OZUK_AQC_READ_MDIO).size(), reads);
    EXPECT_EQ(SentTo(kQuillane, OZUK_AQC_WRITE_MDIO).size(), writes);
    EXPECT_EQ(DebugModes(kQuillane).size(), modes) << "the PHY interface is not taken";
    EXPECT_EQ(adapter().PhyInterfaceOwned, 0);
    Model(kQuillane).faults().Clear();
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 1, 2, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0025);
}

// The Lodrevan PHY's flash detection runs inside the PHY flash ownership and
// gives it back whatever it found.
TEST_F(OzukExtPhyTest, LodrevanFlashDetectionIsBracketedByTheOwnership)
{
    OpenPhy(kLodrevan);
    const size_t requests = ResourceCommands(kLodrevan, 0x0008, 1), releases = ResourceCommands(kLodrevan, 0x0009, 1);
    // The simulated board's PHY has no flash behind its NVR interface.
    std::string text = DebugOutput(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(_ZelOzukDiscoverPhyNvmHandle(handle_), ZEL_PHY_FLASH_NOT_FOUND);
    });
    EXPECT_NE(text.find("Can't detect PHY flash\n"), std::string::npos) << text;
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
    EXPECT_EQ(ResourceCommands(kLodrevan, 0x0008, 1) - requests, 1u);
    EXPECT_EQ(ResourceCommands(kLodrevan, 0x0009, 1) - releases, 1u);
    EXPECT_EQ(DebugModes(kLodrevan).back(), 0);
}

// With a flash behind the Lodrevan PHY's NVR interface the detection finds
// it, still inside the ownership, and the flash operations reach the part.
TEST_F(OzukExtPhyTest, LodrevanFlashIsFoundAndItsOperationsReachIt)
{
    OpenPhy(kLodrevanFlash);
    zkt::sim::ExternalPhyFlash &flash = *board(kLodrevanFlash).phy_flash();
    const size_t requests = ResourceCommands(kLodrevanFlash, 0x0008, 1),
                 releases = ResourceCommands(kLodrevanFlash, 0x0009, 1);
    std::string text = DebugOutput(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(_ZelOzukDiscoverPhyNvmHandle(handle_), ZEL_SUCCESS);
    });
    EXPECT_NE(text.find("PHY flash found.\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Can't detect PHY flash\n"), std::string::npos) << text;
    EXPECT_EQ(adapter().PhyFlash.Detected, 1);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
    EXPECT_EQ(ResourceCommands(kLodrevanFlash, 0x0008, 1) - requests, 1u);
    EXPECT_EQ(ResourceCommands(kLodrevanFlash, 0x0009, 1) - releases, 1u);
    EXPECT_EQ(DebugModes(kLodrevanFlash).back(), 0);
    u32 size = 0;
    ASSERT_EQ(ZelGetPhyFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x200000u);

    ASSERT_EQ(ZelWritePhyFlash8(handle_, 0x1234, 0x5A), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyFlash32(handle_, 0x2000, 0x11223344u), ZEL_SUCCESS);
    EXPECT_EQ(flash.store().bytes()[0x1234], 0x5A);
    u8 byte = 0;
    ASSERT_EQ(ZelReadPhyFlash8(handle_, 0x1234, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x5A);
    u32 word = 0;
    ASSERT_EQ(ZelReadPhyFlash32(handle_, 0x2000, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x11223344u);
    u16 half = 0;
    // Words are big-endian in the flash: the lower offset holds the high half.
    EXPECT_EQ(flash.store().bytes()[0x2000], 0x11);
    ASSERT_EQ(ZelReadPhyFlash16(handle_, 0x2002, &half), ZEL_SUCCESS);
    EXPECT_EQ(half, 0x3344);
    ASSERT_EQ(ZelErasePhyFlash(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadPhyFlash8(handle_, 0x1234, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0xFF);
    EXPECT_EQ(flash.store().bytes()[0x2000], 0xFF);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
}

// The detection tells the paged part from a NOR flash by its identity and
// takes the paged part's size from it.
TEST_F(OzukExtPhyTest, LodrevanPagedFlashIsFoundWithItsKindAndSize)
{
    OpenPhy(kLodrevanPaged);
    ASSERT_EQ(_ZelOzukDiscoverPhyNvmHandle(handle_), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyFlash.Detected, 1);
    EXPECT_EQ(adapter().PhyFlash.ManufacturerCode, 0x1Fu);
    EXPECT_EQ(adapter().PhyFlash.DeviceCode, ZEL_PHY_FLASH_DEVICE_PAGED);
    EXPECT_EQ(adapter().PhyFlash.Size, 0x80000u);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
}

// The EEPROM window is opened under NVM ownership with the firmware's link
// management off. A register step that fails after both were taken must not
// leave them taken: nothing would give them back, and the firmware would
// keep its link management off and the NVM locked. Nor may it leave the
// window half open: the PHY would stay held in reset (0x3000 in the reset
// control) with the fuse control in download mode.
TEST_F(OzukExtPhyTest, QsmWindowGivesBackOwnershipsWhenAStepFails)
{
    OpenPhy(kQuillane);
    zkt::sim::QuillonPhyModel &qsm = *board(kQuillane).quillon();
    struct Case {
        const char *why;
        bool read; // else the reset control's write fails
        unsigned skip;
    };
    for (const Case &c : {Case{"the fuse control unreadable", true, 0},
                          Case{"the reset control refuses 0x3000", false, 0},
                          Case{"the reset control refuses 0x2000", false, 1}}) {
        SCOPED_TRACE(c.why);
        qsm.ClearFailures();
        qsm.Poke(31, 0xF418, 0x0040);
        qsm.Poke(31, 0xF404, 0);
        if (c.read)
            qsm.FailRead(31, 0xF418);
        else
            qsm.FailWrite(31, 0xF404, 1, c.skip);
        const size_t requests = ResourceCommands(kQuillane, 0x0008, 1),
                     releases = ResourceCommands(kQuillane, 0x0009, 1);
        EXPECT_NE(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
        EXPECT_EQ(ResourceCommands(kQuillane, 0x0008, 1), requests + 1);
        EXPECT_EQ(ResourceCommands(kQuillane, 0x0009, 1), releases + 1);
        EXPECT_EQ(DebugModes(kQuillane).back(), 0);
        EXPECT_EQ(qsm.Peek(31, 0xF418), 0x0040) << "fuse control restored";
        EXPECT_EQ(qsm.Peek(31, 0xF404), 0) << "out of reset";
    }
    qsm.ClearFailures();
    qsm.Poke(31, 0xF418, 0x0040);
    const size_t modes = DebugModes(kQuillane).size();
    ASSERT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(qsm.Peek(31, 0xF418), 0x0041);
    EXPECT_EQ(Global_OzukQsmFusesControl, 0x0040);
    ASSERT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
    // The firmware's link management stays off from the preparation to the
    // release, through every register step between them.
    const std::vector<u8> all = DebugModes(kQuillane);
    EXPECT_EQ(std::vector<u8>(all.begin() + (long)modes, all.end()), (std::vector<u8>{0x30, 0}));
    EXPECT_EQ(qsm.Peek(31, 0xF418), 0x0040);
    EXPECT_EQ(qsm.Peek(31, 0xF404), 0);
    std::string text = DebugOutput(ZEL_DEBUG_PHY_READS, [&] {
        EXPECT_EQ(_ZelOzukQsmReleaseEepromAccess(handle_), ZEL_SUCCESS);
    });
    EXPECT_NE(text.find("Warning. Resources for QSM EEPROM access are already released.\n"), std::string::npos);
}

TEST_F(OzukExtPhyTest, QsmEepromVersionsAndResetsThroughTheSharedQsmSteps)
{
    OpenPhy(kQuillane);
    zkt::sim::QuillonPhyModel &qsm = *board(kQuillane).quillon();
    // The shared EEPROM operations open the 100-gigabit window around them.
    ASSERT_EQ(ZelWritePhyEeprom8(handle_, 0x123, 0x5A), ZEL_SUCCESS);
    EXPECT_EQ(qsm.QsmEeprom()[0x123], 0x5A);
    u8 byte = 0;
    ASSERT_EQ(ZelReadPhyEeprom8(handle_, 0x123, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);

    qsm.Poke(31, 0, 0x0102);
    PHY_FIRMWARE_VERSION_RECORD record = {{0x80000007u, 0x80000009u, 0, 0x8000000Bu, 5}};
    ASSERT_EQ(_ZelOzukQsmGetFirmwareVersionEx(handle_, 3, &record), ZEL_SUCCESS);
    EXPECT_EQ(record.Field[0], 0x80000102u);
    EXPECT_EQ(record.Field[1], 9u) << "other words keep their value, unmarked";
    EXPECT_EQ(record.Field[3], 0xBu);
    EXPECT_EQ(_ZelOzukQsmGetFirmwareVersionEx(handle_, 4, &record), ZEL_INVALID_PARAMETER);
    char text[16] = "untouched";
    qsm.FailRead(31, 0);
    EXPECT_EQ(_ZelOzukQsmGetFirmwareVersionExString(handle_, 3, text, sizeof(text)), ZEL_SUCCESS);
    EXPECT_STREQ(text, "untouched");
    qsm.ClearFailures();
    EXPECT_EQ(_ZelOzukQsmGetFirmwareVersionExString(handle_, 3, text, sizeof(text)), ZEL_SUCCESS);
    EXPECT_STREQ(text, "0102");
    // The SerDes and SBus-master versions come over the PHY's SBus window.
    std::string error;
    ASSERT_TRUE(qsm.Configure("serdes-fw-rev", "0x10A5", &error)) << error;
    ASSERT_TRUE(qsm.Configure("sbm-fw-rev", "0x20B6", &error)) << error;
    EXPECT_EQ(_ZelOzukQsmGetFirmwareVersionExString(handle_, 2, text, sizeof(text)), ZEL_SUCCESS);
    EXPECT_EQ(std::string(text).substr(0, 5), "10A5.") << text;
    EXPECT_EQ(ZelGetPhyFirmwareVersionExString(handle_, 1, text, sizeof(text)), ZEL_SUCCESS);
    EXPECT_EQ(std::string(text).substr(0, 5), "20B6.") << text;

    struct Reset {
        u32 flags;
        STATUS_CODE status;
        u16 written;
    } kResets[] = {{1, ZEL_SUCCESS, 0x4000}, {2, ZEL_SUCCESS, 0x8000}, {4, ZEL_SUCCESS, 0x2000},
                   {7, ZEL_SUCCESS, 0xE000}, {8, ZEL_INVALID_PARAMETER, 0}};
    for (const Reset &r : kResets) {
        qsm.ClearLog();
        EXPECT_EQ(_ZelOzukQsmResetPhyEx(handle_, r.flags), r.status);
        const auto writes = qsm.Writes();
        if (r.written) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0], (std::pair<std::uint32_t, std::uint16_t>{31u << 16 | 0xF404, r.written}));
        } else {
            EXPECT_TRUE(writes.empty());
        }
    }
    qsm.ClearLog();
    ASSERT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS);
    EXPECT_EQ(qsm.Writes().back(), (std::pair<std::uint32_t, std::uint16_t>{31u << 16 | 0xF404, 0xE000}));
}

} // namespace
} // namespace zkt::test
