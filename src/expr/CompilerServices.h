#pragma once
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;

// What the compiler asks of the folders above it, one interface per owner.  The program's start-up
// installs each owner's implementation (Set...; null restores the quiet answer, which does
// nothing).

class TCompilerRunEngineNone;
// Owner: the run engine.
class TCompilerRunEngine {
public:
    using None = TCompilerRunEngineNone;
    virtual ~TCompilerRunEngine() = default;
    // The root of the board the run engine has open; null when none.
    virtual TObj* CurrentRoot() = 0;
    // A triple was inserted into the current root's referrer list at word index `index` (3 words
    // per triple) with event `id`; the run engine shifts its per-event index lists.
    virtual void OnReferrerInserted(std::int32_t /*index*/, std::int32_t /*id*/) = 0;
    // The triple at word index `index` left the current root's referrer list.
    virtual void OnReferrerRemoved(std::int32_t /*index*/) = 0;
};

// TCompilerRunEngine's quiet answer: does nothing and answers "none".
class TCompilerRunEngineNone : public TCompilerRunEngine {
public:
    TObj* CurrentRoot() override { return nullptr; }
    void OnReferrerInserted(std::int32_t /*index*/, std::int32_t /*id*/) override {}
    void OnReferrerRemoved(std::int32_t /*index*/) override {}
};

class TCompilerMainWindowNone;
// Owner: the main window.
class TCompilerMainWindow {
public:
    using None = TCompilerMainWindowNone;
    virtual ~TCompilerMainWindow() = default;
    // Command 82: later, make a text part `name` under `parent` when it is still missing, and
    // recompile the parent's tree.
    virtual void RequestReferencedTextPart(TObj& /*parent*/, const std::string& /*name*/) = 0;
};

// TCompilerMainWindow's quiet answer: does nothing and answers "none".
class TCompilerMainWindowNone : public TCompilerMainWindow {
public:
    void RequestReferencedTextPart(TObj& /*parent*/, const std::string& /*name*/) override {}
};

class TCompilerKindsNone;
// Owner: the execution parts of the part kinds.
class TCompilerKinds {
public:
    using None = TCompilerKindsNone;
    virtual ~TCompilerKinds() = default;
    // An execution part derives its mode from its variables after each compile.
    virtual void UpdateExeMode(TObj& /*part*/) = 0;
};

// TCompilerKinds's quiet answer: does nothing and answers "none".
class TCompilerKindsNone : public TCompilerKinds {
public:
    void UpdateExeMode(TObj& /*part*/) override {}
};

TCompilerRunEngine& CompilerRunEngine();
TCompilerMainWindow& CompilerMainWindow();
TCompilerKinds& CompilerKinds();
void SetCompilerRunEngine(TCompilerRunEngine* services);
void SetCompilerMainWindow(TCompilerMainWindow* services);
void SetCompilerKinds(TCompilerKinds* services);

}  // namespace tallisk
