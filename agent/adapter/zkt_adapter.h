// CZKTAdapter: the common adapter over the access layer and the diagnostics
// library. Its device constructor opens the adapter through the diagnostics
// node and reads its identity; its primitives (MAC, EEPROM, PHY, flash, PCI
// configuration, I2C, TESK) are thin calls into the access layer on the
// node's handle. Every family adapter derives from it.
#ifndef AGENT_ADAPTER_ZKT_ADAPTER_H
#define AGENT_ADAPTER_ZKT_ADAPTER_H

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "adapter.h"
#include "dorv_txrx.h"

class CZKTAdapter : public CAdapter {
public:
    // Init flags of the constructor.
    static constexpr u32 kInitDefault = 0xFF000000u;

    CZKTAdapter();
    CZKTAdapter(unsigned slot, ZEL_DEVICE *record, unsigned initFlags);
    ~CZKTAdapter() override;

    using CAdapter::AQPhyReset;

    // Overridden operations, in slot order.
    u16 AQ_API_MDIO_Read(u32 port, u32 mmd, u32 reg) override;
    void AQ_API_MDIO_Write(u32 port, u32 mmd, u32 reg, u32 value) override;
    u32 AQ_API_MDIO_ReadStatus(u32 port, u32 mmd, u32 reg, u16 *value) override;
    u32 AQ_API_MDIO_WriteStatus(u32 port, u32 mmd, u32 reg, u16 value) override;
    u32 BlinkLED() override;
    u32 ReadEEPROM(u32 offset, u16 *value) override;
    u32 WriteEEPROM(u32 offset, u16 value) override;
    u32 ReadMac(u32 reg, u32 *value) override;
    u32 WriteMac(u32 reg, u32 value) override;
    u32 ReadPhy(u32 page, u32 reg, u16 *value) override;
    u32 WritePhy(u32 page, u32 reg, u16 value) override;
    u32 ReadTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 WriteTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 value) override;
    u32 ReadFlash(u32 offset, u16 *value) override;
    u32 WriteFlash(u32 offset, u16 value) override;
    u32 ReadPCIe(u32 offset, u32 *value) override;
    u32 WritePCIe(u32 offset, u32 value) override;
    u32 ReadAnalogPCIe(u32 offset, u32 *value) override;
    u32 WriteAnalogPCIe(u32 offset, u32 value) override;
    u32 ReadI2C(u8 offset, u8 device, u8 *value) override;
    u32 WriteI2C(u8 offset, u8 device, u8 value) override;
    u32 ReadCI2C(u8 device, u16 reg, u16 *value) override;
    u32 WriteCI2C(u8 device, u16 reg, u16 value) override;
    // The transmit worker, the polled transmit/receive step and the
    // throughput (zkt_adapter_traffic.cpp).
    u32 ThreadedTransmit() override;
    u32 KillTxThread() override;
    // The parameter record a new transmit worker copies: by default one
    // built from the IEEE settings; a family with its own record gives it.
    virtual _DORV_TXRX_PARAMETERS TransmitParameters();
    u32 TransmitReceive() override;
    u32 GetTxRxBandwidth(std::string &json) override;
    using CAdapter::GetTxRxBandwidth;
    // The counter reports (zkt_adapter_counters.cpp).
    u32 SendStatCounters(tdQueryType kind) override;
    u32 SendAllStatCounters();
    // The transmit part of the polled step, after the receive part's status.
    u32 TransmitStep(u32 state, u32 receiveStatus);
    u32 getMacAddress() override;
    u32 setPacketDestAddress(u64 address) override;
    u32 isSOC(bool &soc) override;

    // Link and PHY settings (zkt_adapter_link.cpp).
    u32 getSpeedDuplex() override;
    u32 getMasterSlave() override;
    u32 getANE() override;
    u32 getLinkStatus() override;
    u32 getMSFault() override;
    u32 getLocalReceiver() override;
    u32 getRemoteReceiver() override;
    u32 getSpeed() override;
    u32 getDuplex() override;
    u32 setSpeed(char *text) override;
    u32 setDuplex(ModeType full) override;
    u32 setSpeedDuplex(char *text, ModeType full) override;
    u32 setMasterSlave(_IEEE_MASTER_SLAVE choice) override;
    u32 setANE(_IEEE_ANE choice) override;
    u32 SetLinkModeZKT(std::string name) override;
    u32 getLinkMode(u32 &mode, std::string &name);
    u32 setLinkMode(u32 mode);

    // Summary, versions, remote fault, symbol errors (zkt_adapter_summary.cpp)
    // and the time to link (zkt_adapter_ttl.cpp).
    u32 getRemoteFault(CFunctionInfo *info) override;
    u32 GetNVMVersion(std::string &text) override;
    u32 GetEtrackId(std::string &text) override;
    u32 GetSummaryGeneral(JSONWriter &w) override;
    u32 getTTL(u64 timeout, u64 stable) override;
    using CAdapter::getTTL;
    u32 GetFirmwareVersion(std::string &text) override;
    u32 GetSymbolErrors(bool &errors) override;

    // Link statistics (zkt_adapter_stats.cpp): the node's family statistics
    // record refreshed, and its counters as one JSON object.
    u32 GetStats();
    u32 LinkGetStats(std::string &json) override;
    using CAdapter::LinkGetStats;


    // Operations this class adds after the interface's last one.
    virtual u32 setPacketSize(unsigned size);
    virtual std::string GetClassName();
    virtual u32 AQPhyReset(bool external, bool hard);

    // Identity and set-up.
    u32 SetInitType(unsigned flags);
    u32 setPhyDevice(unsigned device);
    u32 setPhyAddress(unsigned address);
    u32 getPhyAddress();
    u32 getMediaType();
    u32 setPCIAlign();
    bool IsValidPhyID(unsigned id);
    void SetPhyIdString(unsigned id);
    u32 DetectExternalPhy(std::string &name);
    bool DetectLodrevanPhy();
    bool DetectOrrimoPhy();
    bool DetectOstremalPhy();
    bool DetectQuillanePhy();
    bool DetectOtherBaseTPhys();

    // A register behind an address/data window of MAC registers: the address
    // written, then the data read or written (through the adapter's own
    // ReadMac/WriteMac), each status into lastStatus. A failed address write
    // ends the access: the data register would reach whatever register the
    // window held before.
    u32 ReadThroughWindow(u32 addressRegister, u32 dataRegister, u32 address, u32 *value);
    u32 WriteThroughWindow(u32 addressRegister, u32 dataRegister, u32 address, u32 value);

    // Read-modify-write of a MAC or PHY register.
    u32 WriteMacBits(u32 reg, u32 mask, bool set);
    u32 WritePhyBits(u32 page, u32 reg, u16 mask, bool set);

    // Bit-banged I2C on the MAC register of bus `port`.
    u32 I2C_SetClk(u32 port, void *p, u8 level);
    u32 I2C_SetData(u32 port, void *p, u8 level);
    u32 I2C_GetData(u32 port, void *p, u8 *bit);
    u32 I2C_SetDataDir(u32 port, void *p, bool output);
    u32 I2C_Start(u32 port, void *p);
    u32 I2C_Stop(u32 port, void *p);
    u32 I2C_ClockBitOut(u32 port, void *p, u8 bit);
    u32 I2C_ClockBitIn(u32 port, void *p, u8 *bit);
    u32 I2C_ClockByteOut(u32 port, void *p, u8 byte);
    u32 I2C_ClockByteIn(u32 port, void *p, u8 *byte);
    u32 I2C_SetACK(u32 port, void *p);
    u32 I2C_GetACK(u32 port, void *p);
    u32 I2C_ResetBus(u32 port, void *p);

    // The access-layer handle held in the node.
    ADAPTER_HANDLE Handle() const { return adapterNode.AdapterHandle; }

    CZKTAdapter *aqAdapter = nullptr;
    std::unique_ptr<std::thread> txThread;
    ZEL_DEVICE *deviceRecord = nullptr;
    u64 deviceFamily = 0;
    DEVICE_LOCATION location = {};
    u32 txResourceCount = 0;
    std::unique_ptr<u8[]> packetBuffer;
    u64 txCount = 0;
    u64 txRetries = 0;
    u64 rxCount = 0;
    u32 lastStatus = 0;
    u8 packetDestAddress[8] = {};
    u32 currentSpeed = 0;
    u32 duplexMode = 2;
    // The polled step's counts, kept per adapter.
    u32 packetsToSendCount = 0;
    u32 packetsToTxPerLoop = 0;
    u32 loadCount = 0xFFFFFFFFu;
    // Set by the worker when its test has returned.
    std::shared_ptr<std::atomic<bool>> txThreadDone;
    std::unique_ptr<MacBuilder> macBuilder;

private:
    u32 I2CRegisterBit(u32 port, u32 bit, bool set);
    bool DetectByPhyIdentifier(bool (*matches)(u16 register2, u16 register3));
};

// The MDIO hooks the external PHY's interface expects from its user; they act
// on the adapter tempAdapter_AQ names. Nothing in the agent names one: while
// it is null a write answers 0xC86A2001, a read 0, and nothing is touched.
extern CZKTAdapter *tempAdapter_AQ;
u32 AQ_API_MDIO_Write(u32 port, u32 mmd, u32 reg, u32 value);
u16 AQ_API_MDIO_Read(u32 port, u32 mmd, u32 reg);
// No block operations: the first two do nothing, the third has no results and
// the fourth answers 0. The wait is in milliseconds.
void AQ_API_MDIO_BlockWrite(u32 port, u32 mmd, u32 reg, u32 value);
void AQ_API_MDIO_BlockRead(u32 port, u32 mmd, u32 reg);
u32 *AQ_API_MDIO_BlockOperationExecute(u32 port);
u32 AQ_API_MDIO_MaxBlockOperations();
void AQ_API_Wait(u32 milliseconds);

// Sets the interpreter's global "ADAPTERINIT" (when an interpreter exists).
void SetAdapterInitVariable(const char *value);

#endif
