// AdminQueueCtrlStatus: the admin-queue role of a PHY, the interface through
// which the 100-gigabit and system-on-chip families' handlers send firmware
// commands. Every operation is listed once, in slot order, with its default:
// 0xC86A0003 and no output, except the text lookups.
#ifndef AGENT_PHY_ADMIN_QUEUE_CTRL_STATUS_H
#define AGENT_PHY_ADMIN_QUEUE_CTRL_STATUS_H

#include <string>
#include <vector>

#include "zel/adapters/module7/ozuk_link_types.h"
#include "phy_component.h"

// What the vocabulary tells of an opcode.
struct AQOpcodeDetails {
    u16 dataLength = 0;
    u16 flags = 0;
    std::string name;
    std::string hint; // the flags to set, for a person composing a raw command
};

// The command given to the firmware's DNL engine; its low three bits are sent.
enum e_DNL_RUN_CMD : u32 { DNL_RUN_RESET = 0 };

#define ADMIN_QUEUE_CTRL_STATUS_SLOTS(X)                                                                               \
    X(u32, GetAQOpcodeInfo, (u16, AQOpcodeDetails &), ZEL_NOT_IMPLEMENTED)                                             \
    X(std::string, GetAQErrorCode, (u16), "Unknown error")                                                             \
    X(u32, GetAQLinkStatus, (ozuk_aqc_get_link_status_data &), ZEL_NOT_IMPLEMENTED)                                    \
    X(u32, AQRestartLink, (), ZEL_NOT_IMPLEMENTED)                                                                     \
    X(u32, AQSetPhyConfigOzuk, (const ozuk_aqc_set_phy_cfg_data &), ZEL_NOT_IMPLEMENTED)                               \
    X(u32, AQSoftReset, (), ZEL_NOT_IMPLEMENTED)                                                                       \
    X(u32, AQHardReset, (), ZEL_NOT_IMPLEMENTED)                                                                       \
    X(u32, AQEnableLinkManagement, (bool, bool), ZEL_NOT_IMPLEMENTED)                                                  \
    X(u32, AQSetPhyLoopback, (std::string), ZEL_NOT_IMPLEMENTED)                                                       \
    X(u32, AQSetMACLoopback, (bool), ZEL_NOT_IMPLEMENTED)                                                              \
    X(u32, AQEnableFWManagement, (bool, bool, bool), ZEL_NOT_IMPLEMENTED)                                              \
    X(u32, GetAQPhyAbilitiesNoMedia, (std::string &), ZEL_NOT_IMPLEMENTED)                                             \
    X(u32, GetDNLStatus, (std::string &, std::string &), ZEL_NOT_IMPLEMENTED)                                          \
    X(u32, GetModuleInfoAQPhyAbilities, (std::string &), ZEL_NOT_IMPLEMENTED)                                          \
    X(u32, GetANAbilitiesPhyPStores, (std::vector<std::string> &, std::vector<std::string> &), ZEL_NOT_IMPLEMENTED)    \
    X(u32, RestoreFWDefault, (), ZEL_NOT_IMPLEMENTED)                                                                  \
    X(u32, GetPortHandleUsingTopologyAQ, (u16, u16, u16 &, u16 &, bool, u16), ZEL_NOT_IMPLEMENTED)                     \
    X(u32, TopologyAQAccessGPIO, (u16, bool &, u16, bool), ZEL_NOT_IMPLEMENTED)                                        \
    X(u32, GetAQPhyAbilities, (bool, u16, ozuk_aqc_get_phy_caps_data &), ZEL_NOT_IMPLEMENTED)                          \
    X(u32, LESMStateTimer, (u32 &), ZEL_NOT_IMPLEMENTED)                                                               \
    X(u32, LESMState,                                                                                                  \
      (std::string &, std::string &, std::string &, std::string &, u32 &, std::string &, bool &),                      \
      ZEL_NOT_IMPLEMENTED)                                                                                             \
    X(u32, LESMStateTimeout, (std::vector<std::string> &), ZEL_NOT_IMPLEMENTED)                                        \
    X(u32, LESMPhyTypes, (std::vector<std::string> &), ZEL_NOT_IMPLEMENTED)                                            \
    X(u32, LESMFecModes, (std::vector<std::vector<std::string>> &), ZEL_NOT_IMPLEMENTED)                               \
    X(u32, GetLinkStatusPStore, (bool &), ZEL_NOT_IMPLEMENTED)                                                         \
    X(u32, DNLRunCommand, (e_DNL_RUN_CMD, u16, bool), ZEL_NOT_IMPLEMENTED)                                             \
    X(std::string, GetLinkGetStatusPhyType, (u64, bool), "UNKNOWN")                                                    \
    X(u32, ReadMDIO, (u16, u8, u16, u16 &), ZEL_NOT_IMPLEMENTED)                                                       \
    X(u32, WriteMDIO, (u16, u8, u16, u16), ZEL_NOT_IMPLEMENTED)

class AdminQueueCtrlStatus : public PhyComponentObject {
public:
    // Registers no tag; the adapter is not owned.
    explicit AdminQueueCtrlStatus(CAdapter *adapter = nullptr) : adapter_(adapter) {}
    CAdapter *GetCurrentAdapter() const { return adapter_; }
    ADMIN_QUEUE_CTRL_STATUS_SLOTS(PHY_DECLARE_SLOT)

    // The text of a result that stands for a firmware return code (the PHY
    // abilities' result): a value beyond 16 bits is the access layer's status
    // of a send the firmware never answered and names no return code, so it
    // is not cut down to one.
    std::string ReturnCodeText(u32 result)
    {
        return result > 0xFFFF ? std::string("Unknown error") : GetAQErrorCode(static_cast<u16>(result));
    }

protected:
    CAdapter *adapter_;
};

#endif
