// Register reads and writes at mapped addresses as statuses: a read or write
// the OS layer could not make (the kernel driver failed the request, no
// driver, no address) is its failure, ZEL_OS_IO_FAILURE; a failed read is
// never a register that holds 0. Each
// such failure is counted on its thread, so that an operation built of many
// reads (a bit-banged EEPROM, MDIO or flash transfer, a polled command
// register) can tell that one of them failed even where its own code takes
// each read's value as it comes.
#ifndef ZEL_SUPPORT_MAPPED_REGISTER_H
#define ZEL_SUPPORT_MAPPED_REGISTER_H

#include "zel_os.h"
#include "zel_status.h"

namespace zel::core {

// The register reads that failed on this thread so far.
inline thread_local u32 failed_register_reads = 0;
// The MAC register writes the public write calls answered with a failure on
// this thread so far.
inline thread_local u32 failed_register_writes = 0;

// A public register write's answer, counted when it is a failure.
inline STATUS_CODE CountedWrite(STATUS_CODE status)
{
    if (status != ZEL_SUCCESS)
        failed_register_writes++;
    return status;
}

inline STATUS_CODE MappedReadOutcome(u8 done)
{
    if (done)
        return ZEL_SUCCESS;
    failed_register_reads++;
    return ZEL_OS_IO_FAILURE;
}

inline STATUS_CODE ReadMappedRegister(void *address, u32 *value)
{
    return MappedReadOutcome(ZelReadRegister32Checked(address, value));
}

inline STATUS_CODE ReadMappedRegister(void *address, u16 *value)
{
    return MappedReadOutcome(ZelReadRegister16Checked(address, value));
}

inline STATUS_CODE ReadMappedRegister(void *address, u8 *value)
{
    return MappedReadOutcome(ZelReadRegister8Checked(address, value));
}

inline STATUS_CODE WriteMappedRegister(void *address, u32 value)
{
    return ZelWriteRegister32(address, value) ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

inline STATUS_CODE WriteMappedRegister(void *address, u16 value)
{
    return ZelWriteRegister16(address, value) ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

inline STATUS_CODE WriteMappedRegister(void *address, u8 value)
{
    return ZelWriteRegister8(address, value) ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

// Watches the register reads of one operation: Checked(status) answers the
// operation's own status, or ZEL_OS_IO_FAILURE when the operation answered
// success while one of its register reads failed (its value was then built
// of a read that never happened).
class RegisterReadWatch {
public:
    RegisterReadWatch() : start_(failed_register_reads) {}
    STATUS_CODE Checked(STATUS_CODE status) const
    {
        return status == ZEL_SUCCESS && failed_register_reads != start_ ? ZEL_OS_IO_FAILURE : status;
    }

private:
    u32 start_;
};

// The same watch over the register writes too: an operation built of a
// bit-banged or polled exchange (an EEPROM word clocked out and in) answers
// ZEL_OS_IO_FAILURE when it answered success while one of its writes failed
// (the part never saw that clock edge, command or data bit).
class RegisterAccessWatch {
public:
    RegisterAccessWatch() : writes_(failed_register_writes) {}
    STATUS_CODE Checked(STATUS_CODE status) const
    {
        status = reads_.Checked(status);
        return status == ZEL_SUCCESS && failed_register_writes != writes_ ? ZEL_OS_IO_FAILURE : status;
    }

private:
    RegisterReadWatch reads_;
    u32 writes_;
};

} // namespace zel::core

#endif
