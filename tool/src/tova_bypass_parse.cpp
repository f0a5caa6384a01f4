// The bypass option words: events, actions, watchdog time-outs and the
// action texts.
#include <string.h>

#include "orvu.h"
#include "tova_bypass.h"
#include "zel_debug.h"

const char *const TovaBypassEventKeywords[ZEL_BYPASS_EVENT_COUNT] = {
    "BYPASS_FORCE", "BYPASS_AUX_ON", "BYPASS_MAIN_ON", "BYPASS_MAIN_OFF", "BYPASS_AUX_OFF", "BYPASS_WD_TIMEOUT",
};

namespace {

struct ActionWord {
    const char *word;
    u32 mode;
};
// In the order they are looked for: keep wins over the others.
const ActionWord kActionWords[] = {{"KEEP", 4}, {"NORMAL", 1}, {"BYPASS", 2}, {"ISOLATE", 3}, {"AUTO", 0}};

const char *const kTimeoutWords[] = {"1", "1.5", "2", "3", "4", "8", "16", "32"};

const char *const kModeTexts[] = {"AUTO", "NORMAL", "BYPASS", "ISOLATE", "NOP"};

} // namespace

u32 TovaBypassGetEventFromStr(char *text, u32 *event)
{
    OrvuStrUpper(text);
    for (u32 i = 0; i < ZEL_BYPASS_EVENT_COUNT; i++) {
        if (strstr(text, TovaBypassEventKeywords[i])) {
            *event = i;
            return 0;
        }
    }
    ZelDebugPrint("\nError: Invalid Event String in TovaBypassGetEventFromStr()!\n");
    return TOVA_BYPASS_FAILED;
}

u32 TovaParseBypassPowerAction(char *text, u32 *mode)
{
    OrvuStrUpper(text);
    for (const ActionWord &action : kActionWords) {
        if (strstr(text, action.word)) {
            *mode = action.mode;
            return 0;
        }
    }
    ZelDebugPrint("\nError: Invalid Action string in TovaParseBypassPowerAction()!\n");
    return TOVA_BYPASS_FAILED;
}

u32 TovaParseBypassTimeoutValue(char *text, u32 *index)
{
    OrvuStrUpper(text);
    for (u32 i = 0; i < sizeof(kTimeoutWords) / sizeof(kTimeoutWords[0]); i++) {
        if (strcmp(text, kTimeoutWords[i]) == 0) {
            *index = i;
            return 0;
        }
    }
    ZelDebugPrint("\nError: Invalid Timeout string in TovaParseBypassTimeoutValue()!\n");
    return TOVA_BYPASS_FAILED;
}

void TovaBypassModeToStr(u32 mode, char *buffer, u32 size)
{
    if (!buffer || size == 0)
        return;
    memset(buffer, 0, size);
    const char *text = "Unknown";
    if (mode < sizeof(kModeTexts) / sizeof(kModeTexts[0]))
        text = kModeTexts[mode];
    else
        ZelDebugPrint("\nError: Invalid Mode in TovaBypassModeToStr()!\n");
    strncpy(buffer, text, size - 1);
}
