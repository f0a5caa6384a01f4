// The rows of an external-loopback speed matrix: a family's external
// loopback run through the library's public entry at one speed alone,
// healthy (it passes, having compared frames at that speed only) and with
// the fault armed (it fails with a missing packet and the text naming the
// speed); and the speeds a run with every count given loops at, read from
// its own log, which must be the rows' speeds.
#ifndef ZKT_TESTS_DORV_EXTERNAL_SPEED_MATRIX_SUPPORT_H
#define ZKT_TESTS_DORV_EXTERNAL_SPEED_MATRIX_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>

#include "dorv.h"
#include "dorv_tests.h"
#include "zel_debug.h"

namespace zkt::test {

// One run of the external loopback: its answer, its debug text, its
// failure text and the node it ran on.
struct ExternalSpeedRun {
    STATUS_CODE status;
    std::string log;
    std::string text;
    _ADAPTER_NODE *node;
};

// The public entry's request of the families that take the library's
// eleven counts: 20 packets at the count of `index`, or at every count.
struct ElevenCounts {
    u32 counts[11];
};
inline ElevenCounts ExternalCountsAt(u32 index, bool every = false)
{
    ElevenCounts request = {};
    for (u32 i = 0; i < 11; i++)
        request.counts[i] = every || i == index ? 20 : 0;
    return request;
}

// The external loopback (id 8) once on an opened node with the test and
// error lines on; `debug_text` reads what was printed so far.
inline ExternalSpeedRun RunExternalLoopback(_ADAPTER_NODE *node, void *request,
                                            const std::function<std::string()> &debug_text)
{
    ZelEnableDebugPrint(0x9FF000);
    const size_t mark = debug_text().size();
    char message[560] = {};
    _DORV_EVENT stop = 0;
    const STATUS_CODE status = DorvPerformDiagnosticTest(node, nullptr, 0, 8, &stop, request, message);
    return {status, debug_text().substr(mark), message, node};
}

// The speeds a run's log says it looped at, in Mb/s.
inline std::set<u32> ExternalLoopbackSpeedsRun(const std::string &log)
{
    std::set<u32> speeds;
    const std::regex line("Performing Ext\\. Loopback @ ([0-9]+)Mbps");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        speeds.insert((u32)std::stoul((*it)[1]));
    return speeds;
}

// `run` runs the row's speed alone with the setting lines on a fresh host;
// `fresh` tears the host down between the runs. A family whose loop names
// no speed in its lines (`logs_speed` false) is held to the failure text.
inline void ExpectSpeedPassesHealthyAndFailsItsFault(u32 mbps, const std::string &fault,
                                                     const std::function<ExternalSpeedRun(const std::string &)> &run,
                                                     const std::function<void()> &fresh, bool logs_speed = true)
{
    const ExternalSpeedRun healthy = run("");
    ASSERT_EQ(healthy.status, ZEL_SUCCESS) << healthy.log;
    if (logs_speed) {
        EXPECT_EQ(ExternalLoopbackSpeedsRun(healthy.log), std::set<u32>{mbps}) << healthy.log;
    }
    EXPECT_GT(healthy.node->DiagsStats.VerificationSuccess, 0u) << "the run compared nothing";
    EXPECT_EQ(healthy.node->DiagsStats.VerificationErrors, 0u);
    fresh();
    const ExternalSpeedRun faulted = run(fault);
    EXPECT_EQ(faulted.status, DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(faulted.text, "External Loopback Test failed loopback at " + std::to_string(mbps) + "Mbps.\n");
}

// The run with every count given loops at exactly the rows' speeds.
template <typename Row, size_t N>
void ExpectEverySpeedTheLoopTakesHasItsRow(const ExternalSpeedRun &every, const Row (&rows)[N])
{
    ASSERT_EQ(every.status, ZEL_SUCCESS) << every.log;
    std::set<u32> speeds;
    for (const Row &row : rows)
        speeds.insert(row.mbps);
    EXPECT_EQ(ExternalLoopbackSpeedsRun(every.log), speeds) << "the speeds the loop takes and the rows differ";
}

} // namespace zkt::test

#endif
