#pragma once
// Symbols of the enhancement library are hidden unless marked; the classes other modules use carry
// TESMIRA_ENHANCE_API so they are exported from the shared library under their mangled names.

#if defined(__GNUC__) || defined(__clang__)
#define TESMIRA_ENHANCE_API __attribute__((visibility("default")))
#else
#define TESMIRA_ENHANCE_API
#endif
