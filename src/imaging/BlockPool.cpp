#include "imaging/BlockPool.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace tallisk {

namespace {

struct KeptBlock {
    void* block;
    std::size_t size;  // usable bytes
};

// A block mapped on its own: `size` bytes asked for, `length` bytes mapped from `block`.
struct MappedBlock {
    void* block;
    std::size_t size;
    std::size_t length;
};

struct Pool {
    std::mutex lock;
    std::vector<KeptBlock> kept;  // oldest first
    std::size_t bytes = 0;
    std::vector<MappedBlock> mapped;
};

// Never destroyed: pictures held by other static objects are given back during exit.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

// A kept block this large serves a request: never one that would waste more than a quarter.
bool Fits(std::size_t size, std::size_t bytes) { return size >= bytes && size - bytes <= bytes / 4; }

// Blocks from this size on are mapped on their own, aligned to and in whole large pages, which the
// system is asked to back with large pages: a fresh view-sized picture then costs a few page faults
// instead of thousands, each of which costs far more than clearing the memory it brings.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Fresh zeroed memory of `bytes` mapped on its own; null when the system has none.
void* MapBlock(std::size_t bytes) {
    if (bytes > SIZE_MAX / 4) return nullptr;
    const std::size_t length = RoundUp(bytes, std::size_t{4096});
    void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = RoundUp(begin, kLargePage);
    if (start > begin) munmap(raw, start - begin);
    const std::uintptr_t end = begin + length + kLargePage;
    if (end > start + length) munmap(reinterpret_cast<void*>(start + length), end - (start + length));
    void* block = reinterpret_cast<void*>(start);
    // Only whole large pages: a partly used one at the end would hold memory nothing uses.  Without
    // large pages the memory serves all the same.
    madvise(block, bytes / kLargePage * kLargePage, MADV_HUGEPAGE);
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.mapped.push_back({block, bytes, length});
    return block;
}

// The size of a block given back: the bytes asked for a mapped one, else what malloc holds.  Sets
// `length` for a mapped block, 0 for a malloc one.  The pool's lock is held.
std::size_t SizeOf(Pool& pool, void* block, std::size_t& length) {
    for (const MappedBlock& m : pool.mapped)
        if (m.block == block) {
            length = m.length;
            return m.size;
        }
    length = 0;
    return malloc_usable_size(block);
}

// Returns a block to the system: unmapped when mapped on its own, else freed.
void Release(void* block) {
    if (!block) return;
    std::size_t length = 0;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        for (std::size_t i = 0; i < pool.mapped.size(); ++i)
            if (pool.mapped[i].block == block) {
                length = pool.mapped[i].length;
                pool.mapped[i] = pool.mapped.back();
                pool.mapped.pop_back();
                break;
            }
    }
    if (length != 0)
        munmap(block, length);
    else
        std::free(block);
}

void* FreshBlock(std::size_t bytes) {
    if (bytes >= kLargePage) return MapBlock(bytes);
    return std::calloc(bytes, 1);
}

}  // namespace

void* TakeZeroedBlock(std::size_t bytes) {
    if (bytes >= kKeptBlockMin) {
        void* found = nullptr;
        {
            Pool& pool = ThePool();
            std::lock_guard<std::mutex> hold(pool.lock);
            std::size_t best = pool.kept.size();
            for (std::size_t i = 0; i < pool.kept.size(); ++i)
                if (Fits(pool.kept[i].size, bytes) &&
                    (best == pool.kept.size() || pool.kept[i].size < pool.kept[best].size))
                    best = i;
            if (best < pool.kept.size()) {
                found = pool.kept[best].block;
                pool.bytes -= pool.kept[best].size;
                pool.kept.erase(pool.kept.begin() + static_cast<std::ptrdiff_t>(best));
            }
        }
        if (found) {
            std::memset(found, 0, bytes);
            return found;
        }
    }
    if (void* fresh = FreshBlock(bytes)) return fresh;
    DropKeptBlocks();
    return FreshBlock(bytes);
}

void GiveBackBlock(void* block) {
    if (!block) return;
    std::vector<void*> dropped;
    bool kept = false;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        std::size_t length = 0;
        const std::size_t size = SizeOf(pool, block, length);
        if (size >= kKeptBlockMin && size <= kKeptBlocksBudget) {
            std::size_t n = 0;
            while (n < pool.kept.size() && pool.bytes + size > kKeptBlocksBudget) {
                dropped.push_back(pool.kept[n].block);
                pool.bytes -= pool.kept[n].size;
                ++n;
            }
            pool.kept.erase(pool.kept.begin(), pool.kept.begin() + static_cast<std::ptrdiff_t>(n));
            pool.kept.push_back({block, size});
            pool.bytes += size;
            kept = true;
        }
    }
    if (!kept) Release(block);
    for (void* p : dropped) Release(p);
}

void ReleaseBlock(void* block) { Release(block); }

void DropKeptBlocks() {
    std::vector<KeptBlock> dropped;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        dropped.swap(pool.kept);
        pool.bytes = 0;
    }
    for (const KeptBlock& k : dropped) Release(k.block);
}

std::size_t KeptBlockBytes() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.bytes;
}

}  // namespace tallisk
