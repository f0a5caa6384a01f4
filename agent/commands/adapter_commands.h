// The adapter commands of the agent: adapter management, register access,
// information and output commands and ADMINQ.
// Every one has the interpreter's command shape, acts on the adapter its
// selector names (or the active one) and reports failures as text; all
// return 0.
#ifndef AGENT_COMMANDS_ADAPTER_COMMANDS_H
#define AGENT_COMMANDS_ADAPTER_COMMANDS_H

#include "ieee_test_modes.h"
#include "zel_types.h"

struct vtclInterp;

#define ZKT_ADAPTER_COMMAND(name) int name(vtclInterp *interp, int argc, char **argv, void *selector)

// Adapter management.
ZKT_ADAPTER_COMMAND(vexaCommandAdd);
ZKT_ADAPTER_COMMAND(vexaCommandDel);
ZKT_ADAPTER_COMMAND(vexaCommandChange);
ZKT_ADAPTER_COMMAND(vexaCommandShow);
ZKT_ADAPTER_COMMAND(vexaCommandBlink);
ZKT_ADAPTER_COMMAND(vexaCommandReset);
ZKT_ADAPTER_COMMAND(vexaCommandPhy);
ZKT_ADAPTER_COMMAND(vexaCommandListPhy);
ZKT_ADAPTER_COMMAND(vexaCommandSetPhy);

// The device list: DEVLIST, LIST, SUB.
ZKT_ADAPTER_COMMAND(vexaCommandDevList);
ZKT_ADAPTER_COMMAND(vexaCommandList);
ZKT_ADAPTER_COMMAND(vexaCommandSub);

// Information and output: PCI, INFOLIST, IOSTATUS/IOINFO, DI, VER,
// SETOUTPUT, SLEEP, HAL; EEPINFO and FLASHINFO; ADMINQ.
ZKT_ADAPTER_COMMAND(vexaCommandPCI);
ZKT_ADAPTER_COMMAND(vexaCommandInfoList);
ZKT_ADAPTER_COMMAND(vexaCommandIoStatus);
ZKT_ADAPTER_COMMAND(vexaCommandDebugInfo);
ZKT_ADAPTER_COMMAND(vexaCommandVer);
ZKT_ADAPTER_COMMAND(vexaCommandSetOutput);
ZKT_ADAPTER_COMMAND(vexaCommandSleep);
ZKT_ADAPTER_COMMAND(vexaCommandHAL);
ZKT_ADAPTER_COMMAND(vexaCommandEepinfo);
ZKT_ADAPTER_COMMAND(vexaCommandFlashinfo);
ZKT_ADAPTER_COMMAND(vexaCommandAdminQ);

// The structured command tree: SNIVA.
ZKT_ADAPTER_COMMAND(vexaCommandSniva);
// The JSON self-test: JSONTEST.
ZKT_ADAPTER_COMMAND(vexaCommandJsonUnitTest);

// Status: STATUS and STATUSBASET (one behaviour), and the long report of
// MAC type 0x30002 they call.
ZKT_ADAPTER_COMMAND(vexaCommandStatusEx);
ZKT_ADAPTER_COMMAND(vexaCommandStatusBaseT);
ZKT_ADAPTER_COMMAND(vexaCommandStatusWendrak);

// SerDes and link measurements.
ZKT_ADAPTER_COMMAND(vexaCommandHss);
ZKT_ADAPTER_COMMAND(vexaCommandGetRXStatus);
ZKT_ADAPTER_COMMAND(vexaCommandTXFFE);
ZKT_ADAPTER_COMMAND(vexaCommandSNR);
ZKT_ADAPTER_COMMAND(vexaCommandPCIVOM);
ZKT_ADAPTER_COMMAND(vexaCommandTTL);
ZKT_ADAPTER_COMMAND(vexaCommandEyeHeightMargining);

// Register reads.
ZKT_ADAPTER_COMMAND(vexaCommandReep);
ZKT_ADAPTER_COMMAND(vexaCommandRmii);
ZKT_ADAPTER_COMMAND(vexaCommandRmac);
ZKT_ADAPTER_COMMAND(vexaCommandRoxbr);
ZKT_ADAPTER_COMMAND(vexaCommandRtesk);
ZKT_ADAPTER_COMMAND(vexaCommandRflash);
ZKT_ADAPTER_COMMAND(vexaCommandRi2c);
ZKT_ADAPTER_COMMAND(vexaCommandRci2c);
ZKT_ADAPTER_COMMAND(vexaCommandRsdp);
ZKT_ADAPTER_COMMAND(vexaCommandRpcie);
ZKT_ADAPTER_COMMAND(vexaCommandRapcie);
ZKT_ADAPTER_COMMAND(vexaCommandReadLCB);
ZKT_ADAPTER_COMMAND(vexaCommandReadRoot);
// Register writes.
ZKT_ADAPTER_COMMAND(vexaCommandWmac);
ZKT_ADAPTER_COMMAND(vexaCommandWeep);
ZKT_ADAPTER_COMMAND(vexaCommandWmii);
ZKT_ADAPTER_COMMAND(vexaCommandWoxbr);
ZKT_ADAPTER_COMMAND(vexaCommandWtesk);
ZKT_ADAPTER_COMMAND(vexaCommandWflash);
ZKT_ADAPTER_COMMAND(vexaCommandWi2c);
ZKT_ADAPTER_COMMAND(vexaCommandWci2c);
ZKT_ADAPTER_COMMAND(vexaCommandWpcie);
ZKT_ADAPTER_COMMAND(vexaCommandWapcie);
ZKT_ADAPTER_COMMAND(vexaCommandWsdp);
ZKT_ADAPTER_COMMAND(vexaCommandWriteLCB);
ZKT_ADAPTER_COMMAND(vexaCommandWriteRoot);
ZKT_ADAPTER_COMMAND(vexaCommandWCEEP);

// Register spaces of vexaReadRegister.
enum RegisterType : u32 {
    REGISTER_PHY = 0,
    REGISTER_MAC = 1,
    REGISTER_TESK = 2,
    REGISTER_EEPROM = 3,
    REGISTER_PCI = 4,
    REGISTER_SDP = 5,
    REGISTER_I2C = 6,
    REGISTER_FLASH = 7,
    REGISTER_TESK_FORTY_GIG = 8,
    REGISTER_ANALOG_PCIE = 9,
    REGISTER_COMBINED_I2C = 10,
    REGISTER_OXBR = 11,
    REGISTER_LCB = 12,
};

// Reads, prints and returns a register or range (the last value read; 0xFFFF
// without an adapter). ok (when given) is false when a parameter did not
// convert and nothing was read, or when the first read failed (reported);
// a later failure ends a range, which answers the last value read.
u32 vexaReadRegister(char **argv, int argc, void *selector, RegisterType type, bool *ok = nullptr);

// Counter reports and traffic: QR, QT, GETSTATS, HC, RX, TX, T1, SETPATTERN,
// LBC; the IEEE test modes (one function per word) and XX.
ZKT_ADAPTER_COMMAND(vexaCommandQr);
ZKT_ADAPTER_COMMAND(vexaCommandQt);
ZKT_ADAPTER_COMMAND(vexaCommandGetStats);
ZKT_ADAPTER_COMMAND(vexaCommandHc);
ZKT_ADAPTER_COMMAND(vexaCommandRx);
ZKT_ADAPTER_COMMAND(vexaCommandTx);
ZKT_ADAPTER_COMMAND(vexaCommandT1);
ZKT_ADAPTER_COMMAND(vexaCommandSetPattern);
ZKT_ADAPTER_COMMAND(vexaCommandLBC);
ZKT_ADAPTER_COMMAND(vexaCommandXx);
#define ZKT_DECLARE_TEST_MODE(suffix, word, setting, branches) ZKT_ADAPTER_COMMAND(vexaCommand##suffix);
IEEE_TEST_MODES(ZKT_DECLARE_TEST_MODE)
#undef ZKT_DECLARE_TEST_MODE

class CAdapter;
// Sends "Ethernet Address: " and the address the adapter reads now, without
// the line end; a read that fails sends its error line in place of the
// address and answers false.
bool SendStationAddress(CAdapter *adapter);
// The identity block ADD prints.
void PrintAdapterIdentity(CAdapter *adapter);

#endif
