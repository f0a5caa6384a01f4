// The simulated Halvik firmware mailbox: commands answered from its state.
#include "sim/halvik/halvik_mailbox.h"

#include <cstddef>

#include "sim/blocks/model_log.h"
#include "sim/halvik/halvik_phy.h"

namespace zkt::sim {

namespace {

using Args = std::array<std::uint16_t, 5>;

// Copies between the state's words and argument words `first`.. on.
template <std::size_t N> void Take(std::array<std::uint16_t, N> &into, const Args &args, std::size_t first = 0)
{
    // The array's length N sets how many words move, and `first` + N must stay within the five
    // arguments. For example, the three transmit filter words with `first` 1 use args[1] to
    // args[3].
    for (std::size_t k = 0; k < N; k++)
        into[k] = args[first + k];
}
template <std::size_t N> void Give(const std::array<std::uint16_t, N> &from, Args &args, std::size_t first = 0)
{
    for (std::size_t k = 0; k < N; k++)
        args[first + k] = from[k];
}

// Puts a 32-bit counter into two argument words, so 0x00012345 gives low 0x2345 and high 0x0001.
void Split(std::uint32_t value, std::uint16_t &low, std::uint16_t &high)
{
    low = (std::uint16_t)value;
    high = (std::uint16_t)(value >> 16);
}

constexpr std::uint16_t kSnrStale = 0x8080, kSnrOutOfRange = 0x7F80;

} // namespace

// Commands that only set state leave the argument words as they came, so Command() writes the same
// values back to the registers.
bool HalvikMailbox::Run(std::uint16_t code, Args &args)
{
    State &s = state;
    switch (code) {
    case 0x8004: args[0] = s.ieee1588; break;
    case 0x8005: s.ieee1588 = args[0]; break;
    case 0x8006: Give(s.limited_reach, args); break;
    case 0x8007: s.limited_reach[0] = args[0]; s.limited_reach[1] = args[1]; break;
    case 0x8008: Give(s.eee, args); break;
    case 0x8009: Take(s.eee, args); break;
    case 0x800D: args[0] = s.sub_lf_rf; break;
    case 0x8010: s.sub_lf_rf = 0; break;
    case 0x8011: s.sub_lf_rf = 1; break;
    case 0x8017: Take(s.serdes_mode, args); break;
    case 0x801A: s.eee_tx_count = s.eee_tx_duration = s.eee_rx_count = s.eee_rx_duration = 0; break;
    case 0x801B:
        // A nonzero args[0] selects the durations, zero the counts. args[0] is not overwritten, so
        // the second Split still sees the same selector.
        Split(args[0] ? s.eee_tx_duration : s.eee_tx_count, args[1], args[2]);
        Split(args[0] ? s.eee_rx_duration : s.eee_rx_count, args[3], args[4]);
        break;
    case 0x801C: Take(s.jumbo, args); break;
    case 0x801D: Give(s.jumbo, args); break;
    case 0x801F: args[0] = s.pause; break;
    case 0x8020: s.pause = args[0]; break;
    case 0x802B: Give(s.tx_filter, args, 1); break;
    case 0x802C: Take(s.tx_filter, args, 1); break;
    case 0x802D: args[0] = 0; Give(s.serdes_polarity, args, 1); break;
    case 0x802E: Take(s.serdes_polarity, args, 1); break;
    case 0x802F: Give(s.voltages, args); break;
    case 0x8030: {
        // The refresh happens only when all four operating margins read kSnrStale and args[0] is
        // 1. The check finishes before the first Poke, because a margin already replaced would no
        // longer compare as stale. In every other case the command still succeeds but changes
        // nothing.
        bool stale = true;
        for (unsigned k = 0; k < 4; k++)
            stale = stale && phy_.Peek(1, 0x0085 + k) == kSnrStale;
        for (unsigned k = 0; k < 4 && stale && args[0] == 1; k++)
            phy_.Poke(1, 0x0085 + k, snr_out_of_range_ ? kSnrOutOfRange : s.refreshed_snr[k]);
        break;
    }
    case 0x8031: args[0] = (std::uint16_t)s.temperature; break;
    case 0x8032: Take(s.upper_warning, args); break;
    case 0x8033: Give(s.upper_warning, args); break;
    case 0x8034: Take(s.lower_warning, args); break;
    case 0x8035: Give(s.lower_warning, args); break;
    default: return false;
    }
    return true;
}

// Counts down the good answers left for a code. FailCode(code, 2) lets two commands through; the
// entry then stays at 0 and every later one fails.
bool HalvikMailbox::Fails(std::uint16_t code)
{
    const auto found = failing_.find(code);
    if (found == failing_.end())
        return false;
    if (found->second == 0)
        return true;
    found->second--;
    return false;
}

void HalvikMailbox::Command(std::uint16_t code)
{
    Args args{};
    for (unsigned k = 0; k < 5; k++)
        args[k] = phy_.Peek(HalvikPhy::kVendor, kArgs + k);
    // Logged before it runs, so failed and unknown commands show up too, with the arguments as
    // they were sent.
    AppendToLog(log_, {code, args});
    // Fails() comes first, so a code set to fail leaves the state and the argument registers
    // untouched.
    const bool known = !Fails(code) && Run(code, args);
    if (known) {
        for (unsigned k = 0; k < 5; k++)
            phy_.Poke(HalvikPhy::kVendor, kArgs + k, args[k]);
    }
    result_ = known ? kDone : kError;
    busy_left_ = busy_reads;
}

std::uint16_t HalvikMailbox::PeekStatus() const
{
    return never_ready_ || busy_left_ ? kBusy : result_;
}

std::uint16_t HalvikMailbox::ReadStatus()
{
    // The status is taken before the countdown, so `busy_reads` = 1 gives exactly one busy read
    // and then the result. A mailbox that is never ready keeps its count.
    const std::uint16_t status = PeekStatus();
    if (busy_left_ && !never_ready_)
        busy_left_--;
    return status;
}

} // namespace zkt::sim
