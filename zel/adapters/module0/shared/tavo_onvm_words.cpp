// NVM words of the flash-less parts out of their oNVM: the word autoload
// records found by a scan over the record chain, and the word reader that
// answers the PCI IDs and fixed defaults for the words the oNVM does not
// carry.
#include "tavo_api.h"
#include "tavo_onvm.h"
#include "tavo_osdep.h"

namespace {

// The dwords a record takes, from its first dword's type.
u32 RecordLength(u32 dword)
{
    switch (dword & TAVO_ONVM_TYPE_MASK) {
    case TAVO_ONVM_CSR:
        return 2;
    case TAVO_ONVM_RSA_KEY:
        return 9;
    default:
        return 1;
    }
}

s32 ReadOnvmWord(tavo_hw *hw, const char *routine, u8 address, u16 *data)
{
    for (u32 i = 0; i < TAVO_ONVM_DWORDS;) {
        const u32 dword = tavo_read_reg(hw, TAVO_ONVM + 4 * i);
        const u32 type = dword & TAVO_ONVM_TYPE_MASK;
        if (type == TAVO_ONVM_END)
            break;
        // The request's low 8 bits against the record's 7-bit address.
        if (type == TAVO_ONVM_WORD &&
            ((dword >> TAVO_ONVM_WORD_ADDRESS_SHIFT) & TAVO_ONVM_WORD_ADDRESS_MASK) == address) {
            *data = (u16)(dword >> TAVO_ONVM_WORD_VALUE_SHIFT);
            TAVO_DEBUGOUT_AS(routine, "%s: Read ONVM Word 0x%02x = %x", (unsigned)address, (unsigned)*data);
            return TAVO_OK;
        }
        i += RecordLength(dword);
    }
    TAVO_DEBUGOUT_AS(routine, "%s: Requested word 0x%02x not found in OTP\n", (unsigned)address);
    return TAVO_E_ONVM_NOT_FOUND;
}

using WordReader = s32 (*)(tavo_hw *, u8, u16 *);

// One NVM word of a flash-less part. A MAC address word that is missing is
// the only failure; other missing words take their defaults.
s32 OnvmNvmWord(tavo_hw *hw, const char *routine, WordReader read, u16 word, u16 *data)
{
    struct Default {
        u16 word;
        u16 value;
    };
    static const Default kDefaults[] = {{0x04, 0xFFFF}, {0x0F, 0x7243}, {0x13, 0x00C1}, {0x1C, 0x0184}, {0x1F, 0x200C}};
    switch (word) {
    case 0x00:
    case 0x01:
    case 0x02: {
        const s32 status = read(hw, (u8)word, data);
        if (status != TAVO_OK)
            TAVO_DEBUGOUT_AS(routine, "%s: MAC Addr not found in oNVM\n");
        return status;
    }
    case 0x0B:
        *data = hw->subsystem_device_id;
        return TAVO_OK;
    case 0x0C:
        *data = hw->subsystem_vendor_id;
        return TAVO_OK;
    case 0x0D:
        *data = hw->device_id;
        return TAVO_OK;
    case 0x0E:
        *data = hw->vendor_id;
        return TAVO_OK;
    default:
        break;
    }
    for (const Default &entry : kDefaults) {
        if (entry.word == word) {
            if (read(hw, (u8)word, data) != TAVO_OK)
                *data = entry.value;
            return TAVO_OK;
        }
    }
    TAVO_DEBUGOUT_AS(routine, "%s: NVM word 0x%02x is not mapped.\n", (unsigned)word);
    *data = 0xFFFF;
    return TAVO_OK;
}

} // namespace

s32 tavo_read_onvm_word_jq40(tavo_hw *hw, u8 address, u16 *data)
{
    TAVO_DEBUGFUNC();
    return ReadOnvmWord(hw, __func__, address, data);
}

s32 tavo_read_onvm_word_jq63(tavo_hw *hw, u8 address, u16 *data)
{
    TAVO_DEBUGFUNC();
    return ReadOnvmWord(hw, __func__, address, data);
}

s32 tavo_read_onvm_jq40(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    for (u32 i = 0; i < words; i++) {
        const s32 status = OnvmNvmWord(hw, __func__, tavo_read_onvm_word_jq40, (u16)(offset + i), &data[i]);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

// One request a call: word 0 brings the whole MAC address (three words),
// any other word itself. The address goes into as many of its words as the
// caller's buffer holds: a caller of one word gets word 0 alone.
s32 tavo_read_onvm_jq63(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (offset != 0)
        return OnvmNvmWord(hw, __func__, tavo_read_onvm_word_jq63, offset, data);
    u16 address[3] = {};
    s32 result = 0;
    for (u16 word = 0; word < 3; word++)
        result |= tavo_read_onvm_word_jq63(hw, (u8)word, &address[word]);
    if (result != 0)
        TAVO_DEBUGOUT("%s: MAC Addr not found in oNVM\n");
    const u16 given = words == 0 ? 1 : words < 3 ? words : 3;
    for (u16 word = 0; word < given; word++)
        data[word] = address[word];
    return result;
}
