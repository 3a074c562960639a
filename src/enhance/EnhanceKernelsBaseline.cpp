// The enhancement kernels compiled for the build's baseline instruction set.
#include "enhance/EnhanceKernels.h"

#include <cstdint>

namespace tesmira::enhance::kernels_baseline
{
#define TESMIRA_KERNEL_LANES 2
#include "enhance/EnhanceKernelsImpl.h"
#undef TESMIRA_KERNEL_LANES
} // namespace tesmira::enhance::kernels_baseline
