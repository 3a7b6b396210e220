#pragma once
// Large zeroed blocks for pictures and page layers.  A view-sized block that is given back is kept
// for the next one of about its size: opening a board asks for the same few view-sized pictures
// and layers every time, and memory the system maps in afresh costs far more on first touch than
// clearing a block already in place.  The whole large pages of a fresh block are backed by large
// pages where the system offers them, so that their first touch costs a few page faults rather
// than one per small page.  Small blocks go straight to malloc and free.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace tallisk {

// Blocks from this size on are kept when given back.
inline constexpr std::size_t kKeptBlockMin = std::size_t{1} << 20;
// At most this much is kept; the oldest kept block goes first.
inline constexpr std::size_t kKeptBlocksBudget = std::size_t{64} << 20;

// `bytes` zeroed bytes (like calloc), from a kept block when one fits; null when memory is short
// even after the kept blocks were let go.
void* TakeZeroedBlock(std::size_t bytes);

// `bytes` bytes of any content, from a kept block as it was given back when one fits: for a taker
// that writes every byte before it reads one, which saves clearing them first.
void* TakeUnclearedBlock(std::size_t bytes);

// Gives a block from TakeZeroedBlock, TakeUnclearedBlock (or malloc) back; null is accepted.
void GiveBackBlock(void* block);

// Gives a block from TakeZeroedBlock, TakeUnclearedBlock (or malloc) straight back to the system, never kept; null is
// accepted.
void ReleaseBlock(void* block);

// Lets every kept block go (memory running short).
void DropKeptBlocks();

// The bytes kept now.
std::size_t KeptBlockBytes();

// Storage for buffers of plain values that start zeroed and keep their size: it comes from
// TakeZeroedBlock, and an element made without a value keeps the zero bytes already there instead
// of being written, so pages that nothing writes are never touched (memory the system maps in costs
// far more on first touch than the clear itself).  Not for containers that shrink and grow again:
// the reused elements would keep their old bytes.
template <class T>
struct TZeroedAllocator {
    static_assert(std::is_trivial_v<T>, "only plain values are left as zero bytes");
    using value_type = T;
    TZeroedAllocator() = default;
    template <class U>
    TZeroedAllocator(const TZeroedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (void* block = TakeZeroedBlock(n * sizeof(T))) return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { GiveBackBlock(p); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const TZeroedAllocator&, const TZeroedAllocator&) { return true; }
};

// A buffer of `n` zero values, sized once: `TZeroedVector<T> buffer(n);`.
template <class T>
using TZeroedVector = std::vector<T, TZeroedAllocator<T>>;

}  // namespace tallisk
