// Wake-up status, clear and filters, LED toggle and blink in virtual time,
// UDP tunnels, FCoE receive filtering, the LAN port, the packet context, the
// LAN memory cache's backing pages and the fixed answers of a started
// 40-gigabit port.
#include "feature_test_support.h"
#include "zel/adapters/module5/ulvo_lan_hmc.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

class WakeLedTest : public FeatureTest {};

TEST_F(WakeLedTest, WakeUpStatusClearAndFilters)
{
    const struct {
        u32 reg, word_in, word_out;
    } cases[] = {
        {0x7, 0, 3},       // valid, magic packet and link
        {0x5, 0x10, 0x11}, // valid, magic packet: added to the caller's word
        {0x3, 0x10, 0x10}, // bit 2 clear: the caller's word unchanged
        {0x0, 0, 0},
    };
    for (const auto &c : cases) {
        Poke(0x6B600, c.reg);
        u32 word = c.word_in;
        ASSERT_EQ(ZelGetWakeUpStatus(handle_, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, c.word_out) << c.reg;
    }
    EXPECT_NE(_ZelUlvoGetWakeUpStatus(handle_, nullptr), ZEL_SUCCESS);
    // The clear goes through the firmware and clears what was set.
    Poke(0x6B600, 0x7);
    pf_queue().ClearLog();
    ASSERT_EQ(ZelClearWakeUpStatus(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x6B600), 0u);
    EXPECT_NE(LastCommand(0xFF04), nullptr) << "a firmware register write";

    const struct {
        u32 filter, code;
    } filters[] = {{2, 2}, {0xF00FF, 11}, {1, 1}, {0x12345, 1}};
    for (const auto &f : filters) {
        Poke(0x6B200, 0);
        Poke(0x6B200 + 0x4CE80, 0);
        Poke(0x6C800, 0);
        ASSERT_EQ(ZelSetWakeUpFilters(handle_, f.filter), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0x6B200 + 0x200), f.code) << f.filter;
        EXPECT_EQ(Reg(0x6B200), 0x20u);
        EXPECT_EQ(Reg(0x6B200 + 0x4CE80), 1u);
        EXPECT_EQ(Reg(0x6C800), 1u);
    }
}

// The filter set-up sets a bit in each of three registers by reading and
// writing it back. A read that failed wrote the bit over zeros, clearing the
// register's other bits, and the set-up answered success: the register is
// left as it was, the filter code is not written and the read's failure is
// the answer.
TEST_F(WakeLedTest, AWakeUpFilterSetUpWhoseRegisterCannotBeReadWritesNothingOverItAndFails)
{
    const u32 registers[] = {0x6B200 + 0x4CE80, 0x6B200, 0x6C800};
    for (u32 failing : registers) {
        SCOPED_TRACE(failing);
        for (u32 reg : registers)
            Poke(reg, 0x100);
        Poke(0x6B200 + 0x200, 0);
        model().injected_faults().FailRegisters(0, failing, failing, zkt::sim::Faults::Access::Read);
        EXPECT_NE(ZelSetWakeUpFilters(handle_, 2), ZEL_SUCCESS);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, failing), 0u) << "the read was not reached";
        model().injected_faults().Clear();
        EXPECT_EQ(Reg(failing), 0x100u) << "written over";
        EXPECT_EQ(Reg(0x6B200 + 0x200), 0u) << "the filter code written";
    }
}

TEST_F(WakeLedTest, LedBlinksInVirtualTimeAndIsRestored)
{
    // Pin 2 is the port's LED (capability and GPIO function); pin 5 carries
    // the port and function but is no LED, pin 6 is another port's.
    const u32 led = Reg(0x88100 + 4 * 2);
    ASSERT_EQ(led, hw_->port | 0x80u);
    Poke(0x88100 + 4 * 5, hw_->port | 0x80u);
    hw_->func_caps.led[6] = true;
    Poke(0x88100 + 4 * 6, ((hw_->port + 1) & 3) | 0x80u);
    ASSERT_EQ(ZelToggleAdapterLed(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x88100 + 4 * 2), led | 0x1F000u);
    EXPECT_EQ(Reg(0x88100 + 4 * 5), hw_->port | 0x80u);
    EXPECT_EQ(Reg(0x88100 + 4 * 6) & 0x1F000u, 0u);
    ASSERT_EQ(ZelToggleAdapterLed(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x88100 + 4 * 2), led);

    auto &log = const_cast<std::vector<zkt::sim::BrenmoorWakeLeds::LedChange> &>(model().wake_leds().led_changes());
    log.clear();
    const u64 start = clock().Peek();
    ASSERT_EQ(ZelBlinkAdapterLeds(handle_, 1, 250), ZEL_SUCCESS);
    // On, off, on, off 250 ms apart, on at the end, then the saved value.
    const struct {
        u64 at_ms;
        bool on;
    } expected[] = {{0, true}, {250, false}, {500, true}, {750, false}, {1000, true}, {1000, false}};
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); i++) {
        EXPECT_EQ(log[i].pin, 2u);
        EXPECT_EQ((log[i].at_ns - start) / 1000000, expected[i].at_ms) << i;
        EXPECT_EQ(log[i].on, expected[i].on) << i;
    }
    EXPECT_EQ(Reg(0x88100 + 4 * 2), led);
    // No interval: only on, then restored, at once.
    log.clear();
    ASSERT_EQ(ZelBlinkAdapterLeds(handle_, 3, 0), ZEL_SUCCESS);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(Reg(0x88100 + 4 * 2), led);
}

TEST_F(WakeLedTest, ExternalPhyDevicesBlinkThroughThePhy)
{
    Start("", 0x4E0C);
    const size_t gpio_changes = model().wake_leds().led_changes().size();
    ASSERT_EQ(ZelBlinkAdapterLeds(handle_, 1, 500), ZEL_SUCCESS);
    EXPECT_EQ(model().wake_leds().led_changes().size(), gpio_changes) << "no GPIO LED is used";
    EXPECT_NE(LastCommand(0x0629), nullptr) << "the PHY's LED register";
    firmware().SetReturnCode(0x0629, 5, -1);
    EXPECT_EQ(ZelBlinkAdapterLed(handle_, 1, 500), 0xC86A0004u);
}

TEST_F(WakeLedTest, TunnelsFcoeLanPortAndFixedAnswers)
{
    u8 index = 0xFF;
    ASSERT_EQ(ZelAddUdpTunnel(handle_, 4789, 0, &index), ZEL_SUCCESS);
    EXPECT_EQ(firmware().traffic.tunnels.at(index).first, 4789);
    EXPECT_EQ(ZelAddUdpTunnel(handle_, 4789, 0, &index), 0xC86A0006u);
    ASSERT_EQ(ZelDelUdpTunnel(handle_, index), ZEL_SUCCESS);
    EXPECT_EQ(ZelDelUdpTunnel(handle_, index), 0xC86A0006u);

    const u32 vsi_fcoe = 0x205800 + 4u * _ZelUlvoInterfaceFromHandle(handle_)->main_vsi_seid;
    Poke(0x245980, 0x1);
    ASSERT_EQ(ZelEnableRxFcoeFiltering(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x1C0AC0) & (1u << 18), 1u << 18);
    EXPECT_EQ(Reg(0x245980), 0x31u);
    EXPECT_EQ(Reg(0x269BA4), 0x3u);
    EXPECT_EQ(Reg(0x245700), 0x11u);
    EXPECT_EQ(Reg(vsi_fcoe) & (1u << 11), 1u << 11);
    EXPECT_EQ(ZelEnableRxFcoeFiltering(handle_, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(Reg(0x245980), 0x1u);

    EXPECT_EQ(ZelGetLanPort(handle_), 0u);
    EXPECT_FALSE(_ZelUlvoIsRscCapable(handle_));
    EXPECT_EQ(_ZelUlvoGetFilterCount(handle_, 1), 0u);
    EXPECT_EQ(ZelGetAdapterMsiXInterruptMask(handle_), 0xFFFFFFFFu);
    EXPECT_EQ(_ZelUlvoEnableEth2FilterRx(handle_, 1, 1, 0x88F7, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelUlvoSetHwDcbArbiterConfiguration(handle_, 1, nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelUlvoSetInterrupts(handle_, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
}

// The FCoE receive filter is set up by five read-modify-writes, each done
// only when its read succeeds: a register whose read fails is left as it
// was while the others still change, and the answer is the last one's.
// (The module's register read used to hand on a failed read as a register
// holding 0, so the write went ahead on a value never read.)
TEST_F(WakeLedTest, FcoeFilteringSkipsARegisterWhoseReadFails)
{
    const u32 vsi_fcoe = 0x205800 + 4u * _ZelUlvoInterfaceFromHandle(handle_)->main_vsi_seid;
    const struct {
        u32 failing;
        STATUS_CODE status;
    } cases[] = {{0x269BA4, ZEL_SUCCESS}, {0x1C0AC0, ZEL_SUCCESS}, {vsi_fcoe, ZEL_HARDWARE_FAILURE}};
    for (const auto &c : cases) {
        Poke(0x1C0AC0, 0);
        Poke(0x245980, 0x1);
        Poke(0x269BA4, 0x7);
        Poke(0x245700, 0xFF);
        Poke(vsi_fcoe, 0);
        model().injected_faults().FailRegisters(0, c.failing, c.failing, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(ZelEnableRxFcoeFiltering(handle_, 1), c.status) << std::hex << c.failing;
        EXPECT_EQ(Reg(0x1C0AC0), c.failing == 0x1C0AC0 ? 0u : 1u << 18) << std::hex << c.failing;
        EXPECT_EQ(Reg(0x245980), 0x31u) << std::hex << c.failing;
        EXPECT_EQ(Reg(0x269BA4), c.failing == 0x269BA4 ? 0x7u : 0x3u) << std::hex << c.failing;
        EXPECT_EQ(Reg(0x245700), 0x11u) << std::hex << c.failing;
        EXPECT_EQ(Reg(vsi_fcoe), c.failing == vsi_fcoe ? 0u : 1u << 11) << std::hex << c.failing;
    }
}

TEST_F(WakeLedTest, LanPortOfAnotherPortAndFunction)
{
    Start("port 2\npf 1");
    EXPECT_EQ(ZelGetLanPort(handle_), 2u);
    // The clear of the second function lands at its stride.
    Poke(0x6B600 + 4, 0x7);
    ASSERT_EQ(ZelClearWakeUpStatus(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x6B600 + 4), 0u);
}

TEST_F(WakeLedTest, PacketContextMarksChangesOutsideItsFreeBytes)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    for (size_t byte : {0u, 1u, 24u, 25u, 29u, 5u, 35u}) {
        SCOPED_TRACE(byte);
        u8 record[36] = {};
        memset(adapter->PacketContext, 0, sizeof(adapter->PacketContext));
        record[byte] = 0x5A;
        ASSERT_EQ(ZelUpdatePacketContextInfo(handle_, record), ZEL_SUCCESS);
        const bool counts = byte != 0 && byte != 1 && byte != 24 && byte != 25 && byte != 29;
        EXPECT_EQ(adapter->PacketContext[byte], 0x5A) << "the new record is kept";
        EXPECT_EQ(adapter->PacketContext[29], counts ? 1 : (byte == 29 ? 0x5A : 0));
    }
}

TEST_F(WakeLedTest, BackingPagesOfTheMemoryCache)
{
    const ulvo_lan_hmc_record &hmc = hw_->hmc;
    ASSERT_NE(hmc.sd_entries, nullptr);
    ASSERT_GT(hmc.sd_count, 0u);
    std::vector<u8> buffer(4 << 20);
    ULVO_BACKING_PAGE page = {};
    page.buffer = buffer.data();
    page.buffer_size = (u32)buffer.size();
    ASSERT_EQ(_ZelUlvoGetBackingPage(handle_, 0, 0, &page), ZEL_SUCCESS);
    EXPECT_EQ(page.sd_count, hmc.sd_count);
    const ulvo_segment_descriptor &sd = hmc.sd_entries[0];
    if (sd.entry_type == ULVO_SD_TYPE_DIRECT) {
        EXPECT_EQ(page.type, 1u);
        EXPECT_EQ(page.address, sd.u.direct.memory.pa);
        std::vector<u8> page_bytes(sd.u.direct.memory.size);
        ZelKtoUMemcpy(page_bytes.data(), sd.u.direct.memory.va, (u32)page_bytes.size());
        EXPECT_EQ(0, memcmp(buffer.data(), page_bytes.data(), page_bytes.size()));
    } else {
        EXPECT_EQ(page.type, sd.u.paged.entries[0].valid ? 2u : 0u);
    }
    // A buffer no larger than the page is too small (nothing failed to be
    // allocated).
    if (page.type) {
        page.buffer_size = page.size;
        EXPECT_EQ(_ZelUlvoGetBackingPage(handle_, 0, 0, &page), ZEL_NOT_ENOUGH_SPACE);
        page.buffer_size = (u32)buffer.size();
    }
    // Indexes equal to the counts name nothing (they are not read).
    EXPECT_EQ(_ZelUlvoGetBackingPage(handle_, hmc.sd_count, 0, &page), 0xC86A2034u);
    EXPECT_EQ(_ZelUlvoGetBackingPage(handle_, 0, 512, &page), 0xC86A2034u);
    EXPECT_EQ(_ZelUlvoGetBackingPage(handle_, 0, 0, nullptr), ZEL_INVALID_PARAMETER);
    page.buffer = nullptr;
    EXPECT_EQ(_ZelUlvoGetBackingPage(handle_, 0, 0, &page), ZEL_INVALID_PARAMETER);

    // Once the adapter's stop has released the cache there is no page to read.
    page.buffer = buffer.data();
    ASSERT_EQ(ulvo_shutdown_lan_hmc(hw_), ULVO_SUCCESS);
    EXPECT_EQ(_ZelUlvoGetBackingPage(handle_, 0, 0, &page), 0xC86A2032u);
}

} // namespace
} // namespace zkt::test
