// Takes some of the failure branches of lib/checks.cpp.
#include "checks.h"

int main()
{
    int bad = 0;
    bad += CheckValue(-1) != CHECK_NEGATIVE;
    bad += CheckValue(4) != CHECK_SUCCESS;
    bad += CheckPair(-2, 4) != CHECK_NEGATIVE;
    bad += CheckPair(2, 4) != CHECK_SUCCESS;
    return bad;
}
