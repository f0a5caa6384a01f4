// The 100-gigabit shared code's start-up on the simulated function: the
// vendor check, the stop after the NVM step, the resets and their elapsed-time
// bounds, capability discovery with its retry and decoding rules, the
// firmware API and recovery refusals at open, the legacy-layout flag from
// the firmware's version, the multi-port records and the refused firmware
// counts.
#include "ozuk_test_support.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module7/ozuk_common.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::FirmwareCapability;
using zkt::sim::OzukFirmware;
using zkt::test::OzukHostTest;

class OzukInit : public OzukHostTest {
protected:
    OzukFirmware &firmware(u8 device = 0) { return Model(device).firmware(); }
    hw_100g *hw() { return &block().Hw; }
    u64 NowMs()
    {
        u64 now = 0;
        sim_->clock.Now(&now);
        return now / 1000000;
    }
};

TEST_F(OzukInit, AnotherVendorIsRefusedBeforeAnyAccess)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    hw_100g copy = *hw();
    copy.vendor_id = 0x8086;
    const u32 reads = Model(0).bar_reads();
    EXPECT_EQ(ozuk_init_hw(&copy), OZUK_ERR_DEVICE_NOT_SUPPORTED);
    EXPECT_EQ(Model(0).bar_reads(), reads);
}

// The full open takes the function's PF number from its register: one that
// cannot be read gave PF 0, so the open went on as another function (its
// resets, its PF context, the PF-0-only steps). The open fails instead.
TEST_F(OzukInit, APfNumberThatCannotBeReadFailsTheFullOpen)
{
    Model(0).registers().Poke(0x9E880, 2);
    Model(0).injected_faults().FailRegisters(0, 0x9E880, 0x9E880, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(Open(0, 0x10000000), 0xC86A2002u);
    Model(0).injected_faults().Clear();
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    EXPECT_EQ(hw()->pf_index, 2);
}

TEST_F(OzukInit, RecoveryStopsAfterTheNvmStep)
{
    ASSERT_EQ(Open(6, 0x10000000), ZEL_SUCCESS);
    EXPECT_EQ(hw()->skip_shutdown, 1);
    EXPECT_EQ(hw()->port_info, nullptr);
    const std::vector<u16> opcodes = firmware(6).Opcodes();
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 0x000B), 0) << "no capabilities";
    EXPECT_EQ(hw()->nvm.sr_words, 512u << 4);
    // The queues stay as the firmware has them, and their memory goes at release.
    Release();
    EXPECT_EQ(Model(6).registers().Peek(0x80200), 0x80000020u);
    EXPECT_EQ(firmware(6).shutdown_requests, 0u);
    // PF 0 in recovery refuses transmit and receive.
    EXPECT_EQ(Open(6, 0x80000000), 0xC86A2059u);
}

TEST_F(OzukInit, ResetsWaitForTheDeviceAndGiveUpOnADeadOne)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    zkt::sim::OzukModel &model = Model(0);
    // A PF reset while a global reset is pending waits for that one only.
    model.StartGlobalReset(300000000ull);
    EXPECT_EQ(ozuk_reset(hw(), 4), OZUK_SUCCESS);
    EXPECT_EQ(model.pf_resets(), 0u);
    EXPECT_EQ(ozuk_reset(hw(), 4), OZUK_SUCCESS);
    EXPECT_EQ(model.pf_resets(), 1u);
    EXPECT_EQ(ozuk_reset(hw(), 2), OZUK_SUCCESS);
    EXPECT_EQ(model.global_resets(), 1u);
    EXPECT_EQ(ozuk_reset(hw(), 5), OZUK_ERR_PARAM);
    // A device that never finishes: each poll ends by its bound.
    model.SetResetsNeverEnd(true);
    u64 start = NowMs();
    EXPECT_EQ(ozuk_reset(hw(), 4), OZUK_ERR_RESET_FAILED);
    EXPECT_GE(NowMs() - start, OZUK_PF_RESET_LIMIT_MS);
    EXPECT_LT(NowMs() - start, OZUK_PF_RESET_LIMIT_MS + 100);
    start = NowMs();
    EXPECT_EQ(ozuk_reset(hw(), 1), OZUK_ERR_RESET_FAILED) << "the global status stays busy";
    EXPECT_LT(NowMs() - start, 10 * 100 + 200);
    // Status done but the NVM never loaded.
    model.registers().Poke(0xB8188, 0);
    start = NowMs();
    EXPECT_EQ(ozuk_check_reset(hw()), OZUK_ERR_RESET_FAILED);
    EXPECT_GE(NowMs() - start, OZUK_RESET_DONE_LIMIT_MS);
    EXPECT_LT(NowMs() - start, OZUK_RESET_DONE_LIMIT_MS + 300);
    model.SetResetsNeverEnd(false);
    model.registers().Poke(0xB6008, 0x18);
}

// The end of a reset is read from the device: a reset state that cannot be
// read is no ended reset (the wait goes on, and fails at its bound if no
// read answers), and a reset control that cannot be read gives no bound, so
// the wait fails at once. A state read as 0 from a failed read once passed
// for a finished reset.
TEST_F(OzukInit, ResetWaitTakesNoFailedReadForAnEndedReset)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    zkt::test::ExpectResetWaitRows(Model(0),
                                   {
                                       {0xB8180, 1, OZUK_ERR_RESET_FAILED, 0, 50},
                                       {0xB8188, 1000, OZUK_ERR_RESET_FAILED, 10 * 100, 10 * 100 + 50},
                                       {0xB8188, 1, OZUK_SUCCESS, 2 * 100, 2 * 100 + 50},
                                   },
                                   [this] { return NowMs(); }, [this] { return ozuk_check_reset(hw()); });
}

// The one-time set-up changes fields of two registers over their values as
// read: a register that cannot be read is left as it is (written over the
// failed read's zeros it lost its other fields), the other still set up.
TEST_F(OzukInit, OneTimeSetupWritesNoFieldsOverAFailedRead)
{
    struct Row {
        u32 failing;
        u32 fc0b8, r52054;  // the registers afterwards
    };
    const Row rows[] = {
        {0xFC0B8, 0xC005, 0x3C035},
        {0x52054, 0xDF85, 0xC005},
    };
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    zkt::sim::OzukModel &model = Model(0);
    hw()->txrx_enabled = 1;
    hw()->tools_q_mode = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.failing);
        model.registers().Poke(0xFC0B8, 0xC005);
        model.registers().Poke(0x52054, 0xC005);
        model.injected_faults().FailRegisters(0, row.failing, row.failing, zkt::sim::Faults::Access::Read, 1);
        ozuk_dev_onetime_setup(hw());
        EXPECT_EQ(model.registers().Peek(0xFC0B8), row.fc0b8);
        EXPECT_EQ(model.registers().Peek(0x52054), row.r52054);
    }
}

TEST_F(OzukInit, CapabilitiesRetriedAndDecoded)
{
    // 41 device elements: the first list does not fit 40.
    for (u16 id = 200; firmware().device_caps.size() < 41; id++)
        firmware().device_caps.push_back(FirmwareCapability{id, 1, 0, 0, 0});
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    std::vector<u32> lengths;
    for (const OzukFirmware::Command &command : firmware().commands()) {
        if (zkt::sim::DescGet16(command.request, 2) == 0x000B)
            lengths.push_back(zkt::sim::DescGet16(command.request, 4));
    }
    EXPECT_EQ(lengths, (std::vector<u32>{40 * 32, 41 * 32}));
    struct Case {
        const char *name;
        std::vector<FirmwareCapability> device, function;
        u32 guar_num_vsi, led_pins, function_maxtc, function_count;
    } cases[] = {
        {"four functions", {{5, 1, 0x0F, 0, 0}}, {{23, 1, 99, 0, 0}}, 192, 0, 0, 4},
        {"no function", {{5, 1, 0x100, 0, 0}}, {{23, 1, 99, 0, 0}}, 0, 0, 0, 1},
        {"LED index 12 ignored", {{5, 1, 1, 0, 0}}, {{97, 1, 0, 0, 11}, {97, 1, 0, 0, 12}}, 0, 1, 0, 1},
        {"eight functions", {{5, 1, 0xFF, 0, 0}}, {{24, 1, 1, 0xFF, 8}}, 0, 0, 4, 8},
        {"four functions keep maxtc", {{5, 1, 0x0F, 0, 0}}, {{24, 1, 1, 0xFF, 8}}, 0, 0, 8, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        firmware().device_caps = c.device;
        firmware().function_caps = c.function;
        hw()->dev_caps = ozuk_hw_dev_caps{};
        hw()->func_caps = ozuk_hw_func_caps{};
        ASSERT_EQ(ozuk_get_caps(hw()), OZUK_SUCCESS);
        EXPECT_EQ(hw()->func_caps.guar_num_vsi, c.guar_num_vsi);
        EXPECT_EQ(hw()->func_caps.common_cap.led_pin_num, c.led_pins);
        EXPECT_EQ(hw()->func_caps.common_cap.maxtc, c.function_maxtc);
        EXPECT_EQ(hw()->dev_caps.function_count, c.function_count);
    }
    // Decoding of the fields the rest of the system reads.
    firmware().device_caps = {{70, 1, 0x01000089, 7, 9}, {114, 1, 3, 0xF, 0}, {128, 1, 0x9, 0, 0},
                              {242, 1, 1, 0x3, 0},       {73, 1, 0, 0, 0},    {100, 1, 0x11, 0x22, 0}};
    firmware().function_caps = {{70, 1, 0x00110013, 0, 0}, {65, 1, 64, 0, 128}};
    hw()->dev_caps = ozuk_hw_dev_caps{};
    hw()->func_caps = ozuk_hw_func_caps{};
    ASSERT_EQ(ozuk_get_caps(hw()), OZUK_SUCCESS);
    const ozuk_hw_dev_caps &dev = hw()->dev_caps;
    EXPECT_EQ(dev.common_cap.ieee_1588, 1);
    EXPECT_EQ(dev.ts.ts_word0, 7u);
    EXPECT_EQ(dev.ts.ts_word2, 1u);
    EXPECT_EQ(dev.ts.ts_flag0, 1);
    EXPECT_EQ(dev.ts.ts_flag1, 1);
    EXPECT_EQ(dev.ts.ts_flag2, 1);
    EXPECT_EQ(hw()->num_lports, 3);
    EXPECT_EQ(hw()->ena_lports, 0xFu);
    EXPECT_EQ(dev.common_cap.cap128_bit0, 1);
    EXPECT_EQ(dev.common_cap.cap128_bit1, 0);
    EXPECT_EQ(dev.common_cap.cap128_bit3, 1);
    EXPECT_EQ(dev.common_cap.mgmt_cem, 1);
    EXPECT_EQ(dev.common_cap.fw_lockdown_support, 1);
    EXPECT_EQ(dev.common_cap.fw_lockdown_status, 1);
    EXPECT_EQ(dev.common_cap.nvm_pending, 1);
    EXPECT_EQ(dev.common_cap.wr_csr_prot, 0x2200000011ull);
    EXPECT_EQ(hw()->func_caps.common_cap.ieee_1588, 1);
    EXPECT_EQ(hw()->func_caps.ts.ts_word0, 1u);
    EXPECT_EQ(hw()->func_caps.ts.ts_word1, 1u);
    EXPECT_EQ(hw()->func_caps.common_cap.rxq_first_id, 128u);
    EXPECT_EQ(ozuk_aq_discover_caps(hw(), nullptr, 0, nullptr, 0x0001, nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukInit, ApiVersionsAtOpen)
{
    struct Case {
        u16 major, minor;
        STATUS_CODE open, check;
    } cases[] = {
        {1, 3, ZEL_SUCCESS, ZEL_SUCCESS},   {1, 7, ZEL_SUCCESS, ZEL_SUCCESS},  {0, 9, ZEL_SUCCESS, ZEL_SUCCESS},
        {1, 2, 0xC86A2002u, 0x886A1030u}, {1, 8, 0xC86A2002u, 0x886A1029u}, {2, 0, 0xC86A2002u, 0x886A1027u},
    };
    const size_t before = Mappings();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        firmware().api_major = c.major;
        firmware().api_minor = c.minor;
        EXPECT_EQ(Open(0, 0x10000000), c.open);
        if (c.open == ZEL_SUCCESS) {
            Release();
            continue;
        }
        EXPECT_EQ(Mappings(), before);
        // The check's own answer, on an adapter that opened with 1.5.
        firmware().api_minor = 5;
        firmware().api_major = 1;
        ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
        firmware().api_major = c.major;
        firmware().api_minor = c.minor;
        EXPECT_EQ(ZelCheckFwApiSupport(handle_), c.check);
        Release();
    }
}

TEST_F(OzukInit, LegacyLayoutFromTheFirmwareVersion)
{
    struct Case {
        u8 device; // 13: MAC type 0x70001, 0: 0x70002
        u16 major, minor, patch;
        u8 legacy;
    } cases[] = {
        {13, 1, 16, 0, 1}, {13, 1, 17, 0, 0}, {0, 1, 15, 1, 1}, {0, 1, 15, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.device) << " " << c.major << "." << c.minor << "." << c.patch);
        firmware(c.device).fw_major = c.major;
        firmware(c.device).fw_minor = c.minor;
        firmware(c.device).fw_patch = c.patch;
        ASSERT_EQ(Open(c.device, 0x10000000), ZEL_SUCCESS);
        EXPECT_EQ(block().LegacyLayout, c.legacy);
        Release();
    }
}

TEST_F(OzukInit, MultiPortRecordsAndLookups)
{
    ASSERT_EQ(Open(14, 0x10000000), ZEL_SUCCESS);
    ASSERT_EQ(hw()->multi_port_mode, 1);
    EXPECT_EQ(hw()->num_ports, 21);
    EXPECT_EQ(hw()->veb_mode, 0);
    EXPECT_EQ(hw()->ena_lports, 0x1FFFFFu);
    EXPECT_EQ(Model(14).pf_resets(), 0u) << "tools or not, no transmit and receive: no reset";
    const port_info_100g &last = hw()->port_info[20];
    const u8 mac[6] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 21};
    EXPECT_EQ(memcmp(last.mac_addr, mac, 6), 0);
    EXPECT_EQ(last.lport, 20);
    EXPECT_EQ(last.physical_lport, 20);
    EXPECT_EQ(last.flags & OZUK_PORT_FLAG_PHYSICAL, OZUK_PORT_FLAG_PHYSICAL);
    EXPECT_EQ(last.default_port_vsi, 0xFF);
    EXPECT_EQ(ozuk_find_port_info(hw(), 20), &hw()->port_info[20]);
    EXPECT_EQ(ozuk_find_port_info(hw(), 21), nullptr);
    EXPECT_EQ(ozuk_get_port_info_idx(hw(), 0), 0u);
    EXPECT_EQ(ozuk_get_port_info_idx(hw(), 20), 20u);
    EXPECT_EQ(ozuk_get_port_info_idx(hw(), 21), 0xFFFFFFFFu);
    hw()->ena_lports = 0x100004;
    EXPECT_EQ(ozuk_get_port_info_idx(hw(), 1), 20u);
    EXPECT_EQ(ozuk_find_port_info(hw(), 0), nullptr) << "record 0 is not enabled";
}

TEST_F(OzukInit, FirmwareCountsBeyondTheRecordsAreRefused)
{
    struct Case {
        const char *name;
        u8 device;
        u32 ports;
        u16 vsi;
        u32 page;
        const char *capability; // device capability 114 as number:logical
        u32 lports, ena;
        STATUS_CODE status;
    } cases[] = {
        {"a default VSI beyond the table", 0, 1, 800, 64, nullptr, 0, 0, 0xC86A2002u},
        {"the last VSI of the table", 0, 1, 767, 64, nullptr, 0, 0, ZEL_SUCCESS},
        {"no default VSI", 0, 1, OzukFirmware::kNoVsi, 64, nullptr, 0, 0, 0xC86A2002u},
        {"more ports than the function has", 0, 2, 8, 64, nullptr, 0, 0, 0xC86A2002u},
        {"elements over three pages", 14, 21, 8, 8, "", 20, 0xFFFFF, ZEL_SUCCESS},
        {"more logical ports than records", 14, 1, 8, 64, "", 21, 0x1FFFFF, 0xC86A2002u},
    };
    const size_t before = Mappings();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OzukFirmware &fw = firmware(c.device);
        fw.switch_ports = c.ports;
        fw.default_vsi = c.vsi;
        fw.switch_page = c.page;
        if (c.capability)
            zkt::sim::OverrideCapability(&fw.device_caps, FirmwareCapability{114, 1, c.lports, c.ena, 0});
        EXPECT_EQ(Open(c.device, 0x10000000), c.status);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(hw()->fw_vsi_num, c.vsi);
            Release();
        }
        EXPECT_EQ(Mappings(), before);
    }
}

// A firmware that claims more elements than it sent: the decoding stops at
// the end of the buffer it gave (the sanitizer sees any read beyond it).
TEST_F(OzukInit, ClaimedCountsAreBoundedByTheBuffer)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    firmware().overstated_count = 5000;
    hw()->func_caps = ozuk_hw_func_caps{};
    EXPECT_EQ(ozuk_discover_caps(hw(), 0x000A), OZUK_SUCCESS);
    EXPECT_EQ(hw()->func_caps.common_cap.max_mtu, 9728u);
    u8 small[64];
    u32 needed = 0;
    EXPECT_EQ(ozuk_aq_discover_caps(hw(), small, sizeof(small), &needed, 0x000B, nullptr), OZUK_ERR_AQ_ERROR)
        << "seven elements do not fit two";
    EXPECT_EQ(needed, 7u);
    // The switch configuration's extra elements are zero bytes: ports the
    // function does not have.
    hw()->fw_vsi_num = 0xFF;
    EXPECT_EQ(ozuk_get_initial_sw_cfg(hw()), OZUK_ERR_CFG);
    firmware().overstated_count = 0;
}

} // namespace
