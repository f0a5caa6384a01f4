/* The MSI test over a function's software interrupt, shared by the 40- and
 * 100-gigabit families: the cause register read once, the adapter reset,
 * the node's interrupt resources set up, the function switched to MSI with
 * its message (the node's MSI page, data 0xBEEF) in the three dwords after
 * the MSI capability's header, the family's probe of its registers, MSI
 * state and the three dwords restored, the interrupt pages freed and the
 * adapter stopped. */
#ifndef DORV_MSI_SOFTWARE_H
#define DORV_MSI_SOFTWARE_H

#include "dorv.h"

#define DORV_MSI_FAILURE_BYTES 160u

/* Fires the software interrupt and checks the registers: true when they
 * show it as they should, else false with the failure's text in `failure`
 * (DORV_MSI_FAILURE_BYTES). */
typedef bool (*DORV_MSI_PROBE)(ADAPTER_HANDLE handle, char *failure);

/* A probe's register read: true with the value, or false with the failure's
 * text in `failure` ("Cannot read register ..."): a register that cannot be
 * read shows nothing, least of all a register cleared as it should be. */
bool _DorvReadMsiProbeRegister(ADAPTER_HANDLE handle, u32 offset, u32 *value, char *failure);

/* A probe's register write: true, or false with the failure's text in
 * `failure` ("Cannot write register ..."): an interrupt the write was to
 * raise or enable proves nothing when the write never came. */
bool _DorvWriteMsiProbeRegister(ADAPTER_HANDLE handle, u32 offset, u32 value, char *failure);

/* True when the function has an MSI capability: the software interrupt's
 * message goes out only as MSI, so without it (MSI-X alone, or no message
 * interrupts at all) the test has nothing to judge and is not offered. */
bool _DorvFunctionHasMsi(_ADAPTER_NODE *node);

/* 0, or DORV_INTERRUPT_TEST_FAILED without an MSI page, when the probe
 * fails, or when the reset, the switch to MSI and back, or the message's
 * dwords saved, written or put back fail (each failure's text printed with
 * mask 0x900000); 1 without a node. */
STATUS_CODE _DorvRunSoftwareMsiTest(_ADAPTER_NODE *node, u32 cause_register, DORV_MSI_PROBE probe);

#endif
