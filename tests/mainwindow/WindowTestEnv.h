#pragma once
// A board in memory for the main window's tests: the block cache in a folder of the test's own,
// image parts registered, the headless user interface with its clock, and a white board.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "TempBlockCache.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

inline TImg Solid(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    TImg image(width, height);
    image.Fill(colour);
    return image;
}

// The block cache is a singleton: a test that runs the program's own start-up (which makes it)
// asks for no cache of its own and gets only the temporary folder.
enum class TBlockCache { Own, FromStartUp };

class WindowTestEnv {
public:
    explicit WindowTestEnv(TBlockCache cache = TBlockCache::Own) : previousTemp_(ProgramTempFolder) {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-window-XXXXXX";
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        if (cache == TBlockCache::Own) {
            cache_ = std::make_unique<TempBlockCache>(folder_);
        } else {
            ProgramTempFolder = folder_;
        }
        RegisterImageKind();
    }
    ~WindowTestEnv() {
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
        cache_.reset();
        ProgramTempFolder = previousTemp_;
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    WindowTestEnv(const WindowTestEnv&) = delete;
    WindowTestEnv& operator=(const WindowTestEnv&) = delete;

    const std::string& Folder() const { return folder_; }

    // A white board of the given size, no parts.
    static std::unique_ptr<TObj> NewBoard(std::int32_t width, std::int32_t height) {
        auto root = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        root->SetSize(width, height, nullptr);
        return root;
    }
    // An image part of the given picture, centred at (x, y) of the board (Y upward).
    static TObj* AddPicture(TObj& board, const std::string& name, const TImg& picture, double x, double y) {
        TObj* part = new TObj(&board, name, KindImage, 0);
        part->SetSize(picture.Width, picture.Height, nullptr);
        part->KindData->SetPageImage(0, picture, nullptr);
        part->X = x;
        part->Y = y;
        part->ApplyX(false, nullptr);
        part->ApplyY(false, nullptr);
        return part;
    }

    platform::HeadlessUi ui;

private:
    std::string previousTemp_;
    std::string folder_;
    std::unique_ptr<TempBlockCache> cache_;
};

}  // namespace tallisk::test
