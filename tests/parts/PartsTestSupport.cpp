/*
 * Builds the bytes that part tests feed to the reader, and gets bytes back out of containers. A
 * test fills in a PartRec, TreeRecord puts the id count before its encoded tree, ContainerImage
 * wraps that as a named entry behind a header and directory, and OpenImage hands the result to
 * TObj. In the other direction, WriteTreeFile numbers and writes a live tree and reads the stored
 * bytes back. Counts are written ahead of the data they describe, so Emit must keep its order of
 * writes.
 */
#include "PartsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace tallisk::test {

std::string PartsEnv::KeptFile(const std::string& stem, const std::string& bytes) {
    platform::File file = platform::CreateTempFile(folder, stem);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.WriteAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size())),
              static_cast<std::int64_t>(bytes.size()));
    // KeepOnClose has to precede Close so that the file still exists when a test opens the
    // returned path. Removing it is then up to the test.
    file.KeepOnClose();
    const std::string path = file.Path();
    file.Close();
    return path;
}

std::string ContainerImage(const std::vector<std::pair<std::string, std::string>>& files,
                           const std::string& magic) {
    ByteWriter directory;
    directory.I32(static_cast<std::int32_t>(files.size()));
    // The directory size must be known before the first entry is written, because offsets count
    // from the start of the image. A lone "/" gives 4 + (4 + 1 + 4 + 8) = 21, so its data begins
    // at 4096 + 21 = 4117.
    std::int32_t directorySize = 4;
    for (const auto& [name, bytes] : files)
        directorySize += 4 + static_cast<std::int32_t>(name.size()) + 4 + 8;
    std::int32_t offset = 4096 + directorySize;
    for (const auto& [name, bytes] : files) {
        // An empty file gets offset 0 and leaves the offset of the next file where it was.
        directory.Str(name)
            .I32(8)
            .I32(bytes.empty() ? 0 : offset)
            .I32(static_cast<std::int32_t>(bytes.size()));
        offset += static_cast<std::int32_t>(bytes.size());
    }
    ByteWriter image;
    image.PadTo(2254).Raw(magic).PadTo(2272).I32(4096).I32(directorySize).PadTo(4096);
    image.Raw(directory.Bytes());
    for (const auto& [name, bytes] : files) image.Raw(bytes);
    return image.Bytes();
}

std::string FileBytes(TVFile& file) {
    std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
    file.Seek(0);
    if (!bytes.empty()) file.ReadBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

std::string ReadVirtualFile(TPFile& container, const std::string& name) {
    TVFile file(&container, name);
    return FileBytes(file);
}

void WriteVirtualFile(TPFile& container, const std::string& name, const std::string& bytes) {
    TVFile file(&container, name);
    file.Clear();
    if (!bytes.empty()) file.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::string WriteTreeFile(TObj& root) {
    TVFile file(root.PFile.get(), "/");
    file.Clear();
    // Numbering comes first because its result is both stored in the container's IdCount and
    // written ahead of the root's record.
    const std::int32_t count = root.AssignSerialIds(0);
    root.PFile->IdCount = count;
    file.WriteInt(count);
    root.Write(file);
    return ReadVirtualFile(*root.PFile, "/");
}

std::unique_ptr<TObj> OpenImage(const std::string& image) {
    TMemoryStream stream(image);
    return std::make_unique<TObj>(stream);
}

void AssignPageIdsDeep(TObj& part) {
    part.AssignPageIds();
    for (const auto& child : part.Children) AssignPageIdsDeep(*child);
}

std::string PartRec::DefaultSettings() {
    ByteWriter w;
    // The block adds up to 48 bytes: 16 up to the first word, 16 more up to the doubles, and two
    // doubles.
    w.Zeros(6).U8(0xC4).U8(1).U8(1).Zeros(7).I32(1000).Zeros(4).I32(-1).I32(0x40000).F64(0).F64(-1.0);
    return w.Bytes();
}

void PartRec::Emit(ByteWriter& w) const {
    w.Str(name).Str(memo);
    const std::size_t fixedAt = w.Size();
    // -2 is the mark for "no override", so that 0 and -1 stay usable as deliberately wrong counts.
    // An override changes just the stored number; the loops below still write the real pages and
    // children.
    const std::int32_t pageCount =
        pageCountOverride != -2 ? pageCountOverride : static_cast<std::int32_t>(pages.size());
    const std::int32_t childCount =
        childCountOverride != -2 ? childCountOverride : static_cast<std::int32_t>(children.size());
    w.U8(static_cast<std::uint8_t>(kind)).Zeros(3).U32(flags).I32(width).I32(height).F64(x).F64(y);
    w.I16(alpha).U16(option).I32(static_cast<std::int32_t>(dataLines.size()));
    w.F64(scaleX).F64(scaleY).F64(angle).F64(pagePos);
    w.I32(pageCount).I32(connectorCount).I32(variableStrings).I32(static_cast<std::int32_t>(code.size()));
    w.I32(static_cast<std::int32_t>(numbers.size()));
    // Constants and data lines share one string count, and the data line count stands earlier in
    // the block. One constant and two data lines give 3 here and 2 there, which lets a reader
    // split the strings written below.
    w.I32(static_cast<std::int32_t>(stringConsts.size() + dataLines.size()));
    w.I32(equationCount).I32(static_cast<std::int32_t>(handlers.size())).I32(childCount).I32(0);
    if (w.Size() - fixedAt != 112) throw std::logic_error("fixed block is not 112 bytes");
    w.Str(text).Raw(connectors).Str(script).Raw(variables);
    for (std::int32_t word : code) w.I32(word);
    for (double n : numbers) w.F64(n);
    for (const auto& s : stringConsts) w.Str(s);
    for (const auto& s : dataLines) w.Str(s);
    w.Raw(equations);
    for (std::int32_t word : handlers) w.I32(word);
    w.Raw(settings).I32(listFlags);
    for (std::int32_t t : pageTimes) w.I32(t);
    for (std::int32_t e : pageEffects) w.I32(e);
    for (const auto& [id, child] : children) {
        w.I32(id);
        child.Emit(w);
    }
    // Placement rows beyond the last page are ignored, and a page without a row still writes a
    // count of 0.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        w.Str(pages[i]);
        const std::vector<Placement> none;
        const auto& list = i < placements.size() ? placements[i] : none;
        w.I32(static_cast<std::int32_t>(list.size()));
        for (const Placement& p : list) {
            w.I32(p.id).I16(p.alpha).I16(p.target).F64(p.x).F64(p.y).F64(p.scaleX).F64(p.scaleY).F64(p.angle);
            w.F64(p.pagePos);
        }
    }
    if (root) {
        w.I32(static_cast<std::int32_t>(messages.size()));
        for (const auto& [message, id] : messages) w.Str(message).I32(id);
    }
}

PartRec NamedRec(const std::string& name) {
    PartRec part;
    part.name = name;
    return part;
}

PartRec RootRec(const std::string& name, const std::vector<ChildRec>& children) {
    PartRec root = NamedRec(name);
    root.root = true;
    root.children = children;
    if (!children.empty()) {
        root.placements.emplace_back();
        // Naming just the id leaves the other placement fields at their defaults: alpha 255,
        // target -1 and scales of 1.
        for (const ChildRec& child : children) root.placements[0].push_back({child.id});
    }
    return root;
}

std::string TreeRecord(std::int32_t idCount, const PartRec& root) {
    ByteWriter w;
    w.I32(idCount);
    root.Emit(w);
    return w.Bytes();
}

}  // namespace tallisk::test
