// The LinkSec data path of the 10-gigabit model (sim/dulme/dulme_linksec.h).
#include "sim/dulme/dulme_linksec.h"

#include <algorithm>
#include <array>

#include "sim/blocks/keyed_integrity.h"

namespace zkt::sim {

namespace {

constexpr u32 kTxControl = 0x8A04, kTxSciLow = 0x8A08, kTxSciHigh = 0x8A0C, kTxSa = 0x8A10, kTxPn = 0x8A14,
              kTxKey = 0x8A1C, kRxControl = 0x8F04, kRxKey = 0x8F20;
constexpr size_t kAddresses = 12, kTagBytes = 8, kSciBytes = 8, kIcvBytes = 16;
constexpr u8 kScBit = 0x20, kEncrypted = 0x0C;

std::array<u32, 4> Key(const RegisterFile &registers, u32 first)
{
    return {registers.Peek(first), registers.Peek(first + 4), registers.Peek(first + 8), registers.Peek(first + 12)};
}

u32 Swap(u32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

void DulmeLinkSec::Protect(RegisterFile *registers, Frame &frame)
{
    const u32 control = registers->Peek(kTxControl);
    const u32 mode = control & 3u;
    if (!mode || frame.size() < kAddresses)
        return;
    const bool sci = (control & 0x20u) != 0;
    // The register holds the number byte-swapped: 0x01000000 is packet number 1, sent as 00 00 00
    // 01, and 0x02000000 is stored for the next frame.
    const u32 pn = Swap(registers->Peek(kTxPn));
    // Mode 2 with the SCI and association number 1 gives the TCI/AN byte 0x20 | 0x0C | 1 = 0x2D.
    Frame tag = {0x88, 0xE5,
                 (u8)((sci ? kScBit : 0) | (mode == 2 ? kEncrypted : 0) | ((registers->Peek(kTxSa) >> 4) & 1u)), 0,
                 (u8)(pn >> 24), (u8)(pn >> 16), (u8)(pn >> 8), (u8)pn};
    if (sci) {
        const u32 low = registers->Peek(kTxSciLow), high = registers->Peek(kTxSciHigh);
        tag.insert(tag.end(), {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8),
                               0, 1});
    }
    // The tag goes in before the integrity value is computed, so the value covers it; the frame's
    // own EtherType now follows the tag.
    frame.insert(frame.begin() + kAddresses, tag.begin(), tag.end());
    const std::array<u8, 16> icv = KeyedIntegrityValue(Key(*registers, kTxKey), 0, frame.data(), frame.size());
    frame.insert(frame.end(), icv.begin(), icv.end());
    registers->Poke(kTxPn, Swap(pn + 1));
}

u32 DulmeLinkSec::Open(const RegisterFile &registers, Frame &frame)
{
    // The length is tested first, so the EtherType bytes are read only from a frame of at least 12
    // + 8 + 16 = 36 bytes.
    if (!(registers.Peek(kRxControl) & 0xCu) || frame.size() < kAddresses + kTagBytes + kIcvBytes ||
        frame[kAddresses] != 0x88 || frame[kAddresses + 1] != 0xE5)
        return 0;
    const size_t tag = kTagBytes + ((frame[kAddresses + 2] & kScBit) ? kSciBytes : 0);
    // With an SCI the tag is 16 bytes and the minimum grows to 44; a shorter frame would make the
    // erase below run past the data.
    if (frame.size() < kAddresses + tag + kIcvBytes)
        return 0;
    const size_t covered = frame.size() - kIcvBytes;
    // This has to run while the SecTAG is still in place, since the sender's value covers it.
    const std::array<u8, 16> icv = KeyedIntegrityValue(Key(registers, kRxKey), 0, frame.data(), covered);
    const bool good = std::equal(icv.begin(), icv.end(), frame.begin() + (long)covered);
    frame.resize(covered);
    frame.erase(frame.begin() + kAddresses, frame.begin() + (long)(kAddresses + tag));
    // A frame that fails the check is stripped too: it lands with 0x08020000, a good one with
    // 0x20000.
    return kProcessed | (good ? 0 : kIntegrityError);
}

} // namespace zkt::sim
