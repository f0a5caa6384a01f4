// LinkSec (MACsec) on the data path of the simulated 10-gigabit port from
// the ZV59 on.
//
// Transmit: a frame whose advanced data descriptor asks for LinkSec (dword 2
// bit 18) while the transmit control 0x8A04 holds a mode (bits 1:0) leaves
// with a SecTAG behind its addresses: EtherType 0x88E5; the TCI/AN byte
// with the SC bit (0x8A04 bit 5: the SCI of 0x8A08/0x8A0C and port 1 follow
// the packet number), E and C for mode 2 and the association number of the
// transmit SA select (0x8A10 bit 4); short length 0; the packet number
// (0x8A14 byte-swapped, counting up by one per frame). A 16-byte integrity
// value over the addresses, the SecTAG and the data, keyed by the transmit
// key 0x8A1C-0x8A28 (sim/blocks/keyed_integrity.h), goes at its end; the
// data is carried as it was, not enciphered.
// Receive: while the receive control 0x8F04 holds a validation mode (bits
// 3:2) a received MACsec frame is checked under the receive key
// 0x8F20-0x8F2C, its SecTAG and integrity value come off, and it lands
// marked security processed (status bit 17), with security result 1 (bits
// 28:27) when its integrity value is wrong.
#ifndef ZKT_SIM_DULME_LINKSEC_H
#define ZKT_SIM_DULME_LINKSEC_H

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

struct DulmeLinkSec {
    static constexpr u32 kDescriptorBit = 1u << 18; // advanced data descriptor dword 2
    static constexpr u32 kProcessed = 1u << 17, kIntegrityError = 1u << 27;

    // Puts the SecTAG and the integrity value on a frame sent with the
    // descriptor bit (nothing while the transmit mode is off).
    static void Protect(RegisterFile *registers, Frame &frame);
    // Takes the SecTAG and the integrity value off a received MACsec frame
    // while validation is on: the status bits it lands with; 0 (the frame
    // untouched) for any other frame.
    static u32 Open(const RegisterFile &registers, Frame &frame);
};

} // namespace zkt::sim

#endif
