// The 40-gigabit family's device tests on simulated 40-gigabit functions:
// EEPROM, register, NVM security, shadow-RAM and FIFO tests through the
// dispatcher, the shadow-RAM commit that does not move, the register test
// through the admin queue with a stuck bit, the PHY matrices, the FIFO
// backpressure that never comes, the admin-queue loopback and the NVM
// auto-load.
#include <gtest/gtest.h>

#include "../zel/module5/nvm_mac_layout.h"
#include "dorv_register_tests.h"
#include "sim/core/faults.h"
#include "ulvo_port_support.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

// How a port is opened: as the diagnostics tool opens it (traffic, the
// shadow RAM and the flash, the base driver stopped: the PF's own admin
// queue), and the same with the base driver left running, where the
// module's commands go out on the tools queue.
struct PortOpen {
    const char *name;
    u32 flags;
};
void PrintTo(const PortOpen &open, std::ostream *out) { *out << open.name; }

class UlvoDeviceTest : public UlvoPortFixture, public ::testing::WithParamInterface<PortOpen> {
protected:
    _ADAPTER_NODE *Open(u16 device, const std::string &settings = "")
    {
        return OpenPort(device, settings, GetParam().flags);
    }
    static u32 Run(_ADAPTER_NODE *node, u32 id)
    {
        _DORV_EVENT stop = 0;
        return DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr);
    }
    static u32 Register(_ADAPTER_NODE *node, u32 reg)
    {
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(node->AdapterHandle, reg, &value), ZEL_SUCCESS);
        return value;
    }
    static constexpr u16 kQsmA = 0x4E11, kQsmB = 0x4E33, kBaseTA = 0x4E0E;
    // The NVM's tables that give the PF's physical port (the FIFO test reads
    // it), with the checksum made good again.
    static void LayOutPfPorts()
    {
        std::vector<u16> &words = Model().firmware().nvm.words;
        MacLayout(words, 0x2011, 0x2001);
        zkt::sim::BrenmoorNvm::FixChecksum(words, Model().sr_words());
    }
    // A core-reset auto-load module of the given records, laid out in free
    // words of the generated image, with the checksum made good again.
    static void LayOutCoreResetModule(const std::vector<u16> &records)
    {
        constexpr u16 kStart = 0x620;
        std::vector<u16> &words = Model().firmware().nvm.words;
        words[0x3C] = kStart;
        words[kStart] = (u16)(records.size() + 1);
        std::copy(records.begin(), records.end(), words.begin() + kStart + 1);
        zkt::sim::BrenmoorNvm::FixChecksum(words, Model().sr_words());
    }
};

TEST_P(UlvoDeviceTest, DeviceTestsPassThroughTheDispatcher)
{
    const struct {
        const char *name;
        u16 device;
        const char *settings;
        std::vector<u32> ids;
    } rows[] = {
        {"plain port", kPlainDevice, "", {DORV_TEST_EEPROM, DORV_TEST_REGISTER, 55, 49}},
        {"BASE-T A: PHY matrix A", kBaseTA, "ext-phy baset1", {DORV_TEST_REGISTER}},
        {"QSM A: matrix B and the FIFO", kQsmA, "ext-phy qsm", {DORV_TEST_REGISTER, 2}},
        {"QSM B", kQsmB, "ext-phy qsm", {2}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = Open(row.device, row.settings);
        LayOutPfPorts();
        const std::vector<u32> listed = Supported(node);
        for (u32 id : row.ids) {
            EXPECT_TRUE(Lists(listed, id)) << id;
            EXPECT_EQ(Run(node, id), ZEL_SUCCESS) << id;
        }
        TearDown();
    }
}

TEST_P(UlvoDeviceTest, ShadowRamCommitThatDoesNotMoveTheBank)
{
    _ADAPTER_NODE *node = Open(kPlainDevice, "shadow-ram-commit no");
    ZelEnableDebugPrint(0x900000);
    EXPECT_EQ(_DorvUlvoTestShadowRam(node), DORV_FLASH_TEST_FAILED);
    EXPECT_NE(DebugText().find("Shadow RAM test failed: ShadowRAM commit failed!"), std::string::npos);
    // Both commits move it: the bank comes back where it was.
    EXPECT_EQ(Model().firmware().flash_bank, 0u);
    EXPECT_EQ(_DorvUlvoTestShadowRam(nullptr), ZEL_INVALID_PARAMETER);
}

// Firmware that reports its flash missing or invalid fails the test before
// any commit (a commit then proves nothing about the flash).
TEST_P(UlvoDeviceTest, ShadowRamWithInvalidFlashFailsWithoutACommit)
{
    _ADAPTER_NODE *node = Open(kPlainDevice);
    zkt::test::FunctionsOf(node)->Slot[ZEL_SLOT_GetFirmwareStatus] =
        reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE, u32 *status) -> STATUS_CODE {
            *status = 1;
            return ZEL_SUCCESS;
        });
    Model().firmware().flash_bank = 1;
    ZelEnableDebugPrint(0x900000);
    EXPECT_EQ(_DorvUlvoTestShadowRam(node), DORV_FLASH_TEST_FAILED);
    EXPECT_NE(DebugText().find("Shadow RAM test failed: Flash not present or not valid!"), std::string::npos);
    EXPECT_EQ(Model().firmware().flash_bank, 1u) << "no commit";
}

TEST_P(UlvoDeviceTest, ShadowRamBankMovesTwice)
{
    _ADAPTER_NODE *node = Open(kPlainDevice);
    EXPECT_EQ(_DorvUlvoTestShadowRam(node), ZEL_SUCCESS);
    EXPECT_EQ(Model().firmware().flash_bank, 0u) << "two commits";
    // A bank left on the other side by an earlier commit passes too.
    Model().firmware().flash_bank = 1;
    EXPECT_EQ(_DorvUlvoTestShadowRam(node), ZEL_SUCCESS);
    EXPECT_EQ(Model().firmware().flash_bank, 1u);
}

TEST_P(UlvoDeviceTest, RegisterTestThroughTheAdminQueue)
{
    // A stuck bit in the block the admin queue reaches fails the test; the
    // register gets back its earlier value through the BAR.
    _ADAPTER_NODE *node = Open(kPlainDevice, "stuck-bit 0x38080:3");
    ASSERT_EQ(ZelWriteMacRegister32(node->AdapterHandle, 0x38080, 0x123), ZEL_SUCCESS);
    EXPECT_EQ(_DorvUlvoTestAdapterRegistersAq(node), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(Register(node, 0x38080), 0x123u);
    ZelEnableDebugPrint(0x900000);
    EXPECT_EQ(Run(node, DORV_TEST_REGISTER), DORV_REGISTER_TEST_FAILED);
    EXPECT_NE(DebugText().find("Registers test via AQ failed."), std::string::npos);
    TearDown();

    // The other registers of the block pass and keep their values.
    node = Open(kPlainDevice);
    ASSERT_EQ(ZelWriteMacRegister32(node->AdapterHandle, 0x38100, 0x456), ZEL_SUCCESS);
    EXPECT_EQ(_DorvUlvoTestAdapterRegistersAq(node), ZEL_SUCCESS);
    EXPECT_EQ(Register(node, 0x38100), 0x456u);
    TearDown();

    // A register only the BAR diagnostic covers: its failure fails the test
    // (a stuck bit is no pass because no other road reaches the register),
    // and the last register tested is not claimed.
    node = Open(kPlainDevice, "stuck-bit 0x35000:0");
    ZelEnableDebugPrint(0x800000);
    u32 last = 0;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvUlvoTestAdapterRegisters(node, &last, &stop), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(last, 0u);
    EXPECT_NE(DebugText().find("Registers test via mapped BAR failed."), std::string::npos);
    TearDown();

    // Without the stuck bit every road passes.
    node = Open(kPlainDevice);
    EXPECT_EQ(_DorvUlvoTestAdapterRegisters(node, &last, &stop), ZEL_SUCCESS);
    EXPECT_EQ(last, 0xFFFFFFFFu);
}

// The debug commands reach the function's own copy of each register, 4
// bytes a PF past the listed address; that copy is the one the test must
// give back its value. The list's address, another function's copy, is left
// as it was.
TEST_P(UlvoDeviceTest, AdminQueueRegisterTestPutsBackTheFunctionsOwnCopy)
{
    for (const u32 pf : {0u, 1u, 3u}) {
        SCOPED_TRACE(pf);
        _ADAPTER_NODE *node = Open(kPlainDevice, "pf " + std::to_string(pf));
        for (u32 k = 0; k < 3; k++) {
            const u32 listed = 0x38000 + 0x80 * k;
            ASSERT_EQ(ZelWriteMacRegister32(node->AdapterHandle, listed, 0x123), ZEL_SUCCESS);
            if (pf != 0) {
                ASSERT_EQ(ZelWriteMacRegister32(node->AdapterHandle, listed + 4 * pf, 0x456), ZEL_SUCCESS);
            }
        }
        EXPECT_EQ(_DorvUlvoTestAdapterRegistersAq(node), ZEL_SUCCESS);
        for (u32 k = 0; k < 3; k++) {
            const u32 listed = 0x38000 + 0x80 * k;
            EXPECT_EQ(Register(node, listed + 4 * pf), pf == 0 ? 0x123u : 0x456u) << std::hex << listed;
            EXPECT_EQ(Register(node, listed), 0x123u) << std::hex << listed;
        }
        TearDown();
    }
}

// A register whose value cannot be read before the admin-queue patterns
// cannot be put back: the test fails on it and leaves it as it was, rather
// than pass and write 0 over it.
TEST_P(UlvoDeviceTest, AdminQueueRegisterThatCannotBeSavedFailsAndIsLeftAlone)
{
    _ADAPTER_NODE *node = Open(kPlainDevice);
    constexpr u32 kFirst = 0x38000; // the first register of the block the admin queue reaches
    ASSERT_EQ(ZelWriteMacRegister32(node->AdapterHandle, kFirst, 0x123), ZEL_SUCCESS);
    Model().injected_faults().FailRegisters(0, kFirst, kFirst, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(_DorvUlvoTestAdapterRegistersAq(node), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, kFirst), 0u) << "the fault was reached";
    EXPECT_EQ(Register(node, kFirst), 0x123u);
}

// A register whose saved value cannot be written back after the patterns
// is left holding the last of them: the test fails on it instead of
// passing over a register it changed.
TEST_P(UlvoDeviceTest, AdminQueueRegisterThatCannotBePutBackFails)
{
    _ADAPTER_NODE *node = Open(kPlainDevice);
    constexpr u32 kFirst = 0x38000;
    ASSERT_EQ(ZelWriteMacRegister32(node->AdapterHandle, kFirst, 0x123), ZEL_SUCCESS);
    Model().injected_faults().FailRegisters(0, kFirst, kFirst, zkt::sim::Faults::Access::Write, 1);
    ZelEnableDebugPrint(0x900000);
    EXPECT_EQ(_DorvUlvoTestAdapterRegistersAq(node), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, kFirst), 0u) << "the fault was reached";
    EXPECT_NE(DebugText().find("Cannot restore register 0x38000 to 0x00000123"), std::string::npos) << DebugText();
}

TEST_P(UlvoDeviceTest, PhyMatrices)
{
    const struct {
        const char *name;
        u16 device;
        const char *settings;
        STATUS_CODE result;
    } rows[] = {
        // Matrix B reads the QSM PHY's identifier 0x002B; a PHY without it fails.
        {"QSM with its identifier", kQsmA, "ext-phy qsm", ZEL_SUCCESS},
        {"QSM role, another PHY", kQsmA, "ext-phy qlln", DORV_REGISTER_TEST_FAILED},
        {"BASE-T B", 0x4E0F, "ext-phy baset1", ZEL_SUCCESS},
        {"outside both matrices: no PHY access", kPlainDevice, "ext-phy qlln", ZEL_SUCCESS},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = Open(row.device, row.settings);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(_DorvUlvoTestPhyRegisters(node, &stop), row.result);
        TearDown();
    }
}

TEST_P(UlvoDeviceTest, MatrixEntriesKeepSixteenBits)
{
    DORV_REGISTER_MATRIX_ENTRY entry = {};
    entry.DelayMicroseconds = 7;
    _DorvUlvoFillTestRegisterMatrixEntry(30, 0x0105, 0x1AAAA, 0x2FFFF, 0x35555, 1, &entry);
    EXPECT_EQ(entry.Address, 30u << 16 | 0x0105);
    EXPECT_EQ(entry.ExpectedValue, 0xAAAAu);
    EXPECT_EQ(entry.Mask, 0xFFFFu);
    EXPECT_EQ(entry.WriteValue, 0x5555u);
    EXPECT_EQ(entry.WriteFirst, 1);
    EXPECT_EQ(entry.DelayMicroseconds, 7) << "the caller's fields stay";
}

TEST_P(UlvoDeviceTest, FifoBackpressureThatNeverComes)
{
    _ADAPTER_NODE *node = Open(kQsmA, "ext-phy qsm\nfifo-backpressure no");
    LayOutPfPorts();
    ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
    LINK_SETTINGS before = {};
    before.Size = sizeof(before);
    ZelGetLinkSettings(node->AdapterHandle, &before);
    const u32 queues = ZelGetTxQueueCount(node->AdapterHandle);
    u32 descriptors = 0;
    ZelGetTxResourceAllocationAmount(node->AdapterHandle, &descriptors);
    ZelEnableDebugPrint(0x800000);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvUlvoTestFifo(node, &stop), DORV_FIFO_TEST_FAILED);
    EXPECT_NE(DebugText().find("MAC did't get backpressure signal."), std::string::npos);
    LINK_SETTINGS after = {};
    after.Size = sizeof(after);
    ZelGetLinkSettings(node->AdapterHandle, &after);
    EXPECT_EQ(after.LoopbackMode, before.LoopbackMode);
    EXPECT_EQ(after.AutoNegAdvertisedSpeedDuplex, before.AutoNegAdvertisedSpeedDuplex);
    EXPECT_EQ(ZelGetTxQueueCount(node->AdapterHandle), queues);
    u32 restored = 0;
    ZelGetTxResourceAllocationAmount(node->AdapterHandle, &restored);
    // The rings come back at their size, not at the queue count.
    EXPECT_EQ(restored, descriptors);
}

// The MAC's backpressure signal is looked for after the test arms it: what an
// earlier run saw does not count, so a port whose backpressure stopped
// coming fails even right after a run that passed.
TEST_P(UlvoDeviceTest, FifoBackpressureSeenByAnEarlierRunDoesNotCount)
{
    _ADAPTER_NODE *node = Open(kQsmA, "ext-phy qsm");
    LayOutPfPorts();
    ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvUlvoTestFifo(node, &stop), ZEL_SUCCESS);
    EXPECT_EQ(_DorvUlvoTestFifo(node, &stop), ZEL_SUCCESS) << "the same verdict on a second run";
    std::string error;
    ASSERT_TRUE(Model().Configure("fifo-backpressure", "no", &error)) << error;
    const std::string log = Logged([&] { EXPECT_EQ(_DorvUlvoTestFifo(node, &stop), DORV_FIFO_TEST_FAILED); }, 0x800000);
    EXPECT_NE(log.find("MAC did't get backpressure signal."), std::string::npos) << log;
}

// The backpressure test compares the state register after the burst with
// its value before; a read that fails answers 0, the state's usual value, so
// either read failing fails the test (saying so) rather than let the compare
// pass. The second row's fault spares the reference read.
TEST_P(UlvoDeviceTest, FifoBackpressureStateThatCannotBeRead)
{
    for (const u32 spared : {0u, 1u}) {
        SCOPED_TRACE(spared);
        _ADAPTER_NODE *node = Open(kQsmA, "ext-phy qsm");
        LayOutPfPorts();
        ASSERT_EQ(ZelStartAdapter(node->AdapterHandle), ZEL_SUCCESS);
        _DORV_EVENT stop = 0;
        Model().injected_faults().FailRegisters(0, 0x8817C, 0x8817C, zkt::sim::Faults::Access::Read, 1, spared);
        const std::string log = Logged([&] { EXPECT_EQ(_DorvUlvoTestFifo(node, &stop), DORV_FIFO_TEST_FAILED); },
                                       0x800000);
        EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, 0x8817C), 0u);
        EXPECT_NE(log.find("Can't read the backpressure state (0x8817C): "), std::string::npos) << log;
        EXPECT_EQ(log.find("FIFO test succeeded."), std::string::npos) << log;
        // Without the fault the same port passes.
        EXPECT_EQ(_DorvUlvoTestFifo(node, &stop), ZEL_SUCCESS);
        TearDown();
    }
}

TEST_P(UlvoDeviceTest, AdminQueueLoopback)
{
    const struct {
        const char *settings;
        STATUS_CODE result;
    } rows[] = {{"", ZEL_SUCCESS}, {"echo-cookie other", 0xC86A0A02u}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.settings);
        _ADAPTER_NODE *node = Open(kPlainDevice, row.settings);
        EXPECT_EQ(_DorvUlvoTestAdminQueue(node), row.result);
        // The echoes go out on the queue the open took, none on the other.
        using Firmware = zkt::sim::BrenmoorFirmware;
        const bool own = GetParam().flags & ZEL_INIT_STOP_BASE_DRIVER;
        auto echoes = [](int queue) {
            const auto &log = Model().queue(queue).log();
            return std::count_if(log.begin(), log.end(), [](const auto &entry) {
                return zkt::sim::DescGet16(entry.written, 2) == 0x0803;
            });
        };
        EXPECT_GT(echoes(own ? Firmware::kPfQueue : Firmware::kToolsQueue), 0);
        EXPECT_EQ(echoes(own ? Firmware::kToolsQueue : Firmware::kPfQueue), 0);
        // The port keeps working after the test's reset.
        EXPECT_EQ(Run(node, DORV_TEST_EEPROM), ZEL_SUCCESS);
        TearDown();
    }
    EXPECT_EQ(_DorvUlvoTestAdminQueue(nullptr), ZEL_INVALID_PARAMETER);
}

// A command the queue refuses fails the loopback test: the firmware version
// read, the first echo of a phase, and an echo refused after the phase's
// first one came back (that phase has not carried all its commands, so it
// must not pass on the earlier echo). The version read is refused every
// time: bringing the tools queue up asks for the version too.
TEST_P(UlvoDeviceTest, AdminQueueLoopbackFailsOnARefusedCommand)
{
    using Faults = zkt::sim::Faults;
    const struct {
        const char *name;
        u32 opcode, count, spared;
        const char *message;
    } rows[] = {
        {"version read", 0x0001, Faults::kEvery, 0, "ERROR: Reading FW version failed"},
        {"first echo", 0x0803, 1, 0, "ERROR: AQ Loopback phase 1 test failed"},
        {"second echo of phase 1", 0x0803, 1, 1, "ERROR: AQ Loopback phase 1 test failed"},
        {"last echo of phase 2", 0x0803, 1, 5, "ERROR: AQ Loopback phase 2 test failed"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = Open(kPlainDevice);
        ZelEnableDebugPrint(0x800000);
        Model().injected_faults().AnswerCommand("admin", row.opcode, 5, row.count, row.spared);
        EXPECT_EQ(_DorvUlvoTestAdminQueue(node), 0xC86A0A02u);
        EXPECT_NE(DebugText().find(row.message), std::string::npos) << DebugText();
        TearDown();
    }
}

TEST_P(UlvoDeviceTest, NvmAutoLoadAfterAGlobalReset)
{
    const struct {
        const char *settings;
        STATUS_CODE result;
    } rows[] = {{"", ZEL_SUCCESS}, {"autoload-differ 24", ZEL_SUCCESS}, {"autoload-differ 25", ULVO_AUTOLOAD_MISMATCH}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.settings);
        _ADAPTER_NODE *node = Open(kPlainDevice, row.settings);
        EXPECT_EQ(_DorvUlvoTestResetAndCheckNvmAutoLoad(node), row.result);
        TearDown();
    }
}

TEST_P(UlvoDeviceTest, NvmAutoLoadWalksPastAShortBlockRecord)
{
    // A module laid out here, apart from the model's own: a block record
    // whose control word is below 32 (three words, no values), then 25
    // single-register records. Taken as longer, the short record would hide
    // records and their mismatches.
    _ADAPTER_NODE *node = Open(kPlainDevice);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    constexpr u32 kFirst = 0xE5000;
    std::vector<u16> module = {0x0002, 0x00E6, 0x001F}; // type 2 at 0xE6000, no values
    for (u32 i = 0; i < 25; i++) {
        const u32 packed = (kFirst + 4 * i) << 4 | 1;
        module.insert(module.end(), {(u16)packed, (u16)(packed >> 16), (u16)(0x1000 + i), 0x00C0});
    }
    LayOutCoreResetModule(module);
    for (u32 i = 0; i < 25; i++)
        ASSERT_EQ(ZelWriteMacRegister32(handle, kFirst + 4 * i, 0xC00000u | (0x1000 + i)), ZEL_SUCCESS);
    EXPECT_EQ(_DorvUlvoVerifyNvmAutoLoad(handle, 6), ZEL_SUCCESS);
    for (u32 i = 0; i < 25; i++)
        ASSERT_EQ(ZelWriteMacRegister32(handle, kFirst + 4 * i, 0), ZEL_SUCCESS);
    EXPECT_EQ(_DorvUlvoVerifyNvmAutoLoad(handle, 6), ULVO_AUTOLOAD_MISMATCH);
}

TEST_P(UlvoDeviceTest, NvmAutoLoadArguments)
{
    _ADAPTER_NODE *node = Open(kPlainDevice);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    EXPECT_EQ(_DorvUlvoVerifyNvmAutoLoad(handle, 7), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvUlvoVerifyNvmAutoLoad(handle, 4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvUlvoTestResetAndCheckNvmAutoLoad(nullptr), ZEL_INVALID_PARAMETER);
    // Before any reset the core-reset module's register still holds another value.
    EXPECT_EQ(_DorvUlvoVerifyNvmAutoLoad(handle, 6), ZEL_SUCCESS) << "one mismatch is within the allowance";
    // A pointer word the shadow RAM does not hold: the read's status.
    u16 word = 0;
    const STATUS_CODE unreadable = ZelReadEeprom16(handle, 0xFFFF, &word);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    EXPECT_EQ(_DorvUlvoVerifyNvmAutoLoadModule(handle, 0xFFFF), unreadable);
}

// A register of the module that cannot be read verifies nothing: its read
// fails the walk whether the NVM value would have matched a 0 or would have
// been one mismatch within the allowance.
TEST_P(UlvoDeviceTest, NvmAutoLoadRegisterThatCannotBeReadFails)
{
    _ADAPTER_NODE *node = Open(kPlainDevice);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    constexpr u32 kRegister = 0xE5000;
    for (const u32 nvm : {0u, 0x00C01234u}) {
        SCOPED_TRACE(nvm);
        const u32 packed = kRegister << 4 | 1; // a single-register record
        LayOutCoreResetModule({(u16)packed, (u16)(packed >> 16), (u16)nvm, (u16)(nvm >> 16)});
        ASSERT_EQ(ZelWriteMacRegister32(handle, kRegister, nvm), ZEL_SUCCESS);
        ASSERT_EQ(_DorvUlvoVerifyNvmAutoLoad(handle, 6), ZEL_SUCCESS) << "the module verifies when read";
        Model().injected_faults().FailRegisters(0, kRegister, kRegister, zkt::sim::Faults::Access::Read, 1);
        EXPECT_NE(_DorvUlvoVerifyNvmAutoLoad(handle, 6), ZEL_SUCCESS);
        EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, kRegister), 0u) << "the fault was reached";
    }
}

// A module the shadow RAM does not hold verifies nothing: a blank pointer,
// one at its last word whose length reaches past the end, and one past the
// end each answer the failed read instead of a pass.
TEST_P(UlvoDeviceTest, NvmAutoLoadModuleOutsideTheShadowRamFails)
{
    _ADAPTER_NODE *node = Open(kPlainDevice);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    std::vector<u16> &words = Model().firmware().nvm.words;
    const u16 last = (u16)(Model().sr_words() - 1);
    for (const u16 pointer : {(u16)0xFFFF, last, (u16)(last + 1)}) {
        SCOPED_TRACE(pointer);
        words[0x3C] = pointer;
        words[last] = 8; // a length that reaches past the end
        zkt::sim::BrenmoorNvm::FixChecksum(words, Model().sr_words());
        u16 word = 0;
        ASSERT_EQ(ZelReadEeprom16(handle, 0x3C, &word), ZEL_SUCCESS);
        ASSERT_EQ(word, pointer);
        const std::string log = Logged([&] { EXPECT_NE(_DorvUlvoVerifyNvmAutoLoad(handle, 6), ZEL_SUCCESS); }, 0x900000);
        EXPECT_NE(log.find("cannot be read"), std::string::npos) << log;
    }
}

// The device tests reset the adapter: on the tools queue the reset restarts
// the admin queue, which leaves the tools queue disarmed, and every command
// after it must still reach the firmware.
INSTANTIATE_TEST_SUITE_P(Opens, UlvoDeviceTest,
                         ::testing::Values(PortOpen{"ToolOpen", 0xFF000020u},
                                           PortOpen{"BaseDriverRunning", 0xFF000020u & ~ZEL_INIT_STOP_BASE_DRIVER}),
                         [](const ::testing::TestParamInfo<PortOpen> &info) { return std::string(info.param.name); });

} // namespace
} // namespace zkt::test
