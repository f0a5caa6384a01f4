// The board's external PHY behind a 100-gigabit function: the PHY and ID
// EEPROM nodes of the link topology, MDIO to the PHY model and the ID
// EEPROM's store on I2C.
#include "sim/ozuk/ozuk_ext_phy.h"

#include <algorithm>
#include <iterator>

#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Lets a board answer firmware commands for its external PHY and ID EEPROM, and turns text
// settings into that board. Settings choose the PHY node, which creates the matching PHY model,
// and then the model's own settings and its flash can follow. Commands are sorted by opcode into
// topology, I2C and MDIO; a false result leaves the command to the caller, while true means the
// return code is set, be it success or an error.
constexpr u8 kBoardNodeTypeMask = 0x0F, kBoardPhyNode = 0, kIdEepromNode = 8, kSubstituteNode = 7;
constexpr u8 kBoardOk = 0, kBoardNoEntry = 2, kBoardIoError = 5, kBoardInvalid = 14;

// Splits at the first colon, so the rest may hold further colons or be empty: "a:b:c" gives "a"
// and "b:c". Without a colon, or with nothing before it, the outputs stay as they were.
bool SplitBoardPair(const std::string &value, std::string *key, std::string *rest)
{
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    *key = value.substr(0, colon);
    *rest = value.substr(colon + 1);
    return true;
}

// The model must exist before its settings, since they are handed straight to it and not kept for
// later. The name doubles as the selector of the error text.
template <typename Model>
bool PassOnToPhy(Model *model, const std::string &name, const std::string &value, std::string *error)
{
    if (!model)
        return RefuseSetting(error, name + (name == "ldrv" ? " settings follow a phy-node of part 0x32"
                                                            : " settings follow a phy-node of part 0x31"));
    std::string key, rest;
    if (!SplitBoardPair(value, &key, &rest))
        return RefuseSetting(error, name + " is key:value");
    return model->Configure(key, rest, error);
}

} // namespace

bool OzukExtPhyBoard::Handles(const std::string &key)
{
    return std::find(std::begin(kSettings), std::end(kSettings), key) != std::end(kSettings);
}

bool OzukExtPhyBoard::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (key == "phy-node") {
        if (value == "none") {
            SetPhyNode(false, 0, 0);
            return true;
        }
        std::string handle, part;
        unsigned long h = 0, p = 0;
        if (!SplitBoardPair(value, &handle, &part) || !ParseSettingNumber(handle, 0x3FF, &h) ||
            !ParseSettingNumber(part, 0xFF, &p))
            return RefuseSetting(error, "phy-node is none or handle:part");
        // This replaces the PHY models and drops the flash, so settings given for them earlier are
        // lost; phy-node has to come first.
        SetPhyNode(true, (u16)h, (u16)p);
        return true;
    }
    if (key == "ldrv")
        return PassOnToPhy(ldrv_.get(), key, value, error);
    if (key == "quillon")
        return PassOnToPhy(quillon_.get(), key, value, error);
    if (key == "id-eeprom") {
        std::string kind = value, handle;
        unsigned long h = kIdEepromHandle;
        // A value without a colon leaves kind as the whole value and the handle at its default:
        // "substitute" keeps 0x50, "substitute:81" gives 0x51.
        if (SplitBoardPair(value, &kind, &handle) && !ParseSettingNumber(handle, 0xFFFF, &h))
            return RefuseSetting(error, "id-eeprom handle is a number");
        // The two arrays run in parallel: the position of the name found picks the kind, so both
        // must keep the same order.
        const IdEeprom kinds[] = {IdEeprom::kNone, IdEeprom::kProgrammed, IdEeprom::kSubstitute, IdEeprom::kForeign};
        const char *const names[] = {"none", "programmed", "substitute", "foreign"};
        const auto named = std::find(std::begin(names), std::end(names), kind);
        if (named == std::end(names))
            return RefuseSetting(error, "id-eeprom is none, programmed[:handle], substitute[:handle] or "
                                        "foreign[:handle]");
        SetIdEeprom(kinds[named - std::begin(names)], (u16)h);
        return true;
    }
    if (key == "phy-flash") {
        if (value != "none" && value != "nor" && value != "paged")
            return RefuseSetting(error, "phy-flash is none, nor or paged");
        // Refused before the reset below, so a flash already fitted survives a bad setting.
        if (value != "none" && !ldrv_)
            return RefuseSetting(error, "phy-flash follows a phy-node of part 0x32");
        phy_flash_.reset();
        if (value != "none") {
            phy_flash_ = std::make_unique<ExternalPhyFlash>();
            SpiFlashConfig config;
            if (value == "paged") {
                // The paged part of 512 KiB (identity 0x1F 0x24 0x00).
                config.manufacturer = 0x1F;
                config.memory_type = 0x24;
                config.capacity = 0x00;
                config.size = 0x80000;
            }
            phy_flash_->Configure(config, value == "paged");
            // The clock may have been set before the flash was fitted; SetClock covers the other
            // order.
            phy_flash_->SetClock(clock_);
        }
        return true;
    }
    // A key that matched none of the names above ends up here as id-eeprom-fail, so callers should
    // ask Handles first.
    unsigned long n = 0;
    if (!ParseSettingNumber(value, 0xFFFFFF, &n))
        return RefuseSetting(error, "id-eeprom-fail is a count of transfers");
    // 1 fails the next valid transfer, and 0 turns the failure off.
    fail_in_ = (u32)n;
    return true;
}

// The node and the models are separate: a part other than 0x31 or 0x32 is still reported in the
// topology, but has no model, so MDIO is left to the caller. Old models go even when the same part
// is set again.
void OzukExtPhyBoard::SetPhyNode(bool present, u16 handle, u16 part)
{
    phy_node_ = present;
    phy_handle_ = handle;
    phy_part_ = part;
    ldrv_.reset();
    quillon_.reset();
    phy_flash_.reset();
    if (present && part == kLdrvPart)
        ldrv_ = std::make_unique<LdrvPhyModel>();
    if (present && part == kQuillonPart)
        quillon_ = std::make_unique<QuillonPhyModel>();
}

void OzukExtPhyBoard::SetIdEeprom(IdEeprom kind, u16 handle)
{
    id_kind_ = kind;
    id_handle_ = handle;
}

bool OzukExtPhyBoard::Command(QueueDescriptor &desc, u8 *rc)
{
    switch (DescGet16(desc, 2)) {
    case 0x06E0:
        return Topology(desc, rc);
    case 0x06E2:
    case 0x06E3:
        return I2c(desc, rc);
    case 0x06E4:
    case 0x06E5:
        return Mdio(desc, rc);
    default:
        return false;
    }
}

bool OzukExtPhyBoard::Topology(QueueDescriptor &desc, u8 *rc)
{
    const u8 type = desc[18] & kBoardNodeTypeMask;
    if (type == kBoardPhyNode) {
        // Counted before the presence check, so queries on a board without a PHY node count too.
        phy_node_queries_++;
        if (!phy_node_)
            return false;
        DescPut16(desc, 20, phy_handle_);
        desc[22] = (u8)phy_part_;
        *rc = kBoardOk;
        return true;
    }
    // A board has one kind of EEPROM at a time, so at most one of these holds. Asking a programmed
    // board for the substitute type 7 finds nothing and returns false.
    const bool programmed = type == kIdEepromNode && id_kind_ == IdEeprom::kProgrammed;
    const bool substitute = type == kSubstituteNode && id_kind_ == IdEeprom::kSubstitute;
    const bool foreign = type == kIdEepromNode && id_kind_ == IdEeprom::kForeign;
    if (!programmed && !substitute && !foreign)
        return false;
    DescPut16(desc, 20, id_handle_);
    desc[22] = (u8)(programmed ? kIdEepromPart : foreign ? kForeignEepromPart : kSubstitutePart);
    *rc = kBoardOk;
    return true;
}

bool OzukExtPhyBoard::I2c(QueueDescriptor &desc, u8 *rc)
{
    // The handle in the command must be the one the topology query gave out; another handle
    // belongs to some other device and is left to the caller.
    if (id_kind_ == IdEeprom::kNone || DescGet16(desc, 20) != id_handle_)
        return false;
    const bool write = DescGet16(desc, 2) == 0x06E3;
    const u16 offset = DescGet16(desc, 22);
    const unsigned count = desc[24] & 0xF;
    // The end may touch the end of the store: at offset 4094 two bytes pass (4096) and three are
    // invalid. Invalid requests return before the failure countdown and so do not use it up.
    if (count < 1 || count > 4 || offset + count > id_eeprom_.size()) {
        *rc = kBoardInvalid;
        return true;
    }
    // Counts down to the failing transfer: with 3 set, two pass, the third gets the I/O error and
    // the count rests at 0. The failed transfer moves no data and is not logged.
    if (fail_in_ > 0 && --fail_in_ == 0) {
        *rc = kBoardIoError;
        return true;
    }
    AppendToLog(id_eeprom_log_, {write, offset});
    // Write data comes from descriptor bytes 28-31, while read data goes back in bytes 16-19.
    for (unsigned i = 0; i < count; i++) {
        if (write)
            id_eeprom_[offset + i] = desc[28 + i];
        else
            desc[16 + i] = id_eeprom_[offset + i];
    }
    *rc = kBoardOk;
    return true;
}

bool OzukExtPhyBoard::Mdio(QueueDescriptor &desc, u8 *rc)
{
    if (!ldrv_ && !quillon_)
        return false;
    const bool write = DescGet16(desc, 2) == 0x06E5;
    const unsigned device = desc[22] & 0x1F, reg = DescGet16(desc, 24);
    u16 value = DescGet16(desc, 26);
    *rc = kBoardOk;
    // With a flash fitted, its device address is taken away from the LDRV model; without one, the
    // same registers reach the model. A flash implies an LDRV model, as both are dropped together.
    if (phy_flash_ && device == ExternalPhyFlash::kNvrDevice) {
        if (write)
            phy_flash_->Write(device, reg, value);
        else
            value = phy_flash_->Read(device, reg);
    } else if (ldrv_) {
        if (write) {
            ldrv_->Write(0, device, reg, value);
        } else {
            value = ldrv_->Read(0, device, reg);
            // A read the PHY model fails is the firmware's I/O error.
            if (ldrv_->ReadFails(device, reg)) {
                *rc = kBoardIoError;
                return true;
            }
        }
    } else if ((write ? quillon_->Write(0, device, reg, value) : quillon_->Read(0, device, reg, &value)) != 0) {
        *rc = kBoardIoError;
        return true;
    }
    // Bytes 26-27 carry the data both ways, so a write leaves them as sent.
    if (!write)
        DescPut16(desc, 26, value);
    return true;
}

} // namespace zkt::sim
