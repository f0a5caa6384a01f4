/* Module 6's adapter operations: recognising and naming the family's PEPs,
 * the opening with its windows, the function tables, the life cycle (start,
 * stop, reset, release) and the operations of an open adapter (link over the
 * PCIe link, loopback, PEP number from the VPD, offloads with RSS, VLAN
 * filter, statistics, the fixed answers). */
#ifndef PN40R_MODULE_H
#define PN40R_MODULE_H

#include "pn40r_family.h"
#include "zel_branding.h"
#include "zel_call_records.h"
#include "zel_link_mode.h"
#include "zel_pci.h"

#define PN40R_MAC_TYPE_PF 0x60001u
#define PN40R_MAC_TYPE_VF 0x60002u
#define PN40R_ADAPTER_FAMILY 6u
#define PN40R_BRANDING_ROWS 7u
#define PN40R_MSIX_WINDOW_BYTES 8192u
#define PN40R_ADAPTER_STOP_FAILED 0xC86A2004u /* "Adapter stop failed" */
#define PN40R_STATISTICS_BYTES 10368u
#define PN40R_OFFLOAD_CAPABILITIES 0x010020DDu
#define PN40R_LOOPBACK_SWITCH 6u

extern const DEVICE_NAME_ROW Global_Module6AdapterLookupTable[PN40R_BRANDING_ROWS];

/* The family record of an open adapter; null for another module's. */
pn40r_family_record *_ZelPn40rFamilyOf(ADAPTER_HANDLE handle);
/* The life-cycle bytes of the adapter structure: the hardware was
 * initialised, and the module's stop ran (the next start sets the queues
 * up). */
u8 &_ZelPn40rHardwareInitialized(ADAPTER_STRUCTURE *adapter);
u8 &_ZelPn40rStopped(ADAPTER_STRUCTURE *adapter);

/* Recognition and naming. */
u64 _ZelPn40rGetMacTypeFromPci(const PCI_DEVICE *header);
u64 _ZelPn40rGetMacTypeFromSharedCode(hw_switch_host *hw);
u8 _ZelIsRurPn40rDevice(const PCI_DEVICE *header);
u8 _ZelPn40rSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelPn40rGetMacTypeFromLocation(const DEVICE_LOCATION *location, u64 *mac_type);

/* Opening and the tables. */
void _ZelPn40rGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, u32 index, u32 size,
                               void **mapped, u64 *physical);
void _ZelPn40rGetMsixAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device);
STATUS_CODE _ZelPn40rInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags);
void _ZelPn40rInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

/* Life cycle. */
STATUS_CODE _ZelPn40rStartAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rStopAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rResetAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rReleaseAdapter(ADAPTER_HANDLE handle);

/* Link over the PCIe link, loopback and link modes. */
STATUS_CODE _ZelPn40rGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *speed);
void _ZelPn40rSetupDefaultLinkSettings(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelPn40rGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
STATUS_CODE _ZelPn40rGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
STATUS_CODE _ZelPn40rResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
STATUS_CODE _ZelPn40rGetLoopbackMode(ADAPTER_HANDLE handle, u32 *mode);
STATUS_CODE _ZelPn40rSetLoopbackMode(ADAPTER_HANDLE handle, const LINK_SETTINGS *settings);
LINK_MODE _ZelPn40rGetLinkMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode);
STATUS_CODE _ZelPn40rGetSupportedLinkMode(ADAPTER_HANDLE handle, LINK_MODE *modes, u32 *count);

/* PEP number from the PCI Vital Product Data. */
STATUS_CODE _ZelPn40rReadPepNumber(ADAPTER_HANDLE handle, u32 *pep);
STATUS_CODE _ZelPn40rGetPepNumber(ADAPTER_HANDLE handle, u32 *pep);
STATUS_CODE _ZelPn40rGetPepNumberFromVpdCapability(DEVICE_LOCATION location, u32 capability, u8 *pep);
STATUS_CODE _ZelPn40rReadVpdCapabilityData(DEVICE_LOCATION location, u32 capability, u16 address, u32 count,
                                           u8 *buffer);

/* Offloads, RSS, descriptors, packet context, VLAN filter. */
STATUS_CODE _ZelPn40rInitOffloadCapabilities(ADAPTER_HANDLE handle);
void _ZelPn40rInitOffloadDefaults(ADAPTER_HANDLE handle);
u8 _ZelPn40rIsRscCapable(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rSetOffloadMode(ADAPTER_HANDLE handle, u32 mode);
STATUS_CODE _ZelPn40rSetupRss(ADAPTER_HANDLE handle, bool enable);
STATUS_CODE _ZelPn40rSetupHwOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, void *descriptor);
STATUS_CODE _ZelPn40rUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *context);
STATUS_CODE _ZelPn40rSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable);
u8 _ZelPn40rIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 vlan);
STATUS_CODE _ZelPn40rGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *queues, u32 *entries);
u32 _ZelPn40rGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 entry);

/* Statistics and the fixed answers. */
STATUS_CODE _ZelPn40rGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length);
STATUS_CODE _ZelPn40rClearAdapterStatistics(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rResetPhy(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rGetPhyId(ADAPTER_HANDLE handle, u32 *id);
STATUS_CODE _ZelPn40rSetInterrupts(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelPn40rSetPromiscuousMode(ADAPTER_HANDLE handle, u32 mode);
u8 _ZelPn40rHasLinkChanged(ADAPTER_HANDLE handle);
u32 _ZelPn40rGetMediaType(ADAPTER_HANDLE handle);
u32 _ZelPn40rGetMsixMemorySize(ADAPTER_HANDLE handle);
u32 _ZelPn40rGetAdapterMsiXInterruptMask(ADAPTER_HANDLE handle);
u32 _ZelPn40rGetAdapterFamily(ADAPTER_HANDLE handle);

/* Points the operation slots of this header at their functions. */
void _ZelPn40rInitOperationFunctions(ADAPTER_FUNCTION_TABLE *table);

#endif
