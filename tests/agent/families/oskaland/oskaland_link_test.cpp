// The 100-gigabit family adapter's link reports on a simulated function:
// LINK GET-STATUS (link-status flags, FEC mode, speed and mode rules, the
// autonegotiation state and abilities from the P-Stores, the FEC totals
// that restart while the link is down) and LINK GET-STATUS-BAR (faults, PCIe
// state without an upstream port, counters after its own refresh), with the
// strict word rule of both.
#include <gtest/gtest.h>

#include "admin_queue_ctrl_status_okl.h"
#include "zel_firmware_calls.h"
#include "oskaland_test_support.h"
#include "../../vendor/python_process.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;
using boost::property_tree::ptree;

// The side-band key of a MAC register of a block, as the firmware peer keeps it.
u64 MacRegister(u32 block, u32 reg) { return (u64)2 << 48 | block << 20 | reg * 4; }

class OskalandLink : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1);
        ASSERT_NE(adapter_, nullptr);
    }
    sim::OzukLinkPeer::Port &Port() { return Model(0).firmware().link.ports[0]; }
    // Holds the link-status bytes at these values (others follow the link).
    void Hold(std::initializer_list<std::pair<int, int>> bytes)
    {
        Port().status_bytes = sim::OzukLinkPeer::MakeFreeStatus();
        for (const auto &[at, value] : bytes)
            Port().status_bytes[at] = value;
    }
    ptree Status()
    {
        Words none;
        std::string json;
        EXPECT_EQ(adapter_->LinkGetStatus(none, json), 0u);
        return ParseJson(json);
    }
    Adapter_Oskaland *adapter_ = nullptr;
};

TEST_F(OskalandLink, StatusKeysFlagsAndModeRules)
{
    Hold({{2, 0x49}, {3, 0x09}, {8, 0}, {10, 0x00}, {11, 0x04}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0}, {21, 0},
          {22, 0}, {23, 0}, {24, 0x01}});
    const ptree tree = Status();
    EXPECT_EQ(TopKeys(tree),
              (std::vector<std::string>{
                  "MAC-LINK-UP", "LINK-UP", "LINK-FAULT", "TX-LOCAL-FAULT", "RX-LOCAL-FAULT", "REMOTE-FAULT",
                  "EXTERNAL-PORT-LINK-UP", "MEDIA-AVAILABLE", "SIGNAL-DETECT", "AN-COMPLETED", "LP-AN-ABILITY",
                  "PARALLEL-DETECTION-FAULT", "FEC-ENABLED", "LOW-POWER", "TX-LINK-PAUSE", "RX-LINK-PAUSE",
                  "PHY-TEMPERATURE-ALARM", "EXCESSIVE-LINK-ERRORS", "FEC-MODE", "LINK-SPEED", "LINK-MODE",
                  "AUTO-NEG-STATUS", "LOCAL-AN-ABILITIES", "REMOTE-AN-ABILITIES", "AN-MODE-ENABLED",
                  "MODULE-QUAL-ENABLED", "LESM-ENABLED", "AUTO-FEC-ENABLED", "RS-FEC-CORRECTED-WORDS",
                  "RS-FEC-UNCORRECTED-WORDS", "BASE-R-FEC-UNCORRECTED-WORDS", "BASE-R-FEC-CORRECTED-WORDS"}));
    std::vector<std::string> on;
    for (size_t i = 0; i < 18; i++) {
        auto it = tree.begin();
        std::advance(it, i);
        if (it->second.get_value<bool>())
            on.push_back(it->first);
    }
    EXPECT_EQ(on, (std::vector<std::string>{"MAC-LINK-UP", "LINK-UP", "RX-LOCAL-FAULT", "MEDIA-AVAILABLE",
                                            "AN-COMPLETED", "FEC-ENABLED"}));
    EXPECT_EQ(tree.get<std::string>("FEC-MODE"), "BASE-R");
    EXPECT_EQ(tree.get<std::string>("LINK-SPEED"), "100G");
    EXPECT_EQ(tree.get<std::string>("LINK-MODE"), "100GBASE-KR2-PAM4") << "the high half when the low one is 0";

    const struct {
        int byte8, speedLow, speedHigh, typeLow, typeHigh;
        const char *fec, *speed, *mode;
    } cases[] = {
        {0x06, 0x06, 0x00, 0x00, 0x00, "RS-528", "100M", "UNKNOWN"},
        {0x04, 0x00, 0x00, 0x01, 0x01, "RS-544", "UNKNOWN", "100BASE-TX"},
        {0x00, 0x00, 0x10, 0x00, 0x00, "BASE-R", "UNKNOWN", "UNKNOWN"}, // speed bit 12: past the table
    };
    for (const auto &c : cases) {
        Hold({{3, 0x08}, {8, c.byte8}, {10, c.speedLow}, {11, c.speedHigh}, {16, c.typeLow}, {17, 0}, {18, 0},
              {19, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, c.typeHigh}});
        const ptree t = Status();
        EXPECT_EQ(t.get<std::string>("FEC-MODE"), c.fec) << c.byte8;
        EXPECT_EQ(t.get<std::string>("LINK-SPEED"), c.speed) << c.speedLow;
        EXPECT_EQ(t.get<std::string>("LINK-MODE"), c.mode) << c.typeLow;
    }
}

// What a healthy port reports, its status bytes following the link: up,
// with its signal detected and its media there, and no fault; down, no
// signal.
TEST_F(OskalandLink, AHealthyLinkReportsNoContradiction)
{
    const ptree up = Status();
    for (const char *key : {"MAC-LINK-UP", "LINK-UP", "MEDIA-AVAILABLE", "SIGNAL-DETECT"})
        EXPECT_TRUE(up.get<bool>(key)) << key;
    for (const char *key : {"LINK-FAULT", "TX-LOCAL-FAULT", "RX-LOCAL-FAULT", "REMOTE-FAULT"})
        EXPECT_FALSE(up.get<bool>(key)) << key;
    Port().up = false;
    const ptree down = Status();
    EXPECT_FALSE(down.get<bool>("LINK-UP"));
    EXPECT_FALSE(down.get<bool>("SIGNAL-DETECT"));
}

TEST_F(OskalandLink, AutonegotiationFromThePStores)
{
    sim::OzukFirmware &firmware = Model(0).firmware();
    firmware.ClearCommands();
    ptree tree = Status();
    EXPECT_FALSE(tree.get<bool>("AUTO-NEG-STATUS"));
    EXPECT_TRUE(tree.get_child("LOCAL-AN-ABILITIES").empty());
    EXPECT_EQ(Sent(0, 0x0683).size(), 1u) << "no ability query with the field 0";

    firmware.dnl_pstores[{0, 21}] = 2u << 11;
    firmware.dnl_pstores[{0, 37}] = 0x00300000; // byte 14: both pause bits
    firmware.dnl_pstores[{0, 35}] = 0x00000081; // byte 4: 1GBASE-KX and 100GBASE-KR4
    firmware.dnl_pstores[{0, 36}] = 0x00000002; // byte 8: 25GBASE-CR1
    tree = Status();
    EXPECT_TRUE(tree.get<bool>("AUTO-NEG-STATUS"));
    EXPECT_EQ(Texts(tree.get_child("LOCAL-AN-ABILITIES")),
              (std::vector<std::string>{"PAUSE-C1", "PAUSE-C0", "25GBASE-CR1"}));
    EXPECT_EQ(Texts(tree.get_child("REMOTE-AN-ABILITIES")),
              (std::vector<std::string>{"100GBASE-KR4", "1GBASE-KX"}));
}

// While the link is down every report starts the FEC totals again; with it
// up they accumulate.
TEST_F(OskalandLink, FecTotalsRestartWhileTheLinkIsDown)
{
    Model(0).firmware().sideband_registers[MacRegister(0x33, 2)] = 5;
    const struct {
        int linkByte;
        u64 first, second;
    } cases[] = {{0x40, 5, 5}, {0x41, 10, 15}};
    for (const auto &c : cases) {
        Hold({{2, 0x40}});
        Status(); // cleared, then one read: 5
        Hold({{2, c.linkByte}});
        EXPECT_EQ(Status().get<u64>("RS-FEC-CORRECTED-WORDS"), c.first) << c.linkByte;
        EXPECT_EQ(Status().get<u64>("RS-FEC-CORRECTED-WORDS"), c.second) << c.linkByte;
    }
}

TEST_F(OskalandLink, StrictWordsAndTheStatusBar)
{
    for (const Words &words : std::vector<Words>{{"SIDE:HOST"}, {"PHY:OKL:X"}, {"PHY:"}, {"L:0"}, {""}, {"PHY:NONE"}}) {
        for (bool bar : {false, true}) {
            Words copy = words;
            std::string json;
            EXPECT_EQ(bar ? adapter_->LinkGetStatusBar(copy, json) : adapter_->LinkGetStatus(copy, json), 1u)
                << words.front();
            EXPECT_TRUE(json.empty());
        }
    }
    Words accepted = {"PHY:OKL", "SIDE:LINE"};
    std::string json;
    ASSERT_EQ(adapter_->LinkGetStatus(accepted, json), 0u);

    Hold({{2, 0x08}});
    // The statistics come with the transmit and receive side opened. The
    // bar's four counters are taken after the statistics refresh, not from
    // the record as it stood before it: read before, they would lag one
    // poll behind and show zeros on a first call after frames had passed.
    Run("DEL");
    ASSERT_NE(Run("ADD 1 TXRX").find("Oskaland identified"), std::string::npos);
    adapter_ = dynamic_cast<Adapter_Oskaland *>(Open(1));
    ASSERT_NE(adapter_, nullptr);
    Words none;
    ASSERT_EQ(adapter_->LinkGetStatusBar(none, json), 0u);
    const ptree bar = ParseJson(json);
    EXPECT_EQ(TopKeys(bar), (std::vector<std::string>{"PCIE-SPEED", "PCIE-LINK-WIDTH", "LOCAL-FAULT", "REMOTE-FAULT",
                                                   "MAC-LINK-UP", "FEC-MODE", "LINK-SPEED", "LINK-MODE",
                                                   "GOOD-TRANSMITS", "GOOD-RECEIVES", "TRANSMIT-ERRORS",
                                                   "RECEIVE-ERRORS", "TX-MBPS", "RX-MBPS"}));
    EXPECT_EQ(bar.get<std::string>("PCIE-SPEED"), "0 GT/s") << "no upstream port";
    EXPECT_EQ(bar.get<u32>("PCIE-LINK-WIDTH"), 0u);
    EXPECT_TRUE(bar.get<bool>("LOCAL-FAULT"));
    EXPECT_FALSE(bar.get<bool>("MAC-LINK-UP"));
}

TEST_F(OskalandLink, DnlStatusTexts)
{
    AdminQueueCtrlStatusOKL *queue =
        dynamic_cast<AdminQueueCtrlStatusOKL *>(adapter_->getCurrentPhy()->getAdminQueueObj());
    ASSERT_NE(queue, nullptr);
    sim::OzukFirmware &firmware = Model(0).firmware();
    firmware.dnl_version_major = 1;
    firmware.dnl_version_minor = 2;
    const struct {
        u8 state;
        u16 error;
        const char *text;
    } cases[] = {{0, 0x8007, "IDLE"},      {2, 0, "STOPPED"},          {3, 0x8007, "ACTIVITY-TIMEOUT"},
                 {3, 0, "NO-ERROR"},       {3, 0x1234, "UNKNOWN-ERROR"}, {5, 0, "UNKNOWN"}};
    for (const auto &c : cases) {
        firmware.dnl_state = c.state;
        firmware.dnl_error = c.error;
        std::string version, status;
        ASSERT_EQ(queue->GetDNLStatus(version, status), 0u);
        EXPECT_EQ(status, c.text) << (int)c.state << " " << c.error;
        EXPECT_EQ(version, "1.2");
    }
    Model(0).faults().Arm(0x0680, {sim::QueueFault::Kind::ReturnCode, 14});
    std::string version = "kept", status = "kept";
    EXPECT_NE(queue->GetDNLStatus(version, status), 0u);
    EXPECT_EQ(version + status, "keptkept");
}

// The summary after the general keys: versions, states, the PCIe side and
// the port mapping, recomputed on every call (a shared QSFP28 cage; a
// function without a cage).
TEST_F(OskalandLink, SummaryKeysAndPortMapping)
{
    std::string json;
    ASSERT_EQ(adapter_->GetSummaryStatus(json), 0u);
    ptree tree = ParseJson(json);
    std::vector<std::string> keys = TopKeys(tree);
    const std::vector<std::string> tail = {
        "ETRACK-ID", "NVM-REVISION", "FIRMWARE-REVISION", "DEBUG-MODE", "NVM-SECURITY", "DNL-LIBRARY-VERSION",
        "PHY-FW-VERSION", "PCIE-PARENT-BDF", "PCIE-DATA-LINK-LAYER-ACTIVE-REPORTING", "PCIE-PHY-FW-VERSION",
        "MAC-PORT", "PCS-PORT", "PCS-QUAD", "PMD-SERDES-NUMBER", "CAGE-NODE-HANDLE", "SHARED-CAGE-MAC-PORTS-LIST",
        "MUXED-STATUS", "BREAKOUT-STATUS", "CAGE-TYPE", "LANES-PRIMARY-PHY-LINE", "LANES-PRIMARY-PHY-HOST"};
    ASSERT_GT(keys.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(keys.end() - tail.size(), keys.end()), tail);
    EXPECT_EQ(tree.get<std::string>("CAGE-TYPE"), "QSFP28");
    EXPECT_EQ(Texts(tree.get_child("SHARED-CAGE-MAC-PORTS-LIST")), (std::vector<std::string>{"2", "3"}));
    EXPECT_TRUE(tree.get<bool>("BREAKOUT-STATUS"));
    EXPECT_EQ(tree.get<std::string>("PHY-FW-VERSION"), "Build:0x1a Sub-Version:0x3");
    EXPECT_EQ(tree.get<std::string>("DNL-LIBRARY-VERSION"), "1.0");
    EXPECT_EQ(tree.get<std::string>("DEBUG-MODE"), "Disabled");

    // The cage leaves: the next summary maps the port again.
    Model(0).firmware().link.ports[0].cage = false;
    Model(0).firmware().port_modules.clear();
    ASSERT_EQ(adapter_->GetSummaryStatus(json), 0u);
    tree = ParseJson(json);
    EXPECT_EQ(tree.get<std::string>("CAGE-TYPE"), "Unknown+");
    EXPECT_EQ(tree.get<u32>("CAGE-NODE-HANDLE"), 255u);
    EXPECT_TRUE(tree.get_child("SHARED-CAGE-MAC-PORTS-LIST").empty());
    EXPECT_FALSE(tree.get<bool>("BREAKOUT-STATUS"));
}

// Every shadow-RAM read failing: on an adapter opened with its EEPROM the
// station address is read from the shadow RAM too, so the summary's general
// section stops on it with the read's status instead of reporting an address
// it never read; the eTrack and NVM version readers answer their failures
// (which the summary shows as "Unknown" once it gets that far).
TEST_F(OskalandAdapter, SummaryWithFailedShadowRamReads)
{
    ASSERT_NE(Run("ADD 1 EEP").find("Oskaland identified"), std::string::npos);
    auto *adapter_ = dynamic_cast<Adapter_Oskaland *>(Open(1));
    ASSERT_NE(adapter_, nullptr);
    std::string json;
    ASSERT_EQ(adapter_->GetSummaryStatus(json), 0u);
    const ptree before = ParseJson(json);
    EXPECT_NE(before.get<std::string>("ETRACK-ID"), "Unknown") << json;
    sim::QueueFault refused;
    refused.return_code = 2;
    Model(0).faults().Arm(0x0701, refused, sim::QueueFaults::kAlways);
    EXPECT_NE(adapter_->GetSummaryStatus(json), 0u);
    std::string text;
    EXPECT_NE(adapter_->GetEtrackId(text), 0u);
    EXPECT_NE(adapter_->GetNVMVersion(text), 0u);
    Model(0).faults().Clear();
    ASSERT_EQ(adapter_->GetSummaryStatus(json), 0u);
    EXPECT_EQ(TopKeys(ParseJson(json)), TopKeys(before));
}

// The module report between link management off (0x48) and on (0x40): a
// port of no known cage reads nothing and answers the switch back on; a
// refused switch-off stops at once.
TEST_F(OskalandLink, ModuleInfoSwitchesLinkManagementAround)
{
    sim::OzukFirmware &firmware = Model(0).firmware();
    const u16 kept = adapter_->ownPortMapping.cageType;
    adapter_->ownPortMapping.cageType = 255;
    firmware.ClearCommands();
    Words words = {"", "XYZ", "PHY:OKL", "SIDE:LINE"};
    std::string text;
    ASSERT_EQ(adapter_->GetModuleInfo(words, text), 0u);
    EXPECT_EQ(text, "");
    ASSERT_EQ(firmware.commands().size(), 2u);
    const auto management = Sent(0, 0x0622);
    ASSERT_EQ(management.size(), 2u);
    EXPECT_EQ(management[0].request[19], 0x48);
    EXPECT_EQ(management[1].request[19], 0x40);

    sim::QueueFault refused;
    refused.return_code = 2;
    Model(0).faults().Arm(0x0622, refused);
    firmware.ClearCommands();
    EXPECT_EQ(adapter_->GetModuleInfo(words, text), 0xC86A0A02u);
    EXPECT_TRUE(firmware.commands().empty()) << "nothing after a refused switch-off (itself not logged)";
    firmware.ClearCommands();
    adapter_->ownPortMapping.cageType = kept;
    Words bad = {"PHY::OKL"};
    EXPECT_EQ(adapter_->GetModuleInfo(bad, text), 1u);
    EXPECT_TRUE(firmware.commands().empty());
}

TEST_F(OskalandLink, RestartAndPhyAbilities)
{
    sim::OzukFirmware &firmware = Model(0).firmware();
    std::string text;
    Words stray = {"L:0"};
    firmware.ClearCommands();
    EXPECT_EQ(adapter_->RestartLink(stray, text), 1u) << "strict";
    Words none;
    EXPECT_EQ(adapter_->RestartLink(none, text), 0u);
    EXPECT_EQ(Sent(0, 0x0605).size(), 1u);

    const struct {
        Words words;
        u16 mode;
    } modes[] = {{{}, 2}, {{"TYPE:NVM"}, 0}, {{"TYPE:NO-MEDIA", "OTHER"}, 0}, {{"TYPE:SW"}, 4}, {{"TYPE:MEDIA"}, 2}};
    for (const auto &m : modes) {
        firmware.ClearCommands();
        Words words = m.words;
        ASSERT_EQ(adapter_->GetPhyAbilities(words, text), 0u);
        const auto sent = Sent(0, 0x0600);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sim::DescGet16(sent[0].request, 18), m.mode);
    }
    Words media;
    ASSERT_EQ(adapter_->GetPhyAbilities(media, text), 0u);
    ptree tree = ParseJson(text);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"ERROR-CODE", "PHY-ABILITIES", "FEC-ABILITIES", "LINK-MODE",
                                                       "AN-MODE", "QUALIFIED-MODULE", "LESM-ENABLED", "AUTO-FEC"}));
    EXPECT_EQ(tree.get<std::string>("ERROR-CODE"), "NO ERROR");
    EXPECT_EQ(Texts(tree.get_child("PHY-ABILITIES")), (std::vector<std::string>{"100GBASE-CR4", "100GBASE-SR4"}));
    EXPECT_EQ(Texts(tree.get_child("FEC-ABILITIES")),
              (std::vector<std::string>{"10G-BASE-R-FEC-REQUESTED", "RS-528-FEC-REQUESTED", "25G-BASE-R-FEC-REQUESTED"}));
    EXPECT_FALSE(tree.get<bool>("AN-MODE"));

    // A refused read still answers, with the firmware's code as text.
    Model(0).faults().Arm(0x0600, {sim::QueueFault::Kind::ReturnCode, 14});
    ASSERT_EQ(adapter_->GetPhyAbilities(media, text), 0u);
    tree = ParseJson(text);
    EXPECT_NE(tree.get<std::string>("ERROR-CODE"), "NO ERROR");
    EXPECT_TRUE(tree.get_child("PHY-ABILITIES").empty());
    for (const Words &bad : std::vector<Words>{{"TYPE:ALL"}, {"TYPE::SW"}, {"SIDE:HOST"}}) {
        Words copy = bad;
        EXPECT_EQ(adapter_->GetPhyAbilities(copy, text), 1u) << bad.front();
    }
}

// Every speed, PHY-type name and FEC choice of SET-PCS-CONFIG against an
// independent table written from the command's rules: refused ones send
// nothing, the others send the one type bit, capability 0x28 and the FEC
// options byte.
// With the admin queue down the query never reaches the firmware: the access
// layer's status (0xC86A0005) is no firmware return code, and cut to 16 bits
// it would name one ("I/O error") that the firmware never gave.
TEST_F(OskalandLink, AbilitiesOfAnUnansweredQueryNameNoFirmwareError)
{
    ZelShutdownAdminQ(adapter_->Handle());
    Words none;
    std::string text;
    ASSERT_EQ(adapter_->GetPhyAbilities(none, text), 0u);
    const ptree tree = ParseJson(text);
    EXPECT_EQ(tree.get<std::string>("ERROR-CODE"), "Unknown error");
    EXPECT_TRUE(tree.get_child("PHY-ABILITIES").empty());
}

TEST_F(OskalandLink, PcsConfigMatrixAgainstAnIndependentTable)
{
    PythonProcess table;
    ASSERT_TRUE(table.Start("pcs_config_table.py", {}, "tests/agent/adapter/"));
    sim::OzukFirmware &firmware = Model(0).firmware();
    size_t rows = 0, accepted = 0;
    for (std::string line = table.ReadLine(); !line.empty(); line = table.ReadLine()) {
        std::istringstream fields(line);
        std::string speed, mode, fec, outcome;
        fields >> speed >> mode >> fec >> outcome;
        Words words = {"SPD:" + speed, "MODE:" + mode, "FEC:" + fec};
        firmware.ClearCommands();
        std::string text;
        const u32 status = adapter_->SetPhyConfig(words, text);
        const auto sent = Sent(0, 0x0601);
        rows++;
        if (outcome == "refused") {
            EXPECT_EQ(status, 1u) << line;
            EXPECT_TRUE(sent.empty()) << line;
            continue;
        }
        accepted++;
        unsigned bit = 0, options = 0;
        fields >> bit >> options;
        ASSERT_EQ(status, 0u) << line;
        ASSERT_EQ(sent.size(), 1u) << line;
        const std::vector<u8> &config = sent[0].buffer_in;
        ASSERT_EQ(config.size(), 24u);
        u64 words64[2] = {};
        for (int w = 0; w < 2; w++)
            for (int i = 0; i < 8; i++)
                words64[w] |= static_cast<u64>(config[8 * w + i]) << (8 * i);
        const int word = outcome == "1" ? 1 : 0;
        EXPECT_EQ(words64[word], 1ull << bit) << line;
        EXPECT_EQ(words64[1 - word], 0u) << line;
        EXPECT_EQ(config[16], 0x28) << line;
        EXPECT_EQ(config[22], options) << line;
    }
    EXPECT_EQ(table.Wait(), 0);
    EXPECT_EQ(rows, 2340u);
    EXPECT_GT(accepted, 60u);

    // LESM and AFEC add their capability bits; a malformed word sends nothing.
    Words switches = {"SPD:100G", "MODE:100G-AUI2", "FEC:REQUEST-RS-544", "LESM:TRUE", "AFEC:TRUE"};
    firmware.ClearCommands();
    std::string text;
    ASSERT_EQ(adapter_->SetPhyConfig(switches, text), 0u);
    EXPECT_EQ(Sent(0, 0x0601)[0].buffer_in[16], 0xE8);
    Words malformed = {"SPD:25G", "MODE:25GBASE-CR1", "FEC::NO"};
    EXPECT_EQ(adapter_->SetPhyConfig(malformed, text), 1u);
}

TEST_F(OskalandLink, RawPhyConfigListsAndValidModes)
{
    sim::OzukFirmware &firmware = Model(0).firmware();
    const struct {
        const char *fec;
        u32 status;
        u8 options;
    } cases[] = {{"NO,RS-528-FEC-REQUESTED", 0, 0},
                 {"RS-528-FEC-REQUESTED,NO", 0, 0},
                 {"RS-528-FEC-REQUESTED,25G-BASE-R-FEC-ADVERTISED", 0, 0x84},
                 {"RS-528-FEC-REQUESTED,XYZ", 1, 0}};
    for (const auto &c : cases) {
        Words words = {"MODE:25GBASE-CR1,100G-AUI2", std::string("FEC:") + c.fec, "EN:TRUE", "AUTO:FALSE",
                       "LESM:FALSE", "AFEC:TRUE"};
        firmware.ClearCommands();
        std::string text;
        EXPECT_EQ(adapter_->SetPhyConfigRaw(words, text), c.status) << c.fec;
        const auto sent = Sent(0, 0x0601);
        if (c.status != 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].buffer_in[22], c.options) << c.fec;
        EXPECT_EQ(sent[0].buffer_in[16], 0x88);
        EXPECT_EQ(sent[0].buffer_in[2], 0x40) << "25GBASE-CR1 is bit 22";
        EXPECT_EQ(sent[0].buffer_in[8], 0x10) << "100G-AUI2 is high bit 4";
    }
    for (const Words &bad : std::vector<Words>{{"MODE:25GBASE-CR1", "FEC:NO", "EN:TRUE", "LESM:FALSE", "AFEC:FALSE"},
                                               {"MODE:", "FEC:NO", "EN:TRUE", "AUTO:TRUE", "LESM:TRUE", "AFEC:TRUE"},
                                               {"MODE:XYZ", "FEC:NO", "EN:TRUE", "AUTO:TRUE", "LESM:TRUE", "AFEC:TRUE"}}) {
        Words copy = bad;
        std::string text;
        firmware.ClearCommands();
        EXPECT_EQ(adapter_->SetPhyConfigRaw(copy, text), 1u);
        EXPECT_TRUE(Sent(0, 0x0601).empty());
    }

    // The modes without media, in full and by speed group.
    Words none;
    std::string json;
    ASSERT_EQ(adapter_->GetValidLinkModes(none, json), 0u);
    const ptree modes = ParseJson(json);
    EXPECT_EQ(TopKeys(modes), (std::vector<std::string>{"PHY-ABILITIES", "FEC-ABILITIES", "100M-ABILITIES", "1G-ABILITIES",
                                                        "10G-ABILITIES", "25G-ABILITIES", "50G-ABILITIES",
                                                        "100G-ABILITIES"}));
    EXPECT_EQ(Texts(modes.get_child("100G-ABILITIES")), (std::vector<std::string>{"100GBASE-CR4", "100GBASE-SR4"}));
    EXPECT_TRUE(modes.get_child("FEC-ABILITIES").empty());
    EXPECT_TRUE(modes.get_child("25G-ABILITIES").empty());
}

} // namespace
} // namespace zkt::test
