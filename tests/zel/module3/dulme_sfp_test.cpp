// Bit-banged I2C and pluggable modules of the shared 10-gigabit code against
// the model's module cage: SFP+ and QSFP+ identification with the support
// policy, the module layers, the init-sequence search and the NL reset that
// walks it, the soft rate select, the combined protocol's bytes, line
// faults, the thermal sensor chip on the same bus, and the line trace as
// sigrok decodes it.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/test_paths.h"
#include "dulme_test_support.h"
#include "tests/support/program_output.h"

namespace zkt::test {
namespace dulme_sfp {

constexpr u64 kMs = 1000000;

u32 g_media = dulme_media_fiber;
u32 TestMedia(dulme_hw *)
{
    return g_media;
}

// A device that speaks the combined protocol: it records the bytes written
// and answers a register value and a checksum.
class CombinedDevice : public zkt::sim::I2cSlave {
public:
    static constexpr u8 kAddress = 0x64; // 0xC8 in the write form
    bool Start(u8 address, bool) override { return address == kAddress; }
    bool WriteByte(u8 value) override
    {
        written.push_back(value);
        return true;
    }
    u8 ReadByte() override
    {
        const u8 answer[3] = {0xBE, 0xEF, 0x00};
        return answer[read_count++ % 3];
    }
    void Stop() override {}
    std::vector<u8> written;
    unsigned read_count = 0;
};

class DulmeSfpTest : public DulmeHostTest {
protected:
    void OpenPort(u8 function, const char *module, const char *vendor = "corvane", u32 media = dulme_media_fiber)
    {
        ASSERT_TRUE(Model(0, function).i2c().SetModule(module, vendor)) << module;
        ASSERT_EQ(Open(0, 0, function), ZEL_SUCCESS);
        g_media = media;
        // The ZV59's media operation comes with its own MAC set; the medium is the test's.
        hw().mac.ops.get_media_type = TestMedia;
        hw().phy.type = dulme_phy_unknown;
        hw().phy.sfp_type = 0xFFFF;
        hw().phy.phy_semaphore_mask = function ? 0x4 : 0x2;
    }
    zkt::sim::DulmeI2c &Cage(u8 function = 0) { return Model(0, function).i2c(); }
    // Fails the I2C control register access of this kind after 0, 1, 2, ...
    // of them are let through, until `op` makes no more: each run must end
    // with the access's status, on one try (at most its two starts and the
    // bus clear's two), and `works` must then pass. The runs faulted.
    u32 SweepControlFaults(u8 device, const char *name, zkt::sim::Faults::Access access,
                           const std::function<s32()> &op, const std::function<void()> &works)
    {
        zkt::sim::Faults &faults = Model(device).injected_faults();
        const u32 ctl = hw().rvals[DULME_RV_I2C_CTL];
        zkt::sim::I2cLineBus &bus = Model(device).i2c().bus();
        for (u32 skip = 0;; skip++) {
            faults.FailRegisters(0, ctl, ctl, access, 1, skip);
            const unsigned starts = bus.starts();
            const s32 status = op();
            if (faults.RegisterFaultsLeft(0, ctl) != 0) {
                EXPECT_EQ(status, DULME_OK) << name << ": past the operation's accesses";
                faults.Clear();
                return skip;
            }
            EXPECT_EQ(status, (s32)ZEL_OS_IO_FAILURE) << name << ", access " << skip;
            EXPECT_LE(bus.starts() - starts, 4u) << name << ", access " << skip << ": not retried";
            works();
            if (::testing::Test::HasFailure())
                return skip;
        }
    }
};

TEST_F(DulmeSfpTest, IdentificationAndPolicy)
{
    struct Case {
        const char *name;
        u8 function;
        const char *module, *vendor;
        u32 media;
        bool allow;
        u32 phy_before;
        s32 status;
        u32 sfp_type, phy_type;
        bool multispeed;
    } cases[] = {
        {"SR of the maker", 0, "sr", "corvane", dulme_media_fiber, false, 0, DULME_OK, 5, dulme_phy_sfp_corvane,
         false},
        {"SR of another vendor refused", 0, "sr", "other", dulme_media_fiber, false, 0,
         DULME_ERR_MODULE_UNSUPPORTED, 5, dulme_phy_sfp_unsupported, false},
        {"SR of another vendor, untested allowed", 0, "sr", "other", dulme_media_fiber, true, 0, DULME_OK, 5,
         dulme_phy_sfp_unknown, false},
        {"1000BASE-T on LAN 1 accepted", 1, "1000base-t", "other", dulme_media_fiber, false, 0, DULME_OK, 10,
         dulme_phy_sfp_unknown, false},
        {"dual-rate SX/SR", 0, "sx-sr", "corvane", dulme_media_fiber, false, 0, DULME_OK, 5, dulme_phy_sfp_corvane,
         true},
        {"dual-rate LX/LR on LAN 1", 1, "lx-lr", "corvane", dulme_media_fiber, false, 0, DULME_OK, 6,
         dulme_phy_sfp_corvane, true},
        {"Tyco twinax", 0, "da-passive", "tyco", dulme_media_fiber, false, 0, DULME_OK, 3,
         dulme_phy_sfp_passive_tyco, false},
        {"Tyco optical keeps its PHY type", 0, "lr", "tyco", dulme_media_fiber, true, dulme_phy_sfp_ftl, DULME_OK, 5,
         dulme_phy_sfp_ftl, false},
        {"Finisar active cable", 0, "da-active", "finisar", dulme_media_fiber, false, 0, DULME_OK, 7,
         dulme_phy_sfp_ftl_active, false},
        {"Kelvra ER", 1, "er", "kelvra", dulme_media_fiber, false, 0, DULME_OK, 16, dulme_phy_sfp_kelvra, false},
        {"QSFP+ SR of the maker", 0, "qsfp-sr", "corvane", dulme_media_fiber_qsfp, false, 0, DULME_OK, 5,
         dulme_phy_qsfp_corvane, true},
        {"QSFP+ passive cable", 1, "qsfp-passive", "other", dulme_media_fiber_qsfp, false, 0, DULME_OK, 4,
         dulme_phy_qsfp_passive_unknown, false},
        {"QSFP+ active cable", 0, "qsfp-active", "other", dulme_media_fiber_qsfp, false, 0, DULME_OK, 7,
         dulme_phy_qsfp_active_unknown, false},
        {"QSFP+ LR of another vendor", 0, "qsfp-lr", "other", dulme_media_fiber_qsfp, false, 0,
         DULME_ERR_MODULE_UNSUPPORTED, 5, dulme_phy_sfp_unsupported, false},
        {"an SFP+ in a QSFP+ cage", 0, "sr", "corvane", dulme_media_fiber_qsfp, false, 0,
         DULME_ERR_MODULE_UNSUPPORTED, 0xFFFF, dulme_phy_sfp_unsupported, false},
        {"copper media has no module", 0, "sr", "corvane", dulme_media_copper, false, 0, DULME_ERR_MODULE_ABSENT,
         0xFFFE, 0, false},
    };
    for (const Case &c : cases) {
        OpenPort(c.function, c.module, c.vendor, c.media);
        hw().allow_unsupported_sfp = c.allow;
        hw().phy.type = c.phy_before;
        EXPECT_EQ(hw().phy.ops.identify_sfp(&hw()), c.status) << c.name;
        EXPECT_EQ(hw().phy.sfp_type, c.sfp_type) << c.name;
        EXPECT_EQ(hw().phy.type, c.phy_type) << c.name;
        EXPECT_EQ(hw().phy.multispeed_fiber, c.multispeed ? 1 : 0) << c.name;
        Release();
    }
}

TEST_F(DulmeSfpTest, EmptyCageFailsAfterTenTries)
{
    OpenPort(0, "none");
    hw().phy.type = dulme_phy_sfp_corvane;
    hw().phy.id = 3;
    const u64 before = Now();
    EXPECT_EQ(hw().phy.ops.identify_sfp(&hw()), DULME_ERR_MODULE_ABSENT);
    EXPECT_EQ(hw().phy.sfp_type, 0xFFFEu);
    EXPECT_EQ(hw().phy.type, (u32)dulme_phy_unknown);
    EXPECT_EQ(hw().phy.id, 0u);
    EXPECT_GE(Now() - before, 10 * 100 * kMs) << "ten tries, 100 ms apart";
    EXPECT_LT(Now() - before, 11 * 100 * kMs);
    EXPECT_EQ(dulme_get_supported_phy_sfp_layer_generic(&hw()), 0u);
}

TEST_F(DulmeSfpTest, ModuleLayers)
{
    struct Case {
        const char *module, *vendor;
        u32 media;
        u64 layers;
    } cases[] = {
        {"sx", "corvane", dulme_media_fiber, 0x4000},          {"1000base-t", "corvane", dulme_media_fiber, 0x2},
        {"sr", "corvane", dulme_media_fiber, 0x40},            {"lr", "kelvra", dulme_media_fiber, 0x10},
        {"da-passive", "other", dulme_media_fiber, 0x8},       {"da-active", "other", dulme_media_fiber, 0x2000},
        {"qsfp-lr", "corvane", dulme_media_fiber_qsfp, 0x10},  {"qsfp-active", "other", dulme_media_fiber_qsfp, 0x2000},
    };
    for (const Case &c : cases) {
        OpenPort(0, c.module, c.vendor, c.media);
        EXPECT_EQ(dulme_get_supported_phy_sfp_layer_generic(&hw()), c.layers) << c.module;
        Release();
    }
}

TEST_F(DulmeSfpTest, InitSequenceSearchAndTheNlReset)
{
    // The list at 0x200: its first word, then (type, sequence) pairs, ended by 0xFFFF.
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x2B] = 0x200;
    const u16 list[] = {0x0000, 6, 0x240, 5, 0x220, 3, 0x0000, 0xFFFF};
    for (u32 i = 0; i < sizeof(list) / sizeof(list[0]); i++)
        image[0x200 + i] = list[i];
    // The type-5 sequence: length, start, delay 20 ms, two writes from 1.0xC000, end.
    const u16 sequence[] = {6, 0xF000, 0x0014, 0x1002, 0xC000, 0x1111, 0x2222, 0xFFFF};
    for (u32 i = 0; i < sizeof(sequence) / sizeof(sequence[0]); i++)
        image[0x220 + i] = sequence[i];
    Model(0).nvm().eeprom().SetImage(image);
    Model(0).phy().SetIdentity(zkt::sim::DulmePhy::Identity::Nl);
    Model(0).phy().SetResetTimeNs(5 * kMs);
    OpenPort(0, "sr");

    struct Case {
        u32 sfp_type;
        s32 status;
        u16 list_at, data_at;
    } cases[] = {
        {5, DULME_OK, 0x204, 0x220},   {9, DULME_OK, 0x204, 0x220}, {15, DULME_OK, 0x204, 0x220},
        {6, DULME_OK, 0x202, 0x240},   {3, DULME_ERR_MODULE_UNSUPPORTED, 0, 0},
        {4, DULME_ERR_MODULE_UNSUPPORTED, 0, 0}, {0xFFFF, DULME_ERR_MODULE_UNSUPPORTED, 0, 0},
        {0xFFFE, DULME_ERR_MODULE_ABSENT, 0, 0},
    };
    for (const Case &c : cases) {
        hw().phy.sfp_type = c.sfp_type;
        u16 list_at = 0, data_at = 0;
        EXPECT_EQ(dulme_get_sfp_init_sequence_offsets(&hw(), &list_at, &data_at), c.status) << c.sfp_type;
        EXPECT_EQ(list_at, c.list_at) << c.sfp_type;
        EXPECT_EQ(data_at, c.data_at) << c.sfp_type;
    }

    ASSERT_EQ(dulme_identify_phy(&hw()), DULME_OK);
    EXPECT_EQ(hw().phy.type, (u32)dulme_phy_nl);
    hw().phy.sfp_type = 5;
    const u64 before = Now();
    EXPECT_EQ(dulme_reset_phy_nl(&hw()), DULME_OK);
    EXPECT_EQ(Model(0).phy().resets(), 1u);
    EXPECT_EQ(Model(0).phy().Peek(1, 0xC000), 0x1111);
    EXPECT_EQ(Model(0).phy().Peek(1, 0xC001), 0x2222);
    EXPECT_GE(Now() - before, 25 * kMs) << "the reset, then the sequence's delay";

    // A control value other than start and end: -3.
    Model(0).nvm().eeprom().SetWord(0x222, 0xF123);
    EXPECT_EQ(dulme_reset_phy_nl(&hw()), DULME_ERR_PHY);
    // No list in the EEPROM.
    Model(0).nvm().eeprom().SetWord(0x2B, 0xFFFF);
    EXPECT_EQ(dulme_reset_phy_nl(&hw()), DULME_ERR_NO_MODULE_SEQUENCE);
}

// A PHY access of the NL reset that the OS layer could not make ends it with
// that status: a reset not written, or a poll not read, would pass for a reset
// done, and a sequence word not written for a PHY set up.
TEST_F(DulmeSfpTest, AnNlResetAccessThatFailedEndsTheReset)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kMdioData = 0x04260;
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x2B] = 0x200;
    const u16 list[] = {0x0000, 5, 0x220, 0xFFFF};
    const u16 sequence[] = {3, 0x1001, 0xC000, 0x1111, 0xFFFF}; // one write, then the end
    std::copy(std::begin(list), std::end(list), image.begin() + 0x200);
    std::copy(std::begin(sequence), std::end(sequence), image.begin() + 0x220);
    Model(0).nvm().eeprom().SetImage(image);
    Model(0).phy().SetIdentity(zkt::sim::DulmePhy::Identity::Nl);
    OpenPort(0, "sr");
    ASSERT_EQ(dulme_identify_phy(&hw()), DULME_OK);
    hw().phy.sfp_type = 5;
    const struct {
        const char *name;
        Access access;
        u32 skip; // data-register accesses of this kind let through first
        u32 resets;
    } cases[] = {
        {"reset not written", Access::Write, 0, 0},
        {"poll not read", Access::Read, 1, 1},
        {"sequence word not written", Access::Write, 1, 1},
    };
    for (const auto &c : cases) {
        Model(0).phy().Poke(1, 0xC000, 0);
        const u32 resets = Model(0).phy().resets();
        Model(0).injected_faults().FailRegisters(0, kMdioData, kMdioData, c.access, 1, c.skip);
        EXPECT_EQ(dulme_reset_phy_nl(&hw()), (s32)ZEL_OS_IO_FAILURE) << c.name;
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, kMdioData), 0u) << c.name;
        EXPECT_EQ(Model(0).phy().resets() - resets, c.resets) << c.name;
        EXPECT_EQ(Model(0).phy().Peek(1, 0xC000), 0) << c.name;
    }
    ASSERT_EQ(dulme_reset_phy_nl(&hw()), DULME_OK) << "the faults are spent";
    EXPECT_EQ(Model(0).phy().Peek(1, 0xC000), 0x1111);
}

TEST_F(DulmeSfpTest, SoftRateSelect)
{
    OpenPort(0, "sx-sr");
    struct Case {
        u32 speed;
        u8 rs0, rs1; // diagnostics bytes 110 and 118 afterwards, from 0x81 and 0x02
    } cases[] = {{0x80, 0x89, 0x0A}, {0x20, 0x81, 0x02}, {0x8, 0x81, 0x02}};
    for (const Case &c : cases) {
        Cage().module().Poke(256 + 110, 0x81);
        Cage().module().Poke(256 + 118, 0x02);
        if (c.speed == 0x20) { // 1G clears what 10G set
            Cage().module().Poke(256 + 110, 0x89);
            Cage().module().Poke(256 + 118, 0x0A);
        }
        dulme_set_soft_rate_select_speed(&hw(), c.speed);
        EXPECT_EQ(Cage().module().Peek(256 + 110), c.rs0) << c.speed;
        EXPECT_EQ(Cage().module().Peek(256 + 118), c.rs1) << c.speed;
    }
}

TEST_F(DulmeSfpTest, CombinedProtocolBytes)
{
    // The protocol of the WQ72EM_x bus, whose control register releases the data line.
    constexpr u8 kWq72EmX = 4;
    ASSERT_EQ(Open(kWq72EmX), ZEL_SUCCESS);
    CombinedDevice device;
    Model(kWq72EmX).i2c().bus().Attach(&device);
    EXPECT_EQ(dulme_ones_comp_byte_add(0xFF, 0x02), 0x02);
    u16 value = 0;
    ASSERT_EQ(dulme_read_i2c_combined_generic_int(&hw(), 0xC8, 0x1234, &value, true), DULME_OK);
    EXPECT_EQ(device.written, (std::vector<u8>{0x25, 0x34, 0xA6}));
    EXPECT_EQ(value, 0xBEEF);
    device.written.clear();
    ASSERT_EQ(dulme_write_i2c_combined_generic_int(&hw(), 0xC8, 0x1234, 0xBEEF, false), DULME_OK);
    // High 0x24, low 0x34, the value, and ~(ones-complement sum).
    const u8 sum = dulme_ones_comp_byte_add(dulme_ones_comp_byte_add(dulme_ones_comp_byte_add(0x24, 0x34), 0xBE), 0xEF);
    EXPECT_EQ(device.written, (std::vector<u8>{0x24, 0x34, 0xBE, 0xEF, (u8)~sum}));
    // Nobody at the address: three tries, then -18.
    EXPECT_EQ(dulme_read_i2c_combined_generic_int(&hw(), 0xCA, 0x1234, &value, false), DULME_ERR_I2C_TRANSFER);
    EXPECT_EQ(dulme_write_i2c_combined_generic_int(&hw(), 0xCA, 0x1234, 1, false), DULME_ERR_I2C_TRANSFER);
}

TEST_F(DulmeSfpTest, LineFaultsAndTheSemaphore)
{
    OpenPort(0, "sr");
    u8 byte = 0xAA;
    // A module that stretches the clock is waited for.
    Cage().bus().SetStretchEveryEdge(3);
    ASSERT_EQ(dulme_read_i2c_eeprom(&hw(), 0, &byte), DULME_OK);
    EXPECT_EQ(byte, 0x03);
    Cage().bus().SetStretchEveryEdge(0);
    // A read that fails twice is retried after a bus clear.
    Cage().module().FailReads(6, 1, 2);
    ASSERT_EQ(dulme_read_i2c_eeprom(&hw(), 6, &byte), DULME_OK);
    // A data line stuck low: -18 after ten tries, the output zeroed; writes are not retried.
    Cage().bus().SetDataStuckLow(true);
    byte = 0xAA;
    EXPECT_EQ(dulme_read_i2c_eeprom(&hw(), 0, &byte), DULME_ERR_I2C_TRANSFER);
    EXPECT_EQ(byte, 0);
    const u32 starts = Cage().bus().starts();
    EXPECT_EQ(dulme_write_i2c_eeprom(&hw(), 0x7F, 1), DULME_ERR_I2C_TRANSFER);
    EXPECT_LE(Cage().bus().starts() - starts, 3u) << "one try and its bus clear";
    Cage().bus().SetDataStuckLow(false);
    // The PHY's semaphore held by the firmware for good: -16.
    Model(0).firmware().HoldSync(0x2 << 5, ~0ull);
    EXPECT_EQ(dulme_read_i2c_eeprom(&hw(), 0, &byte), DULME_ERR_SWFW_SYNC);
    // The unlocked form does not ask for it.
    Model(0).firmware().HoldSync(0x2 << 5, ~0ull);
    EXPECT_EQ(dulme_read_i2c_byte_generic_unlocked(&hw(), 0, 0xA0, &byte), DULME_OK);
    EXPECT_EQ(byte, 0x03);
}

// A control register access that fails ends the I2C operation with that
// access's status, wherever it falls: a start, a bit, an acknowledge or the
// stop. A line that could not be read used to read low, which passes for an
// acknowledge and a 0 bit (a byte read of wrong bits answered as read), and
// a line write that did not land drove nothing. Such a failure is not the
// bus's, so the operation is not retried; the next one works.
TEST_F(DulmeSfpTest, FailedControlRegisterAccessEndsTheI2cOperationWithItsStatus)
{
    using Access = zkt::sim::Faults::Access;
    OpenPort(0, "sr");
    u8 byte = 0xAA;
    const auto read = [&] { return dulme_read_i2c_eeprom(&hw(), 0, &byte); };
    const auto write = [&] { return dulme_write_i2c_eeprom(&hw(), 0x7F, 0x5C); };
    const auto read_works = [&] {
        byte = 0xAA;
        ASSERT_EQ(dulme_read_i2c_eeprom(&hw(), 0, &byte), DULME_OK);
        EXPECT_EQ(byte, 0x03);
    };
    const struct {
        const char *name;
        Access access;
        std::function<s32()> op;
    } cases[] = {
        {"byte read: a control read", Access::Read, read},
        {"byte read: a control write", Access::Write, read},
        {"byte write: a control read", Access::Read, write},
        {"byte write: a control write", Access::Write, write},
    };
    for (const auto &c : cases)
        EXPECT_GT(SweepControlFaults(0, c.name, c.access, c.op, read_works), 40u) << c.name << ": a whole transfer";
    EXPECT_EQ(byte, 0x03);
}

// The same on the combined protocol of the WQ72EM_x bus.
TEST_F(DulmeSfpTest, FailedControlRegisterAccessEndsTheCombinedOperationWithItsStatus)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u8 kWq72EmX = 4;
    ASSERT_EQ(Open(kWq72EmX), ZEL_SUCCESS);
    CombinedDevice device;
    Model(kWq72EmX).i2c().bus().Attach(&device);
    u16 value = 0;
    const auto read = [&] { return dulme_read_i2c_combined_generic_int(&hw(), 0xC8, 0x1234, &value, true); };
    const auto write = [&] { return dulme_write_i2c_combined_generic_int(&hw(), 0xC8, 0x1234, 0xBEEF, false); };
    const auto read_works = [&] {
        value = 0;
        device.read_count = 0;
        ASSERT_EQ(read(), DULME_OK);
        EXPECT_EQ(value, 0xBEEF);
    };
    const struct {
        const char *name;
        Access access;
        std::function<s32()> op;
    } cases[] = {
        {"combined read: a control read", Access::Read, read},
        {"combined read: a control write", Access::Write, read},
        {"combined write: a control read", Access::Read, write},
        {"combined write: a control write", Access::Write, write},
    };
    for (const auto &c : cases) {
        device.read_count = 0;
        EXPECT_GT(SweepControlFaults(kWq72EmX, c.name, c.access, c.op, read_works), 40u) << c.name;
    }
}

TEST_F(DulmeSfpTest, ThermalSensorChipOnTheBus)
{
    // The ETS block: one sensor, index 1 at location 2, threshold 90, delta 5.
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x26] = 0x100;
    image[0x100] = (u16)(1 | 5 << 6);
    image[0x101] = (u16)(90 | 1 << 8 | 2 << 10);
    Model(0).nvm().eeprom().SetImage(image);
    OpenPort(0, "sr");
    Cage().sensor().SetTemperature(1, 47);
    ASSERT_EQ(dulme_init_thermal_sensor_thresh(&hw()), DULME_OK);
    EXPECT_EQ(Cage().sensor().Limit(1), 90);
    ASSERT_EQ(dulme_get_thermal_sensor_data(&hw()), DULME_OK);
    EXPECT_EQ(hw().mac.thermal_sensor_data.sensor[0].temp, 47);
    EXPECT_EQ(hw().mac.thermal_sensor_data.sensor[0].max_op_thresh, 85);
}

// The line trace of one byte read, decoded by sigrok's I2C decoder. The
// trace's time stamps are nanoseconds of the virtual clock, one sample each
// to the reader, so idle stretches are cut to 1 us: the decoder goes by the
// order of the edges.
TEST_F(DulmeSfpTest, TraceDecodesAsAnI2cByteRead)
{
    const std::string trace = UniqueTempPath("i2c-trace.vcd");
    std::string error;
    ASSERT_TRUE(Model(0).Configure("i2c-trace", trace, &error)) << error;
    OpenPort(0, "sr");
    u8 byte = 0;
    ASSERT_EQ(dulme_read_i2c_eeprom(&hw(), 0, &byte), DULME_OK);
    ASSERT_EQ(byte, 0x03);
    const std::string out = UniqueTempPath("i2c-decoded");
    ASSERT_EQ(zkt::test::RunWithOutputTo(
                  out, "/usr/bin/sigrok-cli",
                  {"-I", "vcd:compress=1000", "-i", trace, "-P", "i2c:scl=scl:sda=sda", "-A",
                   "i2c=start:repeat-start:address-read:address-write:data-read:data-write:ack:nack:stop"}),
              0);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    const std::string decoded = text.str();
    std::remove(trace.c_str());
    std::remove(out.c_str());
    size_t at = 0;
    for (const char *piece : {"Start", "Address write: 50", "ACK", "Data write: 00", "ACK", "Start repeat",
                              "Address read: 50", "ACK", "Data read: 03", "NACK", "Stop"}) {
        const size_t found = decoded.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << decoded;
        at = found + 1;
    }
}

} // namespace dulme_sfp
} // namespace zkt::test
