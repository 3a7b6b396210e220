// Filling an image part with many pages at once (the frames of a camera recording and the frames
// of an animated GIF file), and the picture files that image parts are made from.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "imaging/ImageFiles.h"
#include "kinds/ImageObjData.h"
#include "kinds/ImageObjDataGif.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// Appends a page entry with an empty name and gives the pages their ids again.
void AppendPageEntry(TObj& owner) {
    TPageEntry entry;
    entry.Text = "\t";
    owner.PageList.push_back(std::move(entry));
    owner.AssignPageIds();
}

// A recorded frame's size, packed as height x 65536 + width; 0 for a side that was not recorded.
std::int32_t FrameWidth(std::int32_t packed) { return packed & 0xFFFF; }
std::int32_t FrameHeight(std::int32_t packed) { return (packed >> 16) & 0xFFFF; }

}  // namespace

void TImageObjData::LoadCameraRecording(const std::vector<std::int32_t>& frameTimes,
                                        const std::vector<std::int32_t>& frameSizes, TObj* sender) {
    TObj& owner = Owner();
    const std::size_t count = std::min(frameTimes.size(), frameSizes.size());
    if (count == 0) return;
    TPFile* container = Container();

    SuppressMessagePump();
    for (std::int32_t page = owner.PageCount() - 1; page >= 1; --page) owner.DeletePage(page, nullptr);
    owner.SetPagePos(0);
    owner.SetPageTime(0, 0);

    // A side the recording did not give keeps the part's side.
    std::int32_t w0 = FrameWidth(frameSizes[0]);
    std::int32_t h0 = FrameHeight(frameSizes[0]);
    if (w0 <= 0) w0 = owner.Width;
    if (h0 <= 0) h0 = owner.Height;
    if (owner.Width != w0 || owner.Height != h0) {
        // The displayed size stays the same on every page of the parent.
        const double fx = static_cast<double>(owner.Width) / w0;
        const double fy = static_cast<double>(owner.Height) / h0;
        owner.SetScaleX(owner.ScaleX * fx);
        owner.SetScaleY(owner.ScaleY * fy);
        owner.SetSize(w0, h0, sender);
        if (TObj* parent = owner.Parent) {
            for (std::int32_t page = 0; page < parent->PageCount(); ++page) {
                if (page == parent->CurPage) continue;
                if (TPlacement* placement = owner.FindPlacement(page)) {
                    placement->ScaleX *= fx;
                    placement->ScaleY *= fy;
                }
            }
        }
    }
    {
        TVFile first(container, KindFileName(owner, "rec0"));
        TImg frame(w0, h0);
        frame.LoadStored(first);
        if (owner.Width != w0 || owner.Height != h0) frame.Resample(owner.Width, owner.Height);
        SetPageImage(0, &frame, sender);
        first.Clear();
    }
    ResumeMessagePump();
    BeginProgress("画像変換中", false);

    const auto total = static_cast<std::int32_t>(count);
    for (std::int32_t i = 1; i < total; ++i) {
        if (i % 10 == 9) UpdateProgress("画像変換中", static_cast<int>(std::int64_t{i} * 100 / total));
        const std::string recorded = KindFileName(owner, "rec" + std::to_string(i));
        const std::int32_t w = FrameWidth(frameSizes[static_cast<std::size_t>(i)]);
        const std::int32_t h = FrameHeight(frameSizes[static_cast<std::size_t>(i)]);
        if (w > 0 && h > 0 && (w != owner.Width || h != owner.Height)) {
            TVFile stream(container, recorded);
            TImg frame(w, h);
            frame.LoadStored(stream);
            frame.Resample(owner.Width, owner.Height);
            if (frame.HasBuffer()) frame.SaveStored(stream, 100);
        }
        if (container) container->RenameFile(recorded, PageName(i));
        AppendPageEntry(owner);
        if (i < PageStreamCount()) {
            pages_[static_cast<std::size_t>(i)] = OpenPage(i);
            decoded_[static_cast<std::size_t>(i)] = Decoded{};
        } else {
            pages_.push_back(OpenPage(i));
            decoded_.emplace_back();
        }
    }

    // Ten milliseconds per run tick, at most a second per page.  A clock that went backwards gives
    // no time rather than a negative one (which would hold the page for good).
    const std::optional<std::int32_t> now = ImageKindServices().RunTickCount();
    for (std::int32_t i = 0; i < total; ++i) {
        std::int64_t next;
        if (i + 1 < total) {
            next = frameTimes[static_cast<std::size_t>(i + 1)];
        } else if (now) {
            next = *now;
        } else {
            break;
        }
        const std::int64_t ticks =
            std::clamp<std::int64_t>(next - frameTimes[static_cast<std::size_t>(i)], 0, 100);
        owner.SetPageTime(i, static_cast<std::int32_t>(10 * ticks));
    }
    if (owner.PageEffects) owner.PageEffects->assign(static_cast<std::size_t>(owner.PageCount()), 0);

    owner.SetMouseMode(0, sender);
    if (owner.PageCount() > 1) {
        owner.Settings.AnimModeCode() = 3;
        owner.Settings.AutoZeroPage() = 1;
        TObj::UpdatePageControls(owner, true, false, sender);
    }
    BeginProgress("", false);
}

namespace {

// Composes the frames of a GIF on one canvas that carries the picture from frame to frame, and
// stores each state of the canvas as a page.
class CanvasSink final : public TGifFrameSink {
public:
    CanvasSink(TObj& owner, TImageObjData& data, TImg& canvas, std::int32_t frames)
        : owner_(owner), data_(data), canvas_(canvas), frames_(std::max(frames, 1)) {}

    bool Cancelled() const { return cancelled_; }

    bool BeginFrame(std::int32_t index, const TGifFrame& frame) override {
        if (UpdateProgress("画像読込み中", static_cast<int>(std::int64_t{index} * 100 / frames_))) {
            cancelled_ = true;
            return false;
        }
        if (!frame.PaletteRead) ShowErrorBox("GIFImageのパレット所得に失敗しました。");
        frame_ = &frame;
        saved_.reset();
        if (frame.Disposal == 3) saved_ = std::make_unique<TImg>(canvas_);
        return true;
    }

    void Row(std::int32_t y, const std::uint8_t* indexes) override {
        const std::int64_t cy = std::int64_t{frame_->Top} + y;
        if (cy < 0 || cy >= canvas_.Height) return;
        std::uint32_t* out = canvas_.Row(static_cast<std::int32_t>(cy));
        const std::int64_t first = std::max<std::int64_t>(0, -std::int64_t{frame_->Left});
        const std::int64_t last =
            std::min<std::int64_t>(frame_->Width, std::int64_t{canvas_.Width} - frame_->Left);
        for (std::int64_t c = first; c < last; ++c) {
            const std::uint8_t index = indexes[c];
            if (index == frame_->TransparentIndex) continue;
            out[frame_->Left + c] = frame_->Colours[index];
        }
    }

    void EndFrame(std::int32_t index, const TGifFrame& frame) override {
        if (index > 0) {
            AppendPageEntry(owner_);
            data_.InsertPage(index, -1);
        }
        data_.SetPageImage(index, &canvas_, nullptr);
        owner_.SetPageTime(index, frame.HasControl && frame.DelayCs > 0 ? frame.DelayCs * 10 : 100);
        owner_.SetPageAnimEffect(index, 0);
        if (frame.Disposal == 2) canvas_.Fill(0);
        if (saved_) {
            std::swap(canvas_.Pixels, saved_->Pixels);
            saved_.reset();
        }
        frame_ = nullptr;
    }

private:
    TObj& owner_;
    TImageObjData& data_;
    TImg& canvas_;
    std::int32_t frames_;
    const TGifFrame* frame_ = nullptr;
    std::unique_ptr<TImg> saved_;
    bool cancelled_ = false;
};

std::int32_t LoadGif(TObj& owner, TGifSource& source) {
    auto* data = dynamic_cast<TImageObjData*>(owner.KindData.get());
    if (!data) return 0;
    TGifSummary summary;
    if (!ScanGif(source, summary) || summary.FrameCount == 0) return 0;
    const std::int32_t width = std::clamp(summary.ScreenWidth, 1, kMaxGifImportSide);
    const std::int32_t height = std::clamp(summary.ScreenHeight, 1, kMaxGifImportSide);
    owner.SetSize(width, height, nullptr);
    if (summary.FrameCount > 1) {
        owner.SetMouseMode(4, nullptr);
        if (BoardRunning) ImageKindServices().StartAnimation(owner);
    }
    TImg canvas(owner.Width, owner.Height);
    if (!canvas.HasBuffer()) return 0;
    CanvasSink sink(owner, *data, canvas, summary.FrameCount);
    ReadGifFrames(source, sink, kMaxGifImportFrames);
    // The first page too, when it is the only one, is stored with its id.
    owner.AssignPageIds();
    if (summary.LoopCount) owner.Settings.AnimCount() = static_cast<std::uint8_t>(*summary.LoopCount & 0xFF);
    return sink.Cancelled() ? -1 : owner.PageCount();
}

}  // namespace

std::int32_t TImageObjData::LoadAnimatedGif(TObj& owner, const std::string& path) {
    TGifSource source = TGifSource::FromFile(path);
    return LoadGif(owner, source);
}

std::int32_t TImageObjData::LoadAnimatedGifFromMemory(TObj& owner, const std::uint8_t* data,
                                                      std::size_t size) {
    TGifSource source = TGifSource::FromMemory(data, size);
    return LoadGif(owner, source);
}

bool LoadPictureFile(TImg& image, const std::string& path, const std::string& named) {
    // Read by what the file holds: a PNG named ".jpeg" is still a PNG.
    const std::string ext = PictureExtensionOf(path, named);
    bool loaded;
    std::string kind;
    if (ext == ".jpg" || ext == ".jpeg") {
        loaded = image.LoadJpegFile(path);
        kind = "JPEGﾌｧｲﾙ\r";
    } else if (ext == ".bmp" || ext == ".dib") {
        loaded = image.LoadBmpFile(path);
        kind = "BMPﾌｧｲﾙ\r";
    } else {
        loaded = image.LoadPngFile(path);
        kind = "PNGﾌｧｲﾙ\r";
    }
    if (!loaded) ShowErrorBox(kind + path + "\rの読み込みｴﾗｰが発生しました。");
    return loaded;
}

std::unique_ptr<TObj> NewPicturePart(const std::string& name, const std::string& path,
                                     const std::string& ext) {
    TImg image(32, 32);
    if (!LoadPictureFile(image, path, ext)) return nullptr;
    auto part = std::make_unique<TObj>(nullptr, name, KindImage, -1);
    part->SetSize(image.Width, image.Height, nullptr);
    if (auto* data = dynamic_cast<TImageObjData*>(part->KindData.get()))
        data->SetPageImage(0, &image, nullptr);
    // The page is stored with its id, as a board read back has it, so that saving the board again
    // stores the same.
    part->AssignPageIds();
    return part;
}

}  // namespace tallisk
