// The faults on the way of the frames a port sends, shared by the models
// whose data path carries them (the gigabit ports, the 100-megabit
// controller, the 10-gigabit and 100-gigabit ports): each setting counts from
// the moment it is made, the frames
// being numbered from 1 as the port sends them, whether they loop back or go
// out on the cable.
//   drop-frame N            the N-th frame is lost; a second setting moves it
//   drop-every N            every N-th frame from now on is lost: a
//                           sustained loss (0 ends it)
//   corrupt-frame N:OFFSET  the N-th frame arrives with byte OFFSET inverted
//   corrupt-every N:OFFSET  every N-th frame from now on arrives with byte
//                           OFFSET inverted: a sustained corruption (0 ends it)
#ifndef ZKT_SIM_BLOCKS_SENT_FRAME_FAULTS_H
#define ZKT_SIM_BLOCKS_SENT_FRAME_FAULTS_H

#include <string>

#include "sim/blocks/packets.h"

namespace zkt::sim {

class SentFrameFaults {
public:
    static constexpr const char *kSettings[] = {"drop-frame", "drop-every", "corrupt-frame", "corrupt-every"};
    static constexpr unsigned long long kLargestOffset = 16383;

    // One of the settings above; *handled false (and false) when the key
    // is none of them.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Counts a frame sent: its number.
    u64 Count() { return ++sent_; }
    // Frames counted so far (a setting made now hits frame counted() + N).
    u64 counted() const { return sent_; }
    // Whether the frame of that number arrives; a corruption is made in it.
    bool Carries(u64 number, Frame &frame) const;

private:
    u64 sent_ = 0;
    u64 drop_ = 0; // the frame number each fault hits, 0 when unset
    u64 drop_every_ = 0;
    u64 drop_every_from_ = 0;
    u64 corrupt_ = 0;
    u32 corrupt_offset_ = 0;
    u64 corrupt_every_ = 0;
    u64 corrupt_every_from_ = 0;
    u32 corrupt_every_offset_ = 0;
};

} // namespace zkt::sim

#endif
