// Part paths, the names of a part's virtual files, lookups by path and small descriptions.
#include <cmath>
#include <string_view>

#include "common/Globals.h"
#include "common/PictureFormat.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/Codec.h"

namespace tallisk {

namespace parts_internal {

// Shared by GetVariableText and GetInfoText, so both write numbers in the same form.
std::string GeneralNumberText(double value) { return FormatByPicture("", value); }

}  // namespace parts_internal

using namespace parts_internal;

namespace {

// The child whose name is exactly `name` (the first in child order), or null.
TObj* ChildNamed(TObj& part, std::string_view name) {
    for (const auto& child : part.Children) {
        if (child->Name == name) return child.get();
    }
    return nullptr;
}

}  // namespace

// Walks up the parents and puts each name in front. The root's own name is included: part C in B
// in root A gives "A/B/C".
std::string TObj::GetPath() const {
    std::string path = Name;
    for (const TObj* p = Parent; p; p = p->Parent) path = p->Name + "/" + path;
    return path;
}

// The loop stops at the part that has no parent, so the root's name is left out: C in B in root A
// gives "B/C". The root itself gives an empty string.
std::string TObj::GetPathBelowRoot() const {
    if (!Parent) return {};
    std::string path = Name;
    for (const TObj* p = Parent; p && p->Parent; p = p->Parent) path = p->Name + "/" + path;
    return path;
}

// Starts at this part rather than its parent, so the result ends in a slash and a child's name can
// be appended directly: "B/C/" for C in B. For the root it is empty, so its children's names stand
// alone.
std::string TObj::GetPathPrefix() const {
    std::string prefix;
    for (const TObj* p = this; p && p->Parent; p = p->Parent) prefix = p->Name + "/" + prefix;
    return prefix;
}

// The ancestor's own name is left out. If `ancestor` is null or not above this part, the walk runs
// to the top and, unlike GetPathPrefix, takes in the root's name too.
std::string TObj::GetPathPrefixFrom(const TObj* ancestor) const {
    std::string prefix;
    for (const TObj* p = this; p && p != ancestor; p = p->Parent) prefix = p->Name + "/" + prefix;
    return prefix;
}

// Also stops below the root, so a child with an unrelated `ancestor` gets the same text as from
// GetPathBelowRoot.
std::string TObj::GetPathFrom(const TObj* ancestor) const {
    if (this == ancestor) return {};
    std::string path = Name;
    for (const TObj* p = Parent; p && p != ancestor && p->Parent; p = p->Parent) path = p->Name + "/" + path;
    return path;
}

// The suffix is joined without a separator, and the path includes the root's name.
std::string TObj::GetStreamName(const std::string& suffix) const { return GetPath() + suffix; }

// The first component names a child of this part; this part's own name is not expected. An empty
// path, or one ending in "/", ends in a search for a child with an empty name.
TObj* TObj::FindChildByPath(const std::string& path) {
    TObj* part = this;
    std::string_view rest = path;
    for (;;) {
        if (part->Children.empty()) return nullptr;
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return ChildNamed(*part, rest);
        part = ChildNamed(*part, rest.substr(0, slash));
        if (!part) return nullptr;
        rest.remove_prefix(slash + 1);
    }
}

// Accepts a path that starts with this part's own name ("A/B/C" called on A) or one that starts
// with a slash ("/B/C"). The own name alone returns this part.
TObj* TObj::FindByPath(const char* path) {
    if (!path) return nullptr;
    std::string_view rest(path);
    TObj* part = this;
    if (rest.empty() || rest[0] != '/') {
        const std::size_t slash = rest.find('/');
        if (rest.substr(0, slash) != Name) return nullptr;
        if (slash == std::string_view::npos) return this;
        // Only the name is removed and the slash stays, so both forms enter the loop alike.
        rest.remove_prefix(slash);
    }
    // `rest` begins with "/": each component names a child.
    for (;;) {
        if (part->Children.empty()) return nullptr;
        rest.remove_prefix(1);
        const std::size_t slash = rest.find('/');
        part = ChildNamed(*part, rest.substr(0, slash));
        if (!part || slash == std::string_view::npos) return part;
        rest.remove_prefix(slash);
    }
}

// A null or empty path means this part itself. A trailing slash is accepted: after "B/" the rest
// is empty and B is returned, where FindChildByPath would look for one more child.
TObj* TObj::FindDescendantByPath(const char* path) {
    std::string_view rest(path ? path : "");
    TObj* part = this;
    for (;;) {
        if (rest.empty()) return part;
        if (part->Children.empty()) return nullptr;
        const std::size_t slash = rest.find('/');
        part = ChildNamed(*part, rest.substr(0, slash));
        if (!part || slash == std::string_view::npos) return part;
        rest.remove_prefix(slash + 1);
    }
}

// "B/@x" returns B, and the text after "@" is not examined. The sign counts only at the start of a
// component; "B@x" is looked up as a child name.
TObj* TObj::FindByReference(const char* reference) {
    std::string_view rest(reference ? reference : "");
    TObj* part = this;
    for (;;) {
        // A component that begins with "@" names a property of the part reached.
        if (rest.empty() || rest[0] == '@') return part;
        if (part->Children.empty()) return nullptr;
        const std::size_t slash = rest.find('/');
        part = ChildNamed(*part, rest.substr(0, slash));
        if (!part || slash == std::string_view::npos) return part;
        rest.remove_prefix(slash + 1);
    }
}

// VarList is read in pairs, a name entry followed by the entry holding its value; the bound `i +
// 1` ignores an unpaired last entry.
std::string TObj::GetVariableText(const std::string& name) const {
    for (std::size_t i = 0; i + 1 < VarList.size(); i += 2) {
        const TVarItem& entry = VarList[i];
        if (VarScope(entry.Code) != 1 || entry.Text != name) continue;
        const TValData* value = VarList[i + 1].Value;
        if (!value) continue;
        switch (value->ElemType) {
            case ValString:
                // An empty string list ends the search with empty text, while an empty number list
                // lets a later entry of the same name answer.
                return value->Current.Strings.empty() ? std::string() : value->Current.Strings.front();
            case ValInt:
                if (value->Current.Ints.empty()) continue;
                return GeneralNumberText(value->Current.Ints.front());
            case ValDouble:
                if (value->Current.Doubles.empty()) continue;
                return GeneralNumberText(value->Current.Doubles.front());
            default:
                continue;
        }
    }
    return {};
}

bool TObj::ContainsPart(const TObj* other) const {
    if (!other) return false;
    if (other == this) return true;
    // Asked only at the top of the tree, and after the identity test, so a root awaiting deletion
    // still contains itself.
    if (!Parent && SimMainServices().IsDeferredDelete(*other)) return false;
    for (const auto& child : Children) {
        if (child->ContainsPart(other)) return true;
    }
    return false;
}

bool TObj::ContainsKind(std::int32_t kind) const {
    if (Kind == kind) return true;
    for (const auto& child : Children) {
        if (child->ContainsKind(kind)) return true;
    }
    return false;
}

// Reads the digits at the end of the name: "Pump12" gives 12, "Pump" gives 0. With the network
// service present, a part without a parent answers with the machine number instead.
std::int32_t TObj::GetNameNumber() const {
    if (!Parent && NetServices().Exists()) return NetServices().MachineNumber();
    const std::string name = Trim(Name);
    std::size_t begin = name.size();
    while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9') --begin;
    std::int64_t n = 0;
    for (std::size_t i = begin; i < name.size(); ++i) {
        n = n * 10 + (name[i] - '0');
        // Testing after each digit keeps `n` far below the 64-bit limit however long the digit run
        // is.
        if (n > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<std::int32_t>(n);
}

// Keeps the final slash: "/a/b" gives "/a/". Without a container, an open path or a slash in it,
// BaseFolder is used.
std::string TObj::GetDocumentFolder() const {
    const TPFile* container = Root ? Root->PFile.get() : nullptr;
    if (!container || container->OpenPath.empty()) return BaseFolder;
    const std::size_t slash = container->OpenPath.find_last_of('/');
    if (slash == std::string::npos) return BaseFolder;
    return container->OpenPath.substr(0, slash + 1);
}

std::string TObj::GetInfoText() const {
    const std::string comment = Trim(Memo);
    // The first character encodes two facts for the reader of the text: 7 and 8 mark a part
    // without a parent, 9 and 11 a child, the higher of each pair meaning that a memo follows.
    std::string text(1, Parent ? (comment.empty() ? '\x09' : '\x0B') : (comment.empty() ? '\x07' : '\x08'));
    text += Parent ? GetPathBelowRoot() : GetPath();
    text += " (";
    // Cuts to one decimal without rounding up: 2.37 becomes 23.7, then 23, then 2.3.
    text += GeneralNumberText(std::trunc(PagePos * 10) * 0.1);
    text += "/" + std::to_string(PageCount()) + ")";
    if (!comment.empty()) text += "\n" + comment;
    return text;
}

std::u16string TObj::GetFirstTextLine() const {
    if (Kind == KindTable)
        return KindData ? platform::Utf8ToUtf16(KindData->FirstCellText()) : std::u16string();
    if (Kind != KindText) return {};
    std::string text = Trim(Text);
    const std::size_t lineEnd = text.find('\n');
    // The second trim removes blanks left before the line break.
    if (lineEnd != std::string::npos) text = Trim(text.substr(0, lineEnd));
    return platform::Utf8ToUtf16(text);
}

}  // namespace tallisk
