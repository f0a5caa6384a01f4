/* The diagnostic test runners: each checks that the adapter has its test,
 * prints the test's line and outcome, logs the result and answers the tool's
 * code (0 pass, unsupported or skipped; 1 user abort; else the failure code). */
#ifndef TOVA_DIAG_RUNNERS_H
#define TOVA_DIAG_RUNNERS_H

#include "dorv.h"

/* 1 when the node has the test; else prints "<name> Test...UNSUPPORTED". */
u8 TovaIsTestSupported(_ADAPTER_NODE *node, u32 test);

u32 TovaRunRegisterTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunEepromTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunFifoTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunInterruptTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunRvmTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunLinkTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunMacLoopbackTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunPhyLoopbackTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunTdrTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunLoopbackTest(_ADAPTER_NODE *node, u32 card);

u32 TovaRunFlashTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunFanTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunCircuitBreakerTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunMacAddressTest(_ADAPTER_NODE *node, u32 card);
u32 TovaRunQdmxTest(_ADAPTER_NODE *node, u32 card);

/* The traffic statistics after the loopback tests: 0, 1 for a null node, or
 * the status of the failed statistics read. */
STATUS_CODE PrintDiagStats(_ADAPTER_NODE *node);

/* Letters a-z to A-Z in place. */
void TovaStringToUppercase(char *text);

#endif
