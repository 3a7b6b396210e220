#pragma once
// The lines of the object information window: one variable-list entry of a part (or one of the
// part's own properties) with its qualified name, array shape, the parts and connectors that
// refer to it, and its values.
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;
class TProgF;
class TValData;

// A double as the window shows it: its number text with a "." when it has none ("3.", "2.5").
std::string FormatNumberWithPoint(double value);

// One entry: `flags` is the flags word of its name line (property id in bits 8-19, reference kind
// in bits 20-23).  A variable (id 0) passes its value, a property the part it belongs to.  For
// the part's own properties the window passes id × 256 and the part.  The host takes no part in
// the result.
std::string GetValStr(TProgF* host, const std::string& name, std::int32_t flags, TValData* value, TObj* part);

// The name of the first pair of another part (the parent, then the siblings, then the children)
// that refers to property `id` of the part; empty when none does.
std::string FindPropertyReferrerName(TObj& part, std::int32_t id);
// Whether `other` has a pair that refers to property `id` of `part`, or, for id 0, to `value`.
bool RefersTo(const TObj& other, const TObj& part, std::int32_t id, const TValData* value);
// The name of `other`'s first pair that refers to property `id` of `part`; empty when none, and
// always for id 0.
std::string GetReferringName(const TObj& part, std::int32_t id, const TObj& other);

}  // namespace tallisk
