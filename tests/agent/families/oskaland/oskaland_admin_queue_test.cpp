// The 100-gigabit admin-queue component on a simulated function: the opcode
// vocabulary and return-code texts, the PHY-type lookups, and the direct
// commands byte for byte with what the simulated firmware did with them.
#include <gtest/gtest.h>

#include <map>

#include "admin_queue_ctrl_status_okl.h"
#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

class OskalandAdminQueue : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1);
        ASSERT_NE(adapter_, nullptr);
        queue_ = dynamic_cast<AdminQueueCtrlStatusOKL *>(adapter_->getCurrentPhy()->getAdminQueueObj());
        ASSERT_NE(queue_, nullptr);
        Model(0).firmware().ClearCommands();
    }
    // The one command the peer saw since the last call.
    sim::QueueDescriptor Last()
    {
        const auto &commands = Model(0).firmware().commands();
        EXPECT_EQ(commands.size(), 1u);
        sim::QueueDescriptor desc = commands.empty() ? sim::QueueDescriptor{} : commands.back().request;
        Model(0).firmware().ClearCommands();
        return desc;
    }
    std::vector<u8> Params(const sim::QueueDescriptor &desc) { return {desc.begin() + 16, desc.begin() + 24}; }

    Adapter_Oskaland *adapter_ = nullptr;
    AdminQueueCtrlStatusOKL *queue_ = nullptr;
};

TEST_F(OskalandAdminQueue, VocabularyAndReturnCodes)
{
    const struct {
        u16 opcode;
        const char *name;
        u16 length, flags;
        const char *hint;
    } opcodes[] = {
        {0x0004, "Unknown", 32, 0, "Flags to set: Refer to Oskaland datasheet."},
        {0x0001, "ozuk_aqc_opc_get_ver", 0, 0, "Flags to set: Refer to Oskaland datasheet."},
        {0x0600, "ozuk_aqc_opc_get_phy_caps", 80, 0x1200, "Flags to set: BUF, LB"},
        {0x0605, "ozuk_aqc_opc_restart_an", 0, 0, "Flags to set: NONE"},
        {0x0680, "ozuk_aqc_opc_dnl_get_status", 28, 0x1000, "Flags to set: BUF."},
        {0x0687, "ozuk_aqc_opc_dnl_read_log", 4096, 0x1200, "Flags to set: BUF, LB."},
        {0xFF11, "ozuk_aqc_opc_get_clear_fw_log", 4096, 0x1000, "Flags to set: BUF."},
        {0xFFFF, "Unknown", 32, 0, "Flags to set: Refer to Oskaland datasheet."},
    };
    for (const auto &c : opcodes) {
        AQOpcodeDetails details;
        EXPECT_EQ(queue_->GetAQOpcodeInfo(c.opcode, details), 0u);
        EXPECT_EQ(details.name, c.name) << c.opcode;
        EXPECT_EQ(details.dataLength, c.length) << c.opcode;
        EXPECT_EQ(details.flags, c.flags) << c.opcode;
        EXPECT_EQ(details.hint, c.hint) << c.opcode;
    }
    EXPECT_EQ(queue_->GetAQErrorCode(0), "No Error");
    EXPECT_EQ(queue_->GetAQErrorCode(18), "Parameter out of range");
    EXPECT_EQ(queue_->GetAQErrorCode(24), "BMC update in progress");
    EXPECT_EQ(queue_->GetAQErrorCode(25), "Unknown error");

    EXPECT_EQ(queue_->GetLinkGetStatusPhyType(0, false), "UNKNOWN");
    EXPECT_EQ(queue_->GetLinkGetStatusPhyType(0x28, false), "1000BASE-SX") << "the lowest bit wins";
    EXPECT_EQ(queue_->GetLinkGetStatusPhyType(1ull << 63, false), "100GBASE-DR");
    EXPECT_EQ(queue_->GetLinkGetStatusPhyType(0x10, true), "100G-AUI2");
    EXPECT_EQ(queue_->GetLinkGetStatusPhyType(0x20, true), "UNKNOWN") << "the high table names bits 0-4 only";
    EXPECT_EQ(queue_->GetPhyTypeFromIdx(63), "100GBASE-DR");
    EXPECT_EQ(queue_->GetPhyTypeFromIdx(64), "100GBASE-KR2-PAM4");
    EXPECT_EQ(queue_->GetPhyTypeFromIdx(68), "100G-AUI2");
    EXPECT_EQ(queue_->GetPhyTypeFromIdx(69), "UNKNOWN");
}

TEST_F(OskalandAdminQueue, ManagementAndLoopbackBytes)
{
    const struct {
        bool phy, link, all;
        u8 byte;
    } management[] = {
        {false, true, true, 0x00}, {true, true, false, 0x40}, {true, false, true, 0x50},
        {true, false, false, 0x48}, {false, false, false, 0x08},
    };
    for (const auto &c : management) {
        ASSERT_EQ(queue_->AQEnableFWManagement(c.phy, c.link, c.all), 0u);
        const auto desc = Last();
        EXPECT_EQ(sim::DescGet16(desc, 2), 0x0622);
        EXPECT_EQ(Params(desc), (std::vector<u8>{0, 0, 0, c.byte, 0, 0, 0, 0}));
    }
    ASSERT_EQ(queue_->AQEnableLinkManagement(true, true), 0u);
    EXPECT_EQ(Last()[19], 0x40);

    for (const auto &[mode, code] : {std::pair{"DISABLE", 0}, std::pair{"LOCAL-PMD", 1}, std::pair{"REMOTE-PMD", 3},
                                     std::pair{"LOCAL-PCS", 5}, std::pair{"REMOTE-PCS", 7}}) {
        ASSERT_EQ(queue_->AQSetPhyLoopback(mode), 0u);
        EXPECT_EQ(Last()[19], code) << mode;
        EXPECT_EQ(Model(0).firmware().phy_loopback, code);
    }
    for (const char *mode : {"disable", "LOCAL", "LOCAL-PMD ", ""}) {
        EXPECT_EQ(queue_->AQSetPhyLoopback(mode), 1u) << mode;
        EXPECT_TRUE(Model(0).firmware().commands().empty()) << mode;
    }
    ASSERT_EQ(queue_->AQSetMACLoopback(true), 0u);
    EXPECT_EQ(Params(Last()), (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(queue_->AQSoftReset(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(queue_->AQHardReset(), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(Model(0).firmware().commands().empty());

    ASSERT_EQ(queue_->AQRestartLink(), 0u);
    EXPECT_EQ(Params(Last()), (std::vector<u8>{0, 0, 6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Model(0).firmware().an_restarts, 1u);

    ASSERT_EQ(queue_->DNLRunCommand((e_DNL_RUN_CMD)0xF, 0x1234, true), 0u);
    EXPECT_EQ(Params(Last()), (std::vector<u8>{0, 0x0F, 0x34, 0x12, 0, 0, 0, 0}));
}

TEST_F(OskalandAdminQueue, TopologyGpioMdioAndPStores)
{
    // A port past the count: the firmware's code in both outputs and the result.
    u16 handle = 7, part = 7;
    EXPECT_EQ(queue_->GetPortHandleUsingTopologyAQ(2, 6, handle, part, false, 4), 18u);
    EXPECT_EQ(handle, 18);
    EXPECT_EQ(part, 18);
    EXPECT_EQ(Params(Last()), (std::vector<u8>{4, 1, 0x26, 0, 0, 0, 0, 0}));
    ASSERT_EQ(queue_->GetPortHandleUsingTopologyAQ(2, 6, handle, part, false, 1), 0u);
    EXPECT_EQ(handle, 0x1B);
    EXPECT_EQ(part, 18);
    Model(0).firmware().ClearCommands();

    for (u16 controller : {0x1FF, 0x200}) {
        bool value = true;
        ASSERT_EQ(queue_->TopologyAQAccessGPIO(9, value, controller, true), 0u);
        const auto desc = Last();
        EXPECT_EQ(sim::DescGet16(desc, 2), 0x06EC);
        EXPECT_EQ(desc[16], controller & 0xFF);
        EXPECT_EQ(desc[17], controller >> 8 & 1) << "bits above 8 are not sent";
        EXPECT_EQ(desc[18], 9);
        EXPECT_EQ(desc[19], 1);
    }
    bool value = false;
    ASSERT_EQ(queue_->TopologyAQAccessGPIO(9, value, 0x1FF, false), 0u);
    EXPECT_TRUE(value);
    Last();
    value = true;
    ASSERT_EQ(queue_->TopologyAQAccessGPIO(9, value, 0x100, false), 0u);
    EXPECT_FALSE(value) << "another controller's pin";
    Last();

    ASSERT_EQ(queue_->WriteMDIO(3, 0x21, 0x1234, 0xBEEF), 0u);
    auto desc = Last();
    EXPECT_EQ(sim::DescGet16(desc, 2), 0x06E5);
    EXPECT_EQ(std::vector<u8>(desc.begin() + 16, desc.end()),
              (std::vector<u8>{0, 0, 0x20, 0, 0, 0, 0x41, 0, 0x34, 0x12, 0xEF, 0xBE, 0, 0, 0, 0}));
    u16 word = 0;
    ASSERT_EQ(queue_->ReadMDIO(3, 1, 0x1234, word), 0u);
    EXPECT_EQ(word, 0xBEEF);
    Last();
    sim::QueueFault refused;
    refused.kind = sim::QueueFault::Kind::ReturnCode;
    refused.return_code = 5;
    Model(0).faults().Arm(0x06E4, refused);
    word = 0x5A;
    EXPECT_EQ(queue_->ReadMDIO(3, 1, 0x1234, word), 5u) << "the firmware's code";
    EXPECT_EQ(word, 0x5A);
    Model(0).firmware().ClearCommands(); // the refusal came from the queue, not the firmware

    // P-Stores of the adapter's port (MAC port 0).
    Model(0).firmware().dnl_pstores[{0, 22}] = 0x05000000;
    Model(0).firmware().dnl_pstores[{0, 21}] = 0x20000000;
    u32 ms = 0;
    ASSERT_EQ(queue_->LESMStateTimer(ms), 0u);
    EXPECT_EQ(ms, 1000u);
    desc = Last();
    EXPECT_EQ(Params(desc), (std::vector<u8>{0, 1, 22, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sim::DescGet16(desc, 4), 4);
    bool flag = false;
    ASSERT_EQ(queue_->GetLinkStatusPStore(flag), 0u);
    EXPECT_TRUE(flag);

    // A send that fails before the firmware answers (no completion) is not
    // a cage of type 0: the access layer's status, never 0. Last, as the
    // queue stays behind after it.
    sim::QueueFault fault;
    fault.kind = sim::QueueFault::Kind::NoWriteBack;
    Model(0).faults().Arm(0x06E0, fault);
    EXPECT_EQ(queue_->GetPortHandleUsingTopologyAQ(2, 6, handle, part, true, 0), 0xC86A0A04u);
}

TEST_F(OskalandAdminQueue, LinkStatusAbilitiesAndConfiguration)
{
    sim::OzukFirmware &fw = Model(0).firmware();
    sim::OzukLinkPeer::Port &port = fw.link.ports[0];
    port.up = true;
    port.speed = 0x0800;
    port.active_high = 0x8000000000000000ull;
    ozuk_aqc_get_link_status_data status{};
    ASSERT_EQ(queue_->GetAQLinkStatus(status), 0u);
    EXPECT_EQ(status.link_info, 0xC1); // up, media available, signal detected
    EXPECT_EQ(status.link_speed, 0x0800);
    EXPECT_EQ(status.phy_type_high, 0x8000000000000000ull);
    sim::QueueDescriptor desc = Last();
    EXPECT_EQ(sim::DescGet16(desc, 2), 0x0607);
    EXPECT_EQ(sim::DescGet16(desc, 4), 32);
    EXPECT_EQ(sim::DescGet16(desc, 0) & 0x1000, 0x1000);
    EXPECT_EQ(Params(desc), (std::vector<u8>{0, 0, 3, 0, 0, 0, 0, 0}));

    // Abilities: the report mode ORed with 1 for qualified modules, the full
    // 560-byte record (so the large-buffer flag is set), all of it as the
    // firmware answered.
    ozuk_aqc_get_phy_caps_data caps{};
    caps.qualified_modules[511] = 0x5A;
    ASSERT_EQ(queue_->GetAQPhyAbilities(true, 2, caps), 0u);
    ASSERT_EQ(fw.commands().size(), 1u);
    const std::vector<u8> &answered = fw.commands().back().buffer_out;
    const u8 *got = reinterpret_cast<const u8 *>(&caps);
    EXPECT_EQ(std::vector<u8>(got, got + sizeof(caps)), answered);
    EXPECT_NE(caps.phy_type_low, 0u);
    EXPECT_EQ(caps.qualified_modules[511], 0) << "the whole record comes back";
    desc = Last();
    EXPECT_EQ(sim::DescGet16(desc, 4), 560);
    EXPECT_EQ(sim::DescGet16(desc, 0) & 0x1200, 0x1200);
    EXPECT_EQ(sim::DescGet16(desc, 18), 3);

    // The configuration goes out unchanged as a 24-byte read buffer.
    ozuk_aqc_set_phy_cfg_data config{};
    config.phy_type_low = 0x0102030405060708ull;
    config.caps = 0x28;
    config.link_fec_opt = 0x1F;
    ASSERT_EQ(queue_->AQSetPhyConfigOzuk(config), 0u);
    desc = Last();
    EXPECT_EQ(sim::DescGet16(desc, 2), 0x0601);
    EXPECT_EQ(sim::DescGet16(desc, 0) & 0x1400, 0x1400);
    EXPECT_EQ(sim::DescGet16(desc, 4), 24);
    const u8 *raw = reinterpret_cast<const u8 *>(&config);
    EXPECT_TRUE(port.configured);
    EXPECT_EQ(std::vector<u8>(port.cfg.begin(), port.cfg.end()), std::vector<u8>(raw, raw + sizeof(config)));

    // Firmware return codes: the abilities answer the code itself, the
    // others the access layer's status.
    sim::QueueFault refused;
    refused.return_code = 14;
    for (u16 opcode : {0x0600, 0x0607, 0x0601})
        Model(0).faults().Arm(opcode, refused);
    EXPECT_EQ(queue_->GetAQPhyAbilities(false, 4, caps), 14u);
    EXPECT_EQ(queue_->GetAQLinkStatus(status), 0xC86A0A02u);
    EXPECT_EQ(queue_->AQSetPhyConfigOzuk(config), 0xC86A0A02u);
    fw.ClearCommands();

    // A send that fails before the firmware answers is no return code of 0:
    // the abilities answer the access layer's status.
    sim::QueueFault fault;
    fault.kind = sim::QueueFault::Kind::NoWriteBack;
    Model(0).faults().Arm(0x0600, fault);
    EXPECT_EQ(queue_->GetAQPhyAbilities(false, 0, caps), 0xC86A0A04u);
}

// The no-media report by speed group: each set bit once in the full list
// and in at most one group, the high word in the 100G group; a refused
// query gives eight empty arrays and its code.
TEST_F(OskalandAdminQueue, NoMediaReportBySpeedGroup)
{
    sim::OzukLinkPeer::Port &port = Model(0).firmware().link.ports[0];
    using Lists = std::map<std::string, std::vector<std::string>>;
    const struct {
        u64 low, high;
        u16 code;
        Lists expected; // the arrays not named are empty
    } cases[] = {
        {1ull | 1ull << 12 | 1ull << 63, 1, 0,
         {{"PHY-ABILITIES", {"100BASE-TX", "10GBASE-T", "100GBASE-DR", "100GBASE-KR2-PAM4"}},
          {"100M-ABILITIES", {"100BASE-TX"}},
          {"10G-ABILITIES", {"10GBASE-T"}},
          {"100G-ABILITIES", {"100GBASE-DR", "100GBASE-KR2-PAM4"}}}},
        {1ull << 8, 0, 0, {{"PHY-ABILITIES", {"2.5GBASE-X"}}}},
        {1ull << 30, 0, 0, {{"PHY-ABILITIES", {"40GBASE-CR4"}}}},
        {1ull | 1ull << 63, 1, 14, {}},
    };
    for (const auto &c : cases) {
        port.mode_types[0] = {c.low, c.high};
        if (c.code) {
            sim::QueueFault refused;
            refused.return_code = c.code;
            Model(0).faults().Arm(0x0600, refused);
        }
        std::string report;
        EXPECT_EQ(queue_->GetAQPhyAbilitiesNoMedia(report), c.code);
        const auto tree = ParseJson(report);
        EXPECT_EQ(TopKeys(tree).size(), 8u);
        for (const auto &[key, list] : tree) {
            std::vector<std::string> names;
            for (const auto &item : list)
                names.push_back(item.second.data());
            const auto want = c.expected.find(key);
            EXPECT_EQ(names, want == c.expected.end() ? std::vector<std::string>{} : want->second)
                << key << " of " << std::hex << c.low;
        }
    }
}

// The module report from the first 80 bytes with media, and the default
// configuration written back from the first 40: bits 3 and 5 set, bit 4
// cleared, the FEC options carried over.
TEST_F(OskalandAdminQueue, ModuleReportAndFirmwareDefault)
{
    sim::OzukFirmware &fw = Model(0).firmware();
    sim::OzukLinkPeer::Port &port = fw.link.ports[0];
    port.mode_types[2] = {0x0000000000C00000ull, 0x10};
    port.module_type = {0x03, 0x02, 0x01};
    port.phy_oui = 0x00AABBCC;
    port.byte35 = 0xE1;
    port.extended_compliance = 0x0B;
    port.qualified_modules = 4;
    port.caps = 0x33;
    port.low_power = 0x5A;
    port.eee_cap = 0x1234;
    port.eeer = 0x5678;
    port.fec_options = 0x9C;

    std::string report;
    ASSERT_EQ(queue_->GetModuleInfoAQPhyAbilities(report), 0u);
    auto tree = ParseJson(report);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"CURRENT-MODULE-TYPE", "PHY-ID-OUI", "MODULE-TYPE-EXTENSION",
                                                        "MODULE-EXTENDED-COMPLIANCE-CODE", "QUALIFIED-MODULE-COUNT",
                                                        "MODULE-QUALIFICATION-ENABLED"}));
    EXPECT_EQ(tree.get<u32>("CURRENT-MODULE-TYPE"), 0x010203u);
    EXPECT_EQ(tree.get<u32>("PHY-ID-OUI"), 0x00AABBCCu);
    EXPECT_EQ(tree.get<u32>("MODULE-TYPE-EXTENSION"), 7u);
    EXPECT_EQ(tree.get<u32>("MODULE-EXTENDED-COMPLIANCE-CODE"), 0x0Bu);
    EXPECT_EQ(tree.get<u32>("QUALIFIED-MODULE-COUNT"), 4u);
    EXPECT_EQ(tree.get<u32>("MODULE-QUALIFICATION-ENABLED"), 1u);
    // The send announces the length of the buffer it passes (80), so a
    // vocabulary giving another data length for 0x0600 does not change it.
    sim::QueueDescriptor desc = Last();
    EXPECT_EQ(sim::DescGet16(desc, 4), 80);
    EXPECT_EQ(sim::DescGet16(desc, 0), 0x1200);
    EXPECT_EQ(sim::DescGet16(desc, 18), 2) << "with media";

    sim::QueueFault refused;
    refused.return_code = 14;
    Model(0).faults().Arm(0x0600, refused);
    EXPECT_EQ(queue_->GetModuleInfoAQPhyAbilities(report), 0xC86A0A02u);
    tree = ParseJson(report);
    EXPECT_EQ(TopKeys(tree).size(), 6u);
    for (const auto &[key, value] : tree)
        EXPECT_EQ(value.data(), "0") << key << ": a failed send reports zeros";
    fw.ClearCommands();

    ASSERT_EQ(queue_->RestoreFWDefault(), 0u);
    const auto &commands = fw.commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(sim::DescGet16(commands[0].request, 2), 0x0600);
    EXPECT_EQ(sim::DescGet16(commands[0].request, 4), 40);
    EXPECT_EQ(sim::DescGet16(commands[0].request, 18), 2);
    EXPECT_EQ(sim::DescGet16(commands[1].request, 2), 0x0601);
    EXPECT_EQ(sim::DescGet16(commands[1].request, 0) & 0x1400, 0x1400);
    const std::vector<u8> expected = {0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,  // low word
                                      0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // high word
                                      0x2B, 0x5A, 0x34, 0x12, 0x78, 0x56, 0x9C, 0x00}; // caps 0x33 -> 0x2B
    EXPECT_EQ(std::vector<u8>(port.cfg.begin(), port.cfg.end()), expected);
    fw.ClearCommands();

    // A failed read writes nothing.
    Model(0).faults().Arm(0x0600, refused);
    EXPECT_EQ(queue_->RestoreFWDefault(), 0xC86A0A02u);
    EXPECT_TRUE(Sent(0, 0x0601).empty());
}

// The LESM words of P-Stores 24 to 27 of the port: times in 200 ms, the
// disabled PHY type only in the state word, the codes' fallbacks, FEC masks
// in table order, and four lists or nothing is sent.
TEST_F(OskalandAdminQueue, LesmStoresDecoded)
{
    sim::OzukFirmware &fw = Model(0).firmware();
    auto store = [&fw](u16 address, u32 value) { fw.dnl_pstores[{0, address}] = value; };
    const struct {
        u32 word;
        const char *timer, *type, *modeA, *modeB;
        u32 value;
        const char *fec;
        bool flag;
    } states[] = {
        {0x2D017FFF, "51000 ms", "DISABLED", "AUI-MODE-1", "AUTO-NEG", 5, "25G-RS-FEC-528", false},
        {0xD3663F00, "0 ms", "100GBASE-DR", "AUTO-NEG", "UNKNOWN", 3, "DISABLED", true},
        {0x60754001, "200 ms", "100GBASE-KR2-PAM4", "AUTO-NEG-NO-NEXT-PAGE", "UNKNOWN", 0, "UNKNOWN", false},
        {0x00000000, "0 ms", "100BASE-TX", "AUTO-NEG", "AUTO-NEG", 0, "UNKNOWN", false},
    };
    for (const auto &c : states) {
        store(24, c.word);
        std::string timer, type, modeA, modeB, fec;
        u32 value = 99;
        bool flag = !c.flag;
        ASSERT_EQ(queue_->LESMState(timer, type, modeA, modeB, value, fec, flag), 0u);
        EXPECT_EQ(timer, c.timer) << std::hex << c.word;
        EXPECT_EQ(type, c.type) << std::hex << c.word;
        EXPECT_EQ(modeA, c.modeA) << std::hex << c.word;
        EXPECT_EQ(modeB, c.modeB) << std::hex << c.word;
        EXPECT_EQ(value, c.value) << std::hex << c.word;
        EXPECT_EQ(fec, c.fec) << std::hex << c.word;
        EXPECT_EQ(flag, c.flag) << std::hex << c.word;
    }
    const sim::QueueDescriptor desc = Model(0).firmware().commands().back().request;
    EXPECT_EQ(sim::DescGet16(desc, 2), 0x0683);
    EXPECT_EQ(sim::DescGet16(desc, 18), 24);

    store(25, 0x00403F7F);
    store(26, 0x3E000022);
    store(27, 0x0001FF00);
    std::vector<std::string> types = {"kept"}, timeouts;
    ASSERT_EQ(queue_->LESMPhyTypes(types), 0u);
    EXPECT_EQ(types, (std::vector<std::string>{"kept", "UNKNOWN", "100GBASE-DR", "100GBASE-KR2-PAM4", "100BASE-TX"}));
    ASSERT_EQ(queue_->LESMStateTimeout(timeouts), 0u);
    EXPECT_EQ(timeouts, (std::vector<std::string>{"0 ms", "51000 ms", "200 ms", "0 ms"}));
    std::vector<std::vector<std::string>> fecs(4);
    ASSERT_EQ(queue_->LESMFecModes(fecs), 0u);
    EXPECT_EQ(fecs, (std::vector<std::vector<std::string>>{
                        {"10G-KR-FEC", "DISABLED"},
                        {},
                        {},
                        {"10G-KR-FEC", "25G-RS-FEC-528", "25G-KR-FEC", "25G-RS-FEC-544", "DISABLED"}}));
    fw.ClearCommands();
    std::vector<std::vector<std::string>> three(3);
    EXPECT_EQ(queue_->LESMFecModes(three), 1u);
    EXPECT_TRUE(fw.commands().empty());

    // A refused read leaves every output as it was.
    sim::QueueFault refused;
    refused.return_code = 2;
    Model(0).faults().Arm(0x0683, refused, 4);
    std::string timer = "t", type = "p", modeA = "a", modeB = "b", fec = "f";
    u32 value = 9;
    bool flag = true;
    EXPECT_NE(queue_->LESMState(timer, type, modeA, modeB, value, fec, flag), 0u);
    EXPECT_EQ(timer + type + modeA + modeB + fec, "tpabf");
    EXPECT_EQ(value, 9u);
    std::vector<std::string> none;
    EXPECT_NE(queue_->LESMPhyTypes(none), 0u);
    EXPECT_NE(queue_->LESMStateTimeout(none), 0u);
    EXPECT_NE(queue_->LESMFecModes(fecs), 0u);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(fecs[1].size(), 0u);
}

// A derived vocabulary applies to the commands that take their flags from it;
// a lookup that fails stops the command before anything is sent.
// A raw command the firmware refuses, or that never completes, is still
// answered (status 0) with its descriptor; ERROR-MSG names the firmware's
// return code. A send that failed before the firmware wrote a return code
// back names the access layer's status instead of "No Error": a failure
// is never shown as success.
TEST_F(OskalandAdminQueue, RawCommandFailuresNamedInTheAnswer)
{
    const std::string descriptor = "C:" + std::string(52, '0') + "002006071200";
    const std::string buffer = "B:" + std::string(80, '0');
    const auto send = [&](std::string &json) {
        std::list<std::string> words = {descriptor, buffer};
        return adapter_->SendAdminQueueCommand(words, json);
    };
    std::string json;
    ASSERT_EQ(send(json), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("ERROR-MSG"), "No Error");

    Model(0).faults().Arm(0x0607, {sim::QueueFault::Kind::ReturnCode, 14});
    json.clear();
    ASSERT_EQ(send(json), 0u);
    auto tree = ParseJson(json);
    EXPECT_EQ(tree.get<std::string>("ERROR-MSG"), "Invalid argument");
    EXPECT_EQ(Texts(tree.get_child("RETURN-VALUE")), (std::vector<std::string>{"0e", "00"}));

    // Last: the queue stays behind a send that never completed.
    sim::QueueFault fault;
    fault.kind = sim::QueueFault::Kind::NoWriteBack;
    Model(0).faults().Arm(0x0607, fault);
    json.clear();
    ASSERT_EQ(send(json), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("ERROR-MSG"), "Admin Queue command timeout");
}

TEST_F(OskalandAdminQueue, VocabularyFailureSendsNothing)
{
    struct Refusing : AdminQueueCtrlStatusOKL {
        using AdminQueueCtrlStatusOKL::AdminQueueCtrlStatusOKL;
        u32 GetAQOpcodeInfo(u16, AQOpcodeDetails &) override { return 0xC86A0003; }
    } refusing(adapter_);
    ozuk_aqc_get_link_status_data status{};
    ozuk_aqc_get_phy_caps_data caps{};
    EXPECT_EQ(refusing.GetAQLinkStatus(status), 0xC86A0003u);
    EXPECT_EQ(refusing.GetAQPhyAbilities(false, 0, caps), 0xC86A0003u);
    std::string report = "kept", version = "kept";
    EXPECT_EQ(refusing.GetModuleInfoAQPhyAbilities(report), 0xC86A0003u);
    EXPECT_EQ(refusing.GetDNLStatus(version, report), 0xC86A0003u);
    EXPECT_EQ(report + version, "keptkept");
    EXPECT_TRUE(Model(0).firmware().commands().empty());
}

// The interface's defaults: "not implemented" without output, the texts'
// own fallbacks.
TEST(AdminQueueInterface, Defaults)
{
    AdminQueueCtrlStatus base;
    AQOpcodeDetails details;
    details.name = "kept";
    EXPECT_EQ(base.GetAQOpcodeInfo(1, details), 0xC86A0003u);
    EXPECT_EQ(details.name, "kept");
    EXPECT_EQ(base.GetAQErrorCode(0), "Unknown error");
    EXPECT_EQ(base.GetLinkGetStatusPhyType(1, false), "UNKNOWN");
    u32 ms = 7;
    EXPECT_EQ(base.LESMStateTimer(ms), 0xC86A0003u);
    EXPECT_EQ(ms, 7u);
    ozuk_aqc_set_phy_cfg_data config{};
    EXPECT_EQ(base.AQSetPhyConfigOzuk(config), 0xC86A0003u);
    EXPECT_EQ(base.GetCurrentAdapter(), nullptr);
}

} // namespace
} // namespace zkt::test
