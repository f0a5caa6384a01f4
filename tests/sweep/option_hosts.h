// The hosts a sweep's call runs on in place of its target's own machine: the
// target's machine with lines added after its function's line (a loopback
// plug or a responder station on the cable, a register stuck), or a host
// of its own, written as a topology file among the temporary files and
// removed as the process ends.
// The tool's options and the library's entries that need such a host name
// it in a table of their own.
#ifndef ZKT_TESTS_SWEEP_OPTION_HOSTS_H
#define ZKT_TESTS_SWEEP_OPTION_HOSTS_H

#include <string>

#include "sweep_harness.h"

namespace zkt::sweep {

// What a host adds to the target's function.
inline constexpr const char *kLoopbackPlugLines = "  setting cable loopback\n";
inline constexpr const char *kResponderStationLines = "  setting cable sweep-station\nresponder sweep-station\n";
inline constexpr const char *kSecuredFlashLines = "  setting jq-flash-secured yes\n";

// The path of the topology file of the target's machine with `lines` after
// its function's line; `tag` tells the files of one process apart (the
// card and option, the family and entry).
std::string HostWithLines(const SweepTarget &target, const std::string &tag, const char *lines);
// The path of a topology file holding `text`, a host of its own.
std::string HostOfText(const std::string &tag, const std::string &text);

} // namespace zkt::sweep

#endif
