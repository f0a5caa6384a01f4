// The shared 10-gigabit code: the dispatch wrappers' rules and narrowed
// widths on a bare record, and the generic MAC operations on an open ZV59
// (and WQ72) against the model's registers and PCI Express words.
#include <string.h>

#include <array>
#include <functional>
#include <vector>

#include "dulme_test_support.h"

namespace zkt::test {
namespace {

// What the fake slots saw.
struct Seen {
    // The arguments a fake slot received, in the slot's parameter order and widened to u32, so
    // that one vector comparison checks both the values and the widths they arrived in.
    std::vector<u32> values;
    int identify_calls = 0;
    int reset_calls = 0;
    int read_calls = 0;
    // The fakes return these two answers, so a test sets a failure here before the call. The call
    // counts beside them then tell whether the wrapper went on to the slot or stopped.
    s32 identify_answer = DULME_OK;
    s32 reset_answer = DULME_OK;
    int start_calls = 0;
    int led_calls = 0;
};
// Global because the fakes are lambdas without captures, which is what lets them convert to plain
// function pointers; they have nowhere else to keep state. A test that uses it assigns a fresh
// Seen first, or counts from an earlier test would add up.
Seen seen;

TEST(DulmeWrappers, EmptySlotsAnswerByTheirRule)
{
    // Value-initialised, so the slots are null pointers and the counts zero. A wrapper that called
    // through its slot without testing it would crash here instead of returning.
    dulme_hw hw = {};
    u8 bytes[8] = {};
    u16 word = 0;
    u32 value = 0;
    bool flag = false;
    // std::function gives calls with different parameters one type, so a single loop can hold them
    // to the same answer. The lambdas refer to the locals above, which therefore have to be
    // declared before the vector and outlive it.
    const std::vector<std::pair<const char *, std::function<s32()>>> absent = {
        {"init_hw", [&] { return dulme_init_hw(&hw); }},
        {"reset_hw", [&] { return dulme_reset_hw(&hw); }},
        {"get_mac_addr", [&] { return dulme_get_mac_addr(&hw, bytes); }},
        {"check_link", [&] { return dulme_check_link(&hw, &value, &flag, 0); }},
        {"toggle_txdctl", [&] { return dulme_toggle_txdctl(&hw, 0); }},
        {"setup_fc", [&] { return dulme_setup_fc(&hw); }},
        {"read_i2c_byte", [&] { return dulme_read_i2c_byte(&hw, 0, 0xA0, bytes); }},
        {"read_link", [&] { return dulme_read_link(&hw, 0, 0, &word); }},
        {"read_eeprom", [&] { return dulme_read_eeprom(&hw, 0, &word); }},
        {"get_protected_block_size", [&] { return dulme_get_protected_block_size(&hw, nullptr, nullptr, 0); }},
        {"identify_phy", [&] { return dulme_identify_phy(&hw); }},
        {"read_phy_reg", [&] { return dulme_read_phy_reg(&hw, 2, 1, &word); }},
    };
    for (const auto &[name, call] : absent)
        EXPECT_EQ(call(), DULME_OP_ABSENT) << name;
    // The mailbox read has its own rule: no mailbox, a mailbox error.
    EXPECT_EQ(dulme_read_mbx(&hw, &value, 1, 0), DULME_ERR_MAILBOX);
    // Zero-result wrappers, and wrappers without a result, do nothing.
    EXPECT_EQ(dulme_get_media_type(&hw), 0u);
    EXPECT_EQ(dulme_get_supported_physical_layer(&hw), 0u);
    EXPECT_EQ(dulme_setup_internal_phy(&hw), DULME_OK);
    EXPECT_FALSE(dulme_bypass_valid_rd(&hw, 1, 2));
    // These three have no result to compare. The check is that they return at all instead of
    // jumping through a null slot.
    dulme_enable_rx(&hw);
    dulme_release_swfw_semaphore(&hw, 0x8);
    dulme_dcb_get_rtrup2tc(&hw, bytes);
    // The queue and address counts come from the MAC data.
    hw.mac.max_tx_queues = 64;
    // The three counts differ on purpose: 64, 32 and 128 make a wrapper that returns its
    // neighbour's field fail.
    hw.mac.max_rx_queues = 32;
    hw.mac.num_rar_entries = 128;
    EXPECT_EQ(dulme_get_num_of_tx_queues(&hw), 64u);
    EXPECT_EQ(dulme_get_num_of_rx_queues(&hw), 32u);
    EXPECT_EQ(dulme_get_num_rx_addrs(&hw), 128u);
}

// Follows one record from unidentified to identified. The slot is called for the failed reset, for
// the read and for the second reset, which succeeds; after that the count stays at 3.
TEST(DulmeWrappers, PhyAccessesIdentifyThePhyFirst)
{
    dulme_hw hw = {};
    seen = Seen{};
    // Type and id are filled in only on success, as the record is what carries the identification
    // from one call to the next. A failed attempt leaves both at 0, so the next access tries
    // again.
    hw.phy.ops.identify = [](dulme_hw *h) {
        seen.identify_calls++;
        if (seen.identify_answer == DULME_OK) {
            h->phy.type = 4;
            h->phy.id = 0x1234;
        }
        return seen.identify_answer;
    };
    hw.phy.ops.reset = [](dulme_hw *) {
        seen.reset_calls++;
        return DULME_OK;
    };
    hw.phy.ops.read_reg = [](dulme_hw *, u32, u32, u16 *value) {
        seen.read_calls++;
        *value = 0x55;
        return DULME_OK;
    };
    // A PHY that cannot be identified is not reset.
    seen.identify_answer = DULME_ERR_NO_PHY;
    // The slot answered DULME_ERR_NO_PHY, but the caller gets DULME_ERR_PHY: the reset wrapper
    // reports its own error and does not pass the slot's through.
    EXPECT_EQ(dulme_reset_phy(&hw), DULME_ERR_PHY);
    EXPECT_EQ(seen.reset_calls, 0);
    // A read identifies first (its failure is ignored), then reads.
    u16 value = 0;
    EXPECT_EQ(dulme_read_phy_reg(&hw, 2, 1, &value), DULME_OK);
    // One call from the refused reset and one from the read, because a failed identification is
    // not remembered.
    EXPECT_EQ(seen.identify_calls, 2);
    EXPECT_EQ(seen.read_calls, 1);
    EXPECT_EQ(value, 0x55);
    seen.identify_answer = DULME_OK;
    EXPECT_EQ(dulme_reset_phy(&hw), DULME_OK);
    EXPECT_EQ(seen.reset_calls, 1);
    // Once identified, nothing identifies again.
    EXPECT_EQ(dulme_read_phy_reg(&hw, 2, 1, &value), DULME_OK);
    EXPECT_EQ(dulme_identify_phy(&hw), DULME_OK);
    // Still 3: neither the read nor the explicit dulme_identify_phy reached the slot, although the
    // latter answered DULME_OK.
    EXPECT_EQ(seen.identify_calls, 3);
}

// The wrappers take wider arguments than the slots do. The values passed here have bits above the
// slot's width, and the fakes record what is left after the cut.
TEST(DulmeWrappers, ArgumentsAreNarrowedToTheSlotsWidths)
{
    dulme_hw hw = {};
    seen = Seen{};
    hw.mac.ops.set_fw_drv_ver = [](dulme_hw *, u8 a, u8 b, u8 c, u8 d, u16 length, const char *) {
        seen.values = {a, b, c, d, length};
        return DULME_OK;
    };
    // The bytes keep their low eight bits and the length its low sixteen: 0x1FF becomes 0xFF,
    // 0x102 becomes 0x02, 0x304 becomes 0x04 and 0x10005 becomes 5. The 3 fits and passes
    // unchanged.
    EXPECT_EQ(dulme_set_fw_drv_ver(&hw, 0x1FF, 0x102, 3, 0x304, 0x10005, "x"), DULME_OK);
    EXPECT_EQ(seen.values, (std::vector<u32>{0xFF, 0x02, 3, 0x04, 5}));
    hw.eeprom.ops.read = [](dulme_hw *, u16 offset, u16 *data) {
        seen.values = {offset};
        *data = 0;
        return DULME_OK;
    };
    u16 word = 0;
    dulme_read_eeprom(&hw, 0x12345, &word);
    EXPECT_EQ(seen.values, (std::vector<u32>{0x2345}));
    hw.phy.ops.read_i2c_byte = [](dulme_hw *, u8 offset, u8 address, u8 *) {
        seen.values = {offset, address};
        return DULME_OK;
    };
    u8 byte = 0;
    dulme_read_i2c_byte(&hw, 0x1A0, 0x2A1, &byte);
    EXPECT_EQ(seen.values, (std::vector<u32>{0xA0, 0xA1}));
    hw.link.ops.write_link = [](dulme_hw *, u8 address, u16 reg, u16 value) {
        seen.values = {address, reg, value};
        return DULME_OK;
    };
    // The address is cut to eight bits, the register and the value to sixteen: 0x1B2 gives 0xB2,
    // 0x10003 gives 3 and 0x1FFFF gives 0xFFFF.
    dulme_write_link(&hw, 0x1B2, 0x10003, 0x1FFFF);
    EXPECT_EQ(seen.values, (std::vector<u32>{0xB2, 3, 0xFFFF}));
    hw.mac.ops.setup_link = [](dulme_hw *, u32 speed, bool wait) {
        seen.values = {speed, wait ? 1u : 0u};
        return DULME_OK;
    };
    // Only the low eight bits of the wait flag count.
    dulme_setup_link(&hw, 0x80, 0x100);
    // 0x100 is not zero, so a direct conversion to bool would have made it true. Cut to a byte
    // first it is 0, and the slot sees false.
    EXPECT_EQ(seen.values, (std::vector<u32>{0x80, 0}));
}

TEST(DulmeSharedCode, UnknownDevicesGetNoInitialiserButTheLinkUpTime)
{
    struct Case {
        u16 vendor;
        u16 device;
        s32 status;
        u32 type;
    };
    // The first row has a wrong device under the right vendor, the second a known device under a
    // wrong vendor, so both ids have to match before a type is assigned.
    const Case cases[] = {{0x1E5A, 0x1234, DULME_ERR_UNSUPPORTED_DEVICE, 0},
                          {0x1E5B, zel::dulme::kDefaultZv59Id, DULME_ERR_UNSUPPORTED_DEVICE, 0},
                          {0x1E5A, zel::dulme::kDefaultZv59Id, DULME_OK, 2},
                          {0x1E5A, 0x2A8D, DULME_OK, 11}};
    for (const Case &c : cases) {
        // A fresh record for each case, so the type and the link-up time can only come from this
        // call.
        dulme_hw hw = {};
        hw.vendor_id = c.vendor;
        hw.device_id = c.device;
        EXPECT_EQ(dulme_init_shared_code(&hw), c.status) << std::hex << c.device;
        EXPECT_EQ(hw.mac.type, c.type);
        EXPECT_EQ(hw.mac.max_link_up_time, 90u);
    }
}

// Refused are broadcast, group addresses (bit 0 of the first byte set, as in 0x01) and all zeros.
// The first byte 0x02 has only the locally administered bit and passes, and one nonzero byte
// anywhere is enough not to count as zero.
TEST(DulmeSharedCode, AddressValidation)
{
    struct Case {
        u8 address[6];
        s32 status;
    };
    const Case cases[] = {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, DULME_ERR_BAD_ADDRESS},
                          {{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, DULME_ERR_BAD_ADDRESS},
                          {{0, 0, 0, 0, 0, 0}, DULME_ERR_BAD_ADDRESS},
                          {{0x02, 0x5A, 0x1E, 0, 0, 0}, DULME_OK},
                          {{0, 0, 0, 0, 0, 1}, DULME_OK}};
    for (const Case &c : cases)
        EXPECT_EQ(dulme_validate_mac_addr(c.address), c.status) << int(c.address[0]);
}

// The start runs after a reset that succeeded or that only missed a module; another reset error,
// here the timeout, is returned without starting. A change to that condition shows in both the
// status and the start count.
TEST(DulmeSharedCode, InitHwStartsAfterAMissingModuleOnly)
{
    struct Case {
        s32 reset;
        bool started;
        s32 status;
    };
    const Case cases[] = {{DULME_OK, true, 7}, {DULME_ERR_MODULE_ABSENT, true, 7}, {DULME_ERR_RESET_TIMEOUT, false,
                                                                                       DULME_ERR_RESET_TIMEOUT}};
    for (const Case &c : cases) {
        dulme_hw hw = {};
        seen = Seen{};
        seen.reset_answer = c.reset;
        hw.mac.ops.reset_hw = [](dulme_hw *) { return seen.reset_answer; };
        hw.mac.ops.start_hw = [](dulme_hw *) {
            seen.start_calls++;
            // A value that the reset answers do not use, so a 7 coming back shows that the init
            // returns the start's own result, also when the reset had reported the missing module.
            return 7;
        };
        hw.mac.ops.init_led_link_act = [](dulme_hw *) {
            seen.led_calls++;
            return DULME_OK;
        };
        EXPECT_EQ(dulme_init_hw_generic(&hw), c.status) << c.reset;
        EXPECT_EQ(seen.start_calls, c.started ? 1 : 0) << c.reset;
        EXPECT_EQ(seen.led_calls, 1) << c.reset; // the link-active LED in every case
    }
}

// Opens device 0 before each test, so hw() is that device's record from the start. A test that
// needs another device calls Release() before the next Open() and then has to use that device's
// model.
class DulmeGenericTest : public DulmeHostTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because Open() needs the host. If the open fails, the fatal
        // assertion in SetUp keeps the test body from running on a record that is not there.
        DulmeHostTest::SetUp();
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
    }
    // Bound to device 0. After opening another device these are no longer the registers behind
    // hw().
    zkt::sim::RegisterFile &regs() { return Model(0).registers(); }
};

TEST_F(DulmeGenericTest, CompletionTimeoutGivesThePollCount)
{
    // Timeout field value and expected poll count. Larger ranges wait longer, for example 6 gives
    // 1430 and 13 gives 88000, while 7 and 15, which PCI Express does not define, get the same 880
    // as the default 0.
    const std::pair<u32, u32> cases[] = {{0, 880},   {5, 880},    {6, 1430},  {7, 880},  {9, 5720},
                                         {10, 22000}, {13, 88000}, {14, 37400}, {15, 880}};
    for (const auto &[value, polls] : cases) {
        // Changed while the device stays open, so the poll count has to be worked out from the
        // device's current setting at each call and not kept from the open.
        Model(0).SetCompletionTimeout(value);
        EXPECT_EQ(dulme_pcie_timeout_poll(&hw()), polls) << value;
    }
}

TEST_F(DulmeGenericTest, MasterDisableWaitsForTheStatusAndThePendingTransactions)
{
    struct Case {
        const char *name;
        u8 device;
        // How long the model takes to clear the master status after the disable; ~0 stands for
        // never.
        u64 disable_ns;
        bool pending;
        s32 status;
        // Whether the double-reset flag is expected afterwards. It goes with a status that was not
        // seen to clear, not with the returned error: "never clears, nothing pending" returns
        // DULME_OK and still sets it.
        bool second_reset;
        bool status_unread = false;
        bool device_status_unread = false;
    };
    // A status register that cannot be read never shows the master requests
    // gone: the disable goes the way of one that stays pending. Likewise a
    // PCIe device-status word that cannot be read shows no transaction
    // ended.
    const Case cases[] = {
        {"clears at once", 0, 0, false, DULME_OK, false},
        {"clears after 50 us", 0, 50000, false, DULME_OK, false},
        {"never clears, nothing pending", 0, ~0ull, false, DULME_OK, true},
        {"never clears, transaction pending", 0, ~0ull, true, DULME_ERR_PCIE_BUSY, true},
        {"WQ72 skips the pending test", 3, ~0ull, true, DULME_OK, true},
        {"status unreadable, nothing pending", 0, 0, false, DULME_OK, true, true},
        {"status unreadable, transaction pending", 0, 0, true, DULME_ERR_PCIE_BUSY, true, true},
        {"device status unreadable", 0, ~0ull, false, DULME_ERR_PCIE_BUSY, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture or the previous case still holds a device open, and the cases alternate
        // between devices 0 and 3.
        Release();
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        Model(c.device).SetMasterDisableTimeNs(c.disable_ns);
        Model(c.device).SetTransactionPending(c.pending);
        // Starts the status with bit 19 set, so the requests count as outstanding until the model
        // clears it; from a zero status the wait would have nothing to wait for.
        Model(c.device).registers().Poke(0x8, 0x80000);
        // Cleared so that the flag tested below can only have been set by this call.
        hw().mac.flags = 0;
        // Covers the four bytes of the status register at 0x8 and fails each read of it, so
        // retrying does not help the wait.
        if (c.status_unread)
            Model(c.device).injected_faults().FailRegisters(0, 0x8, 0xB, zkt::sim::Faults::Access::Read,
                                                            zkt::sim::Faults::kEvery);
        if (c.device_status_unread)
            Model(c.device).injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, 0xA8, 0xAB,
                                                            zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_disable_pcie_master(&hw()), c.status);
        Model(c.device).injected_faults().Clear();
        EXPECT_EQ((hw().mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED) != 0, c.second_reset);
        // The same value in all cases, the failing ones included: the disable request is written
        // before the outcome is known and is not taken back on an error.
        EXPECT_EQ(Model(c.device).registers().Peek(0x0), 0x4u);
    }
}

// A control register whose read failed is not written back from 0: its
// other bits (and, for a saved register, the value put back) would be lost.
TEST_F(DulmeGenericTest, AControlItCouldNotReadIsNotWrittenOver)
{
    // The calls share one signature, so lambdas drop the results that do not matter here. The LED
    // cases do check theirs: switching on answers DULME_OK even though nothing was written, while
    // starting and stopping the blink report the failed read.
    struct Case {
        const char *what;
        u32 reg;
        void (*call)(dulme_hw *);
    } cases[] = {
        {"start: extended control", 0x00018, [](dulme_hw *hw) { (void)dulme_start_hw_generic(hw); }},
        {"receive enable", 0x03000, dulme_enable_rx_generic},
        {"pending transmit: MAC configuration", 0x04240,
         [](dulme_hw *hw) {
             // The flag that an unfinished master disable leaves behind, set by hand here to put
             // the routine in the state it is meant for. The loop clears it again after the case.
             hw->mac.flags |= DULME_FLAGS_DOUBLE_RESET_REQUIRED;
             dulme_clear_tx_pending(hw);
         }},
        {"pending transmit: general control extension", 0x11050,
         [](dulme_hw *hw) {
             hw->mac.flags |= DULME_FLAGS_DOUBLE_RESET_REQUIRED;
             dulme_clear_tx_pending(hw);
         }},
        {"relaxed ordering", 0x0600C, dulme_enable_relaxed_ordering_gen2},
        {"security receive path", 0x08D00, [](dulme_hw *hw) { (void)dulme_enable_sec_rx_path_generic(hw); }},
        {"LED on", 0x00200, [](dulme_hw *hw) { EXPECT_EQ(dulme_led_on_generic(hw, 1), DULME_OK); }},
        {"LED blink", 0x00200,
         [](dulme_hw *hw) { EXPECT_EQ(dulme_blink_led_start_generic(hw, 2), (s32)ZEL_OS_IO_FAILURE); }},
        // The blink stop sets the restart in AN control as read through the
        // protected pair; the direct pair answers an unread one as failed.
        {"blink stop: AN control", 0x042A0,
         [](dulme_hw *hw) {
             // Both slots are set to the generic pair so that the failed read takes the direct
             // path, whichever pair the open had chosen.
             hw->mac.ops.prot_autoc_read = prot_autoc_read_generic;
             hw->mac.ops.prot_autoc_write = prot_autoc_write_generic;
             EXPECT_EQ(dulme_blink_led_stop_generic(hw, 2), (s32)ZEL_OS_IO_FAILURE);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A nonzero pattern: a write built on a failed read's 0 would lose these bits and show in
        // the comparison below.
        regs().Poke(c.reg, 0x00300006);
        // Only reads fail. Writes still reach the register, otherwise a wrong write-back would be
        // swallowed by the fault and the test would pass without proving anything.
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
        c.call(&hw());
        Model(0).injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg), 0x00300006u);
        hw().mac.flags = 0;
    }
}

// What a routine reports from a register that could not be read would be a
// value of 0 taken for the hardware's: an address with zero bytes, port 0 for
// a port-1 function, every priority in class 0. The caller's copy is kept.
TEST_F(DulmeGenericTest, AValueItCouldNotReadIsNotReported)
{
    // The address is made of both receive-address words, the port number of
    // the status and the function-active state.
    static void (*const unread_address)(dulme_hw *) = [](dulme_hw *hw) {
        // None of these bytes equals the one the registers hold at its place (0x11 to 0x66), so
        // even a partly filled address is noticed. The call returns DULME_OK all the same; the
        // untouched bytes are the only sign of the failed read.
        u8 bytes[6] = {2, 4, 6, 8, 10, 12};
        EXPECT_EQ(dulme_get_mac_addr_generic(hw, bytes), DULME_OK);
        EXPECT_EQ(std::vector<u8>(bytes, bytes + 6), (std::vector<u8>{2, 4, 6, 8, 10, 12}));
    };
    static void (*const lan_id)(dulme_hw *) = [](dulme_hw *hw) {
        // Preset to port 1 although the device is port 0, as the last check of this test shows. A
        // failed read taken for 0 would therefore change both fields.
        hw->bus.func = 1;
        hw->bus.lan_id = 1;
        dulme_set_lan_id_multi_port_pcie(hw);
        EXPECT_EQ(hw->bus.func, 1u);
        EXPECT_EQ(hw->bus.lan_id, 1u);
    };
    struct Case {
        const char *what;
        u32 reg;
        void (*call)(dulme_hw *);
    } cases[] = {
        {"address: low word", 0x05400, unread_address},
        {"address: high word", 0x05404, unread_address},
        {"LAN id: status", 0x00008, lan_id},
        {"LAN id: function-active state", 0x10150, lan_id},
        {"priority classes", 0x03020,
         [](dulme_hw *hw) {
             // The reverse of the hardware's map, so no entry has the right value by chance:
             // priority 0 starts as 7 and would read as 0.
             u8 map[8] = {7, 6, 5, 4, 3, 2, 1, 0};
             dulme_dcb_get_rtrup2tc_generic(hw, map);
             EXPECT_EQ(std::vector<u8>(map, map + 8), (std::vector<u8>{7, 6, 5, 4, 3, 2, 1, 0}));
         }},
    };
    // The address lies lowest byte first: 0x44332211 gives 11 22 33 44, and the low half of the
    // next word, 0x6655, gives 55 66. Its top bit is not part of the address.
    regs().Poke(0x05400, 0x44332211);
    regs().Poke(0x05404, 0x80006655);
    // Three bits for each priority from bit 0 up: in binary 111 110 101 100 011 010 001 000, which
    // read from the right is 0 to 7.
    regs().Poke(0x03020, 0x00FAC688); // classes 0..7 for priorities 0..7
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
        c.call(&hw());
        Model(0).injected_faults().Clear();
    }
    // Read, each gives the hardware's value.
    u8 address[6] = {};
    EXPECT_EQ(dulme_get_mac_addr_generic(&hw(), address), DULME_OK);
    EXPECT_EQ(std::vector<u8>(address, address + 6), (std::vector<u8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    u8 map[8] = {};
    dulme_dcb_get_rtrup2tc_generic(&hw(), map);
    EXPECT_EQ(std::vector<u8>(map, map + 8), (std::vector<u8>{0, 1, 2, 3, 4, 5, 6, 7}));
    dulme_set_lan_id_multi_port_pcie(&hw());
    // The unread cases left this at 1, so the 0 proves that a successful read does replace the
    // value.
    EXPECT_EQ(hw().bus.func, 0u);
}

TEST_F(DulmeGenericTest, PacketBuffersAreSizedPerStrategy)
{
    struct Case {
        const char *name;
        int count;
        int strategy;
        // The receive sizes add up to the 512 KB set below. Equal shares are 512 / 4 = 128;
        // weighted, the first two buffers get 160 each and the last two 96 each, again 512.
        std::vector<u32> rx_kb;   // per buffer, then zeros
        // The transmit side divides 0x28000 bytes (160 KB) evenly under both strategies, so four
        // buffers get 0xA000 (40 KB) each. The threshold is in KB and lies 10 below the buffer's
        // size: 150 and 30.
        u32 tx_size, threshold;
    };
    const Case cases[] = {
        {"no buffers count as one", 0, 0, {512}, 0x28000, 150},
        {"four equal", 4, 0, {128, 128, 128, 128}, 0xA000, 30},
        {"four weighted", 4, 1, {160, 160, 96, 96}, 0xA000, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hw().mac.rx_pb_size = 512;
        // Filled with a value that is never a right answer, so the buffers past the count have to
        // be written to 0 and cannot pass by being untouched.
        for (u32 i = 0; i < 8; i++) {
            regs().Poke(0x3C00 + 4 * i, 0xDEAD);
            regs().Poke(0xCC00 + 4 * i, 0xDEAD);
            regs().Poke(0x4950 + 4 * i, 0xDEAD);
        }
        dulme_set_rxpba_generic(&hw(), c.count, 0, c.strategy);
        for (u32 i = 0; i < 8; i++) {
            const bool used = i < c.rx_kb.size();
            // The register holds bytes, hence the shift: 128 KB is stored as 0x20000.
            EXPECT_EQ(regs().Peek(0x3C00 + 4 * i), used ? c.rx_kb[i] << 10 : 0u) << i;
            EXPECT_EQ(regs().Peek(0xCC00 + 4 * i), used ? c.tx_size : 0u) << i;
            EXPECT_EQ(regs().Peek(0x4950 + 4 * i), used ? c.threshold : 0u) << i;
        }
    }
}

TEST_F(DulmeGenericTest, TransmitQueueToggleStaysInsideThePoolsQueues)
{
    struct Case {
        const char *name;
        // Sets how many queues a pool has. With mode 1 pool 15 owns queues 120 to 127 and pool 16
        // would start at 128; with mode 3 pool 63 owns 126 and 127. Mode 0 has no pools, so the
        // call is refused as a configuration error.
        u32 mode; // PCIe general control extension bits 1:0
        u32 pool;
        s32 status;
    };
    // Eight queues a pool and 128 transmit queues: pools 0 to 15.
    const Case cases[] = {
        {"virtualisation off", 0, 0, DULME_ERR_BAD_CONFIG}, {"last pool", 1, 15, DULME_OK},
        // The pool's queues would pass the last transmit queue's registers.
        {"pool past the queues", 1, 16, DULME_ERR_RANGE},   {"pool index above 63", 3, 64, DULME_ERR_RANGE},
        {"two a pool, last pool", 3, 63, DULME_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        regs().Poke(0x11050, c.mode);
        // 136 is the 128 queues plus the eight that pool 16 would own, so a toggle that ran past
        // the end is caught by the check below.
        for (u32 q = 0; q < 136; q++)
            regs().Poke(0x6028 + 0x40 * q, 0x1000);
        EXPECT_EQ(dulme_toggle_txdctl_generic(&hw(), c.pool), c.status);
        // Bit 25 was set and cleared again on the pool's queues; no other value changed.
        for (u32 q = 0; q < 136; q++)
            EXPECT_EQ(regs().Peek(0x6028 + 0x40 * q), 0x1000u) << q;
    }
}

TEST_F(DulmeGenericTest, LinkCheckReadsTheCageAndTheSpeed)
{
    // With this set on fiber media, the link check believes the LINKS register only when the cage
    // has a module, which is what the first case needs. The media type is faked so that the result
    // does not depend on the port.
    hw().mac.crosstalk_fix = 1;
    hw().mac.ops.get_media_type = [](dulme_hw *) { return (u32)dulme_media_fiber; };
    struct Case {
        const char *name;
        u32 esdp;
        u32 links;
        bool up;
        u32 speed;
    };
    // Bit 30 reports the link and the two bits below it the speed: 0x7 in the top digit is up at
    // 10 Gb/s, 0x6 up at 1 Gb/s.
    const Case cases[] = {
        {"empty cage, LINKS up", 0x0, 0x70000000, false, 0},
        {"full cage, 10 Gb/s", 0x4, 0x70000000, true, DULME_LINK_SPEED_10GB_FULL},
        {"full cage, 1 Gb/s", 0x4, 0x60000000, true, DULME_LINK_SPEED_1GB_FULL},
        {"full cage, link down", 0x4, 0x00000000, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SDP pin 2 reports the cage's module.
        Model(0).i2c().module().SetPresent((c.esdp & 0x4) != 0);
        regs().Poke(0x42A4, c.links);
        u32 speed = 0xFFFF;
        // Both outputs start out wrong, so a result that the call leaves unwritten fails the
        // checks.
        bool up = !c.up;
        EXPECT_EQ(dulme_check_mac_link_generic(&hw(), &speed, &up, false), DULME_OK);
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(speed, c.speed);
    }
    // Waiting for a link that never comes takes the maximum link-up time.
    regs().Poke(0x42A4, 0x30000000);
    // The register now has the speed bits but not the link bit. The last case left a module in the
    // cage, so the wait is for the link itself and does not end early on an empty cage.
    const u64 start = Now();
    u32 speed = 0;
    bool up = true;
    EXPECT_EQ(dulme_check_mac_link_generic(&hw(), &speed, &up, true), DULME_OK);
    EXPECT_FALSE(up);
    // 90 is the record's max_link_up_time, counted in steps of 100000000 on the model's clock.
    EXPECT_GE(Now() - start, 90 * 100000000ull);
}

TEST_F(DulmeGenericTest, CountersClearAndTheMsixCountIsBounded)
{
    // Made nonzero first, so that the zeros below come from the clearing.
    regs().Poke(0x4000, 5);
    regs().Poke(0x40D0, 7);
    EXPECT_EQ(dulme_clear_hw_cntrs(&hw()), DULME_OK);
    EXPECT_EQ(regs().Peek(0x4000), 0u);
    EXPECT_EQ(regs().Peek(0x40D0), 0u);
    EXPECT_EQ(dulme_get_pcie_msix_count_generic(&hw()), 64);
    Release();
    ASSERT_EQ(Open(2), ZEL_SUCCESS);
    EXPECT_EQ(dulme_get_pcie_msix_count_generic(&hw()), 19);
}

// Each family's initialiser sizes its queues and packet buffer and keeps the
// MSI-X vector count the function offers, bounded by the family's table.
TEST_F(DulmeGenericTest, InitialisersSizeQueuesBuffersAndVectors)
{
    // Transmit and receive queues, receive packet buffer (KB), MSI-X vectors.
    using Sizes = std::array<u32, 4>;
    // Keyed by the device's index in the host. The sizes are in the order in which the array in
    // the check is built; both have to change together.
    const std::pair<u8, Sizes> families[] = {
        {0, {128, 128, 512, 64}}, // ZV59
        {1, {128, 128, 384, 64}}, // WQ70
        {2, {32, 64, 512, 19}},   // ZV58
    };
    for (const auto &[device, sizes] : families) {
        Release();
        ASSERT_EQ(Open(device), ZEL_SUCCESS) << (int)device;
        const dulme_mac_info &mac = hw().mac;
        EXPECT_EQ((Sizes{mac.max_tx_queues, mac.max_rx_queues, mac.rx_pb_size, mac.max_msix_vectors}), sizes)
            << "device " << (int)device;
        // The count stored by the initialiser has to agree with one read from the function now.
        EXPECT_EQ(mac.max_msix_vectors, dulme_get_pcie_msix_count_generic(&hw())) << (int)device;
    }
}

TEST_F(DulmeGenericTest, SecurityPathAndLeds)
{
    EXPECT_EQ(dulme_disable_sec_rx_path(&hw()), DULME_OK);
    // Bit 1 is the disable bit: set stops the receive path, and enabling it clears the bit again.
    EXPECT_EQ(regs().Peek(0x8D00) & 0x2u, 0x2u);
    EXPECT_EQ(dulme_enable_sec_rx_path(&hw()), DULME_OK);
    EXPECT_EQ(regs().Peek(0x8D00) & 0x2u, 0u);
    // One byte for each LED, each with a different value. Switching LED 1 on turns its 0x02 into
    // 0x0E and LED 2 off turns 0x03 into 0x0F, while the bytes of LEDs 0 and 3 keep 0x01 and 0x04.
    regs().Poke(0x200, 0x04030201);
    EXPECT_EQ(dulme_led_on(&hw(), 1), DULME_OK);
    EXPECT_EQ(dulme_led_off(&hw(), 2), DULME_OK);
    EXPECT_EQ(regs().Peek(0x200), 0x040F0E01u);
    // The LEDs are 0 to 3. Index 4 would shift past the register's top byte, so it is refused
    // before anything is written.
    EXPECT_EQ(dulme_led_on(&hw(), 4), DULME_ERR_RANGE);
    EXPECT_EQ(regs().Peek(0x200), 0x040F0E01u);
    EXPECT_EQ(dulme_init_led_link_act_generic(&hw()), DULME_OK);
    // LED 3 is the one whose byte still holds the 0x04 poked above; the on and off calls left it
    // alone.
    EXPECT_EQ(hw().mac.led_link_act, 3);
}

} // namespace
} // namespace zkt::test
