// The I2C buses of a simulated 40-gigabit port: the checksummed retimer
// access over the bit-banged lines (frames, retries, bus clears, refused
// reads, stretched clocks, the VCD trace), the command engine's word and
// byte access, the module EEPROM slots and their firmware path, and the
// side-band window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_i2c.h"
#include "os_process.h"
#include "sim/core/operation_faults.h"
#include "tests/support/program_output.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr STATUS_CODE kBusError = 0xC86A8002u, kTimeout = 0xC86A0004u, kSideBandFailed = 0xC86A4012u;

class I2cTest : public BrenmoorTest {
protected:
    void Open(const std::string &settings, u16 device)
    {
        Build(settings + "\nfirmware-version 5.0", device);
        ASSERT_EQ(Reopen(0x10000000), ZEL_SUCCESS);
        pf_queue().ClearLog();
    }
    zkt::sim::BrenmoorI2cPorts &ports() { return model().i2c_ports(); }
    zkt::sim::RetimerI2cSlave &retimer() { return ports().retimer(0); }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    // Ownership is back and, after a finished transaction, the lines are
    // the engine's (a third failed attempt ends without a stop).
    void ExpectReleased(unsigned port, bool finished = true)
    {
        EXPECT_EQ(adapter().PhyInterfaceOwned, 0);
        EXPECT_EQ(firmware().port.state.phy_debug, 0);
        if (finished) {
            EXPECT_EQ(model().registers().Peek(0x881AC + 4 * port) & 0x100u, 0u);
        }
    }
};

TEST(I2cChecksum, OnesComplementSumFoldsTheCarry)
{
    struct Case {
        u8 a, b, sum;
    };
    for (const Case &c : {Case{0xFF, 0x01, 0x01}, Case{0x80, 0x80, 0x01}, Case{0xFF, 0xFF, 0xFF},
                          Case{0x12, 0x34, 0x46}, Case{0x00, 0x00, 0x00}})
        EXPECT_EQ(_ZelUlvoI2cCsumAdd(c.a, c.b), c.sum) << std::hex << (int)c.a << " " << (int)c.b;
}

TEST_F(I2cTest, CombinedAccessReachesTheRetimerRegisters)
{
    Open("", kFirstGeneration);
    u16 value = 0;
    ASSERT_EQ(ZelReadI2CCombined(handle_, 0, &value, 0xA0), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x03E5);
    ExpectReleased(0);
    const size_t sent = retimer().received().size();
    ASSERT_EQ(ZelWriteI2CCombined(handle_, 0x0102, 0x1234, 0xA0), ZEL_SUCCESS);
    const std::vector<u8> frame(retimer().received().begin() + (long)sent, retimer().received().end());
    EXPECT_EQ(frame, (std::vector<u8>{0x02, 0x02, 0x12, 0x34, 0xB5}));
    ASSERT_EQ(retimer().writes().size(), 1u);
    EXPECT_EQ(retimer().writes()[0], (std::pair<u16, u16>{0x0102, 0x1234}));
    ExpectReleased(0);
    // The high offset bits ride in bits 1-7 of the first byte; a read of a
    // register above 0xFF finds what the write left there.
    ASSERT_EQ(ZelWriteI2CCombined(handle_, 0x7F0D, 0xDEAD, 0xA0), ZEL_SUCCESS);
    EXPECT_EQ(retimer().writes().back(), (std::pair<u16, u16>{0x7F0D, 0xDEAD}));
    ASSERT_EQ(ZelWriteI2CCombined(handle_, 0x0211, 0xBEEF, 0xA0), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadI2CCombined(handle_, 0x0211, &value, 0xA0), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xBEEF);
    // The public call refuses a missing output.
    EXPECT_EQ(ZelReadI2CCombined(handle_, 0, nullptr, 0xA0), 1u);
    // Under an ownership the caller holds, it is neither taken nor given back.
    ASSERT_EQ(ZelAcquirePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadI2CCombined(handle_, 0, &value, 0xA0), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyInterfaceOwned, 1);
    ASSERT_EQ(ZelReleasePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
}

TEST_F(I2cTest, BusFaultsAndRefusalsRetryWithBusClears)
{
    Open("", kFirstGeneration);
    // Every write answered 0xFE: three attempts with two bus clears between
    // them (each attempt and each clear makes two starts).
    retimer().SetWriteAnswer(0xFE);
    unsigned starts = ports().bus(0).starts();
    EXPECT_EQ(ZelWriteI2CCombined(handle_, 0x10, 1, 0xA0), kBusError);
    EXPECT_EQ(retimer().requests(), 3u);
    EXPECT_EQ(ports().bus(0).starts() - starts, 3u * 2 + 2u * 2);
    EXPECT_TRUE(retimer().writes().empty());
    ExpectReleased(0);
    retimer().SetWriteAnswer(0);

    struct Case {
        unsigned rejects;
        u8 checksum;
        STATUS_CODE status;
        u16 value;
        unsigned requests;
    };
    // 0xBADA with 0xBD is a refusal; with another byte it is data.
    for (const Case &c : {Case{3, 0xBD, kBusError, 0xBADA, 3}, Case{2, 0xBD, ZEL_SUCCESS, 0x03E5, 3},
                          Case{1, 0x12, ZEL_SUCCESS, 0xBADA, 1}}) {
        retimer().RejectReads(c.rejects, c.checksum);
        const unsigned before = retimer().requests();
        u16 value = 0;
        EXPECT_EQ(ZelReadI2CCombined(handle_, 0, &value, 0xA0), c.status) << c.rejects;
        EXPECT_EQ(value, c.value) << c.rejects;
        EXPECT_EQ(retimer().requests() - before, c.requests) << c.rejects;
        retimer().RejectReads(0, 0xBD);
    }

    // A slave that stretches every clock edge still answers.
    ports().bus(0).SetStretchEveryEdge(3);
    u16 value = 0;
    EXPECT_EQ(ZelReadI2CCombined(handle_, 0, &value, 0xA0), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x03E5);
    ports().bus(0).SetStretchEveryEdge(0);
    // A data line stuck low, or no device at the address: a bus error.
    ports().bus(0).SetDataStuckLow(true);
    EXPECT_EQ(ZelWriteI2CCombined(handle_, 0x10, 1, 0xA0), kBusError);
    ports().bus(0).SetDataStuckLow(false);
    EXPECT_EQ(ZelReadI2CCombined(handle_, 0, &value, 0xB0), kBusError);
    ExpectReleased(0, false);
    // The recorded bit-bang port picks the lines.
    _ZelUlvoInterfaceFromHandle(handle_)->i2c_bitbang_port = 2;
    const size_t on_port0 = retimer().received().size();
    ASSERT_EQ(ZelWriteI2CCombined(handle_, 0x20, 0x55AA, 0xA0), ZEL_SUCCESS);
    EXPECT_EQ(retimer().received().size(), on_port0);
    EXPECT_EQ(ports().retimer(2).writes().back(), (std::pair<u16, u16>{0x20, 0x55AA}));
}

TEST_F(I2cTest, TraceDecodesAsTheCombinedFrames)
{
    const std::string trace = scratch_.file("lines.vcd");
    Open("i2c-port-trace " + trace, kFirstGeneration);
    ASSERT_EQ(ZelWriteI2CCombined(handle_, 0x0102, 0x1234, 0xA0), ZEL_SUCCESS);
    const std::string decoded = scratch_.file("decoded.txt");
    ASSERT_EQ(RunWithOutputTo(decoded, "/usr/bin/sigrok-cli",
                              {"-I", "vcd", "-i", trace, "-P", "i2c:scl=scl:sda=sda:address_format=unshifted", "-A",
                               "i2c=address-write:data-write:address-read:data-read"}),
              0);
    std::ifstream in(decoded);
    std::string line, values, text;
    while (std::getline(in, line)) {
        text += line + "\n";
        // Byte lines ("Data write: 12"), not the direction lines ("Write").
        const size_t colon = line.rfind(": ");
        if (colon != std::string::npos && colon != line.find(": "))
            values += line.substr(colon + 2) + " ";
    }
    EXPECT_NE(values.find("A0 02 02 12 34 B5 A1 FF "), std::string::npos) << text;
}

TEST_F(I2cTest, CommandEngineMovesWordsAndBytes)
{
    Open("", kFirstGeneration);
    zkt::sim::SfpModule &module = ports().module(1);
    module.Poke(256 + 0x10, 0x11);
    module.Poke(256 + 0x11, 0x22);
    u16 word = 0;
    ASSERT_EQ(_ZelUlvoReadI2CWordByMdioPort(handle_, 0x10, 0xA2, 1, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x2211);
    ExpectReleased(1);
    // A byte at an odd offset keeps its even neighbour, and the other way round.
    ASSERT_EQ(_ZelUlvoWriteI2CByteByMdioPort(handle_, 0x11, 0xA2, 1, 0x99), ZEL_SUCCESS);
    EXPECT_EQ(module.Peek(256 + 0x10), 0x11);
    EXPECT_EQ(module.Peek(256 + 0x11), 0x99);
    ASSERT_EQ(_ZelUlvoWriteI2CByteByMdioPort(handle_, 0x10, 0xA2, 1, 0x77), ZEL_SUCCESS);
    EXPECT_EQ(module.Peek(256 + 0x10), 0x77);
    EXPECT_EQ(module.Peek(256 + 0x11), 0x99);
    u8 byte = 0;
    ASSERT_EQ(ZelReadI2CByteByMdioPort(handle_, 1, 0xA2, 0x11, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x99);
    ExpectReleased(1);

    // Port 4 touches no register.
    unsigned commands = 0;
    for (unsigned p = 0; p < 4; p++)
        commands += ports().engine_commands(p);
    EXPECT_EQ(_ZelUlvoReadI2CWordByMdioPort(handle_, 0, 0xA0, 4, &word), 1u);
    EXPECT_EQ(_ZelUlvoWriteI2CWordByMdioPort(handle_, 0, 0xA0, 4, 0), 1u);
    EXPECT_EQ(ZelReadI2CByteByMdioPort(handle_, 4, 0xA0, 0, &byte), 1u);
    unsigned after = 0;
    for (unsigned p = 0; p < 4; p++)
        after += ports().engine_commands(p);
    EXPECT_EQ(after, commands);

    // No device at the address: the error bit; an engine that never ends:
    // the time-out. Ownership comes back either way.
    ports().phy_id_nvm(1).SetPresent(false);
    EXPECT_EQ(_ZelUlvoReadI2CWordByMdioPort(handle_, 0, 0xA8, 1, &word), kBusError);
    EXPECT_EQ(_ZelUlvoWriteI2CWordByMdioPort(handle_, 0, 0xA8, 1, 0), kBusError);
    ExpectReleased(1);
    ports().phy_id_nvm(1).SetPresent(true);
    ports().SetEngineStuck(1, true);
    EXPECT_EQ(_ZelUlvoReadI2CWordByMdioPort(handle_, 0, 0xA8, 1, &word), kTimeout);
    ExpectReleased(1);
}

// Each register access of an engine word read in turn fails: the handing of
// the lines to the engine, the command, the completion wait and the read of
// the word back. Every one is the read's failure (a word read back through a
// failed read was once answered as read), and ownership comes back each time.
TEST_F(I2cTest, EveryFailedEngineAccessIsTheWordReadsFailure)
{
    Open("", kFirstGeneration);
    using zkt::sim::OperationFaults;
    u16 word = 0;
    OperationFaults::Count();
    ASSERT_EQ(_ZelUlvoReadI2CWordByMdioPort(handle_, 0x10, 0xA2, 1, &word), ZEL_SUCCESS);
    OperationFaults::Stop();
    const u64 accesses = OperationFaults::Counted(zkt::sim::OperationKind::RegisterRead) +
                         OperationFaults::Counted(zkt::sim::OperationKind::RegisterWrite);
    ASSERT_GE(accesses, 5u) << "parameters read and write, command, wait, word";
    const u64 operations = OperationFaults::CountedOfAll();
    for (u64 k = 1; k <= operations; k++) {
        SCOPED_TRACE(k);
        OperationFaults::FailNthOfAny(k);
        const STATUS_CODE status = _ZelUlvoReadI2CWordByMdioPort(handle_, 0x10, 0xA2, 1, &word);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_NE(status, ZEL_SUCCESS);
        ExpectReleased(1, false);
    }
}

TEST_F(I2cTest, ModuleByteSlotsUseTheEngineOrTheFirmware)
{
    // The MDIO port of the function's capabilities (1).
    Open("", kFirstGeneration);
    zkt::sim::SfpModule &module = ports().module(1);
    u8 byte = 0;
    ASSERT_EQ(ZelReadI2CEeprom8(handle_, 0, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, module.Peek(0));
    // A byte write at 0xFF carries offset 0x00 as its neighbour (the offset
    // is eight bits).
    module.Poke(256 + 0x00, 0x5A);
    ASSERT_EQ(ZelWriteI2CByte(handle_, 0xFF, 0xA2, 0x3C), ZEL_SUCCESS);
    EXPECT_EQ(module.Peek(256 + 0xFF), 0x3C);
    EXPECT_EQ(module.Peek(256 + 0x00), 0x5A);
    ASSERT_EQ(ZelReadI2CByte(handle_, 0xFF, 0xA2, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x3C);
    ExpectReleased(1);
    // A write no device takes reports the engine's error bit.
    ports().phy_id_nvm(1).SetPresent(false);
    EXPECT_EQ(ZelWriteI2CByte(handle_, 0x10, 0xA8, 1), kBusError);
    ExpectReleased(1);

    // Firmware 6.0 on the first MAC type: the firmware's PHY-register
    // commands, no engine command.
    Build("firmware-version 6.0", kFirstGeneration);
    ASSERT_EQ(Reopen(0x10000000), ZEL_SUCCESS);
    pf_queue().ClearLog();
    const unsigned commands = ports().engine_commands(1);
    ZelReadI2CByte(handle_, 0, 0xA0, &byte);
    ZelWriteI2CByte(handle_, 0x40, 0xA0, 1);
    EXPECT_EQ(ports().engine_commands(1), commands);
    std::vector<u16> opcodes;
    for (const auto &entry : pf_queue().log())
        opcodes.push_back(zkt::sim::DescGet16(entry.written, 2));
    EXPECT_NE(std::find(opcodes.begin(), opcodes.end(), 0x0629), opcodes.end());
    EXPECT_NE(std::find(opcodes.begin(), opcodes.end(), 0x0628), opcodes.end());
}

// Each failed step of the engine's byte write ends it with the step's status
// and message, writes nothing into the module, and gives the ownership back;
// on the firmware path a refused command is the admin failure.
TEST_F(I2cTest, ModuleByteWriteFailuresEndTheWriteWithTheStepsStatus)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kCommandRegister = 0x881E0 + 4 * 1;
    struct Case {
        const char *name;
        Access access;
        u32 spared; // accesses of the command register let through first
        const char *message;
    };
    // The neighbour's read takes one write and two reads (ready, result).
    const Case cases[] = {
        {"neighbour read", Access::Read, 0, "Can't read next byte from eeprom.\n"},
        {"command register read", Access::Read, 2, "Can't read from I2C register.\n"},
        {"command write", Access::Write, 1, "Can't write data to I2C eeprom at address 16.\n"},
        {"completion wait", Access::Read, 3, "Can't read data from I2C register.\n"},
        // The error bit is read after the completion: unread, the write is
        // not known to have been taken.
        {"result read", Access::Read, 4, ""},
    };
    for (const Case &c : cases) {
        Open("", kFirstGeneration);
        zkt::sim::SfpModule &module = ports().module(1);
        module.Poke(256 + 0x10, 0x44);
        model().injected_faults().FailRegisters(0, kCommandRegister, kCommandRegister, c.access, 1, c.spared);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string lines =
            DebugOutput(ZEL_DEBUG_ALL, [&] { status = ZelWriteI2CByte(handle_, 0x10, 0xA2, 0x3C); });
        EXPECT_NE(status, ZEL_SUCCESS) << c.name;
        EXPECT_NE(lines.find(c.message), std::string::npos) << c.name << lines;
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, kCommandRegister), 0u) << c.name;
        if (c.access == Access::Write || c.spared < 3) {
            EXPECT_EQ(module.Peek(256 + 0x10), 0x44) << c.name;
        }
        ExpectReleased(1);
    }

    Build("firmware-version 6.0", kFirstGeneration);
    ASSERT_EQ(Reopen(0x10000000), ZEL_SUCCESS);
    firmware().SetReturnCode(0x0628, ULVO_AQ_RC_EIO);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string lines =
        DebugOutput(ZEL_DEBUG_ALL, [&] { status = ZelWriteI2CByte(handle_, 0x40, 0xA0, 1); });
    EXPECT_EQ(status, 0xC86A2007u);
    EXPECT_NE(lines.find("ERROR: can't write PHY register via AQ command.\n"), std::string::npos) << lines;
    EXPECT_EQ(hw_->tools_aq_refcount, 0u);
}

TEST_F(I2cTest, SideBandWindow)
{
    Open("", kSecondGeneration);
    ASSERT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x1234, 5, 0xCAFEF00D), ZEL_SUCCESS);
    EXPECT_EQ(ports().side_band().at(0x50000000u | (ZelGetLanPort(handle_) & 1) << 16 | 0x1234), 0xCAFEF00Du);
    u32 value = 0;
    ASSERT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x1234, 5, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xCAFEF00Du);
    // Out-of-range destination or address: 1, nothing written.
    const size_t held = ports().side_band().size();
    EXPECT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x1234, 8, 1), 1u);
    EXPECT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x10000, 0, 1), 1u);
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x10000, 0, &value), 1u);
    EXPECT_EQ(ports().side_band().size(), held);
    // A few busy reads are waited out; 1000 are a failure, as are the error bits.
    ports().SetSideBandBusyReads(5);
    EXPECT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x20, 1, 2), ZEL_SUCCESS);
    ports().SetSideBandBusyReads(5000);
    EXPECT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x20, 1, 2), kSideBandFailed);
    ports().SetSideBandBusyReads(0);
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x20, 1, &value), ZEL_SUCCESS);
    ports().SetSideBandError(true);
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x20, 1, &value), kSideBandFailed);
    // The first MAC type has no side band.
    Open("", kFirstGeneration);
    EXPECT_NE(ZelReadSideBandOxbrRegister32(handle_, 0x20, 1, &value), ZEL_SUCCESS);
}

// The window's busy and error bits are only known from a read of its
// command register, and a command only runs once written: an access whose
// command register cannot be read or written is a failure, not a success
// with nothing done or a stale value answered.
TEST_F(I2cTest, AnUnreachableSideBandWindowFailsTheAccess)
{
    Open("", kSecondGeneration);
    ASSERT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x1234, 5, 0xCAFEF00D), ZEL_SUCCESS);
    const struct {
        const char *name;
        u32 reg;
        zkt::sim::Faults::Access access;
        bool write_fails;
    } cases[] = {{"command register unreadable", 0xBE708, zkt::sim::Faults::Access::Read, true},
                 {"command register unwritable", 0xBE708, zkt::sim::Faults::Access::Write, true},
                 {"data register unreadable", 0xBE70C, zkt::sim::Faults::Access::Read, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        model().injected_faults().FailRegisters(0, c.reg, c.reg, c.access, zkt::sim::Faults::kEvery);
        if (c.write_fails) {
            EXPECT_NE(_ZelUlvoWriteSBOxbrRegister32(handle_, 0x1234, 5, 7), ZEL_SUCCESS);
        }
        u32 value = 0;
        EXPECT_NE(_ZelUlvoReadSBOxbrRegister32(handle_, 0x1234, 5, &value), ZEL_SUCCESS);
        model().injected_faults().Clear();
    }
    EXPECT_EQ(ports().side_band().at(0x50000000u | (ZelGetLanPort(handle_) & 1) << 16 | 0x1234), 0xCAFEF00Du);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

std::vector<u32> g_progress;
void RecordProgress(u32 percent) { g_progress.push_back(percent); }

TEST_F(I2cTest, PhyIdNvmFoundOnPortOneOrThreeAndItsImages)
{
    Open("", kSecondGeneration);
    struct Case {
        bool on_port1, on_port3;
        u8 supported;
        unsigned port;
    };
    for (const Case &c : {Case{true, true, 1, 1}, Case{false, true, 1, 3}, Case{false, false, 0, 0}}) {
        ports().phy_id_nvm(1).SetPresent(c.on_port1);
        ports().phy_id_nvm(3).SetPresent(c.on_port3);
        const unsigned port1 = ports().engine_commands(1);
        EXPECT_EQ(ZelIsPhyIdNvmSupported(handle_), c.supported) << c.port;
        EXPECT_EQ(ports().engine_commands(1) - port1, 1u) << "one read on port 1 first";
        if (c.supported) {
            EXPECT_EQ(_ZelUlvoInterfaceFromHandle(handle_)->phy_id_nvm_port, c.port);
        }
    }
    // Without one, the calls are refused.
    u8 byte = 0;
    EXPECT_EQ(ZelReadPhyIdNvm8(handle_, 0, &byte), ZEL_NOT_SUPPORTED_IN_MODE);

    ports().phy_id_nvm(3).SetPresent(true);
    std::vector<u8> image(256);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = (u8)(i * 7 + 3);
    g_progress.clear();
    ASSERT_EQ(ZelWritePhyIdNvmImage(handle_, image.data(), (u32)image.size(), RecordProgress), ZEL_SUCCESS);
    EXPECT_EQ(ports().phy_id_nvm(3).bytes(), image);
    EXPECT_FALSE(g_progress.empty());
    std::vector<u8> back(256);
    ASSERT_EQ(ZelReadPhyIdNvmImage(handle_, back.data(), (u32)back.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(back, image);
    ExpectReleased(3);
    // Bytes keep their neighbours; an odd length is refused before any access.
    ASSERT_EQ(ZelWritePhyIdNvm8(handle_, 0x11, 0xEE), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadPhyIdNvm8(handle_, 0x10, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, image[0x10]);
    ASSERT_EQ(ZelReadPhyIdNvm8(handle_, 0x11, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0xEE);
    const unsigned commands = ports().engine_commands(3);
    EXPECT_EQ(ZelWritePhyIdNvmImage(handle_, image.data(), 3, nullptr), 1u);
    EXPECT_EQ(ZelReadPhyIdNvmImage(handle_, back.data(), 257, nullptr), 1u);
    EXPECT_EQ(ports().engine_commands(3) - commands, 2u) << "only the two supported queries' reads";
    ExpectReleased(3);
}

// The image operations hand the port's lines to the command engine by
// clearing one bit of its I2C parameters: a register that cannot be read is
// not written over with zeros, and the image fails without a word moved.
TEST_F(I2cTest, PhyIdNvmImageKeepsUnreadableLineParameters)
{
    Open("", kSecondGeneration);
    ports().phy_id_nvm(1).SetPresent(true);
    ports().phy_id_nvm(3).SetPresent(false);
    ASSERT_EQ(ZelIsPhyIdNvmSupported(handle_), 1);
    ASSERT_EQ(_ZelUlvoInterfaceFromHandle(handle_)->phy_id_nvm_port, 1);
    std::vector<u8> image(256, 0x5A);
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        model().registers().Poke(0x881B0, 0x12345600);
        const unsigned commands = ports().engine_commands(1);
        model().injected_faults().FailRegisters(0, 0x881B0, 0x881B0, zkt::sim::Faults::Access::Read,
                                                zkt::sim::Faults::kEvery);
        const STATUS_CODE status = write ? _ZelUlvoWritePhyIdNvmImage(handle_, image.data(), 256, nullptr)
                                         : _ZelUlvoReadPhyIdNvmImage(handle_, image.data(), 256, nullptr);
        model().injected_faults().Clear();
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_EQ(model().registers().Peek(0x881B0), 0x12345600u);
        EXPECT_EQ(ports().engine_commands(1), commands);
        ExpectReleased(1, false);
    }
}

// Progress is reported for words moved: a read that fails at the first word
// reports nothing.
TEST_F(I2cTest, PhyIdNvmWordThatFailsIsNotReportedAsProgress)
{
    Open("", kSecondGeneration);
    ports().phy_id_nvm(1).SetPresent(true);
    ASSERT_EQ(ZelIsPhyIdNvmSupported(handle_), 1);
    ports().phy_id_nvm(1).SetPresent(false);
    std::vector<u8> back(256);
    g_progress.clear();
    EXPECT_NE(_ZelUlvoReadPhyIdNvmImage(handle_, back.data(), (u32)back.size(), RecordProgress), ZEL_SUCCESS);
    EXPECT_TRUE(g_progress.empty());
    ExpectReleased(1);
}

} // namespace
} // namespace zkt::test
