// The rows of a family's fault matrix through the library's public entry:
// each row is a test of the family's table (its id, run by
// DorvPerformDiagnosticTest, which calls the Dorv* entry the id names) with
// the fault it exists to find, the setting lines that arm it and the code its
// failure answers. On the healthy port the test passes, having judged at
// least one item (what `judged` reads from the run); with the fault armed it
// fails with that code. Beside the rows: a register script over one register
// of the family's model, run through the library's script entries healthy and
// on a stuck bit, and one run of the cable test's entry.
#ifndef ZKT_TESTS_DORV_FAULT_MATRIX_SUPPORT_H
#define ZKT_TESTS_DORV_FAULT_MATRIX_SUPPORT_H

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "dorv.h"
#include "dorv_cable.h"
#include "dorv_register_tests.h"
#include "dorv_test_support.h"
#include "dorv_tests.h"
#include "sim/core/faults.h"
#include "sim/core/simulation.h"
#include "ulvo_d.h"
#include "zel_debug.h"

namespace zkt::test {

// The loopback faults of the 40- and 100-gigabit models, one setting a line.
// The families' loop sends a frame it missed again after a restart and gives
// up when the restart brings nothing: two frames lost in a row fail it.
inline constexpr const char *kMatrixTwoLost = "lose-frame 3\nlose-frame 4\n";
inline constexpr const char *kMatrixTwoCrcBad = "crc-error-frame 3\ncrc-error-frame 4\n";
inline constexpr const char *kMatrixDamaged = "damage-frame 3\n";
inline constexpr const char *kMatrixPlug = "cable loopback\n";

// Arms, once the port is open, the refusal of every DMA block the function at
// `location` asks for from then on: its memory used up after an open that got
// all it asked for (a count armed before the open would be spent by it).
inline std::function<void()> MatrixMemoryUsedUpAfterOpen(const char *location)
{
    return [location] {
        zkt::sim::Current()->Function(location)->model()->injected_faults().RefuseAllocations(1u << 20);
    };
}

// "  setting key value" lines of a topology's function from one setting a line.
inline std::string MatrixSettingLines(const std::string &settings)
{
    std::string lines;
    for (size_t at = 0, end; at < settings.size(); at = end + 1) {
        end = settings.find('\n', at);
        if (end == std::string::npos)
            end = settings.size();
        if (end > at)
            lines += "  setting " + settings.substr(at, end - at) + "\n";
    }
    return lines;
}

// The external loopback's packet counts, 100 at one speed.
template <u32 ULVO_EXTERNAL_LOOPBACK_COUNTS::*Speed> void *MatrixExternalCounts()
{
    static ULVO_EXTERNAL_LOOPBACK_COUNTS counts = [] {
        ULVO_EXTERNAL_LOOPBACK_COUNTS c = {};
        c.*Speed = 100;
        return c;
    }();
    return &counts;
}

// The faults of the network test's station on the cable (the 40- and
// 100-gigabit matrices), one setting a line, and the code each fails it with.
struct MatrixNetworkFault {
    const char *finds;
    const char *station;
    STATUS_CODE code;
};
inline constexpr MatrixNetworkFault kMatrixNetworkFaults[] = {
    {"every second echo lost", "drop-every 2\n", 0xC86B7014u /* expected packet not received */},
    {"every echo corrupted past its headers", "corrupt-every 1:100\n", 0x486B701Au /* failed validation */},
};

// The network test healthy, then under each of the station's faults, each on
// a fresh host: `run` opens the port and its station (with the station's
// setting lines) and runs the test; `fresh` tears the host down.
inline void ExpectNetworkTestPassesAndFailsItsFaults(
    const std::function<STATUS_CODE(const std::string &, _ADAPTER_NODE **)> &run, const std::function<void()> &fresh)
{
    _ADAPTER_NODE *node = nullptr;
    ASSERT_EQ(run("", &node), ZEL_SUCCESS);
    EXPECT_EQ(node->DiagsStats.PacketsReceived, 5000u) << "every packet echoed";
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    for (const MatrixNetworkFault &fault : kMatrixNetworkFaults) {
        SCOPED_TRACE(fault.finds);
        fresh();
        EXPECT_EQ(run(fault.station, &node), fault.code);
    }
}

// What a run leaves to show it judged something.
struct MatrixSeen {
    const _ADAPTER_NODE *node;
    std::string log; // the library's debug text of the run
};

struct LibraryMatrixRow {
    const char *name;
    u32 id; // the table's test id
    const char *finds;
    const char *healthy; // setting lines a healthy port needs
    const char *fault;   // setting lines that arm the fault
    STATUS_CODE code;    // the failure's status
    std::function<bool(const MatrixSeen &)> judged;
    void *parameter = nullptr; // the id's parameter record (the external loopback's packet counts)
    u32 init_flags = 0;        // init flags the open adds to the fixture's (flash access)
    std::function<void()> arm; // arms the fault through the model after the open (may be empty)
};

inline void PrintTo(const LibraryMatrixRow &row, std::ostream *out)
{
    *out << row.name;
}

inline bool MatrixLogged(const MatrixSeen &seen, const char *text)
{
    return seen.log.find(text) != std::string::npos;
}

// Frames went round and each came back compared.
inline bool MatrixFramesCompared(const MatrixSeen &seen)
{
    return seen.node->DiagsStats.VerificationSuccess > 0 && seen.node->DiagsStats.VerificationErrors == 0;
}

// Frames went out (a test whose frames come back judged by their checksum,
// queue or tag: the faulted row shows the check).
inline bool MatrixFramesSent(const MatrixSeen &seen)
{
    return seen.node->DiagsStats.PacketsSent > 0;
}

// A family's matrix over its port fixture: runs the row's test once on an
// opened node through the public entry, with the debug text of the run.
template <typename PortFixture>
class FamilyFaultMatrix : public PortFixture, public ::testing::WithParamInterface<LibraryMatrixRow> {
protected:
    STATUS_CODE RunRow(_ADAPTER_NODE *node, const LibraryMatrixRow &row, MatrixSeen *seen, bool armed = false)
    {
        if (armed && row.arm)
            row.arm();
        // With the feature tests' lines (0x800000): the wake-up phases' verdicts.
        ZelEnableDebugPrint(0xBFF000);
        const size_t mark = this->DebugText().size();
        const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, row.id, nullptr, row.parameter, nullptr);
        *seen = {node, this->DebugText().substr(mark)};
        return status;
    }
    // The row healthy, then faulted, each on a fresh host: `open` opens the
    // port with the setting lines and the init flags.
    void ExpectPassesHealthyAndFailsItsFault(const std::function<_ADAPTER_NODE *(const std::string &, u32)> &open,
                                             u32 flags)
    {
        const LibraryMatrixRow &row = this->GetParam();
        SCOPED_TRACE(std::string(DorvGetTestNameString(row.id)) + ": " + row.finds);
        flags |= row.init_flags;
        MatrixSeen seen;
        ASSERT_EQ(RunRow(open(row.healthy, flags), row, &seen), ZEL_SUCCESS) << seen.log;
        EXPECT_TRUE(row.judged(seen)) << "the pass judged nothing";
        this->TearDown();
        EXPECT_EQ(RunRow(open(std::string(row.healthy) + row.fault, flags), row, &seen, true), row.code);
    }
};

// The register script's rows on a family's port: a script file over one
// register the model keeps, 0xAAAAAAAA and then 0x55555555 written under the
// register's mask, each read back and compared. The rows run it through both
// public entries (the file parsed and run, the parsed list run again); the
// faulted row's stuck bit fails the compare on `failing_line` (line 3 for
// 0xAAAAAAAA, line 5 for 0x55555555), which ends the run there.
struct MatrixScript {
    u32 address;
    u32 mask;
    const char *fault; // setting lines that arm a bit of the register stuck
    u32 failing_line;
};

inline std::string MatrixRegisterScript(const MatrixScript &script)
{
    char text[320];
    std::snprintf(text, sizeof(text),
                  "# each pattern written under the register's mask, then read back\n"
                  "write csr 0x%x 0xAAAAAAAA mask 0x%x\n"
                  "compare csr 0x%x 0xAAAAAAAA mask 0x%x\n"
                  "write csr 0x%x 0x55555555 mask 0x%x\n"
                  "compare csr 0x%x 0x55555555 mask 0x%x\n",
                  script.address, script.mask, script.address, script.mask, script.address, script.mask,
                  script.address, script.mask);
    return text;
}

// The scripts' register window widened to a family's register file for a
// scope (the default window stops below the 40- and 100-gigabit registers).
class MatrixScriptWindow {
public:
    explicit MatrixScriptWindow(u32 bytes) { DorvSetScriptAccess(0, bytes); }
    ~MatrixScriptWindow() { DorvSetScriptAccess(0, 0); }
    MatrixScriptWindow(const MatrixScriptWindow &) = delete;
    MatrixScriptWindow &operator=(const MatrixScriptWindow &) = delete;
};

// The script healthy (both compares pass, the second entry's run too), then
// with the fault armed on a fresh host: both entries fail with the register
// test's code and name the register and the line. `open` opens the port with
// the setting lines; `file` writes the script where the entry reads it;
// `log` is the library's debug text so far.
inline void ExpectScriptPassesHealthyAndFailsItsFault(const MatrixScript &script,
                                                      const std::function<_ADAPTER_NODE *(const std::string &)> &open,
                                                      const std::function<std::string(const std::string &)> &file,
                                                      const std::function<std::string()> &log,
                                                      const std::function<void()> &fresh)
{
    const MatrixScriptWindow window(0x400000);
    const std::string path = file(MatrixRegisterScript(script));
    _ADAPTER_NODE *node = open("");
    ZelEnableDebugPrint(0x100000);
    u32 address = 0, value = 0, line = 0;
    const size_t mark = log().size();
    ASSERT_EQ(DorvTestRegistersFromScriptFile(node, path.c_str(), &address, &value, &line), ZEL_SUCCESS)
        << log().substr(mark);
    const std::string seen = log().substr(mark);
    EXPECT_NE(seen.find("Line 5: Comparing value"), std::string::npos) << "both compares ran: " << seen;
    EXPECT_EQ(seen.find("Compare failed"), std::string::npos) << seen;
    EXPECT_EQ(DorvTestRegistersFromScriptStructure(node, &address, &value, &line), ZEL_SUCCESS);
    fresh();

    node = open(script.fault);
    EXPECT_EQ(DorvTestRegistersFromScriptFile(node, path.c_str(), &address, &value, &line), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(address, script.address);
    EXPECT_EQ(line, script.failing_line);
    const u32 expected = (script.failing_line == 3 ? 0xAAAAAAAAu : 0x55555555u) & script.mask;
    EXPECT_NE(value & script.mask, expected) << "the value read is the stuck one";
    address = line = 0;
    EXPECT_EQ(DorvTestRegistersFromScriptStructure(node, &address, &value, &line), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(line, script.failing_line);
}

// One run of the cable test's public entry: its answer, the quality (77 when
// the entry left it as it was) and the result record.
struct MatrixCableMeasure {
    STATUS_CODE status;
    u32 quality;
    _DORV_CABLE_QUALITY_RESULT result;
};

inline MatrixCableMeasure MatrixMeasureCable(_ADAPTER_NODE *node)
{
    MatrixCableMeasure measure = {0, 77, {}};
    measure.status = DorvGetCableQuality(node, &measure.quality, &measure.result);
    return measure;
}

} // namespace zkt::test

#endif
