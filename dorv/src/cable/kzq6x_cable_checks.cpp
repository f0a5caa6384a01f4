// The TDR checks of the gigabit family's copper PHYs: the M88 kinds that
// answer one result word per pair (the oldest MACs' PHY, the JQ40's own PHY,
// the 88EC022 and the Yorsk PHY) and the chipset PHYs that answer a status
// and a distance per pair (the Ekw PHYs of both makes and the Ysk PHY).
#include <cstring>
#include <initializer_list>

#include "kzq6x_cable_phy.h"

using dorv::cable::CablePhy;
using dorv::cable::kCableMask;
using dorv::cable::PairState;

namespace {

// Measures the four pairs of a copper cable, one routine per PHY kind, in two styles. The word
// style returns one 16-bit word per pair; the chipset style fills a status and a distance per
// pair. Each routine prepares the PHY, writes a start, polls a bit with a bounded number of tries,
// reads the pairs and resets the hardware. The CablePhy object made at the top of a check carries
// the knowledge of failed reads to its end, where the Trusted helpers turn such a run into no
// result. A false answer can therefore mean no measurement and, in the two checks without a good
// parameter, also a faulty cable.
constexpr u32 kEkwPolls = 10000;

// The time lines after a 3000 ms wait and `polls` polls of 100 ms.
void PrintTimes(u32 polls, u64 start)
{
    const u64 delta = ZelGetTimeStamp() - start;
    ZelMaskedDebugPrint(kCableMask, "TDR time was: 3000 + (%d * 100) milliseconds.\n", (int)polls);
    ZelMaskedDebugPrint(kCableMask, "TDR delta timestamps: 0x%08X'%08X\n", (unsigned)(delta >> 32),
                        (unsigned)(delta & 0xFFFFFFFFu));
}

// Waits 3000 ms, then polls busy() every 100 ms at most 70 times.
bool WaitForTdr(u64 start, bool (*busy)(const CablePhy &), const CablePhy &phy)
{
    // The long wait comes first so that the engine is left alone while it works; with the 70 polls
    // it makes the 10 seconds of the message. The busy test is passed in because the PHYs differ:
    // one clears a start bit when done, another sets a done bit.
    CablePhy::WaitMs(3000);
    u32 polls = 0;
    const bool done = CablePhy::Poll(70, 100, [&] { return !busy(phy); }, &polls);
    PrintTimes(polls, start);
    if (!done)
        ZelMaskedDebugPrint(kCableMask, "TDR function did not complete in 10 sec.\n");
    return done;
}

// Prints the words and judges them: true when every pair is good.
bool JudgeWords(const u16 words[4], u16 bad_mask)
{
    bool good = true;
    // The loop does not stop at a bad pair, so all four words reach the log. The mask decides what
    // counts as bad: 0x6000 looks at the pair state alone and ignores the distance count.
    for (u32 k = 0; k < 4; k++) {
        ZelMaskedDebugPrint(kCableMask, "TDR test results - %08X\n", (unsigned)words[k]);
        if (words[k] & bad_mask)
            good = false;
    }
    if (!good)
        ZelMaskedDebugPrint(kCableMask, "TDR results indicate bad CAT-5 cable\n");
    return good;
}

// The word-reporting checks' answer once the measurement is over: with a
// failed read the words are no measurement (all zero, the callers' test
// error) and the check is no pass.
bool Trusted(const CablePhy &phy, u16 words[4], bool answer)
{
    // One failed read anywhere in the check is enough, the polls included, since a 0 from a failed
    // poll can look like a finished measurement.
    if (!phy.Unreadable())
        return answer;
    std::memset(words, 0, 4 * sizeof(u16));
    return false;
}

// The chipset checks' answer: a failed read leaves no valid status.
bool TrustedPairs(const CablePhy &phy, bool *good, bool answer)
{
    // Statuses and distances are left as they are, so callers have to look at the answer before
    // they use them.
    if (!phy.Unreadable())
        return answer;
    *good = false;
    return false;
}

// The 88EC022 and Yorsk measurement around its own start, busy and read
// steps: adapter and PHY reset, 1000 ms, start, 10 + 4000 ms, 130 polls.
// Page 0 names a plain register (whatever its number), others the paged form.
u16 ReadAt(const CablePhy &phy, u32 page, u32 reg)
{
    return page ? phy.ReadPage(page, reg) : phy.Read(reg);
}

// What differs between the two PHYs that share RunLongCheck. Bit 15 of the control register is the
// busy bit for both. The words lie in four consecutive registers, and the first may be the control
// register itself, as with the 88EC022.
struct LongCheck {
    STATUS_CODE (*start)(const CablePhy &); // the first failed write's status
    u32 control_page, control_reg;
    u32 first_page, first_reg; // the four words
    bool check_valid;          // bit 14 of the control must be set when done
    u16 bad_mask;
};

// The answer tells whether the measurement completed and the verdict on the cable goes to good: a
// broken cable that was measured properly gives true with good false.
bool RunLongCheck(_ADAPTER_NODE *node, const LongCheck &check, u16 words[4], bool *good)
{
    if (!good)
        return false;
    CablePhy phy(node);
    *good = false;
    phy.ResetAdapter();
    ZelMaskedDebugPrint(kCableMask, "Reset the adapter..\n");
    phy.Reset();
    CablePhy::WaitMs(1000);
    // Cleared before the start, so that each early or failed exit below hands back zero words
    // instead of the caller's old contents.
    std::memset(words, 0, 4 * sizeof(u16));
    // A start that was not written measures nothing: the PHY still shows
    // what its reset or its last run left, which is no result.
    if (check.start(phy) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCableMask, "TDR: the measurement's start could not be written, nothing measured.\n");
        phy.Reset();
        return false;
    }
    CablePhy::WaitMs(10);
    CablePhy::WaitMs(4000);
    u16 control = 0;
    // The last control value is kept outside the lambda because the validity bit is taken from the
    // very read that showed the busy bit clear.
    const bool done = CablePhy::Poll(130, 100, [&] {
        control = ReadAt(phy, check.control_page, check.control_reg);
        return (control & 0x8000) == 0;
    });
    bool completed = done;
    if (done && check.check_valid) {
        // Data the PHY marks as not valid are handled like a timeout: the words are not read and
        // stay zero.
        completed = (control & 0x4000) != 0;
        ZelMaskedDebugPrint(kCableMask, completed ? "PHY says TDR data is valid.\n" : "PHY says TDR data is not valid.\n");
    }
    if (!completed) {
        ZelMaskedDebugPrint(kCableMask, "TDR function did not complete in 20 sec.\n");
    } else {
        for (u32 k = 0; k < 4; k++)
            words[k] = ReadAt(phy, check.first_page, check.first_reg + k);
        *good = JudgeWords(words, check.bad_mask);
    }
    // Passing true makes the helper answer one question, whether the reads went through; a timeout
    // has already been recorded in completed.
    if (!Trusted(phy, words, true)) {
        *good = false;
        completed = false;
    }
    phy.Reset();
    return completed;
}

} // namespace

// A linear conversion of the low byte, cut down to whole metres. Count 100 gives 80.18 - 28.751 =
// 51.429, so 51; counts up to 37 give 0, and 255 gives 175. Negative values are caught first
// because converting them to an unsigned type is undefined.
u32 _DorvCableM88Metres(u16 word)
{
    const double metres = (word & 0xFF) * 0.8018 - 28.751;
    return metres > 0 ? (u32)metres : 0;
}

// The same slope as the M88 conversion with a smaller offset: count 100 gives 71, and counts up to
// 12 give 0.
u32 _DorvCableYorskMetres(u16 word)
{
    const double metres = (word & 0xFF) * 0.8018 - 8.751;
    return metres > 0 ? (u32)metres : 0;
}

// False stands for both a bad cable and a missing measurement. The words separate the two: a bad
// pair keeps its state bits, as in 0x4064 for an open with count 100, while a run without result
// leaves all four zero.
bool _DorvKZQ60PerformTdrCheck(_ADAPTER_NODE *node, u16 words[4])
{
    if (!node || !words)
        return false;
    CablePhy phy(node);
    std::memset(words, 0, 4 * sizeof(u16));
    phy.Write(29, 0x001E);
    for (u16 value : {0xCC00, 0xC800, 0xC400, 0xC000, 0xC100}) {
        CablePhy::WaitMs(10);
        phy.Write(30, value);
    }
    CablePhy::WaitMs(10);
    // The PHY shows its last measurement's words until it measures again: a
    // start (page 0 selected, then the start bit) that was not written
    // measures nothing, and the check has no result (the words stay zero).
    bool good = phy.Write(22, 0) == ZEL_SUCCESS;
    CablePhy::WaitMs(10);
    // The start is skipped when page 0 could not be selected, since register 28 would then be
    // written on whatever page was current.
    good = good && phy.Write(28, 0x8000) == ZEL_SUCCESS;
    if (good) {
        const u64 start = ZelGetTimeStamp();
        // Bit 15 is the start bit written above; the measurement is over when it reads clear.
        good = WaitForTdr(start, [](const CablePhy &p) { return (p.Read(28) & 0x8000) != 0; }, phy);
    } else {
        ZelMaskedDebugPrint(kCableMask, "TDR: the measurement's start could not be written, nothing measured.\n");
    }
    if (good) {
        for (u32 k = 0; k < 4; k++) {
            // Register 28 shows the pair whose number is in register 22, so the selection and the
            // 20 ms wait have to come before each read.
            phy.Write(22, (u16)k);
            CablePhy::WaitMs(20);
            words[k] = phy.Read(28);
        }
        good = JudgeWords(words, 0x6000);
    }
    // Evaluated before the PHY reset, so the answer rests on the reads of the measurement.
    good = Trusted(phy, words, good);
    phy.Reset();
    return good;
}

// Brings this PHY's separate code and distance registers into the M88 word form, so that the same
// judging and metre conversion can be used. The MAC register is changed for the length of the
// measurement, and each exit after that change restores it.
bool _DorvJQ40PerformTdrCheck(_ADAPTER_NODE *node, u16 words[4])
{
    if (!node || !words)
        return false;
    constexpr u32 kMdicControl = 0x0E14;
    CablePhy phy(node);
    std::memset(words, 0, 4 * sizeof(u16));
    // The register is put back from what was read: one that could not be
    // read is left alone, and the check has no result.
    u32 saved = 0;
    if (ZelReadMacRegister32(phy.handle(), kMdicControl, &saved) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kCableMask, "TDR: MAC register 0x0E14 cannot be read, nothing measured.\n");
        return false;
    }
    phy.WriteMac(kMdicControl, saved & ~1u);
    // The PHY shows its last measurement's codes until it measures again: a
    // start that was not written measures nothing, and the check has no
    // result (the words stay zero).
    bool good = phy.ModifyPage(7, 21, 0, 0x8400) == ZEL_SUCCESS;
    if (good) {
        CablePhy::WaitMs(10);
        const u64 start = ZelGetTimeStamp();
        // Here bit 11 set means done, the opposite sense of the KZQ60 check, where the bit clears.
        good = WaitForTdr(start, [](const CablePhy &p) { return (p.ReadPage(7, 21) & 0x0800) == 0; }, phy);
    } else {
        ZelMaskedDebugPrint(kCableMask, "TDR: the measurement's start could not be written, nothing measured.\n");
    }
    if (good) {
        const u16 codes = phy.ReadPage(7, 20);
        for (u32 k = 0; k < 4; k++) {
            u16 word = phy.ReadPage(7, 16 + k);
            // Each pair has a four-bit code, pair 0 lowest. With codes 0x1121 pair 1 has code 2,
            // an open, and its word 0x0050 becomes 0x4050. Codes 3 and 4 both become a short, and
            // unknown codes a test error, which JudgeWords counts as bad.
            switch ((codes >> (4 * k)) & 0xF) {
            case 1:
                break;
            case 2:
                word |= 0x4000;
                break;
            case 3:
            case 4:
                word |= 0x2000;
                break;
            default:
                word |= 0x6000;
                ZelMaskedDebugPrint(kCableMask, "Pair #%d is invalid, busy or wrong TDR codewas returned: 0x%04X\n",
                                    (int)k, (unsigned)((codes >> (4 * k)) & 0xF));
                break;
            }
            words[k] = word;
        }
        good = JudgeWords(words, 0x6000);
    }
    good = Trusted(phy, words, good);
    phy.Reset();
    // The saved value goes back after the PHY reset, and also when the start failed, because bit 0
    // was cleared before the start was tried.
    phy.WriteMac(kMdicControl, saved);
    return good;
}

bool _DorvI88EC022PerformTdrCheck(_ADAPTER_NODE *node, u16 words[4], bool *good)
{
    if (!node || !words)
        return false;
    // The start, the busy bit and pair 0's word share register 0xB0. The word can be read there
    // once bit 15 has cleared, and the other pairs follow in 0xB1 to 0xB3.
    static const LongCheck kCheck = {[](const CablePhy &p) { return p.Write(0xB0, 0x8000); }, 0, 0xB0, 0, 0xB0,
                                     false, 0x6000};
    return RunLongCheck(node, kCheck, words, good);
}

bool _DorvYorskPerformTdrCheck(_ADAPTER_NODE *node, u16 words[4], bool *good)
{
    if (!node || !words)
        return false;
    // The start takes two steps and the second is not tried when the first fails, so the failure
    // reaches RunLongCheck as a start that was not written. Mask 0x7FFF is stricter than the
    // others: any bit set below bit 15 makes the pair bad.
    static const LongCheck kCheck = {[](const CablePhy &p) {
                                         const STATUS_CODE set = p.ModifyPage(5, 28, 0, 0x0080);
                                         return set != ZEL_SUCCESS ? set : p.WritePage(5, 23, 0x8000);
                                     },
                                     5, 23, 5, 16, true, 0x7FFF};
    return RunLongCheck(node, kCheck, words, good);
}

// Measures the pairs one after another, each with its own start and up to three attempts. A pair
// that fails all three ends the check, and the entries of the pairs after it are not written.
bool _DorvEkwSkarnPerformTdrCheck(_ADAPTER_NODE *node, u32 statuses[4], u32 distances[4], bool *good)
{
    if (!node || !statuses || !distances || !good)
        return false;
    CablePhy phy(node);
    phy.ResetAdapter();
    *good = false;
    for (u32 pair = 0; pair < 4; pair++) {
        bool measured = false;
        for (u32 attempt = 1; attempt <= 3 && !measured; attempt++) {
            // The pair number goes in bits 9:8 and the start in bit 0: pair 2 is written as
            // 0x0201. The PHY clears bit 0 when it is done.
            const u16 control = (u16)(pair << 8 | 1);
            ZelMaskedDebugPrint(kCableMask, "Control register %d\n", (int)control);
            phy.Write(22, control);
            if (!CablePhy::Poll(kEkwPolls, 1, [&] { return (phy.Read(22) & 1) == 0; })) {
                ZelMaskedDebugPrint(kCableMask, "The TDR test did not complete, will try again\n");
                continue;
            }
            const u16 status = phy.Read(28);
            ZelMaskedDebugPrint(kCableMask, "Status register %d\n", (int)status);
            // Both state bits set mark an invalid result; the attempt is used up and the next one
            // starts after the wait.
            if ((status & 0x0300) == 0x0300) {
                ZelMaskedDebugPrint(kCableMask, "The TDR test results were invalid, delaying 10 seconds for link to "
                                                "stabilize at the link partner\n");
                CablePhy::WaitMs(10000);
                continue;
            }
            measured = true;
            // The verdict is raised once, with the first pair. Later pairs can only lower it, so a
            // fault on pair 0 is not hidden by good pairs after it.
            if (pair == 0)
                *good = true;
            ZelMaskedDebugPrint(kCableMask, "Analysis pass %d of 3, looking at pair %d\n", (int)attempt, (int)pair + 1);
            distances[pair] = status & 0xFF;
            // Status 0x0217 is an open at 23 metres and 0x0117 a short at 23. Since both bits
            // together were sorted out above, bit 8 alone is enough for the short.
            if ((status & 0x0300) == 0x0200) {
                ZelMaskedDebugPrint(kCableMask, "Analysis pair is open at %d meters\n", (int)distances[pair]);
                statuses[pair] = DorvCableOpen;
                *good = false;
            } else if (status & 0x0100) {
                ZelMaskedDebugPrint(kCableMask, "Analysis pair is short at %d meters\n", (int)distances[pair]);
                statuses[pair] = DorvCableShort;
                *good = false;
            } else {
                ZelMaskedDebugPrint(kCableMask, "Analysis pair is good\n");
                statuses[pair] = DorvCableGood;
            }
            ZelMaskedDebugPrint(kCableMask, "Test completed for pair %d\n", (int)pair);
        }
        if (!measured) {
            ZelMaskedDebugPrint(kCableMask, "The TDR test didnot succeed for pair %d\n", (int)pair);
            *good = false;
            phy.ResetAdapter();
            return false;
        }
    }
    const bool measured_all = TrustedPairs(phy, good, true);
    phy.ResetAdapter();
    return measured_all;
}

// Measures all pairs with one start and reads them from a single register. If the measurement does
// not complete or is not valid, the statuses and distances stay as the caller passed them, and the
// answer is what tells.
bool _DorvEkwLodricPerformTdrCheck(_ADAPTER_NODE *node, u32 statuses[4], u32 distances[4], bool *good)
{
    if (!node || !statuses || !distances || !good)
        return false;
    CablePhy phy(node);
    phy.ResetAdapter();
    *good = false;
    phy.Modify(23, 0x6000, 0);
    phy.Modify(18, 0, 0x0004);
    u32 attempt = 0;
    if (CablePhy::Poll(kEkwPolls, 1, [&] { return (phy.Read(26) & 0x8000) != 0; }, &attempt))
        ZelMaskedDebugPrint(kCableMask, "Standby entered on attempt %d\n", (int)attempt);
    phy.Modify(30, 0, 0xC000);
    u16 control = 0;
    const bool done = CablePhy::Poll(kEkwPolls, 1, [&] {
        control = phy.Read(30);
        return (control & 0x8000) == 0;
    });
    bool valid = false;
    // Bit 15 clear says the measurement ended, and bit 14 of the same reading says its data are
    // valid; both are needed before register 31 is read.
    if (done && !(control & 0x4000)) {
        ZelMaskedDebugPrint(kCableMask, "The TDR test results were invalid, delaying 1 seconds for link to stabilize "
                                        "at the link partner\n");
        CablePhy::WaitMs(1000);
    } else if (!done) {
        ZelMaskedDebugPrint(kCableMask, "The TDR test did not complete\n");
    } else {
        std::memset(statuses, 0, 4 * sizeof(u32));
        *good = true;
        valid = true;
        for (u32 read = 0; read < 4; read++) {
            const u16 word = phy.Read(31);
            // Each word names its own pair in bits 1:0, so results are stored by that number and
            // not by the order of reading. Word 0x805E is pair 2, 23 metres, with code 2 in the
            // top bits.
            const u32 pair = word & 3u;
            const u32 metres = (word >> 2) & 0xFFu;
            distances[pair] = metres;
            ZelMaskedDebugPrint(kCableMask, "Analysis pass %d of 4, looking at pair %d\n", (int)read + 1, (int)pair);
            switch (word >> 14) {
            case 2:
                ZelMaskedDebugPrint(kCableMask, "Analysis pair is open/short at %d meters\n", (int)metres);
                // This PHY does not tell an open from a short; the shared code is recorded as an
                // open.
                statuses[pair] = DorvCableOpen;
                *good = false;
                break;
            case 1:
                ZelMaskedDebugPrint(kCableMask, "Analysis pair is mismatched at %d meters\n", (int)metres);
                statuses[pair] = DorvCableMismatch;
                *good = false;
                break;
            case 3:
                ZelMaskedDebugPrint(kCableMask, "Analysis says test was invalid\n");
                // One invalid pair makes the whole check answer false, though the remaining words
                // are still read and logged.
                valid = false;
                break;
            default:
                ZelMaskedDebugPrint(kCableMask, "Analysis pair is good\n");
                statuses[pair] = DorvCableGood;
                break;
            }
        }
    }
    valid = TrustedPairs(phy, good, valid);
    phy.ResetAdapter();
    return valid;
}

// Reaches its measurement registers through an address register and a data register. The
// measurement is started only after the PHY has reported standby, and every path past the argument
// test leads to the single exit with the adapter reset.
bool _DorvYskLodricPerformTdrCheck(_ADAPTER_NODE *node, u32 statuses[4], u32 distances[4], bool *good)
{
    if (!node || !statuses || !distances || !good)
        return false;
    constexpr u32 kAddress = 16, kData = 17;
    CablePhy phy(node);
    phy.ResetAdapter();
    *good = false;
    phy.Modify(23, 0x2000, 0);
    phy.Modify(18, 0, 0x0004);
    u32 attempt = 0;
    bool valid = false;
    if (!CablePhy::Poll(kEkwPolls, 1, [&] { return (phy.Read(26) & 0x8000) != 0; }, &attempt)) {
        ZelMaskedDebugPrint(kCableMask, "PHY can not enter standby mode.\n");
    } else {
        ZelMaskedDebugPrint(kCableMask, "Standby entered on attempt %d\n", (int)attempt);
        // The address has to be written before each data access. The polling below goes through
        // this helper too, so it selects the register anew on every try.
        auto indirect_read = [&](u16 address) {
            phy.Write(kAddress, address);
            return phy.Read(kData);
        };
        const u16 control = indirect_read(0xBA1B);
        phy.Write(kAddress, 0xBA1B);
        // The start bits are added to the value just read, which keeps the other bits of the
        // register.
        phy.Write(kData, (u16)(control | 0x8400));
        if (!CablePhy::Poll(kEkwPolls, 1, [&] { return (indirect_read(0xBA1B) & 0x0800) != 0; })) {
            ZelMaskedDebugPrint(kCableMask, "The TDR test did not complete\n");
        } else {
            // The caller's arrays are touched from here on, once the done bit has been seen.
            std::memset(statuses, 0, 4 * sizeof(u32));
            *good = true;
            valid = true;
            const u16 codes = indirect_read(0xBA1C);
            for (u32 k = 0; k < 4; k++) {
                // The distances lie in four consecutive addresses, 0xBA1D to 0xBA20, in the same
                // pair order as the code fields.
                distances[k] = indirect_read((u16)(0xBA1D + k));
                // Four bits per pair, pair 0 lowest: codes 0x1131 mean a short on pair 1 and good
                // termination on the other three.
                switch ((codes >> (4 * k)) & 0xF) {
                case 0:
                    ZelMaskedDebugPrint(kCableMask, "Analysis pair (%d) is invalid\n", (int)k);
                    statuses[k] = DorvCableTestError;
                    valid = false;
                    break;
                case 1:
                    ZelMaskedDebugPrint(kCableMask, "Analysis pair (%d) is well terminated\n", (int)k);
                    statuses[k] = DorvCableGood;
                    break;
                case 2:
                    ZelMaskedDebugPrint(kCableMask, "Analysis pair (%d) is open at %d meters\n", (int)k,
                                        (int)distances[k]);
                    statuses[k] = DorvCableOpen;
                    *good = false;
                    break;
                case 3:
                case 4:
                    ZelMaskedDebugPrint(kCableMask, "Analysis pair (%d) is short at %d meters\n", (int)k,
                                        (int)distances[k]);
                    statuses[k] = DorvCableShort;
                    *good = false;
                    break;
                case 9:
                    ZelMaskedDebugPrint(kCableMask, "Analysis pair (%d) is busy\n", (int)k);
                    statuses[k] = DorvCableTestError;
                    break;
                default:
                    break;
                }
            }
        }
    }
    // Counts failed reads since the top of the check, the standby polls included, and cannot turn
    // an invalid run into a valid one.
    valid = TrustedPairs(phy, good, valid);
    phy.ResetAdapter();
    return valid;
}
