// The external PHY's clause-45 registers over the firmware's MDIO commands:
// the descriptor each sends, the round trip through the simulated firmware,
// and the PHY interface and tools queue given back on every road out.
#include <string>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_mdio.h"
#include "zel_phy_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::DescGet16;
using zkt::sim::QueueDescriptor;

// Stand-ins of the PHY interface operations: what they were asked and what
// the next take answers.
struct PhyInterface {
    u32 taken = 0, given_back = 0;
    STATUS_CODE answer = ZEL_SUCCESS;
} g_phy_interface;

STATUS_CODE TakePhyInterface(ADAPTER_HANDLE)
{
    g_phy_interface.taken++;
    return g_phy_interface.answer;
}

STATUS_CODE GiveBackPhyInterface(ADAPTER_HANDLE)
{
    g_phy_interface.given_back++;
    return ZEL_SUCCESS;
}

class OzukMdio : public zkt::test::OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
        g_phy_interface = {};
        zel::core::SetSlot<ZEL_SLOT_AcquirePhyInterfaceOwnership>(&adapter().Functions, TakePhyInterface);
        zel::core::SetSlot<ZEL_SLOT_ReleasePhyInterfaceOwnership>(&adapter().Functions, GiveBackPhyInterface);
        block().ExtPhy.PhyHandle = 0x0231;
        block().ExtPhy.PhyNodeIndex = 2;
        Model(0).firmware().ClearCommands();
    }
    std::vector<QueueDescriptor> Mdio(u16 opcode) { return SentTo(0, opcode); }
};

TEST_F(OzukMdio, WriteAndReadBackAtThePhysNode)
{
    const s32 references = block().ToolsQueueReferences;
    ASSERT_EQ(ZelWritePhyRegister16Ex(handle_, 0x101, 0xC0DE, 0xBEEF), ZEL_SUCCESS);
    u16 value = 0;
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 1, 0xC0DE, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xBEEFu);
    EXPECT_EQ(Model(0).firmware().mdio.at({1, 0xC0DE}), 0xBEEFu);

    const std::vector<QueueDescriptor> writes = Mdio(OZUK_AQC_WRITE_MDIO), reads = Mdio(OZUK_AQC_READ_MDIO);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(reads.size(), 1u);
    for (const QueueDescriptor &desc : {writes[0], reads[0]}) {
        EXPECT_EQ(desc[16], block().Hw.port_info->lport) << "logical port";
        EXPECT_EQ(desc[17], 0x01) << "port flags";
        EXPECT_EQ(desc[18], 0x40) << "node type";
        EXPECT_EQ(desc[19], 2) << "node index";
        EXPECT_EQ(DescGet16(desc, 20), 0x0231u) << "PHY handle";
        EXPECT_EQ(desc[22], 0x41) << "device 1 (the low byte of 0x101), clause 45";
        EXPECT_EQ(DescGet16(desc, 24), 0xC0DEu);
    }
    EXPECT_EQ(DescGet16(writes[0], 26), 0xBEEFu);
    EXPECT_EQ(g_phy_interface.taken, 2u);
    EXPECT_EQ(g_phy_interface.given_back, 2u);
    EXPECT_EQ(block().ToolsQueueReferences, references);
}

TEST_F(OzukMdio, FailuresGiveBackWhatWasTaken)
{
    struct Case {
        const char *name;
        u32 device;
        STATUS_CODE take; // the PHY interface's answer
        bool firmware_refuses;
        STATUS_CODE status;
        const char *line;
        u32 sent, given_back;
    };
    const Case cases[] = {
        {"firmware refuses", 1, ZEL_SUCCESS, true, 0xC86A0A02u, "Error in writing MDIO register.\n", 1, 1},
        {"device past 0x1F", 0x20, ZEL_SUCCESS, false, 0xC86A0A02u, "Error in writing MDIO register.\n", 0, 1},
        {"PHY interface busy", 1, 0xC86A2014u, false, 0xC86A2014u, "Error during acquiring PHY Flash ownership.\n", 0,
         0},
    };
    for (const Case &c : cases) {
        for (bool write : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (write ? " (write)" : " (read)"));
            const u16 opcode = write ? OZUK_AQC_WRITE_MDIO : OZUK_AQC_READ_MDIO;
            g_phy_interface = {};
            g_phy_interface.answer = c.take;
            Model(0).firmware().ClearCommands();
            if (c.firmware_refuses)
                Model(0).injected_faults().AnswerCommand("firmware", opcode, 0x05);
            const s32 references = block().ToolsQueueReferences;
            u16 value = 0x5A5A;
            STATUS_CODE status = 0;
            const std::string debug = DebugOutput(ZEL_DEBUG_FAILURES, [&] {
                status = write ? ZelWritePhyRegister16Ex(handle_, c.device, 0x10, 7)
                               : ZelReadPhyRegister16Ex(handle_, c.device, 0x10, &value);
            });
            EXPECT_EQ(status, c.status);
            EXPECT_NE(debug.find(c.line), std::string::npos) << debug;
            EXPECT_EQ(Mdio(opcode).size(), c.sent);
            EXPECT_EQ(g_phy_interface.given_back, c.given_back);
            EXPECT_EQ(block().ToolsQueueReferences, references);
            EXPECT_EQ(value, 0x5A5Au) << "a failed read leaves the value";
        }
    }
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 1, 0x10, nullptr), ZEL_INVALID_PARAMETER);
}

// Without port records (an adapter opened without the shared code's port
// set-up) the command's port comes from the LAN port register: one that
// cannot be read sent the command to port 0's PHY. Nothing is sent, the
// PHY interface is given back and the read's failure is the answer.
TEST_F(OzukMdio, NoCommandGoesToAPortThatCannotBeRead)
{
    port_info_100g *const records = block().Hw.port_info;
    block().Hw.port_info = nullptr;
    const u32 port_reg = 0x1D2400u + 4u * block().Hw.pf_index;
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        const u16 opcode = write ? OZUK_AQC_WRITE_MDIO : OZUK_AQC_READ_MDIO;
        g_phy_interface = {};
        Model(0).firmware().ClearCommands();
        Model(0).injected_faults().FailRegisters(0, port_reg, port_reg, zkt::sim::Faults::Access::Read, 1);
        u16 value = 0x5A5A;
        EXPECT_EQ(write ? ZelWritePhyRegister16Ex(handle_, 1, 0x10, 7) : ZelReadPhyRegister16Ex(handle_, 1, 0x10, &value),
                  ZEL_OS_IO_FAILURE);
        Model(0).injected_faults().Clear();
        EXPECT_TRUE(Mdio(opcode).empty());
        EXPECT_EQ(g_phy_interface.given_back, 1u);
        EXPECT_EQ(value, 0x5A5Au);
    }
    block().Hw.port_info = records;
}

TEST_F(OzukMdio, TheSharedCodeCommandsRefuseBadArguments)
{
    hw_100g *hw = &block().Hw;
    ozuk_link_topo_addr topo = {};
    u16 value = 0;
    EXPECT_EQ(ozuk_aq_read_mdio(hw, topo, 0, true, 0, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_read_mdio(hw, topo, 0x20, true, 0, &value), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_write_mdio(hw, topo, 0x20, false, 0, 1), OZUK_ERR_PARAM);
    EXPECT_TRUE(Mdio(OZUK_AQC_READ_MDIO).empty());
    // Clause 22 marks the device byte with 0x20.
    ASSERT_EQ(ozuk_aq_write_mdio(hw, topo, 0x1F, false, 3, 9), OZUK_SUCCESS);
    ASSERT_EQ(Mdio(OZUK_AQC_WRITE_MDIO).size(), 1u);
    EXPECT_EQ(Mdio(OZUK_AQC_WRITE_MDIO)[0][22], 0x3F);
}

} // namespace
