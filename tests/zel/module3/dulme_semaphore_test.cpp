// Semaphores, host-interface commands and thermal sensors of the shared
// 10-gigabit code against the model's firmware peer on an open ZV59 (and the
// WQ72EM_a, whose semaphore registers sit elsewhere).
#include <string.h>

#include <functional>
#include <map>
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kSwsm = 0x10140, kSync = 0x10160, kHicr = 0x15F00, kFwsts = 0x15F0C, kFlex = 0x15800;
constexpr u64 kMs = 1000000;

class DulmeSemaphoreTest : public DulmeHostTest {
protected:
    void OpenZv59(u8 function = 0)
    {
        ASSERT_EQ(Open(0, 0, function), ZEL_SUCCESS);
        regs_ = &Model(0, function).registers();
        fw_ = &Model(0, function).firmware();
    }
    zkt::sim::RegisterFile *regs_ = nullptr;
    zkt::sim::DulmeFirmware *fw_ = nullptr;
};

TEST_F(DulmeSemaphoreTest, SoftwareSemaphoreTakesAndReleases)
{
    OpenZv59();
    ASSERT_EQ(dulme_get_eeprom_semaphore(&hw()), DULME_OK);
    EXPECT_EQ(regs_->Peek(kSwsm) & 0x3, 0x3u);
    dulme_release_eeprom_semaphore(&hw());
    EXPECT_EQ(regs_->Peek(kSwsm) & 0x3, 0u);

    // A driver that keeps SMBI: -1 after the tries (and the forced release).
    fw_->SetSmbiHeld(true);
    EXPECT_EQ(dulme_get_eeprom_semaphore(&hw()), DULME_ERR_EEPROM_ACCESS);
    fw_->SetSmbiHeld(false);
    // Firmware that keeps SWESMBI: -1 and SMBI given back.
    fw_->SetSwesmbiRefused(true);
    EXPECT_EQ(dulme_get_eeprom_semaphore(&hw()), DULME_ERR_EEPROM_ACCESS);
    EXPECT_EQ(regs_->Peek(kSwsm) & 0x3, 0u);
    // The bypass flag makes both a no-op.
    hw().mac.smbi_bypass = 1;
    EXPECT_EQ(dulme_get_eeprom_semaphore(&hw()), DULME_OK);
    regs_->Poke(kSwsm, 0x3);
    dulme_release_eeprom_semaphore(&hw());
    EXPECT_EQ(regs_->Peek(kSwsm), 0x3u);
}

// A SWESMBI try whose SWSM read failed writes nothing: the word written
// from it would clear SMBI and the register's other bits.
TEST_F(DulmeSemaphoreTest, ASwesmbiTryOverAnUnreadSwsmWritesNothing)
{
    OpenZv59();
    regs_->Poke(kSwsm, 0x4);
    // The first SWSM read takes SMBI, the second is the SWESMBI try's.
    Model(0).injected_faults().FailRegisters(0, kSwsm, kSwsm + 3, zkt::sim::Faults::Access::Read, 1, 1);
    ASSERT_EQ(dulme_get_eeprom_semaphore(&hw()), DULME_OK);
    EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, kSwsm), 0u);
    EXPECT_EQ(regs_->Peek(kSwsm), 0x7u);
    dulme_release_eeprom_semaphore(&hw());
}

TEST_F(DulmeSemaphoreTest, SyncBitsAcquireWaitAndAbandon)
{
    OpenZv59();
    ASSERT_EQ(dulme_acquire_swfw_sync(&hw(), 0x2), DULME_OK);
    EXPECT_EQ(regs_->Peek(kSync), 0x2u);
    EXPECT_EQ(regs_->Peek(kSwsm) & 0x3, 0u) << "the software semaphore is held only inside the call";
    // Held by us already: the same bit is busy.
    dulme_release_swfw_sync(&hw(), 0x2);
    EXPECT_EQ(regs_->Peek(kSync), 0u);

    // Firmware holding the PHY 0 bit for 300 ms: the caller waits and gets it.
    fw_->HoldSync(0x2 << 5, 300 * kMs);
    u64 start = Now();
    EXPECT_EQ(dulme_acquire_swfw_sync(&hw(), 0x2), DULME_OK);
    EXPECT_GE(Now() - start, 300 * kMs);
    EXPECT_EQ(regs_->Peek(kSync), 0x2u);
    dulme_release_swfw_sync(&hw(), 0x2);

    // Firmware holding it past 1 s: its bits are taken away, the caller still gets -16.
    fw_->HoldSync(0x1 << 5, 5000 * kMs);
    regs_->Poke(kSync, regs_->Peek(kSync) | 0x8); // an unrelated resource stays held
    start = Now();
    EXPECT_EQ(dulme_acquire_swfw_sync(&hw(), 0x1), DULME_ERR_SWFW_SYNC);
    EXPECT_GE(Now() - start, 1000 * kMs);
    EXPECT_LT(Now() - start, 2000 * kMs);
    EXPECT_EQ(regs_->Peek(kSync), 0x8u);
    // No software semaphore: -16 at once.
    fw_->SetSmbiHeld(true);
    EXPECT_EQ(dulme_acquire_swfw_sync(&hw(), 0x4), DULME_ERR_SWFW_SYNC);
}

// A claim of a resource bit that the OS layer could not write was once
// answered as taken: the I2C byte read then ran with firmware free to use
// the bus. The claim is now -16, the software semaphore given back, and the
// byte read ends with it instead of a byte.
TEST_F(DulmeSemaphoreTest, AClaimThatIsNotWrittenIsNoResource)
{
    OpenZv59();
    Model(0).injected_faults().FailRegisters(0, kSync, kSync, zkt::sim::Faults::Access::Write);
    EXPECT_EQ(dulme_acquire_swfw_sync(&hw(), 0x2), DULME_ERR_SWFW_SYNC);
    EXPECT_EQ(regs_->Peek(kSync), 0u);
    EXPECT_EQ(regs_->Peek(kSwsm) & 0x3, 0u) << "the software semaphore is given back";
    EXPECT_EQ(dulme_acquire_swfw_sync(&hw(), 0x2), DULME_OK) << "the next claim is written";
    dulme_release_swfw_sync(&hw(), 0x2);

    Model(0).injected_faults().FailRegisters(0, kSync, kSync, zkt::sim::Faults::Access::Write);
    u8 byte = 0;
    EXPECT_NE(ZelReadI2CByte(handle_, 0, 0xA0, &byte), ZEL_SUCCESS);
    EXPECT_EQ(regs_->Peek(kSync), 0u);
}

// SW_FW_SYNC is read, changed and written back under the software
// semaphore. A read the OS layer could not make once counted as all bits
// clear: the claim then wrote its own bit alone, and the release wrote 0,
// over the bits firmware and other drivers held (the claim answered as
// taken). The claim is now -16 and the release writes nothing; either way
// the other holders keep their bits and the software semaphore is given
// back.
TEST_F(DulmeSemaphoreTest, ASyncWordThatCannotBeReadIsNotWrittenOver)
{
    OpenZv59();
    constexpr u32 kOthers = 0x8 | (0x4 << 5); // another driver's bit, firmware's bit
    struct Case {
        const char *step;
        u32 before;
        std::function<s32(dulme_hw *)> call;
        s32 answer;
    } cases[] = {
        {"claim", kOthers, [](dulme_hw *hw) { return dulme_acquire_swfw_sync(hw, 0x2); }, DULME_ERR_SWFW_SYNC},
        {"release", kOthers | 0x2, [](dulme_hw *hw) {
             dulme_release_swfw_sync(hw, 0x2);
             return (s32)DULME_OK;
         }, DULME_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        regs_->Poke(kSync, c.before);
        Model(0).injected_faults().FailRegisters(0, kSync, kSync, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(c.call(&hw()), c.answer);
        EXPECT_EQ(regs_->Peek(kSync), c.before);
        EXPECT_EQ(regs_->Peek(kSwsm) & 0x3, 0u) << "the software semaphore is given back";
    }
    // Read again, the word is changed as usual.
    regs_->Poke(kSync, kOthers);
    ASSERT_EQ(dulme_acquire_swfw_sync(&hw(), 0x2), DULME_OK);
    EXPECT_EQ(regs_->Peek(kSync), kOthers | 0x2);
    dulme_release_swfw_sync(&hw(), 0x2);
    EXPECT_EQ(regs_->Peek(kSync), kOthers);
}

// A read of the software semaphore register takes SMBI when it finds it
// clear. A read the OS layer could not make once counted as such a read:
// the semaphore was reported taken while another driver held it. It now
// counts as a try that found SMBI held.
TEST_F(DulmeSemaphoreTest, ASemaphoreReadThatWasNotMadeTakesNothing)
{
    OpenZv59();
    fw_->SetSmbiHeld(true);
    Model(0).injected_faults().FailRegisters(0, kSwsm, kSwsm, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(dulme_get_eeprom_semaphore(&hw()), DULME_ERR_EEPROM_ACCESS);
    fw_->SetSmbiHeld(false);
    // The one read after the forced release that could not be made took
    // nothing either: the other driver still holds SMBI. (2000 tries and the
    // release's own read come first.)
    fw_->SetSmbiHeld(true);
    Model(0).injected_faults().FailRegisters(0, kSwsm, kSwsm, zkt::sim::Faults::Access::Read, 1, 2001);
    EXPECT_EQ(dulme_get_eeprom_semaphore(&hw()), DULME_ERR_EEPROM_ACCESS);
    EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, kSwsm), 0u);
    fw_->SetSmbiHeld(false);
    // Free, a failed first read is only one try more.
    Model(0).injected_faults().FailRegisters(0, kSwsm, kSwsm, zkt::sim::Faults::Access::Read);
    ASSERT_EQ(dulme_get_eeprom_semaphore(&hw()), DULME_OK);
    EXPECT_EQ(regs_->Peek(kSwsm) & 0x3, 0x3u);
    dulme_release_eeprom_semaphore(&hw());
}

TEST_F(DulmeSemaphoreTest, EmbeddedSemaphoreRegistersFollowTheTable)
{
    ASSERT_EQ(Open(5), ZEL_SUCCESS);
    zkt::sim::RegisterFile &regs = Model(5).registers();
    ASSERT_EQ(dulme_acquire_swfw_sync(&hw(), 0x8), DULME_OK);
    EXPECT_EQ(regs.Peek(0x15F78) & 0x8, 0x8u);
    EXPECT_EQ(regs.Peek(kSync), 0u);
}

// A command of n bytes with the given code and a correct checksum.
std::vector<u32> Command(u8 code, u32 bytes)
{
    std::vector<u8> raw(bytes, 0);
    raw[0] = code;
    raw[1] = (u8)(bytes >= 4 ? bytes - 4 : 0);
    raw[3] = dulme_calculate_checksum(raw.data(), (u32)raw.size());
    std::vector<u32> words((bytes + 3) / 4 + 1, 0);
    memcpy(words.data(), raw.data(), raw.size());
    return words;
}

TEST_F(DulmeSemaphoreTest, HostInterfaceLengthsAndStatusValid)
{
    OpenZv59();
    std::vector<u32> big(1793 / 4 + 2, 0);
    // Too long: nothing touched, not even the firmware status register.
    regs_->Poke(kFwsts, 0x200);
    EXPECT_EQ(dulme_hic_unlocked(&hw(), big.data(), 1793, 10), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(dulme_hic_unlocked(&hw(), big.data(), 0, 10), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(regs_->Peek(kFwsts), 0x200u);
    EXPECT_TRUE(fw_->log().empty());
    // Misaligned: the firmware status register was written first.
    std::vector<u32> ten = Command(0xDD, 12);
    EXPECT_EQ(dulme_hic_unlocked(&hw(), ten.data(), 10, 10), DULME_ERR_BAD_ARGUMENT);
    EXPECT_EQ(regs_->Peek(kFwsts), 0u);
    EXPECT_TRUE(fw_->log().empty());
    // A firmware status that could not be read is not written from nothing.
    regs_->Poke(kFwsts, 0x00030200u);
    Model(0).injected_faults().FailRegisters(0, kFwsts, kFwsts + 3, zkt::sim::Faults::Access::Read,
                                             zkt::sim::Faults::kEvery);
    EXPECT_EQ(dulme_hic_unlocked(&hw(), ten.data(), 10, 10), DULME_ERR_BAD_ARGUMENT);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(regs_->Peek(kFwsts), 0x00030200u);

    struct Case {
        const char *name;
        u8 code;
        u32 timeout;
        bool enabled, never_cleared, status_valid;
        s32 expected;
    } cases[] = {
        {"answered", 0xDD, 10, true, false, true, DULME_OK},
        {"disabled", 0xDD, 10, false, false, true, DULME_ERR_HOST_COMMAND},
        {"no status valid", 0xDD, 10, true, false, false, DULME_ERR_HOST_COMMAND},
        {"pending never cleared", 0xDD, 10, true, true, true, DULME_ERR_HOST_COMMAND},
        {"apply update ignores pending", 0x38, 10, true, true, false, DULME_OK},
        {"time-out 0 judged by status valid", 0xDD, 0, true, false, true, DULME_OK},
        {"time-out 0 without status valid", 0xDD, 0, true, false, false, DULME_ERR_HOST_COMMAND},
    };
    for (const Case &c : cases) {
        fw_->SetHostInterfaceEnabled(c.enabled);
        fw_->SetPendingNeverCleared(c.never_cleared);
        fw_->SetStatusValid(c.status_valid);
        regs_->Poke(kHicr, c.enabled ? 0x1 : 0);
        std::vector<u32> command = Command(c.code, 12);
        EXPECT_EQ(dulme_hic_unlocked(&hw(), command.data(), 12, c.timeout), c.expected) << c.name;
    }
}

TEST_F(DulmeSemaphoreTest, HostInterfaceCommandHoldsManageabilityAndReadsReply)
{
    OpenZv59();
    fw_->SetDelayNs(3 * kMs);
    fw_->SetAnswer(0x40, [](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply = {0x40, 6, status, 0, 1, 2, 3, 4, 5, 6};
        (void)command;
        return reply;
    });
    std::vector<u32> command = Command(0x40, 12);
    ASSERT_EQ(dulme_host_interface_command(&hw(), command.data(), 12, 50, true), DULME_OK);
    EXPECT_EQ(command[0], 0x00010640u);
    EXPECT_EQ(command[1], 0x04030201u);
    EXPECT_EQ(command[2] & 0xFFFF, 0x0605u);
    EXPECT_EQ(regs_->Peek(kSync) & 0x400, 0u) << "manageability released";
    ASSERT_EQ(fw_->log().size(), 1u);
    EXPECT_TRUE(fw_->log().front().checksum_ok);

    // A reply longer than the caller's buffer: -33, the semaphore still released.
    std::vector<u32> small = Command(0x40, 8);
    EXPECT_EQ(dulme_host_interface_command(&hw(), small.data(), 8, 50, true), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(regs_->Peek(kSync) & 0x400, 0u);
    // Firmware keeping the manageability bit: -16 and nothing sent.
    fw_->HoldSync(0x400 << 5, ~0ull);
    const size_t sent = fw_->log().size();
    EXPECT_EQ(dulme_host_interface_command(&hw(), command.data(), 12, 50, true), DULME_ERR_SWFW_SYNC);
    EXPECT_EQ(fw_->log().size(), sent);
}

// A command word or start the OS layer could not write reaches the firmware
// incomplete or not at all: the status-valid bit of the previous command must
// not pass it, nor may the command read back stand in for a reply. A reply
// word that cannot be read is no word of the reply.
TEST_F(DulmeSemaphoreTest, HostInterfaceAccessesTheOsLayerCouldNotMakeFailTheCommand)
{
    OpenZv59();
    fw_->SetAnswer(0x40, [](const std::vector<u8> &, u8 status) {
        return std::vector<u8>{0x40, 6, status, 0, 1, 2, 3, 4, 5, 6};
    });
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *name;
        bool locked;
        size_t sent; // commands the firmware saw
        u32 reg;
        Access access;
        u32 skip; // accesses of the register before the failing one
    } cases[] = {
        {"command word not written", false, 0, kFlex, Access::Write, 0},
        {"control not read for the start", false, 0, kHicr, Access::Read, 1},
        {"start not written", false, 0, kHicr, Access::Write, 0},
        {"start not written, locked", true, 0, kHicr, Access::Write, 0},
        {"reply header not read", true, 1, kFlex, Access::Read, 0},
        {"reply data not read", true, 1, kFlex + 4, Access::Read, 0},
    };
    for (const auto &c : cases) {
        std::vector<u32> command = Command(0x40, 12);
        ASSERT_EQ(dulme_hic_unlocked(&hw(), command.data(), 12, 10), DULME_OK) << c.name << ": status valid set";
        const size_t before = fw_->log().size();
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, c.access, 1, c.skip);
        command = Command(0x40, 12);
        const s32 status = c.locked ? dulme_host_interface_command(&hw(), command.data(), 12, 10, true)
                                    : dulme_hic_unlocked(&hw(), command.data(), 12, 10);
        EXPECT_EQ(status, (s32)ZEL_OS_IO_FAILURE) << c.name;
        EXPECT_EQ(fw_->log().size() - before, c.sent) << c.name;
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, c.reg), 0u) << c.name;
        EXPECT_EQ(regs_->Peek(kSync) & 0x400, 0u) << c.name << ": manageability released";
    }
}

// The failure lines name the send that failed, not a helper of both, so the
// locked and the unlocked send tell apart in a log.
TEST_F(DulmeSemaphoreTest, HostInterfaceFailureLinesNameTheSend)
{
    OpenZv59();
    fw_->SetAnswer(0x40, [](const std::vector<u8> &, u8 status) {
        return std::vector<u8>{0x40, 6, status, 0, 1, 2, 3, 4, 5, 6};
    });
    std::vector<u32> big(1793 / 4 + 2, 0);
    std::vector<u32> small = Command(0x40, 8);
    struct Case {
        const char *name;
        std::function<void()> send;
        const char *line;
    } cases[] = {
        {"unlocked, too long", [&] { dulme_hic_unlocked(&hw(), big.data(), 1793, 10); },
         "dulme_hic_unlocked: Buffer length failure buffersize=1793.\n"},
        {"locked, too long", [&] { dulme_host_interface_command(&hw(), big.data(), 1793, 10, true); },
         "dulme_host_interface_command: Buffer length failure buffersize=1793.\n"},
        {"locked, reply too long", [&] { dulme_host_interface_command(&hw(), small.data(), 8, 50, true); },
         "dulme_host_interface_command: Buffer not large enough for reply message.\n"},
    };
    for (const Case &c : cases) {
        const std::string text = CaptureDebug(0x40, c.send);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.name << "\n" << text;
        EXPECT_EQ(text.find("LengthOk"), std::string::npos) << c.name << "\n" << text;
        EXPECT_EQ(text.find("ReadReply"), std::string::npos) << c.name << "\n" << text;
    }
}

TEST_F(DulmeSemaphoreTest, DriverVersionReport)
{
    OpenZv59(1);
    hw().bus.func = 1;
    ASSERT_EQ(dulme_set_fw_drv_ver(&hw(), 4, 3, 2, 1, 0, nullptr), DULME_OK);
    ASSERT_EQ(fw_->log().size(), 1u);
    const std::vector<u8> expected = {0xDD, 5, 0, 0, 1, 1, 2, 3, 4};
    const auto sent = fw_->log()[0];
    EXPECT_TRUE(sent.checksum_ok);
    for (size_t i = 0; i < expected.size(); i++) {
        if (i != 3) {
            EXPECT_EQ(sent.bytes[i], expected[i]) << i;
        }
    }
    u8 status = 0;
    EXPECT_EQ(dulme_get_hi_status(&hw(), &status), DULME_OK);
    EXPECT_EQ(status, 1);

    // Reply status 2: -33 after a single send.
    fw_->SetCommandStatus(0xDD, 2);
    EXPECT_EQ(dulme_set_fw_drv_ver(&hw(), 4, 3, 2, 1, 0, nullptr), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(fw_->log().size(), 2u);
    EXPECT_EQ(dulme_get_hi_status(&hw(), &status), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(status, 2);
    // Every send failing: four tries, the last failure returned.
    fw_->SetStatusValid(false);
    EXPECT_EQ(dulme_set_fw_drv_ver(&hw(), 4, 3, 2, 1, 0, nullptr), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(fw_->log().size(), 6u);
}

TEST(DulmeChecksum, ByteChecksum)
{
    const u8 bytes[] = {0xDD, 5, 0, 0, 1};
    EXPECT_EQ(dulme_calculate_checksum(nullptr, 4), 0);
    EXPECT_EQ(dulme_calculate_checksum(bytes, 5), (u8)(0 - (0xDD + 5 + 1)));
    EXPECT_EQ(dulme_calculate_checksum(bytes, 0), 0);
}

// The thermal routines read the ETS block through the EEPROM read slot and
// the sensor chip through the I2C slots; test slots stand in for both.
std::map<u16, u16> ets_words;
std::map<u8, u8> sensor_registers;
std::vector<std::pair<u8, u8>> limit_writes;

s32 EtsRead(dulme_hw *, u16 word, u16 *value)
{
    auto found = ets_words.find(word);
    if (found == ets_words.end())
        return DULME_ERR_EEPROM_ACCESS;
    *value = found->second;
    return DULME_OK;
}
s32 SensorRead(dulme_hw *, u8 offset, u8 address, u8 *value)
{
    if (address != 0xF8)
        return DULME_ERR_I2C_TRANSFER;
    *value = sensor_registers[offset];
    return DULME_OK;
}
s32 SensorWrite(dulme_hw *, u8 offset, u8 address, u8 value)
{
    if (address != 0xF8)
        return DULME_ERR_I2C_TRANSFER;
    limit_writes.push_back({offset, value});
    return DULME_OK;
}

TEST_F(DulmeSemaphoreTest, ThermalSensorsFromTheEtsBlock)
{
    OpenZv59();
    hw().eeprom.ops.read = EtsRead;
    hw().phy.ops.read_i2c_byte = SensorRead;
    hw().phy.ops.write_i2c_byte = SensorWrite;
    // Two sensors, delta 5: index 1 at location 2 (threshold 90), index 3 without location.
    ets_words = {{0x26, 0x100}, {0x100, (u16)(2 | 5 << 6)}, {0x101, (u16)(90 | 1 << 8 | 2 << 10)},
                 {0x102, (u16)(70 | 3 << 8)}};
    sensor_registers = {{0x01, 48}, {0x2A, 99}};
    limit_writes.clear();
    ASSERT_EQ(dulme_init_thermal_sensor_thresh(&hw()), DULME_OK);
    EXPECT_EQ(limit_writes, (std::vector<std::pair<u8, u8>>{{0x19, 90}, {0x30, 70}}));
    const dulme_thermal_diode_data &first = hw().mac.thermal_sensor_data.sensor[0];
    EXPECT_EQ(first.location, 2);
    EXPECT_EQ(first.caution_thresh, 90);
    EXPECT_EQ(first.max_op_thresh, 85);
    EXPECT_EQ(hw().mac.thermal_sensor_data.sensor[1].location, 0);
    ASSERT_EQ(dulme_get_thermal_sensor_data(&hw()), DULME_OK);
    EXPECT_EQ(first.temp, 48);
    EXPECT_EQ(hw().mac.thermal_sensor_data.sensor[1].temp, 0) << "no location, not read";

    struct Case {
        const char *name;
        std::map<u16, u16> words;
        s32 data, thresh;
    } cases[] = {
        {"pointer 0xFFFF", {{0x26, 0xFFFF}}, DULME_OP_ABSENT, DULME_OP_ABSENT},
        {"pointer 0", {{0x26, 0}}, DULME_OP_ABSENT, DULME_OP_ABSENT},
        {"other sensor type", {{0x26, 0x100}, {0x100, 1 | 1 << 3}}, DULME_OP_ABSENT, DULME_OP_ABSENT},
        {"no sensors", {{0x26, 0x100}, {0x100, 0}}, DULME_OK, DULME_OK},
        {"pointer unreadable", {}, DULME_ERR_EEPROM_ACCESS, DULME_OP_ABSENT},
    };
    for (const Case &c : cases) {
        ets_words = c.words;
        EXPECT_EQ(dulme_get_thermal_sensor_data(&hw()), c.data) << c.name;
        EXPECT_EQ(dulme_init_thermal_sensor_thresh(&hw()), c.thresh) << c.name;
    }
}

TEST_F(DulmeSemaphoreTest, ThermalSensorsServeLanZeroOnly)
{
    OpenZv59(1);
    hw().eeprom.ops.read = EtsRead;
    ets_words = {{0x26, 0x100}, {0x100, 1}, {0x101, 90 | 1 << 10}};
    EXPECT_EQ(dulme_get_thermal_sensor_data(&hw()), DULME_OP_ABSENT);
    EXPECT_EQ(dulme_init_thermal_sensor_thresh(&hw()), DULME_OP_ABSENT);
}

TEST_F(DulmeSemaphoreTest, ThermalSensorsOverAnUnreadStatusAreNotServed)
{
    // The LAN function comes from the status register: one that cannot be
    // read names neither, so no sensor is read and no limit written.
    OpenZv59();
    hw().eeprom.ops.read = EtsRead;
    hw().phy.ops.read_i2c_byte = SensorRead;
    hw().phy.ops.write_i2c_byte = SensorWrite;
    ets_words = {{0x26, 0x100}, {0x100, 1}, {0x101, (u16)(90 | 1 << 10)}};
    sensor_registers = {{0x00, 48}};
    limit_writes.clear();
    auto &faults = Model(0).injected_faults();
    faults.FailRegisters(0, 0x8, 0xB, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    u32 value = 0;
    const s32 failed = (s32)ZelReadMacRegister32(handle_, 0x8, &value);
    ASSERT_NE(failed, DULME_OK);
    EXPECT_EQ(dulme_get_thermal_sensor_data(&hw()), failed);
    EXPECT_EQ(hw().mac.thermal_sensor_data.sensor[0].temp, 0);
    EXPECT_EQ(dulme_init_thermal_sensor_thresh(&hw()), failed);
    EXPECT_TRUE(limit_writes.empty());
    EXPECT_EQ(hw().mac.thermal_sensor_data.sensor[0].location, 0);
    faults.Clear();
}

} // namespace
} // namespace zkt::test
