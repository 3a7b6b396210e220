#pragma once
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;

// What the compiler asks of the folders above it, one interface per owner.  Each operation does
// nothing by default; the program's start-up installs the implementation of each built owner
// (Set...; null restores the default).

// Owner: the run engine.
class TCompilerRunEngine {
public:
    virtual ~TCompilerRunEngine() = default;
    // The root of the board the run engine has open; null when none.
    virtual TObj* CurrentRoot() { return nullptr; }
    // A triple was inserted into the current root's referrer list at word index `index` (3 words
    // per triple) with event `id`; the run engine shifts its per-event index lists.
    virtual void OnReferrerInserted(std::int32_t /*index*/, std::int32_t /*id*/) {}
    // The triple at word index `index` left the current root's referrer list.
    virtual void OnReferrerRemoved(std::int32_t /*index*/) {}
};

// Not built yet: the main window will own it.
class TCompilerMainWindow {
public:
    virtual ~TCompilerMainWindow() = default;
    // Command 82: later, make a text part `name` under `parent` when it is still missing, and
    // recompile the parent's tree.
    virtual void RequestReferencedTextPart(TObj& /*parent*/, const std::string& /*name*/) {}
};

// Not built yet: the execution parts of the part kinds will own it.
class TCompilerKinds {
public:
    virtual ~TCompilerKinds() = default;
    // An execution part derives its mode from its variables after each compile.
    virtual void UpdateExeMode(TObj& /*part*/) {}
};

TCompilerRunEngine& CompilerRunEngine();
TCompilerMainWindow& CompilerMainWindow();
TCompilerKinds& CompilerKinds();
void SetCompilerRunEngine(TCompilerRunEngine* services);
void SetCompilerMainWindow(TCompilerMainWindow* services);
void SetCompilerKinds(TCompilerKinds* services);

}  // namespace tallisk
