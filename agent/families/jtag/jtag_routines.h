// The register access routines of the boards on USB-JTAG cables, over the
// cable library's table (ujtag_table.h). Buffers hold their bits in shift
// order, bit 0 of byte 0 first.
//
// Brenmoor set: a 16-bit instruction register selecting a TAP, a 40-bit
// command word (start bit, 24-bit address, selectors, flag, direction; sent
// most significant bit first) with a 34-bit read-back, and a 6-bit path of
// 32-bit address and data words. The Ondel set is the same 6-bit path behind
// a 2-bit selection. Both keep a current cable handle and the last status of
// the set's last library call; queued routines stop at a failed step where
// the routine says so and decode zeros then. Wendrak: 6-bit instructions with
// a 22-bit address word and a 33-bit data word (least significant bit
// first); Calderwyn: a 4- and an 8-bit instruction with a 56-bit word.
#ifndef AGENT_FAMILIES_JTAG_JTAG_ROUTINES_H
#define AGENT_FAMILIES_JTAG_JTAG_ROUTINES_H

#include "zel_types.h"

// What a 32-bit read of the 6-bit path answers when the access failed.
constexpr u32 kJtagBadRead = 0xDEFECAD0;

u64 BitReverse64(u64 value);
u32 BitReverse32(u32 value);

// The state of a routine set.
struct JtagRoutineSet {
    u32 handle = 0;
    u32 lastStatus = 0;
    u32 failures = 0; // library calls of the set that failed, ever (an operation compares before and after)
};
extern JtagRoutineSet brenmoorJtag, ondelJtag;

// Brenmoor set.
void JtagSetCable(u32 handle);
void JtagSelectTap(u32 selection);
int JtagReadId(u32 *id);
u32 JtagCommandRead(u32 address, u32 selectorA, u32 selectorB, u32 selectorC, u32 flag, u32 *value);
void JtagCommandWrite(u32 address, u32 selectorA, u32 selectorB, u32 selectorC, u32 flag, u32 data);
u32 JtagReadData(u32 *data);
void JtagWriteAddress(u32 word);
void JtagWriteData(u32 word);
u32 JtagReadRegister(u32 address, u32 *data);
void JtagWriteRegister(u32 address, u32 data);
u32 JtagRead32(u32 offset, u32 high, u32 low, u32 space);
void JtagReadModifyWrite32(u32 offset, u32 high, u32 low, u32 value, u32 space);
void JtagQueueIR(u32 value, u32 bits);
void JtagQueueDR(u8 *buffer, u32 bits);
void JtagWriteIR(u32 value, u32 bits);

// Ondel set.
void OndelJtagSetCable(u32 handle);
void OndelJtagSelect(u32 flag);
int OndelJtagReadId(u32 *id);
u32 OndelJtagReadData(u32 *data);
void OndelJtagWriteAddress(u32 word);
void OndelJtagWriteData(u32 word);
u32 OndelJtagReadRegister(u32 address, u32 *data);
void OndelJtagWriteRegister(u32 address, u32 data);
u32 OndelJtagRead32(u32 offset, u32 high, u32 low, u32 space);
void OndelJtagReadModifyWrite32(u32 offset, u32 high, u32 low, u32 value, u32 space);
u32 OndelJtagRead32Space0(u32 offset, u32 high, u32 low);
u32 OndelJtagRead32Space1(u32 offset, u32 high, u32 low);
u32 OndelJtagRead32Space2(u32 offset, u32 high, u32 low);
void OndelJtagReadModifyWrite32Space0(u32 offset, u32 high, u32 low, u32 value);
void OndelJtagReadModifyWrite32Space1(u32 offset, u32 high, u32 low, u32 value);
void OndelJtagReadModifyWrite32Space2(u32 offset, u32 high, u32 low, u32 value);
void OndelJtagQueueIR(u32 value);
void OndelJtagQueueDR(u8 *buffer, u32 bits);
void OndelJtagWriteIR(u32 value);

// Wendrak access on a cable: 0, or 1 at the first failed shift.
u32 WendrakJtagWrite(u32 handle, u32 space, u32 port, u32 address, u32 data);
u32 WendrakJtagRead(u32 handle, u32 space, u32 port, u32 address, u32 *value);

// Calderwyn access on a cable: every shift runs whatever the ones before
// answered; true when none failed (a failed read decodes the zeroed buffer).
bool CalderwynJtagRead(u32 handle, u32 address, u32 *value);
bool CalderwynJtagWrite(u32 handle, u32 address, u32 data);

#endif
