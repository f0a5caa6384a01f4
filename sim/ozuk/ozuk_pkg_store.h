// The firmware peer's classification store, one per device (its functions
// share it): the tables that update buffers (command 0x0C42) change. It
// keeps the boost TCAM entries of section types 56 and 66 by address, the
// five classification blocks' XLT1, XLT2, profile TCAM and extraction
// sequence tables (loaded from the package when a download ends), and a log
// of the buffers applied; and the list of packages the firmware holds
// (command 0x0C43). A malformed buffer is refused with its error offset and
// information written into the buffer's first 8 bytes.
#ifndef ZKT_SIM_OZUK_PKG_STORE_H
#define ZKT_SIM_OZUK_PKG_STORE_H

#include <array>
#include <map>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class OzukPkgStore {
public:
    struct Applied {
        u16 sections;
        bool last;
    };
    // Applies one update buffer of the given length; the firmware's return
    // code (0, or 14 for a malformed buffer).
    u8 Update(std::vector<u8> &buffer, u32 length, bool last);

    // Takes one downloaded package buffer (command 0x0C40); the last one
    // makes the buffers received the active package. The return code.
    u8 Download(std::vector<u8> &buffer, bool last);
    std::vector<std::vector<u8>> pending, active;
    std::vector<bool> download_marks;
    // Fills the sections a request names (buffer format, command 0x0C41)
    // with the data of the first section of each type in the active package.
    u8 Upload(std::vector<u8> &buffer, u32 length) const; // the last-buffer bit of each download command

    // The classification blocks as the firmware holds them. A package's
    // sections of one table follow each other from entry 0; an update's
    // section names its first packet type, VSI or profile (a TCAM entry its
    // own index).
    struct Block {
        std::vector<u8> xlt1;  // PTG per packet type
        std::vector<u16> xlt2; // VSIG per VSI
        std::vector<u8> tcam;  // 13-byte entries by TCAM index
        std::vector<u8> es;    // per profile: its words of 4 bytes
        u32 words = 0;         // words per extraction sequence
    };
    static constexpr u32 kBlocks = 5;
    std::array<Block, kBlocks> blocks = EmptyBlocks();
    static std::array<Block, kBlocks> EmptyBlocks();

    // Boost TCAM entries (88 bytes) by section type, then address.
    std::map<u32, std::map<u16, std::vector<u8>>> boost_tcam;
    std::vector<Applied> updates;

    // The package list (command 0x0C43): the NVM's default package, active
    // until a download ends; then the downloaded package is the active one,
    // named by the version (4 bytes) and name (32 bytes) of its first
    // metadata section of type 0x80000001 (zero without one).
    struct Package {
        std::array<u8, 4> version;
        std::string name;
        bool in_nvm, active, active_at_boot, modified;
    };
    std::vector<Package> packages = {{{1, 3, 4, 0}, "ozuk default package", true, true, true, false}};
    // Writes the list into a 164-byte answer: the count of packages, then
    // as many 40-byte entries as fit.
    u8 InfoList(std::vector<u8> &buffer) const;
    // Forgets what updates wrote into the classification blocks: the
    // tables as the active package loads them.
    void ForgetUpdates() { LoadTables(); }
    // Knob: a return code other than 0 refuses every update with it and the
    // given error offset and information.
    struct {
        u8 rc;
        u32 offset, info;
    } refuse = {};

private:
    // The table a section type names: its block and kind (0 XLT1, 1 XLT2,
    // 2 profile TCAM, 3 extraction sequences); false for another type.
    static bool TableOf(u32 type, u32 *block, u32 *kind);
    // Loads the tables from the active package's sections.
    void LoadTables();
    // Lists the package just downloaded as the active one.
    void ActivateDownloaded();
    // Checks a table section of an update (0 or the error information) and
    // applies it.
    u32 CheckTableSection(u32 type, const u8 *data, u32 size) const;
    void ApplyTableSection(u32 type, const u8 *data);
};

} // namespace zkt::sim

#endif
