// The network test's rows of a family's fault matrix: the responder station
// the healthy port finds at its cable's far end (a topology "responder"
// line), the faults that station arms, and what the runs show. Works with
// any matrix's record of a run that holds the node and the debug text.
#ifndef ZKT_TESTS_DORV_NETWORK_MATRIX_SUPPORT_H
#define ZKT_TESTS_DORV_NETWORK_MATRIX_SUPPORT_H

#include <string>

#include "dorv.h"

namespace zkt::test {

// The port's cable and the station on it, then its faults (each line
// replaces the healthy station): none answering, every 100th echo lost.
inline constexpr const char *kMatrixResponder = "  setting cable station\nresponder station\n";
inline constexpr const char *kMatrixResponderSilent = "responder station silent\n";
inline constexpr const char *kMatrixEchoesDropped = "responder station drop-every 100\n";

// The test's 5000 frames each came back from the responder and compared.
template <typename Seen> bool MatrixEchoesJudged(const Seen &seen)
{
    const _DIAG_STATS &stats = seen.node->DiagsStats;
    return stats.PacketsReceived == 5000 && stats.VerificationSuccess > 0 && stats.VerificationErrors == 0;
}

// The search found no responder in each of the test's three runs.
template <typename Seen> bool MatrixThreeSearches(const Seen &seen)
{
    size_t at = 0;
    for (const char *run :
         {"Iteration 0 result = 486b7001", "Iteration 1 result = 486b7001", "Iteration 2 result = 486b7001"}) {
        at = seen.log.find(run, at);
        if (at == std::string::npos)
            return false;
    }
    return true;
}

} // namespace zkt::test

#endif
