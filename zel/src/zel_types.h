/* Basic types of the access layer's C-style public interface. */
#ifndef ZEL_TYPES_H
#define ZEL_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ZEL_API extern "C"
#else
#define ZEL_API
#endif

#if defined(__GNUC__)
#define ZEL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ZEL_PRINTF(fmt, args)
#endif

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

/* Result of nearly every call: 0 success, 1 bad argument, else a composed code. */
typedef u32 STATUS_CODE;

#endif
