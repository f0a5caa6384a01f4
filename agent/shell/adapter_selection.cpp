// Adapter selectors, the adapter they name, and IEEE test-mode family names.
#include "adapter_selection.h"

#include "adapter_list.h"
#include "number_word.h"

AdapterSelector ParseAdapterSelector(const void *selector) {
    AdapterSelector result;
    const char *text = static_cast<const char *>(selector);
    if (!text || !*text) return result;
    // Read as the C library reads a decimal number: an optional sign and the
    // digits up to the first other character; a text that does not start so
    // reads as 0, the active adapter.
    const NumberWord word = ReadNumberWord(text, NumberForm::Lenient());
    if (word.valid && word.magnitude == 0) return result;
    // A number names an adapter while its 32-bit form keeps its value: up
    // to 0xFFFFFFFF, or down to -0x80000000 as two's complement. One further
    // down would wrap round to a small positive number (-4294967295 to 1).
    const u64 limit = word.negative ? 0x80000000ull : 0xFFFFFFFFull;
    if (!word.valid || word.magnitude > limit) {
        result.kind = AdapterSelectorKind::Invalid;
        return result;
    }
    const u32 number = static_cast<u32>(word.magnitude);
    result.kind = AdapterSelectorKind::Number;
    result.number = word.negative ? 0u - number : number;
    return result;
}

u32 GetAdapterHandle(const void *selector) {
    const char *text = static_cast<const char *>(selector);
    const AdapterSelector parsed = ParseAdapterSelector(selector);
    switch (parsed.kind) {
    case AdapterSelectorKind::Number:
        return parsed.number;
    case AdapterSelectorKind::Invalid:
        return kNoAdapterHandle;
    case AdapterSelectorKind::Active:
        break;
    }
    if (text && *text) return 0;  // a selector that reads as 0
    return adapterList && adapterList->activeNode ? adapterList->activeNode->slot : 0;
}

ActiveAdapterNode *GetAdapterNode(u32 handle) {
    if (!adapterList || !adapterList->openList) return nullptr;
    if (handle == 0) return adapterList->activeNode;
    return adapterList->FindAdapter(handle);
}

bool IsHandleInDeviceList(u32 handle) {
    if (!adapterList) return false;
    return adapterList->IsPCIAdapter(handle) || adapterList->IsJTAGAdapter(handle) || adapterList->IsSwitch(handle) ||
           adapterList->IsSwitchPort(handle);
}

const char *getRunningTestModeName(u32 setting) {
    if (setting >= 10 && setting <= 13) return "100M";
    if (setting >= 16 && setting <= 19) return "G";
    if (setting >= 20 && setting <= 29) return "XG";
    if (setting >= 31 && setting <= 40) return "2P5G";
    if (setting >= 42 && setting <= 51) return "5G";
    return "NONE";
}
