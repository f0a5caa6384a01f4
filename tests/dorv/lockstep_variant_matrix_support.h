// The rows of a lock-step variant matrix: the MAC loopback's public entry
// (DorvTestMacLoopback) run with a parameter record that takes the lock-step
// into one of its variants, the transmit-offload round (TCP over IPv4 with
// IPv4 and TCP checksum insertion), the same round with segmentation (a
// 4000-byte frame cut by the port) or the bytes-per-transmit round (bursts
// of three copies), each healthy and with the fault it exists to find: a
// port that does not insert the checksums, a lost frame or segment, a frame
// of another station ahead of a lost one. On the healthy port the run takes
// the variant and compares every frame it receives; with the fault armed it
// fails with the code the round gives. The rows' runs go to the cover check
// (matrix_coverage_support.h) as VariantRowRun records; the offload-mode
// bits that take the transmit-offload round are asked of the library and
// held to the variants' records here.
#ifndef ZKT_TESTS_DORV_LOCKSTEP_VARIANT_MATRIX_SUPPORT_H
#define ZKT_TESTS_DORV_LOCKSTEP_VARIANT_MATRIX_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "dorv.h"
#include "dorv_tests.h"
#include "dorv_traffic.h"
#include "matrix_coverage_support.h"
#include "traffic_test_support.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"

namespace zkt::test {

struct VariantMatrixRow {
    const char *name;
    LockStepVariant variant;
    VariantFault fault_kind;
    const char *fault; // setting lines that arm the fault, in the room's form
    STATUS_CODE code;
};

inline void PrintTo(const VariantMatrixRow &row, std::ostream *out)
{
    *out << row.name;
}

// The MAC loopback's record for a variant: eight packets counted on the
// node (copies included), every byte from offset 44 compared.
inline _DORV_TXRX_PARAMETERS VariantMatrixParameters(LockStepVariant variant)
{
    // Not reset by the test: a reset would take the offload mode back.
    _DORV_TXRX_PARAMETERS p = TrafficFixture::LockStepParameters(8);
    if (variant == LockStepVariant::kTransmitOffload) {
        p.PacketSize = 300;
        p.PacketFormat = 0xFFFFFFFFFF060000ull; // Ethernet II / IPv4 / TCP
        p.EnableOffloads = 0x5;                 // IPv4 and TCP checksum insertion
    } else if (variant == LockStepVariant::kSegmentation) {
        p.PacketSize = 4000;                    // cut into segments of the port's size
        p.PacketFormat = 0xFFFFFFFFFF060000ull; // Ethernet II / IPv4 / TCP
        p.EnableOffloads = 0x2005;              // segmentation with both checksums
    } else {
        p.PacketSize = 500;
        p.PacketFormat = 0xFFFFFFFFFF020000ull; // the diagnostic frame
        p.BytesPerTransmit = 1500;              // three copies a round
    }
    return p;
}

inline const char *VariantEnteringLine(LockStepVariant variant)
{
    return variant != LockStepVariant::kBytesPerTransmit
               ? "Entering _DorvGenericTestTransmitAndReceiveLockStepWithTxOffload\n"
               : "Entering _DorvGenericTestTransmitAndReceiveLockStepEx\n";
}

// The MAC loopback run once on an opened node with the row's record, the
// test and error lines on; `log` becomes the library's debug text of the run
// (`debug_text` reads what was printed so far).
inline STATUS_CODE RunVariantRow(_ADAPTER_NODE *node, const VariantMatrixRow &row,
                                 const std::function<std::string()> &debug_text, std::string *log)
{
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ZelGetLinkSettings(node->AdapterHandle, &settings);
    // The offload mode is the adapter's, as the segmentation pass of the
    // preconfigured loopback sets it before the loopback runs (the record
    // carries it too, for the families whose start applies it).
    const _DORV_TXRX_PARAMETERS parameters = VariantMatrixParameters(row.variant);
    ZelSetOffloadMode(node->AdapterHandle, parameters.EnableOffloads);
    ZelEnableDebugPrint(0x900000);
    const size_t mark = debug_text().size();
    const STATUS_CODE status = DorvTestMacLoopback(node, &settings, 0, nullptr, nullptr, parameters);
    *log = debug_text().substr(mark);
    return status;
}

// The row healthy, then faulted, each on a fresh host: `open` opens the
// port with the setting lines, `fresh` tears the host down.
inline void ExpectVariantRowPassesHealthyAndFailsItsFault(const VariantMatrixRow &row,
                                                          const std::function<_ADAPTER_NODE *(const std::string &)> &open,
                                                          const std::function<void()> &fresh,
                                                          const std::function<std::string()> &debug_text)
{
    SCOPED_TRACE(std::string(LockStepVariantName(row.variant)) + ": " + VariantFaultName(row.fault_kind));
    std::string log;
    _ADAPTER_NODE *node = open("");
    ASSERT_EQ(RunVariantRow(node, row, debug_text, &log), ZEL_SUCCESS) << log;
    EXPECT_NE(log.find(VariantEnteringLine(row.variant)), std::string::npos) << "the run took another round: " << log;
    EXPECT_GT(node->DiagsStats.VerificationSuccess, 0u) << "the pass compared nothing";
    EXPECT_EQ(node->DiagsStats.VerificationErrors, 0u);
    if (row.variant == LockStepVariant::kSegmentation) {
        EXPECT_GT(node->DiagsStats.PacketsReceived, node->DiagsStats.PacketsSent) << "no frame was cut into segments";
    }
    fresh();
    EXPECT_EQ(RunVariantRow(open(row.fault), row, debug_text, &log), row.code) << log;
}

// The offload-mode bits that send the lock-step into its transmit-offload
// round on an opened port, asked of the library's own choice one bit at a
// time (bits the port does not take stay out): each must be set by the
// record of a variant that has rows, and the segmentation bit, which
// changes what the round compares, by the segmentation variant's own. A
// bit the library comes to take without a variant fails here by number.
inline void ExpectOffloadRoadBitsHaveVariants(_ADAPTER_NODE *node)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 saved = ZelGetOffloadMode(handle);
    _DORV_TXRX_PARAMETERS record = TrafficFixture::LockStepParameters(1);
    u32 road = 0;
    for (u32 bit = 0; bit < 32; bit++) {
        if (ZelSetOffloadMode(handle, 1u << bit) == ZEL_SUCCESS && (ZelGetOffloadMode(handle) & (1u << bit)) &&
            _DorvCheckIfTxOffloadIsRequired(node, &record))
            road |= 1u << bit;
    }
    ZelSetOffloadMode(handle, saved);
    EXPECT_NE(road, 0u) << "no offload bit takes the transmit-offload round";
    constexpr u32 kSegmentation = 0x2000;
    const u32 offload = VariantMatrixParameters(LockStepVariant::kTransmitOffload).EnableOffloads;
    const u32 segmentation = VariantMatrixParameters(LockStepVariant::kSegmentation).EnableOffloads;
    std::string missing;
    for (u32 bit = 0; bit < 32; bit++) {
        const u32 mask = 1u << bit;
        if (!(road & mask))
            continue;
        const bool covered = mask == kSegmentation ? (segmentation & mask) != 0 : ((offload | segmentation) & mask) != 0;
        if (!covered) {
            char text[16];
            snprintf(text, sizeof(text), " 0x%X;", mask);
            missing += text;
        }
    }
    EXPECT_TRUE(missing.empty()) << "offload bits taking the transmit-offload round without a variant's rows:"
                                 << missing;
}

// The runs of a room's rows on one port, for the cover check.
template <size_t N>
std::vector<VariantRowRun> VariantRunsOf(const std::string &port, const VariantMatrixRow (&rows)[N])
{
    std::vector<VariantRowRun> runs;
    for (const VariantMatrixRow &row : rows)
        runs.push_back({port, row.variant, row.fault_kind, row.code});
    return runs;
}

} // namespace zkt::test

#endif
