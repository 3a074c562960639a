#pragma once
// Buffers and tables of the enhancement, aligned to 64 bytes: a cache line, and the width of an
// AVX-512 vector, so that the kernels' vector loads and stores never straddle two lines (from the
// heap's 16-byte alignment, every other 32-byte and every 64-byte access would).

#include <cstddef>
#include <new>
#include <vector>

namespace tesmira::enhance
{

template <typename T> struct CacheAlignedAllocator
{
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};

    CacheAlignedAllocator() = default;
    template <typename U> CacheAlignedAllocator(const CacheAlignedAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), kAlignment)); }
    void deallocate(T* pointer, std::size_t count) noexcept
    {
        ::operator delete(pointer, count * sizeof(T), kAlignment);
    }

    template <typename U> [[nodiscard]] bool operator==(const CacheAlignedAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <typename T> using AlignedVector = std::vector<T, CacheAlignedAllocator<T>>;

} // namespace tesmira::enhance
