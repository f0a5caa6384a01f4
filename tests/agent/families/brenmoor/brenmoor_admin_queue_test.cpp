// CAdminQ on a simulated 40-gigabit function: the queue length it opens,
// the descriptors its commands send and how it decodes the answers, the
// internal-data dump and modify, the set-PHY-configuration table, and the
// status and return-value texts.
#include <functional>
#include <string>
#include <vector>

#include "brenmoor_family_support.h"
#include "hss_base.h"
#include "zel_firmware_calls.h"

namespace {

using zkt::sim::DescGet16;
using zkt::sim::DescGet32;
using zkt::test::BrenmoorFamilyTest;

// Each test starts with an opened adapter whose own queue is already running. queue() works on
// that one, while a CAdminQ built in a test on handle() competes for the same device.
class AdminQueueObjectTest : public BrenmoorFamilyTest {
protected:
    // A failed open is fatal here, so googletest skips the test body and queue() and handle()
    // don't dereference an adapter that never came up.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    CAdminQ &queue() { return *adapter_->adminQ; }
    ADAPTER_HANDLE handle() { return adapter_->Handle(); }
    // Read straight from the model's registers, so the check sends no command of its own. The mask
    // keeps the low ten bits, enough for 256, and drops whatever flags sit above the length.
    u32 SendLength() { return model().registers().Peek(0x80200) & 0x3FF; }
};

TEST_F(AdminQueueObjectTest, OpensTwoEntriesOutsideOneTo256)
{
    // The open started the queue already: a second start is reported.
    EXPECT_EQ(Printed([&] { CAdminQ again(handle(), 4); }), "AQ Already Initialized\r\n");
    // The entries asked for and the length the queue must then have: 0 and 300 fall back to 2,
    // while the upper bound 256 is still accepted.
    struct Case {
        u32 entries;
        u32 length;
    };
    for (const Case &c : {Case{0, 2}, Case{300, 2}, Case{256, 256}, Case{4, 4}}) {
        // The queue has to be down before each construction. With one running, the constructor
        // would only print the refusal above and the old length would stay in the register.
        ZelShutdownAdminQ(handle());
        {
            // The inner scope ends the object's life, so its destructor has run by the time the
            // length is read again.
            CAdminQ opened(handle(), c.entries);
            EXPECT_EQ(SendLength(), c.length) << c.entries;
        }
        EXPECT_EQ(SendLength(), 0u) << "the destructor shuts the queue down";
    }
    // The last destructor left the device without a running queue, so the adapter's own object
    // starts one again before the fixture is torn down.
    queue().init(32);
}

TEST_F(AdminQueueObjectTest, RegistersTravelAsDebugCommands)
{
    // Drops what the open sent, so that index 0 below is this test's first command.
    ClearSent();
    u32 value = 0;
    EXPECT_EQ(queue().ReadRegister(0x1C0480, nullptr), 0xFFFFFFFBu);
    EXPECT_TRUE(sent().empty()) << "nothing is sent for a null output";
    EXPECT_EQ(queue().WriteRegister(0x1000, 0x1122334455667788ull), 0u);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(DescGet16(sent()[0].written, 2), 0xFF04);
    EXPECT_EQ(DescGet32(sent()[0].written, 20), 0x1000u);
    // The 64-bit value travels high half first: 0x11223344 at offset 24, 0x55667788 at 28. The
    // read below returns the low half only, as its output is 32 bits wide.
    EXPECT_EQ(DescGet32(sent()[0].written, 24), 0x11223344u);
    EXPECT_EQ(DescGet32(sent()[0].written, 28), 0x55667788u);
    EXPECT_EQ(queue().ReadRegister(0x1000, &value), 0u);
    EXPECT_EQ(value, 0x55667788u);
    EXPECT_EQ(queue().ReadRegister(0x1C0480, &value), 0u);
    EXPECT_EQ(value, 1u) << "port 1";
}

TEST_F(AdminQueueObjectTest, PhyModuleAndInternalRegistersByInterface)
{
    auto &port = model().firmware().port;
    EXPECT_EQ(queue().WriteInternalPhy(0x12345, 0xABCD1234u), 0u);
    EXPECT_EQ(port.Register(0, 0, 0x12345), 0x1234u) << "the model keeps 16 bits";
    EXPECT_EQ(queue().WriteI2C(0x14, 0xA0, 0x5A), 0u);
    // WriteI2C takes the register before the device address, the model's lookup the device before
    // the register, so 0x14 and 0xA0 change places.
    EXPECT_EQ(port.Register(2, 0xA0, 0x14), 0x5Au);
    u8 byte = 0;
    EXPECT_EQ(queue().ReadI2C(0x14, 0xA0, &byte), 0u);
    EXPECT_EQ(byte, 0x5A);
    u32 word = 0;
    EXPECT_EQ(queue().ReadInternalPhy(0x12345, &word), 0u);
    EXPECT_EQ(word, 0x1234u);
    ClearSent();
    u16 half = 0;
    queue().ReadMDIO(1, 0x0002, &half);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(DescGet16(sent()[0].written, 2), 0x0629);
    EXPECT_EQ(sent()[0].written[16], 1) << "interface 1: the external PHY over MDIO";
    EXPECT_EQ(sent()[0].written[17], 1);
}

// A send the firmware refuses is named on the screen by each register
// command, as by the link-status read: a register access routed through
// the queue fails visibly, not only in a status a caller may drop.
TEST_F(AdminQueueObjectTest, RefusedRegisterCommandsShowTheirStatus)
{
    u32 word = 0;
    u16 half = 0;
    u8 byte = 0;
    AqLinkStatus link;
    const struct {
        const char *name;
        u16 opcode;
        std::function<u32()> call;
    } cases[] = {
        {"ReadRegister", 0xFF03, [&] { return queue().ReadRegister(0x1000, &word); }},
        {"WriteRegister", 0xFF04, [&] { return queue().WriteRegister(0x1000, 5); }},
        {"ReadMDIO", 0x0629, [&] { return queue().ReadMDIO(1, 2, &half); }},
        {"WriteMDIO", 0x0628, [&] { return queue().WriteMDIO(1, 2, 0x1E1); }},
        {"ReadInternalPhy", 0x0629, [&] { return queue().ReadInternalPhy(0x12345, &word); }},
        {"WriteInternalPhy", 0x0628, [&] { return queue().WriteInternalPhy(0x12345, 1); }},
        {"ReadI2C", 0x0629, [&] { return queue().ReadI2C(0x14, 0xA0, &byte); }},
        {"WriteI2C", 0x0628, [&] { return queue().WriteI2C(0x14, 0xA0, 0x5A); }},
        {"GetLinkStatus", 0x0607, [&] { return queue().GetLinkStatus(&link); }},
    };
    for (const auto &c : cases) {
        // The plain call must succeed in silence first, which ties the text expected next to the
        // refusal alone.
        EXPECT_EQ(Printed([&] { EXPECT_EQ(c.call(), 0u) << c.name; }), "") << c.name;
        // The forced code has to be used up by the one call that follows. ReadInternalPhy and
        // ReadI2C share 0x0629 with ReadMDIO, and each must first succeed in its own pass.
        model().firmware().SetReturnCode(c.opcode, 14);
        u32 status = 0;
        EXPECT_EQ(Printed([&] { status = c.call(); }), "AQ Command Failed\r\n") << c.name;
        EXPECT_EQ(status, 0xC86A0A02u) << c.name;
    }
}

TEST_F(AdminQueueObjectTest, PhyDebugBytesAndMarks)
{
    struct Case {
        bool allPorts;
        AQ_PhyResetType type;
        bool manage;
        u8 byte;
        u8 portMark, allMark;  // 2: left as it was
    };
    // The byte joins a reset bit with the bits for unmanaged links. One unmanaged port gives 0x10,
    // so a hard external reset makes 0x10 + 0x08 = 0x18; all ports unmanaged give 0x30. The
    // unknown type 9 adds no reset bit and leaves 0x10.
    const Case cases[] = {
        {false, AQ_PHY_INTERNAL_RESET, true, 0x02, 1, 2},
        {false, AQ_PHY_EXTERNAL_HARD_RESET, false, 0x18, 0, 2},
        {true, AQ_PHY_NO_RESET, false, 0x30, 0, 0},
        {true, AQ_PHY_EXTERNAL_RESET, true, 0x04, 1, 1},
        {false, static_cast<AQ_PhyResetType>(9), false, 0x10, 0, 2},
    };
    for (const Case &c : cases) {
        // 7 is neither mark value, so a one-port call that touched the all-ports mark would show.
        // An all-ports call sets both marks.
        queue().allPortsLinkManaged = 7;
        if (c.allPorts)
            queue().SetPhyDebugAllPorts(c.type, c.manage);
        else
            queue().SetPhyDebug(c.type, c.manage);
        EXPECT_EQ(model().firmware().port.state.phy_debug, c.byte) << c.type;
        EXPECT_EQ(queue().portLinkManaged, c.portMark);
        EXPECT_EQ(queue().allPortsLinkManaged, c.allMark == 2 ? 7 : c.allMark);
    }
}

TEST_F(AdminQueueObjectTest, DumpLengthsAndModifiedWords)
{
    EXPECT_TRUE(queue().DumpData(0, 0, AQ_CLUSTER_PORT1).empty());
    EXPECT_TRUE(queue().DumpData(0, 0x8000, AQ_CLUSTER_PORT1).empty()) << "2 x count taken as 16 bits is 0";
    // 3000 words are cut to 2048, which is 4096 bytes.
    EXPECT_EQ(queue().DumpData(0, 3000, AQ_CLUSTER_PORT1).size(), 2048u);
    ClearSent();
    EXPECT_EQ(queue().ModifyData(0, 1, 0xBEEF, AQ_CLUSTER_PORT1), 0u);
    ASSERT_EQ(sent().size(), 1u);
    // 0x0200 is the large-buffer flag. The modify carries it even for a single word, unlike the
    // short dump below.
    EXPECT_EQ(DescGet16(sent()[0].written, 0) & 0x1200, 0x1200);
    const std::vector<std::string> lines = queue().DumpData(0, 3, AQ_CLUSTER_PORT1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0: 0001\r\n") << "the model's pattern";
    // 0xBEEF lies in the buffer low byte first, as ef be. It replaced the pattern's 02 03, which
    // the other cluster still shows.
    EXPECT_EQ(lines[1], "1: efbe\r\n") << "bytes in buffer order";
    EXPECT_EQ(queue().DumpData(0, 3, AQ_CLUSTER_PORT2)[1], "1: 0203\r\n") << "another cluster's table";
    const auto &dump = sent().back().written;
    // The length field counts bytes: 3 words make 6. The later dump of 300 words needs 600, past
    // the 512 limit, and so gets the large-buffer flag.
    EXPECT_EQ(DescGet16(dump, 4), 6);
    EXPECT_EQ(DescGet16(dump, 0) & 0x1200, 0x1000) << "no large-buffer flag up to 512 bytes";
    queue().DumpData(0, 300, AQ_CLUSTER_PORT2);
    EXPECT_EQ(DescGet16(sent().back().written, 0) & 0x1200, 0x1200);
}

TEST_F(AdminQueueObjectTest, SetPhyConfigurationByLinkMode)
{
    // Link mode, PHY-type bit (-1: none) and added speed bit.
    struct Case {
        int mode;
        int bit;
        u8 speed;
    };
    // Mode 1, for example, must send PHY type 1 << 5 = 0x20 and speeds 0x01 | 0x08 = 0x09. Modes
    // without a PHY type send 0 and leave the speeds alone, yet still go through all three
    // commands.
    const Case cases[] = {{1, 5, 0x08},   {3, 1, 0x04},   {21, 24, 0x10}, {26, 0, 0x04}, {30, 17, 0x02},
                          {38, 30, 0x20}, {5, -1, 0x00},  {0, -1, 0x00},  {39, -1, 0x00}};
    auto &state = model().firmware().port.state;
    for (const Case &c : cases) {
        // Set afresh for each row, because the configuration sent in one pass could otherwise
        // carry over into the next. Both values must survive in the command: the abilities 0x03
        // come back as 0x33, with 0x30 added.
        state.speeds = 0x01;
        state.abilities = 0x03;
        ClearSent();
        HSS_SETTING setting;
        setting.hssMode = static_cast<_tdHSSMode>(c.mode);
        EXPECT_EQ(queue().SetLinkMode(setting), 0u);
        // The order matters: the present abilities are read, merged into the new configuration and
        // sent, and only then is the link restarted.
        ASSERT_EQ(SentOpcodes(), (std::vector<u16>{0x0600, 0x0601, 0x0605})) << c.mode;
        const auto &config = sent()[1].written;
        EXPECT_EQ(DescGet32(config, 16), c.bit < 0 ? 0u : 1u << c.bit) << c.mode;
        EXPECT_EQ(config[20], 0x01 | c.speed) << c.mode;
        EXPECT_EQ(config[21], 0x33) << c.mode;
        EXPECT_EQ(sent()[2].written[16], 0x06) << "restart with the link enabled";
    }
}

TEST_F(AdminQueueObjectTest, VersionLinkStatusAndAbilities)
{
    EXPECT_EQ(queue().GetVersion(), "FW_Ver: 6.1\r\nAPI_Ver: 1.9\r\n");
    auto &state = model().firmware().port.state;
    // Every field gets a different value, so an answer decoded from the wrong offset can't pass by
    // chance.
    state.phy_type = 0x18;
    state.link_speed = 0x10;
    state.link_info = 0xC3;
    state.an_info = 0x21;
    state.ext_info = 0x90;
    state.loopback = 5;
    state.max_frame_size = 1522;
    state.config = 0x06;
    AqLinkStatus status;
    EXPECT_EQ(queue().GetLinkStatus(&status), 0u);
    EXPECT_EQ(status.phyType, 0x18u);
    EXPECT_EQ(status.linkSpeed, 0x10u);
    EXPECT_EQ(status.linkInfo, 0xC3);
    EXPECT_EQ(status.anInfo, 0x21);
    EXPECT_EQ(status.extInfo, 0x90);
    EXPECT_EQ(status.loopback, 5);
    EXPECT_EQ(status.maxFrameSize, 1522);
    EXPECT_EQ(status.config, 0x06);
    const AqPhyAbilities abilities = queue().GetPHYAbility();
    // The PHY types are a little-endian 32-bit mask at the start of the answer, so 0x02000000
    // shows up as 0x02 in byte 3.
    EXPECT_EQ(abilities.bytes[3], 0x02) << "PHY types 0x2000000";
    EXPECT_EQ(abilities.bytes[4], state.speeds);
    EXPECT_EQ(abilities.bytes[20], 0x01) << "module type";
}

// The text functions are static, so no adapter or fixture is needed.
TEST(AdminQueueTexts, StatusAndReturnValueTexts)
{
    EXPECT_EQ(CAdminQ::StatusText(0), "ZelInitializeAdminQ SUCCESS!\r\n");
    EXPECT_EQ(CAdminQ::StatusText(0xC86A0A04u), "AQ Timeout\r\n");
    // A status without a text of its own is printed as lower-case hex.
    EXPECT_EQ(CAdminQ::StatusText(0xC86A0A03u), "AQ FAILED! Error: 0xc86a0a03\r\n");
    EXPECT_EQ(CAdminQ::ReturnValueText(0), "");
    EXPECT_EQ(CAdminQ::ReturnValueText(1), "Error! AQ: Operation not permitted!\r\n");
    EXPECT_EQ(CAdminQ::ReturnValueText(13), "Error! AQ: Attempt to create somthing that exists!\r\n");
    EXPECT_EQ(CAdminQ::ReturnValueText(22), "Error! AQ: File too big!\r\n");
    // 22 is the last code with its own text here; 23, just past it, and 40 share the fallback.
    EXPECT_EQ(CAdminQ::ReturnValueText(23), "Error! AQ: Unkown error!\r\n");
    EXPECT_EQ(CAdminQ::ReturnValueText(40), "Error! AQ: Unkown error!\r\n");
}

} // namespace
