#pragma once
// Large zeroed blocks for pictures and page layers.  A view-sized block that is given back is kept
// for the next one of about its size: opening a board asks for the same few view-sized pictures
// and layers every time, and memory the system maps in afresh costs far more on first touch than
// clearing a block already in place.  Small blocks go straight to malloc and free.
#include <cstddef>

namespace tallisk {

// Blocks from this size on are kept when given back.
inline constexpr std::size_t kKeptBlockMin = std::size_t{1} << 20;
// At most this much is kept; the oldest kept block goes first.
inline constexpr std::size_t kKeptBlocksBudget = std::size_t{64} << 20;

// `bytes` zeroed bytes (like calloc), from a kept block when one fits; null when memory is short
// even after the kept blocks were let go.
void* TakeZeroedBlock(std::size_t bytes);

// Gives a block from TakeZeroedBlock (or malloc) back; null is accepted.
void GiveBackBlock(void* block);

// Lets every kept block go (memory running short).
void DropKeptBlocks();

// The bytes kept now.
std::size_t KeptBlockBytes();

}  // namespace tallisk
