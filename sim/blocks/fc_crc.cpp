// The FC CRC of FCoE frames.
#include "sim/blocks/fc_crc.h"

namespace zkt::sim {

namespace {

// The FC header is found by walking the Ethernet header, and the checksum then runs from there to
// the trailer or the end of the frame. Offset 0 can stand for "not FCoE" since a real header lies
// further in.
constexpr size_t kFcoeHeader = 14, kFcHeader = 24, kTrailer = 8;
constexpr size_t kOriginatorExchange = 16, kResponderExchange = 18;

bool EndOfFrame(u8 code)
{
    return code == 0x41 || code == 0x42 || code == 0x49 || code == 0x50;
}

} // namespace

size_t FcHeaderOffset(const Frame &frame)
{
    // The EtherType follows two 6-byte addresses, and a tag moves it by 4. The FC header is at 28
    // untagged, at 32 with one tag.
    size_t at = 12;
    while (at + 2 <= frame.size() && frame[at] == 0x81 && frame[at + 1] == 0x00)
        at += 4;
    if (at + 2 > frame.size() || frame[at] != 0x89 || frame[at + 1] != 0x06)
        return 0;
    const size_t fc = at + 2 + kFcoeHeader;
    return fc + kFcHeader <= frame.size() ? fc : 0;
}

void PutFcCrc(Frame &frame)
{
    const size_t fc = FcHeaderOffset(frame);
    if (!fc)
        return;
    const size_t n = frame.size();
    // The length test keeps the trailer from overlapping the FC header.
    const bool trailer = n >= fc + kFcHeader + kTrailer && frame[n - 8] == 0 && frame[n - 7] == 0 &&
                         frame[n - 6] == 0 && frame[n - 5] == 0 && EndOfFrame(frame[n - 4]) && frame[n - 3] == 0 &&
                         frame[n - 2] == 0 && frame[n - 1] == 0;
    const size_t at = trailer ? n - kTrailer : n;
    const u32 crc = FrameCheckSequence(frame.data() + fc, at - fc);
    if (!trailer)
        frame.insert(frame.end(), {0, 0, 0, 0, 0x42, 0, 0, 0});
    for (int i = 0; i < 4; i++)
        frame[at + (size_t)i] = (u8)(crc >> (8 * i));
}

// The caller must pass a nonzero offset from FcHeaderOffset, which ensures the bytes read here
// exist.
u16 FcExchangeId(const Frame &frame, size_t fc, bool responder)
{
    const size_t at = fc + (responder ? kResponderExchange : kOriginatorExchange);
    return (u16)(frame[at] << 8 | frame[at + 1]);
}

} // namespace zkt::sim
