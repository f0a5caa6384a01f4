// The 100-gigabit module's small operations against the simulated firmware:
// NVM configuration fields, the alternate RAM and its MAC address, wake-up,
// I2C bytes of the plug-in module, the identify LED, switch-rule batches;
// the RSS, managed-MAC and counter operations of the shared code; and the
// NVM access command handler.
#include <cstring>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_aq_more.h"
#include "zel/adapters/module7/ozuk_i_ops.h"
#include "zel/adapters/module7/ozuk_i2c_tlv.h"
#include "zel/adapters/module7/ozuk_link.h"
#include "zel/adapters/module7/ozuk_switch_rule.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::DescGet16;
using zkt::sim::SfpModule;

class OzukOps : public zkt::test::OzukOpenedTest {
protected:
    zkt::sim::OzukLinkPeer &link() { return firmware().link; }
    size_t Count(u16 opcode) { return SentTo(0, opcode).size(); }
};

TEST_F(OzukOps, AlternateRamWordsAndTheAlternateMac)
{
    u32 size = 0;
    ASSERT_EQ(ZelGetAltRamSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 2048u);
    link().alt_ram[2047] = 0xCAFEF00D;
    u32 value = 0;
    ASSERT_EQ(ZelReadAltRam32(handle_, 2047, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xCAFEF00Du);
    firmware().ClearCommands();
    EXPECT_EQ(_ZelOzukReadAltRam32(handle_, 2048, &value), 0xC86A2040u);
    EXPECT_EQ(_ZelOzukWriteAltRam32(handle_, 2048, 1), 0xC86A2041u);
    EXPECT_TRUE(firmware().commands().empty()) << "refused before any command";
    // A write changes its word and no other.
    const u32 word0 = link().alt_ram[0];
    ASSERT_EQ(ZelWriteAltRam32(handle_, 100, 0x12345678), ZEL_SUCCESS);
    EXPECT_EQ(link().alt_ram[100], 0x12345678u);
    EXPECT_EQ(link().alt_ram[0], word0);
    // The PF's alternate MAC with its valid bit.
    u8 mac[6] = {};
    ASSERT_EQ(_ZelOzukReadAltRamMacAddress(handle_, mac), ZEL_SUCCESS);
    EXPECT_EQ(0, memcmp(mac, link().macs[0].data(), 6));
    link().alt_ram[1] &= 0x7FFFFFFF;
    EXPECT_EQ(_ZelOzukReadAltRamMacAddress(handle_, mac), 0x886A205Cu);
    EXPECT_EQ(_ZelOzukReadAltRamMacAddress(handle_, nullptr), 1u);
    // A PF beyond the alternate RAM.
    hw()->pf_index = 32;
    EXPECT_EQ(_ZelOzukReadAltRamMacAddress(handle_, mac), 0xC86A2040u);
    hw()->pf_index = 0;
    // Write done reports a needed reset after writes; clear empties the RAM.
    bool reset = false;
    ASSERT_EQ(ozuk_aq_alternate_write_done(hw(), 1, &reset), OZUK_SUCCESS);
    EXPECT_TRUE(reset);
    EXPECT_EQ(ozuk_aq_alternate_write_done(hw(), 1, nullptr), OZUK_ERR_PARAM);
    ASSERT_EQ(ozuk_aq_alternate_clear(hw()), OZUK_SUCCESS);
    EXPECT_EQ(link().alt_ram[100], 0u);
    EXPECT_EQ(ozuk_aq_alternate_read(hw(), 0, nullptr, 0, nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukOps, I2cBytesOfThePluggedModule)
{
    struct Row {
        u8 device;
        u8 bus;   // shifted right by one in the command
        u8 page;
        u8 set_page;
        STATUS_CODE status;
    };
    // Bus address 5 has no device behind it.
    const Row rows[] = {
        {0xA2, 0xA2, 0, 0, ZEL_SUCCESS}, {3, 0xA0, 3, 1, ZEL_SUCCESS}, {0, 0xA0, 0, 1, ZEL_SUCCESS}, {5, 5, 0, 0, 0xC86A0A02u}};
    for (const Row &row : rows) {
        firmware().ClearCommands();
        u8 byte = 0xEE;
        ASSERT_EQ(_ZelOzukReadI2CByte(handle_, 0x14, row.device, &byte), row.status) << (int)row.device;
        const auto sent = SentTo(0, OZUK_AQC_SFF_EEPROM);
        ASSERT_EQ(sent.size(), 1u);
        const u16 word = DescGet16(sent[0], 18);
        EXPECT_EQ(word & 0x7F, row.bus >> 1) << (int)row.device;
        EXPECT_EQ((word >> 11) & 3, row.set_page) << (int)row.device;
        EXPECT_EQ(word & 0x8000, 0);
        EXPECT_EQ(sent[0][23], row.page) << (int)row.device;
        EXPECT_EQ(DescGet16(sent[0], 20), 0x14);
    }
    u8 byte = 0;
    ASSERT_EQ(_ZelOzukReadI2CByte(handle_, SfpModule::kVendorName, 0xA0, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, firmware().module.Peek(SfpModule::kVendorName));
    ASSERT_EQ(_ZelOzukWriteI2CByte(handle_, 0x80, 0xA2, 0x5A), ZEL_SUCCESS);
    EXPECT_EQ(firmware().module.Peek(256 + 0x80), 0x5A);
    EXPECT_EQ(DescGet16(SentTo(0, OZUK_AQC_SFF_EEPROM).back(), 18) & 0x8000, 0x8000) << "the write flag";
    ASSERT_EQ(_ZelOzukReadI2CEeprom8(handle_, SfpModule::kVendorName + 1, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, firmware().module.Peek(SfpModule::kVendorName + 1));
    // Addresses of 256 and more never reach the firmware.
    firmware().ClearCommands();
    EXPECT_EQ(_ZelOzukReadI2CEeprom8(handle_, 256, &byte), 0xC86A0A02u);
    EXPECT_EQ(_ZelOzukWriteI2CEeprom8(handle_, 0x12345, 1), 0xC86A0A02u);
    EXPECT_TRUE(firmware().commands().empty());
    EXPECT_EQ(_ZelOzukReadI2CByte(handle_, 0, 0xA0, nullptr), 1u);
    // The legacy layout goes through the link-topology commands.
    block().LegacyLayout = 1;
    ASSERT_EQ(_ZelOzukReadI2CByte(handle_, SfpModule::kVendorName, 0xA0, &byte), ZEL_SUCCESS);
    const auto topo = SentTo(0, OZUK_AQC_READ_I2C);
    ASSERT_EQ(topo.size(), 1u);
    EXPECT_EQ(topo[0][24], 0xA1);
    EXPECT_EQ(topo[0][17], 1);
    EXPECT_EQ(topo[0][18], 0x26);
    EXPECT_EQ(byte, firmware().module.Peek(SfpModule::kVendorName));
    ASSERT_EQ(_ZelOzukWriteI2CByte(handle_, 0x81, 0xA2, 0x6B), ZEL_SUCCESS);
    EXPECT_EQ(Count(OZUK_AQC_WRITE_I2C), 1u);
    EXPECT_EQ(firmware().module.Peek(256 + 0x81), 0x6B);
    block().LegacyLayout = 0;
}

TEST_F(OzukOps, IdentifyLedBlinksForTheGivenSeconds)
{
    const u64 start = sim_->clock.Peek();
    ASSERT_EQ(ZelBlinkAdapterLed(handle_, 5, 500), ZEL_SUCCESS);
    const auto &history = link().ports[0].led_history;
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(history[0].second);
    EXPECT_FALSE(history[1].second);
    EXPECT_EQ(history[1].first - history[0].first, 5000u);
    EXPECT_GE(sim_->clock.Peek() - start, 5000000000ull);
    EXPECT_FALSE(link().ports[0].identify_led);
    const auto sent = SentTo(0, OZUK_AQC_SET_PORT_ID_LED);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][18], 1);
    EXPECT_EQ(sent[1][18], 0);
    zkt::sim::QueueFault fault;
    fault.return_code = 14;
    Model(0).faults().Arm(OZUK_AQC_SET_PORT_ID_LED, fault);
    EXPECT_EQ(ZelBlinkAdapterLed(handle_, 1, 500), 0xC86A0A03u);
}

TEST_F(OzukOps, IdentifyLedBlinksBeyondThirtyTwoBitsOfMilliseconds)
{
    // 4294968 s are more milliseconds than one 32-bit delay holds; the blink
    // still lasts them all rather than their remainder modulo 2^32.
    ASSERT_EQ(ZelBlinkAdapterLed(handle_, 4294968, 500), ZEL_SUCCESS);
    const auto &history = link().ports[0].led_history;
    ASSERT_EQ(history.size(), 2u);
    // Each millisecond of the simulated clock ends just after its mark.
    EXPECT_GE(history[1].first - history[0].first, 4294968000ull);
    EXPECT_LT(history[1].first - history[0].first, 4295000000ull);
}

TEST_F(OzukOps, WakeUpStatusAndFilters)
{
    auto &regs = Model(0).registers();
    regs.Poke(0x9DB80, 0x3); // causes without the wake-up bit
    u32 cause = 0x10;
    ASSERT_EQ(ZelGetWakeUpStatus(handle_, &cause), ZEL_SUCCESS);
    EXPECT_EQ(cause, 0x10u);
    regs.Poke(0x9DB80, 0x6);
    ASSERT_EQ(ZelGetWakeUpStatus(handle_, &cause), ZEL_SUCCESS);
    EXPECT_EQ(cause, 0x12u);
    EXPECT_EQ(_ZelOzukGetWakeUpStatus(handle_, nullptr), 1u);
    ASSERT_EQ(ZelClearWakeUpStatus(handle_), ZEL_SUCCESS);
    EXPECT_EQ(regs.Peek(0x9DB80), 0u);
    const u32 selections[][2] = {{2, 2}, {0xF00FF, 11}, {7, 1}};
    for (const auto &row : selections) {
        regs.Poke(0xB8080, 0x100);
        ASSERT_EQ(ZelSetWakeUpFilters(handle_, row[0]), ZEL_SUCCESS);
        EXPECT_EQ(regs.Peek(0x9DC00), row[1]);
        EXPECT_EQ(regs.Peek(0xB8080), 0x101u);
        EXPECT_EQ(regs.Peek(0x9DC80) & 0x20, 0x20u);
        EXPECT_EQ(regs.Peek(0x9DEE4) & 0xFF0000, 0xFF0000u);
    }
}

// The filter set-up answered success whatever its accesses met: a control
// word it could not read was written back as the filter's bit over zeros,
// its other bits lost, and the wake-up test then passed over it; a write that
// failed left a filter unset under a success. The first failed access is
// the answer, and a word not read is not written.
TEST_F(OzukOps, AWakeUpFilterSetUpWhoseRegisterIsNotReachedFails)
{
    using Access = zkt::sim::Faults::Access;
    auto &regs = Model(0).registers();
    const struct {
        u32 reg;
        Access access;
    } kCases[] = {{0xB8080, Access::Read},  {0x9DC80, Access::Read},  {0x9DEE4, Access::Read},
                  {0xB8080, Access::Write}, {0x9DEE4, Access::Write}, {0x9DC00, Access::Write}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.reg);
        for (u32 reg : {0xB8080u, 0x9DC80u, 0x9DEE4u})
            regs.Poke(reg, 0x100);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.access, 1);
        EXPECT_EQ(ZelSetWakeUpFilters(handle_, 0xF00FF), ZEL_OS_IO_FAILURE);
        Model(0).injected_faults().Clear();
        if (c.access == Access::Read) {
            EXPECT_EQ(regs.Peek(c.reg), 0x100u) << "a word not read keeps its bits";
        }
    }
}

TEST_F(OzukOps, SwitchRuleRequestsToFilterRecords)
{
    struct Row {
        u32 kind;
        u32 action;
        u32 forward;
        u32 source;
        STATUS_CODE status;
    };
    const Row rows[] = {
        {1, 0, 1024, 0, 1},          {1, 2, 1024, 0, 0},     {1, 1, 1023, 0, 0},  {0, 3, 2048, 0, 1},
        {0, 3, 2047, 0, 0},          {2, 4, 0xFFFFFF, 0, 0}, {4, 0, 1, 0, 1},     {0, 5, 1, 0, 1},
        {3, 0, 1, 0x10000, 1},       {3, 0, 1, 0xFFFF, 0},
    };
    for (const Row &row : rows) {
        OZUK_SWITCH_RULE_REQUEST request = {};
        request.Kind = row.kind;
        request.Action = row.action;
        request.ForwardId = row.forward;
        request.Source = row.source;
        ozuk_filter_info info = {};
        EXPECT_EQ(_ZelOzukFillFilterInfo(&request, &info), row.status)
            << row.kind << " " << row.action << " " << row.forward << " " << row.source;
    }
    // The lookup data by kind.
    OZUK_SWITCH_RULE_REQUEST request = {};
    request.Kind = 3;
    const u8 lookup[8] = {0x88, 0xCC, 0x00, 0x1B, 0x21, 0x01, 0x02, 0x03};
    memcpy(request.Lookup, lookup, 8);
    request.ActionFlags = 0x3;
    request.Action = 0;
    request.ForwardId = 5;
    request.Source = 7;
    ozuk_filter_info info = {};
    ASSERT_EQ(_ZelOzukFillFilterInfo(&request, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.lookup_type, (u32)OZUK_SW_LKUP_ETHERTYPE_MAC);
    EXPECT_EQ(info.l_data.ethertype_mac.ethertype, 0xCC88);
    EXPECT_EQ(0, memcmp(info.l_data.ethertype_mac.mac_addr, lookup + 2, 6));
    EXPECT_EQ(info.fw_act_flag, 3);
    EXPECT_EQ(info.src, 7);
    EXPECT_EQ(info.forward_id, 5);
    request.Kind = 1;
    ASSERT_EQ(_ZelOzukFillFilterInfo(&request, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.lookup_type, (u32)OZUK_SW_LKUP_MAC_VLAN);
    EXPECT_EQ(info.l_data.mac_vlan.vlan_id, 0x0302) << "bytes 10-11 of the record";
}

TEST_F(OzukOps, SwitchRuleBatchesReachTheFirmwareRuleTable)
{
    AddPooledVsis({3});
    hw()->port_info->default_rx_vsi = hw()->port_info->default_tx_vsi = 255;
    OZUK_SWITCH_RULE_REQUEST requests[3] = {};
    const u8 macs[2][6] = {{0x02, 0x1B, 0x21, 0, 0, 1}, {0x02, 0x1B, 0x21, 0, 0, 2}};
    for (int i = 0; i < 2; i++) {
        requests[i].Kind = OZUK_RULE_MAC;
        memcpy(requests[i].Lookup, macs[i], 6);
        requests[i].ForwardId = 3;
        requests[i].ActionFlags = OZUK_FLTR_TX; // what the MAC family adds with
    }
    requests[2].Kind = OZUK_RULE_VLAN;
    requests[2].ActionFlags = OZUK_FLTR_TX;
    requests[2].Lookup[0] = 42;
    requests[2].ForwardId = 3;
    const size_t before = firmware().rules.size();
    ASSERT_EQ(_ZelOzukAddSwitchRules(handle_, requests, 3), ZEL_SUCCESS);
    EXPECT_EQ(firmware().rules.size(), before + 3);
    for (const auto &request : requests) {
        EXPECT_EQ(request.Status, 0);
        EXPECT_TRUE(firmware().rules.count((u16)request.RuleIndex)) << request.RuleIndex;
    }
    ASSERT_EQ(_ZelOzukRemoveSwitchRule(handle_, &requests[0]), ZEL_SUCCESS);
    EXPECT_EQ(firmware().rules.size(), before + 2);
    // A kind above 3 stops the batch before any command.
    firmware().ClearCommands();
    requests[1].Kind = 4;
    EXPECT_EQ(_ZelOzukRemoveSwitchRules(handle_, requests, 3), 1u);
    EXPECT_TRUE(firmware().commands().empty());
}

// A family the firmware refuses fails the batch with 0xC86A0A02; the
// families after it are still sent, and their rules are reported back.
TEST_F(OzukOps, ARefusedRuleFamilyFailsTheBatchAndTheOthersStillGo)
{
    AddPooledVsis({3});
    hw()->port_info->default_rx_vsi = hw()->port_info->default_tx_vsi = 255;
    OZUK_SWITCH_RULE_REQUEST requests[2] = {};
    const u8 mac[6] = {0x02, 0x1B, 0x21, 0, 0, 7};
    requests[0].Kind = OZUK_RULE_MAC;
    memcpy(requests[0].Lookup, mac, 6);
    requests[1].Kind = OZUK_RULE_VLAN;
    requests[1].Lookup[0] = 43;
    for (auto &request : requests) {
        request.ForwardId = 3;
        request.ActionFlags = OZUK_FLTR_TX;
    }
    const size_t before = firmware().rules.size();
    Model(0).injected_faults().AnswerCommand("firmware", 0x02A0, 0x05);
    EXPECT_EQ(_ZelOzukAddSwitchRules(handle_, requests, 2), 0xC86A0A02u);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(firmware().rules.size(), before + 1) << "the VLAN rule still went";
    EXPECT_TRUE(firmware().rules.count((u16)requests[1].RuleIndex)) << requests[1].RuleIndex;
}

// A VLAN rule the firmware refuses gives back the prune list made for it:
// the list stayed allocated (and, once its VSIs were set, in the switch)
// with no rule and no map, so that nothing ever freed it. Refused are the
// list's VSIs, the new rule, and the move of a rule off a shared list.
TEST_F(OzukOps, ARefusedVlanRuleLeavesNoPruneList)
{
    AddPooledVsis({3, 4, 5});
    hw()->port_info->default_rx_vsi = hw()->port_info->default_tx_vsi = 255;
    const auto vlan = [](u8 id, u16 vsi) {
        OZUK_SWITCH_RULE_REQUEST request = {};
        request.Kind = OZUK_RULE_VLAN;
        request.Lookup[0] = id;
        request.ForwardId = vsi;
        request.ActionFlags = OZUK_FLTR_TX;
        return request;
    };
    const auto lists = [&] { return firmware().allocated_ids[0x04].size() + firmware().prune_lists.size(); };
    // Two VLANs of VSI 3 share one prune list.
    OZUK_SWITCH_RULE_REQUEST shared[2] = {vlan(50, 3), vlan(51, 3)};
    ASSERT_EQ(_ZelOzukAddSwitchRules(handle_, shared, 2), ZEL_SUCCESS);
    const struct {
        const char *step;
        u8 vlan;
        u16 vsi, opcode;
        u32 spared;
    } steps[] = {
        {"the new list's VSIs", 60, 4, 0x02A0, 0},
        {"the new rule", 61, 5, 0x02A0, 1},
        {"the move off the shared list", 50, 4, 0x02A1, 0},
    };
    for (const auto &c : steps) {
        SCOPED_TRACE(c.step);
        const size_t before = lists(), rules = firmware().rules.size();
        OZUK_SWITCH_RULE_REQUEST request = vlan(c.vlan, c.vsi);
        Model(0).injected_faults().AnswerCommand("firmware", c.opcode, 0x05, 1, c.spared);
        EXPECT_EQ(_ZelOzukAddSwitchRules(handle_, &request, 1), 0xC86A0A02u);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(lists(), before);
        EXPECT_EQ(firmware().rules.size(), rules);
        EXPECT_EQ(_ZelOzukAddSwitchRules(handle_, &request, 1), ZEL_SUCCESS) << "the rule can be added";
    }
}

TEST_F(OzukOps, NvmConfigurationAndOwnership)
{
    Release();
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    firmware().ClearCommands();
    u8 buffer[16] = {};
    u16 count = 0;
    ASSERT_EQ(ZelReadNvmFeatureConfig(handle_, 0, buffer, sizeof(buffer), &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 1);
    auto reads = SentTo(0, OZUK_AQC_NVM_CFG_READ);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0][16], 0x1) << "all fields";
    EXPECT_EQ(Count(0x0008), 1u) << "ownership taken";
    EXPECT_EQ(Count(0x0009), 1u) << "and given back";
    ASSERT_EQ(ZelReadNvmImmediateFields(handle_, 7, buffer, sizeof(buffer), &count), ZEL_SUCCESS);
    reads = SentTo(0, OZUK_AQC_NVM_CFG_READ);
    EXPECT_EQ(reads.back()[16], 0x2);
    EXPECT_EQ(DescGet16(reads.back(), 20), 7);
    EXPECT_EQ(_ZelOzukReadNvmFeatureConfig(handle_, 0, nullptr, 4, &count), 1u);
    ASSERT_EQ(ZelWriteNvmImmediateFields(handle_, buffer, 4, 1), ZEL_SUCCESS);
    EXPECT_EQ(SentTo(0, OZUK_AQC_NVM_CFG_WRITE).back()[16], 0x2);

    // Holding ownership: the write refuses, the read answers its own result
    // (a held ownership is no reason to report a successful read as failed).
    ASSERT_EQ(ZelAcquireFlashOwnership(handle_, 1), ZEL_SUCCESS);
    firmware().ClearCommands();
    EXPECT_EQ(ZelWriteNvmFeatureConfig(handle_, buffer, 4, 1), 1u);
    EXPECT_EQ(ZelReadNvmFeatureConfig(handle_, 0, buffer, sizeof(buffer), &count), ZEL_SUCCESS);
    EXPECT_EQ(Count(OZUK_AQC_NVM_CFG_WRITE), 0u);
    EXPECT_EQ(Count(OZUK_AQC_NVM_CFG_READ), 1u);
    EXPECT_EQ(Count(0x0008) + Count(0x0009), 0u) << "the held ownership is used as is";
    zkt::sim::QueueFault fault;
    fault.return_code = 14;
    Model(0).faults().Arm(OZUK_AQC_NVM_CFG_READ, fault);
    EXPECT_EQ(ZelReadNvmFeatureConfig(handle_, 0, buffer, sizeof(buffer), &count), 0xC86A0A02u);
    ASSERT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_SUCCESS);
}

TEST_F(OzukOps, RssKeysAndLookupTables)
{
    AddPooledVsis({2});
    u8 key[OZUK_RSS_KEY_SIZE];
    for (u32 i = 0; i < sizeof(key); i++)
        key[i] = (u8)(i * 3);
    ASSERT_EQ(ozuk_aq_set_rss_key(hw(), 2, key), OZUK_SUCCESS);
    u8 back[OZUK_RSS_KEY_SIZE] = {};
    ASSERT_EQ(ozuk_aq_get_rss_key(hw(), 2, back), OZUK_SUCCESS);
    EXPECT_EQ(0, memcmp(key, back, sizeof(key)));
    EXPECT_EQ(DescGet16(SentTo(0, OZUK_AQC_SET_RSS_KEY).back(), 16), (ozuk_get_hw_vsi_num(hw(), 2) & 0x3FF) | 0x8000);
    EXPECT_EQ(ozuk_aq_set_rss_key(hw(), 700, key), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_get_rss_key(hw(), 2, nullptr), OZUK_ERR_PARAM);

    std::vector<u8> lut(2048, 0x5);
    struct Row {
        u8 type;
        u16 size;
        s32 status;
        u16 code;
    };
    const Row rows[] = {{0, 64, OZUK_SUCCESS, 0},  {1, 128, OZUK_SUCCESS, 0}, {1, 512, OZUK_SUCCESS, 1},
                        {1, 2048, OZUK_SUCCESS, 2}, {2, 512, OZUK_SUCCESS, 1}, {2, 2048, OZUK_ERR_PARAM, 0},
                        {1, 1024, OZUK_ERR_PARAM, 0}, {3, 128, OZUK_ERR_PARAM, 0}};
    for (const Row &row : rows) {
        firmware().ClearCommands();
        EXPECT_EQ(ozuk_aq_set_rss_lut(hw(), 2, row.type, lut.data(), row.size), row.status)
            << (int)row.type << " " << row.size;
        const auto sent = SentTo(0, OZUK_AQC_SET_RSS_LUT);
        ASSERT_EQ(sent.size(), row.status == OZUK_SUCCESS ? 1u : 0u);
        if (!sent.empty()) {
            EXPECT_EQ(DescGet16(sent[0], 18), row.type | row.code << 2);
        }
    }
    std::vector<u8> read(512);
    ASSERT_EQ(ozuk_aq_get_rss_lut(hw(), 2, 2, read.data(), 512), OZUK_SUCCESS);
    EXPECT_EQ(read[511], 0x5);
    EXPECT_EQ(DescGet16(SentTo(0, OZUK_AQC_GET_RSS_LUT).back(), 18), 2) << "no size code on a read";
}

TEST_F(OzukOps, ManagedMacAddresses)
{
    u8 records[OZUK_MANAGE_MAC_MULTI_PORT_SIZE] = {};
    link().macs[0] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    ASSERT_EQ(ozuk_aq_manage_mac_read(hw(), records, 8, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(0, memcmp(hw()->port_info->mac_addr, link().macs[0].data(), 6));
    EXPECT_EQ(0, memcmp(hw()->port_info->perm_addr, link().macs[0].data(), 6));
    EXPECT_EQ(ozuk_aq_manage_mac_read(hw(), records, 7, nullptr), OZUK_ERR_BUF_TOO_SHORT);
    hw()->multi_port_mode = 1;
    firmware().ClearCommands();
    EXPECT_EQ(ozuk_aq_manage_mac_read(hw(), records, 8, nullptr), OZUK_ERR_BUF_TOO_SHORT);
    EXPECT_TRUE(firmware().commands().empty());
    hw()->multi_port_mode = 0;
    const u8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(ozuk_aq_manage_mac_write(hw(), mac, 0, 0xC0, nullptr), OZUK_SUCCESS);
    const auto sent = SentTo(0, OZUK_AQC_MANAGE_MAC_WRITE).back();
    EXPECT_EQ(sent[17], 0xC0);
    EXPECT_EQ(DescGet16(sent, 18), 0x0211) << "most significant byte first";
    EXPECT_EQ(zkt::sim::DescGet32(sent, 20), 0x22334455u);
    EXPECT_EQ(0, memcmp(link().macs[0].data(), mac, 6));
    const u8 num_ports = hw()->num_ports;
    hw()->num_ports = 0;
    EXPECT_EQ(ozuk_aq_manage_mac_read(hw(), records, 8, nullptr), OZUK_ERR_NOT_READY);
    hw()->num_ports = num_ports;
}

// In multi-port mode the answer's addresses go to the port records of
// their logical ports among all 21 records whose bit is enabled, the
// always enabled record 20 included, however few ports the device counts.
TEST_F(OzukOps, ManagedMacAddressesReachEveryEnabledPortRecord)
{
    std::vector<port_info_100g> records(OZUK_MAX_PORTS);
    port_info_100g *const own = hw()->port_info;
    const u8 num_ports = hw()->num_ports;
    const u32 ena_lports = hw()->ena_lports;
    hw()->port_info = records.data();
    hw()->multi_port_mode = 1;
    hw()->num_ports = 3;
    hw()->ena_lports = 1u << 0 | 1u << 1 | 1u << 20;
    const u8 lports[][2] = {{0, 3}, {1, 5}, {20, 7}, {2, 6}};
    for (const auto &[record, lport] : lports) {
        records[record].lport = lport;
        link().macs[lport] = {0x02, 0, 0, 0, 0, lport};
    }
    u8 answer[OZUK_MANAGE_MAC_MULTI_PORT_SIZE] = {};
    const s32 status = ozuk_aq_manage_mac_read(hw(), answer, sizeof(answer), nullptr);
    hw()->port_info = own;
    hw()->multi_port_mode = 0;
    hw()->num_ports = num_ports;
    hw()->ena_lports = ena_lports;
    ASSERT_EQ(status, OZUK_SUCCESS);
    for (const auto &[record, lport] : lports) {
        const bool enabled = record != 2;
        EXPECT_EQ(records[record].mac_addr[5], enabled ? lport : 0) << "record " << (int)record;
        EXPECT_EQ(records[record].perm_addr[5], enabled ? lport : 0) << "record " << (int)record;
    }
}

TEST_F(OzukOps, CountersFromFreeRunningRegisters)
{
    auto &regs = Model(0).registers();
    struct Row {
        u32 previous;
        u32 now;
        u64 added;
    };
    const Row rows32[] = {{0xFFFFFFF0, 0x10, 0x20}, {5, 9, 4}, {9, 9, 0}};
    for (const Row &row : rows32) {
        u64 prev = row.previous, total = 100;
        regs.Poke(0x380000, row.now);
        ozuk_stat_update32(hw(), 0x380000, true, &prev, &total);
        EXPECT_EQ(total, 100 + row.added) << std::hex << row.previous;
        EXPECT_EQ(prev, row.now);
    }
    u64 prev = 0, total = 7;
    regs.Poke(0x380000, 0x1234);
    ozuk_stat_update32(hw(), 0x380000, false, &prev, &total);
    EXPECT_EQ(total, 7u) << "nothing added without a previous value";
    EXPECT_EQ(prev, 0x1234u);
    // 40 bits: the bits above 39 of the pair are not counted.
    regs.Poke(0x380100, 0xFFFFFFF0);
    regs.Poke(0x380104, 0xFFFFFF00 | 0xFF);
    prev = 0xFFFFFFFF00ull;
    total = 0;
    ozuk_stat_update40(hw(), 0x380100, true, &prev, &total);
    EXPECT_EQ(prev, 0xFFFFFFFFF0ull);
    EXPECT_EQ(total, 0xF0u);
    regs.Poke(0x380100, 0x10);
    regs.Poke(0x380104, 0xABCDEF00);
    ozuk_stat_update40(hw(), 0x380100, true, &prev, &total);
    EXPECT_EQ(total, 0xF0u + 0x20u) << "wrapped at 2^40";
    // A read that fails counts nothing and keeps the previous value: taken as
    // 0 it added the counter's whole range.
    for (u32 reg : {0x380000u, 0x380100u, 0x380104u}) {
        SCOPED_TRACE(reg);
        const u32 low = reg == 0x380000 ? 0x380000 : 0x380100;
        auto update = [&](u64 *p, u64 *t) {
            if (low == 0x380000)
                ozuk_stat_update32(hw(), low, true, p, t);
            else
                ozuk_stat_update40(hw(), low, true, p, t);
        };
        regs.Poke(low, 0x100);
        regs.Poke(0x380104, 0);
        prev = 0x100;
        total = 0;
        Model(0).injected_faults().FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, 1);
        update(&prev, &total);
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, reg), 0u) << "the fault was not reached";
        EXPECT_EQ(total, 0u);
        EXPECT_EQ(prev, 0x100u);
        regs.Poke(low, 0x140);
        update(&prev, &total);
        EXPECT_EQ(total, 0x40u);
    }
    // REPC of a VSI: read and cleared, halves added.
    AddPooledVsis({4});
    const u32 repc = OZUK_REPC_BASE + 4 * ozuk_get_hw_vsi_num(hw(), 4);
    regs.Poke(repc, 0x00030005);
    ozuk_repc_stats stats = {10, 20};
    ozuk_stat_update_repc(hw(), 4, true, &stats);
    EXPECT_EQ(stats.repc_low, 15u);
    EXPECT_EQ(stats.repc_high, 23u);
    EXPECT_EQ(regs.Peek(repc), 0u);
    regs.Poke(repc, 0x00010001);
    ozuk_stat_update_repc(hw(), 4, false, &stats);
    EXPECT_EQ(stats.repc_low, 15u);
    EXPECT_EQ(regs.Peek(repc), 0u) << "cleared without counting";
    ozuk_stat_update_repc(hw(), 700, true, &stats);
}

// A counter register that cannot be read changes nothing: its zeros passed
// for a wrap and added nearly the counter's width, and the REPC pair was
// cleared with its counts lost.
TEST_F(OzukOps, ACounterThatCannotBeReadAddsNothing)
{
    auto &regs = Model(0).registers();
    AddPooledVsis({4});
    const u32 repc = OZUK_REPC_BASE + 4 * ozuk_get_hw_vsi_num(hw(), 4);
    enum class Kind { Update32, Update40, Repc };
    struct Row {
        const char *name;
        Kind kind;
        u32 failing;
    } rows[] = {
        {"32 bits", Kind::Update32, 0x380000},
        {"40 bits, low", Kind::Update40, 0x380100},
        {"40 bits, high", Kind::Update40, 0x380104},
        {"REPC", Kind::Repc, repc},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        regs.Poke(0x380000, 0x50);
        regs.Poke(0x380100, 0x50);
        regs.Poke(0x380104, 0);
        regs.Poke(repc, 0x00030005);
        Model(0).injected_faults().FailRegisters(0, row.failing, row.failing, zkt::sim::Faults::Access::Read, 1);
        u64 prev = 0x40, total = 100;
        ozuk_repc_stats stats = {10, 20};
        if (row.kind == Kind::Update32)
            ozuk_stat_update32(hw(), 0x380000, true, &prev, &total);
        else if (row.kind == Kind::Update40)
            ozuk_stat_update40(hw(), 0x380100, true, &prev, &total);
        else
            ozuk_stat_update_repc(hw(), 4, true, &stats);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(prev, 0x40u);
        EXPECT_EQ(total, 100u);
        EXPECT_EQ(stats.repc_low, 10u);
        EXPECT_EQ(stats.repc_high, 20u);
        EXPECT_EQ(regs.Peek(repc), 0x00030005u) << "the counts stay for the next read";
    }
}

// A register the NVM access command cannot read gives no value: the buffer
// stays cleared and the read's failure is the answer, as for a refused
// request, instead of a 0 passed off as the register's contents.
TEST_F(OzukOps, AnNvmAccessRegisterReadThatFailsGivesNoValue)
{
    const u32 config = ((u32)hw()->device_id << 16) | 0x100;
    Model(0).registers().Poke(0x82044, 0x1);
    ozuk_nvm_access_cmd cmd = {11, config, 0x82044, 4};
    u8 data[4];
    memset(data, 0x77, sizeof(data));
    Model(0).injected_faults().FailRegisters(0, 0x82044, 0x82044, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(ozuk_handle_nvm_access(hw(), &cmd, data), (s32)ZEL_OS_IO_FAILURE);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(data[0] | data[1] | data[2] | data[3], 0);
    EXPECT_EQ(ozuk_handle_nvm_access(hw(), &cmd, data), OZUK_SUCCESS);
    EXPECT_EQ(data[0], 1);
}

TEST_F(OzukOps, NvmAccessHandlerAllowList)
{
    const u32 device = (u32)hw()->device_id << 16;
    auto &regs = Model(0).registers();
    regs.Poke(0x82044, 0x1);
    regs.Poke(0x75750, 0xA5);
    struct Row {
        u32 command;
        u32 config;
        u32 offset;
        u32 size;
        s32 status;
    };
    const u32 reg = device | 0x100; // flags 1, module 0
    const Row rows[] = {
        {11, reg, 0x82044, 4, OZUK_SUCCESS},         {12, reg, 0x82044, 4, OZUK_ERR_OUT_OF_RANGE},
        {11, reg, 0x82040, 4, OZUK_SUCCESS},         {11, reg, 0x81000 - 4, 4, OZUK_ERR_OUT_OF_RANGE},
        {11, reg, 0x81FFC, 4, OZUK_SUCCESS},         {11, reg, 0x81002, 4, OZUK_ERR_OUT_OF_RANGE},
        {11, reg, 0x82000, 8, OZUK_ERR_PARAM},       {11, device | 0x101, 0x82000, 4, OZUK_ERR_PARAM},
        {12, reg, 0xB8188, 4, OZUK_ERR_OUT_OF_RANGE}, {11, reg, 0xB8188, 4, OZUK_SUCCESS},
        {12, reg, 0x9DE74, 4, OZUK_SUCCESS},         {13, reg, 0x9DE74, 4, OZUK_ERR_PARAM},
        {11, reg | 0x1000, 0x75750, 4, OZUK_ERR_PARAM},
        // Another device's ID is refused before the command word is looked at.
        {99, (device + 0x10000) | 0x100, 0x75750, 4, OZUK_ERR_PARAM},
        {11, device | 0xF0E, 0, 16, OZUK_SUCCESS},   {11, device | 0xF0E, 0, 15, OZUK_ERR_NO_MEMORY},
    };
    for (const Row &row : rows) {
        ozuk_nvm_access_cmd cmd = {row.command, row.config, row.offset, row.size};
        u8 data[16];
        memset(data, 0x77, sizeof(data));
        EXPECT_EQ(ozuk_handle_nvm_access(hw(), &cmd, data), row.status)
            << row.command << " " << std::hex << row.config << " " << row.offset << " " << row.size;
    }
    // A read stores the register; a refused read has cleared the buffer.
    ozuk_nvm_access_cmd cmd = {11, reg, 0x75750, 4};
    u32 value = 0;
    ASSERT_EQ(ozuk_handle_nvm_access(hw(), &cmd, (u8 *)&value), OZUK_SUCCESS);
    EXPECT_EQ(value, 0xA5u);
    cmd = {11, reg, 0x75754, 4};
    value = 0xFFFFFFFF;
    EXPECT_EQ(ozuk_handle_nvm_access(hw(), &cmd, (u8 *)&value), OZUK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(value, 0u);
    cmd = {12, reg, 0x9DE74, 4};
    value = 0x1234;
    ASSERT_EQ(ozuk_handle_nvm_access(hw(), &cmd, (u8 *)&value), OZUK_SUCCESS);
    EXPECT_EQ(regs.Peek(0x9DE74), 0x1234u);
    // The feature record: version 0.5, size 16, register access; a short
    // buffer is left alone.
    u8 features[16];
    memset(features, 0x77, sizeof(features));
    cmd = {11, device | 0xF0E, 0, 15};
    EXPECT_EQ(ozuk_handle_nvm_access(hw(), &cmd, features), OZUK_ERR_NO_MEMORY);
    EXPECT_EQ(features[0], 0x77);
    cmd.data_size = 16;
    ASSERT_EQ(ozuk_handle_nvm_access(hw(), &cmd, features), OZUK_SUCCESS);
    const u8 expected[16] = {0, 5, 16, 0, 2};
    EXPECT_EQ(0, memcmp(features, expected, 16));
}

} // namespace
