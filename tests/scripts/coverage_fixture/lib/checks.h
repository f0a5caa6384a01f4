// Range checks with status codes, for the coverage script's test.
#pragma once
#include <cstdint>

constexpr uint32_t CHECK_SUCCESS = 0;
constexpr uint32_t CHECK_NEGATIVE = 0xC86A0001;
constexpr uint32_t CHECK_TOO_LARGE = 0xC86A0002;
constexpr uint32_t CHECK_ODD = 0xC86A0004;

uint32_t CheckValue(int value);
uint32_t CheckPair(int first, int second);
