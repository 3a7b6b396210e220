#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parts/ObjData.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;

// The kind data of execution parts: a picture kept in "!0" (raw or stored) with an action.  The
// part opens a file, folder, web link or program on a click of the local user, shows and records
// a camera picture, or talks to a serial device.  Camera frames of a running recording are kept
// in "!rec<n>".
class TExeObjData final : public TKindData {
public:
    // Modes, set by UpdateMode from the part's variables.
    enum : std::int32_t { ModeLauncher = 0, ModeCamera = 1, ModeSerial = 2, ModeTcpServer = 3 };
    // A recording never keeps more frames than this.
    static constexpr std::int32_t MaxFrames = 1000;

    explicit TExeObjData(TObj& owner);
    ~TExeObjData() override;

    // --- fields ---
    std::int32_t RecordingStart = 0;
    std::int32_t NextCapture = 0;
    double RecordingInterval = 0.01;
    std::int32_t RecordingWidth = 0;
    std::int32_t RecordingHeight = 0;
    // Quality of the stored picture as last read (10..100); the writers use it.
    std::int32_t Quality = 100;
    // Size of the camera overlay built by the last draw; 0, 0 without one.
    std::int32_t OverlayWidth = 0;
    std::int32_t OverlayHeight = 0;
    std::unique_ptr<TVFile> PictureFile;
    // The decoded picture kept for drawing; in camera mode the camera client writes each frame
    // into it.
    std::unique_ptr<TImg> WorkingImage;
    std::unique_ptr<TImg> PixelCache;
    std::int32_t Mode = ModeLauncher;
    // 1 once the part has entered camera mode (never cleared): the live drawing path.
    std::int32_t Live = 0;
    // Kept by the camera client.
    std::int32_t CameraSlot = 0;
    // SimTime of every stored frame and its size (height x 65536 + width); present exactly while a
    // recording runs.
    std::unique_ptr<std::vector<std::int32_t>> FrameTicks;
    std::unique_ptr<std::vector<std::int32_t>> FrameSizes;
    // Kept by the serial module.
    std::int32_t PortHandle = -1;
    std::string DeviceName;
    std::string PendingOutput;

    // --- the picture ---
    // The picture over `rect` (top-left based pixels of the part), raw or stored; in camera mode
    // a picture without any visible pixel shows as half-transparent grey.
    std::unique_ptr<TImg> LoadImage(const IntRect& rect);
    // Stores a picture (re-framed around its centre to the part's size); none re-encodes the one
    // there.  The part is marked for a full redraw.
    void SetImage(const TImg* image);
    // Marks the picture (none: the one there) as a link: a black border and the link mark at the
    // bottom-left corner, laid over the board's background colour, written raw.
    void AddShortcutMark(const TImg* image);
    void DropImageCache();
    // Writes the working image into "!0" and frees it.
    void FlushLiveImage();
    // The camera control overlay (camera mode, on the board shown in the main window); none
    // otherwise.
    std::unique_ptr<TImg> BuildOverlay();
    bool Recording() const { return FrameTicks != nullptr; }
    std::int32_t StoredFrames() const {
        return FrameSizes ? static_cast<std::int32_t>(FrameSizes->size()) : 0;
    }
    // The name of the file of recorded frame `n`.
    std::string FrameFileName(std::int32_t n) const;

    // --- targets, modes and actions ---
    // Makes the part a launcher of the target that the path names (its clipboard text when the
    // path is empty, the text after a leading "*"): the icon, the script naming the target, the
    // "OPEN" page and a caption.  The caller compiles the part's script afterwards.
    void SetTarget(const std::string& path, const std::string& label);
    // Derives the mode from the part's variables and connects or disconnects the devices.
    void UpdateMode();
    // The page hook: the camera freezes, resumes or records, the serial port opens or closes, and
    // a launcher back on its first page (or of one page) opens its target after asking.  Pages
    // that a peer or a recording turned (`sender`) launch nothing here.
    void Execute(TObj* sender = nullptr);
    // A click of the local user on the part in run mode: a launcher whose pages the click does not
    // turn opens its target after asking.  True when a launch was asked for.
    bool OnLocalUserClick() override;
    // Opens a target of the board shown in the main window, after the user allowed it.
    void Launch(const std::string& commandLine, const std::string& arguments);
    // The board list's own road for its tiles and buttons; false when the list is not shown or the
    // target is none of its own.
    bool LaunchFromOpenMenu(std::string target);
    // The run-mode release at (x, y) in the reference part's frame at the view's scales: true when
    // it belongs to the camera buttons (with `press`, the button under it is pressed).
    bool HitControlButton(TObj* reference, std::int32_t x, std::int32_t y, bool press, double viewScaleX,
                          double viewScaleY) override;
    void PressControlButton(std::int32_t button);
    void ExecuteSinglePageCamera();
    // The part is deactivated, the run ends or the part is destroyed during a run.
    void StopDevice();
    // A script set a property of the part: its text (code 10) goes to the serial device.
    void SendTextToDevice(std::int32_t propertyCode);
    // Starts a recording with the interval and frame size that the part's text gives
    // ("interval,width x height").
    void StartRecording();

    // --- the part tree's hooks ---
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double viewScaleX, double viewScaleY, TObj* reference) override;
    void Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                TObj* sender) override;
    IntRect GetBounds() override;
    void Transform(const TObjMatrix& k, std::int32_t width, std::int32_t height) override;
    void SaveBeforeWrite(bool skipFigure) override;
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override;
    void Recompress(std::int32_t quality) override;
    void ReopenFiles() override;
    void SetPicture(const TImg& image) override { SetImage(&image); }
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y) override;
    void DropPixelCache() override;
    bool NeverCaptured() const override { return Live == 0; }
    bool InCameraMode() const override { return Mode == ModeCamera; }
    TVFile* PictureStream() override;
    void TakeOverFromCopy(const TKindData& source, bool snapshot) override;
    void OnPageChanged(TObj* sender) override { Execute(sender); }
    void Reload() override;
    void CompleteAfterTransfer() override { Reload(); }

private:
    // Stores a picture into "!0" at the quality field, replacing the file.
    void StorePicture(TImg& image);
    // Stores the working image as the next recorded frame when its time has come.
    void CaptureFrame();
    void DrawLive(TImg& target, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha);
    // Asks once per run before a serial device is first opened; false when it may not be.
    bool ConfirmSerialDevice(const std::string& portText);
    void OpenSerialPort();
    void EndRecording();
    void DrawPicture(TImg& target, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha);
};

// The link of an Internet shortcut file (".url", any program may have written it): after "URL=",
// "url=" or the first "=", up to the first control character, trimmed; empty when there is none.
std::string InternetShortcutTarget(const std::string& path);

}  // namespace tallisk
