// The 100-gigabit firmware's DFX lane commands (admin opcode 0x0682): one
// command word in the first word of a 16-byte buffer (code in bits 31:20,
// physical lane in 19:16, data in 15:0), answered in place. Set commands
// are acknowledged with their code (the polarity command with 3), the error
// count, receive-equaliser values and written transmit taps are read back,
// the version comes as a build and a sub-version word, and a temperature
// request answers busy (0xFF00) for a set number of polls before the
// reading. A command without the DFX service value in descriptor bytes
// 18-19 is refused. The commands sent more than once (the version and the
// temperature) leave a context word in descriptor bytes 20-23 of their
// completion; a follow-up send (data 1: the sub-version, a temperature
// poll) must carry the word of the completion it follows back, as the
// firmware continues from it, and one without it is refused. Tests set the
// knobs and read the words received.
#ifndef ZKT_SIM_OZUK_OZUK_DFX_PEER_H
#define ZKT_SIM_OZUK_OZUK_DFX_PEER_H

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "sim/blocks/descriptor_queue.h"

namespace zkt::sim {

class OzukDfxPeer {
public:
    // The firmware return code for the descriptor.
    std::uint8_t Answer(QueueDescriptor &desc, std::vector<std::uint8_t> &buffer);

    // Knobs.
    std::uint32_t build = 0x1A, subVersion = 0x3;
    unsigned busyPolls = 0;              // busy answers before the temperature
    std::uint32_t temperature = 0x0037;  // the reading's raw word
    std::uint32_t errorCount = 0;
    bool wrongAnswer = false;            // set commands answer a code of their own
    std::map<std::uint32_t, std::uint32_t> rxEq; // selector → answer word
    // Transmit taps by lane and tap (0-3), as the tap-write commands left them;
    // tests may place raw answer words.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> taps;
    // Command words the firmware refuses (return code 14), each every time.
    std::set<std::uint32_t> refusedWords;

    struct Received {
        std::uint32_t word;
        std::array<std::uint32_t, 3> extra;
        std::uint8_t port;
    };
    std::vector<Received> received;

private:
    unsigned busyLeft_ = 0;
    std::uint32_t context_ = 0;   // the last completion's context word; 0: none yet
    std::uint32_t contexts_ = 0;  // completions that left one
};

} // namespace zkt::sim

#endif
