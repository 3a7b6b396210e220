#pragma once
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;
class TValData;

// What the compiler asks of the folders above it (run engine, main window, script machine, part
// kinds).  Each operation does nothing by default; the owning folders derive from this class and
// register their implementation at start-up (SetCompilerServices; null restores the default).
class TCompilerServices {
public:
    virtual ~TCompilerServices() = default;

    // The root of the board the run engine has open; null when none.
    virtual TObj* CurrentRoot() { return nullptr; }
    // A triple was inserted into the current root's referrer list at word index `index` (3 words
    // per triple) with event `id`; the run engine shifts its per-event index lists.
    virtual void OnReferrerInserted(std::int32_t /*index*/, std::int32_t /*id*/) {}
    // The triple at word index `index` left the current root's referrer list.
    virtual void OnReferrerRemoved(std::int32_t /*index*/) {}
    // Main-window command 82: later, make a text part `name` under `parent` when it is still
    // missing, and recompile the parent's tree.
    virtual void RequestReferencedTextPart(TObj& /*parent*/, const std::string& /*name*/) {}
    // The assignment of a whole value with propagation (cause 200 when copying parts): the
    // variable's own assignment unless a caller wants to watch it.
    virtual void AssignFrom(TValData& destination, TValData& source, std::int32_t cause, TObj* part);
    // An execution part derives its mode from its variables after each compile.
    virtual void UpdateExeMode(TObj& /*part*/) {}
};

TCompilerServices& CompilerServices();
void SetCompilerServices(TCompilerServices* services);

}  // namespace tallisk
