// The simulated DFX lane commands of the 100-gigabit firmware.
#include "sim/ozuk/ozuk_dfx_peer.h"

#include "agent/phy/core/okl_config.h"

namespace zkt::sim {

namespace {

// Decodes a DFX command word, acts on the knobs and stored taps, and overwrites the word with the
// answer. The version and temperature commands share one context word, so a follow-up must carry
// the word of the latest completion of either. A refused command leaves that word and the busy
// count unchanged.
constexpr std::uint8_t kDfxRcOk = 0, kDfxRcInvalid = 14;
constexpr std::uint32_t kVersionCode = 0x00, kTemperatureCode = 0x11;
// The context words: never 0, which a fresh descriptor holds.
constexpr std::uint32_t kContextBase = 0xC0DE0000u;

std::uint32_t DfxWord(const std::vector<std::uint8_t> &buffer, size_t at)
{
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < buffer.size(); i++)
        value |= static_cast<std::uint32_t>(buffer[at + i]) << (8 * i);
    return value;
}

void PutDfxWord(std::vector<std::uint8_t> &buffer, std::uint32_t value)
{
    for (size_t i = 0; i < 4 && i < buffer.size(); i++)
        buffer[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::uint8_t OzukDfxPeer::Answer(QueueDescriptor &desc, std::vector<std::uint8_t> &buffer)
{
    if (DescGet16(desc, 18) != okl_dfx::kServiceValue || buffer.size() < 16)
        return kDfxRcInvalid;
    const std::uint32_t word = DfxWord(buffer, 0);
    // Logged before the refusals below, so tests find a refused word in received too.
    received.push_back({word, {DfxWord(buffer, 4), DfxWord(buffer, 8), DfxWord(buffer, 12)}, desc[16]});
    if (refusedWords.count(word))
        return kDfxRcInvalid;
    const std::uint32_t code = word >> 20, lane = (word >> 16) & 0xF, data = word & 0xFFFF;
    const bool continued = code == kVersionCode || code == kTemperatureCode;
    if (continued && data == 1 && (context_ == 0 || DescGet32(desc, 20) != context_))
        return kDfxRcInvalid;
    const std::uint32_t acknowledge = wrongAnswer ? 0xEE : (code == 0x03 ? 3 : code);
    std::uint32_t answer = 0;
    switch (code) {
    case 0x00:
        answer = data == 0 ? build : subVersion;
        break;
    case 0x04:
        // The tap is a signed byte; it reads back as a signed 16-bit word.
        taps[{lane, data >> 14}] = static_cast<std::uint16_t>(static_cast<std::int8_t>(data & 0xFF));
        answer = acknowledge;
        break;
    case 0x01: case 0x02: case 0x03: case 0x08: case 0x0B: case 0x0C:
        answer = acknowledge;
        break;
    case 0x07:
        answer = errorCount;
        if (data == 1)
            errorCount = 0;
        break;
    case 0x09:
        answer = rxEq[data];
        break;
    case 0x10:
        // Selects the same key as the write's data >> 14: data 0x8000 gives 8 / 4 = tap 2. A tap
        // that was not written reads 0.
        answer = taps[{lane, (data >> 12) / 4}];
        break;
    case 0x11:
        // Data 0 starts a new reading and reloads the count, and this first answer already uses
        // one up: with busyPolls 2 the request and the first poll are busy, and the second poll
        // gets the temperature.
        if (data == 0)
            busyLeft_ = busyPolls;
        if (busyLeft_ > 0) {
            busyLeft_--;
            answer = okl_dfx::kBusy;
        } else {
            answer = temperature;
        }
        break;
    default:
        answer = word; // patterns and unknown codes: the word stays
        break;
    }
    PutDfxWord(buffer, answer);
    if (continued) {
        // The first word is 0xC0DE0001; the base keeps it nonzero even when the 16-bit count
        // wraps.
        context_ = kContextBase | (++contexts_ & 0xFFFF);
        DescPut32(desc, 20, context_);
    }
    return kDfxRcOk;
}

} // namespace zkt::sim
