// Whether the code is compiled with the address sanitizer: g++ says so with
// __SANITIZE_ADDRESS__, clang only through __has_feature(address_sanitizer).
#ifndef ZKT_SIM_ADDRESS_SANITIZER_H
#define ZKT_SIM_ADDRESS_SANITIZER_H

#if defined(__SANITIZE_ADDRESS__)
#define ZKT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZKT_ADDRESS_SANITIZER 1
#endif
#endif

#endif
