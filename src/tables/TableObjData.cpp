// The table part's data: its stream "!0", the cached rendering in "!1" and "!2", and the part
// tree's hooks.
#include "tables/TableObjData.h"

#include <algorithm>
#include <exception>

#include "common/TextHelpers.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "machine/Exec.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "tables/TableInternal.h"

namespace tallisk {

namespace {

constexpr std::int32_t kDefaultColumns = 2;
constexpr std::int32_t kDefaultRows = 5;
constexpr std::int32_t kDefaultWidth = 64;
constexpr std::int32_t kDefaultHeight = 16;
// The stored counts: 16 bits each, the cell count in 24 bits.
constexpr std::int32_t kMaxStoredCount = 0xFFFF;
// The largest count that the two 12-bit halves in the size words can carry: 4096 * 4096 - 1.
constexpr std::int64_t kMaxStoredCells = 0xFFFFFF;
constexpr std::uint32_t kCurrentSizeMark = 0x80000000u;

// No table writes more columns than it can hold or a grid of more cells than the record can: such
// counts are damage, and taking them would make every later fitting of the cell list allocate
// billions of texts and every drawing lay out millions of cells.
bool GridIsPossible(std::int64_t cols, std::int64_t rows) {
    return cols <= TTableObjData::kMaxColumns && cols * rows <= kMaxStoredCells;
}

// The grid size at the start of a record: two words with the counts in their low halves and the
// cell count split over their bits 27..16, or, in the oldest layout, the plain counts.
struct SizeWords {
    std::uint32_t word1 = 0;
    std::int32_t cols = 0;
    std::int32_t rows = 0;
    std::int64_t cellCount = 0;
};

// False when the counts are damage: plain counts beyond what the format holds, or a grid that no
// table writes.
bool ReadSizeWords(TStreamBytes& s, SizeWords& out) {
    // Rewinds and skips the leading word, which WriteTo fills with 0. The first size word is set
    // even when the grid is then refused, because LoadFrom still reads its top nibble.
    s.Seek(0);
    s.ReadInt();
    out.word1 = static_cast<std::uint32_t>(s.ReadInt());
    const auto word2 = static_cast<std::uint32_t>(s.ReadInt());
    if (out.word1 & kCurrentSizeMark) {
        out.cols = static_cast<std::int32_t>(out.word1 & 0xFFFF);
        out.rows = static_cast<std::int32_t>(word2 & 0xFFFF);
        // A count of 5000 is stored as 1 in the first word and 904 in the second, and 1 * 4096 +
        // 904 restores it. It is not compared with columns times rows, and the callers limit it
        // themselves.
        out.cellCount = std::int64_t{(out.word1 >> 16) & 0xFFF} << 12 | ((word2 >> 16) & 0xFFF);
    } else {
        out.cols = static_cast<std::int32_t>(out.word1);
        out.rows = static_cast<std::int32_t>(word2);
        if (out.cols < 1 || out.rows < 1 || out.cols > kMaxStoredCount || out.rows > kMaxStoredCount)
            return false;
        out.cellCount = std::int64_t{out.cols} * out.rows;
    }
    return GridIsPossible(out.cols, out.rows);
}

std::unique_ptr<TKindData> MakeTableData(TObj& owner) { return std::make_unique<TTableObjData>(owner); }

// The Japanese names of the arithmetic faults a drawing can run into.
std::string FaultText(const std::string& message) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"EDivByZero", "ｾﾞﾛ除算ｴﾗｰ"},           {"EInvalidOp", "浮動小数点数値演算"},
        {"EInvalidArgument", "範囲外のﾊﾟﾗﾒｰﾀ"}, {"EOverflow", "浮動小数点ｵｰﾊﾞｰﾌﾛｰ"},
        {"EUnderflow", "浮動小数点ｱﾝﾀﾞｰﾌﾛｰ"},
    };
    for (const auto& [name, japanese] : kNames) {
        if (message == name) return japanese;
    }
    return message;
}

// Margin words carry the effective margin in their high 16 bits and the configured one below.
std::int32_t PackMargin(std::int32_t effective, std::int32_t configured) {
    // An effective margin of 10 and a configured one of 5 make 10 * 65536 + 5 = 655365;
    // UnpackMargin divides to get 10 and masks to get 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(effective) << 16 |
                                     (static_cast<std::uint32_t>(configured) & 0xFFFF));
}

void UnpackMargin(std::int32_t& word, std::int32_t& effective) {
    // Has to come before the mask, which wipes the half that is read here.
    effective = word / 65536;
    word &= 0xFFFF;
}

}  // namespace

// Null for a part of another kind and for a table part that holds no table data, so callers have
// to test the result.
TTableObjData* TableData(TObj& part) {
    return part.Kind == KindTable ? dynamic_cast<TTableObjData*>(part.KindData.get()) : nullptr;
}

void RegisterTableKind() { RegisterKindData(KindTable, &MakeTableData); }

TTableObjData::TTableObjData(TObj& owner) : TKindData(owner) {
    OpenPixelCache();
    TPFile* container = owner.Root ? owner.Root->PFile.get() : nullptr;
    if (!container) {
        MakeNewTableDefaults();
        return;
    }
    TVFile stream(container, KindFileName(owner, "0"));
    LoadFrom(stream);
    // Without a stored picture there is nothing to show until the displays are drawn.
    TVFile picture(container, KindFileName(owner, "1"));
    ImageStale = picture.GetSize() == 0;
}

TTableObjData::~TTableObjData() { ForgetSelectedTable(Owner()); }

// Opened on first use and kept; this object owns the file. Null as long as the part has no root or
// the root no container, which is why callers test it; a later call tries again.
TVFile* TTableObjData::OpenPixelCache() {
    if (!PixelCache) {
        TObj& owner = Owner();
        if (owner.Root && owner.Root->PFile)
            PixelCache = std::make_unique<TVFile>(owner.Root->PFile.get(), KindFileName(owner, "2"));
    }
    return PixelCache.get();
}

void TTableObjData::ReopenFiles() {
    // OpenPixelCache keeps a file it already has, so the old one must go first to have the name
    // and container read anew.
    PixelCache.reset();
    OpenPixelCache();
}

void TTableObjData::MakeNewTableDefaults() {
    colcount = kDefaultColumns;
    rowcount = kDefaultRows;
    ColWidths.assign(kDefaultColumns, kDefaultWidth);
    RowHeights.assign(kDefaultRows, kDefaultHeight);
    Cells.assign(kDefaultColumns * kDefaultRows, std::string());
    ResetToDefaults();
}

// Leaves the grid, its sizes and the cell texts alone, which LoadFrom relies on to keep the
// contents of a record whose settings it cannot use. Afterwards there is exactly one display.
void TTableObjData::ResetToDefaults() {
    EndCellEdit(false);
    Settings = TTableSettings::Defaults();
    Displays.clear();
    Displays.push_back(std::make_unique<TTableDisplay>(TTableDisplay::Defaults()));
    ExtraValue = 0;
    ExtraText.clear();
}

// Reads the fields in the order WriteTo puts them: sizes, widths, heights, texts, settings,
// displays, extras. It also takes older records, with conversions by version, whereas Reload
// expects the current layout.
void TTableObjData::LoadFrom(TVFile& stream) {
    // Read from memory: a record holds a word or a text for every cell.
    TStreamBytes s(stream);
    const std::int64_t size = s.GetSize();
    SizeWords words;
    const bool possible = ReadSizeWords(s, words);
    // The card-table writer marked its streams with 1000b in the top nibble.
    if ((words.word1 & 0xF0000000u) == kCurrentSizeMark) LegacyCardFormat = 8;
    if (!possible) {
        MakeNewTableDefaults();
        return;
    }
    colcount = words.cols;
    rowcount = words.rows;
    std::int64_t cellCount = words.cellCount;
    ColWidths.assign(static_cast<std::size_t>(colcount), 0);
    for (std::int32_t& w : ColWidths) w = s.ReadInt();
    RowHeights.assign(static_cast<std::size_t>(rowcount), 0);
    for (std::int32_t& h : RowHeights) h = s.ReadInt();
    // Every stored text takes four bytes at least: a count beyond what is left is damage, and the
    // texts that are not there read as empty anyway.
    const std::int64_t left = std::max<std::int64_t>(0, size - s.GetPosition());
    // With 40 bytes left, for instance, no more than 10 texts are made, whatever the record
    // claims.
    cellCount = std::min({cellCount, left / 4, kMaxStoredCells});
    Cells.assign(static_cast<std::size_t>(cellCount), std::string());
    for (std::string& cell : Cells) cell = s.ReadString();

    std::array<std::uint8_t, TTableSettings::kBytes> record{};
    s.Read(record.data(), static_cast<std::int32_t>(record.size()));
    Settings = TTableSettings::FromBytes(record.data());
    // Records below version 300 keep their grid and texts but get default settings and one default
    // display.
    if (size == 0 || Settings.version < 300) {
        ResetToDefaults();
    } else {
        const std::int32_t count = s.ReadInt();
        if (count < 0 || count > kMaxDisplays) {
            ResetToDefaults();
            // Version 0 skips the extra fields below, since the stream position means nothing
            // after a bad count, and sends the default display through the conversion for old
            // records.
            Settings.version = 0;
        } else {
            Displays.clear();
            std::array<std::uint8_t, TTableDisplay::kBytes> bytes{};
            for (std::int32_t i = 0; i < count; ++i) {
                // The buffer serves every display, so a short read would otherwise repeat bytes of
                // the one before.
                bytes.fill(0);
                s.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
                Displays.push_back(std::make_unique<TTableDisplay>(TTableDisplay::FromBytes(bytes.data())));
            }
        }
        ExtraValue = 0;
        ExtraText.clear();
        // Records from 310 on carry the number and text, those from 330 on the flag byte too;
        // reading them from an older record would run past its fields.
        if (Settings.version >= 310) {
            ExtraValue = s.ReadInt();
            ExtraText = s.ReadString();
        }
        if (Settings.version >= 330) ExtraFlag = s.ReadByte();
        if (Settings.version < 330) {
            if (Settings.version <= 310) {
                for (auto& d : Displays) {
                    if (d->disptype == 0) d->linetype = 0;
                    if (d->imgtype >= 2) {
                        d->yhidescale = 1;
                        d->ymax.clear();
                    }
                }
            }
            ExtraFlag = 0;
            if (HasButtonDisplay()) Owner().SetMouseMode(2, nullptr);
        }
    }
    // Splits each stored word, so that Settings holds the configured margins and the Margin
    // members the effective ones. WriteTo joins them again.
    UnpackMargin(Settings.leftoff, MarginLeft);
    UnpackMargin(Settings.rightoff, MarginRight);
    UnpackMargin(Settings.topoff, MarginTop);
    UnpackMargin(Settings.bottomoff, MarginBottom);
}

// Lays out the whole record in the order that LoadFrom and Reload read; a field added or moved
// here has to change in both.
void TTableObjData::WriteTo(TVFile& file) {
    // The record is put together in memory and written in one piece: a table of many thousand
    // cells would otherwise go through the virtual file one word at a time.
    std::string record;
    auto putInt = [&record](std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8 & 0xFF),
                               static_cast<char>(u >> 16 & 0xFF), static_cast<char>(u >> 24 & 0xFF)};
        record.append(bytes, 4);
    };
    auto putBytes = [&record](const std::uint8_t* bytes, std::size_t n) {
        record.append(reinterpret_cast<const char*>(bytes), n);
    };
    auto putString = [&](const std::string& text) {
        putInt(static_cast<std::int32_t>(text.size()));
        record += text;
    };
    // Texts past the 24-bit limit are not written, and the same limited number goes into the size
    // words, so the two agree.
    const auto cellCount = static_cast<std::uint32_t>(std::min<std::size_t>(Cells.size(), kMaxStoredCells));
    std::size_t textBytes = 0;
    for (std::uint32_t i = 0; i < cellCount; ++i) textBytes += Cells[i].size();
    record.reserve(12 + 4 * (ColWidths.size() + RowHeights.size() + cellCount) + textBytes);
    putInt(0);
    // The top nibble is 1001b: its high bit marks the packed layout, and its low bit keeps
    // LoadFrom from taking the record for a card-table one.
    putInt(static_cast<std::int32_t>(0x90000000u | ((cellCount >> 12) & 0xFFF) << 16 |
                                     (static_cast<std::uint32_t>(colcount) & 0xFFFF)));
    putInt(static_cast<std::int32_t>(0x80000000u | (cellCount & 0xFFF) << 16 |
                                     (static_cast<std::uint32_t>(rowcount) & 0xFFFF)));
    for (std::int32_t w : ColWidths) putInt(w);
    for (std::int32_t h : RowHeights) putInt(h);
    for (std::uint32_t i = 0; i < cellCount; ++i) putString(Cells[i]);

    // A copy takes the packed margins, because the live Settings must go on holding the configured
    // ones alone.
    TTableSettings stored = Settings;
    stored.version = TTableSettings::kVersion;
    stored.fontcolor &= 0x00FFFFFF;
    stored.leftoff = PackMargin(MarginLeft, Settings.leftoff);
    stored.rightoff = PackMargin(MarginRight, Settings.rightoff);
    stored.topoff = PackMargin(MarginTop, Settings.topoff);
    stored.bottomoff = PackMargin(MarginBottom, Settings.bottomoff);
    const auto settings = stored.ToBytes();
    putBytes(settings.data(), settings.size());
    Settings.version = TTableSettings::kVersion;
    Settings.fontcolor &= 0x00FFFFFF;

    putInt(static_cast<std::int32_t>(Displays.size()));
    for (const auto& d : Displays) {
        const auto bytes = d->ToBytes();
        putBytes(bytes.data(), bytes.size());
    }
    putInt(ExtraValue);
    putString(ExtraText);
    record += static_cast<char>(ExtraFlag);
    // The count passed to Write is a 32-bit integer, so a record above 1 GiB goes out in several
    // pieces.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    for (std::size_t at = 0; at < record.size(); at += kPiece)
        file.Write(record.data() + at, static_cast<std::int32_t>(std::min(kPiece, record.size() - at)));
}

// Draws the picture if it is out of date, then writes the record. With notify false it also ends a
// cell edit and empties the pixel cache before writing, and tells the change hub nothing.
void TTableObjData::Save(bool notify) {
    // A held button is let go and the picture drawn anew, so that the pressed state is not stored.
    if (HeldButton != 0) {
        HeldButton = 0;
        ImageStale = true;
    }
    if (ImageStale) RenderToCache(nullptr);
    if (!notify) {
        EndCellEdit(true);
        // Must follow the rendering, which fills this cache.
        if (TVFile* cache = OpenPixelCache()) cache->Clear();
    }
    bool changed = false;
    WriteRecordThroughScratch(
        Owner(), "0", [this](TVFile& stream) { WriteTo(stream); }, &changed);
    if (changed && notify) ChangeHub().NotifyObjVFileChanged(Owner(), KindFileName(Owner(), "0"), nullptr);
}

// Replaces the data in memory with the stored record. There are no conversions by version, so the
// extra fields are read unconditionally.
void TTableObjData::Reload() {
    TObj& owner = Owner();
    if (!owner.Root || !owner.Root->PFile) return;
    TVFile stream(owner.Root->PFile.get(), KindFileName(owner, "0"));
    TStreamBytes s(stream);
    // The current layout only: what the table writes itself (undo steps, peers).
    const std::int64_t size = s.GetSize();
    SizeWords words;
    if (!ReadSizeWords(s, words)) {
        const std::string path = Owner().GetPath();
        PrintObjectMessage(&path, "TableData load error.");
        return;
    }
    const std::int32_t cols = words.cols;
    const std::int32_t rows = words.rows;
    std::int64_t cellCount = words.cellCount;
    colcount = cols;
    rowcount = rows;
    ColWidths.resize(static_cast<std::size_t>(cols), 0);
    RowHeights.resize(static_cast<std::size_t>(rows), 0);
    for (std::int32_t& w : ColWidths) w = s.ReadInt();
    for (std::int32_t& h : RowHeights) h = s.ReadInt();
    const std::int64_t left = std::max<std::int64_t>(0, size - s.GetPosition());
    cellCount = std::min({cellCount, left / 4, kMaxStoredCells});
    Cells.resize(static_cast<std::size_t>(cellCount));
    for (std::string& cell : Cells) {
        std::string text = s.ReadString();
        if (text != cell) cell = std::move(text);
    }
    std::array<std::uint8_t, TTableSettings::kBytes> record{};
    s.Read(record.data(), static_cast<std::int32_t>(record.size()));
    Settings = TTableSettings::FromBytes(record.data());
    UnpackMargin(Settings.leftoff, MarginLeft);
    UnpackMargin(Settings.rightoff, MarginRight);
    UnpackMargin(Settings.topoff, MarginTop);
    UnpackMargin(Settings.bottomoff, MarginBottom);
    const std::int32_t count = s.ReadInt();
    if (count < 0 || count > kMaxDisplays) {
        const std::string path = owner.GetPath();
        PrintObjectMessage(&path, "TableData load error.");
        return;
    }
    Displays.resize(static_cast<std::size_t>(count));
    std::array<std::uint8_t, TTableDisplay::kBytes> bytes{};
    for (auto& d : Displays) {
        bytes.fill(0);
        s.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // Growing the list adds null pointers, which get their object here; displays that were
        // there already keep their address.
        if (!d) d = std::make_unique<TTableDisplay>();
        *d = TTableDisplay::FromBytes(bytes.data());
    }
    ExtraValue = s.ReadInt();
    ExtraText = s.ReadString();
    ExtraFlag = s.ReadByte();
    // The cached pixels show the former data, so they go, and the flag makes the next Save, flush
    // or RenderIfMarked draw again.
    if (TVFile* cache = OpenPixelCache()) cache->Clear();
    ImageStale = true;
}

// Draws into the given image, or into one of the part's own size when there is none, and stores
// the result as raw pixels in "2" and as a picture in "1". Without a container nothing is stored.
void TTableObjData::RenderToCache(TImg* given) {
    ImageStale = false;
    TObj& owner = Owner();
    std::unique_ptr<TImg> made;
    if (!given) {
        made = std::make_unique<TImg>(CentredRect(owner.Width, owner.Height));
        given = made.get();
    }
    TImg& image = *given;
    std::string fault;
    try {
        fault = DrawDisplays(image);
    } catch (const std::exception& e) {
        // An exception leaves DrawDisplays early, so the flag is put back here.
        Drawing = false;
        fault = e.what();
    }
    // A fault comes either as returned text or as an exception; both are reported and turn the
    // picture into one plain colour, which is stored like any other.
    if (!fault.empty()) {
        ReportRuntimeError(nullptr, &owner, 4, "ﾗﾝﾀｲﾑｴﾗｰ 表ｸﾞﾗﾌ " + FaultText(fault));
        image.Fill(0xFF808080u);
    }
    TPFile* container = owner.Root ? owner.Root->PFile.get() : nullptr;
    if (!container) return;
    if (TVFile* cache = OpenPixelCache()) image.WritePixels(*cache, false);
    TVFile stored(container, KindFileName(owner, "1"));
    stored.Clear();
    image.SaveStored(stored, 100);
}

void TTableObjData::FlushCache() {
    if (ImageStale) RenderToCache(nullptr);
    // Emptied after the rendering, which would fill it again; the picture in "1" stays.
    if (TVFile* cache = OpenPixelCache()) cache->Clear();
}

// --- the part tree's hooks ---

bool TTableObjData::FlushForSave(std::int32_t /*quality*/, std::vector<std::string>& /*names*/) {
    // The quality is not used: the rendering stores the picture with its fixed 100.
    FlushCache();
    return true;
}

void TTableObjData::Recompress(std::int32_t /*quality*/) { FlushCache(); }

void TTableObjData::PrepareFilesForCopy() { Save(true); }

void TTableObjData::SaveBeforeWrite(bool /*skipFigure*/) { Save(false); }

void TTableObjData::TakeOverFromCopy(const TKindData& source, bool snapshot) {
    // A snapshot copy has no files to read its data from.
    const auto* table = dynamic_cast<const TTableObjData*>(&source);
    if (!snapshot || !table) return;
    colcount = table->colcount;
    rowcount = table->rowcount;
    Cells = table->Cells;
    ColWidths = table->ColWidths;
    RowHeights = table->RowHeights;
    Settings = table->Settings;
    MarginLeft = table->MarginLeft;
    MarginRight = table->MarginRight;
    MarginTop = table->MarginTop;
    MarginBottom = table->MarginBottom;
    Displays.clear();
    // Each display is copied into an object of its own, so a later change to one table leaves the
    // other alone.
    for (const auto& d : table->Displays) Displays.push_back(std::make_unique<TTableDisplay>(*d));
    ExtraValue = table->ExtraValue;
    ExtraText = table->ExtraText;
    ExtraFlag = table->ExtraFlag;
}

void TTableObjData::RenderIfMarked() {
    if (ImageStale) RenderToCache(nullptr);
}

// The raw pixels of "2", or null when the part has no container; the stream may be empty after a
// flush.
TVFile* TTableObjData::PictureStream() { return OpenPixelCache(); }

void TTableObjData::SaveForTransfer() { Save(true); }

void TTableObjData::Resize(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TObj* sender) {
    MarkChanged(sender, false);
}

}  // namespace tallisk
