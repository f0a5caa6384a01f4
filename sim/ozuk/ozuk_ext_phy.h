// The board's external PHY behind a 100-gigabit function, as its firmware
// reaches it: the PHY node of the link topology (0x06E0, node type 0) with
// its handle and part number, MDIO (0x06E4/0x06E5, clause 45) routed to the
// PHY model (the LDRV PHY, sim/ldrv/, for part 0x32; the Quillon PHY in its
// QSM form, sim/quillon/, for 0x31; a failing Quillon access, or an LDRV
// read of a register the model fails, answers return code 5), and the PHY's ID EEPROM: its node (type 8, part 0x43, when it is
// programmed; else its substitute, type 7, part 0x10; or, on a board whose
// type-8 node is an EEPROM of another part, 0x44) and its 4 KiB store
// behind the I2C commands (0x06E2/0x06E3) on the node's handle, one to four
// bytes at a 16-bit offset. Without a PHY model the commands are left to the
// firmware peer (its register store, return code 2 for the nodes).
// Settings:
//   phy-node       none | handle:part: the port's PHY node          (none)
//   ldrv, quillon  key:value: a setting of that PHY model
//   id-eeprom      none | programmed[:handle] | substitute[:handle] |
//                  foreign[:handle]: the ID EEPROM's node (handle 0x50 by
//                  default); foreign: the type-8 node is another part's
//                  EEPROM, and the PHY has no ID EEPROM             (none)
//   id-eeprom-fail n: the I2C transfer n from now on the ID EEPROM fails
//   phy-flash      none | nor | paged: an SPI flash (2 MiB NOR, or the paged
//                  part of 512 KiB, identity 0x1F2400) behind the LDRV
//                  PHY's NVR interface; device 30's registers go to it
//                  (sim/blocks/ext_phy_flash.h)                     (none)
#ifndef ZKT_SIM_OZUK_EXT_PHY_H
#define ZKT_SIM_OZUK_EXT_PHY_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/ext_phy_flash.h"
#include "sim/ldrv/ldrv_phy_model.h"
#include "sim/quillon/quillon_phy_model.h"

namespace zkt::sim {

class OzukExtPhyBoard {
public:
    static constexpr const char *kSettings[] = {"phy-node", "ldrv", "quillon", "id-eeprom", "id-eeprom-fail",
                                                "phy-flash"};
    static constexpr u16 kQuillonPart = 0x31, kLdrvPart = 0x32, kIdEepromPart = 0x43, kSubstitutePart = 0x10,
                         kForeignEepromPart = 0x44;
    static constexpr u16 kIdEepromHandle = 0x50;
    static constexpr size_t kIdEepromBytes = 4096;
    static bool Handles(const std::string &key);
    bool Configure(const std::string &key, const std::string &value, std::string *error);

    // The PHY node's handle and part number (absent: no PHY model).
    void SetPhyNode(bool present, u16 handle, u16 part);
    enum class IdEeprom { kNone, kProgrammed, kSubstitute, kForeign };
    void SetIdEeprom(IdEeprom kind, u16 handle = kIdEepromHandle);
    void FailIdEepromTransfer(u32 from_now) { fail_in_ = from_now; }

    // A firmware command the board answers; false for the firmware peer.
    bool Command(QueueDescriptor &desc, u8 *rc);

    LdrvPhyModel *ldrv() { return ldrv_.get(); }
    QuillonPhyModel *quillon() { return quillon_.get(); }
    // The host's clock, which times the PHY flash's programs and erases.
    void SetClock(VirtualClock *clock)
    {
        clock_ = clock;
        if (phy_flash_)
            phy_flash_->SetClock(clock);
    }
    // The flash behind the LDRV PHY's NVR interface (null: none fitted).
    ExternalPhyFlash *phy_flash() { return phy_flash_.get(); }
    std::vector<u8> &id_eeprom() { return id_eeprom_; }
    // The ID EEPROM transfers served: (write, offset) in order.
    const std::vector<std::pair<bool, u16>> &id_eeprom_log() const { return id_eeprom_log_; }
    // Topology queries of the PHY node.
    u32 phy_node_queries() const { return phy_node_queries_; }

private:
    bool Topology(QueueDescriptor &desc, u8 *rc);
    bool Mdio(QueueDescriptor &desc, u8 *rc);
    bool I2c(QueueDescriptor &desc, u8 *rc);

    bool phy_node_ = false;
    u16 phy_handle_ = 0, phy_part_ = 0;
    std::unique_ptr<LdrvPhyModel> ldrv_;
    std::unique_ptr<QuillonPhyModel> quillon_;
    std::unique_ptr<ExternalPhyFlash> phy_flash_;
    VirtualClock *clock_ = nullptr;
    IdEeprom id_kind_ = IdEeprom::kNone;
    u16 id_handle_ = kIdEepromHandle;
    std::vector<u8> id_eeprom_ = std::vector<u8>(kIdEepromBytes, 0xFF);
    std::vector<std::pair<bool, u16>> id_eeprom_log_;
    u32 fail_in_ = 0;
    u32 phy_node_queries_ = 0;
};

} // namespace zkt::sim

#endif
