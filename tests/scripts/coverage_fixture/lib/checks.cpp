// Range checks with status codes, for the coverage script's test. The test
// program takes the negative and the pair's first failure; the large value,
// the odd value and the second failure are left untaken.
#include "checks.h"
#include <cstdio>

uint32_t CheckValue(int value)
{
    if (value < 0) {
        return CHECK_NEGATIVE;  // taken
    }
    if (value > 100)
        return CHECK_TOO_LARGE;  // untaken
    uint32_t status = CHECK_SUCCESS;
    if (value % 2 != 0) {
        std::fprintf(stderr, "odd value %d is invalid\n", value);  // untaken
        status = CHECK_ODD;  // untaken
    }
    return status;
}

uint32_t CheckPair(int first, int second)
{
    uint32_t status = CheckValue(first);
    if (status != CHECK_SUCCESS) {
        return status;  // taken
    }
    status = CheckValue(second);
    if (status != CHECK_SUCCESS) {
        return status;  // untaken
    }
    return CHECK_SUCCESS;
}
