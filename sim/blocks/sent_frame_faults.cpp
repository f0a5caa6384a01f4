// The faults on the way of a port's sent frames: their settings and what
// they do to a frame.
#include "sim/blocks/sent_frame_faults.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace zkt::sim {

// Applies loss and corruption to numbered frames: Configure stores the settings, Count numbers
// each frame and Carries decides what happens to that number. A setting is stored only after its
// value has passed the checks, so a refused one leaves the earlier setting in force. A refusal
// returns false with *handled true, which tells it from an unknown key.
bool SentFrameFaults::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = std::find_if(std::begin(kSettings), std::end(kSettings),
                            [&](const char *name) { return key == name; }) != std::end(kSettings);
    if (!*handled)
        return false;
    auto refuse = [&](const char *text) {
        if (error)
            *error = key + text;
        return false;
    };
    char *end = nullptr;
    if (key == "drop-every") {
        const unsigned long long every = strtoull(value.c_str(), &end, 0);
        if (value.empty() || *end != '\0')
            return refuse(" must be a frame count (0 ends the loss)");
        drop_every_ = every;
        // Counting restarts here: with 10 frames sent, a value of 3 loses frames 13, 16 and 19.
        drop_every_from_ = sent_;
        return true;
    }
    const size_t colon = value.find(':');
    const std::string number = value.substr(0, colon);
    const unsigned long long n = strtoull(number.c_str(), &end, 0);
    // Requiring at least 1 keeps a zero out of the modulo in Carries.
    const bool counted = !number.empty() && *end == '\0' && n >= 1;
    if (key == "drop-frame") {
        if (!counted || colon != std::string::npos)
            return refuse(" must be a frame number from 1");
        // Stored as an absolute number: N of 2 after 10 frames hits frame 12.
        drop_ = sent_ + n;
        return true;
    }
    const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
    const unsigned long long offset = strtoull(rest.c_str(), &end, 0);
    const bool placed = !rest.empty() && *end == '\0' && offset <= kLargestOffset;
    if (key == "corrupt-every") {
        // Only a plain "0" ends the corruption; "0:5" is refused below.
        if (number == "0" && colon == std::string::npos) {
            corrupt_every_ = 0;
            return true;
        }
        if (!counted || !placed)
            return refuse(" must be N:OFFSET (N from 1, OFFSET below 16384) or 0 (ends the corruption)");
        corrupt_every_ = n;
        corrupt_every_from_ = sent_;
        corrupt_every_offset_ = (u32)offset;
        return true;
    }
    if (!counted || !placed)
        return refuse(" must be N:OFFSET (N from 1, OFFSET below 16384)");
    corrupt_ = sent_ + n;
    corrupt_offset_ = (u32)offset;
    return true;
}

bool SentFrameFaults::Carries(u64 number, Frame &frame) const
{
    // Numbers from Count start at 1, so the unset value 0 matches no frame.
    if (drop_ == number)
        return false;
    if (drop_every_ && (number - drop_every_from_) % drop_every_ == 0)
        return false;
    // A frame too short to hold the offset arrives unchanged.
    if (corrupt_ == number && corrupt_offset_ < frame.size())
        frame[corrupt_offset_] ^= 0xFF;
    if (corrupt_every_ && (number - corrupt_every_from_) % corrupt_every_ == 0 && corrupt_every_offset_ < frame.size())
        frame[corrupt_every_offset_] ^= 0xFF;
    return true;
}

} // namespace zkt::sim
