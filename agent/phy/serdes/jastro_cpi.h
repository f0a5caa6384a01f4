// JastroCPI: the command port of the Jastro SerDes firmware, three registers
// in the adapter's TESK space 2. The agent takes the port (ownership
// handshake with the requester identity 0x30), reads 32-bit words of the
// firmware's DRAM in two 16-bit halves, and gives the port back.
#ifndef AGENT_PHY_JASTRO_CPI_H
#define AGENT_PHY_JASTRO_CPI_H

#include "zel_types.h"

class CAdapter;

class JastroCPI {
public:
    static constexpr u32 kControl = 0x180B08, kData = 0x180BB4, kOwner = 0x180BB8;
    static constexpr u32 kIdentity = 0x30;

    explicit JastroCPI(CAdapter *adapter) : adapter_(adapter) {}

    u32 ReadRegisterCPI(u32 address, u32 *value);
    u32 WriteRegisterCPI(u32 address, u32 value);
    u32 ReadCPIControlRegister(u32 *value) { return ReadRegisterCPI(kControl, value); }
    u32 ReadCPIOwnerRegister(u32 *value) { return ReadRegisterCPI(kOwner, value); }
    u32 ReadCPIDataRegister(u32 *value) { return ReadRegisterCPI(kData, value); }
    u32 WriteCPIControlRegister(u32 value) { return WriteRegisterCPI(kControl, value); }

    // 0 once the port is ours (at once when the owner register already says
    // so), a failing access status, or 0xC86B8001 after five unanswered
    // attempts (50 to 250 ms apart).
    u32 RequestCpiOwnership();
    u32 ReleaseCpiOwnership();
    // One DRAM word at the low 16 bits of the address; *value 0 on failure.
    // Ownership, once taken, is given back on every path.
    u32 ReadDram(u32 address, u32 *value);

private:
    // Up to five writes of the command, waiting step, 2 x step ... after
    // each, until the data register masked equals the answer.
    u32 Ask(u32 command, u32 stepMs, u32 answerMask, u32 answer, u32 *data);
    u32 Handshake(u32 command);
    // The command until the data register's bits 23:16 equal the code;
    // *answer is the data register's bits 15:0.
    u32 AskHalf(u32 command, u32 code, u32 *answer);

    CAdapter *adapter_;
};

#endif
