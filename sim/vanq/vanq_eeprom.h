// The iWARP cluster board's EEPROM: 1024 words behind the EEPROM command
// (0x20: bits 0-15 the word, bit 16 read, bit 17 write, each reading back
// set while the part is busy) and data (0x24) registers, and the image the
// board is programmed with, generated from a section description: word 0's
// low byte places section 1, each section's header word (low byte L, high
// byte H) gives the next section's start, every section carries its
// signature and section 2 the MAC address, the PHY type and address bytes
// of the ports and the software checksum over its first 63 words.
#ifndef ZKT_SIM_VANQ_EEPROM_H
#define ZKT_SIM_VANQ_EEPROM_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

// What the generated image holds.
struct VanqEepromDescription {
    bool blank = false; // every word 0xFFFF
    u8 word0 = 0x03;    // low byte of word 0: S1 = 4 x (b AND 0x7F, doubled with bit 7) + 1
    // Header words of sections 1 to 5: low byte L, high byte H.
    u16 headers[5] = {0x0102, 0x0010, 0x0004, 0x0004, 0x0004};
    u8 mac[6] = {0x00, 0x1E, 0x5A, 0x10, 0x20, 0x30};
    u8 phy_type[2] = {9, 9};
    u8 phy_address[2] = {0, 1}; // as the PHYs answer on the bus (phy-mdio)
    std::map<u32, u16> overrides; // words set after the checksum
};

inline constexpr u16 kVanqSignatures[5] = {0x5746, 0x5753, 0x414D, 0x4F52, 0x464E};

// The start words S1 to S5 of an image's sections (u16 arithmetic).
void VanqSectionStarts(const std::vector<u16> &words, u16 starts[5]);
// The image a description gives (1024 words).
std::vector<u16> VanqEepromImage(const VanqEepromDescription &description);

class VanqEeprom {
public:
    static constexpr u32 kWords = 1024;

    void SetClock(VirtualClock *clock) { clock_ = clock; }
    void SetBusyNs(u64 nanoseconds) { busy_ns_ = nanoseconds; }
    void SetImage(const std::vector<u16> &words);
    const std::vector<u16> &words() const { return words_; }
    u16 Word(u32 index) const { return index < kWords ? words_[index] : 0xFFFF; }
    void SetWord(u32 index, u16 value)
    {
        if (index < kWords)
            words_[index] = value;
    }
    // The words the part wrote, in order (index, value).
    const std::vector<std::pair<u32, u16>> &writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }
    // A word whose writes (or reads) never complete: the command stays in
    // progress (the word unchanged) until the next command is given.
    void SetFailingWrite(u32 index, bool failing) { Mark(failing_writes_, index, failing); }
    void SetFailingRead(u32 index, bool failing) { Mark(failing_reads_, index, failing); }

    u32 ReadCommand();
    void WriteCommand(u32 value);
    u32 ReadData() const { return data_; }
    void WriteData(u32 value) { data_ = value; }

private:
    static void Mark(std::set<u32> &words, u32 index, bool failing)
    {
        if (failing)
            words.insert(index);
        else
            words.erase(index);
    }
    bool Busy() const;
    u64 Now() const;

    VirtualClock *clock_ = nullptr;
    u64 busy_ns_ = 20000;
    std::vector<u16> words_ = std::vector<u16>(kWords, 0xFFFF);
    std::vector<std::pair<u32, u16>> writes_;
    u32 command_ = 0;
    u32 data_ = 0;
    u64 done_at_ = 0;
    std::set<u32> failing_writes_, failing_reads_;
    bool hung_ = false;
};

} // namespace zkt::sim

#endif
