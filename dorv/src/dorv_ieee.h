// The IEEE conformance test modes of a port: the settings record the caller
// owns, the setting numbers, the public set-up, stop and traffic calls, and
// the gigabit and 100 Mb/s register routines behind them.
#ifndef DORV_IEEE_H
#define DORV_IEEE_H

#include "dorv.h"

#define DORV_TEST_MODE_NOT_SUPPORTED 0xC86B7021u

// The test settings record: read and filled by the set-up routines.
struct IEEE_ADAPTER_SETTINGS {
    u32 SpeedDuplex;
    u32 PacketSize;
    u32 PacketsCount;
    u32 PacketHeader;
    u32 PacketData;
    u16 PatternSize;
    u8 *Pattern;
    u32 ForceLink;        // 1 force link good, 2 normal
    u32 Disable4B5B;      // 1 bypass the 4B/5B coder, 2 normal
    u32 DisableScrambler; // 1 off, 2 normal
    u32 Force34;          // 1 force the 100 Mb/s pattern 34, 2 normal
    u32 SmartSpeed;
    u32 MasterSlave;
    u32 Ane;     // 1 autonegotiation off, 2 on and restart
    u32 MdiType; // 1 MDI-X, 2 automatic, 3 MDI
    u32 TxRxState;
    u32 LinkMode;
    u32 TestMode;
    u32 FifoPattern[6];
    s32 FifoPatternCount;
    u8 PhyAddress;
};

// What IeeeTransmitReceive does.
enum : u32 {
    IEEE_TXRX_IDLE = 0,
    IEEE_TXRX_TRANSMIT_UNIT = 2,
    IEEE_TXRX_SEND_PACKETS = 3,
    IEEE_TXRX_RECEIVE_UNIT = 4,
};

STATUS_CODE IeeeSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE IeeeStopTest(_ADAPTER_NODE *node);
STATUS_CODE IeeeTransmitReceive(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, _DORV_EVENT *stop);
STATUS_CODE IeeeRunTest(_ADAPTER_NODE *node, u32 setting, _DORV_EVENT *stop, u32 a, u32 b, u32 c);
STATUS_CODE IeeeHssRunTest(_ADAPTER_NODE *node, u32 setting, u32 pattern0, u32 pattern1, _DORV_EVENT *stop);
// Both take the cell of the node's adapter handle (its first field).
STATUS_CODE IeeeHssSetLanes(ADAPTER_HANDLE *handle_cell, u32 lanes);
STATUS_CODE IeeeHssGetLanes(ADAPTER_HANDLE *handle_cell, u8 *lanes);

// Logarithms of the signal-to-noise computations, self-contained.
double _IeeeLogNumerical(double x);
double _IeeeLog(double x);
double _IeeeLog10(double x);

// The public wrappers of the node.
STATUS_CODE DorvSetIeeeHssLanes(_ADAPTER_NODE *node, u32 lanes);
STATUS_CODE DorvGetIeeeHssLanes(_ADAPTER_NODE *node, u8 *lanes);
STATUS_CODE DorvPerformIeeeTest(_ADAPTER_NODE *node, u32 setting, _DORV_EVENT *stop, u32 a, u32 b, u32 c);
STATUS_CODE DorvPerformIeeeHssTest(_ADAPTER_NODE *node, u32 setting, u32 pattern0, u32 pattern1,
                                   _DORV_EVENT *stop);

// Gigabit (module 0) and 100 Mb/s (module 1) routines.
STATUS_CODE _IeeeGenericSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE _IeeeKzq6xSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE _IeeeKzq7xSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE _IeeeKzq6xDisableTestBits(_ADAPTER_NODE *node);
STATUS_CODE _IeeeKzq7xDisableTestBits(_ADAPTER_NODE *node);
STATUS_CODE _IeeeSetGigabitTestModes(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done);
STATUS_CODE _IeeeCHDmmdw(_ADAPTER_NODE *node, u32 device, u32 address, u32 value);

// Manage 1 lets the 40-gigabit firmware manage the port's PHY, 0 takes it
// away from the firmware.
STATUS_CODE _IeeeUlvoSetPhyManage(ADAPTER_HANDLE handle, u32 manage);

// The 10 GbE, 40 GbE, Vantri and platform routines.
STATUS_CODE _IeeeDulmeSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE _IeeeUlvoSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE _IeeeVantriSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE _IeeeKestrolmRaveskSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE _IeeeDunHollowRavesk73SetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings);
STATUS_CODE _IeeeDulmeDisableTestBits(_ADAPTER_NODE *node);
STATUS_CODE _IeeeUlvoDisableTestBits(_ADAPTER_NODE *node);
STATUS_CODE _IeeeKestrolmMeroPhyDisableTestBits(_ADAPTER_NODE *node);
// The MeroPhy pattern of the 10 GbE platform's backplane lane (takes the
// cell of the node's adapter handle); IeeeSetupTest does not route to it.
STATUS_CODE _IeeeKestrolmMeroPhySetupTest(ADAPTER_HANDLE *handle_cell, u32 setting);

#endif
