// FC CRC insertion and the FCoE receive redirector of the simulated
// 10-gigabit port.
#include "sim/dulme/dulme_fcoe.h"

namespace zkt::sim {

namespace {

constexpr size_t kFcoeHeader = 14, kFcHeader = 24, kTrailer = 8;
constexpr u32 kRedirectorControl = 0xED00, kRedirectorTable = 0xED10;

bool EndOfFrame(u8 code)
{
    return code == 0x41 || code == 0x42 || code == 0x49 || code == 0x50;
}

} // namespace

size_t FcHeaderOffset(const Frame &frame)
{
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

bool FcoeRedirectQueue(const Frame &frame, const std::function<u32(u32)> &reg, u32 entries, bool legacy_only,
                       u32 *queue)
{
    const u32 control = reg(kRedirectorControl);
    const size_t fc = FcHeaderOffset(frame);
    if (!(control & 1u) || !fc || !entries)
        return false;
    const bool responder = (frame[fc + 9] & 0x80u) != 0;
    const bool legacy = legacy_only || (control & 2u);
    const size_t exchange = legacy && !responder ? fc + 18 : fc + 16;
    const u32 id = (u32)(frame[exchange] << 8 | frame[exchange + 1]);
    *queue = reg(kRedirectorTable + 4 * (id % entries)) & 0x7Fu;
    return true;
}

} // namespace zkt::sim
