/* The on-chip one-time-programmable memory (oNVM) of the flash-less gigabit
 * parts: its registers, its record format, and the shared-code readers of
 * NVM words out of its records. */
#ifndef TAVO_ONVM_H
#define TAVO_ONVM_H

#include "tavo_hw.h"
#include "tavo_regs.h"

/* Registers of the OTP and of the shadow RAM it feeds. */
#define TAVO_OTP_PROTECT 0x12114u      /* bit 0: the OTP is write-protected */
#define TAVO_OTP_PROTECT_ON 0x1u
#define TAVO_OTP_LOCK 0x12220u         /* lock bit k in bit 0 of TAVO_OTP_LOCK + 4 * k */
#define TAVO_OTP_LOCK_BITS 32u
#define TAVO_OTP_CONTROL 0x12324u      /* programming enable and programmer state */
#define TAVO_OTP_PROGRAM_ENABLE 0x6F70A500u
#define TAVO_OTP_READY_MASK 0x5u       /* bits 0 and 2 ... */
#define TAVO_OTP_READY 0x1u            /* ... read 1 and 0 when the programmer is ready */
#define TAVO_SHADOW_RAM_WRITE 0x12018u /* bits 16-31 value, 2 and up word, 0 start, 1 done */
#define TAVO_SHADOW_RAM_START 0x1u
#define TAVO_SHADOW_RAM_DONE 0x2u
#define TAVO_SHADOW_RAM_WORDS 2048u

/* Records: the type in bits 0 to 2 of a record's first dword. */
#define TAVO_ONVM_TYPE_MASK 0x7u
#define TAVO_ONVM_END 0u          /* the written area ends here */
#define TAVO_ONVM_WORD 1u         /* one dword: address in bits 9-15, value in bits 16-31 */
#define TAVO_ONVM_CSR 2u          /* two dwords */
#define TAVO_ONVM_RSA_KEY 4u      /* nine dwords */
#define TAVO_ONVM_WORD_ADDRESS_SHIFT 9u
#define TAVO_ONVM_WORD_ADDRESS_MASK 0x7Fu
#define TAVO_ONVM_WORD_VALUE_SHIFT 16u

/* One NVM word out of its autoload record; -20 when no record holds it. */
ZEL_API s32 tavo_read_onvm_word_jq40(struct tavo_hw *hw, u8 address, u16 *data);
ZEL_API s32 tavo_read_onvm_word_jq63(struct tavo_hw *hw, u8 address, u16 *data);
/* NVM words of a flash-less part: the oNVM's, the PCI IDs, defaults. */
ZEL_API s32 tavo_read_onvm_jq40(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_read_onvm_jq63(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);

#endif
