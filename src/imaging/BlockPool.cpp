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

struct Pool {
    std::mutex lock;
    std::vector<KeptBlock> kept;  // oldest first
    std::size_t bytes = 0;
};

// Never destroyed: pictures held by other static objects are given back during exit.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

// A kept block this large serves a request: never one that would waste more than a quarter.
bool Fits(std::size_t size, std::size_t bytes) { return size >= bytes && size - bytes <= bytes / 4; }

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// Fresh memory (zeroed when `zeroed`) whose whole large pages the system is asked to back with
// large pages: a fresh view-sized picture then costs a few page faults instead of thousands, each of
// which costs far more than clearing the memory it brings.  Pages already in place (memory reused
// from the heap) stay as they are; without large pages the memory serves all the same.
void* FreshBlock(std::size_t bytes, bool zeroed) {
    void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block || bytes < 2 * kLargePage) return block;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (begin + bytes) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    return block;
}

// The smallest kept block that serves `bytes`, taken out of the pool; null when none does.
void* TakeKeptBlock(std::size_t bytes) {
    if (bytes < kKeptBlockMin) return nullptr;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    std::size_t best = pool.kept.size();
    for (std::size_t i = 0; i < pool.kept.size(); ++i)
        if (Fits(pool.kept[i].size, bytes) && (best == pool.kept.size() || pool.kept[i].size < pool.kept[best].size))
            best = i;
    if (best == pool.kept.size()) return nullptr;
    void* found = pool.kept[best].block;
    pool.bytes -= pool.kept[best].size;
    pool.kept.erase(pool.kept.begin() + static_cast<std::ptrdiff_t>(best));
    return found;
}

void* TakeBlockCleared(std::size_t bytes, bool zeroed) {
    if (void* kept = TakeKeptBlock(bytes)) {
        if (zeroed) std::memset(kept, 0, bytes);
        return kept;
    }
    if (void* fresh = FreshBlock(bytes, zeroed)) return fresh;
    DropKeptBlocks();
    return FreshBlock(bytes, zeroed);
}

}  // namespace

void* TakeZeroedBlock(std::size_t bytes) { return TakeBlockCleared(bytes, true); }

void* TakeUnclearedBlock(std::size_t bytes) { return TakeBlockCleared(bytes, false); }

void GiveBackBlock(void* block) {
    if (!block) return;
    const std::size_t size = malloc_usable_size(block);
    if (size < kKeptBlockMin || size > kKeptBlocksBudget) {
        std::free(block);
        return;
    }
    std::vector<void*> dropped;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        std::size_t n = 0;
        while (n < pool.kept.size() && pool.bytes + size > kKeptBlocksBudget) {
            dropped.push_back(pool.kept[n].block);
            pool.bytes -= pool.kept[n].size;
            ++n;
        }
        pool.kept.erase(pool.kept.begin(), pool.kept.begin() + static_cast<std::ptrdiff_t>(n));
        pool.kept.push_back({block, size});
        pool.bytes += size;
    }
    for (void* p : dropped) std::free(p);
}

void ReleaseBlock(void* block) { std::free(block); }

void DropKeptBlocks() {
    std::vector<KeptBlock> dropped;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        dropped.swap(pool.kept);
        pool.bytes = 0;
    }
    for (const KeptBlock& k : dropped) std::free(k.block);
}

std::size_t KeptBlockBytes() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.bytes;
}

}  // namespace tallisk
