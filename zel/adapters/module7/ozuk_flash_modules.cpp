// The flash modules' pointer words in the shadow RAM: the word index that
// locates each supported module (and names it to the firmware's NVM
// commands).
#include "ozuk_adapter.h"
#include "zel_debug.h"

STATUS_CODE _ZelOzukGetFlashModulePointerOffset(ADAPTER_HANDLE handle, u32 module, u32 *word)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    if (!zel::ozuk::OpenAdapter(handle) || !word)
        return ZEL_INVALID_PARAMETER;
    struct PointerWord {
        u32 module;
        u32 word;
    };
    static const PointerWord kPointerWords[] = {{7, 0x44}, {13, 0x46}, {14, 0x42}};
    for (const PointerWord &entry : kPointerWords) {
        if (entry.module == module) {
            *word = entry.word;
            return ZEL_SUCCESS;
        }
    }
    return ZEL_INVALID_PARAMETER;
}
