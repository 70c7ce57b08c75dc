// Arrays of a million records. On Linux their memory is asked for in transparent huge pages,
// which the kernel hands out 2 MB at a time: filled 4 KB at a time, a million-record track costs
// thousands of page faults, more than measuring the track itself. A resize leaves the new
// elements of plain types unset (each is written once by the loop that fills it) instead of
// writing zeros over tens of megabytes first.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rira {

template <typename T> struct BigAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t { 2 } << 20;

    BigAllocator() = default;
    template <typename U> BigAllocator(const BigAllocator<U>&) noexcept { }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage)
            return std::allocator<T> {}.allocate(n);
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = std::aligned_alloc(kHugePage, rounded);
        if (!memory)
            throw std::bad_alloc();
#if defined(__linux__)
        ::madvise(memory, rounded, MADV_HUGEPAGE); // a hint: without it the pages are small
#endif
        return static_cast<T*>(memory);
    }

    void deallocate(T* p, std::size_t n)
    {
        if (n * sizeof(T) < kHugePage)
            std::allocator<T> {}.deallocate(p, n);
        else
            std::free(p);
    }

    template <typename U> void construct(U* p) noexcept(noexcept(U()))
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const BigAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <typename T> using BigVector = std::vector<T, BigAllocator<T>>;

} // namespace rira
