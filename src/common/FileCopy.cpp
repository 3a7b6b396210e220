/*
 * Copies file contents block by block, from an open stream into a file at a given position or from
 * path to path with progress, and tells whether two paths mean one file. Both copies take a block
 * shorter than asked for as the end of the input.
 */
#include "common/FileCopy.h"

#include <algorithm>
#include <vector>

#include "common/MsgBox.h"
#include "platform/Machine.h"

namespace tallisk {
namespace {

constexpr std::size_t kBlock = 262'144;

}  // namespace

bool CopyStdioFileToHandle(std::FILE* input, platform::File& output, std::int64_t& position) {
    if (!input) return false;
    std::vector<char> block(kBlock);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, kBlock, input);
        // A short block can also mean an error, so this is asked before the block is written.
        if (got < kBlock && std::ferror(input)) return false;
        if (got > 0) {
            if (output.WriteAt(position, block.data(), static_cast<std::int64_t>(got)) !=
                static_cast<std::int64_t>(got))
                return false;
            // Advanced after a full write, so on failure it stands behind the last complete block.
            position += static_cast<std::int64_t>(got);
        }
        // Input of an exact multiple of the block size takes one more read, which returns 0 bytes.
        if (got < kBlock) return true;
    }
}

bool CopyFileWithProgress(const std::string& source, const std::string& destination) {
    using namespace platform;
    File in = File::Open(source, Access::Read, ShareMode::ReadWrite, Disposition::OpenExisting);
    if (!in.IsOpen()) return false;
    // Opened after the source, so a missing source leaves an existing destination alone. Opening
    // empties it, so both paths must not name the same file.
    File out = File::Open(destination, Access::ReadWrite, ShareMode::ReadWrite, Disposition::CreateAlways);
    if (!out.IsOpen()) return false;
    // Without a visible dialog the percentage is of no use; an empty file must not divide by 0.
    const std::int64_t size = IsProgressShown() ? std::max<std::int64_t>(in.Size(), 1) : 1;
    std::vector<char> block(kBlock);
    std::int64_t copied = 0;
    for (;;) {
        const std::int64_t got = in.ReadAt(copied, block.data(), static_cast<std::int64_t>(kBlock));
        if (got < 0) return false;
        // Shows what was copied before this block: 600000 bytes report 0, 43 and 87 percent. The
        // cap covers a source that grows meanwhile and the size of 1 used without a dialog.
        UpdateProgress("ﾌｧｲﾙ複写中", static_cast<int>(std::min<std::int64_t>(copied * 100 / size, 100)));
        if (got > 0 && out.WriteAt(copied, block.data(), got) != got) return false;
        copied += got;
        if (got < static_cast<std::int64_t>(kBlock)) return true;
    }
}

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    // Equal texts count as the same even when no such file exists; the disk is asked only when
    // they differ.
    return a == b || platform::SameFileOnDisk(a, b);
}

}  // namespace tallisk
