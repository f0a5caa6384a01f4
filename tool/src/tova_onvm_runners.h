/* The OTP (ONVM) test runners and the NVM security and RDMA runners. */
#ifndef TOVA_ONVM_RUNNERS_H
#define TOVA_ONVM_RUNNERS_H

#include "dorv.h"
#include "tova_otp.h"

u32 TovaRunOnvmVerifyTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunOnvmIsLockedTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunOnvmFreeTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunNvmSecurityTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunRdmaTest(_ADAPTER_NODE *node, u32 card);

/* Prints the notice when the file's image version differs from the adapter's. */
u32 CompareOtpVersions(_ADAPTER_NODE *node, OTP_RECORD **config, u32 config_count);
/* Reads the adapter's OTP into records (at most 256; 31 beyond). */
u32 TovaReadOtpRecords(_ADAPTER_NODE *node, OTP_RECORD **table, u32 *count);

#endif
