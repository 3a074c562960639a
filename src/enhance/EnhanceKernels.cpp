/*
 * Probes the processor, widest instruction set first, and keeps one kernel table for the rest of
 * the process.
 */
#include "enhance/EnhanceKernels.h"

#include <cstdlib>
#include <cstring>

namespace tesmira::enhance
{

bool KernelsSupported(const char* isa)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (std::strcmp(isa, "avx512") == 0)
        return __builtin_cpu_supports("avx512f");
    if (std::strcmp(isa, "avx2") == 0)
        return __builtin_cpu_supports("avx2");
#endif
    return std::strcmp(isa, "baseline") == 0;
}

namespace
{

const EnhanceKernels& Choose()
{
    // TESMIRA_ENHANCE_KERNELS=baseline|avx2|avx512 narrows the choice (for comparing the variants);
    // a set the processor cannot run is never taken.
    const char* wanted = std::getenv("TESMIRA_ENHANCE_KERNELS");
    const bool any = wanted == nullptr || *wanted == '\0';
    // Asking for avx512 on an AVX2-only processor fails both tests and gives baseline, not avx2;
    // so does an unknown name.
    if ((any || std::strcmp(wanted, "avx512") == 0) && KernelsSupported("avx512"))
        return kernels_avx512::kSet;
    if ((any || std::strcmp(wanted, "avx2") == 0) && KernelsSupported("avx2"))
        return kernels_avx2::kSet;
    return kernels_baseline::kSet;
}

} // namespace

const EnhanceKernels& SelectKernels()
{
    // Initialised on the first call, once even with concurrent callers; later environment changes
    // have no effect.
    static const EnhanceKernels& chosen = Choose();
    return chosen;
}

} // namespace tesmira::enhance
