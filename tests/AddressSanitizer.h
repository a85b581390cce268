#pragma once
// UMBRAVUE_ADDRESS_SANITIZER is defined when the tests are built with AddressSanitizer: g++
// announces it with __SANITIZE_ADDRESS__, clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define UMBRAVUE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UMBRAVUE_ADDRESS_SANITIZER 1
#endif
#endif
