// The external PHY of a simulated 40-gigabit port: the register path by API,
// firmware and device, the settling read, the PHY ID cache, the address map,
// the PHY debug mode around ownership, the resets of each external PHY kind,
// the SFP type, and the QSM PHY's FEC, faults, counters and temperature.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_ext_phy.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr u16 kQsm = 0x4E11, kLdrv = 0x4E0D, kNerida = 0x4E0C, kFirstHalvik = 0x4E34, kSecondHalvik = 0x4E35,
              kOrrimo = 0x4E10;
constexpr STATUS_CODE kPhyFailed = 0xC86A2007u;

class ExtPhyTest : public BrenmoorTest {
protected:
    // The PHY sits on the MDIO interface the function's capabilities name.
    void Open(const std::string &settings, u16 device)
    {
        Build(settings + "\nmdio-interface 1", device);
        ASSERT_EQ(Reopen(0x10000000), ZEL_SUCCESS);
        pf_queue().ClearLog();
    }
    zkt::sim::BrenmoorPortState &port() { return firmware().port.state; }
    zkt::sim::QuillonPhyModel &qsm() { return *model().mdio().quillon(); }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    // The command flags of the PHY-register commands sent since the last clear.
    std::vector<u8> PhyRegisterFlags()
    {
        std::vector<u8> flags;
        for (const auto &entry : pf_queue().log()) {
            const u16 opcode = zkt::sim::DescGet16(entry.written, 2);
            if (opcode == 0x0628 || opcode == 0x0629)
                flags.push_back(entry.written[18]);
        }
        return flags;
    }
};

TEST_F(ExtPhyTest, RegisterPathFollowsApiFirmwareAndDevice)
{
    struct Case {
        const char *settings;
        u16 device;
        bool mdio;       // through the MAC's MDIO registers
        u8 select_mdio;  // the command's MDIO-selection flag
    };
    const Case cases[] = {
        {"api-version 1.9\nfirmware-version 6.1", kQsm, false, 0x2},
        // API 1.8 on the first MAC with firmware 6.1: the firmware, without
        // MDIO selection.
        {"api-version 1.8\nfirmware-version 6.1", kQsm, false, 0},
        {"api-version 1.8\nfirmware-version 5.0", kQsm, true, 0},
        {"api-version 1.8\nfirmware-version 6.1", kLdrv, true, 0},
    };
    for (const Case &c : cases) {
        Open(std::string(c.settings) + "\next-phy qsm", c.device);
        const u32 frames = model().mdio().frames();
        u16 value = 0;
        ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 1, 2, &value), ZEL_SUCCESS) << c.settings;
        EXPECT_EQ(value, 0x002B) << c.settings;
        ASSERT_EQ(ZelWritePhyRegister16Ex(handle_, 7, 0x11, 0xBEEF), ZEL_SUCCESS);
        EXPECT_EQ(qsm().Peek(7, 0x11), 0xBEEF);
        EXPECT_EQ(model().mdio().frames() > frames, c.mdio) << c.settings;
        const std::vector<u8> flags = PhyRegisterFlags();
        EXPECT_EQ(flags.size(), c.mdio ? 0u : 2u) << c.settings;
        for (u8 f : flags)
            EXPECT_EQ(f & 0x2, c.select_mdio) << c.settings;
    }
    // A failing command is the PHY failure status.
    firmware().SetReturnCode(0x0629, 14);
    u16 value = 0;
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 1, 2, &value), ZEL_SUCCESS); // the LDRV device reads over MDIO
    // Before API 1.9 a device without an MDIO PHY access has no path.
    Open("api-version 1.8\nfirmware-version 5.0", kFirstGeneration);
    u16 none = 0;
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 1, 2, &none), kPhyFailed);
    EXPECT_EQ(ZelWritePhyRegister16Ex(handle_, 1, 2, 0), kPhyFailed);
    Open("api-version 1.9\next-phy qsm", kQsm);
    firmware().SetReturnCode(0x0629, 14);
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 1, 2, &value), kPhyFailed);
}

TEST_F(ExtPhyTest, SettlingReadNeedsTwoEqualReadsOfThree)
{
    Open("api-version 1.8\nfirmware-version 5.0\next-phy qsm", kQsm);
    // First read latched, then the stored value: 0x1234, 0x1235, 0x1235.
    qsm().Poke(1, 0x8000, 0x1235);
    qsm().Latch(1, 0x8000, 0x1234);
    const u64 before = clock().Peek();
    u16 value = 0;
    ASSERT_EQ(_ZelUlvoReadPhyRegisterSafe16Ex(handle_, 1, 0x8000, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x1235);
    EXPECT_GE(clock().Peek() - before, 1000000000ull); // two 500-ms waits
    // Three different values: latched 0x1234, then a reset bit that clears
    // after one read (0x8001, then 0x0001).
    ASSERT_TRUE(qsm().Configure("reset-reads", "1", nullptr));
    qsm().Write(0, 31, 0xF404, 0x8001);
    qsm().Latch(31, 0xF404, 0x1234);
    EXPECT_EQ(_ZelUlvoReadPhyRegisterSafe16Ex(handle_, 31, 0xF404, &value), kPhyFailed);
    // On firmware 6 of the first MAC one read through the firmware answers.
    Open("api-version 1.8\nfirmware-version 6.0\next-phy qsm", kQsm);
    ASSERT_EQ(_ZelUlvoReadPhyRegisterSafe16Ex(handle_, 1, 3, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0B61);
    EXPECT_EQ(PhyRegisterFlags().size(), 1u);
}

TEST_F(ExtPhyTest, PhyIdIsCachedUnlessUnreadAndTheAddressMapSelects)
{
    Open("ext-phy qsm\nphy-address 9", kQsm);
    EXPECT_EQ(adapter().ExternalPhyInfoValid, 1);
    EXPECT_EQ(adapter().ExternalPhyType, 31u);
    EXPECT_EQ(adapter().ExternalPhyId, 0xDEADBEAFu); // not read yet
    // MDIO port mode 2 (the function's capabilities): the I2C parameters
    // of the four ports get bits 5-7.
    for (u32 port = 0; port < 4; port++)
        EXPECT_EQ(model().registers().Peek(0x881AC + 4 * port) & 0xE0, 0xE0u) << port;
    u32 id = 0;
    ASSERT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x002B0B61u);
    adapter().ExternalPhyId = 0x12345678;
    ASSERT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x12345678u);
    adapter().ExternalPhyId = 0xDEADBEAF; // the marker is read again
    ASSERT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x002B0B61u);
    // The map holds the select register's address for this port.
    EXPECT_EQ(ZelGetPhyAddress(handle_), 9u);
    EXPECT_EQ(ZelSetPhyAddress(handle_, 9), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetPhyAddress(handle_, 17), 1u);
    u32 address = 0;
    EXPECT_EQ(_ZelUlvoGetExternalPhyAddress(handle_, 4, 0, &address), 1u);
    EXPECT_EQ(_ZelUlvoGetExternalPhyAddress(handle_, 0, 4, &address), 1u);
    // The retimer's identity is page 0 register 0x19F, through the
    // firmware's retimer select from API 1.9.
    Open("ext-phy orrimo\napi-version 1.9\nfirmware-version 5.0", kOrrimo);
    ASSERT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x3420u);
    // A device without an external PHY leaves the information invalid.
    Open("", kFirstGeneration);
    EXPECT_EQ(adapter().ExternalPhyInfoValid, 0);
}

TEST_F(ExtPhyTest, OwnershipSwitchesTheFirmwareLinkManagement)
{
    struct Case {
        u16 device;
        u8 taken;
    };
    // The Nerida, retimer and plain devices take all link functions.
    for (const Case &c : {Case{kQsm, 0x10}, Case{kNerida, 0x30}, Case{kOrrimo, 0x30}, Case{0x4E0E, 0x30}}) {
        Open("", c.device);
        ASSERT_EQ(ZelAcquirePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(port().phy_debug, c.taken) << std::hex << c.device;
        EXPECT_EQ(adapter().PhyInterfaceOwned, 1);
        ASSERT_EQ(ZelReleasePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(port().phy_debug, 0);
    }
    // Disabling with all link functions still sends 0x30.
    EXPECT_EQ(_ZelUlvoSetPhyDebugMode(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(port().phy_debug, 0x30);
    firmware().SetReturnCode(0x0622, 14);
    EXPECT_EQ(_ZelUlvoSetPhyDebugMode(handle_, 1, 0), 0xC86A0A02u);
}

TEST_F(ExtPhyTest, PeerLogShowsTheDebugFlagsAroundOwnership)
{
    for (u16 device : {kQsm, kNerida}) {
        const std::string log = scratch_.file("admin.log");
        std::remove(log.c_str());
        Open("admin-log " + log, device);
        ASSERT_EQ(ZelAcquirePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
        ASSERT_EQ(ZelAcquirePhyInterfaceOwnership(handle_), ZEL_SUCCESS); // held: nothing sent
        ASSERT_EQ(ZelReleasePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
        std::ifstream file(log);
        std::vector<std::string> flags;
        for (std::string line; std::getline(file, line);) {
            if (line.find("phy-debug") != std::string::npos)
                flags.push_back(line);
        }
        const std::string taken = device == kQsm ? "0 phy-debug 0x10" : "0 phy-debug 0x30";
        EXPECT_EQ(flags, (std::vector<std::string>{taken, "0 phy-debug 0x0"})) << std::hex << device;
    }
}

TEST_F(ExtPhyTest, QsmResetByChipRegisterOrGpioPulse)
{
    Open("ext-phy qsm", kQsm);
    struct Case {
        u16 flags;
        u32 mdio_port;
        STATUS_CODE status;
        u16 written; // 31.F404, 0 for none
        u32 pin;     // the pulsed GPIO pin, 0 for none
    };
    const Case cases[] = {
        {15, 0, ZEL_SUCCESS, 0xE000, 0}, {12, 0, ZEL_SUCCESS, 0x2000, 0}, {8, 0, ZEL_SUCCESS, 0, 16},
        {8, 1, ZEL_SUCCESS, 0, 16},      {8, 2, ZEL_SUCCESS, 0, 17},      {8, 3, ZEL_SUCCESS, 0, 17},
        {0, 0, ZEL_INVALID_PARAMETER, 0, 0},
    };
    for (const Case &c : cases) {
        hw_->func_caps.mdio_port_num = c.mdio_port;
        model().gpio_writes.clear();
        qsm().ClearLog();
        model().registers().Poke(0x88100 + 4 * 16, 0x10);
        model().registers().Poke(0x88100 + 4 * 17, 0x10);
        model().registers().Poke(0x8817C, 1u << 17); // pin 17 starts high
        EXPECT_EQ(_ZelUlvoQsmResetPhyEx(handle_, c.flags), c.status) << c.flags;
        const auto writes = qsm().Writes();
        if (c.written) {
            ASSERT_EQ(writes.size(), 1u) << c.flags;
            EXPECT_EQ(writes[0], std::make_pair(31u << 16 | 0xF404u, c.written));
        } else {
            EXPECT_TRUE(writes.empty()) << c.flags;
        }
        if (c.pin) {
            // A pulse: away from the starting level and back.
            const bool high = c.pin == 17;
            ASSERT_EQ(model().gpio_writes.size(), 2u);
            EXPECT_EQ(model().gpio_writes[0], (high ? 0x40u : 0x60u) | c.pin);
            EXPECT_EQ(model().gpio_writes[1], (high ? 0x60u : 0x40u) | c.pin);
            EXPECT_EQ(model().registers().Peek(0x8817C), 1u << 17);
        } else {
            EXPECT_TRUE(model().gpio_writes.empty()) << c.flags;
        }
    }
    // The slot resets through the chip register.
    qsm().ClearLog();
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS);
    EXPECT_EQ(qsm().Peek(31, 0xF404) & 0x6000, 0x6000);
    // A pin that is not a plain output is left alone.
    model().gpio_writes.clear();
    hw_->func_caps.mdio_port_num = 0;
    model().registers().Poke(0x88100 + 4 * 16, 0x90);
    EXPECT_EQ(_ZelUlvoQsmResetPhyEx(handle_, 8), 0xC86A2005u);
    EXPECT_TRUE(model().gpio_writes.empty());
}

// The QSM PHY's loopback bits that cannot be read: the mode question answers
// the read's failure instead of "no loopback", and a switch, which starts
// from the current mode, is refused without touching the PHY.
TEST_F(ExtPhyTest, AnUnreadableQsmLoopbackBitFailsTheQuestionAndTheSwitch)
{
    Open("ext-phy qsm", kQsm);
    u32 mode = 0xFF;
    ASSERT_EQ(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
    ASSERT_EQ(mode, 0u);
    firmware().SetReturnCode(0x0629, ULVO_AQ_RC_EIO, -1); // every PHY-register read the firmware does
    qsm().ClearLog();
    EXPECT_NE(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
    u8 switched = 1;
    const std::string lines = DebugOutput(ZEL_DEBUG_ALL, [&] { switched = _ZelUlvoSetLoopbackMode(handle_, 2); });
    EXPECT_EQ(switched, 0);
    EXPECT_NE(lines.find("ERROR: Failed to get Loopback mode\n"), std::string::npos) << lines;
    EXPECT_TRUE(qsm().Writes().empty()) << "no PMA loopback behind a mode never read";
    firmware().faults->Clear();
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 2));
    ASSERT_EQ(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 2u);
}

TEST_F(ExtPhyTest, HalvikResetWaitsForIdleAndGivesOwnershipBack)
{
    for (u16 device : {kFirstHalvik, kSecondHalvik}) {
        Open("ext-phy halvik", device);
        // The second Halvik ID reports PHY type 19 but resets as a Halvik.
        EXPECT_EQ(adapter().ExternalPhyType, device == kFirstHalvik ? 49u : 19u);
        const u64 before = clock().Peek();
        EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS) << std::hex << device;
        EXPECT_EQ(model().mdio().halvik()->vendor_resets(), 1u);
        EXPECT_GE(clock().Peek() - before, model().mdio().halvik()->reset_ns);
        EXPECT_EQ(adapter().PhyInterfaceOwned, 0);
        EXPECT_EQ(port().phy_debug, 0);
    }
    // A reset that never ends: 2000 reads a millisecond apart.
    model().mdio().halvik()->reset_ns = 3000000000ull;
    EXPECT_EQ(ZelResetPhy(handle_), 0xC86A0004u);
    EXPECT_EQ(port().phy_debug, 0);
    // A refused vendor reset write ends the reset with its status and line;
    // the link management goes back to the firmware.
    model().mdio().halvik()->reset_ns = 5000000;
    const u32 resets = model().mdio().halvik()->vendor_resets();
    firmware().SetReturnCode(0x0628, 14);
    const std::string said = DebugOutput(0x180, [&] { EXPECT_EQ(ZelResetPhy(handle_), kPhyFailed); });
    EXPECT_NE(said.find("Can't Reset PHY.\n"), std::string::npos) << said;
    EXPECT_EQ(model().mdio().halvik()->vendor_resets(), resets);
    EXPECT_EQ(adapter().PhyInterfaceOwned, 0);
    EXPECT_EQ(port().phy_debug, 0);
}

TEST_F(ExtPhyTest, OrrimoResetReloadsItsEepromUnderOwnership)
{
    Open("ext-phy orrimo\napi-version 1.9", kOrrimo);
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS);
    // The reload command went to the retimer through the firmware.
    EXPECT_EQ(firmware().port.Register(3, 1, 0x000D), 0xDEAD);
    EXPECT_EQ(adapter().PhyInterfaceOwned, 0);
    EXPECT_EQ(port().phy_debug, 0);
    // Ownership refused: nothing reloaded.
    firmware().port.PokeRegister(3, 1, 0x000D, 0);
    firmware().SetReturnCode(0x0622, 14);
    EXPECT_EQ(ZelResetPhy(handle_), 0xC86A0A02u);
    EXPECT_EQ(firmware().port.Register(3, 1, 0x000D), 0);
}

TEST_F(ExtPhyTest, NeridaResetsTheDevicesOfTheSelectMask)
{
    Open("ext-phy nerida\nphy-address 3", kNerida);
    u64 before = clock().Peek();
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model().mdio().nerida_resets(), 1u);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 3u);
    EXPECT_EQ(port().phy_debug, 0);
    EXPECT_GE(clock().Peek() - before, 500000000ull);
    // A select mask of 0 resets nothing and still waits.
    model().registers().Poke(0x881C4, 3u << 5); // interface 1: address 3, no device bit
    before = clock().Peek();
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model().mdio().nerida_resets(), 1u);
    EXPECT_GE(clock().Peek() - before, 500000000ull);
    // An unreadable select register tells no devices: the reset did nothing
    // and says so, with the ownership and the PHY address given back.
    model().registers().Poke(0x881C4, 3u << 5 | 1u << 1);
    model().injected_faults().FailRegisters(0, 0x881C4, 0x881C4, zkt::sim::Faults::Access::Read,
                                            zkt::sim::Faults::kEvery);
    EXPECT_NE(ZelResetPhy(handle_), ZEL_SUCCESS);
    model().injected_faults().Clear();
    EXPECT_EQ(model().mdio().nerida_resets(), 1u);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 3u);
    EXPECT_EQ(port().phy_debug, 0);
}

// In MDIO port mode 2 the open sets bits 5-7 of each port's I2C parameters
// and keeps the rest; a port whose register cannot be read is left as it is
// rather than given bits 5-7 over zeros.
TEST_F(ExtPhyTest, OpenTimeI2cParametersKeepTheirOtherBits)
{
    Open("", kQsm);
    hw_->func_caps.mdio_port_mode = 2;
    for (u32 port = 0; port < 4; port++)
        model().registers().Poke(0x881AC + 4 * port, 0x12345700);
    model().injected_faults().FailRegisters(0, 0x881B0, 0x881B0, zkt::sim::Faults::Access::Read,
                                            zkt::sim::Faults::kEvery);
    EXPECT_EQ(_ZelUlvoFillExternalPhyInfo(handle_), ZEL_SUCCESS);
    model().injected_faults().Clear();
    EXPECT_EQ(model().registers().Peek(0x881AC), 0x123457E0u);
    EXPECT_EQ(model().registers().Peek(0x881B0), 0x12345700u) << "the unreadable port";
    EXPECT_EQ(model().registers().Peek(0x881B4), 0x123457E0u);
    EXPECT_EQ(adapter().ExternalPhyInfoValid, 1);
}

TEST_F(ExtPhyTest, SfpTypeFromThePhyTypeOrTheModuleIdentifier)
{
    Open("", kQsm);
    struct Case {
        u8 phy_type, identifier;
        u32 sfp;
    };
    const Case cases[] = {{10, 0x0D, 0}, {49, 0x0D, 0}, {25, 0x0D, 1}, {35, 0x0D, 1},
                          {50, 0x0D, 3}, {14, 0x03, 3}, {14, 0x0C, 3}, {60, 0x0B, 2}};
    for (const Case &c : cases) {
        port().phy_type = c.phy_type;
        port().module_eeprom[0] = c.identifier;
        EXPECT_EQ(ZelGetSfpType(handle_), c.sfp) << (int)c.phy_type;
    }
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
}

TEST_F(ExtPhyTest, QsmFecTablesByLaneAndSide)
{
    Open("ext-phy qsm", kQsm);
    struct Read {
        u16 rs, ability, control;
        u32 word;
    };
    for (const Read &r : {Read{0x0004, 3, 3, 0x1D}, Read{0x0007, 3, 0, 0x03}, Read{0, 1, 1, 0x08}, Read{0, 0, 3, 0}}) {
        qsm().Poke(1, 200, r.rs);
        qsm().Poke(1, 170, r.ability);
        qsm().Poke(1, 171, r.control);
        u32 word = 0xFF;
        ASSERT_EQ(ZelGetFecModeFromPhy(handle_, 0, 0, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, r.word) << std::hex << r.rs << " " << r.control;
    }
    struct Write {
        u32 word;
        u16 ability;
        u16 base_r, rs;
    };
    const Write writes[] = {{0x01, 3, 0, 6}, {0x07, 3, 0, 5}, {0x18, 1, 1, 0}, {0x18, 3, 3, 0}, {0, 3, 0, 0}};
    // Lane 4, side 1: the lane copy at 0x9000, the QSM register 0xD900.
    const u32 base = 0x9000;
    for (const Write &w : writes) {
        qsm().Poke(1, base + 170, w.ability);
        qsm().Poke(1, base + 171, 0xFF);
        qsm().Poke(1, base + 200, 0xFF);
        qsm().Poke(1, 0xD900, 0x0003);
        ASSERT_EQ(ZelSetFecModeToPhy(handle_, 4, 1, w.word), ZEL_SUCCESS);
        EXPECT_EQ(qsm().Peek(1, base + 171), w.base_r) << w.word;
        EXPECT_EQ(qsm().Peek(1, base + 200), w.rs) << w.word;
        EXPECT_EQ(qsm().Peek(1, 0xD900), 0x0002);
    }
    // Lanes above 4 are refused, nothing written.
    qsm().ClearLog();
    u32 word = 0;
    EXPECT_EQ(ZelSetFecModeToPhy(handle_, 5, 0, 1), 1u);
    EXPECT_EQ(ZelGetFecModeFromPhy(handle_, 5, 0, &word), 1u);
    EXPECT_TRUE(qsm().Log().empty());
}

TEST_F(ExtPhyTest, QsmTemperatureAndThreshold)
{
    Open("ext-phy qsm", kQsm);
    ASSERT_TRUE(qsm().Configure("core-temperature", "-25000", nullptr));
    qsm().Poke(31, 0xF707, 0x7000);
    qsm().Poke(31, 0xF706, 0x4123);
    s8 celsius = 0;
    ASSERT_EQ(_ZelUlvoQsmGetPhyTemperature(handle_, &celsius), ZEL_SUCCESS);
    EXPECT_EQ(qsm().Peek(31, 0xF707), 0x7032); // 0x32 - 75 = -25
    EXPECT_EQ(celsius, -25);
    EXPECT_EQ(qsm().Peek(31, 0xF706), 0x4123); // the sensor mode is given back
    EXPECT_EQ(qsm().Peek(31, 0xF006) & 0x8000, 0x8000);
    ASSERT_EQ(_ZelUlvoQsmGetPhyTemperatureThreshold(handle_, &celsius), ZEL_SUCCESS);
    EXPECT_EQ(celsius, 37); // 0x70 - 75
    ASSERT_EQ(_ZelUlvoQsmSetPhyTemperatureThreshold(handle_, 100), ZEL_SUCCESS);
    EXPECT_EQ(qsm().Peek(31, 0xF707), 0xAF32);
    // The byte holds -75 to 180 degrees: a threshold past them would wrap
    // to another (200 to -56, -100 to 156) and is refused untouched.
    for (s32 refused : {181, 200, -76, -100}) {
        EXPECT_EQ(_ZelUlvoQsmSetPhyTemperatureThreshold(handle_, refused), 1u) << refused;
        EXPECT_EQ(qsm().Peek(31, 0xF707), 0xAF32) << refused;
    }
    ASSERT_EQ(_ZelUlvoQsmSetPhyTemperatureThreshold(handle_, -75), ZEL_SUCCESS);
    EXPECT_EQ(qsm().Peek(31, 0xF707), 0x0032);
    ASSERT_EQ(_ZelUlvoQsmSetPhyTemperatureThreshold(handle_, 100), ZEL_SUCCESS);
    u8 thermal[4] = {0x55, 0, 0, 0};
    ASSERT_EQ(ZelReadThermalData(handle_, thermal), ZEL_SUCCESS);
    EXPECT_EQ(thermal[0], 0x55);
    EXPECT_EQ((s8)thermal[1], -25);
    EXPECT_EQ(thermal[2], 100);
    firmware().SetReturnCode(0x0629, 14);
    EXPECT_EQ(_ZelUlvoQsmGetPhyTemperature(handle_, &celsius), kPhyFailed);
}

// The thermal data through the public call, the PHY refusing one register
// access of the measurement or the threshold read: the answer is that
// access's status, with the step's line and the thermal data's own line.
TEST_F(ExtPhyTest, QsmThermalDataStopsAtARefusedRegisterAccess)
{
    constexpr u16 kRead = 0x0629, kWrite = 0x0628;
    struct Case {
        const char *name;
        u16 opcode;
        u32 spared; // accesses of that kind let through first
        const char *said;
        const char *thermal_said;
    };
    const char *measure = "Can't read temperature for thermal data.\n";
    const Case cases[] = {
        {"0xF006 unread", kRead, 0, "Can't read temperature configuration register.\n", measure},
        {"0xF006 unwritten", kWrite, 0, "Can't write temperature configuration register.\n", measure},
        {"0xF706 unread", kRead, 1, "Can't read temperature configuration register.\n", measure},
        {"0xF706 unwritten", kWrite, 1, "Can't write temperature configuration register.\n", measure},
        {"0xF705 unread", kRead, 2, "Can't read temperature configuration register.\n", measure},
        {"trigger not set", kWrite, 2, "Can't write temperature configuration register, trigering failed.\n", measure},
        {"trigger not cleared", kWrite, 3, "Can't write temperature configuration register, trigering failed.\n",
         measure},
        {"temperature unread", kRead, 3, "Can't read temperature.\n", measure},
        {"sensor mode not given back", kWrite, 4, "Can't reconfigure PHY.\n", measure},
        {"threshold unread", kRead, 4, "Can't read threshold.\n", "Can't read threshold for thermal data.\n"},
    };
    Open("ext-phy qsm", kQsm);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        firmware().faults->Clear();
        firmware().faults->AnswerCommand("admin", c.opcode, 14, 1, c.spared);
        u8 thermal[4] = {};
        STATUS_CODE status = 0;
        const std::string said = DebugOutput(0xFFFFFFFFu, [&] { status = ZelReadThermalData(handle_, thermal); });
        EXPECT_EQ(status, kPhyFailed);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find(c.thermal_said), std::string::npos) << said;
    }
    firmware().faults->Clear();
}

TEST_F(ExtPhyTest, QsmFaultsAndCounterBanks)
{
    Open("ext-phy qsm", kQsm);
    u64 faults = 0xFF;
    qsm().Poke(1, 0x0008, 0x0800);
    ASSERT_EQ(_ZelUlvoQsmGetTxRxFaults(handle_, &faults), ZEL_SUCCESS);
    EXPECT_EQ(faults, 0x1u);
    qsm().Poke(3, 0xA602, 0x0400); // the last register's receive fault
    ASSERT_EQ(_ZelUlvoQsmGetTxRxFaults(handle_, &faults), ZEL_SUCCESS);
    EXPECT_EQ(faults, 0x1u | 1ull << 37);
    firmware().SetReturnCode(0x0629, 14);
    EXPECT_EQ(_ZelUlvoQsmGetTxRxFaults(handle_, &faults), kPhyFailed);
    EXPECT_EQ(faults, 0u);

    // Collection at speed code 0x80: both banks at 0xA010; 48-bit counters.
    model().registers().Poke(0x1E2420, 0x40000000u | 2u << 27);
    qsm().Poke(4, 0xA021, 0x0001);
    qsm().Poke(4, 0xA022, 0x0002);
    qsm().Poke(4, 0xA023, 0x0003);
    qsm().Poke(31, 0xF60A, 2);
    qsm().Poke(31, 0xF644, 7);
    qsm().Poke(31, 0xF645, 8);
    ULVO_QSM_STATISTICS &s = _ZelUlvoInterfaceFromHandle(handle_)->qsm_statistics;
    for (int pass = 1; pass <= 2; pass++) {
        ASSERT_EQ(_ZelUlvoQsmGetTxRxStatistics(handle_, 1, 0), ZEL_SUCCESS);
        EXPECT_EQ(s.side1_a, 12885032961ull * pass); // accumulated
    }
    EXPECT_EQ(s.side1_errors[0], 32);
    EXPECT_EQ(s.side1_sum, 15u);
    EXPECT_EQ(qsm().Peek(3, 0xA010) & 3, 1); // counting on
    ASSERT_EQ(_ZelUlvoQsmClearStatiscs(handle_), ZEL_SUCCESS);
    EXPECT_EQ(s.side1_a, 0u);
    EXPECT_EQ(qsm().Peek(4, 0xA021), 0);
    // A bank busy for 20 reads.
    qsm().qsm_counter_busy_reads = 20;
    EXPECT_EQ(_ZelUlvoQsmResetStatiscs(handle_, 0x8100), 0xC86A0004u);
    qsm().qsm_counter_busy_reads = 19;
    EXPECT_EQ(_ZelUlvoQsmResetStatiscs(handle_, 0x8100), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
