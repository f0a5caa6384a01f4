/* The programmable adapter module: the family's identity data, its private
 * record `hw_programmable`, the register window, and the module and
 * shared-code operations. The simulated host builds its function from the
 * same values. */
#ifndef ZEL_MODULE9_YRDC_H
#define ZEL_MODULE9_YRDC_H

#include "zel_adapter.h"
#include "zel_branding.h"
#include "zel_pci.h"

#define YRDC_MAC_TYPE 0x90001u
#define YRDC_ADAPTER_FAMILY 9u
#define YRDC_BRANDING_ROWS 2u
#define YRDC_WINDOW_BYTES 4096u
/* The largest byte offset whose 32-bit register lies inside the window. */
#define YRDC_LARGEST_OFFSET 0xFFCu
#define YRDC_INVALID_MAC_REGISTER 0xC86A2006u

/* Registers of the window (byte offsets). */
#define YRDC_REGISTER_SEMAPHORE 0x000u
#define YRDC_FW_SEMAPHORE_MASK 0x880u
#define YRDC_FW_SEMAPHORE_OWNERS 0x884u /* owner byte of resource k: 0x884 + 4 x (k / 4), byte k mod 4 */

/* Shared-code results. */
#define YRDC_ERR_NOT_FAMILY (-8)
#define YRDC_ERR_RESET_TYPE (-13)
#define YRDC_ERR_FW_SEMAPHORE (-14)
#define YRDC_ERR_REG_SEMAPHORE (-15)

extern const DEVICE_NAME_ROW Global_Module9AdapterLookupTable[YRDC_BRANDING_ROWS];

typedef struct _HW_PROGRAMMABLE {
    void *RegisterBase;
    ADAPTER_STRUCTURE *Back; /* the adapter whose register calls reach the window */
    u32 MacType;             /* 1 for a family device */
    u32 InitField;           /* 33 once yrdc_init_hw ran */
    u16 DeviceId;
    u16 VendorId;
    u16 SubsystemId;
    u16 SubsystemVendorId;
    u8 RevisionId;
    u8 InitByte;
    u8 OwnerId;   /* written into the owner bytes of the firmware semaphores taken */
    u8 SkipReset; /* 0: yrdc_init_hw ends with a function reset request */
} HW_PROGRAMMABLE;

#ifdef __cplusplus
namespace zel::yrdc {

inline constexpr u16 kVendorId = ZEL_MAKER_VENDOR_ID_DEFAULT;
inline constexpr u16 kDeviceId = 0x7D90;
/* The one board the first branding row names. */
inline constexpr u16 kNamedSubsystemId = 0x0001;

} // namespace zel::yrdc
#endif

/* Module operations. */
u8 _ZelIsYrdcDevice(const PCI_DEVICE *header);
u64 _ZelYrdcGetMacTypeFromPci(const PCI_DEVICE *header);
u64 _ZelYrdcGetMacTypeFromSharedCode(HW_PROGRAMMABLE *record);
u8 _ZelYrdcSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelYrdcGetMacTypeFromLocation(const DEVICE_LOCATION *location, u64 *mac_type);
void _ZelYrdcGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, void **mapped, u64 *physical);
STATUS_CODE _ZelYrdcMapAndIdFlash(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelYrdcInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                      INIT_FLAGS flags);
STATUS_CODE _ZelYrdcReleaseAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelYrdcResetAdapter(ADAPTER_HANDLE handle);
void *_ZelYrdcGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical);
STATUS_CODE _ZelYrdcReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelYrdcWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
void _ZelYrdcInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
u32 _ZelYrdcGetAdapterFamily(ADAPTER_HANDLE handle);

/* Shared code; each takes the family record first. */
int yrdc_set_mac_type(HW_PROGRAMMABLE *record);
int yrdc_init_hw(HW_PROGRAMMABLE *record, u8 owner_id);
void yrdc_deinit_hw(HW_PROGRAMMABLE *record);
int yrdc_reset(HW_PROGRAMMABLE *record, u32 type);
int yrdc_pf_reset(HW_PROGRAMMABLE *record);
int yrdc_acquire_reg_semaphore(HW_PROGRAMMABLE *record);
int yrdc_acquire_fw_semaphore(HW_PROGRAMMABLE *record, u32 mask);
int yrdc_release_fw_semaphore(HW_PROGRAMMABLE *record, u32 mask);
void yrdc_debug(HW_PROGRAMMABLE *record, u32 level, const char *format, ...) ZEL_PRINTF(3, 4);

#endif
