// The 100-gigabit family adapter on simulated functions: ADD builds it with
// its OKL PHY and switches link management on; the port mapping from the
// port-number register, the firmware's link topology and the mux register,
// on both controller variants; the side-band SerDes access, the LCB window,
// the status readers and the fixed layouts.
#include <gtest/gtest.h>

#include "oskaland_test_support.h"
#include "register_explorer.h"

namespace zkt::test {
namespace {

TEST_F(OskalandAdapter, AddBuildsTheFamilyAdapterAndSwitchesLinkManagementOn)
{
    // The ASSERT after this call ends the test on a null adapter, because the lines below it
    // dereference the pointer.
    Adapter_Oskaland *adapter = Add(1);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->internalPhyType, 12u);
    EXPECT_EQ(adapter->getSystemType(), 16u);
    ASSERT_NE(adapter->getCurrentPhy(), nullptr);
    EXPECT_EQ(adapter->getCurrentPhy()->getTag(), "OKL");
    EXPECT_NE(adapter->getCurrentPhy()->getRegisterExplorer(), nullptr);
    EXPECT_EQ(adapter->linkSpeedNames.size(), 12u);
    EXPECT_EQ(adapter->phyTypeNamesLow.at(63), "100GBASE-DR");
    EXPECT_EQ(adapter->phyTypeNamesHigh.at(4), "100G-AUI2");
    // The register explorer checked above belongs to the PHY. The adapter's own GetRegObj stays
    // null after ADD, so a caller cannot count on it.
    EXPECT_EQ(adapter->GetRegObj(), nullptr);
    EXPECT_FALSE(adapter->IsSimulation());
    // Link management on (0x40), then the topology: the own port, then ports
    // 0 up to the first one past the port count.
    const auto management = Sent(0, 0x0622);
    ASSERT_EQ(management.size(), 1u);
    EXPECT_EQ(management[0].request[19], 0x40);
    const auto topology = Sent(0, 0x06E0);
    // One query for the own port plus ports 0 to 4 makes six. Request byte 17 tells the two kinds
    // apart: 0 for the own port, 1 when byte 16 carries a port number.
    ASSERT_EQ(topology.size(), 6u);
    EXPECT_EQ(topology[0].request[17], 0);
    EXPECT_EQ(topology[0].request[18], 0x26);
    for (int j = 0; j <= 4; j++) {
        EXPECT_EQ(topology[1 + j].request[16], j);
        EXPECT_EQ(topology[1 + j].request[17], 1);
    }
    EXPECT_EQ(sim::DescGet16(topology.back().answer, 6), 18) << "the query past the port count ends the loop";
    const std::string removed = Run("DEL");
    EXPECT_EQ(removed.find("Error"), std::string::npos) << removed;
}

TEST_F(OskalandAdapter, PortMappingCases)
{
    Adapter_Oskaland *adapter = Add(1);
    ASSERT_NE(adapter, nullptr);
    sim::OzukModel &model = Model(0);
    sim::OzukFirmware &firmware = model.firmware();
    // The port found at start-up: MAC port 0 in the QSFP cage shared with 2 and 3.
    const portMapping &map = adapter->ownPortMapping;
    EXPECT_EQ(map.macPort, 0);
    EXPECT_EQ(map.cageNodeHandle, 0x1A);
    EXPECT_EQ(map.cageType, 20);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(map.sharedCagePorts, (std::vector<s32>{2, 3}));
    EXPECT_TRUE(map.breakout);
    EXPECT_EQ(map.serdesAddresses, (std::vector<u16>{8, 7, 6, 5, 4, 3, 2, 1}));
    // The sensor sits one past the highest SerDes address: 9 after 8 here, 3 after 2 on the
    // two-SerDes variant.
    EXPECT_EQ(map.sensorAddress, 9);

    const struct {
        u32 portRegister; // 0x1D2400 + 4 × PF
        u8 cage;          // of the function's own port
        bool muxed;
        // 255 in quad, pcsPort or serdes means the port has no mapping. The call still succeeds in
        // that case.
        u16 macPort, quad, pcsPort, serdes;
        // An SFP cage gives 1 lane even when its MAC port has no mapping, as for port 4, while
        // cage type 21 gives 0.
        u32 lanes;
    } cases[] = {
        {13, 19, false, 5, 1, 2, 6, 4},     // 13 & 7 = 5
        {1, 17, true, 1, 1, 0, 2, 1},       // SFP, muxed
        {1, 17, false, 1, 1, 0, 4, 1},      // SFP, not muxed
        {4, 17, false, 4, 255, 255, 255, 1}, // SFP cages serve MAC ports 0-3 only
        {6, 21, false, 6, 255, 255, 255, 0}, // an unknown cage type
        {7, 20, true, 7, 1, 3, 7, 4},
    };
    // The cases reach MAC port 7, so the simulated topology needs eight ports.
    firmware.topology_ports = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "register " << c.portRegister << " cage " << (int)c.cage);
        model.registers().Poke(0x1D2400, c.portRegister);
        // Bit 2 of this register is the mux state. For MAC port 1 in an SFP cage it moves the
        // SerDes number from 4 to 2.
        model.registers().Poke(0xB81E0, c.muxed ? 0x4 : 0);
        // Dropping the previous case's entries leaves the own port as the only one set up with
        // node handle 0x30, so no other port should count as sharing its cage.
        firmware.port_modules.clear();
        firmware.port_modules[c.macPort].cage_type = c.cage;
        firmware.port_modules[c.macPort].node_handle = 0x30;
        // The own-port query carries no port number, so the firmware's answer has to be moved
        // together with the register.
        firmware.topology_own_port = c.macPort;
        // The call refills ownPortMapping in place, and map is a reference to it, so the checks
        // below see the new values without fetching it again.
        ASSERT_EQ(adapter->GetPortNumberMappingByPF(0), 0u);
        EXPECT_EQ(map.macPort, c.macPort);
        EXPECT_EQ(map.cageType, c.cage);
        EXPECT_EQ(map.muxed, c.muxed);
        EXPECT_EQ(map.pcsQuad, c.quad);
        EXPECT_EQ(map.pcsPort, c.pcsPort);
        EXPECT_EQ(map.pmdSerdesNumber, c.serdes);
        EXPECT_EQ(adapter->lanesPrimaryPhyLine, c.lanes);
        // Start-up left breakout set and ports 2 and 3 in the list, so these two checks also show
        // that a new mapping drops the old sharing.
        EXPECT_FALSE(map.breakout);
        EXPECT_TRUE(map.sharedCagePorts.empty());
    }

    // A failed first query (a port with neither a module nor a cage): cage
    // 255, mapped by the QSFP rows.
    model.registers().Poke(0x1D2400, 2);
    firmware.port_modules.clear();
    for (auto &port : firmware.link.ports)
        port.cage = false;
    ASSERT_EQ(adapter->GetPortNumberMappingByPF(0), 0u);
    // Cage type 255 still gets a SerDes number and four lanes, unlike the unknown type 21 above,
    // which gets neither.
    EXPECT_EQ(map.cageType, 255);
    EXPECT_EQ(map.cageNodeHandle, 255);
    EXPECT_EQ(map.pmdSerdesNumber, 1);
    EXPECT_EQ(adapter->lanesPrimaryPhyLine, 4u);

    // A shared port found before a later port's query fails keeps breakout.
    firmware.topology_own_port = 0;
    firmware.topology_ports = 4;
    model.registers().Poke(0x1D2400, 0);
    // Equal node handles are what make two ports share a cage. Ports 0 and 1 both have 0x1A, port
    // 3 has 0x1C, and port 2 has no cage since the loop above cleared them.
    for (u8 port : {0, 1})
        firmware.port_modules[port] = Cage(20, 0x1A);
    firmware.port_modules[3] = Cage(20, 0x1C);
    ASSERT_EQ(adapter->GetPortNumberMappingByPF(0), 0u);
    // The list leaves out the own port, 0, although it has the same handle.
    EXPECT_EQ(map.sharedCagePorts, std::vector<s32>{1});
    EXPECT_TRUE(map.breakout) << "port 2 answers no cage after port 1 shared it";
}

TEST_F(OskalandAdapter, TwoSerdesVariant)
{
    Adapter_Oskaland *adapter = Add(2);
    ASSERT_NE(adapter, nullptr);
    sim::OzukModel &model = Model(1);
    const portMapping &map = adapter->ownPortMapping;
    EXPECT_EQ(map.serdesAddresses, (std::vector<u16>{2, 1}));
    EXPECT_EQ(map.sensorAddress, 3);
    // MAC ports 0 and 1 each get their own quad and SerDes number, with PCS port 0 in both. Port 2
    // has no mapping but still reports one lane.
    for (u32 port : {0u, 1u, 2u}) {
        // The port-number registers are four bytes apart, so function 1 reads 0x1D2404.
        model.registers().Poke(0x1D2400 + 4, port);
        ASSERT_EQ(adapter->GetPortNumberMappingByPF(1), 0u);
        EXPECT_EQ(adapter->lanesPrimaryPhyLine, 1u);
        EXPECT_EQ(map.pcsQuad, port < 2 ? port : 255u);
        EXPECT_EQ(map.pcsPort, port < 2 ? 0u : 255u);
        EXPECT_EQ(map.pmdSerdesNumber, port < 2 ? port : 255u);
    }
}

TEST_F(OskalandAdapter, SidebandSerdesAccessByteForByte)
{
    Adapter_Oskaland *adapter = Add(1);
    ASSERT_NE(adapter, nullptr);
    sim::OzukFirmware &firmware = Model(0).firmware();
    // Start-up has already sent commands, and clearing them lets the count of three cover just the
    // calls below.
    firmware.ClearCommands();
    u32 value = 0;
    ASSERT_EQ(adapter->ReadEthW32(3, 0x25, &value), 0u);
    ASSERT_EQ(adapter->ReadPCIeSBus(3, 0x25, &value), 0u);
    ASSERT_EQ(adapter->WriteEthW32(3, 0x25, 0xCAFE), 0u);
    const auto sent = Sent(0, 0x0C00);
    ASSERT_EQ(sent.size(), 3u);
    // Register 0x25 is sent as a byte address, 0x25 × 4 = 0x94, in byte 6. The first argument, 3,
    // shows up as 0x30 in byte 8. Bytes 12 to 15 are the data field, zero for a read.
    EXPECT_EQ(sent[0].buffer_in,
              (std::vector<u8>{0x02, 0, 0, 0x40, 0x0F, 0, 0x94, 0x00, 0x30, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<u8> pcie = sent[0].buffer_in;
    pcie[0] = 0x07;
    EXPECT_EQ(sent[1].buffer_in, pcie) << "only the destination differs";
    EXPECT_EQ(sim::DescGet16(sent[0].request, 0) & 0x3400, 0x3400);
    // A read declares 12 bytes and a write 16, the additional four being the data field.
    EXPECT_EQ(sim::DescGet32(sent[0].request, 16), 12u);
    EXPECT_EQ(sim::DescGet32(sent[2].request, 16), 16u);
    EXPECT_EQ(sent[2].buffer_in[2], 1);
    EXPECT_EQ(sent[2].buffer_in[12] | sent[2].buffer_in[13] << 8, 0xCAFE);
    // Reading back through the same path shows that the write reached the register that the read
    // addresses.
    ASSERT_EQ(adapter->ReadEthW32(3, 0x25, &value), 0u);
    EXPECT_EQ(value, 0xCAFEu);
}

TEST_F(OskalandAdapter, LcbWindowStatusReadersAndFixedLayouts)
{
    Adapter_Oskaland *adapter = Add(1);
    ASSERT_NE(adapter, nullptr);
    sim::OzukModel &model = Model(0);
    u32 data = 0x1234;
    // The two addresses lie on either side of the window boundary: 0x2AFF gives 0x7E02AFF in the
    // address register and 0x2B00 gives 0x7F02B00.
    for (const auto &[address, window] : {std::pair{0x2AFFu, 0x7E00000u}, std::pair{0x2B00u, 0x7F00000u}}) {
        // Bit 31 of this register means busy, so it is cleared before each access.
        model.registers().Poke(0x9E944, 0);
        ASSERT_EQ(adapter->ExecutePCIeLCB(address, data, PCIE_LCB_WRITE), 0u);
        EXPECT_EQ(model.registers().Peek(0x9E944), address | window);
        EXPECT_EQ(model.registers().Peek(0x9E940), 0x1234u);
    }
    model.registers().Poke(0x9E944, 0);
    // An explicit register space of 1 selects the upper window even though address 0x10 is below
    // 0x2B00.
    ASSERT_EQ(adapter->ExecutePCIeLCB(0x10, data, PCIE_LCB_WRITE, static_cast<E_REGISTER_SPACE_PCIE_LCB>(1)), 0u);
    EXPECT_EQ(model.registers().Peek(0x9E944), 0x10u | 0x7F00000u);
    // Busy on every attempt: a time-out, nothing read, data untouched.
    model.registers().Poke(0x9E944, 0x80000000);
    model.registers().Poke(0x9E940, 0x9999);
    data = 0x5A;
    EXPECT_EQ(adapter->ExecutePCIeLCB(0x10, data, PCIE_LCB_READ), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(data, 0x5Au);
    // The address register still holds just the busy bit, so no request was written over the
    // pending one.
    EXPECT_EQ(model.registers().Peek(0x9E944), 0x80000000u);

    // The text starts non-empty so that the exact comparisons show each reader replacing it, not
    // appending to it.
    std::string text = "old";
    model.registers().Poke(0x75750, 3);
    EXPECT_EQ(adapter->GetDebugMode(text), 0u);
    EXPECT_EQ(text, "Enabled");
    model.registers().Poke(0xB6138, 2);
    EXPECT_EQ(adapter->GetNvmSecurityStatus(text), 0u);
    EXPECT_EQ(text, "Disabled");

    // Starting from an empty list shows that neither of the next two calls adds an entry. A count
    // of 4 is refused with 1, while the call with true returns 0 and still lays nothing out.
    adapter->portMappings.clear();
    EXPECT_EQ(adapter->GetPortNumberMapping(4, false), 1u);
    EXPECT_TRUE(adapter->portMappings.empty());
    EXPECT_EQ(adapter->GetPortNumberMapping(3, true), 0u);
    EXPECT_TRUE(adapter->portMappings.empty());
    ASSERT_EQ(adapter->GetPortNumberMapping(8, false), 0u);
    ASSERT_EQ(adapter->portMappings.size(), 8u);
    EXPECT_EQ(adapter->portMappings[5].macPort, 5);
    EXPECT_EQ(adapter->portMappings[5].pcsPort, 12);
    EXPECT_EQ(adapter->portMappings[5].pmdSerdesNumber, 6);
    EXPECT_EQ(adapter->lanesPrimaryPhyLine, 1u);
    // A second layout replaces the first: the list ends with 2 entries, not 10, and the line lanes
    // go from 1 to 4.
    ASSERT_EQ(adapter->GetPortNumberMapping(2, false), 0u);
    EXPECT_EQ(adapter->portMappings.size(), 2u);
    EXPECT_EQ(adapter->portMappings[1].pmdSerdesNumber, 4);
    EXPECT_EQ(adapter->lanesPrimaryPhyLine, 4u);
    EXPECT_EQ(adapter->lanesPrimaryPhyHost, 0u);

    // The module's I2C bytes through the register explorer.
    sim::OzukFirmware::PortModule &module = model.firmware().port_modules[0];
    // The offset passed to ReadI2C and WriteI2C is the index into this image. The module is held
    // by reference, so the write below can be checked here directly.
    module.image[0x10] = 0x77;
    u8 byte = 0;
    ASSERT_EQ(adapter->ReadI2C(0x10, 0xA0, &byte), 0u);
    EXPECT_EQ(byte, 0x77);
    ASSERT_EQ(adapter->WriteI2C(0x11, 0xA0, 0x66), 0u);
    EXPECT_EQ(module.image[0x11], 0x66);
}

} // namespace
} // namespace zkt::test
