// The start-state header of a recording that plays: refreshed from the parts as playback starts,
// and kept in step with the relative moves played, so that applying it moves the parts back.
#include <algorithm>

#include "parts/Obj.h"
#include "recording/CommToKXLink.h"
#include "recording/RecArrayData.h"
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

// The pools' fill before a value is encoded, so that what the encoder appended can be taken back.
struct PoolMark {
    explicit PoolMark(const TRecObjData& r)
        : values(r.valueCount),
          capacity(r.valueCapacity),
          strings(r.stringPool.size()),
          blobs(r.blobs.size()) {}
    std::int32_t values, capacity;
    std::size_t strings, blobs;
};

// A refreshed header value goes into the pool entries of the value it replaces when both are of one
// kind, so that playing a recording again and again does not grow its pools (nor save it each
// time); the appended entries are taken back.  A connector blob is taken anew.
std::int32_t ReuseEntries(TRecObjData& r, std::int32_t old, std::int32_t fresh, const PoolMark& mark) {
    const std::int32_t kind = RecValueKind(fresh);
    if (RecValueKind(old) != kind) return fresh;
    const std::int32_t from = RecPayload(fresh), to = RecPayload(old);
    if (const std::int32_t n = RecPoolDoubleCount(kind); n > 0) {
        if (from < mark.values || to < 0 || to + n > mark.values) return fresh;
        for (std::int32_t k = 0; k < n; ++k)
            r.valuePool[static_cast<std::size_t>(to + k)] = r.valuePool[static_cast<std::size_t>(from + k)];
        r.valueCount = mark.values;
        r.valueCapacity = mark.capacity;
        r.valuePool.resize(static_cast<std::size_t>(mark.capacity));
        return old;
    }
    if (kind == RecString) {
        if (static_cast<std::size_t>(from) != mark.strings || static_cast<std::size_t>(to) >= mark.strings)
            return fresh;
        r.stringPool[static_cast<std::size_t>(to)] = std::move(r.stringPool.back());
        r.stringPool.resize(mark.strings);
        return old;
    }
    if (kind == RecBlob) {
        if (static_cast<std::size_t>(from) != mark.blobs || static_cast<std::size_t>(to) >= mark.blobs)
            return fresh;
        r.LoadBlob(to);
        auto& slot = r.blobs[static_cast<std::size_t>(to)];
        if (!slot || slot->kind == BlobConnectors || r.blobs.back()->kind == BlobConnectors) return fresh;
        slot = std::move(r.blobs.back());
        r.blobs.resize(mark.blobs);
        return old;
    }
    return fresh;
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
        std::int32_t& value = r.events[i + 2];
        const PoolMark mark(r);
        if (RecIsVariable(codeWord)) {
            if (TValData* variable = r.ResolveVariable(r.events[i]))
                if (const std::int32_t fresh = EncodeVariable(r, *variable))
                    value = ReuseEntries(r, value, fresh, mark);
            continue;
        }
        const std::int32_t code = RecCode(codeWord);
        if (code == reccode::Drawing) continue;
        if (IsRelativeCode(code)) {
            value = ReuseEntries(r, value, RecValueWord(RecDouble, r.PushPoolValue(0.0)), mark);
            continue;
        }
        if (TObj* part = r.ResolvePart(r.events[i]))
            value = ReuseEntries(r, value, EncodeProperty(r, *part, code, nullptr, nullptr), mark);
    }
}

}  // namespace tallisk
