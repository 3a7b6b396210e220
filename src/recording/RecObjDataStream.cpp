// The recording part's streams: the recorder in "!0" and its value blobs, one after the other, in
// "!1".  "!0" is outside input (boards come from anywhere): every count is checked against the
// bytes the stream still holds before anything is allocated for it.
#include <algorithm>
#include <cstring>

#include "container/PFile.h"
#include "container/VFile.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"
#include "recording/RecObjData.h"
#include "recording/RecorderHub.h"

namespace tallisk {

namespace {

// Stores a recorder in its "!0" stream and restores it from there, while the value blobs stay in
// "!1" until one is asked for. Save first compiles the record text when the event list is empty,
// then WriteStream puts out the sections in a fixed order. Load, LoadSections and LoadStateSection
// read that same order, so a field added on one side needs its twin on the other. Loading leaves
// null blob slots, which LoadBlob fills in sequence through the shared cursors nextBlobToLoad and
// blobReadPos.
std::int64_t BytesLeft(TVFile& file) {
    return std::max<std::int64_t>(std::int64_t{file.GetSize()} - file.GetPosition(), 0);
}

// A count read from the stream that promises at least `unit` bytes per entry.
bool FitsStream(TVFile& file, std::int32_t count, std::int64_t unit) {
    return count >= 0 && count <= BytesLeft(file) / unit;
}

// The caller checks `count` against the stream first, because the buffer is allocated from it. A
// count of 0 reads nothing and empties `words`.
void ReadWords(TVFile& file, std::vector<std::int32_t>& words, std::int32_t count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 4);
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    words.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint8_t* b = &bytes[i * 4];
        // Assembled low byte first, whatever the host's byte order: 01 02 00 00 gives 513.
        words[i] = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    }
}

// Writes the words alone; the caller stores their count beforehand, as ReadWords needs it from
// outside.
void WriteWords(TVFile& file, const std::vector<std::int32_t>& words) {
    std::vector<std::uint8_t> bytes(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Unsigned, so that the shifts are plain bit moves for negative words too: -2 becomes FE
        // FF FF FF.
        const auto v = static_cast<std::uint32_t>(words[i]);
        for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

}  // namespace

void TRecObjData::ResetContent() {
    recordText.clear();
    DropEventsAndPools();
    blobs.clear();
    // Both cursors go back with the blob list, since LoadBlob resumes from them and would
    // otherwise start in the middle of the stream.
    nextBlobToLoad = 0;
    blobReadPos = 0;
    warnings.reset();
}

// --- saving ---

void TRecObjData::Save() {
    // A recorder known only by its text stores the events of that text.
    if (IsEventListEmpty() && !recordText.empty()) {
        CompileRecordText();
        // Needs the events just compiled, so it has to follow CompileRecordText.
        ComputeDrawingBounds();
    }
    formatTag = FormatTag;
    TObj& owner = Owner();
    WriteRecordThroughScratch(owner, "0", [this](TVFile& file) { WriteStream(file); });
    for (const auto& child : owner.Children) {
        if (child->Kind == KindSound) child->SetPagePos(0);
    }
}

void TRecObjData::WriteStream(TVFile& file) {
    file.WriteString(recordText);
    // -1 stands for warnings never made, 0 for a list that was made and is empty; Load keeps the
    // two apart.
    file.WriteInt(warnings ? static_cast<std::int32_t>(warnings->size()) : -1);
    if (warnings) {
        for (const RecordWarningLine& line : *warnings) {
            file.WriteString(line.Text);
            file.WriteInt(line.TokenLength);
        }
    }
    // The count is in words, not events: two events store 6.
    file.WriteInt(static_cast<std::int32_t>(events.size()));
    WriteWords(file, events);
    file.WriteInt(valueCapacity);
    // The whole pool is written, spare slots included. This relies on the pool's size being equal
    // to `valueCapacity`; a smaller pool would be read past its end.
    for (std::int32_t i = 0; i < valueCapacity; ++i) file.WriteDouble(valuePool[static_cast<std::size_t>(i)]);
    file.WriteInt(static_cast<std::int32_t>(stringPool.size()));
    for (const std::string& text : stringPool) file.WriteString(text);
    // Only the number of blobs goes here, enough for the loader to make that many empty slots. The
    // 0 after it is read and dropped on loading.
    file.WriteInt(static_cast<std::int32_t>(blobs.size()));
    file.WriteInt(0);

    file.WriteInt(FormatTag);
    file.WriteInt(reservedInt);
    file.WriteDouble(reservedD1);
    file.WriteDouble(reservedD2);
    file.WriteRect(drawBounds.left, drawBounds.top, drawBounds.right, drawBounds.bottom);
    file.WriteDouble(reservedD3);
    file.WriteDouble(reservedD4);

    file.WriteInt(TablesTag);
    file.WriteInt(static_cast<std::int32_t>(objectTable.size()));
    // Only the paths are stored. The resolved pointers mean nothing outside this run, so loaded
    // entries start unresolved.
    for (const TRecPartEntry& entry : objectTable) file.WriteString(entry.path);
    file.WriteInt(static_cast<std::int32_t>(variableTable.size()));
    for (const TRecVariableEntry& entry : variableTable) file.WriteString(entry.path);

    file.WriteInt(StateTag);
    file.WriteInt(state);
    file.WriteInt(playing ? 1 : 0);
    // The loader fills its counters from a list in this same order; reorder both or neither.
    for (std::int32_t counter :
         {speedAccumulator, elapsedTicks, nextStepTick, playIndex, totalTicks, progress})
        file.WriteInt(counter);
    file.WriteInt(0);  // the older raw snapshot slot stays empty
    for (double v : viewRect) file.WriteDouble(v);
    file.WriteBool(viewChanged);
    file.WriteInt(pendingPage);
    if (!layerSnapshot.empty() && snapshotWidth > 0 && snapshotHeight > 0) {
        file.WriteInt(snapshotWidth);
        file.WriteInt(snapshotHeight);
        file.WriteInt(snapshotPage);
        WriteDrawnAreaRle(file);
    } else {
        // The width doubles as the presence flag: after a 0 the loader reads no height, page or
        // run-length code.
        file.WriteInt(0);
    }
}

// --- loading ---

void TRecObjData::Load() {
    TObj& owner = Owner();
    TPFile* container = owner.Root ? owner.Root->PFile.get() : nullptr;
    if (!container) {
        ResetContent();
        return;
    }
    TVFile file(container, KindFileName(owner, "0"));
    if (file.GetSize() <= 0) {
        ResetContent();
        return;
    }
    file.Seek(0);
    recordText = file.ReadString();
    // Past a count that cannot fit the stream nothing can be trusted: the events go (the record
    // text compiles them again) and the rest keeps its defaults.
    const std::int32_t warningCount = file.ReadInt();
    // A warning takes at least 8 bytes, 4 for its string and 4 for the token length. Negative
    // counts other than -1 are refused as well.
    if (warningCount != -1 && !FitsStream(file, warningCount, 8)) {
        events.clear();
        return;
    }
    if (warningCount == -1) {
        warnings.reset();
    } else {
        warnings.emplace();
        for (std::int32_t i = 0; i < warningCount; ++i) {
            RecordWarningLine line;
            line.Text = file.ReadString();
            line.TokenLength = file.ReadInt();
            warnings->push_back(std::move(line));
        }
    }
    // What was read before the failure stays, but events without their complete pools and tables
    // would point at the wrong entries.
    if (!LoadSections(file)) events.clear();
}

// Continues right behind the warnings. The events come first because the blob count is checked
// against them later; a false return leaves the sections not yet reached as they were.
bool TRecObjData::LoadSections(TVFile& file) {
    TObj& owner = Owner();
    const std::int32_t wordCount = file.ReadInt();
    if (!FitsStream(file, wordCount, 4)) return false;
    if (wordCount > 0 && wordCount % 3 == 0) {
        ReadWords(file, events, wordCount);
    } else {
        events.clear();
        // Words that don't form whole events are passed over, not read, so that the pools are
        // still found: a count of 7 skips 28 bytes.
        file.Seek(file.GetPosition() + wordCount * 4);
    }

    const std::int32_t doubles = file.ReadInt();
    if (!FitsStream(file, doubles, 8)) return false;
    valuePool.resize(static_cast<std::size_t>(doubles));
    for (double& v : valuePool) v = file.ReadDouble();
    // Kept equal to the pool's size, which WriteStream depends on.
    valueCapacity = doubles;
    valueCount = std::min(valueCount, valueCapacity);

    const std::int32_t strings = file.ReadInt();
    // Even an empty string takes 4 bytes in the stream, so this bounds the count before the loop.
    if (!FitsStream(file, strings, 4)) return false;
    stringPool.clear();
    for (std::int32_t i = 0; i < strings; ++i) stringPool.push_back(file.ReadString());

    // Every blob is the value of some event, so there are never more blobs than events.
    const std::int32_t blobCount = file.ReadInt();
    // With two events a count of 3 is refused; when the events were dropped above, only 0 passes.
    if (blobCount < 0 || blobCount > EventCount()) return false;
    blobs.clear();
    // Resizing gives null slots, the mark by which LoadBlob knows what is still to be read.
    blobs.resize(static_cast<std::size_t>(blobCount));
    nextBlobToLoad = 0;
    blobReadPos = 0;
    file.ReadInt();

    formatTag = file.ReadInt();
    reservedInt = file.ReadInt();
    reservedD1 = file.ReadDouble();
    reservedD2 = file.ReadDouble();
    file.ReadRect(drawBounds.left, drawBounds.top, drawBounds.right, drawBounds.bottom);
    reservedD3 = file.ReadDouble();
    reservedD4 = file.ReadDouble();

    objectTable.clear();
    variableTable.clear();
    // Each section is optional and known by its tag. A word that is not the tables' tag is kept
    // and tested again below as the state's tag.
    std::int32_t tag = file.ReadInt();
    if (tag == TablesTag) {
        const std::int32_t parts = file.ReadInt();
        if (!FitsStream(file, parts, 4)) return false;
        for (std::int32_t i = 0; i < parts; ++i) objectTable.push_back(TRecPartEntry{file.ReadString()});
        const std::int32_t variables = file.ReadInt();
        if (!FitsStream(file, variables, 4)) return false;
        for (std::int32_t i = 0; i < variables; ++i)
            variableTable.push_back(TRecVariableEntry{file.ReadString()});
        tag = file.ReadInt();
    } else {
        // Without the tables the events' target indexes refer to nothing.
        events.clear();
    }
    if (tag == StateTag) {
        LoadStateSection(file);
        tag = file.ReadInt();
    }
    // Streams of the older layouts end in a word that says how the pause flag was kept.
    if (formatTag != FormatTag) {
        if (tag == MirroredScaleTag) {
            owner.ScaleY = -owner.ScaleY;
        } else {
            // The order matters: the sign of ScaleY is used here before the next line replaces it,
            // and AutoZeroPage is used there before it is cleared. ScaleY 2 with AutoZeroPage off
            // sets DispAnim and becomes -2; -2 with AutoZeroPage on becomes 2 and leaves DispAnim
            // alone.
            if (owner.ScaleY > 0) owner.Settings.DispAnim() = 1;
            owner.ScaleY = owner.Settings.AutoZeroPage() ? std::abs(owner.ScaleY) : -std::abs(owner.ScaleY);
            owner.Settings.AutoZeroPage() = 0;
        }
        if (owner.Settings.MouseByte() == 3) owner.Settings.MouseByte() = 1;
    }
    return true;
}

void TRecObjData::LoadStateSection(TVFile& file) {
    // Held back until the end, so that SetState runs with the counters, the snapshot and the
    // player registration in place.
    const std::int32_t storedState = file.ReadInt();
    const bool wasPlaying = file.ReadInt() != 0;
    for (std::int32_t* counter :
         {&speedAccumulator, &elapsedTicks, &nextStepTick, &playIndex, &totalTicks, &progress})
        *counter = file.ReadInt();

    layerSnapshot.clear();
    bool raw = false;
    const std::int32_t rawWidth = file.ReadInt();
    if (rawWidth != 0) {
        const std::int32_t rawHeight = file.ReadInt();
        const std::int32_t rawPage = file.ReadInt();
        // The size is tested before any memory is taken for it. A 4 x 3 snapshot needs 4 * (3 + 2)
        // * 2 + 4 = 44 bytes.
        if (SnapshotSizeFits(rawWidth, rawHeight) && SnapshotBytes(rawWidth, rawHeight) <= BytesLeft(file)) {
            layerSnapshot.resize(static_cast<std::size_t>(SnapshotBytes(rawWidth, rawHeight)));
            file.Read(layerSnapshot.data(), static_cast<std::int32_t>(layerSnapshot.size()));
            snapshotWidth = rawWidth;
            snapshotHeight = rawHeight;
            snapshotPage = rawPage;
            raw = true;
        }
    }
    for (double& v : viewRect) v = file.ReadDouble();
    viewChanged = file.ReadBool();
    pendingPage = file.ReadInt();

    const std::int32_t width = file.ReadInt();
    if (width == 0) {
        // A width of 0 only says that there is no run-length form; a raw snapshot read above keeps
        // its size and page.
        if (!raw) {
            snapshotWidth = snapshotHeight = 0;
            snapshotPage = -1;
        }
    } else {
        const std::int32_t height = file.ReadInt();
        const std::int32_t page = file.ReadInt();
        // The page is taken over only with a decoded snapshot, as a failed decode leaves none.
        if (ReadDrawnAreaRle(file, width, height)) snapshotPage = page;
    }

    if (wasPlaying) {
        playing = true;
        RecorderHub().AddPlayer(Owner());
    }
    SetState(storedState);
}

// --- the blobs in "!1" ---

void TRecObjData::ReopenBlobStream() {
    // Nothing to do for a stream never opened: LoadBlob opens it on first use. The read position
    // is kept in `blobReadPos`, so the new stream carries on where the old one stood.
    if (!blobStream) return;
    blobStream.reset();
    TObj& owner = Owner();
    if (owner.Root && owner.Root->PFile)
        blobStream = std::make_unique<TVFile>(owner.Root->PFile.get(), KindFileName(owner, "1"));
}

// Blobs lie one after the other without an index, so one is reached only by reading those before
// it. With `nextBlobToLoad` at 2, asking for blob 4 reads 2, 3 and 4 and leaves the cursor at 5.
void TRecObjData::LoadBlob(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(blobs.size()) ||
        blobs[static_cast<std::size_t>(index)])
        return;
    TObj& owner = Owner();
    if (!blobStream) {
        if (!owner.Root || !owner.Root->PFile) return;
        blobStream = std::make_unique<TVFile>(owner.Root->PFile.get(), KindFileName(owner, "1"));
    }
    TVFile& stream = *blobStream;
    if (stream.GetPosition() != blobReadPos) stream.Seek(blobReadPos);
    for (std::int32_t i = nextBlobToLoad; i <= index; ++i) {
        std::unique_ptr<TRecArrayData>& slot = blobs[static_cast<std::size_t>(i)];
        // A blob made since the load still has its stored twin to pass over.
        TRecArrayData passed;
        // A filled slot keeps its content and the stored blob goes into the throwaway; an empty
        // slot gets a new blob to read into.
        TRecArrayData& into = slot ? passed : *(slot = std::make_unique<TRecArrayData>());
        // After a damaged blob the stream's order is lost: the later blobs stay empty.
        if (!into.ReadFromStream(stream)) stream.Seek(stream.GetSize());
    }
    nextBlobToLoad = index + 1;
    // Noted after the last read, so the next call goes on from here. After a damaged blob this is
    // the stream's end, and later calls start there too.
    blobReadPos = stream.GetPosition();
}

}  // namespace tallisk
