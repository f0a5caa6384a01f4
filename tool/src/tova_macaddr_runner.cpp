// The MAC address test: the words after MACADDR are prefixes (six
// hexadecimal digits) compared with the first three bytes of the adapter's
// permanent address; the last word examined decides the code.
#include <string.h>

#include "tova_cmdparse.h"
#include "tova_diag_runners.h"
#include "tova_log.h"
#include "tova_print.h"

namespace {

constexpr u32 kLogMacAddress = 67;
constexpr u32 kMacMismatch = 16;
constexpr u32 kNoValidPrefix = 18;
constexpr u32 kMostPrefixes = 5;
constexpr size_t kPrefixLength = 6;

} // namespace

void TovaStringToUppercase(char *text)
{
    for (; text && *text; text++) {
        if (*text >= 'a' && *text <= 'z')
            *text = (char)(*text - 'a' + 'A');
    }
}

u32 TovaRunMacAddressTest(_ADAPTER_NODE *node, u32 card)
{
    TovaSilentAwarePrintf("MAC Address Test...");
    char prefix[8] = "";
    const u8 *address = DorvGetPermanentNetAddress(node);
    if (address)
        snprintf(prefix, sizeof(prefix), "%02X%02X%02X", address[0], address[1], address[2]);

    u32 result = 0;
    u32 valid = 0;
    const s32 option = CmdParseFindParameter("MACADDR");
    for (s32 index = option + 1; option >= 0 && index <= (s32)CmdParseGetParameterCount(); index++) {
        char word[CMDPARSE_WORD_SIZE] = "";
        _CmdParseGetParameterByNumber(index, word, sizeof(word));
        if (!word[0] || word[0] == '/' || word[0] == '-')
            break;
        u32 value = 0;
        if (CmdParseGetHexValueByIndex(index, &value) < 0 || strlen(word) != kPrefixLength) {
            TovaSilentAwarePrintf("\nParameter '%s' is not a valid MAC address and will be ignored.", word);
            result = kMacMismatch;
            continue;
        }
        valid++;
        TovaStringToUppercase(word);
        if (strcmp(word, prefix) == 0) {
            TovaSilentAwarePrintf("\nPASSED MAC Address: %s", word);
            TovaLogError(kLogMacAddress, card, 1);
            result = 0;
        } else {
            TovaLogError(kLogMacAddress, card, 0);
            TovaSilentAwarePrintf("\nFAILED MAC Address: %s", word);
            result = kMacMismatch;
        }
        if (valid == kMostPrefixes)
            break;
    }
    if (valid == 0) {
        TovaSilentAwarePrintf("\nA valid MAC address prefix was not entered.");
        result = kNoValidPrefix;
    }
    TovaSilentAwarePrintf("\n");
    return result;
}
