// RegisterExplorerOKL: the register and module explorer of the 100-gigabit
// and system-on-chip families. Each access is one admin-queue command on the
// adapter's handle (register_explorer_okl.cpp); the module reports read the
// plugged SFP or QSFP module byte by byte (register_explorer_sfp.cpp,
// register_explorer_qsfp.cpp). Port, cage handle and cage type come from the
// adapter's port mapping at each call.
#ifndef AGENT_PHY_REGISTER_EXPLORER_OKL_H
#define AGENT_PHY_REGISTER_EXPLORER_OKL_H

#include "register_explorer.h"

class RegisterExplorerOKL : public RegisterExplorer {
public:
    explicit RegisterExplorerOKL(CAdapter *adapter) : RegisterExplorer(adapter) {}

    u32 ReadNeighbourDevice(u32 destination, u32 block, u32 address, u32 &value) override;
    u32 WriteNeighbourDevice(u32 destination, u32 block, u32 address, u32 value) override;
    u32 ReadDNLpStore(std::string context, u32 index, u32 &value) override;
    u32 ReadI2CByte(u8 offset, u8 deviceAddress, u8 &byte) override;
    u32 WriteI2CByte(u8 offset, u8 deviceAddress, u8 byte) override;
    u32 ReadI2CByDWord(u8 offset, u8 deviceAddress, u32 &value) override;
    u32 AccessEEPROMByte(bool write, u32 offset, u32 page, u8 &byte) override;
    u32 GetModuleInfoForSFP(std::string &report) override;
    u32 GetModuleInfoForQSFP(std::string &report) override;
};

#endif
