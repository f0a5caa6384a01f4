// The NVM flash of the simulated JQ40 and JQ63 ports: a serial flash reached
// through the software-sequenced flash engine (with the whole-device erase
// command these parts add), laid out as two 4 KiB shadow-RAM banks, an option
// ROM (JQ40, above 1 MiB), the firmware, a free area of the firmware's size
// and, on the JQ63, the secured module, all found through the banks' pointer
// words; the shadow RAM is loaded from the valid bank and committed back to
// the other bank, which becomes the valid one. Beside it the firmware-update peer on the update-control
// register: software stages a new firmware in the free area, clears the
// "finished" bit and sets "start"; the peer checks the staged image (header,
// length, checksum), and on success makes it the running firmware by
// pointing the firmware pointer at it; a refused image sets "refused"; a
// peer that never answers leaves "finished" clear.
//
// Topology settings of a "gigabit-zv15" function:
//   jq-flash          jq40 | jq63: the flash is this part's NVM flash
//   jq-flash-size     bytes (power of two, 1M to 16M; default 2M)
//   jq-flash-image    file holding the flash (created and laid out when empty)
//   jq-flash-secured  yes | no: flash access reports the secured flash (default no)
//                     (the flash's identity and size registers are the MAC flash's, mac-flash-...)
//   jq-firmware       accept | refuse | silent: what the update peer answers (default accept)
//
// Images for tests and the default content come from BuildJqImage.
#ifndef ZKT_SIM_GBE_JQ_FLASH_H
#define ZKT_SIM_GBE_JQ_FLASH_H

#include <string>
#include <vector>

#include "sim/blocks/flash_store.h"
#include "sim/blocks/flash_swseq_engine.h"

namespace zkt::sim {

class GbeEeprom;
class GbeZv15Model;
class RegisterFile;
struct DeviceHost;
class VirtualClock;

// What an image holds and where.
struct JqImageSpec {
    bool jq63 = false;
    u32 length = 0x200000;     // image (and flash) size
    unsigned active_bank = 0;  // the bank with the valid signature
    u32 option_rom_size = 0;   // JQ40: bytes right after the banks; JQ63: only whether word 0x4A is set
    u32 firmware_offset = 0;   // 0: right after the option ROM
    u32 firmware_size = 0x10000;
    u32 free_area_offset = 0;  // 0: right after the firmware
    u32 secured_offset = 0;    // JQ63; 0: right after the free area
    u32 firmware_payload = 0;  // bytes the header covers; 0: the whole module
    u16 mdns_size = 0x1000;    // word 41 of the firmware module
    u8 seed = 1;               // varies module contents between images
    u8 mac[6] = {0x02, 0x5A, 0x1E, 0x00, 0x21, 0x00};
    bool bad_checksum = false; // a firmware the device refuses
};

// Where BuildJqImage put things (also the pointer words it wrote).
struct JqImageLayout {
    u32 option_rom = 0, option_rom_size = 0;
    u32 firmware = 0, free_area = 0, secured = 0;
    u32 module_size = 0;
};

// A combined image; `layout` (may be null) tells where its modules are.
std::vector<u8> BuildJqImage(const JqImageSpec &spec, JqImageLayout *layout = nullptr);
// A firmware or secured module of `size` bytes as the update peer accepts it.
std::vector<u8> BuildJqFirmwareModule(u32 size, u8 seed, u16 mdns_size, bool secured, u32 payload = 0);
// True when a module at `offset` of a flash carries a header and checksum the peer accepts.
bool JqFirmwareModuleValid(const std::vector<u8> &flash, u32 offset, bool secured);
// Pointer words: 4 KiB sectors with bit 15 set.
u16 JqSectorPointer(u32 offset);

class GbeJqFlash {
public:
    static constexpr u32 kFlswControl = 0x12048;
    static constexpr u32 kFlswData = 0x1204C;
    static constexpr u32 kFlswCount = 0x12050;
    static constexpr u32 kUpdateControl = 0x12108;
    static constexpr u32 kUpdateStart = 0x80000000u;
    static constexpr u32 kUpdateRefused = 0x40000000u;
    static constexpr u32 kUpdateFinished = 0x20000000u;
    static constexpr u32 kFlashAccess = 0x1C;
    static constexpr u64 kAuthenticationNs = 1000000000ull; // 1 s
    static constexpr u64 kDeviceEraseNs = 50000000ull;       // 50 ms

    enum class Peer { kAccept, kRefuse, kSilent };

    // False when the key is not one of these; *error set for a bad value.
    // The topology settings Configure takes.
    static constexpr const char *kSettings[] = {"jq-flash", "jq-flash-size", "jq-flash-image", "jq-flash-secured", "jq-firmware"};
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    bool active() const { return active_; }
    bool jq63() const { return jq63_; }

    // Takes over the flash engine's registers of the model's register file,
    // loads the flash (laying it out when it is blank) and the shadow RAM from
    // it. The flash is the chip behind the MAC's flash lines when the port has
    // one (settings mac-flash-...), so both roads reach the same cells.
    void Attach(GbeZv15Model &model, const DeviceHost &host);
    // The model's commit: the shadow RAM written into the bank other than
    // `active`, whose signature is then cleared; answers the new active bank.
    unsigned CommitToInactive(unsigned active, const GbeEeprom &eeprom);

    FlashStore &store() { return *store_; }
    SoftwareSequencedFlash &engine() { return engine_; }
    void SetPeer(Peer peer) { peer_ = peer; }
    void SetSecured(bool secured);
    // Lays the flash out again from a spec and reloads the shadow RAM.
    void Load(const std::vector<u8> &image);
    // What the peer saw.
    unsigned updates_started() const { return updates_started_; }
    unsigned updates_accepted() const { return updates_accepted_; }
    unsigned device_erases() const { return device_erases_; }
    JqImageSpec &spec() { return spec_; }

private:
    void WriteControl(u32 value);
    void WriteUpdateControl(u32 value);
    void Authenticate();
    void LoadShadowRam();
    u16 Word(u32 word) const;

    GbeZv15Model *model_ = nullptr;
    RegisterFile *bar_ = nullptr;
    VirtualClock *clock_ = nullptr;
    FlashStore own_store_;
    FlashStore *store_ = &own_store_;
    SoftwareSequencedFlash engine_;
    JqImageSpec spec_;
    std::string image_path_;
    bool active_ = false;
    bool jq63_ = false;
    bool secured_ = false;
    Peer peer_ = Peer::kAccept;
    u32 update_control_ = kUpdateFinished;
    u64 erase_busy_until_ = 0;
    unsigned updates_started_ = 0;
    unsigned updates_accepted_ = 0;
    unsigned device_erases_ = 0;
};

} // namespace zkt::sim

#endif
