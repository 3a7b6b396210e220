/*
 * Moves a part's data between its object and named files in a board's container. Small records go
 * through a scratch file so that equal bytes are never copied over, and are read back into a fixed
 * buffer. Picture files are read as raw pixels or as a stored image, chosen by their length. The
 * export copy is encoded under a second name and swapped in by two renames, which come only after
 * encoding has succeeded.
 */
#include "kinds/KindStorage.h"

#include <algorithm>
#include <vector>

#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "imaging/StoredImage.h"
#include "parts/Obj.h"

namespace tallisk {

std::string KindFileName(const TObj& part, std::string_view suffix) {
    std::string name = part.GetPath();
    name += '!';
    name += suffix;
    return name;
}

bool WriteRecordThroughScratch(TObj& part, std::string_view suffix, const std::function<void(TVFile&)>& write,
                               bool* changed) {
    // Set before the container check, so the flag also reads false when nothing can be written.
    if (changed) *changed = false;
    TObj* root = part.Root;
    if (!root || !root->PFile || !FileM || !FileM->ScratchPFile()) return false;
    const std::string name = KindFileName(part, suffix);
    TVFile scratch(FileM->ScratchPFile(), name);
    scratch.Clear();
    write(scratch);
    TVFile stored(root->PFile.get(), name);
    if (!scratch.SameContent(stored)) {
        scratch.CopyTo(stored);
        if (changed) *changed = true;
    }
    scratch.Clear();
    return true;
}

bool ReadRecordBytes(TObj& part, std::string_view suffix, std::uint8_t* bytes, std::int32_t size) {
    TObj* root = part.Root;
    if (!root || !root->PFile) return false;
    TVFile file(root->PFile.get(), KindFileName(part, suffix));
    // The read may deliver fewer bytes than asked and its count is not looked at, so the zeros
    // must be in place first.
    std::fill(bytes, bytes + size, std::uint8_t{0});
    file.Seek(0);
    file.Read(bytes, size);
    return true;
}

bool IsRawPictureSize(std::int64_t size, std::int32_t width, std::int32_t height) {
    // The product is taken in 64 bits; a 100 x 50 part gives 20000 bytes. An empty file counts as
    // raw too.
    return size < 5 || size == std::int64_t{width} * 4 * height;
}

std::int32_t StoredPictureQuality(TVFile& file) {
    if (file.GetSize() < 4) return -1;
    std::uint8_t header[4] = {};
    file.Seek(0);
    if (file.Read(header, 4) != 4) return -1;
    if (header[0] != 0 || header[1] != 0 || (header[3] != 'q' && header[3] != 'r')) return -1;
    return header[2];
}

std::unique_ptr<TImg> ReadPictureFile(TVFile& file, std::int32_t width, std::int32_t height,
                                      std::int32_t* quality) {
    const IntRect rect = CentredRect(width, height);
    if (IsRawPictureSize(file.GetSize(), width, height)) {
        if (quality) *quality = 0;
        auto image = std::make_unique<TImg>(file, rect, rect);
        // The file belongs to the caller, so the returned image must not keep a link to it.
        image->SourceFile = nullptr;
        return image;
    }
    auto image = std::make_unique<TImg>(rect);
    const std::int32_t q = image->LoadStored(file);
    if (quality) *quality = q;
    return image;
}

bool StoredAlphaPlaneHasInk(const std::uint8_t* data, std::size_t size, std::size_t position,
                            std::int64_t pixels) {
    // The plane's coding: the first byte sets the previous value; a byte equal to the previous
    // value is followed by a count of repeats, any other byte stands once and becomes the
    // previous value.  Counts: one byte up to 254, 0xFF and two bytes, or 0xFF 0xFF and four.
    if (pixels <= 0 || position >= size) return false;
    std::size_t at = position;
    // This byte covers no pixel. For 0, 0, 5, 7 the second 0 repeats it with a count of 5, and the
    // 7 then ends the search with true.
    std::uint8_t previous = data[at++];
    std::int64_t covered = 0;
    while (covered < pixels && at < size) {
        const std::uint8_t b = data[at++];
        if (b != previous) {
            if (b != 0) return true;
            previous = b;
            ++covered;
            continue;
        }
        std::uint64_t n = 0;
        if (!ReadRunCount(data, size, at, n)) return false;
        // A run of no pixels proves nothing, whatever its value.
        if (n > 0 && b != 0) return true;
        covered += static_cast<std::int64_t>(n);
    }
    return false;
}

bool ReplaceWithExportCopy(TPFile& container, const std::string& name,
                           const std::function<std::unique_ptr<TImg>()>& read, std::int32_t quality,
                           std::vector<std::string>& names, const std::function<void()>& release) {
    const std::string scratch = "*" + name;
    try {
        const std::unique_ptr<TImg> picture = read();
        bool encoded = false;
        if (picture && picture->HasBuffer()) {
            // The stream lives only in this block, so it is closed before the scratch name is
            // deleted or renamed.
            TVFile copy(&container, scratch);
            copy.Clear();
            picture->SaveStored(copy, quality);
            encoded = copy.GetSize() > 0;
        }
        if (!encoded) {
            container.DeleteFile(scratch);
            return false;
        }
    } catch (...) {
        container.DeleteFile(scratch);
        return false;
    }
    // Only now, because reading the picture may still have needed the caller's stream.
    release();
    // Listed before the renames: the saver puts back whatever stands under ":" + name.
    names.push_back(name);
    // The original has to leave the name before the copy can take it.
    container.RenameFile(name, ":" + name);
    container.RenameFile(scratch, name);
    return true;
}

}  // namespace tallisk
