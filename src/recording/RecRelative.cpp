// The start-state header of a recording that plays: refreshed from the parts as playback starts,
// and kept in step with the relative moves played, so that applying it moves the parts back.
#include <algorithm>

#include "parts/Obj.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecObjData.h"

namespace tallisk {

namespace {

bool IsRelativeCode(std::int32_t code) { return code >= 134 && code <= 136; }

// The header: the events up to the first wait or the first event that carries ticks.
std::size_t HeaderWords(const TRecObjData& r) {
    const std::size_t size = r.events.size() / 3 * 3;
    for (std::size_t i = 0; i < size; i += 3)
        if (r.events[i] == RecWaitTarget || RecTicks(r.events[i + 1]) != 0) return i;
    return size;
}

void CollectRelativeParts(TRecObjData& r) {
    r.relativeParts.emplace();
    r.relativeTotals.emplace();
    const std::size_t end = HeaderWords(r);
    for (std::size_t i = 0; i < end; i += 3) {
        const std::int32_t codeWord = r.events[i + 1], value = r.events[i + 2];
        if (RecIsVariable(codeWord) || !IsRelativeCode(RecCode(codeWord)) || RecValueKind(value) != RecDouble)
            continue;
        const std::int32_t index = RecPayload(value);
        if (static_cast<std::size_t>(index) >= r.valuePool.size()) continue;
        TObj* part = r.ResolvePart(r.events[i]);
        if (!part) continue;
        auto& parts = *r.relativeParts;
        auto at = std::find(parts.begin(), parts.end(), part);
        if (at == parts.end()) {
            parts.push_back(part);
            r.relativeTotals->insert(r.relativeTotals->end(), {-1, -1, -1});
            at = parts.end() - 1;
        }
        const auto slot = static_cast<std::size_t>(at - parts.begin()) * 3 +
                          static_cast<std::size_t>(RecCode(codeWord) - 134);
        (*r.relativeTotals)[slot] = index;
        r.valuePool[static_cast<std::size_t>(index)] = 0.0;
    }
    if (CommToKXLinkF) CommToKXLinkF->AddRelativeListener(r.Owner());
}

}  // namespace

void TrackRelativeMotion(TRecObjData& r, TObj& part, std::int32_t code, double delta) {
    if (!IsRelativeCode(code)) return;
    if (!r.relativeParts) CollectRelativeParts(r);
    const auto& parts = *r.relativeParts;
    const auto at = std::find(parts.begin(), parts.end(), &part);
    if (at == parts.end()) return;
    const auto slot = static_cast<std::size_t>(at - parts.begin()) * 3 + static_cast<std::size_t>(code - 134);
    const std::int32_t index = (*r.relativeTotals)[slot];
    if (index >= 0 && static_cast<std::size_t>(index) < r.valuePool.size())
        r.valuePool[static_cast<std::size_t>(index)] -= delta;
}

void ResetRelativeMotion(TRecObjData& r, TObj* part) {
    if (!r.relativeParts || !r.relativeTotals) return;
    const auto& parts = *r.relativeParts;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (part && parts[p] != part) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t index = (*r.relativeTotals)[p * 3 + k];
            if (index >= 0 && static_cast<std::size_t>(index) < r.valuePool.size())
                r.valuePool[static_cast<std::size_t>(index)] = 0.0;
        }
    }
}

void RefreshStartHeader(TRecObjData& r) {
    r.relativeParts.reset();
    r.relativeTotals.reset();
    if (CommToKXLinkF) CommToKXLinkF->RemoveRelativeListener(r.Owner());
    const std::size_t end = HeaderWords(r);
    for (std::size_t i = 0; i < end; i += 3) {
        const std::int32_t codeWord = r.events[i + 1];
        if (RecIsVariable(codeWord)) {
            if (TValData* variable = r.ResolveVariable(r.events[i]))
                if (const std::int32_t value = EncodeVariable(r, *variable)) r.events[i + 2] = value;
            continue;
        }
        const std::int32_t code = RecCode(codeWord);
        if (code == reccode::Drawing) continue;
        if (IsRelativeCode(code)) {
            r.events[i + 2] = RecValueWord(RecDouble, r.PushPoolValue(0.0));
            continue;
        }
        if (TObj* part = r.ResolvePart(r.events[i]))
            r.events[i + 2] = EncodeProperty(r, *part, code, nullptr, nullptr);
    }
}

}  // namespace tallisk
