// The faults of the switch host interface PEP's data path.
#include "sim/pn40r/pn40r_ring_faults.h"

#include <cstdlib>

#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Holds the faults that can be put into the data path: wrong checksums, lost VLAN tags, misrouted
// queues and lost segments. Configure records them, and the other methods apply them to a frame, a
// tag or a queue number. Tag losses depend on a running count, so TagSent has to be called exactly
// once per frame sent.
bool FrameNumber(const std::string &text, u64 *number)
{
    unsigned long value = 0;
    if (!ParseSettingNumber(text, 0xFFFFFFFFul, &value) || value == 0)
        return false;
    *number = value;
    return true;
}

} // namespace

bool Pn40rRingFaults::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    if (key == "checksum-insertion") {
        if (value == "on")
            checksums_ = Checksums::On;
        else if (value == "off")
            checksums_ = Checksums::Off;
        else if (value == "wrong-l4")
            checksums_ = Checksums::WrongL4;
        else
            return RefuseSetting(error, "checksum-insertion takes on, off or wrong-l4");
        return true;
    }
    if (key == "vlan-insert-lose") {
        u64 number = 0;
        if (!FrameNumber(value, &number))
            return RefuseSetting(error, "vlan-insert-lose takes a frame number from 1");
        tags_lost_.insert(number);
        return true;
    }
    if (key == MisrouteFault::kSetting)
        return misroute_.Configure(value, 128, error);
    if (key == "segments-lost") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "segments-lost takes on or off");
        segments_lost_ = value == "on";
        return true;
    }
    *handled = false;
    // Lets the caller tell an unknown key from a refused value, which also returns false.
    return false;
}

void Pn40rRingFaults::AfterInsertion(Frame &frame) const
{
    if (checksums_ != Checksums::WrongL4)
        return;
    const FrameLayout layout = ReadLayout(frame);
    if (!layout.valid || (layout.protocol != 6 && layout.protocol != 17))
        return;
    // The checksum lies 16 bytes into a TCP header and 6 into a UDP header. Its second byte is the
    // low one, so 0x1234 becomes 0x1235.
    const u32 at = layout.l4_offset + (layout.protocol == 6 ? 16 : 6);
    frame[at + 1] ^= 0x01; // one off in its low bit
}

u16 Pn40rRingFaults::TagSent(u16 tag)
{
    // Untagged frames return before the count moves, so vlan-insert-lose numbers tagged frames
    // only.
    if (!tag)
        return tag;
    return tags_lost_.count(++tagged_) ? 0 : tag;
}

u32 Pn40rRingFaults::Steer(u32 queue)
{
    return misroute_.Steer(queue);
}

} // namespace zkt::sim
