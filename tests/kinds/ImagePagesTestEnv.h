#pragma once
// What the image part tests share: a block cache, a board with image parts, and page bytes
// written by hand (little-endian 0xAARRGGBB pixels, rows from the top).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "StreamBytes.h"
#include "TempBlockCache.h"
#include "common/FormServices.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

class ImageEnv {
public:
    ImageEnv() {
        RegisterImageKind();
        board = std::make_unique<TObj>(nullptr, "Board", KindControl, 0);
    }
    ~ImageEnv() {
        board.reset();
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
    }
    ImageEnv(const ImageEnv&) = delete;
    ImageEnv& operator=(const ImageEnv&) = delete;

    TPFile& Container() { return *board->PFile; }

    // A new image part of the size with `pages` pages (all empty).
    TObj& AddImage(const std::string& name, std::int32_t width, std::int32_t height, std::int32_t pages = 1,
                   std::int32_t kind = KindImage) {
        auto* part = new TObj(board.get(), name, kind, 0);
        part->SetSize(width, height, nullptr);
        for (std::int32_t i = 1; i < pages; ++i) part->InsertPage(i, "", -1);
        for (std::int32_t i = 0; i < pages; ++i) Write(Page(*part, i), "");
        return *part;
    }

    static std::string Page(const TObj& part, std::int32_t n) {
        return part.GetPath() + "!" + std::to_string(n);
    }

    std::string Read(const std::string& name) { return ReadStream(Container(), name); }
    void Write(const std::string& name, const std::string& bytes) { WriteStream(Container(), name, bytes); }

    platform::HeadlessUi ui;
    std::string folder = platform::SystemTempFolder() + "/tallisk-kinds-image-test";
    std::unique_ptr<TObj> board;

private:
    TempBlockCache cache_{folder};
};

// A progress dialog whose cancel button the user presses after `allowed` progress updates.
class CancellingProgress final : public ProgressDialog, public TCommonDialogsNone {
public:
    explicit CancellingProgress(int allowed) : allowed_(allowed) {
        platform::SlotOf<TCommonDialogs>().installed = this;
    }
    ~CancellingProgress() override { platform::SlotOf<TCommonDialogs>().installed = nullptr; }
    CancellingProgress(const CancellingProgress&) = delete;
    CancellingProgress& operator=(const CancellingProgress&) = delete;

    ProgressDialog* Progress() override { return this; }
    FormHandle Handle() const override { return nullptr; }
    FormHandle CancelButton() const override { return nullptr; }
    bool Visible() const override { return true; }
    void Show() override {}
    void Hide() override {}
    void SetTitle(const std::string&) override {}
    std::string LabelText() const override { return {}; }
    void SetLabelText(const std::string&) override {}
    void RepaintLabel() override {}
    void SetBarPosition(int) override {}
    void RepaintBar() override {}
    bool CancelVisible() const override { return true; }
    void SetCancelVisible(bool) override {}
    // Asked once per progress update.
    bool CancelEnabled() const override { return ++asked_ <= allowed_; }
    void SetCancelEnabled(bool) override {}
    void SetHeight(int) override {}

private:
    int allowed_;
    mutable int asked_ = 0;
};

inline TImageObjData& ImageData(TObj& part) { return dynamic_cast<TImageObjData&>(*part.KindData); }

// Pixels as stored: four bytes each, blue, green, red, alpha.
inline std::string PixelBytes(std::initializer_list<std::uint32_t> pixels) {
    std::string out;
    for (std::uint32_t p : pixels)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((p >> (8 * i)) & 0xFF));
    return out;
}

// A picture's pixels as stored raw, rows from the top.
inline std::string ImageBytes(const TImg& image) {
    std::string out;
    for (std::int32_t y = 0; y < image.Height; ++y)
        for (std::int32_t x = 0; x < image.Width; ++x) out += PixelBytes({image.Row(y)[x]});
    return out;
}

inline std::string Fill(std::int32_t count, std::uint32_t pixel) {
    std::string out;
    for (std::int32_t i = 0; i < count; ++i) out += PixelBytes({pixel});
    return out;
}

// A width x height picture of one colour, centred as the parts take them.
inline TImg Solid(std::int32_t width, std::int32_t height, std::uint32_t pixel) {
    TImg image(width, height);
    image.Fill(pixel);
    return image;
}

}  // namespace tallisk::test
