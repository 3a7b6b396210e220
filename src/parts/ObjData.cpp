/*
 * Keeps the table that maps a kind code to the factory of its content object, and carries requests
 * from the part tree to those objects. A part gets its object through CreateKindData, which looks
 * up the factory registered for its current kind; without one the part has none, so the tree
 * methods test for null before calling a hook. Most of them call the hook on the part itself and
 * then go down through the children. Copying a part's content works on streams instead, by moving
 * the names under one path to another.
 */
#include "parts/ObjData.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <map>

#include "common/MsgBox.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

constexpr std::int32_t kKindSlots = 17;

// The table is built on first use, so a registration that runs during static initialisation works
// in whatever order the source files start up. Slots begin as null, which means no factory.
std::array<TKindDataFactory, kKindSlots>& Factories() {
    static std::array<TKindDataFactory, kKindSlots> factories{};
    return factories;
}


bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes of non-ASCII names can have.
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The decimal number at the start of a stream-name suffix; 0 without digits.  Huge values
// saturate, which keeps them above every limit.
std::int64_t LeadingNumber(const std::string& rest) {
    std::int64_t v = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        // Stopping here also keeps a long row of digits from overflowing v.
        if (v > 0x7FFFFFFFLL) return 0x7FFFFFFFLL + 1;
    }
    return v;
}

}  // namespace

TKindData::~TKindData() = default;

std::unique_ptr<TImg> TKindData::ReadPageImage(std::int32_t /*page*/, std::int32_t /*width*/,
                                               std::int32_t /*height*/) {
    return nullptr;
}

void RegisterKindData(std::int32_t kind, TKindDataFactory factory) {
    if (kind >= 0 && kind < kKindSlots) Factories()[kind] = factory;
}

void UnregisterKindData(std::int32_t kind) { RegisterKindData(kind, nullptr); }

TKindDataFactory KindDataFactory(std::int32_t kind) {
    // This test also keeps the code inside the table, since it lets through only 1 to 16.
    if (!KindHasData(kind)) return nullptr;
    return Factories()[kind];
}

bool KindHasData(std::int32_t kind) {
    return kind >= 1 && kind <= 16 && kind != KindControl && kind != KindOldImage;
}

std::string KindDisplayName(std::int32_t kind) {
    switch (kind) {
        case 1:
        case 8:
            return "画像";
        case 2:
            return "ペン";
        case 3:
            return "ﾊﾞｹﾂ";
        case 4:
            return "図形";
        case 6:
            return "記録";
        case 7:
            return "ﾃｷｽﾄ";
        case 10:
            return "ｻｳﾝﾄﾞ";
        case 11:
            return "MIDI";
        case 12:
            return "表ｸﾞﾗﾌ";
        case 13:
            return "実行";
        case 14:
            return "ｲﾗｽﾄ";
        case 15:
            return "道具";
        case 16:
            return "形";
        default:
            return {};
    }
}

// The old object is destroyed before the factory runs, so two objects never serve the part at
// once. Kind must already hold the new code.
void TObj::CreateKindData() {
    if (KindData) DeleteKindData();
    if (TKindDataFactory factory = KindDataFactory(Kind)) KindData = factory(*this);
}

void TObj::DeleteKindData() { KindData.reset(); }

// The source brings its streams up to date before any is read, then names the highest suffix to
// take. With a limit of 2, "!0" to "!2" are copied and "!3" stays behind; a suffix without digits
// counts as 0. Nothing is copied when either part has no root or no container.
void TObj::CopyKindData(TObj& source) {
    std::int32_t limit = TKindData::kNoSuffixLimit;
    if (source.KindData) {
        source.KindData->PrepareFilesForCopy();
        limit = source.KindData->CopySuffixLimit();
    }
    TPFile* from = source.Root ? source.Root->PFile.get() : nullptr;
    TPFile* to = Root ? Root->PFile.get() : nullptr;
    if (!from || !to) return;
    const std::string s = source.GetPath() + "!";
    const std::string d = GetPath() + "!";
    const auto& entries = from->Entries();
    // Every file of the part counts, also when it has no main file "!0" (an icon, an effect).
    auto it = entries.lower_bound(s);
    // Names are collected before the first copy, because writing into the same container may
    // change the entries being walked.
    std::vector<std::string> rests;
    for (; it != entries.end(); ++it) {
        const std::string& name = it->first;
        // A name that matches only when case is ignored is passed over without ending the walk;
        // the first one with another prefix ends it.
        if (StartsWith(name, s)) {
            std::string rest = name.substr(s.size());
            if (LeadingNumber(rest) <= limit) rests.push_back(std::move(rest));
        } else if (!StartsWithNoCase(name, s)) {
            break;
        }
    }
    for (const std::string& rest : rests) {
        // Same container and same path would copy each stream onto itself.
        if (from == to && s == d) break;
        TVFile src(from, s + rest);
        TVFile dst(to, d + rest);
        src.CopyTo(dst);
    }
}

// Stops at the first part that fails and passes false up. Names already added stay in the list, so
// the caller can still see which streams were moved aside.
bool TObj::FlushKindData(std::int32_t quality, std::vector<std::string>& names) {
    if (KindData && !KindData->FlushForSave(quality, names)) return false;
    for (std::size_t i = 0; i < Children.size(); ++i)
        if (!Children[i]->FlushKindData(quality, names)) return false;
    return true;
}

void TObj::CompressImageData(std::int32_t quality) {
    SetDirtyFlags(*this, DirtyFlags | DirtyData);
    // Compacting comes first so that pages emptied as repeats are not encoded again.
    if (IsImageKind(Kind) && KindData) KindData->CompactRepeatedPages();
    if (KindData) KindData->Recompress(quality);
    const std::size_t n = Children.size();
    for (std::size_t i = 0; i < Children.size(); ++i) {
        // The percentage covers this part's direct children only: four children report 0, 25, 50
        // and 75, and each nested level starts again from 0. The loop body runs only with children
        // present, so n is not 0 here.
        UpdateProgress("画像ﾃﾞｰﾀ圧縮中", static_cast<int>(i * 100 / n));
        Children[i]->CompressImageData(quality);
    }
}

// Uses the same hook as the compression above, so repeated pages are emptied as well as decoded
// ones released.
void TObj::DropImageCaches() {
    if (IsImageKind(Kind) && KindData) KindData->CompactRepeatedPages();
    for (std::size_t i = 0; i < Children.size(); ++i) Children[i]->DropImageCaches();
}

void TObj::ReopenKindFiles() {
    if (KindData) KindData->ReopenFiles();
    for (std::size_t i = 0; i < Children.size(); ++i) Children[i]->ReopenKindFiles();
}

// Streams are reopened for the whole subtree, but only this part reads its content again. That
// order matters, since Reload expects streams that are already open on the new files.
void TObj::ReloadKindData(const std::string& fileName, std::vector<TMessage>* pending) {
    ReopenKindFiles();
    if (KindData) KindData->Reload();
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    if (pending) {
        for (TMessage& entry : *pending) {
            // The entry stays in the list and only loses its part, so positions in the list do not
            // shift.
            if (entry.Part == this) entry.Part = nullptr;
        }
    }
    PageListServices().OnObjVFileChanged(*this, fileName);
}

void TObj::ReleaseSoundDataDeep() {
    if (Kind == KindSound && KindData) KindData->ReleaseVoice();
    for (std::size_t i = 0; i < Children.size(); ++i) Children[i]->ReleaseSoundDataDeep();
}

void TObj::FlushImageEditsDeep() {
    if (IsImageKind(Kind) && KindData) KindData->ReleaseDecodedPages();
    for (std::size_t i = 0; i < Children.size(); ++i) Children[i]->FlushImageEditsDeep();
}

bool TObj::IsImageLike() const {
    if (IsImageKind(Kind)) return true;
    // A part that has no execution data was never put into camera mode either.
    if (Kind == KindExe) return !KindData || KindData->NeverCaptured();
    return false;
}

// Depends on the object, not just the code: a part whose kind has a name still answers an empty
// string while it has no kind data.
std::string TObj::GetKindName() const { return KindData ? KindDisplayName(Kind) : std::string(); }

}  // namespace tallisk
