/* Public calls on what an adapter does with packets besides moving them:
 * offload capabilities and mode, the parameter records the family's offload
 * code reads (RSS, segmentation, MACsec, IPsec, flow-director and 5-tuple
 * filters), VLAN filtering, receive addresses, promiscuous modes, FCoE and
 * tunnel ports, and virtualisation (virtual functions, VMDq pools and the
 * PF/VF mailbox). */
#ifndef ZEL_OFFLOAD_CALLS_H
#define ZEL_OFFLOAD_CALLS_H

#include "zel_adapter.h"

/* Offload-mode bit of the DCE arbiter configuration. */
#define ZEL_OFFLOAD_DCE_ARBITER 0x100000u
/* How many candidates the default filters are chosen from. */
#define ZEL_FD_DEFAULT_CANDIDATES 8000u
#define ZEL_TUPLE_DEFAULT_CANDIDATES 2000u

/* Offload capabilities and mode */
ZEL_API STATUS_CODE ZelInitializeOffloadCapabilities(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetOffloadCapabilities(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetOffloadMode(ADAPTER_HANDLE handle);
ZEL_API u8 ZelIsOffloadCapable(ADAPTER_HANDLE handle, u32 bits);
ZEL_API u8 ZelIsOffloadEnabled(ADAPTER_HANDLE handle, u32 bits);
ZEL_API STATUS_CODE ZelSetOffloadMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API STATUS_CODE ZelSetHwDceArbiterConfiguration(ADAPTER_HANDLE handle, u8 enable, void *configuration);

/* Parameter records */
ZEL_API STATUS_CODE ZelSetRssParams(ADAPTER_HANDLE handle, const ZEL_RSS_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelGetTsoParams(ADAPTER_HANDLE handle, ZEL_TSO_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelSetTsoParams(ADAPTER_HANDLE handle, const ZEL_TSO_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelGetMacSecParams(ADAPTER_HANDLE handle, ZEL_MACSEC_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelSetMacSecParams(ADAPTER_HANDLE handle, const ZEL_MACSEC_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelGetIpSecParams(ADAPTER_HANDLE handle, ZEL_IPSEC_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelSetIpSecParams(ADAPTER_HANDLE handle, const ZEL_IPSEC_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelGetFDParams(ADAPTER_HANDLE handle, ZEL_FD_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelSetFDParams(ADAPTER_HANDLE handle, const ZEL_FD_PARAMETERS *parameters, u8 copy_table);
ZEL_API STATUS_CODE ZelGet5TupleParams(ADAPTER_HANDLE handle, ZEL_TUPLE_PARAMETERS *parameters);
ZEL_API STATUS_CODE ZelSetTupleParams(ADAPTER_HANDLE handle, const ZEL_TUPLE_PARAMETERS *parameters, u8 copy_table);
/* Frees the filter and security-association tables of an adapter (its release). */
ZEL_API void _ZelFreeOffloadTables(ADAPTER_STRUCTURE *adapter);

/* Filters, VLAN and receive addresses */
ZEL_API u8 ZelIsVlanIdEnabled(ADAPTER_HANDLE handle, u32 vlan_id);
ZEL_API STATUS_CODE ZelSetupVlanFiltering(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE ZelEnableDoubleVlanTag(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE ZelSetHwMacAddressPacketClassification(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u32 ZelGetNumberOfRarEntries(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetRarEntry(ADAPTER_HANDLE handle, u8 *address, u32 index);
ZEL_API STATUS_CODE ZelGetRarEntry(ADAPTER_HANDLE handle, u32 index, u8 *address, void *pool, void *valid);
ZEL_API STATUS_CODE ZelSetMacAddress(ADAPTER_HANDLE handle, u32 index, u8 *address);
ZEL_API u8 ZelCheckMacAdrForQueue(ADAPTER_HANDLE handle, u8 *address, u32 queue);
ZEL_API STATUS_CODE ZelSetPromiscuousMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API STATUS_CODE ZelSetStoreBadPacket(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE ZelEnableEth2FilterRx(ADAPTER_HANDLE handle, u8 queue, u8 filter, u16 ethertype, s32 enable);
ZEL_API STATUS_CODE ZelUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *context);
ZEL_API u32 ZelGetIpSecMaxSecurityAssociations(ADAPTER_HANDLE handle);

/* Tunnels, FCoE and tagging */
ZEL_API STATUS_CODE ZelAddUdpTunnel(ADAPTER_HANDLE handle, u16 udp_port, u8 tunnel_type, void *filter_index);
ZEL_API STATUS_CODE ZelDelUdpTunnel(ADAPTER_HANDLE handle, u8 filter_index);
ZEL_API STATUS_CODE _ZelConfigureVxlanUdpPort(ADAPTER_HANDLE handle, u16 udp_port);
ZEL_API STATUS_CODE ZelEnableRxFcoeFiltering(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelSetLegacyRxFcoeFiltering(ADAPTER_HANDLE handle, u8 enable);
/* The settings of one tag header, named by its offload-mode bit (0x10000000
 * CTS layer 2, 0x20000000 CTS layer 3, 0x40000000 SIA): its header and
 * control words (u32 each), then the shifts of their bit fields (u32 each:
 * the length field's and, for SIA, flag A's and flag B's). */
ZEL_API STATUS_CODE ZelGetCtsSiaHeaderInfo(ADAPTER_HANDLE handle, u32 selector, void *header, void *control,
                                           void *length_shift, void *flag_a_shift, void *flag_b_shift);
/* Stores the SIA header's two words (header, control). */
ZEL_API STATUS_CODE ZelUpdateSiaHeaderInfo(ADAPTER_HANDLE handle, u32 header, u32 control);

/* Virtualisation */
ZEL_API STATUS_CODE ZelGetPepNumber(ADAPTER_HANDLE handle, u32 *pep_number);
ZEL_API STATUS_CODE ZelReadPepNumber(ADAPTER_HANDLE handle, u32 *pep_number);
ZEL_API STATUS_CODE ZelEnableVirtualDevices(ADAPTER_HANDLE handle, u32 virtual_functions, u8 enable);
ZEL_API STATUS_CODE ZelScanForEnabledVirtualDevices(ADAPTER_HANDLE handle, void *devices, u32 *count);
ZEL_API STATUS_CODE ZelSendVirtualMail(ADAPTER_HANDLE handle, void *message);
ZEL_API STATUS_CODE ZelReceiveVirtualMail(ADAPTER_HANDLE handle, void *message);
ZEL_API STATUS_CODE ZelGetVfDeviceCount(ADAPTER_HANDLE handle, u32 *count);
ZEL_API u32 ZelGetNoOfVfsSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelGetNoOfVmdqPoolsSupported(ADAPTER_HANDLE handle, u32 *pools, u32 *queues_per_pool,
                                                 u8 *flag);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(AddUdpTunnel, STATUS_CODE, u16, u8, void *);
ZEL_SLOT_SIGNATURE(DelUdpTunnel, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(SetRarEntry, STATUS_CODE, u8 *, u32);
ZEL_SLOT_SIGNATURE(GetRarEntry, STATUS_CODE, u32, u8 *, void *, void *);
ZEL_SLOT_SIGNATURE(GetPepNumber, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(ReadPepNumber, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(ConfigureVxlanUdpPort, STATUS_CODE, u16);
ZEL_SLOT_SIGNATURE(InitializeOffloadCapabilities, STATUS_CODE);
ZEL_SLOT_SIGNATURE(SetOffloadMode, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(IsVlanIdEnabled, u8, u32);
ZEL_SLOT_SIGNATURE(SetupVlanFiltering, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(SetHwMacAddressPacketClassification, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(SetHwDceArbiterConfiguration, STATUS_CODE, u8, void *);
ZEL_SLOT_SIGNATURE(GetNumberOfRarEntries, u32);
ZEL_SLOT_SIGNATURE(GetIpSecMaxSecurityAssociations, u32);
/* Capability queries no public call reads: true or false. */
ZEL_SLOT_SIGNATURE(IsLinkSecCapable, u8);
ZEL_SLOT_SIGNATURE(IsRscCapable, u8);
ZEL_SLOT_SIGNATURE(EnableVirtualDevices, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(ScanForEnabledVirtualDevices, STATUS_CODE, void *, u32 *);
ZEL_SLOT_SIGNATURE(SendVirtualMail, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(ReceiveVirtualMail, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(SetStoreBadPacket, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(GetVfDeviceCount, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(EnableEth2FilterRx, STATUS_CODE, u8, u8, u16, s32);
ZEL_SLOT_SIGNATURE(UpdatePacketContextInfo, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(GetNoOfVmdqPoolsSupported, STATUS_CODE, u32 *, u32 *, u8 *);
ZEL_SLOT_SIGNATURE(SetPromiscuousMode, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SetMacAddress, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(GetNoOfVfsSupported, u32);
ZEL_SLOT_SIGNATURE(CheckMacAdrForQueue, u8, u8 *, u32);
ZEL_SLOT_SIGNATURE(EnableRxFcoeFiltering, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(SetLegacyRxFcoeFiltering, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(GetCtsSiaHeaderInfo, STATUS_CODE, u32, void *, void *, void *, void *, void *);
ZEL_SLOT_SIGNATURE(EnableDoubleVlanTag, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(UpdateSiaHeaderInfo, STATUS_CODE, u32, u32);
#endif

#endif
