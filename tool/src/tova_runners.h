/* The test runners in the fixed order the tool runs them: one table whose
 * entries name the selection flag that asks for the test, the stage of the
 * adapter's testing in which it runs, and the runner. */
#ifndef TOVA_RUNNERS_H
#define TOVA_RUNNERS_H

#include <stddef.h>

#include "dorv.h"
#include "tova_selection.h"

/* A runner: 0 for a pass or a test that is not supported or skipped, 1 for a
 * user abort, otherwise the tool's failure code. card is the adapter's
 * number from 1; settings are the link settings of the link stage. */
typedef u32 (*TOVA_RUNNER)(_ADAPTER_NODE *node, u32 card, const TOVA_TEST_SELECTION *selection,
                           LINK_SETTINGS *settings);

/* The stages of one adapter's testing. */
typedef enum _TOVA_STAGE {
    TOVA_STAGE_ADAPTER = 0, /* tests of the adapter itself */
    TOVA_STAGE_LINK = 1,    /* tests that need the link settings */
    TOVA_STAGE_ONVM = 2,    /* tests of the OTP memory */
    TOVA_STAGE_RESPONDER = 3,
} TOVA_STAGE;

typedef struct _TOVA_RUNNER_ENTRY {
    const char *Name;
    size_t SelectionFlag; /* offset of the u8 flag in TOVA_TEST_SELECTION */
    TOVA_STAGE Stage;
    TOVA_RUNNER Run;
} TOVA_RUNNER_ENTRY;

#define TOVA_RUNNER_COUNT 25u

/* The runners in their order. */
extern TOVA_RUNNER_ENTRY Global_TovaRunners[TOVA_RUNNER_COUNT];

/* Whether the selection asks for an entry's test. */
u8 TovaRunnerSelected(const TOVA_RUNNER_ENTRY *entry, const TOVA_TEST_SELECTION *selection);

/* Runs one adapter's selected tests and answers its result. */
u32 TovaCallTests(_ADAPTER_NODE *node, u32 index, TOVA_TEST_SELECTION *selection, FILE *log);

#endif
