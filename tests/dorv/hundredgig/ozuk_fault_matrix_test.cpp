// The fault matrix of the 100-gigabit family's diagnostics on an OKL-C port:
// each row is a test of the family's table run through the library's public
// entry with the fault it exists to find. On the healthy port it passes,
// having judged at least one item (a register written and read back, the
// NVM checksum, an interrupt seen, a looped frame compared, a link seen);
// with the fault armed by a setting it fails with the code the test answers
// for that fault. Beside the rows: a register script through the library's
// script entries, the tests the table has no slot for (not implemented) and
// the family's simulator model, on which no test passes. The tool's battery
// over the same faults is
// tests/tool/tool_fortygig_hundredgig_fault_matrix_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "dorv_packet.h"
#include "dorv_register_tests.h"
#include "dorv_traffic.h"
#include "fault_matrix_support.h"
#include "matrix_coverage_support.h"
#include "ozuk_d.h"
#include "ozuk_port_support.h"
#include "served_responder.h"
#include "sim/core/topology.h"
#include "ulvo_d.h"

namespace zkt::test {
namespace {

constexpr u32 kFlashAccess = 0x40000000u; // the NVM test asks for flash ownership
void *const kCounts = MatrixExternalCounts<&ULVO_EXTERNAL_LOOPBACK_COUNTS::Packets100G>();

bool Registers(const MatrixSeen &s)
{
    return MatrixLogged(s, "(0x00088000): OK - READ ON ENTRY");
}
bool Checksum(const MatrixSeen &s)
{
    return MatrixLogged(s, "FLASH ownership succesfully acquired");
}
bool Interrupt(const MatrixSeen &s)
{
    return MatrixLogged(s, "Enabled MSI in PCI Express");
}
bool Link(const MatrixSeen &s)
{
    return MatrixLogged(s, "link: TRUE");
}
// Both magic packets raised their wake-up event.
bool WokenTwice(const MatrixSeen &s)
{
    return MatrixLogged(s, "Filter check for MAG / MC / BC passed!") &&
           MatrixLogged(s, "Filter check for MAG / EX passed!") && MatrixLogged(s, "Filter check for BC / MC passed!");
}
constexpr STATUS_CODE kWakeUpFailed = 0xC86B8020u;
const auto kMemoryUsedUp = MatrixMemoryUsedUpAfterOpen("00:05.0");

const LibraryMatrixRow kOzukRows[] = {
    {"Register", 3, "a register bit stuck at its reset value", "", "stuck-bit 0x88000:0\n",
     DORV_REGISTER_TEST_FAILED, Registers},
    // A bit stuck at a level fails a read-only row: the port not enabled,
    // the vendor-ID mirror off by a bit.
    {"RegisterPortStatusStuckLow", 3, "the port-enabled bit stuck at 0", "", "register-stuck-bit 0xB8100:0:0\n",
     DORV_REGISTER_TEST_FAILED, Registers},
    {"RegisterVendorIdStuckHigh", 3, "a vendor-ID bit stuck at 1", "", "register-stuck-bit 0x9DEC8:15:1\n",
     DORV_REGISTER_TEST_FAILED, Registers},
    {"Eeprom", 1, "an NVM whose checksum does not hold", "", "nvm-checksum bad\n", DORV_EEPROM_TEST_FAILED,
     Checksum, nullptr, kFlashAccess},
    {"Interrupt", 4, "an interrupt that never fires", "", "interrupt-silent yes\n",
     DORV_INTERRUPT_TEST_FAILED, Interrupt},
    {"InterruptCause", 4, "a cause register a read does not clear", "",
     "interrupt-cause-read-clears no\n", DORV_INTERRUPT_TEST_FAILED, Interrupt},
    {"MacLoopbackLost", 5, "looped frames lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED, MatrixFramesCompared},
    {"MacLoopbackCrc", 5, "looped frames with a failing CRC", "", kMatrixTwoCrcBad, DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"MacLoopbackMatrixDamaged", 5, "a looped frame corrupted", "", kMatrixDamaged, DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesCompared},
    // Counted from the setting, as the gigabit ports count them: every frame
    // lost, every frame corrupted (at byte 60: the compare of a looped frame
    // starts at the payload, byte 44).
    {"MacLoopbackAllDropped", 5, "every looped frame lost", "", "drop-every 1\n", DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"MacLoopbackAllCorrupted", 5, "every looped frame corrupted", "", "corrupt-every 1:60\n",
     DORV_PACKET_FAILED_VALIDATION, MatrixFramesCompared},
    // The preconfigured loopback runs the MAC loopback the port's preferred
    // mode (1) names, with its own record.
    {"PreconfiguredLoopbackLost", 17, "looped frames lost", "", kMatrixTwoLost, DORV_PACKET_NOT_RECEIVED,
     MatrixFramesCompared},
    {"PreconfiguredLoopbackDamaged", 17, "a looped frame corrupted", "", kMatrixDamaged, DORV_PACKET_FAILED_VALIDATION,
     MatrixFramesCompared},
    {"ExternalLoopbackLost", 8, "frames lost through the loopback plug", kMatrixPlug, kMatrixTwoLost,
     OZUK_D_EXTERNAL_LOOPBACK_FAILED, MatrixFramesCompared, kCounts},
    {"ExternalLoopbackMatrixDamaged", 8, "a frame corrupted through the loopback plug", kMatrixPlug, kMatrixDamaged,
     OZUK_D_EXTERNAL_LOOPBACK_FAILED, MatrixFramesCompared, kCounts},
    {"ExternalLoopbackCrc", 8, "frames with a failing CRC through the loopback plug", kMatrixPlug, kMatrixTwoCrcBad,
     OZUK_D_EXTERNAL_LOOPBACK_FAILED, MatrixFramesCompared, kCounts},
    {"ExternalLoopbackAllDropped", 8, "every frame lost through the loopback plug", kMatrixPlug, "drop-every 1\n",
     OZUK_D_EXTERNAL_LOOPBACK_FAILED, MatrixFramesCompared, kCounts},
    {"ExternalLoopbackAllCorrupted", 8, "every frame corrupted through the loopback plug", kMatrixPlug,
     "corrupt-every 1:60\n", OZUK_D_EXTERNAL_LOOPBACK_FAILED, MatrixFramesCompared, kCounts},
    // The port's DMA memory used up once it is open: the tests that ask for
    // blocks of their own (rings, the MSI page, a frame buffer) cannot start.
    {"MacLoopbackNoMemory", 5, "no DMA memory left after the open", "", "", OZUK_D_LOOPBACK_SETUP_FAILED,
     MatrixFramesCompared, nullptr, 0, kMemoryUsedUp},
    {"ExternalLoopbackNoMemory", 8, "no DMA memory left after the open", kMatrixPlug, "",
     OZUK_D_EXTERNAL_LOOPBACK_FAILED, MatrixFramesCompared, kCounts, 0, kMemoryUsedUp},
    {"InterruptNoMemory", 4, "no DMA memory left for the MSI page", "", "", DORV_INTERRUPT_TEST_FAILED, Interrupt,
     nullptr, 0, kMemoryUsedUp},
    {"WakeUpFiltersNoMemory", 46, "no DMA memory left to send the magic packet", "", "", ZEL_RESOURCE_UNAVAILABLE,
     WokenTwice, nullptr, 0, kMemoryUsedUp},
    {"Link", 11, "no link (the cable pulled)", "", "fault-link 0:0:3600000\n", DORV_LINK_TEST_FAILED, Link},
    {"WakeUpFilters", 46, "a magic packet whose wake-up event is never reported", "", "wake-up-events none\n",
     kWakeUpFailed, WokenTwice},
    // Opened as the tool opens it (EEPROM access), the node takes its address
    // from the NVM, and its magic packets carry that address: the port's
    // firmware must filter on the same one (it once kept an address of its
    // own, and no magic packet ever woke the port).
    {"WakeUpFiltersNvmAddress", 46, "a magic packet whose wake-up event is never reported", "",
     "wake-up-events none\n", kWakeUpFailed, WokenTwice, nullptr, DORV_INIT_EEPROM},
};

using OzukFaultMatrix = FamilyFaultMatrix<OzukPortFixture>;

TEST_P(OzukFaultMatrix, PassesHealthyAndFailsItsFault)
{
    // With the MSI capability the interrupt test needs.
    ExpectPassesHealthyAndFailsItsFault(
        [this](const std::string &settings, u32 flags) {
            return OpenPort("  capability msi 1 64\n" + MatrixSettingLines(settings), flags);
        },
        DORV_INIT_TXRX);
}

INSTANTIATE_TEST_SUITE_P(Rows, OzukFaultMatrix, ::testing::ValuesIn(kOzukRows),
                         [](const ::testing::TestParamInfo<LibraryMatrixRow> &info) { return std::string(info.param.name); });

class OzukMatrixPort : public OzukPortFixture {};

// A register script through the library's public entries: the function
// state register, whose four low bits take what is written.
TEST_F(OzukMatrixPort, RegisterScriptPassesHealthyAndFailsOnAStuckBit)
{
    ExpectScriptPassesHealthyAndFailsItsFault(
        {0x88000, 0x0000000F, "stuck-bit 0x88000:0\n", 5},
        [this](const std::string &settings) { return OpenPort(MatrixSettingLines(settings)); },
        [this](const std::string &text) { return WriteScratchFile("script.txt", text); },
        [this] { return DebugText(); }, [this] { TearDown(); });
}

// The family's table has no transmit offload test, no TDR and no cable
// quality slot: run through their public entries they answer not
// implemented, so checksum insertion off and a cable fault have no test to
// fail on this port.
TEST_F(OzukMatrixPort, TestsOutsideTheTableAnswerNotImplemented)
{
    _ADAPTER_NODE *node = OpenPort();
    for (u32 id : {20u /* TX checksum offload */, 13u /* TDR */}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
    }
    const MatrixCableMeasure measure = MatrixMeasureCable(node);
    EXPECT_EQ(measure.status, ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(measure.quality, 77u) << "no measurement";
}

// The family's simulator model (the function of its own machine) gets an
// empty table and its start answers not implemented: no test of the
// family's list passes on it, so it has no healthy row and no fault to arm.
TEST_F(OzukMatrixPort, SimulatorModelRunsNoTestToPass)
{
    StartHost(zkt::sim::TraximTopology());
    _ADAPTER_NODE *node = OpenNode(Location(0, 1, 0, 4), DORV_INIT_TXRX);
    u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
    u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
    EXPECT_EQ(DorvGetSupportedTests(node, &count, ids), ZEL_NOT_IMPLEMENTED);
    for (u32 id : {3u, 1u, 5u, 8u, 12u, 11u, 46u, 4u}) {
        SCOPED_TRACE(DorvGetTestNameString(id));
        EXPECT_NE(DorvPerformDiagnosticTest(node, nullptr, 0, id, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    }
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

class OzukLoopbackFaults : public OzukPortFixture {};

// One frame whose CRC fails is discarded by the receiving MAC and counted:
// the loop restarts and sends it again, so the test passes, and the port's
// CRC error counter holds the one frame.
TEST_F(OzukLoopbackFaults, ACrcBadFrameIsDiscardedCountedAndSentAgain)
{
    _ADAPTER_NODE *node = OpenPort(MatrixSettingLines("crc-error-frame 3\n"));
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 5, nullptr, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Model().datapath().crc_errors(), 1u);
    EXPECT_EQ(Model().registers().Peek(zkt::sim::OzukDatapath::kCrcErrors), 1u) << "port 0's counter";
    EXPECT_GT(node->DiagsStats.VerificationSuccess, 0u);
}


// The network test (12) against a station on the cable, a gigabit port at
// 00:06.0 whose responder is served while the test runs: healthy, every one
// of its 5000 packets comes back echoed and compared; each of the station's
// faults fails it.
class OzukNetworkMatrix : public OzukPortFixture {
protected:
    STATUS_CODE RunNetworkTest(const std::string &station_settings, _ADAPTER_NODE **node)
    {
        *node = OpenPort("  setting cable wire\n" + ResponderStationFunction("00:06.0", "wire") +
                         MatrixSettingLines(station_settings));
        return NetworkTestAgainstStation(*node, OpenBareNode(Location(0, 6, 0), DORV_INIT_TXRX));
    }
};

TEST_F(OzukNetworkMatrix, PassesAgainstAResponderAndFailsOnItsFaults)
{
    ExpectNetworkTestPassesAndFailsItsFaults(
        [this](const std::string &station, _ADAPTER_NODE **node) { return RunNetworkTest(station, node); },
        [this] { TearDown(); });
}

} // namespace
} // namespace zkt::test

namespace zkt::test {

// The rows, and the network test against its station.
std::vector<MatrixRowRun> OzukMatrixRuns()
{
    return MatrixRunsWithNetwork("OKL-C", kOzukRows, kMatrixNetworkFaults);
}

} // namespace zkt::test
