// The fault matrix of the gigabit family's diagnostics on the built-in host:
// the ZV15 (01:00.0), the JQ80 fibre port (02:00.0), the JQ40 copper port
// (02:00.1) and the chipset LAN (0001:00:19.0), one MAC-type group each.
// Each row is a test of the family's table run through the library's public
// entry (DorvPerformDiagnosticTest with the table's id, which calls the Dorv*
// entry the id names) with the fault it exists to find, armed by setting
// lines on the function of a topology that starts from the built-in machine.
// On the healthy port the test passes, having judged at least one item (a
// register checked, a checksum, a FIFO pattern through a buffer of some
// size, an interrupt cause read back, a looped frame compared, a link seen,
// a flash identified, a cable pair measured, the network test's frames
// echoed by a responder station on the cable); with the fault armed it fails
// with the code of its failure. The tool's battery over the same faults is
// tests/tool/tool_gigabit_fault_matrix_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <regex>
#include <string>

#include "dorv.h"
#include "dorv_cable.h"
#include "dorv_register_tests.h"
#include "dorv_responder.h"
#include "dorv_test_support.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "kzq6x_port_support.h"
#include "matrix_coverage_support.h"
#include "network_matrix_support.h"
#include "zel_adapter.h"
#include "sim/core/topology.h"
#include "tests/support/nvm_images.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace gigabit_library_matrix {

// The port the tool opens them with (its init flags).
constexpr u32 kToolInitFlags = 0xFF000020u;

struct Port {
    const char *location; // on the built-in host
    u8 bus, device, function, segment;
};
constexpr Port kZv15 = {"01:00.0", 1, 0, 0, 0};
constexpr Port kJq80 = {"02:00.0", 2, 0, 0, 0};
constexpr Port kJq40 = {"02:00.1", 2, 0, 1, 0};
constexpr Port kChipset = {"0001:00:19.0", 0, 0x19, 0, 1};

// What a healthy run leaves to show it judged something.
struct Seen {
    const _ADAPTER_NODE *node;
    std::string log; // the library's debug text of the run
};

struct MatrixRow {
    const char *name;
    Port port;
    u32 id; // the table's test id
    const char *finds;
    const char *healthy; // setting lines a healthy port needs ("{dir}" the scratch folder)
    const char *fault;   // setting lines that arm the fault
    STATUS_CODE code;    // the failure's status
    std::function<bool(const Seen &)> judged;
    std::function<bool(const Seen &)> failed_as = {}; // how the faulted run went, where the code alone does not say
};

std::function<bool(const Seen &)> Logged(const char *pattern)
{
    return [pattern](const Seen &seen) { return std::regex_search(seen.log, std::regex(pattern)); };
}
bool FramesCompared(const Seen &seen)
{
    return seen.node->DiagsStats.VerificationSuccess > 0 && seen.node->DiagsStats.VerificationErrors == 0;
}
// The pattern test went through a buffer of some size: a size of 0 writes
// no dword and judges nothing.
bool FifoPatterned(const Seen &seen)
{
    return ZelGetFifoSize(seen.node->AdapterHandle) >= 4 &&
           std::regex_search(seen.log, std::regex("Running pattern test with pattern"));
}

// The flash the open identified has a size (the test judges it by that).
bool FlashIdentified(const Seen &seen)
{
    alignas(8) u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    const auto *information = reinterpret_cast<const ZEL_FLASH_INFORMATION *>(block);
    return ZelGetFlashInfoStructure(seen.node->AdapterHandle, block) == ZEL_SUCCESS && information->FlashSize != 0;
}

// The flash programming mode the security test passes: 0, a secured flash.
bool FlashSecured(const Seen &seen)
{
    return ZelGetFlashProgrammingMode(seen.node->AdapterHandle) == 0 &&
           std::regex_search(seen.log, std::regex("Running FLASH security Test"));
}

constexpr const char *kNone = "";
constexpr const char *kPlug = "  setting cable loopback\n";
constexpr const char *kFramesLost = "  setting drop-every 1\n";
constexpr const char *kStuckAtReset = "  setting register-stuck-bit 0x0038:8:0\n";
// The NVM images of WriteNvmImages. The chipset LAN's open sets the checksum
// fix-up bit of an NVM without it and writes the checksum anew: a blank NVM
// with that bit set keeps its wrong checksum.
constexpr const char *kBlankEeprom = "  setting eeprom-image {dir}/blank.eeprom\n";
constexpr const char *kFixedUpBlankEeprom = "  setting eeprom-image {dir}/fixed-up-blank.eeprom\n";
constexpr const char *kUnsignedEeprom = "  setting eeprom-image {dir}/unsigned.eeprom\n";
constexpr const char *kBadChecksumEeprom = "  setting eeprom-image {dir}/bad-checksum.eeprom\n";
constexpr const char *kCausesIgnored = "  setting ics-ignores 0xFFFFFFFF\n";
constexpr const char *kCablePulled = "  setting fault-link 0:0:3600000\n";
constexpr const char *kOpenPair = "  setting tdr-pairs open@10,good,good,good\n";
constexpr const char *kStuckCell = "  setting fifo-stuck-bit 0:0:1\n";
constexpr const char *kNoFlashAnswer = "  setting mac-flash-jedec none\n";

// The wake-up status showing a directed match for every frame (its bit 2
// stuck at 1): the broadcast magic packet's phase sees an event it cannot
// cause.
constexpr const char *kWakeUpDirectedStuck = "  setting register-stuck-bit 0x5810:2:1\n";
// A secured flash is the healthy state the NVM security test asks for; the
// built-in JQ40's flash is not secured unless set so.
constexpr const char *kFlashSecured = "  setting jq-flash-secured yes\n";
constexpr const char *kFlashUnsecured = "  setting jq-flash-secured no\n";

constexpr const char *kResetChecked = "Checking register set after reset for expected values";
constexpr const char *kChecksum = "EEPROM Checksum check passed";
constexpr const char *kCauseRead = "Read ICR: [1-9a-f]";
constexpr const char *kLinkSeen = "link: TRUE";
// Each phase's verdict, the plain packet's last (it runs only after both
// magic packets passed).
constexpr const char *kWokenEachPhase = "Filter check for BC / MC passed!";
constexpr STATUS_CODE kWakeUpFailed = 0xC86B8020u;

#define LOOPBACK_ROWS(port_name, port)                                                                                \
    {port_name "_MacLoopback", port, 5, "looped frames lost", kNone, kFramesLost, DORV_PACKET_NOT_RECEIVED,           \
     FramesCompared},                                                                                                  \
    {port_name "_PhyLoopback", port, 6, "looped frames lost", kNone, kFramesLost, DORV_PACKET_NOT_RECEIVED,           \
     FramesCompared},                                                                                                  \
    {port_name "_Loopback", port, 17, "looped frames lost", kNone, kFramesLost, DORV_PACKET_NOT_RECEIVED,             \
     FramesCompared},                                                                                                  \
    {port_name "_ExtendedLoopback", port, 18, "looped frames lost", kNone, kFramesLost, DORV_PACKET_NOT_RECEIVED,     \
     FramesCompared}
#define NETWORK_ROWS(port_name, port)                                                                                 \
    {port_name "_NetworkNoResponder", port, 12, "no responder answering on the cable", kMatrixResponder,              \
     kMatrixResponderSilent, DORV_RESPONDER_NOT_FOUND, MatrixEchoesJudged<Seen>, MatrixThreeSearches<Seen>},          \
    {port_name "_NetworkEchoesLost", port, 12, "every 100th echo lost on the way back", kMatrixResponder,             \
     kMatrixEchoesDropped, DORV_PACKET_NOT_RECEIVED, MatrixEchoesJudged<Seen>}
#define COMMON_ROWS(port_name, port)                                                                                  \
    {port_name "_Interrupt", port, 4, "an interrupt cause that cannot be raised", kNone, kCausesIgnored,              \
     DORV_INTERRUPT_TEST_FAILED, Logged(kCauseRead)},                                                                  \
    {port_name "_Link", port, 11, "no link (the cable pulled)", kNone, kCablePulled, DORV_LINK_TEST_FAILED,           \
     Logged(kLinkSeen)},                                                                                               \
    NETWORK_ROWS(port_name, port),                                                                                     \
    LOOPBACK_ROWS(port_name, port)
// The MACs from type 64 on (the JQ80 and the JQ40).
#define WAKE_UP_ROW(port_name, port)                                                                                  \
    {port_name "_WakeUpFilters", port, 46, "a wake-up event the packet cannot cause", kNone, kWakeUpDirectedStuck,    \
     kWakeUpFailed, Logged(kWokenEachPhase)}
#define EXTERNAL_ROW(port_name, port)                                                                                 \
    {port_name "_ExternalLoopback", port, 8, "frames lost through the loopback plug", kPlug, kFramesLost,             \
     DORV_PACKET_NOT_RECEIVED, FramesCompared}
// The JQ80's and the JQ40's NVM: a checksum that does not hold (a signed
// image off by one in its checksum word) fails the test, and one whose
// checksums hold but that carries no signature is unconfigured.
#define EEPROM_ROWS(port_name, port)                                                                                  \
    {port_name "_EepromChecksum", port, 1, "a signed NVM whose checksum is off by one", kNone, kBadChecksumEeprom,    \
     DORV_EEPROM_TEST_FAILED, Logged(kChecksum)},                                                                      \
    {port_name "_EepromUnsigned", port, 1, "an NVM whose checksums hold but without signature", kNone,                \
     kUnsignedEeprom, DORV_EEPROM_UNCONFIGURED, Logged(kChecksum)}
#define FIFO_ROW(port_name, port)                                                                                     \
    {port_name "_Fifo", port, 2, "a packet-buffer cell stuck at 1", kNone, kStuckCell, DORV_FIFO_TEST_FAILED,         \
     FifoPatterned}
#define TDR_ROW(port_name, port)                                                                                      \
    {port_name "_Tdr", port, 13, "an open pair in the cable", kNone, kOpenPair, DORV_CABLE_DIAGNOSTIC_FAILURE,        \
     Logged("[Cc]able|TDR")}

const MatrixRow kRows[] = {
    {"ZV15_Register", kZv15, 3, "a register bit stuck away from its reset value", kNone, kStuckAtReset,
     DORV_REGISTER_TEST_FAILED, Logged(kResetChecked)},
    {"ZV15_Eeprom", kZv15, 1, "an EEPROM whose checksum does not hold", kNone, kBlankEeprom, DORV_EEPROM_TEST_FAILED,
     Logged(kChecksum)},
    {"ZV15_Flash", kZv15, 63, "a flash window whose chip answers no identification", kNone, kNoFlashAnswer,
     DORV_FLASH_TEST_FAILED, FlashIdentified},
    FIFO_ROW("ZV15", kZv15),
    COMMON_ROWS("ZV15", kZv15),
    EXTERNAL_ROW("ZV15", kZv15),

    {"JQ80_Register", kJq80, 3, "a register bit stuck away from its reset value", kNone, kStuckAtReset,
     DORV_REGISTER_TEST_FAILED, Logged(kResetChecked)},
    EEPROM_ROWS("JQ80", kJq80),
    COMMON_ROWS("JQ80", kJq80),
    WAKE_UP_ROW("JQ80", kJq80),

    {"JQ40_Register", kJq40, 3, "a register bit stuck away from its reset value", kNone, kStuckAtReset,
     DORV_REGISTER_TEST_FAILED, Logged(kResetChecked)},
    EEPROM_ROWS("JQ40", kJq40),
    {"JQ40_Flash", kJq40, 63, "a flash window whose chip answers no identification", kNone, kNoFlashAnswer,
     DORV_FLASH_TEST_FAILED, FlashIdentified},
    FIFO_ROW("JQ40", kJq40),
    COMMON_ROWS("JQ40", kJq40),
    WAKE_UP_ROW("JQ40", kJq40),
    {"JQ40_NvmSecurity", kJq40, 55, "a flash that is not secured (valid firmware, programming mode 1)", kFlashSecured,
     kFlashUnsecured, DORV_FLASH_SECURITY_FAILED, FlashSecured},
    EXTERNAL_ROW("JQ40", kJq40),
    TDR_ROW("JQ40", kJq40),

    {"Chipset_Register", kChipset, 3, "a register bit stuck at 1", kNone, "  setting register-stuck-bit 0x2808:3:1\n",
     DORV_REGISTER_TEST_FAILED, Logged("Testing register 0000")},
    {"Chipset_Eeprom", kChipset, 1, "an NVM whose checksum does not hold", kNone, kFixedUpBlankEeprom,
     DORV_EEPROM_TEST_FAILED, Logged(kChecksum)},
    FIFO_ROW("Chipset", kChipset),
    COMMON_ROWS("Chipset", kChipset),
    EXTERNAL_ROW("Chipset", kChipset),
    TDR_ROW("Chipset", kChipset),
};

#undef LOOPBACK_ROWS
#undef NETWORK_ROWS
#undef COMMON_ROWS
#undef WAKE_UP_ROW
#undef EXTERNAL_ROW
#undef EEPROM_ROWS
#undef FIFO_ROW
#undef TDR_ROW

void PrintTo(const MatrixRow &row, std::ostream *out)
{
    *out << row.name;
}

class GigabitFaultMatrix : public SimulatedHostFixture, public ::testing::WithParamInterface<MatrixRow> {
protected:
    // Runs the row's test once on a fresh built-in host with the lines on
    // its function: the status and what it judged.
    STATUS_CODE Run(const MatrixRow &row, std::string lines, Seen *seen)
    {
        const std::string dir = scratch_.path().string();
        WriteNvmImages(dir);
        for (size_t at = lines.find("{dir}"); at != std::string::npos; at = lines.find("{dir}"))
            lines.replace(at, 5, dir);
        StartHost(std::string("machine default\nfunction ") + row.port.location + "\n" + lines);
        _ADAPTER_NODE *node = OpenNode(Location(row.port.bus, row.port.device, row.port.function, row.port.segment),
                                       kToolInitFlags);
        ZelEnableDebugPrint(0x9FF000);
        const size_t mark = DebugText().size();
        // The external loopback's packets per speed (the library's eleven
        // counts): 1000 Mb/s.
        u32 counts[11] = {};
        counts[2] = 50;
        const STATUS_CODE status =
            DorvPerformDiagnosticTest(node, nullptr, 0, row.id, nullptr, row.id == 8 ? counts : nullptr, nullptr);
        *seen = {node, DebugText().substr(mark)};
        return status;
    }
};

TEST_P(GigabitFaultMatrix, PassesHealthyAndFailsItsFault)
{
    const MatrixRow &row = GetParam();
    SCOPED_TRACE(std::string(DorvGetTestNameString(row.id)) + ": " + row.finds);
    Seen seen;
    ASSERT_EQ(Run(row, row.healthy, &seen), ZEL_SUCCESS) << seen.log.substr(seen.log.size() > 3000 ? seen.log.size() - 3000 : 0);
    EXPECT_TRUE(row.judged(seen)) << "the pass judged nothing";
    TearDown();
    EXPECT_EQ(Run(row, std::string(row.healthy) + row.fault, &seen), row.code);
    if (row.failed_as) {
        EXPECT_TRUE(row.failed_as(seen)) << seen.log.substr(seen.log.size() > 3000 ? seen.log.size() - 3000 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, GigabitFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<MatrixRow> &info) { return std::string(info.param.name); });

// A packet buffer whose size registers read 0 (the JQ40's 0x2404 and 0x3404
// cleared) has no dword to pattern: the FIFO test answers that it was not
// run instead of a pass that wrote nothing.
class GigabitFifoOfNoSize : public SimulatedHostFixture {};
TEST_F(GigabitFifoOfNoSize, AnswersNotRunInsteadOfAPass)
{
    StartHost("machine default\n");
    _ADAPTER_NODE *node = OpenNode(Location(kJq40.bus, kJq40.device, kJq40.function), kToolInitFlags);
    ASSERT_GT(ZelGetFifoSize(node->AdapterHandle), 0u);
    ZelWriteMacRegister32(node->AdapterHandle, 0x2404, 0);
    ZelWriteMacRegister32(node->AdapterHandle, 0x3404, 0);
    ASSERT_EQ(ZelGetFifoSize(node->AdapterHandle), 0u);
    // The table's FIFO operation itself (the entry resets the port first,
    // which gives the registers their sizes back).
    ASSERT_NE(node->TestTable.TestFifo, nullptr);
    EXPECT_EQ(node->TestTable.TestFifo(node, nullptr), DORV_TEST_NOT_SUPPORTED);
}

// A size register that could not be read made the JQ40 buffer smaller (its
// part counted as 0), and the FIFO test patterned what was left and passed.
// The buffer then has no size: the test says it was not run.
TEST_F(GigabitFifoOfNoSize, ASizeRegisterThatCannotBeReadIsNoPass)
{
    StartHost("machine default\n");
    _ADAPTER_NODE *node = OpenNode(Location(kJq40.bus, kJq40.device, kJq40.function), kToolInitFlags);
    ASSERT_NE(node->TestTable.TestFifo, nullptr);
    for (const u32 reg : {0x2404u, 0x3404u}) {
        SCOPED_TRACE(reg);
        auto &faults = zkt::sim::Current()->Function(kJq40.location)->model()->injected_faults();
        faults.FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, 1);
        EXPECT_EQ(node->TestTable.TestFifo(node, nullptr), DORV_TEST_NOT_SUPPORTED);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, reg), 0u) << "the fault was not reached";
        faults.Clear();
    }
    EXPECT_EQ(node->TestTable.TestFifo(node, nullptr), ZEL_SUCCESS);
}

// The ZV16's packet buffer in the model is its 64 KiB receive region (the
// transmit halves of its size registers read 0), and the FIFO test walks all
// of it: a cell stuck at 1 in its last dword fails the test, which the same
// port passes without it.
TEST_F(GigabitFifoOfNoSize, Zv16BufferIsWalkedToItsLastDword)
{
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck);
        StartHost(zkt::test::Jq40PortAs("0x12e0", stuck ? "  setting fifo-stuck-bit 16383:31:1\n" : ""));
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), kToolInitFlags);
        ASSERT_EQ(ZelGetMacType(node->AdapterHandle) & 0xFFFF, 62u);
        ASSERT_EQ(ZelGetFifoSize(node->AdapterHandle), 16384u * 4);
        ASSERT_NE(node->TestTable.TestFifo, nullptr);
        EXPECT_EQ(node->TestTable.TestFifo(node, nullptr), stuck ? DORV_FIFO_TEST_FAILED : ZEL_SUCCESS);
        TearDown();
    }
}

} // namespace gigabit_library_matrix

std::vector<MatrixRowRun> GigabitLibraryMatrixRuns()
{
    std::vector<MatrixRowRun> runs;
    for (const gigabit_library_matrix::MatrixRow &row : gigabit_library_matrix::kRows)
        runs.push_back({row.port.location, row.id, row.code});
    return runs;
}

} // namespace zkt::test
