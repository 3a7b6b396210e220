#pragma once
// What the board engine tests share: recorded message boxes and a fake clock, a block cache in a
// folder of the test's own, and boards whose layer streams are written byte by byte.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ByteWriter.h"
#include "TempBlockCache.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

class BoardEnv {
public:
    // Without `blockCache` the program's start-up makes the block cache; the folder is still the
    // program's temporary folder.
    explicit BoardEnv(bool blockCache = true) : previousTemp_(ProgramTempFolder) {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-board-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
        if (blockCache)
            cache_ = std::make_unique<TempBlockCache>(folder);
        else
            ProgramTempFolder = folder;
    }
    ~BoardEnv() {
        cache_.reset();
        ProgramTempFolder = previousTemp_;
        if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    }
    BoardEnv(const BoardEnv&) = delete;
    BoardEnv& operator=(const BoardEnv&) = delete;

    // A board root of the size with `pages` pages.
    static std::unique_ptr<TObj> NewBoard(std::int32_t width, std::int32_t height, std::int32_t pages = 1) {
        auto board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        board->Width = width;
        board->Height = height;
        while (board->PageCount() < pages) board->InsertPage(board->PageCount(), "", -1);
        return board;
    }

    static std::string StreamBytes(TObj& board, const std::string& name) {
        TVFile file(board.PFile.get(), name);
        std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
        file.Seek(0);
        if (!bytes.empty()) file.ReadBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return bytes;
    }
    static void WriteStream(TObj& board, const std::string& name, const std::string& bytes) {
        TVFile file(board.PFile.get(), name);
        file.Clear();
        if (!bytes.empty()) file.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }

    platform::HeadlessUi ui;
    std::string folder;

private:
    std::string previousTemp_;
    std::unique_ptr<TempBlockCache> cache_;
};

}  // namespace tallisk::test
