// The WQ72 firmware's answers over the shadow RAM and the receive path:
// read (0x31: byte address and count big-endian; the words come back two per
// dword from 0x1580C), write (0x33: one word in host order), dump (0x36: the
// flash bank takes the shadow RAM) and disable receive (0xDE: clears the
// receive enable, bit 0 of 0x3000); the NVM update opt-in query (0x3C: reply
// byte 4 as set, bit 0 = opt-in supported) and the minimal-security-revision
// update (0x3B). Their statuses are the firmware's per-command statuses; a
// read of a range holding a word the NVM fails reads of gets no valid status.
#ifndef ZKT_SIM_DULME_HOSTIF_NVM_H
#define ZKT_SIM_DULME_HOSTIF_NVM_H

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class DulmeFirmware;
class DulmeNvm;

class DulmeHostifNvm {
public:
    static constexpr u8 kRead = 0x31, kWrite = 0x33, kDump = 0x36, kDisableRx = 0xDE, kOptIn = 0x3C,
                        kSecurityRevision = 0x3B;
    static constexpr u32 kRxCtrl = 0x3000, kReplyData = 12;

    void Answer(DulmeFirmware *firmware, DulmeNvm *nvm, RegisterFile *registers);
    // Byte 4 of the opt-in reply (default 1: supported).
    void SetOptInByte(u8 value) { opt_in_ = value; }

private:
    u8 opt_in_ = 1;
};

} // namespace zkt::sim

#endif
