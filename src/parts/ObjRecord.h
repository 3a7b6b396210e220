#pragma once
#include <cstdint>

namespace tallisk {

struct TPlacement;

// Byte layout helpers of the part-tree record, shared by its writer and reader.
namespace parts_internal {

inline constexpr int kFixedBlockSize = 112;
inline constexpr int kPlacementSize = 52;

void PutI16(std::uint8_t* at, std::int16_t v);
void PutI32(std::uint8_t* at, std::int32_t v);
void PutF64(std::uint8_t* at, double v);
std::int16_t GetI16(const std::uint8_t* at);
std::int32_t GetI32(const std::uint8_t* at);
double GetF64(const std::uint8_t* at);
void EncodePlacement(const TPlacement& p, std::uint8_t* out);
void DecodePlacement(const std::uint8_t* in, TPlacement& p);

}  // namespace parts_internal
}  // namespace tallisk
