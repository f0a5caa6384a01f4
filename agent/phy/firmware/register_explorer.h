// RegisterExplorer: the register and module explorer role of a PHY. It
// reaches what lies beside the MAC: neighbouring devices of the chip, the
// firmware's DNL stores, I2C devices on the module cage and the plugged
// module's EEPROM, and decodes the module's memory into a readable report.
// The access operations answer "not implemented" here and leave their
// outputs alone; the SFF code tables (register_explorer_codes.cpp) are
// shared by every explorer.
#ifndef AGENT_PHY_REGISTER_EXPLORER_H
#define AGENT_PHY_REGISTER_EXPLORER_H

#include <string>

#include "phy_component.h"

#define NOT_IMPL ZEL_NOT_IMPLEMENTED
// The access operations, in slot order. Block 0xFFFFFFFF: no block.
#define REGISTER_EXPLORER_ACCESS_SLOTS(X)                                                                              \
    X(u32, ReadMac, (u32 /*register*/, u32 & /*value*/), NOT_IMPL)                                                     \
    X(u32, WriteMac, (u32 /*register*/, u32 /*value*/), NOT_IMPL)                                                      \
    X(u32, ReadNeighbourDevice, (u32 /*destination*/, u32 /*block*/, u32 /*address*/, u32 & /*value*/), NOT_IMPL)      \
    X(u32, WriteNeighbourDevice, (u32 /*destination*/, u32 /*block*/, u32 /*address*/, u32 /*value*/), NOT_IMPL)       \
    X(u32, ReadDNLpStore, (std::string /*context*/, u32 /*index*/, u32 & /*value, ORed into*/), NOT_IMPL)              \
    X(u32, ReadI2CByte, (u8 /*offset*/, u8 /*device address*/, u8 & /*byte*/), NOT_IMPL)                               \
    X(u32, WriteI2CByte, (u8 /*offset*/, u8 /*device address*/, u8 /*byte*/), NOT_IMPL)                                \
    X(u32, ReadI2CByDWord, (u8 /*offset*/, u8 /*device address*/, u32 & /*value*/), NOT_IMPL)                          \
    X(u32, AccessEEPROMByte, (bool /*write*/, u32 /*offset*/, u32 /*page*/, u8 & /*byte*/), NOT_IMPL)
// The module reports; a plain explorer answers what its I2C byte read
// answers (not implemented here).
#define REGISTER_EXPLORER_REPORT_SLOTS(X)                                                                              \
    X(u32, GetModuleInfoForSFP, (std::string & /*report*/), NOT_IMPL)                                                  \
    X(u32, GetModuleInfoForQSFP, (std::string & /*report*/), NOT_IMPL)
#define REGISTER_EXPLORER_DECLARE_REPORT(result, name, params, answer) virtual result name params;

class CAdapter;

class RegisterExplorer : public PhyComponentObject {
public:
    // Keeps the adapter; registers no tag, touches no hardware.
    explicit RegisterExplorer(CAdapter *adapter) : adapter_(adapter) {}
    ~RegisterExplorer() override = default;
    CAdapter *GetCurrentAdapter() const { return adapter_; }

    REGISTER_EXPLORER_ACCESS_SLOTS(PHY_DECLARE_SLOT)
    // The SFF code tables: every code has a text; each returns 0.
    virtual u32 GetExtendedComplianceCode(u16 code, std::string &text);
    virtual u32 GetConnectorType(u16 code, std::string &text);
    virtual u32 GetTransceiverInfo(u16 code, std::string &text);
    // sff8472: the SFP numbering of codes 4 to 6; false the QSFP one.
    virtual u32 GetEncodingInfo(bool sff8472, u16 code, std::string &text);
    // The module reports. Here the module's bytes come over the cage I2C
    // at 0xA0 and the first failed read ends the report with its status,
    // the caller's text as it was (register_explorer_sfp.cpp,
    // register_explorer_qsfp.cpp).
    REGISTER_EXPLORER_REPORT_SLOTS(REGISTER_EXPLORER_DECLARE_REPORT)

private:
    CAdapter *adapter_;
};
static_assert(4 REGISTER_EXPLORER_ACCESS_SLOTS(PHY_COUNT_SLOT) REGISTER_EXPLORER_REPORT_SLOTS(PHY_COUNT_SLOT) == 15,
              "the register explorer has 15 slots");

#undef NOT_IMPL
#endif
