/* The callbacks that keep the tool in control while a diagnostics-library test
 * runs: the abort check (ESC, Ctrl-Break), the time-out count, and the status
 * lines of the network, sender/responder and responder tests. Each takes the
 * adapter node as its context. */
#ifndef TOVA_CALLBACKS_H
#define TOVA_CALLBACKS_H

#include "zel_types.h"

#define TOVA_CALLBACK_INTERVAL_MS 250u
#define TOVA_RESPONDER_INTERVAL_MS 500u

void TovaTestCallBack(void *context);
void TovaNetworkTestCallBack(void *context);
void TovaTestSendRespCallBack(void *context);
void TovaResponderCallBack(void *context);
/* Arms (enable 1) or disarms the time-out when TIMEOUT was given. */
void TovaResetAndEnableTimeOut(u8 enable);

#endif
