// Opening a board and reading the current part-tree record.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/File.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/ObjRecord.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/Codec.h"

namespace tallisk {

using namespace parts_internal;

namespace {

// A container at 980 or later takes the current layout, 555 to 979 goes to ReadV555, 501 to 554 to
// ReadV501, and anything below 501 to ReadOldest, whose records name children instead of numbering
// them. A part read from a stream takes the current layout whatever its version.
constexpr int kCurrentVersion = 980;
constexpr int kV555Version = 555;
constexpr int kOldestIdVersion = 501;
constexpr std::int32_t kMaxConnectors = 10000;
// Least bytes that each listed item takes in the record; a count that cannot fit in the bytes
// left is damage, found before anything is allocated for it.
constexpr std::int64_t kMinConnectorBytes = 4 + TConnector::RecordSize;
// Two strings and two integers make a pair, each counted at four bytes.
constexpr std::int64_t kMinVariablePairBytes = 16;
constexpr std::int64_t kMinEquationBytes = 12;
// Sums the id, name, memo, fixed block, text, expression source, settings and list flags. The last
// 8 bytes stand for one page, since a part without pages fails the page position check anyway.
constexpr std::int64_t kMinChildBytes = 4 + 4 + 4 + kFixedBlockSize + 4 + 4 + TObjSettings::Size + 4 + 8;
constexpr std::int64_t kMinPageBytes = 8;
constexpr std::int64_t kMinMessageBytes = 8;

// Drops the fraction, so 2.75 gives 2. NaN and values at or beyond either 32-bit limit give 0, not
// the nearest limit. The comparisons are negated so that NaN takes that path too, because
// converting it to an integer is undefined.
std::int32_t SaturatingTrunc(double v) {
    if (!(v > std::numeric_limits<std::int32_t>::min()) || !(v < std::numeric_limits<std::int32_t>::max()))
        return 0;
    return static_cast<std::int32_t>(v);
}

bool NeedsRepair(const std::string& name) { return name.find_first_of("~/!") != std::string::npos; }

// Links must be symmetric and unique, or unlinking one side would leave the other pointing at
// a connector that is gone.  A link that the other side does not list, a second copy of a link
// and a link to the connector itself are dropped.
void MakeLinksSymmetric(TObj& part) {
    for (const auto& connector : part.Connectors) {
        auto& links = connector->Links;
        std::vector<TConnector*> kept;
        for (TConnector* other : links) {
            // DropOneSidedLinks calls through the links that stay, so null entries have to go in
            // this first pass.
            if (!other || other == connector.get()) continue;
            if (std::find(kept.begin(), kept.end(), other) != kept.end()) continue;
            kept.push_back(other);
        }
        links = std::move(kept);
    }
    for (const auto& child : part.Children) MakeLinksSymmetric(*child);
}

// Removes links that the other connector does not return. One walk is enough in whatever order:
// when A lists B but B does not list A, removing A's entry breaks no mutual pair.
void DropOneSidedLinks(TObj& part) {
    for (const auto& connector : part.Connectors) {
        auto& links = connector->Links;
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [&](TConnector* other) { return !other->IsLinkedTo(connector.get()); }),
                    links.end());
    }
    for (const auto& child : part.Children) DropOneSidedLinks(*child);
}

}  // namespace

void TObj::ReadError(std::int32_t number) {
    std::string text = "部品が正しく読み込めません。#" + std::to_string(number);
    if (number == 1) text += " ";
    // A part without a root or container still reports, with an empty path between the quotes.
    const TPFile* container = Root ? Root->PFile.get() : nullptr;
    text += "\r\"" + (container ? container->OpenPath : std::string()) + "\"";
    ShowErrorBox(text);
}

bool TObj::ReadCurrent(TVFile& file, TSerialIdTable& ids, std::int32_t depth) {
    return ReadRecord(file, ids, depth, TRecordLayout{});
}

// Fills this part in strict record order: name, fixed block with the counts, the lists those
// counts announce, children by recursion, and pages last because placements refer to children.
// Each count is checked against the bytes left before its list is read. A false return leaves the
// part half filled; OpenFromContainer then empties the whole tree through FailOpen.
bool TObj::ReadRecord(TVFile& file, TSerialIdTable& ids, std::int32_t depth, const TRecordLayout& layout) {
    RecordInput in(file);
    const bool old = layout.oldStrings;
    // The layouts for versions 501 to 554 turn this off, so those parts keep their kind data and
    // start with everything marked dirty.
    if (layout.clearKindData) {
        DeleteKindData();
        DirtyFlags = 0;
    } else {
        DirtyFlags = DirtyAll;
    }

    std::string stored;
    if (!in.String(stored, old)) return false;
    // An empty name or one that starts with "*" ends the read; a quiet layout fails the same way
    // but shows no message.
    if (stored.empty() || stored[0] == '*') {
        if (!layout.quiet) ReadError(layout.nameError);
        return false;
    }
    // Set before the repair below, so that Rename starts from the stored name.
    Name = stored;
    // "/" and "!" are repaired in each layout, "~" just where repairTilde is set. An older record
    // named "a~b" therefore keeps its name, while "a/b" gets a new one.
    if (layout.repairTilde ? NeedsRepair(stored) : stored.find_first_of("/!") != std::string::npos) {
        const std::string repaired = MakeUniqueName(*this, stored);
        if (stored.find_first_of("/!") == std::string::npos) {
            // "~" only: the stored name still names this part's files, which move along.
            Rename(repaired, true);
        } else {
            // A "/" or "!" in a stored name would make this part's streams those of another
            // part; the part takes a clean name and its ambiguous streams are left alone.
            Name = repaired;
            if (Parent) Parent->SortChildren();
        }
    }
    if (!in.String(Memo, old)) return false;
    std::uint8_t fixed[kFixedBlockSize];
    if (!in.Bytes(fixed, kFixedBlockSize)) return false;
    Kind = static_cast<std::int8_t>(fixed[0]);
    if (Kind == KindOldImage) Kind = KindImage8;
    // The low three bits are switches and the high half is StateWord: 0x00050003 gives Lock 1,
    // Local true, Clip false and StateWord 5.
    const auto flags = static_cast<std::uint32_t>(GetI32(fixed + 4));
    Lock = flags & 1;
    Local = (flags & 2) != 0;
    Clip = (flags & 4) != 0;
    StateWord = static_cast<std::uint16_t>(flags >> 16);
    Width = GetI32(fixed + 8);
    Height = GetI32(fixed + 12);
    X = GetF64(fixed + 16);
    Y = GetF64(fixed + 24);
    Alpha = GetI16(fixed + 32);
    OptionWord = static_cast<std::uint16_t>(GetI16(fixed + 34));
    const std::int32_t dataLines = GetI32(fixed + 36);
    ScaleX = GetF64(fixed + 40);
    ScaleY = GetF64(fixed + 48);
    Angle = GetF64(fixed + 56);
    PagePos = GetF64(fixed + 64);
    // A NaN position falls back to the first page; left alone, it would fail the range check after
    // the pages and lose the whole board.
    if (std::isnan(PagePos)) PagePos = 0;
    CurPage = SaturatingTrunc(PagePos);
    const std::int32_t pageCount = GetI32(fixed + 72);
    const std::int32_t connectorCount = GetI32(fixed + 76);
    const std::int32_t varStrings = GetI32(fixed + 80);
    const std::int32_t codeWords = GetI32(fixed + 84);
    const std::int32_t numberCount = GetI32(fixed + 88);
    const std::int32_t stringTotal = GetI32(fixed + 92);
    const std::int32_t equationCount = GetI32(fixed + 96);
    const std::int32_t handlerWords = GetI32(fixed + 100);
    const std::int32_t childCount = GetI32(fixed + 104);

    if (!in.String(Text, old)) return false;
    // Tables, controls and, in some layouts, texts get their kind data here, right after Text is
    // read. Other kinds get it after the pages. The flag is kept so that CreateKindData runs once
    // per record.
    const bool earlyKindData =
        Kind == KindTable || Kind == KindControl || (Kind == KindText && layout.earlyTextKindData);
    if (earlyKindData) CreateKindData();
    if (layout.renderText && Kind == KindText && KindData) {
        // For versions 555 to 979 the rendered plain text replaces both the kind data's text and
        // Text, which keeps the two equal. Without a rendered result both stay as read.
        if (std::optional<std::string> plain = KindData->RenderPlainText()) {
            KindData->SetPlainText(*plain, nullptr);
            SetText(*plain);
        }
    }

    if (connectorCount > kMaxConnectors || !in.Fits(connectorCount, kMinConnectorBytes)) return false;
    for (std::int32_t i = 0; i < connectorCount; ++i) {
        std::int32_t id = 0;
        if (!in.Int(id)) return false;
        std::unique_ptr<TConnector> connector = ids.TakeConnector(id);
        if (!connector) return false;
        connector->Owner = this;
        TConnector& loaded = *connector;
        // The part takes ownership before the connector loads, so a failed load leaves it among
        // the contents that FailOpen destroys. The reference stays good because the move transfers
        // the pointer, not the object.
        Connectors.push_back(std::move(connector));
        if (!loaded.LoadFromVFile(file, &ids)) return false;
    }
    if (!in.String(ExprSource, old)) return false;

    // The count is in strings, two for each variable, so 6 means three pairs and an odd count is
    // damage.
    if (varStrings % 2 != 0 || !in.Fits(varStrings / 2, kMinVariablePairBytes)) return false;
    for (std::int32_t k = 0; k < varStrings / 2; ++k) {
        std::string name, qualifier;
        std::int32_t code = 0, ref = 0;
        if (!in.String(name, old) || !in.Int(code) || !in.String(qualifier, old) || !in.Int(ref))
            return false;
        VarList.emplace_back(std::move(name), code);
        TVarItem& item = VarList.emplace_back(std::move(qualifier));
        // A negative reference means that nothing is bound; the pair of items stays in VarList
        // without a part or value.
        if (ref < 0) continue;
        const bool own = VarScope(code) == 1;
        if (VarPropertyId(code) != 0) {
            // An own variable never names a property; reading a variable record into a part
            // would confuse the two classes.
            if (own) return false;
            item.Part = ids.PartAt(ref);
            if (!item.Part) return false;
        } else if (own) {
            // Scope 1 takes the variable out of the id table and owns it, so a second claim on the
            // same id fails. The other scopes below just point at a variable they do not own.
            std::unique_ptr<TValData> value = ids.TakeVariable(ref);
            if (!value) return false;
            TValData& loaded = *value;
            item.SetOwned(std::move(value));
            if (!loaded.LoadFromVFile(this, file, &ids)) return false;
        } else {
            item.Value = ids.VariableAt(ref);
            if (!item.Value) return false;
        }
    }

    // Checked before the multiplication and the allocation, so a damaged count cannot ask for a
    // huge buffer.
    if (!in.Fits(codeWords, 4)) return false;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(codeWords) * 4);
    if (!in.Bytes(raw.data(), static_cast<std::int64_t>(raw.size()))) return false;
    CodeList.resize(static_cast<std::size_t>(codeWords));
    for (std::size_t i = 0; i < CodeList.size(); ++i) CodeList[i] = GetI32(raw.data() + 4 * i);
    if (!in.Fits(numberCount, 8)) return false;
    raw.assign(static_cast<std::size_t>(numberCount) * 8, 0);
    if (!in.Bytes(raw.data(), static_cast<std::int64_t>(raw.size()))) return false;
    CodeRecords.resize(static_cast<std::size_t>(numberCount));
    for (std::size_t i = 0; i < CodeRecords.size(); ++i) CodeRecords[i] = GetF64(raw.data() + 8 * i);

    if (dataLines < 0 || !in.Fits(stringTotal, 4)) return false;
    // Constants come first and data lines last: a total of 10 with 3 data lines gives 7 constants.
    // If the data line count exceeds the total, there are no constants and all strings go to
    // DataList.
    const std::int32_t constants = std::max(0, stringTotal - dataLines);
    StringConsts.clear();
    DataList.clear();
    for (std::int32_t i = 0; i < stringTotal; ++i) {
        std::string s;
        // Data lines are read in the current string form even in old layouts; just the constants
        // follow the old one.
        if (!in.String(s, old && i < constants)) return false;
        (i < constants ? StringConsts : DataList).push_back(std::move(s));
    }

    if (!in.Fits(equationCount, kMinEquationBytes)) return false;
    for (std::int32_t i = 0; i < equationCount; ++i) {
        auto equation = std::make_unique<TEquationData>(this);
        TEquationData& loaded = *equation;
        EquationList.push_back(std::move(equation));
        // With an equationError of 0, as for versions 501 to 554, an equation that fails to load
        // stays in the list and reading goes on.
        if (!loaded.LoadFromVFile(file) && layout.equationError != 0) {
            if (!layout.quiet) ReadError(layout.equationError);
            return false;
        }
    }

    // Each handler takes three integers, so 9 words are three handlers. The target must be a known
    // part, or the read fails.
    if (handlerWords % 3 != 0 || !in.Fits(handlerWords, 4)) return false;
    for (std::int32_t i = 0; i < handlerWords / 3; ++i) {
        THandler handler;
        std::int32_t target = 0;
        if (!in.Int(handler.Event) || !in.Int(target) || !in.Int(handler.Entry)) return false;
        handler.Target = ids.PartAt(target);
        if (!handler.Target) return false;
        Referrers.push_back(handler);
    }

    if (!in.Bytes(Settings.Bytes.data(), TObjSettings::Size)) return false;
    if (layout.convertSettings) ConvertOldSettings(*this);
    AnimWait = 0;
    std::int32_t listFlags = 0;
    if (!in.Int(listFlags)) return false;
    if (!in.Fits(pageCount, kMinPageBytes)) return false;
    for (int list = 0; list < 2; ++list) {
        // Bit 0 announces PageTimes and bit 1 PageEffects, each with one integer per page. With
        // flags 2 just PageEffects follows, and a list without its bit is not assigned.
        if (!(listFlags & (1 << list))) continue;
        std::vector<std::int32_t> values(static_cast<std::size_t>(pageCount));
        for (std::int32_t& v : values) {
            if (!in.Int(v)) return false;
        }
        (list == 0 ? PageTimes : PageEffects) = std::move(values);
    }

    LinkedCopy = nullptr;
    if (!in.Fits(childCount, kMinChildBytes)) return false;
    for (std::int32_t i = 0; i < childCount; ++i) {
        std::int32_t id = 0;
        if (!in.Int(id)) return false;
        // An id that was read before (the root, an ancestor, any other part) or that names a
        // connector or a variable cannot become a child: no part gets two owners.
        std::unique_ptr<TObj> child = ids.TakePart(id);
        // The depth limit keeps a deeply nested record from exhausting the stack through
        // recursion.
        if (!child || depth + 1 > kMaxReadDepth) return false;
        // Parent has to be set before the recursion: a record without a parent is taken for the
        // root and would go on to read the message list.
        child->Parent = this;
        child->Root = Root;
        // Refers to the object and not to its slot, because a repaired name makes the child sort
        // this part's Children while its own record is still being read.
        TObj& reading = *child;
        Children.push_back(std::move(child));
        if (!reading.ReadRecord(file, ids, depth + 1, layout)) return false;
    }

    PageList.clear();
    AssignPageIds();
    for (std::int32_t p = 0; p < pageCount; ++p) {
        TPageEntry& page = PageList.emplace_back();
        std::int32_t placements = 0;
        if (!in.String(page.Text, old) || !in.Int(placements) ||
            !in.Fits(placements, 4 + layout.placementSize))
            return false;
        for (std::int32_t j = 0; j < placements; ++j) {
            std::int32_t id = 0;
            // A shorter placement lacks only the page position, which stays 0.
            std::uint8_t bytes[kPlacementSize] = {};
            if (!in.Int(id) || !in.Bytes(bytes, layout.placementSize)) return false;
            auto placement = std::make_unique<TPlacement>();
            DecodePlacement(bytes, *placement);
            if (std::isnan(placement->PagePos)) placement->PagePos = 0;
            // Only a child of this part, read above, may stand on its pages.
            TObj* child = ids.IsTaken(id) ? ids.PartAt(id) : nullptr;
            if (!child || child->Parent != this) return false;
            // The placement borrows the child, which Children owns, so one child can stand on
            // several pages.
            placement->Child = child;
            page.Placements.push_back(std::move(placement));
        }
    }
    // With 3 pages, 2.99 passes and 3.0 fails. A part with no pages fails for every position.
    if (!(PagePos >= 0 && PagePos < pageCount)) {
        if (!layout.quiet) ReadError(layout.pagePosError);
        return false;
    }

    if (!earlyKindData) CreateKindData();
    if (KindData) {
        if (layout.olderVersion != 0)
            KindData->CompleteAfterOlderRead(layout.olderVersion);
        else
            KindData->CompleteAfterRead();
    }

    // Messages follow the root's record alone. The link cleanup also waits for the root, because a
    // link may lead to a connector in a part that is read later.
    if (!Parent) {
        std::int32_t messages = 0;
        if (!in.Int(messages) || !in.Fits(messages, kMinMessageBytes)) return false;
        MessageList.clear();
        for (std::int32_t i = 0; i < messages; ++i) {
            TMessage message;
            std::int32_t id = 0;
            if (!in.String(message.Text, old) || !in.Int(id)) return false;
            // A message whose id names no part read so far is kept with a null Part instead of
            // failing the read.
            message.Part = ids.IsTaken(id) ? ids.PartAt(id) : nullptr;
            MessageList.push_back(std::move(message));
        }
        DropForeignConnectorLinks(*this);
        // This order matters: null, self and duplicate links go first, then the links that are not
        // returned.
        MakeLinksSymmetric(*this);
        DropOneSidedLinks(*this);
    }
    AssignPageIds();
    return true;
}

// Names that start with a digit get an underscore, so "3d" becomes "_3d", and the part is compiled
// again under its new name. A second run changes nothing, since the new name no longer starts with
// a digit.
void TObj::FixUpAfterLoad() {
    if (!Name.empty() && Name[0] >= '0' && Name[0] <= '9') {
        Rename("_" + Name, false);
        ProgServices().CompileObject(*this, true);
    }
    for (std::size_t i = 0; i < Children.size(); ++i) Children[i]->FixUpAfterLoad();
}

void TObj::FailOpen() {
    // Nothing of a failed read is kept: the kind data and streams must not outlive the
    // container they read from.
    std::unique_ptr<TPFile> container = std::move(PFile);
    // The container sits in a local until this function returns, so it still exists while the
    // contents that read from it are destroyed.
    DestroyContents();
    PageList.clear();
    Kind = KindBare;
    if (container) {
        container->ReleaseIdTable();
        container->Owner = nullptr;
    }
}

// Chooses the reader by version, then brings older programs up to date. A missing container, an
// empty tree stream, a failed read or an exception all end in FailOpen, so the caller gets an
// empty bare part and not an exception from the read.
void TObj::OpenFromContainer(bool fromStream) {
    if (!PFile) {
        FailOpen();
        return;
    }
    PFile->Owner = this;
    bool ok = false;
    try {
        const int version = PFile->ContainerVersion;
        TVFile tree(PFile.get(), "/");
        const std::int32_t size = tree.GetSize();
        tree.Seek(0);
        if (size > 0 && (fromStream || version >= kOldestIdVersion)) {
            const std::int32_t count = tree.ReadInt();
            // Versions before 555 stored a count that no reader relies on.
            TSerialIdTable ids(*PFile, fromStream || version >= kV555Version ? count : 0, size);
            // The root takes id 0 before any record is read, so a child record that claims id 0 is
            // refused.
            if (ids.PutRoot(0, this)) {
                if (fromStream || version >= kCurrentVersion)
                    ok = ReadCurrent(tree, ids);
                else if (version >= kV555Version)
                    ok = ReadV555(tree, ids);
                else
                    ok = ReadV501(tree, ids, version);
            }
            if (ok) ValDataServices().CheckStoredCode(*this);
            // Collected after failed reads as well, and before the id table goes out of scope.
            auto leftovers = std::make_unique<TSerialIdTable::Leftovers>(ids.TakeLeftovers());
            if (!leftovers->Empty()) ReadLeftovers = std::move(leftovers);
            if (ok && !fromStream && version < kV555Version) FixUpAfterLoad();
        } else if (size > 0) {
            TOldConnectorList connectors;
            ok = ReadOldest(tree, connectors);
            if (ok) {
                // The oldest records' variables are skipped, so compiling has to come before
                // FinishOldestRead binds connectors to variables by name.
                ProgServices().CompileTree(*this, true);
                FinishOldestRead(connectors);
                FixUpAfterLoad();
            }
        }
        if (ok && !fromStream) {
            // The steps add up by age: 580 is sorted, gets the get-syntax and string-plus upgrades
            // and is compiled; 650 is just compiled; 970 and later are left as read. Compiling
            // comes last so that it sees the upgraded source.
            if (version < 610) SortChildrenDeep();
            if (version < 970) {
                if (version < 201) ProgServices().UpgradeOldestKeywords(*this);
                if (version < 610) ProgServices().UpgradeGetSyntax(*this);
                if (version < 611) ProgServices().UpgradeStringPlus(*this, true);
                ProgServices().CompileTree(*this, true);
            }
        }
    } catch (...) {
        ok = false;
    }
    if (!ok) FailOpen();
}

TObj::TObj(const std::string& path) {
    InitDefaults();
    PFile = NewContainer(path);
    OpenFromContainer(false);
}

TObj::TObj(const TMemoryStream& stream) {
    InitDefaults();
    // Without FileM no container is made here, and OpenFromContainer handles a null PFile as a
    // failed open.
    if (FileM) PFile = FileM->NewPFileFromStream(stream);
    OpenFromContainer(true);
}

}  // namespace tallisk
