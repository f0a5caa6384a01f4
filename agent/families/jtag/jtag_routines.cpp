// The JTAG register access routines.
#include "jtag_routines.h"

#include "ujtag_table.h"

JtagRoutineSet brenmoorJtag, ondelJtag;

u64 BitReverse64(u64 v)
{
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
    v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v & 0x0000FFFF0000FFFFull) << 16);
    return (v >> 32) | (v << 32);
}

u32 BitReverse32(u32 v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

namespace {

u32 Bytes(u32 bits) { return (bits + 7) / 8; }

// A value's bytes, least significant first.
void PackLe(u64 value, u8 *buffer, u32 bytes)
{
    for (u32 i = 0; i < bytes; i++)
        buffer[i] = (u8)(value >> (8 * i));
}

u64 UnpackLe(const u8 *buffer, u32 bytes)
{
    u64 value = 0;
    for (u32 i = 0; i < bytes; i++)
        value |= (u64)buffer[i] << (8 * i);
    return value;
}

// The steps the Brenmoor and Ondel sets share, on one set's state.
struct Path {
    JtagRoutineSet &set;

    void Note(u32 status)
    {
        set.lastStatus = status;
        if (status != 0)
            set.failures++;
    }

    bool Clear()
    {
        Note(Ujtag().clearSequence(set.handle));
        return set.lastStatus == 0;
    }
    void QueueIR(u32 value, u32 bits)
    {
        u8 buffer[4] = {};
        PackLe(value, buffer, Bytes(bits));
        Note(Ujtag().appendWrite(set.handle, kJtagInstructionRegister, bits, buffer, Bytes(bits),
                                             kJtagEndState));
    }
    void QueueDR(u8 *buffer, u32 bits)
    {
        Note(Ujtag().appendWrite(set.handle, kJtagDataRegister, bits, buffer, Bytes(bits), kJtagEndState));
    }
    void QueueRead(u32 bits) { Note(Ujtag().appendRead(set.handle, kJtagDataRegister, bits, kJtagEndState)); }
    void Run(u8 *buffer)
    {
        u32 bytes = 0;
        Note(Ujtag().runSequence(set.handle, buffer, &bytes));
    }
    bool Failed() const { return set.lastStatus != 0; }
    void WriteIR(u32 value, u32 bits)
    {
        u8 buffer[4] = {};
        PackLe(value, buffer, Bytes(bits));
        Note(Ujtag().writeRegister(set.handle, kJtagInstructionRegister, bits, buffer, Bytes(bits),
                                               kJtagEndState));
    }
    int ReadId(u32 instruction, u32 bits, u32 *id)
    {
        WriteIR(instruction, bits);
        if (Failed())
            return -1;
        u8 buffer[8] = {};
        u32 bytes = 0;
        Note(Ujtag().readData(set.handle, kJtagDataRegister, 32, buffer, &bytes, kJtagEndState));
        if (Failed() || bytes != 4)
            return -1;
        *id = (u32)UnpackLe(buffer, 4);
        return 0;
    }
    // A 32-bit word sent most significant bit first.
    void QueueWord(u32 instruction, u32 word)
    {
        if (!Clear())
            return;
        QueueIR(instruction, 6);
        u8 buffer[4];
        PackLe(BitReverse32(word), buffer, 4);
        QueueDR(buffer, 32);
        Run(nullptr);
    }
    u32 ReadData(u32 *data)
    {
        u8 buffer[8] = {};
        if (!Clear())
            return 1;
        QueueIR(0x2A, 6);
        QueueRead(33);
        if (Failed())
            return 1;
        Run(buffer);
        if (Failed())
            return 1;
        // The first bit out is dropped; the next 32 are the word, its most
        // significant bit first.
        const u32 shifted = (u32)(UnpackLe(buffer, 4) >> 1) | (u32)(buffer[4] & 1) << 31;
        *data = BitReverse32(shifted);
        return 0;
    }
    // The address word was shifted only when none of its steps failed: a
    // lost step leaves the register of the access before addressed, whose
    // word the read would answer and the data write would replace, even
    // when the run after it succeeded.
    bool WriteAddress(u32 address)
    {
        const u32 before = set.failures;
        QueueWord(0x2B, address);
        return set.failures == before;
    }
    u32 ReadRegister(u32 address, u32 *data)
    {
        const bool addressed = WriteAddress(address);
        const u32 result = ReadData(data);
        return !addressed || result != 0 ? 1 : 0;
    }
    // The data goes to the register the address word named: after a failed
    // step of the address write the chain still holds the address of the
    // access before, so no data is written there (the failure is counted in
    // the set's failures).
    void WriteRegister(u32 address, u32 data)
    {
        if (WriteAddress(address))
            QueueWord(0x2C, data);
    }
    u32 Read32(u32 offset, u32 space)
    {
        u32 data = 0;
        if (ReadRegister((offset & 0xFFFF) | space << 16, &data) != 0)
            return kJtagBadRead;
        return data;
    }
    void ReadModifyWrite32(u32 offset, u32 high, u32 low, u32 value, u32 space)
    {
        u32 old = 0;
        if (ReadRegister((offset & 0xFFFF) | space << 16, &old) != 0)
            old = 0; // a failed read merges into 0
        const u64 mask = (((u64)1 << (high - low + 1)) - 1) << low;
        const u32 word = (u32)((old & ~mask) | (((u64)value << low) & mask));
        WriteRegister(offset | 0xF0000000u | space << 16, word);
    }
};

Path Brenmoor() { return Path{brenmoorJtag}; }
Path Ondel() { return Path{ondelJtag}; }

// The 40-bit command word, packed most significant bit first.
void CommandWord(u32 address, u32 a, u32 b, u32 c, u32 flag, u32 direction, u8 *buffer)
{
    const u64 word = (u64)1 << 39 | (u64)(address & 0xFFFFFF) << 15 | (u64)(a & 0x7F) << 8 | (u64)(b & 0xF) << 4 |
                     (u64)(c & 3) << 2 | (u64)(flag & 1) << 1 | (direction & 1);
    PackLe(BitReverse64(word) >> 24, buffer, 5);
}

} // namespace

void JtagSetCable(u32 handle) { brenmoorJtag.handle = handle; }

void JtagSelectTap(u32 selection)
{
    Path path = Brenmoor();
    if (path.Clear()) {
        path.QueueIR(0xFFFE, 16);
        u8 buffer[2];
        PackLe(BitReverse32(selection) >> 22, buffer, 2);
        path.QueueDR(buffer, 10);
        if (!path.Failed())
            path.Run(nullptr);
    }
    path.Note(Ujtag().clockPulses(brenmoorJtag.handle, 4));
}

int JtagReadId(u32 *id) { return Brenmoor().ReadId(0xFFE3, 16, id); }

u32 JtagCommandRead(u32 address, u32 selectorA, u32 selectorB, u32 selectorC, u32 flag, u32 *value)
{
    Path path = Brenmoor();
    u8 read[8] = {};
    *value = 0;
    if (!path.Clear())
        return 0;
    u8 word[5];
    CommandWord(address, selectorA, selectorB, selectorC, flag, 1, word);
    path.QueueIR(0xFFE9, 16);
    if (path.Failed())
        return 0;
    path.QueueDR(word, 40);
    if (path.Failed())
        return 0;
    path.QueueIR(0xFFEA, 16);
    if (path.Failed())
        return 0;
    path.QueueRead(34);
    if (path.Failed())
        return 0;
    path.Run(read);
    if (path.Failed())
        return 0;
    // Two bits out are dropped; the next 32 are the value, most significant first.
    *value = (u32)(BitReverse64(UnpackLe(read, 5)) >> 30);
    return 0;
}

void JtagCommandWrite(u32 address, u32 selectorA, u32 selectorB, u32 selectorC, u32 flag, u32 data)
{
    Path path = Brenmoor();
    if (!path.Clear())
        return;
    u8 dataWord[4];
    PackLe(BitReverse32(data), dataWord, 4);
    u8 word[5];
    CommandWord(address, selectorA, selectorB, selectorC, flag, 0, word);
    path.QueueIR(0xFFEA, 16);
    if (path.Failed())
        return;
    path.QueueDR(dataWord, 32);
    if (path.Failed())
        return;
    path.QueueIR(0xFFE9, 16);
    if (path.Failed())
        return;
    path.QueueDR(word, 40);
    if (!path.Failed())
        path.Run(nullptr);
}

// The word and register routines that the Brenmoor and Ondel sets share,
// each over its own path.
#define ZKT_JTAG_WORD_ROUTINES(prefix, path)                                                                  \
    u32 prefix##ReadData(u32 *data) { return path().ReadData(data); }                                         \
    void prefix##WriteAddress(u32 word) { path().QueueWord(0x2B, word); }                                     \
    void prefix##WriteData(u32 word) { path().QueueWord(0x2C, word); }                                        \
    u32 prefix##ReadRegister(u32 address, u32 *data) { return path().ReadRegister(address, data); }           \
    void prefix##WriteRegister(u32 address, u32 data) { path().WriteRegister(address, data); }                \
    u32 prefix##Read32(u32 offset, u32, u32, u32 space) { return path().Read32(offset, space); }              \
    void prefix##ReadModifyWrite32(u32 offset, u32 high, u32 low, u32 value, u32 space)                       \
    {                                                                                                         \
        path().ReadModifyWrite32(offset, high, low, value, space);                                            \
    }

ZKT_JTAG_WORD_ROUTINES(Jtag, Brenmoor)
void JtagQueueIR(u32 value, u32 bits) { Brenmoor().QueueIR(value, bits); }
void JtagQueueDR(u8 *buffer, u32 bits) { Brenmoor().QueueDR(buffer, bits); }
void JtagWriteIR(u32 value, u32 bits) { Brenmoor().WriteIR(value, bits); }

void OndelJtagSetCable(u32 handle) { ondelJtag.handle = handle; }

void OndelJtagSelect(u32 flag)
{
    Path path = Ondel();
    if (!path.Clear())
        return;
    path.QueueIR(0x2E, 6);
    u8 buffer[1] = {(u8)(flag ? 3 : 0)};
    path.QueueDR(buffer, 2);
    path.Run(nullptr);
}

int OndelJtagReadId(u32 *id) { return Ondel().ReadId(0x07, 6, id); }
ZKT_JTAG_WORD_ROUTINES(OndelJtag, Ondel)
u32 OndelJtagRead32Space0(u32 offset, u32 high, u32 low) { return OndelJtagRead32(offset, high, low, 0); }
u32 OndelJtagRead32Space1(u32 offset, u32 high, u32 low) { return OndelJtagRead32(offset, high, low, 1); }
u32 OndelJtagRead32Space2(u32 offset, u32 high, u32 low) { return OndelJtagRead32(offset, high, low, 2); }
void OndelJtagReadModifyWrite32Space0(u32 offset, u32 high, u32 low, u32 value)
{
    OndelJtagReadModifyWrite32(offset, high, low, value, 0);
}
void OndelJtagReadModifyWrite32Space1(u32 offset, u32 high, u32 low, u32 value)
{
    OndelJtagReadModifyWrite32(offset, high, low, value, 1);
}
void OndelJtagReadModifyWrite32Space2(u32 offset, u32 high, u32 low, u32 value)
{
    OndelJtagReadModifyWrite32(offset, high, low, value, 2);
}

#undef ZKT_JTAG_WORD_ROUTINES
void OndelJtagQueueIR(u32 value) { Ondel().QueueIR(value, 6); }
void OndelJtagQueueDR(u8 *buffer, u32 bits) { Ondel().QueueDR(buffer, bits); }
void OndelJtagWriteIR(u32 value) { Ondel().WriteIR(value, 6); }

namespace {

u32 WendrakIR(u32 handle, u32 instruction)
{
    u8 buffer[1] = {(u8)instruction};
    return Ujtag().writeRegister(handle, kJtagInstructionRegister, 6, buffer, 1, kJtagEndState);
}

u32 WendrakDR(u32 handle, u64 value, u32 bits)
{
    u8 buffer[8] = {};
    PackLe(value, buffer, Bytes(bits));
    return Ujtag().writeRegister(handle, kJtagDataRegister, bits, buffer, Bytes(bits), kJtagEndState);
}

u32 WendrakAddress(u32 space, u32 port, u32 address)
{
    return (address & 0x1FFFF) | (port & 3) << 17 | (space & 7) << 19;
}

} // namespace

u32 WendrakJtagWrite(u32 handle, u32 space, u32 port, u32 address, u32 data)
{
    if (WendrakIR(handle, 0x1A) || WendrakDR(handle, WendrakAddress(space, port, address), 22) ||
        WendrakIR(handle, 0x1B) || WendrakDR(handle, data, 33) || WendrakIR(handle, 0x1C) || WendrakIR(handle, 0x19))
        return 1;
    return 0;
}

u32 WendrakJtagRead(u32 handle, u32 space, u32 port, u32 address, u32 *value)
{
    const u32 word = WendrakAddress(space, port, address);
    if (space == 1 || space == 2) {
        // The core space answers the word asked for by the write before.
        if (WendrakIR(handle, 0x1A) || WendrakDR(handle, word, 22) || WendrakIR(handle, 0x1B) ||
            WendrakDR(handle, *value | 0x10000, 33) || WendrakIR(handle, 0x1C) || WendrakIR(handle, 0x19))
            return 1;
    }
    if (WendrakIR(handle, 0x1A) || WendrakDR(handle, word, 22) || WendrakIR(handle, 0x1D) || WendrakIR(handle, 0x19) ||
        WendrakIR(handle, 0x1B))
        return 1;
    u8 buffer[8] = {};
    u32 bytes = 0;
    if (Ujtag().readData(handle, kJtagDataRegister, 33, buffer, &bytes, kJtagEndState))
        return 1;
    *value = (u32)UnpackLe(buffer, 4);
    return 0;
}

namespace {

u32 CalderwynAccess(u32 handle, u32 command, u32 address, u32 data, bool *failed)
{
    u8 prefix[1] = {0x2}, instruction[1] = {0x84}, word[7];
    PackLe((u64)command << 48 | (u64)(address & 0xFFFF) << 32 | data, word, 7);
    u32 statuses = Ujtag().writeRegister(handle, kJtagInstructionRegister, 4, prefix, 1, kJtagEndState);
    statuses |= Ujtag().writeRegister(handle, kJtagInstructionRegister, 8, instruction, 1, kJtagEndState);
    statuses |= Ujtag().writeRegister(handle, kJtagDataRegister, 56, word, 7, kJtagEndState);
    statuses |= Ujtag().writeRegister(handle, kJtagInstructionRegister, 8, instruction, 1, kJtagEndState);
    u8 read[8] = {};
    u32 bytes = 0;
    statuses |= Ujtag().readData(handle, kJtagDataRegister, 56, read, &bytes, kJtagEndState);
    if (failed)
        *failed = statuses != 0;
    return (u32)UnpackLe(read, 4);
}

} // namespace

bool CalderwynJtagRead(u32 handle, u32 address, u32 *value)
{
    bool failed = false;
    *value = CalderwynAccess(handle, 0x20, address, 0, &failed);
    return !failed;
}

bool CalderwynJtagWrite(u32 handle, u32 address, u32 data)
{
    bool failed = false;
    CalderwynAccess(handle, 0x10, address, data, &failed);
    return !failed;
}
