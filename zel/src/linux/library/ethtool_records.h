/* The records the OS network drivers take on a datagram socket: the
 * interface request (an interface name and the request's argument), the
 * ethtool driver-information and EEPROM records, and the request numbers.
 * These are the kernel's wire formats; their sizes are checked. */
#ifndef ZEL_ETHTOOL_RECORDS_H
#define ZEL_ETHTOOL_RECORDS_H

#include "zel_types.h"

/* Socket requests */
#define ZEL_SIOCGIFFLAGS 0x8913ul /* read the interface flags */
#define ZEL_SIOCSIFFLAGS 0x8914ul /* set the interface flags */
#define ZEL_SIOCETHTOOL 0x8946ul  /* an ethtool request */

#define ZEL_INTERFACE_FLAG_UP 0x1
#define ZEL_INTERFACE_NAME_SIZE 16

/* ethtool commands */
#define ZEL_ETHTOOL_GET_DRIVER_INFO 3u
#define ZEL_ETHTOOL_GET_EEPROM 11u
#define ZEL_ETHTOOL_SET_EEPROM 12u

#pragma pack(push, 1)

/* The interface request: the name, then either a pointer to the ethtool
 * record or the interface flags. */
typedef struct _ZEL_INTERFACE_REQUEST {
    char Name[ZEL_INTERFACE_NAME_SIZE];
    union {
        void *Data;
        s16 Flags;
        u8 Raw[24];
    };
} ZEL_INTERFACE_REQUEST;

/* ethtool command 3: what the driver says about itself. */
typedef struct _ZEL_DRIVER_INFO {
    u32 Command;
    char Driver[32];
    char Version[32];
    char FirmwareVersion[32];
    char BusInfo[32];
    char ExpansionRomVersion[32];
    u8 Reserved[12];
    u32 PrivateFlagCount;
    u32 StatisticsCount;
    u32 TestInfoLength;
    u32 EepromDumpLength;
    u32 RegisterDumpLength;
} ZEL_DRIVER_INFO;

/* ethtool commands 11 and 12: the header; Length data bytes follow it. The
 * maker's drivers read the access word in Magic. */
typedef struct _ZEL_EEPROM_REQUEST {
    u32 Command;
    u32 Magic;
    u32 Offset;
    u32 Length;
} ZEL_EEPROM_REQUEST;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZEL_INTERFACE_REQUEST) == 40, "the interface request is 40 bytes");
static_assert(sizeof(ZEL_DRIVER_INFO) == 196, "the driver information record is 196 bytes");
static_assert(sizeof(ZEL_EEPROM_REQUEST) == 16, "the EEPROM request header is 16 bytes");
#endif

/* NVM access word: device ID << 16 | write flags << 12 | transaction | module. */
#define ZEL_NVM_ACCESS_WORD(device_id, write_flags, transaction, module)                                              \
    ((((u32)(device_id)) << 16) | ((((u32)(write_flags)) & 0x3u) << 12) | ((u32)(transaction)) | ((u32)(module)&0xFFu))
#define ZEL_NVM_TRANSACTION(word) ((word)&0xF00u)
#define ZEL_NVM_MODULE(word) ((word)&0xFFu)
#define ZEL_NVM_DEVICE_ID(word) ((u16)((word) >> 16))

/* Transaction codes */
#define ZEL_NVM_CONTINUE 0x000u
#define ZEL_NVM_FIRST 0x100u
#define ZEL_NVM_LAST 0x200u
#define ZEL_NVM_SINGLE 0x300u
#define ZEL_NVM_ERASE 0x400u
#define ZEL_NVM_IMAGE 0xA00u
#define ZEL_NVM_ANSWER 0xE00u
#define ZEL_NVM_COMMAND 0xF00u
#define ZEL_NVM_CAPABILITY_MODULE 14u

#endif
