// The enhancement kernels compiled for the build's baseline instruction set.
#include "enhance/EnhanceKernels.h"

#include <cstdint>

namespace tesmira::enhance::kernels_baseline
{
#include "enhance/EnhanceKernelsImpl.h"
} // namespace tesmira::enhance::kernels_baseline
