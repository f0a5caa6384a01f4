// The simulated Jastro firmware: settings, the command port with its
// answer-on-attempt rule, the program state machine on the virtual clock and
// the results it leaves in the summary register and the lanes' DRAM.
#include "sim/jastro/jastro_firmware_model.h"

#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

constexpr std::uint32_t kTeskSpace = 2;
constexpr std::uint32_t kIdentity = 0x30;
// Offsets in the lanes' DRAM, where each lane's block lies 0x800 after the one before. The first
// counter of lane 3 is at 3 * 0x800 + 0x4038 = 0x5838.
constexpr std::uint32_t kLaneBlock = 0x800, kFirstCounter = 0x4038, kSecondCounter = 0x4040, kTtl = 0x4060;

// Takes bits msb to lsb, both included, shifted down to bit 0. Field(0x006D0010, 23, 16) is 0x6D.
// The field must be narrower than 32 bits, or the shift that builds the mask is undefined.
std::uint32_t Field(std::uint32_t word, unsigned msb, unsigned lsb)
{
    return (word >> lsb) & ((1u << (msb - lsb + 1)) - 1);
}

} // namespace

JastroFirmwareModel::JastroFirmwareModel(const VirtualClock *clock) : clock_(clock)
{
    regs_[kVersion] = 0x01020304;
    regs_[kReleaseDate] = 0x20261217;
}

std::vector<std::string> JastroFirmwareModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kSettings);
    return names;
}

bool JastroFirmwareModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    const std::string bad = "bad value for " + key + ": " + value;
    std::uint64_t wide = 0;
    // The two error-rate counters are 64 bits wide, so they are parsed apart from the table below,
    // whose values all end up in 32 bits.
    if (key == "ber-errors" || key == "ber-symbols") {
        if (!ParseSettingU64(value, &wide))
            return RefuseSetting(error, bad);
        (key == "ber-errors" ? berErrors_ : berSymbols_) = wide;
        return true;
    }
    // The largest value each setting accepts; since none exceeds 32 bits, the narrowing cast below
    // loses nothing. The table also decides which keys are known. A new key needs its own branch
    // in the chain, because the final else takes whatever is left as the release date.
    const struct {
        const char *key;
        unsigned long max;
    } kLimits[] = {{"cpi-answer-attempt", 1000}, {"cpi-mute-code", 0xFF},   {"cpi-owner", 0xFFFFFFFF},
                   {"program-ms", 3600000},      {"program-never-completes", 1}, {"program-fails", 1},
                   {"ehm-pass", 1},              {"ehm-margin", 0xFF},     {"ttl", 0xFFFFFFFF},
                   {"version", 0xFFFFFFFF},      {"release-date", 0xFFFFFFFF}};
    for (const auto &limit : kLimits) {
        if (key != limit.key)
            continue;
        unsigned long number = 0;
        if (!ParseSettingNumber(value, limit.max, &number))
            return RefuseSetting(error, bad);
        const auto n = static_cast<std::uint32_t>(number);
        if (key == "cpi-answer-attempt")
            answerAttempt_ = n;
        else if (key == "cpi-mute-code")
            muteCode_ = n;
        else if (key == "cpi-owner")
            regs_[kOwner] = n;
        else if (key == "program-ms")
            programNs_ = static_cast<std::uint64_t>(n) * 1000000ull;
        else if (key == "program-never-completes")
            neverCompletes_ = n != 0;
        else if (key == "program-fails")
            fails_ = n != 0;
        else if (key == "ehm-pass")
            ehmPass_ = n != 0;
        else if (key == "ehm-margin")
            ehmMargin_ = n;
        else if (key == "ttl")
            ttl_ = n;
        else if (key == "version")
            regs_[kVersion] = n;
        else
            regs_[kReleaseDate] = n;
        return true;
    }
    return RefuseSetting(error, "unknown setting " + key);
}

// Does not settle a running program, so one whose time has passed still shows as running here
// until the next Read() or Write() that is not refused.
std::uint32_t JastroFirmwareModel::Peek(std::uint32_t address) const
{
    const auto found = regs_.find(address);
    return found == regs_.end() ? 0 : found->second;
}

std::uint32_t JastroFirmwareModel::PeekDram(std::uint32_t address) const
{
    // Only the low 16 address bits count, so 0x15838 reads the word at 0x5838.
    const auto found = dram_.find(address & 0xFFFF);
    return found == dram_.end() ? 0 : found->second;
}

std::vector<std::uint32_t> JastroFirmwareModel::WritesTo(std::uint32_t address) const
{
    std::vector<std::uint32_t> writes;
    for (const Access &a : log_)
        if (a.write && a.address == address)
            writes.push_back(a.value);
    return writes;
}

std::uint32_t JastroFirmwareModel::Read(std::uint32_t space, std::uint32_t address, std::uint32_t *value)
{
    // A refused read leaves *value alone and is not logged. `failing` blocks an address for reads
    // and writes, `failingReads` for reads only.
    if (space != kTeskSpace || failing.count(address) || failingReads.count(address))
        return 1;
    // Lets a program whose time is up post its results first, so this very read already sees them.
    Settle();
    *value = Peek(address);
    AppendToLog(log_, {false, address, *value});
    return 0;
}

std::uint32_t JastroFirmwareModel::Write(std::uint32_t space, std::uint32_t address, std::uint32_t value)
{
    if (space != kTeskSpace || failing.count(address))
        return 1;
    AppendToLog(log_, {true, address, value});
    // Must run before the store and before Start(). A program already due leaves its results
    // first; otherwise they could overwrite the value written here, or be lost when a new program
    // takes its place.
    Settle();
    regs_[address] = value;
    if (address == kControl) {
        Command(value);
        // Logged after Command(), so held_ is the state the word led to: an answered 0x6D is
        // recorded as held.
        AppendToLog(control_words_, {value, held_});
    }
    else if (address == kCommand && (value & 0x80000000u))
        Start(value);
    return 0;
}

void JastroFirmwareModel::Command(std::uint32_t word)
{
    // Only the same word written again in a row counts as another attempt. With cpi-answer-attempt
    // 3, the first two writes leave the data register at 0 and the third is answered; a different
    // word in between starts again at 1.
    attempts_ = word == lastCommand_ ? attempts_ + 1 : 1;
    lastCommand_ = word;
    const std::uint32_t code = Field(word, 23, 16);
    regs_[kData] = 0;
    // Attempt 0 means that no command is ever answered. The data register was cleared above, so an
    // unanswered command reads as 0 and not as the previous answer.
    if (answerAttempt_ == 0 || attempts_ < answerAttempt_ || code == muteCode_)
        return;
    // An answered word starts over, so sending it again needs the full number of attempts once
    // more.
    attempts_ = 0;
    lastCommand_ = 0;
    const std::uint32_t dram = PeekDram(word & 0xFFFF);
    switch (code) {
    case 0x6D:
        held_ = true;
        regs_[kData] = kIdentity;
        break;
    case 0x6E:
        held_ = false;
        regs_[kData] = kIdentity;
        break;
    // Codes 0xF5 and 0xF4 return the upper and lower half of a DRAM word, with the code itself in
    // the upper half of the answer. For 0x12345678 they give 0x00F51234 and 0x00F45678.
    case 0xF5:
        regs_[kData] = 0xF5u << 16 | dram >> 16;
        break;
    case 0xF4:
        regs_[kData] = 0xF4u << 16 | (dram & 0xFFFF);
        break;
    default:
        break;
    }
}

// Replaces any program still running. The clock must be set, since the end time is counted from
// its current reading. The summary is cleared so that an earlier result can't pass for this one.
void JastroFirmwareModel::Start(std::uint32_t word)
{
    AppendToLog(programs_, word);
    running_ = true;
    runningWord_ = word;
    doneAt_ = clock_->Peek() + programNs_;
    regs_[kStatus] = 1u << 30;
    regs_[kSummary] = 0;
}

// Nothing runs on a timer: a program finishes at the first accepted register access at or after
// its end time.
void JastroFirmwareModel::Settle()
{
    if (!running_ || neverCompletes_ || clock_->Peek() < doneAt_)
        return;
    running_ = false;
    const std::uint32_t word = runningWord_;
    // The top two bits read 01 while running, 10 after a failure and 11 after success. A failed
    // program leaves the summary at 0 and the DRAM as it was.
    regs_[kStatus] = (fails_ ? 2u : 3u) << 30;
    if (fails_)
        return;
    // The field stops at bit 30, which keeps the start bit out of the code: 0xA4A00000 gives
    // 0x125.
    const std::uint32_t code = Field(word, 30, 21);
    // Stores each 64-bit counter as two words, low half first and the high half 4 bytes further
    // on.
    auto storeCounters = [this](std::uint32_t lane, std::uint64_t errors, std::uint64_t symbols) {
        const std::uint32_t block = lane * kLaneBlock;
        PokeDram(block + kFirstCounter, static_cast<std::uint32_t>(errors));
        PokeDram(block + kFirstCounter + 4, static_cast<std::uint32_t>(errors >> 32));
        PokeDram(block + kSecondCounter, static_cast<std::uint32_t>(symbols));
        PokeDram(block + kSecondCounter + 4, static_cast<std::uint32_t>(symbols >> 32));
    };
    std::uint32_t summary = 1u << 30;
    switch (code) {
    case 0x181: case 0x182: case 0x190: case 0x184:
        summary |= 1u << 31;
        // Code 0x184 fills all eight lanes and ignores the lane field; the other three take one
        // lane from bits 14-16.
        if (code == 0x184)
            for (std::uint32_t lane = 0; lane < 8; lane++)
                storeCounters(lane, berErrors_, berSymbols_);
        else
            storeCounters(Field(word, 16, 14), berErrors_, berSymbols_);
        break;
    case 0x125:
        storeCounters(Field(word, 16, 14), berErrors_, berSymbols_);
        break;
    // Clears both counters of one lane, whose number sits in bits 8-10 here.
    case 0x122:
        storeCounters(Field(word, 10, 8), 0, 0);
        break;
    case 0x111:
        PokeDram(Field(word, 13, 11) * kLaneBlock + kTtl, ttl_);
        break;
    case 0x282:
        // Bit 28 is the pass flag and bits 20-27 the margin. A pass with margin 0x20 makes the
        // summary 0x52000000, counting bit 30 set above.
        summary |= (ehmPass_ ? 1u : 0u) << 28 | (ehmMargin_ & 0xFF) << 20;
        break;
    default:
        break;
    }
    regs_[kSummary] = summary;
}

} // namespace zkt::sim
