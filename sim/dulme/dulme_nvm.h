// The NVM side of the 10-gigabit controller model: EEC (clock, chip select
// and data pins driving an SPI EEPROM, request and grant, the present bit,
// the address size and the size field), the EEPROM read register and EEWR
// (done after a set number of reads, or stuck), and the default image with a
// valid checksum. From WQ70 on the EEPROM part stands for the shadow RAM of
// the flash: the two registers read and write it, and EEC bit 0x00800000
// commits it to the flash bank (done, bit 0x04000000, after the commit time;
// the second-sector-valid bit 0x02000000 flips with each commit). With the
// serial flash attached the banks live in it (sim/dulme/dulme_shadow_banks.h)
// and EEC bit 9 shows the second bank active.
//
// Settings: eeprom spi8 | spi16, eeprom-words (64 to 32768, a power of two),
// eeprom-page (bytes), eeprom-present on | off, eeprom-image (a file of
// little-endian words), eeprom-word0 (a 16-bit value for word 0 of the
// default image, its checksum kept).
#ifndef ZKT_SIM_DULME_NVM_H
#define ZKT_SIM_DULME_NVM_H

#include <set>
#include <string>
#include <vector>

#include "sim/blocks/gbe_eeprom.h"
#include "sim/blocks/register_file.h"
#include "sim/dulme/dulme_shadow_banks.h"

namespace zkt::sim {

class VirtualClock;

class DulmeNvm {
public:
    static constexpr const char *kSettings[] = {"eeprom", "eeprom-words", "eeprom-page", "eeprom-present",
                                                "eeprom-image", "eeprom-word0"};
    static constexpr u32 kEerd = 0x10014, kEewr = 0x10018;
    static constexpr u32 kSk = 0x1, kCs = 0x2, kDi = 0x4, kDo = 0x8, kReq = 0x40, kGnt = 0x80, kPresent = 0x100,
                         kAddressSize = 0x400;

    DulmeNvm();
    // False when the key is not an NVM setting; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    static constexpr u32 kFlashUpdate = 0x00800000, kSecondSectorValid = 0x02000000, kFlashDone = 0x04000000;

    // shadow_ram: the registers reach the shadow RAM of a flash bank.
    void Install(RegisterFile *registers, VirtualClock *clock, u32 eec, bool shadow_ram = false);

    GbeEeprom &eeprom() { return eeprom_; }
    // Knobs.
    void SetGrantWithheld(bool withheld) { grant_withheld_ = withheld; }
    void SetReadsUntilDone(u32 reads) { reads_until_done_ = reads; }
    void SetDoneStuck(bool stuck) { done_stuck_ = stuck; }
    // A word whose reads fail while marked: the read register never reports
    // done for it, the firmware's shadow-RAM read of a range holding it gives
    // no valid status.
    void SetFailingRead(u32 word, bool failing) { Mark(&failing_reads_, word, failing); }
    bool ReadFails(u32 word) const { return failing_reads_.count(word) != 0; }
    // A word whose writes fail while marked: the firmware's shadow-RAM write
    // of it gives no valid status and leaves the word as it was.
    void SetFailingWrite(u32 word, bool failing) { Mark(&failing_writes_, word, failing); }
    bool WriteFails(u32 word) const { return failing_writes_.count(word) != 0; }
    void SetPresent(bool present) { present_ = present; }
    // The shadow RAM's commit: its time, never done, the second sector's bit.
    void SetCommitTimeNs(u64 nanoseconds) { commit_ns_ = nanoseconds; }
    void SetCommitStuck(bool stuck) { commit_stuck_ = stuck; }
    void SetSecondSectorValid(bool valid)
    {
        second_sector_valid_ = valid;
        banks_.SetActive(valid);
    }
    u32 commits() const { return commits_; }
    // The firmware's shadow-RAM dump: the bank takes the shadow RAM at once.
    void CommitNow()
    {
        commits_++;
        Commit();
    }
    // The image's checksum word by the WQ72 rule (words 0 to 0x41, the
    // pointed blocks) when no image file is used.
    void UseWq72Checksum();
    // The WQ70's flash modules when no image file is used: the management
    // firmware (word 15) in the flash's sectors 0x80-0xBF and the free
    // provisioning area (word 62) in sectors 0xC0-0xFF, both sector
    // pointers; the checksum word takes up the difference.
    void UseWq70ModuleLayout();
    // A word of the flash bank behind the shadow RAM.
    u16 BankWord(u32 index) const
    {
        if (banks_.attached())
            return banks_.Word(banks_.active(), index);
        return index < bank_.size() ? bank_[index] : 0xFFFF;
    }
    // The banks then live in this flash, `bank_bytes` each; EEC bit 9 shows
    // the second one active.
    void AttachFlash(SpiFlashChip *chip, u32 bank_bytes);
    DulmeShadowBanks &banks() { return banks_; }
    static constexpr u32 kBankOneActive = 0x200;
    // The default image: words 0x00-0x3E (0x2B, the module init-sequence
    // list, empty), one pointer block, the checksum.
    static std::vector<u16> DefaultImage(u32 words);

private:
    static void Mark(std::set<u32> *words, u32 word, bool marked)
    {
        if (marked)
            words->insert(word);
        else
            words->erase(word);
    }
    u32 EecValue(u32 stored) const;
    void OnEecWrite(u32 after);
    void Commit();
    u32 OnRegisterRead(u32 reg, u32 value);
    void Reconfigure();
    // The flash bank takes the shadow RAM as it stands (no commit).
    void KeepBank();

    RegisterFile *registers_ = nullptr;
    u32 eec_ = 0x10010;
    GbeEeprom eeprom_;
    bool sixteen_bit_ = true;
    u32 words_ = 1024;
    u32 page_bytes_ = 64;
    int word0_ = -1; // the eeprom-word0 setting; -1 none
    bool present_ = true;
    std::string image_path_;
    bool grant_withheld_ = false;
    u32 reads_until_done_ = 0;
    bool done_stuck_ = false;
    std::set<u32> failing_reads_, failing_writes_;
    u32 reads_left_[2] = {0, 0};
    bool shadow_ram_ = false;
    std::vector<u16> bank_; // the bank while no flash holds it
    DulmeShadowBanks banks_;
    VirtualClock *clock_ = nullptr;
    u64 commit_ns_ = 2000000; // 2 ms
    bool commit_stuck_ = false;
    bool commit_done_ = true;
    bool second_sector_valid_ = false;
    u32 commits_ = 0;
};

} // namespace zkt::sim

#endif
