// Fuzzing harness of the simulated host's topology reader: the input is a
// topology text, built into a fresh machine. An input whose first byte is
// 0xFE is instead a named machine's text (chosen by the second byte) with
// word edits (word_edits.h: each directive's words replaced, cut at their
// separators, dropped, doubled or followed by values that break readers).
// Texts naming a path outside the scratch folder are left out, so every
// file the text names is a relative one there.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/word_edits.h"
#include "sim/core/machine.h"
#include "sim/core/named_machines.h"
#include "sim/core/topology.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    if (size >= 2 && data[0] == 0xFE) {
        const auto machines = zkt::sim::NamedMachines();
        fuzz::WordLines lines = fuzz::SplitWordLines(machines[data[1] % machines.size()].topology);
        fuzz::ApplyWordEdits(lines, data + 2, size - 2);
        text = fuzz::JoinWordLines(lines);
    }
    // Settings name files to read and write (dumps, stores, traces, pcaps):
    // a text with a path separator or a parent step outside its comments is
    // left out, so every file it names is a relative one in the scratch
    // folder.
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        std::string_view line(text.data() + at, end - at);
        line = line.substr(0, line.find('#'));
        if (line.find_first_of("/\\") != std::string_view::npos || line.find("..") != std::string_view::npos)
            return 0;
        at = end + 1;
    }
    zkt::sim::Machine machine;
    std::string error;
    zkt::sim::BuildTopology(text, "fuzz", machine, &error, fuzz::ScratchFolder());
    return 0;
}
