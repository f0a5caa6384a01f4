// The memories behind a simulated 40-gigabit port's external PHYs: the QSM
// PHY's EEPROM (byte slots, detection, images, erase, the preparation span
// and its release), the Orrimo retimer found on the second I2C port in I2C
// mode with its EEPROM image (byte 0 last), and the Nerida flash found on
// another PHY port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "brenmoor_test_support.h"
#include "sim/brenmoor/brenmoor_i2c_ports.h"
#include "zel/adapters/module5/ulvo_phy_memory.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr u16 kQsm = 0x4E11, kOrrimo = 0x4E10, kNerida = 0x4E0C;
constexpr STATUS_CODE kTimeout = 0xC86A0004u, kNotFound = 0xC86A200Du;

std::vector<u8> RandomBytes(size_t size, u32 seed)
{
    std::mt19937 random(seed);
    std::vector<u8> bytes(size);
    for (u8 &byte : bytes)
        byte = (u8)random();
    return bytes;
}

// Runs cmp over two files: 0 when they are equal.
int Cmp(const std::string &a, const std::string &b)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl("/usr/bin/cmp", "cmp", a.c_str(), b.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteFile(const std::string &path, const std::vector<u8> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), (long)bytes.size());
}

class PhyMemoryTest : public BrenmoorTest {
protected:
    // The PHY sits on the MDIO interface the function's capabilities name,
    // reached through the MAC's MDIO registers.
    void Open(const std::string &settings, u16 device)
    {
        Build(settings + "\nmdio-interface 1\napi-version 1.8\nfirmware-version 5.0", device);
        // With the flash slots (the NVM ownership).
        ASSERT_EQ(Reopen(0x50000000), ZEL_SUCCESS);
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    zkt::sim::QuillonPhyModel &qsm() { return *model().mdio().quillon(); }
    // Every ownership the operation took is back.
    void ExpectReleased()
    {
        EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
        EXPECT_EQ(adapter().PhyInterfaceOwned, 0);
        EXPECT_EQ(firmware().port.state.phy_debug, 0);
    }
};

TEST_F(PhyMemoryTest, QsmEepromBytesDetectionAndPreparation)
{
    Open("ext-phy qsm", kQsm);
    qsm().Poke(31, 0xF418, 0x0010);
    PHY_EEPROM_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyEepromInfo(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.Detected, 1);
    EXPECT_EQ(info.Size, 0x10000u);

    ASSERT_EQ(ZelWritePhyEeprom8(handle_, 0x1234, 0x5A), ZEL_SUCCESS);
    EXPECT_EQ(qsm().QsmEeprom()[0x1234], 0x5A);
    u8 byte = 0;
    ASSERT_EQ(ZelReadPhyEeprom8(handle_, 0x1234, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x5A);
    ExpectReleased();
    // The preparation set the fuse control's bit 0 and held the reset
    // control at 0x2000; the release put both back.
    const auto writes = qsm().Writes();
    auto wrote = [&](u16 reg, u16 value) {
        for (const auto &w : writes) {
            if (w.first == (31u << 16 | reg) && w.second == value)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(wrote(0xF418, 0x0011));
    EXPECT_TRUE(wrote(0xF404, 0x3000));
    EXPECT_TRUE(wrote(0xF404, 0x2000));
    EXPECT_EQ(qsm().Peek(31, 0xF418), 0x0010);
    EXPECT_EQ(qsm().Peek(31, 0xF404), 0);

    // Inside a caller's preparation a byte runs without preparing again.
    ASSERT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    qsm().ClearLog();
    ASSERT_EQ(ZelWritePhyEeprom8(handle_, 0x10, 0x22), ZEL_SUCCESS);
    for (const auto &w : qsm().Writes())
        EXPECT_NE(w.first, 31u << 16 | 0xF418);
    ASSERT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
    ExpectReleased();

    // Address 0x10000 touches nothing.
    const unsigned operations = qsm().QsmEepromOperations();
    EXPECT_EQ(_ZelUlvoQsmReadPhyEeprom8(handle_, 0x10000, &byte), 1u);
    EXPECT_EQ(_ZelUlvoQsmWritePhyEeprom8(handle_, 0x10000, 1), 1u);
    EXPECT_EQ(qsm().QsmEepromOperations(), operations);

    // A release without a preparation only warns.
    const std::string text = DebugOutput(0x180, [&] { EXPECT_EQ(_ZelUlvoQsmReleaseEepromAccess(handle_), 0u); });
    EXPECT_NE(text.find("Warning. Resources for QSM EEPROM access are already released."), std::string::npos);

    // An operation busy past 200 status reads, or ending with code 3, is a
    // time-out; the ownerships come back.
    struct Fault {
        unsigned busy_reads, code;
    };
    for (const Fault &f : {Fault{1000, 1}, Fault{0, 3}}) {
        qsm().qsm_eeprom_busy_reads = f.busy_reads;
        qsm().qsm_eeprom_done_code = f.code;
        EXPECT_EQ(ZelReadPhyEeprom8(handle_, 0, &byte), kTimeout) << f.busy_reads << " " << f.code;
        ExpectReleased();
    }
    // A few busy reads are waited out; code 0 is done as well.
    qsm().qsm_eeprom_busy_reads = 5;
    qsm().qsm_eeprom_done_code = 0;
    EXPECT_EQ(ZelReadPhyEeprom8(handle_, 0x1234, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x5A);
}

// A preparation that fails after taking the ownerships keeps them, marked
// as held from the moment they were taken, so that the caller's release
// gives them back (marked only at the end, they would stay taken); a byte
// operation that prepared for itself is that caller.
TEST_F(PhyMemoryTest, QsmPreparationFailingAfterTheOwnershipsLeavesThemToTheRelease)
{
    // PHY registers through the firmware's commands, which can be refused.
    Build("ext-phy qsm\nmdio-interface 1\napi-version 1.10\nfirmware-version 6.0", kQsm);
    ASSERT_EQ(Reopen(0x50000000), ZEL_SUCCESS);
    constexpr u16 kGetPhyRegister = 0x0629;
    // An earlier preparation kept its fuse control value (0x0010).
    qsm().Poke(31, 0xF418, 0x0010);
    ASSERT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
    qsm().Poke(31, 0xF418, 0x0040);
    qsm().ClearLog();
    firmware().SetReturnCode(kGetPhyRegister, ULVO_AQ_RC_EIO);
    EXPECT_NE(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 1);
    EXPECT_EQ(adapter().PhyInterfaceOwned, 1);
    EXPECT_GE(firmware().nvm_owner(), 0);
    EXPECT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
    ExpectReleased();
    EXPECT_EQ(firmware().nvm_owner(), -1);
    // The failed preparation never read the fuse control, so its release
    // leaves it and the reset control alone: writing the value kept from
    // the earlier preparation would have put 0x0010 back in place of 0x0040.
    for (const auto &w : qsm().Writes()) {
        EXPECT_NE(w.first, 31u << 16 | 0xF418);
        EXPECT_NE(w.first, 31u << 16 | 0xF404);
    }
    EXPECT_EQ(qsm().Peek(31, 0xF418), 0x0040);

    firmware().SetReturnCode(kGetPhyRegister, ULVO_AQ_RC_EIO);
    u8 byte = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string said = DebugOutput(0x180, [&] { status = _ZelUlvoQsmReadPhyEeprom8(handle_, 0, &byte); });
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_NE(said.find("Can't prepare EEPROM access.\n"), std::string::npos) << said;
    ExpectReleased();
    EXPECT_EQ(firmware().nvm_owner(), -1);
}

// Without the NVM ownership (the firmware refuses it) the preparation stops
// before anything is taken or any PHY register is written, and the byte
// operation that prepared for itself answers the refusal.
TEST_F(PhyMemoryTest, QsmPreparationWithoutTheNvmOwnershipTouchesNothing)
{
    Open("ext-phy qsm", kQsm);
    qsm().ClearLog();
    firmware().SetReturnCode(ulvo_aqc_opc_request_resource, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ZelAcquirePhyFlashOwnership(handle_), 0xC86A0A02u);
    ExpectReleased();
    EXPECT_EQ(firmware().nvm_owner(), -1);
    firmware().SetReturnCode(ulvo_aqc_opc_request_resource, ULVO_AQ_RC_EIO);
    u8 byte = 0x77;
    EXPECT_EQ(ZelReadPhyEeprom8(handle_, 0x1234, &byte), 0xC86A0A02u);
    EXPECT_EQ(byte, 0x77);
    ExpectReleased();
    EXPECT_TRUE(qsm().Writes().empty()) << "no window opened";
}

// A release whose window close (a refused PHY register write) or link
// management switch (a refused 0x0622) fails still gives the NVM ownership
// and the PHY interface back: kept, the NVM would stay locked for the
// firmware and every other agent until its time-out. The first failure is
// what the caller sees.
TEST_F(PhyMemoryTest, QsmReleaseThatFailsStillGivesBothOwnershipsBack)
{
    Build("ext-phy qsm\nmdio-interface 1\napi-version 1.10\nfirmware-version 6.0", kQsm);
    ASSERT_EQ(Reopen(0x50000000), ZEL_SUCCESS);
    struct Case {
        const char *what;
        u16 opcode;
        const char *message;
        STATUS_CODE status;
        u8 interface_owned; // a refused switch leaves the firmware's link management off
    };
    const Case cases[] = {
        {"the fuse control write of the window close refused", 0x0628, nullptr, 0xC86A2007u, 0},
        {"the link management switch refused", 0x0622, "ERROR: Failed to turn off FW link management.\n",
         0xC86A0A02u, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
        ASSERT_GE(firmware().nvm_owner(), 0);
        firmware().SetReturnCode(c.opcode, ULVO_AQ_RC_EIO);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0x180, [&] { status = ZelReleasePhyFlashOwnership(handle_); });
        EXPECT_EQ(status, c.status);
        if (c.message) {
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        }
        EXPECT_EQ(firmware().nvm_owner(), -1) << "the NVM is not left locked";
        EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
        EXPECT_EQ(adapter().PhyInterfaceOwned, c.interface_owned);
        firmware().SetReturnCode(c.opcode, 0, 0);
    }
}

TEST_F(PhyMemoryTest, QsmEepromDetectionProbesWithoutTheFittedBit)
{
    Open("ext-phy qsm", kQsm);
    qsm().qsm_eeprom_fitted = false;
    const unsigned operations = qsm().QsmEepromOperations();
    ASSERT_EQ(_ZelUlvoQsmDetectPhyEeprom(handle_), ZEL_SUCCESS);
    EXPECT_EQ(qsm().QsmEepromOperations(), operations + 1);
    EXPECT_EQ(adapter().PhyEeprom.Detected, 1);
    // A probe that fails is the answer and nothing is recorded.
    adapter().PhyEeprom = {};
    qsm().qsm_eeprom_done_code = 4;
    EXPECT_EQ(_ZelUlvoQsmDetectPhyEeprom(handle_), kTimeout);
    EXPECT_EQ(adapter().PhyEeprom.Detected, 0);
    ExpectReleased();
}

TEST_F(PhyMemoryTest, QsmEepromImagesAndErase)
{
    Open("ext-phy qsm", kQsm);
    const std::vector<u8> image = RandomBytes(0x10000, 7);
    std::vector<u32> progress;
    static std::vector<u32> *seen = nullptr;
    seen = &progress;
    const ZEL_PROGRESS_CALLBACK report = [](u32 percent) { seen->push_back(percent); };
    ASSERT_EQ(ZelWritePhyEepromImage(handle_, image.data(), (u32)image.size(), 0, report), ZEL_SUCCESS);
    EXPECT_EQ(qsm().QsmEeprom(), image);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0u);
    EXPECT_LE(progress.back(), 100u);
    ExpectReleased();

    const std::string written = scratch_.file("written.bin"), read = scratch_.file("read.bin");
    WriteFile(written, image);
    std::vector<u8> back(0x10000);
    ASSERT_EQ(ZelReadPhyEepromImage(handle_, back.data(), (u32)back.size(), nullptr), ZEL_SUCCESS);
    WriteFile(read, back);
    EXPECT_EQ(Cmp(written, read), 0);
    ExpectReleased();

    // Sizes: a buffer under the whole EEPROM and an image over it are refused
    // before any access.
    const unsigned operations = qsm().QsmEepromOperations();
    std::vector<u8> big(0x10001);
    EXPECT_EQ(_ZelUlvoQsmReadPhyEepromImage(handle_, back.data(), 0xFFFF, nullptr), 1u);
    EXPECT_EQ(ZelReadPhyEepromImage(handle_, back.data(), 0xFFFF, nullptr), 1u);
    EXPECT_EQ(_ZelUlvoQsmWritePhyEepromImage(handle_, big.data(), 0x10001, nullptr), 1u);
    EXPECT_EQ(ZelWritePhyEepromImage(handle_, big.data(), 0x10001, 0, nullptr), 1u);
    EXPECT_EQ(qsm().QsmEepromOperations(), operations);
    // An image of 0 bytes only prepares and releases.
    EXPECT_EQ(_ZelUlvoQsmWritePhyEepromImage(handle_, image.data(), 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(qsm().QsmEepromOperations(), operations);
    ExpectReleased();

    ASSERT_EQ(ZelErasePhyEeprom(handle_), ZEL_SUCCESS);
    EXPECT_EQ(qsm().QsmEeprom(), std::vector<u8>(0x10000, 0));
    ExpectReleased();
}

// An image write, image read or erase whose first byte cannot be addressed
// (the PHY register write after the preparation's three is refused) stops
// there with that failure and its lines, leaves the EEPROM as it was and
// gives every ownership back.
TEST_F(PhyMemoryTest, QsmEepromImageCallsStopAtARefusedByteAndGiveTheAccessBack)
{
    Build("ext-phy qsm\nmdio-interface 1\napi-version 1.10\nfirmware-version 6.0", kQsm);
    ASSERT_EQ(Reopen(0x50000000), ZEL_SUCCESS);
    constexpr u16 kSetPhyRegister = 0x0628;
    constexpr u32 kPreparationWrites = 3; // fuse control, reset control twice
    const std::vector<u8> before = RandomBytes(0x10000, 3);
    qsm().QsmEeprom() = before;
    std::vector<u8> image(0x10000, 0x5A), back(0x10000, 0xEE);
    struct Case {
        const char *what;
        std::function<STATUS_CODE()> call;
        const char *message;
    };
    const Case cases[] = {
        {"image write", [&] { return ZelWritePhyEepromImage(handle_, image.data(), (u32)image.size(), 0, nullptr); },
         "Can't write byte to QSMs EEPROM.\n"},
        {"image read", [&] { return ZelReadPhyEepromImage(handle_, back.data(), (u32)back.size(), nullptr); },
         "Can't read byte from QSMs EEPROM.\n"},
        {"erase", [&] { return ZelErasePhyEeprom(handle_); }, "Can't erase byte in QSMs EEPROM.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        firmware().faults->AnswerCommand("admin", kSetPhyRegister, ULVO_AQ_RC_EIO, 1, kPreparationWrites);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0x180, [&] { status = c.call(); });
        EXPECT_EQ(status, 0xC86A2007u);
        EXPECT_NE(said.find("Can't write address to I2C interface.\n"), std::string::npos) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(qsm().QsmEeprom(), before);
        ExpectReleased();
        EXPECT_EQ(firmware().nvm_owner(), -1);
    }
    EXPECT_EQ(back, std::vector<u8>(0x10000, 0xEE)) << "no byte was read";
}

TEST_F(PhyMemoryTest, QsmEepromAccessParametersInNimbRam)
{
    Open("ext-phy qsm", kQsm);
    // (A, B, C) and the NIMB RAM words written, in order; a B past 16 bits
    // also sets the flag word 0xF866.
    struct Case {
        u32 a, b, c;
        std::vector<std::pair<u32, u16>> writes;
    };
    const Case cases[] = {
        {0x1234, 0x10005, 0xABCD,
         {{0xF860, 0xAB}, {0xF861, 0xCD}, {0xF866, 1}, {0xF862, 0x00}, {0xF863, 0x05}, {0xF864, 0x12}, {0xF865, 0x34}}},
        {0x0001, 0xFFFF, 0x0100,
         {{0xF860, 0x01}, {0xF861, 0x00}, {0xF862, 0xFF}, {0xF863, 0xFF}, {0xF864, 0x00}, {0xF865, 0x01}}},
    };
    for (const Case &c : cases) {
        qsm().ClearLog();
        ASSERT_EQ(_ZelUlvoQsmSetEepromAccessParameters(handle_, c.a, c.b, c.c), ZEL_SUCCESS);
        std::vector<std::pair<u32, u16>> seen;
        for (const auto &w : qsm().Writes())
            seen.push_back({w.first & 0xFFFF, w.second});
        EXPECT_EQ(seen, c.writes) << std::hex << c.b;
    }
}

// The firmware refusing the link-management switch: an acquire gives the
// NVM ownership back; a release gives it back too and says which step
// failed, so the NVM is not left locked.
TEST_F(PhyMemoryTest, RefusedLinkManagementSwitchLeavesNoNvmOwnershipBehind)
{
    constexpr u16 kSetPhyDebug = 0x0622;
    Open("", kOrrimo);
    ASSERT_EQ(adapter().Functions.Slot[ZEL_SLOT_ReleasePhyFlashOwnership],
              reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelUlvoReleasePhyFlashOwnership));
    firmware().SetReturnCode(kSetPhyDebug, ULVO_AQ_RC_EIO);
    std::string said = DebugOutput(0x180, [&] { EXPECT_EQ(ZelAcquirePhyFlashOwnership(handle_), 0xC86A0A02u); });
    EXPECT_NE(said.find("ERROR: Failed to turn off FW link management.\n"), std::string::npos) << said;
    EXPECT_EQ(firmware().nvm_owner(), -1);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);

    ASSERT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    EXPECT_GE(firmware().nvm_owner(), 0);
    firmware().SetReturnCode(kSetPhyDebug, ULVO_AQ_RC_EIO);
    said = DebugOutput(0x180, [&] { EXPECT_EQ(ZelReleasePhyFlashOwnership(handle_), 0xC86A0A02u); });
    EXPECT_NE(said.find("ERROR: Failed to turn on FW link management.\n"), std::string::npos) << said;
    EXPECT_EQ(firmware().nvm_owner(), -1) << "the NVM is free for the firmware and other agents";
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 0);
    ASSERT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
}

class OrrimoEepromTest : public PhyMemoryTest {
protected:
    zkt::sim::BrenmoorI2cPorts &ports() { return model().i2c_ports(); }
    // I2C mode on the given ports of the MDIO/I2C select registers.
    void I2cMode(std::initializer_list<unsigned> ports_in_i2c)
    {
        for (unsigned port : ports_in_i2c)
            model().registers().Poke(0x881C0 + 4 * port, model().registers().Peek(0x881C0 + 4 * port) | 1);
    }
};

TEST_F(OrrimoEepromTest, DetectionMovesOnToTheNextI2cPort)
{
    Open("ext-phy orrimo", kOrrimo);
    I2cMode({1, 2});
    // Port 1's retimer refuses every read: its scan fails; port 2 answers.
    ports().retimer(1).RejectReads(100000, 0xBD);
    PHY_EEPROM_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyEepromInfo(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.Detected, 1);
    EXPECT_EQ(_ZelUlvoInterfaceFromHandle(handle_)->i2c_bitbang_port, 2);
    EXPECT_EQ(adapter().PhyEepromAddress, 0xA0u);
    ExpectReleased();
    // Found once, it is not looked for again.
    const unsigned requests = ports().retimer(2).requests();
    ASSERT_EQ(_ZelUlvoOrrimoDetectI2CPhyEeprom(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ports().retimer(2).requests(), requests);
}

// A select register that cannot be read does not tell "no I2C mode": the
// search goes on past it, and when no retimer is found the read's failure
// is the answer rather than a success with nothing detected.
TEST_F(OrrimoEepromTest, AnUnreadableSelectRegisterIsNotAPortWithoutI2c)
{
    const struct {
        const char *name;
        u32 first, last; // select registers whose reads fail
        bool found;
    } cases[] = {{"every port", 0x881C0, 0x881CC, false}, {"port 1 only", 0x881C4, 0x881C4, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Open("ext-phy orrimo", kOrrimo);
        I2cMode({1, 2});
        model().injected_faults().FailRegisters(0, c.first, c.last, zkt::sim::Faults::Access::Read,
                                                zkt::sim::Faults::kEvery);
        PHY_EEPROM_INFORMATION info = {};
        const STATUS_CODE status = ZelGetPhyEepromInfo(handle_, &info);
        model().injected_faults().Clear();
        EXPECT_EQ(status == ZEL_SUCCESS, c.found);
        EXPECT_EQ(adapter().PhyEeprom.Detected, c.found ? 1 : 0);
        if (c.found) {
            EXPECT_EQ(_ZelUlvoInterfaceFromHandle(handle_)->i2c_bitbang_port, 2);
        }
        ExpectReleased();
    }
}

TEST_F(OrrimoEepromTest, NoPortInI2cModeLeavesThePortAlone)
{
    Open("ext-phy orrimo", kOrrimo);
    _ZelUlvoInterfaceFromHandle(handle_)->i2c_bitbang_port = 1;
    EXPECT_EQ(_ZelUlvoOrrimoDetectI2CPhyEeprom(handle_), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUlvoInterfaceFromHandle(handle_)->i2c_bitbang_port, 1);
    EXPECT_EQ(adapter().PhyEeprom.Detected, 0);
    ExpectReleased();
}

TEST_F(OrrimoEepromTest, ImageWrittenWithByteZeroLastAndReadBack)
{
    Open("ext-phy orrimo", kOrrimo);
    I2cMode({0});
    zkt::sim::RetimerI2cSlave &retimer = ports().retimer(0);
    const std::vector<u8> image = RandomBytes(300, 11);
    ASSERT_EQ(ZelWritePhyEepromImage(handle_, image.data(), (u32)image.size(), 0, nullptr), ZEL_SUCCESS);
    ExpectReleased();
    const auto &bytes = retimer.eeprom().writes();
    ASSERT_EQ(bytes.size(), image.size() + 1);
    EXPECT_EQ(bytes.front(), (std::pair<u16, u8>{0, 0}));
    EXPECT_EQ(bytes.back(), (std::pair<u16, u8>{0, image[0]}));
    for (size_t i = 1; i < image.size(); i++)
        EXPECT_EQ(retimer.eeprom().bytes()[i], image[i]);
    // The host-writing flag went up and down, the image mark and the reload
    // followed.
    std::vector<std::pair<u16, u16>> marks;
    for (const auto &w : retimer.writes()) {
        if (w.first == 0x11 || w.first == 0x14 || w.first == 0x0D)
            marks.push_back(w);
    }
    EXPECT_EQ(marks, (std::vector<std::pair<u16, u16>>{{0x11, 1}, {0x11, 0}, {0x14, 0xD232}, {0x0D, 0xDEAD}}));
    EXPECT_EQ(retimer.eeprom().reloads(), 1u);

    const std::string written = scratch_.file("retimer.bin"), read = scratch_.file("retimer-read.bin");
    WriteFile(written, image);
    std::vector<u8> back(image.size());
    ASSERT_EQ(_ZelUlvoOrrimoReadPhyEepromImage(handle_, back.data(), (u32)back.size(), nullptr), ZEL_SUCCESS);
    WriteFile(read, back);
    EXPECT_EQ(Cmp(written, read), 0);
    ExpectReleased();

    // The byte index is 16 bits: larger images are refused untouched.
    std::vector<u8> big(0x10001);
    const unsigned requests = retimer.requests();
    EXPECT_EQ(_ZelUlvoOrrimoWritePhyEepromImage(handle_, big.data(), 0x10001, nullptr), 1u);
    EXPECT_EQ(_ZelUlvoOrrimoReadPhyEepromImage(handle_, big.data(), 0x10001, nullptr), 1u);
    EXPECT_EQ(retimer.requests(), requests);
}

TEST_F(OrrimoEepromTest, AFailedByteLeavesByteZeroCleared)
{
    Open("ext-phy orrimo", kOrrimo);
    I2cMode({0});
    PHY_EEPROM_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyEepromInfo(handle_, &info), ZEL_SUCCESS);
    zkt::sim::RetimerI2cSlave &retimer = ports().retimer(0);
    retimer.eeprom().bytes()[0] = 0x77;
    // The EEPROM stops finishing commands after the fifth byte.
    retimer.eeprom().SetStuckAfterWrites(5);
    const std::vector<u8> image = RandomBytes(20, 3);
    EXPECT_NE(_ZelUlvoOrrimoWritePhyEepromImage(handle_, image.data(), (u32)image.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(retimer.eeprom().bytes()[0], 0);
    // The closing steps still ran.
    EXPECT_EQ(retimer.eeprom().host_writing(), 0);
    EXPECT_EQ(retimer.eeprom().image_mark(), 0xD232);
    ExpectReleased();
}

std::vector<u32> g_percents;
void RecordPercent(u32 percent) { g_percents.push_back(percent); }

// Progress is reported for bytes written: the byte that fails is not, and
// the closing report of 100 follows all the same.
TEST_F(OrrimoEepromTest, AFailedByteIsNotReportedAsProgress)
{
    Open("ext-phy orrimo", kOrrimo);
    I2cMode({0});
    PHY_EEPROM_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyEepromInfo(handle_, &info), ZEL_SUCCESS);
    zkt::sim::RetimerI2cSlave &retimer = ports().retimer(0);
    const std::vector<u8> image = RandomBytes(300, 5);
    g_percents.clear();
    ASSERT_EQ(_ZelUlvoOrrimoWritePhyEepromImage(handle_, image.data(), (u32)image.size(), RecordPercent),
              ZEL_SUCCESS);
    EXPECT_EQ(g_percents, (std::vector<u32>{256 * 100 / 300, 100}));
    // Byte 0 cleared and bytes 1-255 written; byte 256 is never finished.
    retimer.eeprom().SetStuckAfterWrites((u32)retimer.eeprom().bytes_written() + 256);
    g_percents.clear();
    EXPECT_NE(_ZelUlvoOrrimoWritePhyEepromImage(handle_, image.data(), (u32)image.size(), RecordPercent),
              ZEL_SUCCESS);
    EXPECT_EQ(g_percents, std::vector<u32>{100});
    ExpectReleased();
}

class NeridaFlashTest : public PhyMemoryTest {
protected:
    // The PHY of this port answers at 3 (the current address, port 0's);
    // the flash sits behind the PHY at `address`.
    void OpenWithFlashAt(u8 address, const std::array<u32, 4> &by_port)
    {
        Open("ext-phy nerida\nphy-address 3", kNerida);
        model().mdio().MountNeridaFlash(address);
        for (u32 k = 0; k < 4; k++)
            adapter().PhyAddressByPort[k] = by_port[k];
        ASSERT_EQ(ZelGetPhyAddress(handle_), 3u);
    }
};

TEST_F(NeridaFlashTest, FoundOnAnotherPortAndReadThere)
{
    OpenWithFlashAt(5, {3, 5, 9, 11});
    const u32 start = ZelGetPhyAddress(handle_);
    PHY_FLASH_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyFlashInfo(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.Detected, 1);
    EXPECT_EQ(info.Size, 0x80000u);
    EXPECT_EQ(adapter().PhyEepromAddress, 5u);
    EXPECT_EQ(ZelGetPhyAddress(handle_), start);

    zkt::sim::FlashStore &store = model().mdio().nerida_flash()->store();
    const std::vector<u8> content = RandomBytes(0x80000, 5);
    store.Erase(0, content.size());
    store.Program(0, content.data(), content.size());
    std::vector<u8> image(0x80000);
    ASSERT_EQ(ZelReadPhyFlashImage(handle_, image.data(), (u32)image.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(image, content);
    u8 byte = 0;
    ASSERT_EQ(ZelReadPhyFlash8(handle_, 0x1234, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, content[0x1234]);
    EXPECT_EQ(ZelGetPhyAddress(handle_), start);
}

TEST_F(NeridaFlashTest, SearchEndsWithoutAFlashOrAtAFailure)
{
    // Every port's PHY answers without a flash: the last not-found stands.
    OpenWithFlashAt(20, {3, 3, 3, 3});
    EXPECT_EQ(_ZelUlvoDetectPhyFlash(handle_), kNotFound);
    EXPECT_EQ(adapter().PhyFlash.Detected, 0);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 3u);
    // A port with no PHY at all fails otherwise and stops the search before
    // the flash on the next port.
    OpenWithFlashAt(5, {3, 9, 5, 11});
    EXPECT_EQ(_ZelUlvoDetectPhyFlash(handle_), kTimeout);
    EXPECT_EQ(adapter().PhyFlash.Detected, 0);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 3u);
    ExpectReleased();
}

// The Nerida ownership prepares the flash behind the NVM and PHY interface
// ownerships and releases it before giving them back. A preparation that
// fails gives back what the acquire took: a caller never releases an
// ownership it was refused, so held ones would keep the firmware's link
// management off and the NVM taken.
TEST_F(NeridaFlashTest, OwnershipPreparesTheFlashAndARefusedOneGivesItBack)
{
    OpenWithFlashAt(3, {3, 5, 9, 11});
    const ADAPTER_FUNCTION_TABLE &table = adapter().Functions;
    EXPECT_EQ(table.Slot[ZEL_SLOT_AcquirePhyFlashOwnership],
              reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelUlvoNeridaAcquirePhyFlashOwnership));
    EXPECT_EQ(table.Slot[ZEL_SLOT_ReleasePhyFlashOwnership],
              reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelUlvoNeridaReleasePhyFlashOwnership));
    PHY_FLASH_INFORMATION info = {};
    ASSERT_EQ(ZelGetPhyFlashInfo(handle_, &info), ZEL_SUCCESS);
    ASSERT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyFlash.OwnershipHeld, 1);
    EXPECT_EQ(adapter().PhyInterfaceOwned, 1);
    EXPECT_GE(firmware().nvm_owner(), 0);
    ASSERT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
    ExpectReleased();
    EXPECT_EQ(firmware().nvm_owner(), -1);

    // An NVR that stays busy: the preparation fails.
    model().mdio().nerida_flash()->SetRegister(30, 0x0100, 0x0100);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string said = DebugOutput(0x180, [&] { status = ZelAcquirePhyFlashOwnership(handle_); });
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_NE(said.find("Can't prepare PHY flash.\n"), std::string::npos) << said;
    ExpectReleased();
    EXPECT_EQ(firmware().nvm_owner(), -1);
    // A failed write at the flash's address says so.
    const std::string written = DebugOutput(0x180, [&] { status = _ZelUlvoWritePhyFlash8(handle_, 0, 9); });
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_NE(written.find("Can't write PHY flash image.\n"), std::string::npos) << written;
    EXPECT_EQ(ZelGetPhyAddress(handle_), 3u) << "the address restored";
}

} // namespace
} // namespace zkt::test
