#pragma once
// A part's kind data that notes the part's current page each time its page hook runs (where a
// sound starts or a recording plays): the pages the part came to, in turn.
#include <cstdint>
#include <vector>

#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk::test {

struct PageHookSpy final : TKindData {
    explicit PageHookSpy(TObj& owner) : TKindData(owner) {}
    void OnPageChanged(TObj* /*sender*/) override { pages.push_back(Owner().CurPage); }
    static inline std::vector<std::int32_t> pages;
};

}  // namespace tallisk::test
