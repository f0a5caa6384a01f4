/* The test selection: one record of the tests and displays the command line
 * asks for, with the external loopback counts and the sender/responder pair,
 * and the speed words of the link tests. */
#ifndef TOVA_SELECTION_H
#define TOVA_SELECTION_H

#include "dorv.h"

#define TOVA_EXTLB_SPEEDS 10u

typedef struct _TOVA_TEST_SELECTION {
    u8 StopOnFailure;
    u8 RegisterTest;
    u8 FifoTest;
    u8 EepromTest;
    u8 InterruptTest;
    u8 ExternalLoopbackTest;
    u8 MacLoopbackTest;
    u8 PhyLoopbackTest;
    u8 InternalLoopbackTest;
    u8 LinkTest;
    u8 NetworkTest;
    u8 TdrTest;
    u8 MacAddressTest;
    u8 SenderResponderTest;
    u8 RvmTest;
    u8 Responder;
    u8 TimeToLinkTest;
    u8 QdmxTest;
    u8 ShowEepromVersion;
    u8 ShowOtpVersion;
    u8 FlashTest;
    u8 CircuitBreakerTest;
    u8 FanTest;
    u8 OnvmProtectionTest;
    u8 OnvmVerificationTest;
    u8 OnvmFreeLocationsTest;
    u8 NvmSecurityTest;
    u8 RdmaTest;
    /* Packets to send at 10, 100, 1000, 2500, 10000, 20000, 25000, 40000,
     * 50000 and 100000 Mb/s. */
    u32 ExternalLoopbackCounts[TOVA_EXTLB_SPEEDS];
    _ADAPTER_NODE_LIST *SenderAdapter;
    _ADAPTER_NODE_LIST *ResponderAdapter;
    u32 PairChosen;
    u32 SenderIndex;
    u32 ResponderIndex;
} TOVA_TEST_SELECTION;

/* Fills the record from the options: 0, or 18 for wrong EXTLB, SENDRESP or
 * ONVMTEST words (testing is then stopped). */
u32 TovaFindTestsToRun(TOVA_TEST_SELECTION *selection);
u8 TovaGetExtraExternalLoopbackParameters(TOVA_TEST_SELECTION *selection);
u8 TovaGetExtraPeerSenderResponderParameters(TOVA_TEST_SELECTION *selection);
/* The word after FORCEDSPEED or AUTONEGSPEED into Global_SpeedDuplex. */
u8 TovaGetForcedSpeedDuplexParameters(void);
u8 TovaGetAutoNegSpeedDuplexParameters(void);

#endif
