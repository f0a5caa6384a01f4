// The 100-gigabit family adapter on simulated functions: ADD builds it with
// its OKL PHY and switches link management on; the port mapping from the
// port-number register, the firmware's link topology and the mux register,
// on both controller variants; the side-band SerDes access, the simulated
// SerDes laid out as the adapter maps them by variant, the LCB window into the
// PCIe core, the status readers and the fixed layouts.
#include <gtest/gtest.h>

#include "oskaland_test_support.h"
#include "phy_ctrl_status.h"
#include "register_explorer.h"
#include "sim/ozuk/ozuk_serdes.h"

namespace zkt::test {
namespace {

TEST_F(OskalandAdapter, AddBuildsTheFamilyAdapterAndSwitchesLinkManagementOn)
{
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
    EXPECT_EQ(adapter->GetRegObj(), nullptr);
    EXPECT_FALSE(adapter->IsSimulation());
    // Link management on (0x40), then the topology: the own port, then ports
    // 0 up to the first one past the port count.
    const auto management = Sent(0, 0x0622);
    ASSERT_EQ(management.size(), 1u);
    EXPECT_EQ(management[0].request[19], 0x40);
    const auto topology = Sent(0, 0x06E0);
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
    EXPECT_EQ(map.sharedCagePorts, (std::vector<s32>{2, 3}));
    EXPECT_TRUE(map.breakout);
    EXPECT_EQ(map.serdesAddresses, (std::vector<u16>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(map.sensorAddress, 9);

    const struct {
        u32 portRegister; // 0x1D2400 + 4 × PF
        u8 cage;          // of the function's own port
        bool muxed;
        u16 macPort, quad, pcsPort, serdes;
        u32 lanes;
    } cases[] = {
        {13, 19, false, 5, 1, 2, 6, 4},     // 13 & 7 = 5
        {1, 17, true, 1, 1, 0, 2, 1},       // SFP, muxed
        {1, 17, false, 1, 1, 0, 4, 1},      // SFP, not muxed
        {4, 17, false, 4, 255, 255, 255, 1}, // SFP cages serve MAC ports 0-3 only
        {6, 21, false, 6, 255, 255, 255, 0}, // an unknown cage type
        {7, 20, true, 7, 1, 3, 7, 4},
    };
    firmware.topology_ports = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "register " << c.portRegister << " cage " << (int)c.cage);
        model.registers().Poke(0x1D2400, c.portRegister);
        model.registers().Poke(0xB81E0, c.muxed ? 0x4 : 0);
        firmware.port_modules.clear();
        firmware.port_modules[c.macPort].cage_type = c.cage;
        firmware.port_modules[c.macPort].node_handle = 0x30;
        firmware.topology_own_port = c.macPort;
        ASSERT_EQ(adapter->GetPortNumberMappingByPF(0), 0u);
        EXPECT_EQ(map.macPort, c.macPort);
        EXPECT_EQ(map.cageType, c.cage);
        EXPECT_EQ(map.muxed, c.muxed);
        EXPECT_EQ(map.pcsQuad, c.quad);
        EXPECT_EQ(map.pcsPort, c.pcsPort);
        EXPECT_EQ(map.pmdSerdesNumber, c.serdes);
        EXPECT_EQ(adapter->lanesPrimaryPhyLine, c.lanes);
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
    EXPECT_EQ(map.cageType, 255);
    EXPECT_EQ(map.cageNodeHandle, 255);
    EXPECT_EQ(map.pmdSerdesNumber, 1);
    EXPECT_EQ(adapter->lanesPrimaryPhyLine, 4u);

    // A shared port found before a later port's query fails keeps breakout.
    firmware.topology_own_port = 0;
    firmware.topology_ports = 4;
    model.registers().Poke(0x1D2400, 0);
    for (u8 port : {0, 1})
        firmware.port_modules[port] = Cage(20, 0x1A);
    firmware.port_modules[3] = Cage(20, 0x1C);
    ASSERT_EQ(adapter->GetPortNumberMappingByPF(0), 0u);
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
    for (u32 port : {0u, 1u, 2u}) {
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
    firmware.ClearCommands();
    u32 value = 0;
    ASSERT_EQ(adapter->ReadEthW32(3, 0x25, &value), 0u);
    ASSERT_EQ(adapter->ReadPCIeSBus(3, 0x25, &value), 0u);
    ASSERT_EQ(adapter->WriteEthW32(3, 0x25, 0xCAFE), 0u);
    const auto sent = Sent(0, 0x0C00);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].buffer_in,
              (std::vector<u8>{0x02, 0, 0, 0x40, 0x0F, 0, 0x94, 0x00, 0x30, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<u8> pcie = sent[0].buffer_in;
    pcie[0] = 0x07;
    EXPECT_EQ(sent[1].buffer_in, pcie) << "only the destination differs";
    EXPECT_EQ(sim::DescGet16(sent[0].request, 0) & 0x3400, 0x3400);
    EXPECT_EQ(sim::DescGet32(sent[0].request, 16), 12u);
    EXPECT_EQ(sim::DescGet32(sent[2].request, 16), 16u);
    EXPECT_EQ(sent[2].buffer_in[2], 1);
    EXPECT_EQ(sent[2].buffer_in[12] | sent[2].buffer_in[13] << 8, 0xCAFE);
    ASSERT_EQ(adapter->ReadEthW32(3, 0x25, &value), 0u);
    EXPECT_EQ(value, 0xCAFEu);
}

// The adapter and the simulated device agree on where the sensor sits: the
// SerDes library reads the sensor block at the mapped address on both
// variants, over the firmware's side band.
TEST_F(OskalandAdapter, SensorOfBothVariantsThroughTheSerdesLibrary)
{
    const struct {
        u32 slot;
        int function;
        bool eight;
        u16 sensor;
        const char *raw;
        s32 degrees;
    } cases[] = {{1, 0, true, 9, "311", 38}, {2, 1, false, 3, "0xFF4", -1}};
    for (const auto &c : cases) {
        Adapter_Oskaland *adapter = Add(c.slot);
        ASSERT_NE(adapter, nullptr);
        sim::OzukModel &model = Model(c.function);
        EXPECT_EQ(model.serdes().eight_serdes(), c.eight);
        EXPECT_EQ(adapter->ownPortMapping.sensorAddress, c.sensor);
        std::string error;
        ASSERT_TRUE(model.serdes().ethernet().Configure("sensor-temp", c.raw, &error)) << error;
        s32 degrees = 0;
        ASSERT_EQ(adapter->getCurrentPhy()->getPhyCtrlStatusObj()->SdalGetTemperature(degrees), 0u);
        EXPECT_EQ(degrees, c.degrees) << c.slot;
    }
}

TEST(OzukSerdes, VariantSettingsAndWhichMessagesReachTheChips)
{
    struct Case {
        const char *variant, *limit;
        u16 device;
        bool eight;
    };
    const Case cases[] = {{nullptr, nullptr, 0x1595, true}, {nullptr, nullptr, 0x1596, false},
                          {nullptr, "0x1591", 0x1592, false}, {"two", nullptr, 0x1590, false},
                          {"eight", "0x1500", 0x159D, true}};
    for (const Case &c : cases) {
        sim::OzukSerdes serdes;
        std::string error;
        bool handled = false;
        if (c.variant) {
            ASSERT_TRUE(serdes.Configure("variant", c.variant, &error, &handled)) << error;
        }
        if (c.limit) {
            ASSERT_TRUE(serdes.Configure("device-id-limit", c.limit, &error, &handled)) << error;
        }
        serdes.Attach(c.device);
        EXPECT_EQ(serdes.eight_serdes(), c.eight) << std::hex << c.device;
        // The sensor block's IP type (17) answers at 9 or 3; 9 is no SBus
        // device of the two-SerDes variant and stays a plain side-band register.
        u32 value = 0;
        bool ok = false;
        EXPECT_TRUE(serdes.Message(2, false, (c.eight ? 9u : 3u) << 20 | 0xFF << 2, &value, &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(value, 17u);
        EXPECT_EQ(serdes.Message(2, false, 9u << 20 | 0xFF << 2, &value, &ok), c.eight);
    }
    sim::OzukSerdes serdes;
    u32 value = 0;
    bool ok = false;
    // The MAC's neighbour blocks and other destinations are not SBus messages.
    EXPECT_FALSE(serdes.Message(2, false, 0x03000108, &value, &ok));
    EXPECT_FALSE(serdes.Message(3, false, 1u << 20, &value, &ok));
    EXPECT_TRUE(serdes.Message(7, false, 31u << 20 | 0xFF << 2, &value, &ok)); // PCIe lane 15
    EXPECT_TRUE(serdes.Message(2, false, 0xFEu << 20 | 2 << 2, &value, &ok));  // the SBus controller
    EXPECT_EQ(value, 10u);                                                     // devices + 1
    std::string error;
    bool handled = false;
    EXPECT_FALSE(serdes.Configure("variant", "four", &error, &handled));
    EXPECT_TRUE(handled);
    EXPECT_FALSE(serdes.Configure("device-id-limit", "0x10000", &error, &handled));
    EXPECT_FALSE(serdes.Configure("serdes", "sensor-temp", &error, &handled));
    EXPECT_TRUE(serdes.Configure("serdes", "sensor-temp:311", &error, &handled)) << error;
    EXPECT_FALSE(serdes.Configure("link", "up", &error, &handled));
    EXPECT_FALSE(handled);
}

TEST_F(OskalandAdapter, LcbWindowStatusReadersAndFixedLayouts)
{
    Adapter_Oskaland *adapter = Add(1);
    ASSERT_NE(adapter, nullptr);
    sim::OzukModel &model = Model(0);
    sim::OzukLcbWindow &lcb = model.lcb();
    u32 data = 0x1234;
    // Space 2 picks its window by address; the write lands in the PCIe
    // core's register space the window code selects.
    const struct {
        u32 address, space, window;
    } writes[] = {{0x2AFF, 2, 0x7E00000}, {0x2B00, 2, 0x7F00000}, {0x10, 1, 0x7F00000}, {0x2B00, 0, 0x7E00000}};
    for (const auto &w : writes) {
        data = 0x1000 + w.address;
        ASSERT_EQ(adapter->ExecutePCIeLCB(w.address, data, PCIE_LCB_WRITE,
                                          static_cast<E_REGISTER_SPACE_PCIE_LCB>(w.space)),
                  0u);
        EXPECT_EQ(model.registers().Peek(0x9E944), w.address | w.window);
        EXPECT_EQ(lcb.core().Peek(w.window == 0x7E00000 ? 0 : 1, w.address), 0x1000 + w.address);
    }
    lcb.core().Poke(0, 0x4C, 0xABCD);
    ASSERT_EQ(adapter->ExecutePCIeLCB(0x4C, data, PCIE_LCB_READ), 0u);
    EXPECT_EQ(data, 0xABCDu);
    // Four busy reads: the fifth attempt claims the window.
    lcb.SetBusyReads(4);
    const u32 before = lcb.control_reads();
    data = 0;
    ASSERT_EQ(adapter->ExecutePCIeLCB(0x4C, data, PCIE_LCB_READ), 0u);
    EXPECT_EQ(data, 0xABCDu);
    EXPECT_EQ(lcb.control_reads() - before, 5u);
    // Busy on all five attempts: a time-out, nothing claimed, data untouched.
    lcb.SetBusyReads(5);
    model.registers().Poke(0x9E944, 0x7E00000 | 0x20);
    data = 0x5A;
    EXPECT_EQ(adapter->ExecutePCIeLCB(0x4C, data, PCIE_LCB_READ), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(data, 0x5Au);
    EXPECT_EQ(model.registers().Peek(0x9E944), 0x7E00000u | 0x20u);
    EXPECT_EQ(lcb.control_reads() - before, 10u);

    std::string text = "old";
    model.registers().Poke(0x75750, 3);
    EXPECT_EQ(adapter->GetDebugMode(text), 0u);
    EXPECT_EQ(text, "Enabled");
    model.registers().Poke(0xB6138, 2);
    EXPECT_EQ(adapter->GetNvmSecurityStatus(text), 0u);
    EXPECT_EQ(text, "Disabled");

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
    ASSERT_EQ(adapter->GetPortNumberMapping(2, false), 0u);
    EXPECT_EQ(adapter->portMappings.size(), 2u);
    EXPECT_EQ(adapter->portMappings[1].pmdSerdesNumber, 4);
    EXPECT_EQ(adapter->lanesPrimaryPhyLine, 4u);
    EXPECT_EQ(adapter->lanesPrimaryPhyHost, 0u);

    // The module's I2C bytes through the register explorer.
    sim::OzukFirmware::PortModule &module = model.firmware().port_modules[0];
    module.image[0x10] = 0x77;
    u8 byte = 0;
    ASSERT_EQ(adapter->ReadI2C(0x10, 0xA0, &byte), 0u);
    EXPECT_EQ(byte, 0x77);
    ASSERT_EQ(adapter->WriteI2C(0x11, 0xA0, 0x66), 0u);
    EXPECT_EQ(module.image[0x11], 0x66);
}

} // namespace
} // namespace zkt::test
