// The thin gigabit families on simulated JQ copper ports: Stavenor on a
// JQ80 (MAC type 0x41) whose PHY (an identifier the module knows) carries
// the family's registers - T1 over TCP, the family's queries and settings
// against the model; Yardmoss on a JQ63 (MAC type 0x46) - the IEEE test
// modes over TCP in the PHY's registers.
#include <string>
#include <vector>
#include <fstream>

#include "../adapter/agent_adapter_support.h"
#include "adapter_thin_copper.h"
#include "family_tcp_support.h"
#include "sim/core/simulation.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/thin_copper/thin_copper_mac.h"
#include "zel/adapters/module0/gbe_device_ids.h"

namespace {

// A JQ copper port behind a root port.
std::string JqCopperTopology(u16 deviceId, const std::string &settings)
{
    char ids[64];
    snprintf(ids, sizeof(ids), "  ids 0x%04x 0x%04x 0x%04x 0x0001\n", zel::gbe::kVendorId, deviceId, zel::gbe::kVendorId);
    return std::string("function 00:1d.0 bridge\n  ids 0x1e5a 0x0c1d\n  class 0x060400\n  buses 0 2 2\n"
                       "  interrupt 1 10\n  capability pm\n  capability msi 1 64\n"
                       "  capability pcie root-port speed 4 width 4 slot 2\n  extended aer\n\n"
                       "function 02:00.0\n") +
           ids +
           "  class 0x020000\n  revision 0x01\n  interrupt 1 11\n  bar 0 mem32 128K\n  bar 2 io 32\n"
           "  bar 3 mem32 16K\n  capability pm\n  capability msi 1 64\n  capability msix 10 3 0x0 3 0x2000\n"
           "  capability pcie endpoint speed 2 width 4\n  extended aer\n  model gigabit-zv15\n"
           "  setting nvm spi16\n  setting mac-address 02:5a:1e:00:30:00\n  setting link-mode copper\n"
           "  setting firmware present\n" +
           settings;
}

// The JQ80 port with the Stavenor registers behind its PHY.
std::string StavenorTopology(const std::string &settings)
{
    return JqCopperTopology(0x1301, "  setting phy-id 0x0e5a0da0\n  setting thin-copper stavenor\n" + settings);
}

class GigabitFamiliesEndToEnd : public zkt::test::FamilyTcpTest {};

// The JQ63's own PHY takes the test modes: code 36 (2P5G4DT3) leaves the
// gigabit control's test mode clear and 0x9000 in the multi-gigabit test
// register (device 1 register 132, read with RMII D:1).
TEST_F(GigabitFamiliesEndToEnd, YardmossTestModeOnTheJq63Phy)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(JqCopperTopology(0x1341, "  setting phy-id 0x0e5a0dc0\n")));
    const std::string added = Command("ADD 1");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    const std::string set = Command("SNIVA TX SET-PATTERN P:2P5G4DT3");
    EXPECT_EQ(set.find("Error"), std::string::npos) << set;
    EXPECT_EQ(Command("RMII 84 D:1"), "00009000\r\nOK\r\n");
    const std::string control = Command("RMII 9 D:0");
    EXPECT_EQ(std::stoul(control, nullptr, 16) & 0xE000, 0u) << control;
    // A word outside the table: code 0, "not supported", after both test
    // modes went back to normal operation.
    const std::string unknown = Command("SNIVA TX SET-PATTERN P:G9");
    EXPECT_NE(unknown.find("Pattern not supported"), std::string::npos) << unknown;
    EXPECT_EQ(Command("RMII 84 D:1"), "00000000\r\nOK\r\n");
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// The JQ63 with the M46K test-mode registers: a gigabit mode and a
// 2.5-gigabit one over TCP reach them in the generator's order, each step
// after the last by the 100 ms the PHY takes to settle, on the virtual
// clock (the model's log: device, register, value, time).
TEST_F(GigabitFamiliesEndToEnd, YardmossTestModesOnTheM46kRegisters)
{
    const std::string log = scratch_.file("m46k.log");
    ASSERT_NO_FATAL_FAILURE(StartOn(JqCopperTopology(
        0x1341, "  setting phy-id 0x0e5a0dc0\n  setting m46k on\n  setting m46k-log " + log + "\n")));
    ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    struct Write {
        u32 device, reg;
        std::string value;
        u64 at_ns;
    };
    const auto writes = [&] {
        std::vector<Write> found;
        std::ifstream in(log);
        for (Write w; in >> w.device >> w.reg >> w.value >> w.at_ns;)
            found.push_back(w);
        std::ofstream(log, std::ios::trunc);
        return found;
    };
    writes(); // what the open wrote
    const struct {
        const char *word;
        bool gigabit; // the mode goes into register 9, else into 132
        u16 mode;
    } cases[] = {{"P:G1", true, 0x3B00}, {"P:2P5G4DT3", false, 0x9000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        const std::string set = Command(std::string("SNIVA TX SET-PATTERN ") + c.word);
        EXPECT_EQ(set.find("Error"), std::string::npos) << set;
        const std::vector<Write> w = writes();
        // 132 cleared, a restart, register 9 rewritten without test bits;
        // then a restart and register 9 with the mode's test bits, or 132
        // with the mode.
        ASSERT_EQ(w.size(), c.gigabit ? 5u : 4u);
        EXPECT_EQ(w[0].device * 1000 + w[0].reg, 1132u);
        EXPECT_EQ(w[0].value, "0");
        EXPECT_EQ(w[1].device * 1000 + w[1].reg, 0u);
        EXPECT_EQ(w[1].value, "1000");
        EXPECT_EQ(w[2].device * 1000 + w[2].reg, 9u);
        EXPECT_EQ(std::stoul(w[2].value, nullptr, 16) >> 13, 0u);
        if (c.gigabit) {
            EXPECT_EQ(w[3].device * 1000 + w[3].reg, 0u);
            EXPECT_EQ(w[4].device * 1000 + w[4].reg, 9u);
            EXPECT_EQ(std::stoul(w[4].value, nullptr, 16) >> 13, c.mode >> 13u);
        } else {
            EXPECT_EQ(w[3].device * 1000 + w[3].reg, 1132u);
            EXPECT_EQ(std::stoul(w[3].value, nullptr, 16), c.mode);
        }
        // Each step after the first restart comes 100 ms of settling later.
        constexpr u64 kSettle = 100000000, kSlack = 1000000;
        EXPECT_LT(w[1].at_ns - w[0].at_ns, kSlack);
        for (size_t i = 2; i < w.size(); i++) {
            EXPECT_GE(w[i].at_ns - w[i - 1].at_ns, kSettle) << i;
            EXPECT_LT(w[i].at_ns - w[i - 1].at_ns, kSettle + kSlack) << i;
        }
    }
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// STATUS on this MAC type is the MAC status component's report (the IEEE
// items belong to the long report of MAC type 0x30002 only); the family's
// items are checked in process below. T1 sets and clears the force-link bit.
TEST_F(GigabitFamiliesEndToEnd, StavenorForceLinkAndStatus)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(StavenorTopology("")));
    const std::string added = Command("ADD 1");
    ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
    ASSERT_NE(Command("CHANGE 1").find("Current Handle: 1"), std::string::npos);
    EXPECT_EQ(Command("RMII 13"), "00000000\r\nOK\r\n");
    EXPECT_EQ(Command("T1 FORCELINK:ON"), "OK\r\n");
    EXPECT_EQ(Command("RMII 13"), "00000001\r\nOK\r\n") << "register 19 bit 0";
    EXPECT_EQ(Command("T1 FORCELINK:OFF"), "OK\r\n");
    EXPECT_EQ(Command("RMII 13"), "00000000\r\nOK\r\n");
    const std::string status = Command("STATUS");
    EXPECT_EQ(status.find("LINK:"), 0u) << status;
    EXPECT_NE(status.find("MODE:Copper"), std::string::npos) << status;
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

// The family's IEEE queries on the simulated JQ80 port: the PHY registers
// behind the gigabit PHY, the cable's MDI and polarity, the thermal
// sensor, the MAC flags.
class StavenorOnTheModel : public zkt::test::AgentAdapterTest {
protected:
    void Start(const std::string &thermal)
    {
        ASSERT_NO_FATAL_FAILURE(StartAgent(StavenorTopology("  setting thermal-reading " + thermal + "\n")));
        const std::string added = Run("ADD 1");
        adapter_ = dynamic_cast<Adapter_Stavenor *>(AgentAdapterTest::Open(1));
        ASSERT_NE(adapter_, nullptr) << added;
        model_ = static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function("02:00.0")->model());
    }
    zkt::sim::ThinCopperPhy &Phy() { return *model_->phy().thin_copper(); }

    Adapter_Stavenor *adapter_ = nullptr;
    zkt::sim::GigabitModel *model_ = nullptr;
};

TEST_F(StavenorOnTheModel, QueriesAndSettings)
{
    ASSERT_NO_FATAL_FAILURE(Start("-16"));
    EXPECT_EQ(adapter_->GetClassName(), "Adapter_Stavenor");
    model_->phy().SetCable(20, true, true);
    EXPECT_EQ(adapter_->getMDI(), 0u);
    EXPECT_EQ(adapter_->ieeeSettings.MdiType, 1u) << "crossed: MDI-X";
    EXPECT_EQ(adapter_->getPolarity(), 0u);
    for (bool reversed : adapter_->pairPolarity)
        EXPECT_TRUE(reversed);
    EXPECT_EQ(adapter_->getThermalData(), 0u);
    EXPECT_EQ(adapter_->thermalData, -16);

    EXPECT_EQ(adapter_->setSmartSpeed(static_cast<_IEEE_SMART_SPEED>(2)), 0u);
    const u16 smart = Phy().Peek(0, 22);
    EXPECT_EQ(smart & 0x0C00, 0x0C00);
    EXPECT_EQ(adapter_->getSmartSpeed(), 0u);
    EXPECT_EQ(adapter_->ieeeSettings.SmartSpeed, 2u);
    EXPECT_EQ(adapter_->setForceLink(static_cast<_IEEE_FORCE_LINK>(1)), 0u);
    EXPECT_EQ(Phy().Peek(0, 19), 0x0001);
    EXPECT_EQ(adapter_->getForceLink(), 0u);
    EXPECT_EQ(adapter_->ieeeSettings.ForceLink, 1u);
    // Unknown values and the MDI setting change nothing.
    EXPECT_EQ(adapter_->setSmartSpeed(static_cast<_IEEE_SMART_SPEED>(3)), 0u);
    EXPECT_EQ(adapter_->setMDI(static_cast<_IEEE_MDI_TYPE>(3)), 0u);
    EXPECT_EQ(Phy().Peek(0, 22), smart);

    EXPECT_EQ(adapter_->set10BASETE(1), 0u);
    EXPECT_EQ(model_->registers().Peek(Adapter_ThinCopper::kTenBaseTe) & 0x2, 0x2u);
    EXPECT_EQ(adapter_->get10BaseTE(), 0u);
    EXPECT_TRUE(adapter_->tenBaseTe);
    model_->registers().Poke(Adapter_ThinCopper::kSpd, 1);
    EXPECT_EQ(adapter_->getSPD(), 0u);
    EXPECT_TRUE(adapter_->smartSpeedDownshift);
}

// An invalid sensor reading: not implemented, the old reading kept.
TEST_F(StavenorOnTheModel, InvalidThermalReading)
{
    ASSERT_NO_FATAL_FAILURE(Start("invalid"));
    adapter_->thermalData = 7;
    EXPECT_EQ(adapter_->getThermalData(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter_->thermalData, 7);
}

// The port's diagnostics node lists the EEE test, so the flag follows the
// EEE parameters (all three words non-zero once EEE is on). Neither road
// judges the access layer's statuses: both answer the last status of the
// adapter's own register accesses as it stood.
TEST_F(StavenorOnTheModel, EeeFollowsItsSetting)
{
    ASSERT_NO_FATAL_FAILURE(Start("-16"));
    constexpr u32 kEarlier = 0xC86A2001u;
    for (const u8 on : {1, 0, 1}) { // T1 EEE:ON, EEE:OFF, EEE:ON
        SCOPED_TRACE(on);
        adapter_->lastStatus = kEarlier;
        EXPECT_EQ(adapter_->setEee(on), kEarlier);
        adapter_->eeeEnabled = on == 0;
        EXPECT_EQ(adapter_->getEee(), kEarlier);
        EXPECT_EQ(adapter_->eeeEnabled, on == 1);
    }
}

} // namespace
