// CAdminQ: the agent's own access object for the firmware admin queue of a
// 40-gigabit function. It opens the queue on construction and shuts it down
// on destruction, and sends one 32-byte descriptor per command through the
// access layer: debug register access, PHY, module (I2C) and internal PHY
// register access, version, PHY abilities, link status, restart of
// auto-negotiation, link management (PHY debug), the set-PHY-configuration
// command, and the firmware's internal-data dump and modify commands. Every
// line it prints goes out at priority 1.
#ifndef AGENT_FAMILIES_CADMINQ_H
#define AGENT_FAMILIES_CADMINQ_H

#include <string>
#include <vector>

#include "adapter_types.h"
#include "zel_types.h"

struct HSS_SETTING;

// The raw 32-byte descriptor (little-endian fields) with byte helpers.
struct AqDescriptor {
    u8 bytes[32] = {};

    u16 Get16(u32 at) const { return static_cast<u16>(bytes[at] | bytes[at + 1] << 8); }
    u32 Get32(u32 at) const { return Get16(at) | static_cast<u32>(Get16(at + 2)) << 16; }
    void Put16(u32 at, u16 value)
    {
        bytes[at] = static_cast<u8>(value);
        bytes[at + 1] = static_cast<u8>(value >> 8);
    }
    void Put32(u32 at, u32 value)
    {
        Put16(at, static_cast<u16>(value));
        Put16(at + 2, static_cast<u16>(value >> 16));
    }
    u16 Flags() const { return Get16(0); }
    u16 Opcode() const { return Get16(2); }
    u16 ReturnValue() const { return Get16(6); }
};
static_assert(sizeof(AqDescriptor) == 32, "an admin-queue descriptor is 32 bytes");

// The link-status record the get-link-information command fills.
struct AqLinkStatus {
    u32 phyType = 0;
    u32 linkSpeed = 0;
    u8 linkInfo = 0;
    u8 anInfo = 0;
    u8 extInfo = 0;
    u8 loopback = 0;
    bool lseEnabled = false;
    u16 maxFrameSize = 0;
    u8 config = 0;  // bit 0 FC-FEC, bit 1 RS-FEC, bit 2 CRC
};

// The PHY-abilities record as the firmware writes it.
struct AqPhyAbilities {
    u8 bytes[536] = {};
};
static_assert(sizeof(AqPhyAbilities) == 536, "the PHY-abilities record is 536 bytes");

enum AQ_PhyResetType : u32 { AQ_PHY_NO_RESET = 0, AQ_PHY_INTERNAL_RESET = 1, AQ_PHY_EXTERNAL_RESET = 2, AQ_PHY_EXTERNAL_HARD_RESET = 3 };
enum AQ_Clusters : u32 { AQ_CLUSTER_PORT0 = 4, AQ_CLUSTER_PORT1 = 5, AQ_CLUSTER_PORT2 = 6, AQ_CLUSTER_PORT3 = 7 };

class CAdminQ {
public:
    // Display view of a returned descriptor (the dump layout).
#pragma pack(push, 1)
    struct aq_desc {
        u16 flags;
        u16 opcode;
        u16 datalen;
        u16 retval;
        u32 cookieHigh;
        u32 cookieLow;
        u8 clusterId;
        u8 nextTable;
        u8 reserved[2];
        u32 nextIndex;
        u32 addressHigh;
        u32 addressLow;
    };
#pragma pack(pop)
    static_assert(sizeof(aq_desc) == 32, "the display view covers the 32-byte descriptor");

    CAdminQ();
    CAdminQ(ADAPTER_HANDLE handle, u32 entries);
    ~CAdminQ();
    CAdminQ(const CAdminQ &) = delete;
    CAdminQ &operator=(const CAdminQ &) = delete;

    // Opens the queue with `entries` entries when 1 to 256, else 2.
    void init(u32 entries);

    u32 ReadRegister(u32 address, u32 *value);
    u32 WriteRegister(u32 address, u64 value);
    u32 ReadMDIO(u32 device, u32 reg, u16 *value);
    u32 WriteMDIO(u32 device, u32 reg, u16 value);
    u32 ReadInternalPhy(u32 reg, u32 *value);
    u32 WriteInternalPhy(u32 reg, u32 value);
    u32 ReadI2C(u32 reg, u32 device, u8 *value);
    u32 WriteI2C(u32 reg, u32 device, u8 value);
    std::string GetVersion();
    AqPhyAbilities GetPHYAbility();
    u32 GetLinkStatus(AqLinkStatus *status);
    u32 RestartAN(u32 restart, u32 enableLink);
    // The send's status, or the firmware's refusal as the access layer's.
    u32 SetPhyDebug(AQ_PhyResetType type, bool manage);
    u32 SetPhyDebugAllPorts(AQ_PhyResetType type, bool manage);
    u32 SetLinkMode(HSS_SETTING setting);
    AqDescriptor GetUlvoAqSetPhyConfig();
    u32 ModifyRegister(u32 value);
    u32 ModifyData(u8 table, u16 index, u16 value, AQ_Clusters cluster);
    std::vector<std::string> DumpData(u32 index, u32 count, AQ_Clusters cluster);
    void execute(u16 opcode);

    // Display.
    void ShowStatus(u32 status);
    void AQShowErr(u16 returnValue);
    void showdesc(const AqDescriptor &desc);  // version view
    void showdesc(const aq_desc &desc);       // dump view
    void display();

    // The texts of ShowStatus and AQShowErr (empty for return value 0).
    static std::string StatusText(u32 status);
    static std::string ReturnValueText(u16 returnValue);

    u8 portLinkManaged = 0;
    u8 allPortsLinkManaged = 0;
    ADAPTER_HANDLE adapterHandle = 0;
    char textBuffer[256] = {};

private:
    u32 Send(AqDescriptor &desc, u8 *buffer, u32 size);
    // A send without a buffer whose failure is shown with ShowStatus.
    u32 SendShown(AqDescriptor &desc);
    u32 SendPhyDebug(AQ_PhyResetType type, u8 manageBits, bool manage);
    u32 PhyRegisterCommand(u16 opcode, u8 interface, u32 device, u32 reg, u32 *value);
    void Line(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void ShowDump(const AqDescriptor &desc);
};

// A descriptor zeroed, with the opcode and the direct-command flags 0x2000.
AqDescriptor FillDirectCommand(u16 opcode);

#endif
