// The enhancement kernels compiled for processors with AVX2.
#include "enhance/EnhanceKernels.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
// Set for either compiler, but only clang has a push that the end of the file must pop.
#define TESMIRA_KERNEL_TARGET_PUSHED 1
#endif

namespace tesmira::enhance::kernels_avx2
{
// Four doubles fill a 256-bit register; must precede the include, which sizes Vec from it.
#define TESMIRA_KERNEL_LANES 4
#include "enhance/EnhanceKernelsImpl.h"
#undef TESMIRA_KERNEL_LANES
} // namespace tesmira::enhance::kernels_avx2

#if defined(TESMIRA_KERNEL_TARGET_PUSHED) && defined(__clang__)
#pragma clang attribute pop
#endif
