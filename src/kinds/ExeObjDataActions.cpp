// Execution parts in action: making a launcher of a target, the modes its variables choose, the
// page hook of camera and serial parts, the launch on a click of the local user, and the camera
// buttons and recordings.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Shortcutfile.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Cursor.h"
#include "imaging/Effect.h"
#include "imaging/Image.h"
#include "kinds/ExeLaunch.h"
#include "kinds/ExeObjData.h"
#include "kinds/ExeServices.h"
#include "kinds/KindStorage.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "platform/FileIcons.h"
#include "platform/Files.h"
#include "platform/RichText.h"
#include "platform/SerialPort.h"
#include "platform/Ui.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

constexpr std::int32_t kSharedLauncherIcon = 30;
// SetTarget sizes the launcher part to the literal 64 x 64, so an icon of this size fills the part
// without scaling. Change the two together.
constexpr std::int32_t kIconSize = 64;

// The desktop's icon of the file or folder at `path` as a launcher shows it: where the icon is
// transparent the picture is white at alpha 3 (so the pointer still finds the part there), every
// other pixel is the icon over black, opaque.  `icon` is kIconSize square; false when the desktop
// gives no icon.
bool DesktopIcon(const std::string& path, TImg& icon) {
    platform::Bitmap bitmap;
    // SetTarget empties the path for clipboard and "*" targets, so these stop here and get the
    // shared icon. On every failing return `icon` is still untouched, because it is written only
    // by the row copy at the end.
    if (path.empty() || !platform::CurrentFileIcons().IconOf(path, kIconSize, bitmap)) return false;
    TImg picture(bitmap.Width, bitmap.Height);
    if (!picture.HasBuffer()) return false;
    for (std::int32_t y = 0; y < bitmap.Height; ++y) {
        const std::uint32_t* in = bitmap.Row32(y);
        std::uint32_t* out = picture.Row(y);
        for (std::int32_t x = 0; x < bitmap.Width; ++x) {
            const std::uint32_t alpha = in[x] >> 24;
            std::uint32_t pixel = 0x03FFFFFFu;
            if (alpha != 0) {
                pixel = 0xFF000000u;
                // Blends each colour channel over black with rounding: 200 at alpha 128 gives
                // (25600 + 127) / 255 = 100. The division binds tighter than the shift, so the
                // channel is finished before it moves back to its place, and the OR works because
                // the low 24 bits start at zero.
                for (int shift = 0; shift < 24; shift += 8)
                    pixel |= (((in[x] >> shift) & 0xFF) * alpha + 127) / 255 << shift;
            }
            out[x] = pixel;
        }
    }
    if (picture.Width != kIconSize || picture.Height != kIconSize) picture.Resample(kIconSize, kIconSize);
    // The resample may have lost the buffer, and the row copy below takes the width and height of
    // `icon` for both pictures, so both are checked again here.
    if (!picture.HasBuffer() || picture.Width != icon.Width || picture.Height != icon.Height) return false;
    for (std::int32_t y = 0; y < icon.Height; ++y) std::copy_n(picture.Row(y), icon.Width, icon.Row(y));
    return true;
}

// The launches and serial devices the user allowed for the whole run ("Yes to all", or a port
// confirmed once).  The run memo is 0 at the start of every run: the set is stale then.
std::set<std::string>& RunAllowances() {
    // The set outlives a run. It is emptied lazily, on the first access that finds the memo at 0,
    // and so must be reached through this function only.
    static std::set<std::string> allowed;
    if (ExeRunServices().ExecRunMemo() == 0) allowed.clear();
    return allowed;
}

// The order matters. RunAllowances first drops what an earlier run left while the memo is still 0,
// then the key goes in, and only then does the memo become 1. With the memo set first, stale
// permissions would survive; without setting it, the next access would clear the new key.
void Allow(const std::string& key) {
    RunAllowances().insert(key);
    ExeRunServices().SetExecRunMemo(1);
}

// The decimal number at `at`: blanks, a sign, digits, a point and an exponent as far as they form
// one; 0 without one.  Independent of the user's locale.
double LeadingNumber(const std::string& text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // The sign is read by hand because std::from_chars does not accept a leading '+'.
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    double value = 0;
    const char* begin = text.data() + at;
    // Parsing stops at the first character that does not continue the number, so "0.5,320x240"
    // gives 0.5. Text without a number and values out of range report an error, and "inf" or "nan"
    // fail the finite test; all of these give 0.
    const auto result = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0;
    return negative ? -value : value;
}

std::int32_t RoundToPixels(double v) {
    // The clamp comes before the conversion because a larger value would not fit into 32 bits.
    return static_cast<std::int32_t>(std::llround(std::clamp(v, -1e9, 1e9)));
}

// The file name part of a path (either separator).
std::string FileNamePart(const std::string& path) {
    // A path without a separator is returned whole, and one that ends in a separator gives an
    // empty name, for which SetTarget adds no caption.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A quoted target as shortcuts give it: the first quote and the next one after it go.
std::string Unquoted(std::string text) {
    // For example, "C:\my app\a.exe" in quotes followed by /x becomes C:\my app\a.exe /x. Text
    // that does not begin with a quote stays as it is, even with quotes further on, and so does a
    // lone quote.
    if (text.size() > 1 && text[0] == '"') {
        text.erase(0, 1);
        const std::size_t next = text.find('"');
        if (next != std::string::npos) text.erase(next, 1);
    }
    return text;
}

bool OnShownBoard(const TObj& part) {
    const TObj* board = MainWindowServices().OpenBoard();
    return board && (board == &part || board->ContainsPart(&part));
}

// The caption child of a launcher: white-outlined text below the part, laid out in at most ten
// tries with more line breaks until it is narrower than 320 pixels.
void AddCaption(TObj& part, const std::string& caption) {
    TEffect effect;
    effect.SetDefaults();
    effect.Frame = true;
    effect.FrameOutWidth = 2;
    effect.FrameInWidth = 1;
    effect.FrameColorOn = true;
    effect.FrameColor = static_cast<std::int32_t>(0xFFFFFFFFu);
    TObj* label = new TObj(&part, "Label", KindText, -1);
    label->Settings.DragByte() = 0;
    if (label->Root && label->Root->PFile) {
        TVFile file(label->Root->PFile.get(), KindFileName(*label, "Effect"));
        file.Clear();
        effect.Write(file);
    }
    auto* text = dynamic_cast<TTextObjData*>(label->KindData.get());
    const std::u16string whole = platform::Utf8ToUtf16(caption);
    // Try `i` cuts the caption into i + 1 pieces of about equal length, counted in UTF-16 units.
    // The breaks go in from the back so that an insertion does not shift the places still to come:
    // 30 units at i = 2 give v = 10, with breaks at 20 and then at 10. With fewer units than
    // pieces v is 0 and no break is added. If no try gets narrow enough, the last layout stays.
    for (std::size_t i = 0; text && i < 10; ++i) {
        std::u16string laid = whole;
        const std::size_t v = whole.size() / (i + 1);
        for (std::size_t k = i; k >= 1 && v > 0; --k) laid.insert(v * k, u"\r\n");
        text->SetText(laid, 15, nullptr);
        text->ApplyPendingText(nullptr);
        if (label->Width < 320) break;
    }
    label->Memo = part.Memo;
    // Y grows upwards here and both positions are centres: a label 20 high under a part 64 high
    // gets -(10 + 32) = -42, so the edges touch. It has to follow the layout tries, since they
    // settle the label's height.
    label->Y = -(label->Height / 2 + part.Height / 2);
    label->PlaceOnAllPages();
}

// The target a launcher opens: empty when none is set, or when a '*' marks one of the program's
// own requests, which are not launched.
std::string LaunchTargetOf(TObj& part) {
    // The blank test comes first, so there is a first character to compare. The text is returned
    // untrimmed.
    std::string target = part.GetVariableText("_CommandLine$");
    if (Trim(target).empty() || target[0] == '*') return {};
    return target;
}

}  // namespace

std::string InternetShortcutTarget(const std::string& path) {
    // Only the first 8192 bytes up to the first zero byte are searched, decoded from code page 932
    // to UTF-8.
    std::string bytes = platform::ReadWholeFile(path).substr(0, 8192);
    bytes = bytes.substr(0, bytes.find('\0'));
    const std::string text = platform::Cp932ToUtf8(bytes);
    std::size_t at = text.find("URL=");
    if (at != std::string::npos) {
        at += 4;
    } else if ((at = text.find("url=")) != std::string::npos) {
        at += 4;
    } else if ((at = text.find('=')) != std::string::npos) {
        at += 1;
    } else {
        return {};
    }
    // The cast to unsigned keeps the bytes of multi-byte UTF-8 characters above 32; as signed
    // chars they would be negative and end the link early.
    std::size_t end = at;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 32) ++end;
    return Trim(text.substr(at, end - at));
}

// ---- making a launcher ----------------------------------------------------------------------

void TExeObjData::SetTarget(const std::string& path, const std::string& label) {
    TObj& part = Owner();
    if (part.Width != 64 || part.Height != 64) part.SetSize(64, 64, nullptr);
    std::string source =
        "//\r\n"
        "// 実行部品は、ページ番号が０以外の場合に\r\n"
        "// _CommandLine$変数のﾌｧｲﾙを開きます。\r\n"
        "// 最初に現在のﾌｫﾙﾀﾞ内のﾌｧｲﾙやﾌｫﾙﾀﾞを検索します。\r\n"
        "//\r\n";

    // `file` stays set only when the path names a real file or folder. Besides giving the target,
    // it later supplies the icon and the default caption, so a "*" or clipboard target gets the
    // shared icon and has a caption only when `label` gives one.
    std::string file = path;
    std::string target, arguments;
    if (!file.empty() && file[0] == '*') {
        target = file.substr(1);
        file.clear();
    } else if (file.empty()) {
        target = platform::Utf16ToUtf8(platform::CurrentRichText().ClipboardText());
    } else if (LowerAscii(file.size() >= 4 ? file.substr(file.size() - 4) : std::string()) == ".url") {
        target = InternetShortcutTarget(file);
    } else {
        TShortcutInfo link;
        if (ReadShortcut(link, file)) {
            target = link.Target;
            arguments = link.Arguments;
        }
        // What is not a shortcut, or is one without a target, is opened itself.
        if (target.empty()) target = file;
        target = Unquoted(target);
        arguments = Unquoted(arguments);
    }
    part.Memo = target.empty() ? std::string("対象が不明のためｸﾘｯｸしても開きません。")
                               : "ｸﾘｯｸで\"" + FileNamePart(target) + "\"を開きます。";
    // The target is placed inside a quoted script string, so it must be escaped; a quote or
    // backslash in it would otherwise change the script.
    source += "_CommandLine$ = \"" + EscapeText(target) + "\";\r\n";
    source += "@T = \"" + EscapeText(target) + "\"; // ﾃｷｽﾄCopy用\r\n";
    source += "_CommandArg$ = \"" + EscapeText(arguments) + "\";\r\n";
    source += "@R=(@P<1)?255:128;\r\n";
    part.ExprSource = source;

    // OnLocalUserClick leaves a part with two or more pages and its own mouse mode 1, 3 or 4 to
    // its page turns, so with the page added here the launch can come from Execute when the part
    // is back at page position 0.
    part.InsertPage(part.PageCount(), "OPEN", -1);
    part.AssignPageIds();
    part.Settings.MouseByte() = 3;
    part.Settings.AnimCount() = 1;
    part.SetPageTime(0, -1);
    part.SetPageTime(1, 200);

    const std::string caption = !label.empty() ? label : FileNamePart(file);
    if (!caption.empty()) AddCaption(part, caption);

    // The desktop's icon of the file or folder; the shared launcher icon for anything else and
    // where the desktop gives none.
    TImg icon(kIconSize, kIconSize);
    if (!DesktopIcon(file, icon)) {
        // Starts from fully transparent white, which is also what remains when there is no
        // CursorDM to draw the shared icon.
        icon.Fill(0x00FFFFFFu);
        if (CursorDM) CursorDM->DrawShareIcon2x(kSharedLauncherIcon, icon);
    }
    if (PictureFile) {
        icon.FullRect = icon.PlaceRect;
        icon.WritePixels(*PictureFile, false);
    }
    // Both still hold the picture from before the new icon was written and would go on showing it.
    DropPixelCache();
    WorkingImage.reset();
}

// ---- modes -----------------------------------------------------------------------------------

void TExeObjData::UpdateMode() {
    // The variables are tried in a fixed order: the camera request wins over a serial device, and
    // that over a TCP server. The old mode's devices are released before the new mode is stored,
    // and the new one's are connected after it.
    TObj& part = Owner();
    std::int32_t mode = ModeLauncher;
    if (EqualsIgnoringCase(part.GetVariableText("_CommandLine$"), "*CaptureImage.sys"))
        mode = ModeCamera;
    else if (!Trim(part.GetVariableText("_USBDevice$")).empty())
        mode = ModeSerial;
    else if (!Trim(part.GetVariableText("_TCPServer$")).empty())
        mode = ModeTcpServer;
    // An unchanged mode leaves the devices alone, so calling this again does not interrupt a
    // camera or an open port.
    if (mode == Mode) return;
    if (Mode == ModeCamera) {
        // Mode is still ModeCamera at this point, so a page hook run by the return to page 0 takes
        // the camera branch of Execute and can end the recording there.
        if (Recording()) part.SetPagePos(0);
        ExeCameraClient().HandleCameraObj(8, *this);
    }
    if (Mode == ModeSerial) ExeSerialModule().ClosePort(part);
    Mode = mode;
    if (mode == ModeCamera) {
        Live = 1;
        if (part.PagePos != 0) ExeCameraClient().HandleCameraObj(1, *this);
    }
    // The same page rule as in Execute: the port is open on pages above 0 and closed on page 0.
    if (mode == ModeSerial && part.CurPage > 0) OpenSerialPort();
}

// The content may have been replaced as a whole, so pictures decoded from the old one go, and the
// mode is derived again from the variables.
void TExeObjData::Reload() {
    DropPixelCache();
    DropImageCache();
    UpdateMode();
}

bool TExeObjData::ConfirmSerialDevice(const std::string& portText) {
    const TObj& part = Owner();
    const platform::SerialPortText port = platform::ParseSerialPortText(portText);
    if (!platform::IsSerialDevice(port.Device)) {
        ShowWarningBox("「" + port.Device + "」はシリアルポートではないため開けません。");
        return false;
    }
    // The prefix keeps device keys apart from the launch keys in the same set. The key holds the
    // device alone, so other settings in the port text do not bring the question back. A "no" is
    // not remembered, and the next attempt asks again.
    const std::string key = "serial\n" + port.Device;
    if (RunAllowances().count(key)) return true;
    const std::string who = part.Parent ? part.GetPathBelowRoot() : part.GetPath();
    if (!AskYesNo("【" + who + "】(実行部品) がシリアルポート「" + port.Device +
                  "」を開こうとしています。\n" + "開いてよろしいですか？"))
        return false;
    Allow(key);
    return true;
}

void TExeObjData::OpenSerialPort() {
    const std::string text = Trim(Owner().GetVariableText("_USBDevice$"));
    if (ConfirmSerialDevice(text)) ExeSerialModule().OpenPort(Owner(), text);
}

// Camera and serial parts treat the page as a switch for their device; the remaining modes share
// the launcher branch. A camera part of one page has no page to switch, so its page position alone
// decides in ExecuteSinglePageCamera.
void TExeObjData::Execute(TObj* sender) {
    TObj& part = Owner();
    if (Mode == ModeCamera) {
        if (part.PageCount() == 1) {
            ExecuteSinglePageCamera();
            return;
        }
        // The test is for stored frames, not for Recording(): a recording that has no frame yet
        // goes through the else branch. While frames exist, only page 0 ends the recording.
        if (FrameSizes && !FrameSizes->empty()) {
            if (part.CurPage == 0) EndRecording();
        } else {
            // Page 0 freezes the camera: the last frame in the working image replaces the stored
            // picture, and the part is queued for sending only after that, once the file holds the
            // new picture.
            if (part.CurPage == 0 && WorkingImage && PictureFile) {
                // The frozen picture.
                PictureFile->Clear();
                WorkingImage->FullRect = WorkingImage->PlaceRect;
                WorkingImage->WritePixels(*PictureFile, false);
                ExeSharing().QueueObjForSend(part);
            }
            TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
        }
        ExeCameraClient().HandleCameraObj(4, *this);
    } else if (Mode == ModeSerial) {
        if (part.CurPage <= 0)
            ExeSerialModule().ClosePort(part);
        else
            OpenSerialPort();
    } else if (part.PagePos == 0 || part.PageCount() == 1) {
        // Reached with one page, or with the page position back at 0. When a target is set but the
        // board is not running, the function returns without marking the part dirty.
        if (const std::string target = LaunchTargetOf(part); !target.empty()) {
            if (!BoardRunning) return;
            const bool replayed =
                sender && (sender->Kind == KindRecording || sender == NetServices().ReceiveRecorder());
            if (!replayed) Launch(target, part.GetVariableText("_CommandArg$"));
        }
    }
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
}

// ---- launching ----------------------------------------------------------------------------------

bool TExeObjData::OnLocalUserClick() {
    TObj& part = Owner();
    if (Mode != ModeLauncher || !BoardRunning) return false;
    const std::string target = LaunchTargetOf(part);
    if (target.empty()) return false;
    // A click that turns the part's pages launches when the pages come back to the first one.
    const std::int32_t own = part.GetMouseMode();
    if (part.PageCount() >= 2 && part.GetMouseParentMode() == 0 && (own == 1 || own == 3 || own == 4))
        return false;
    // The result says that the click was taken as a launch, not that anything was opened: Launch
    // may still refuse, or the user may decline.
    Launch(target, part.GetVariableText("_CommandArg$"));
    return true;
}

// The order of the checks matters: the part must belong to the board in the main window, then the
// board list may take its own targets, and only then is the rest planned, refused with a warning
// or put to the user. "Yes" covers this one launch, while "Yes to all" stores the plan's key, so
// the same key is not asked about again in this run. The launch itself is only queued here.
void TExeObjData::Launch(const std::string& commandLine, const std::string& arguments) {
    TObj& part = Owner();
    if (!OnShownBoard(part)) return;
    if (LaunchFromOpenMenu(Trim(commandLine))) return;
    const TLaunchPlan plan = PlanLaunch(commandLine, arguments, LaunchFolderOf(part));
    if (plan.What == TLaunchPlan::Kind::Nothing) return;
    if (plan.What == TLaunchPlan::Kind::Refused) {
        WarnLaunchOutsideBoardFolder(plan);
        return;
    }
    const std::string key = LaunchMemoKey(plan);
    if (!RunAllowances().count(key)) {
        const std::string who = part.Parent ? part.GetPathBelowRoot() : part.GetPath();
        const int answer = AskBeforeLaunchAll(LaunchQuestion(who, plan));
        if (answer == platform::mrYesToAll)
            Allow(key);
        else if (answer != platform::mrYes)
            return;
    }
    ExeRunServices().QueueLaunch(plan.Target, plan.Parameters, HowConfirmed(plan));
}

bool TExeObjData::LaunchFromOpenMenu(std::string target) {
    TExeOpenMenu& menu = ExeOpenMenu();
    // Takes the lower-case extension with its dot, but only from a dot after the last '/':
    // "a/Photo.JPEG" gives ".jpeg", "v1.2/readme" gives an empty text.
    const auto extension = [](const std::string& path) {
        const std::size_t dot = path.find_last_of('.');
        const std::size_t cut = path.find_last_of('/');
        return dot == std::string::npos || (cut != std::string::npos && dot < cut)
                   ? std::string()
                   : LowerAscii(path.substr(dot));
    };
    // False hands the target back to Launch, which goes on with its normal plan and question.
    if (!menu.OpenMenuShown() || (extension(target) != ".jpeg" && target != "?")) return false;
    TObj& part = Owner();
    if (target == "?") {
        // A "?" tile is resolved by the part's name first, then by its text. Only when the text is
        // "?" as well is the user asked for a file. The names compared here are therefore part of
        // the behaviour and must match those on the board.
        if (part.Name == "新しいボード") {
            target = "*";
        } else if (part.Name == "透明なボード") {
            target = "**";
        } else if (part.Name == "設定の変更") {
            SimMainUnits().StopAnimation(part, nullptr);
            part.SetPagePos(0);
            menu.ChangeSettings({});
            return true;
        } else if (part.Text != "?") {
            target = part.Text;
        } else {
            target = menu.AskFileToOpen();
            // A cancelled choice counts as handled; false would make Launch go on with "?" as an
            // ordinary target.
            if (target.empty()) return true;
            if (extension(target) == ".qzs") {
                menu.ChangeSettings(target);
                return true;
            }
        }
    }
    // A settings file that comes from the part's text is opened together with "*", whereas one
    // picked in the dialog above has already gone to ChangeSettings.
    if (extension(target) == ".qzs")
        menu.OpenFromMenu("*", target);
    else
        menu.OpenFromMenu(target, {});
    return true;
}

// ---- camera buttons and recordings ------------------------------------------------------------

bool TExeObjData::HitControlButton(TObj* reference, std::int32_t x, std::int32_t y, bool press,
                                   double viewScaleX, double viewScaleY) {
    TObj& part = Owner();
    // Without an overlay there are no buttons to hit, yet a camera part still claims the release
    // wherever it falls.
    if (OverlayWidth == 0) return Mode == ModeCamera;
    TObjMatrix m;
    part.GetTransformedBounds(reference, viewScaleX, viewScaleY, &m);
    // The view point is mapped back into the part's own frame, whose origin is the centre and
    // whose y runs downwards.
    const std::int32_t lx = RoundToPixels(m.InverseX(x, y));
    const std::int32_t ly = RoundToPixels(m.InverseY(x, y));
    // The strip lies along the bottom edge over the part's full width. A part of 321 x 241 with an
    // overlay 40 high gives left = -160 and top = (241 - 120) - 40 = 81, so y from 81 to 120 hits.
    // Subtracting the half height keeps odd sizes exact.
    const std::int32_t left = -(part.Width / 2);
    const std::int32_t top = (part.Height - part.Height / 2) - OverlayHeight;
    if (lx < left || lx >= left + part.Width || ly < top || ly >= top + OverlayHeight) return false;
    if (!press) return true;
    // With an overlay 100 wide, offsets 0 to 49 from the left edge are button 0 and 50 to 99
    // button 1; the rest of the strip up to the part's right edge is button 2.
    if (lx < left + OverlayWidth / 2)
        PressControlButton(0);
    else if (lx < left + OverlayWidth)
        PressControlButton(1);
    else
        PressControlButton(2);
    return true;
}

void TExeObjData::PressControlButton(std::int32_t button) {
    TObj& part = Owner();
    // Once frames are stored, any button ends the recording and does nothing else.
    if (FrameSizes && !FrameSizes->empty()) {
        EndRecording();
        return;
    }
    // Away from page 0, button 0 starts a recording, button 1 returns to page 0 and sets mouse
    // mode 0, and button 2 does nothing. On page 0, button 1 does the same as here and the other
    // two go to page 1.
    if (part.CurPage != 0) {
        if (button == 0) {
            StartRecording();
        } else if (button == 1) {
            part.SetPagePos(0);
            part.SetMouseMode(0, nullptr);
            part.MarkDirty();
        }
        return;
    }
    if (button == 1) {
        part.SetPagePos(0);
        part.SetMouseMode(0, nullptr);
    } else {
        part.SetPagePos(1);
    }
    part.MarkDirty();
}

void TExeObjData::ExecuteSinglePageCamera() {
    TObj& part = Owner();
    if (Mode != ModeCamera) return;
    if (part.PagePos != 0) ExeCameraClient().HandleCameraObj(1, *this);
    // The page position serves as the command, and the comparison is exact: a position that only
    // comes close to 0.2 does not start a recording. Any other position ends one that has stored
    // frames.
    if (part.PagePos == 0.2)
        StartRecording();
    else if (FrameSizes && !FrameSizes->empty())
        EndRecording();
}

void TExeObjData::StartRecording() {
    TObj& part = Owner();
    SimMainUnits().StopAnimation(part, nullptr);
    const std::string& text = part.Text;
    // A missing, negative or too small interval becomes 0.01.
    RecordingInterval = std::max(0.01, LeadingNumber(text, 0));
    const std::size_t comma = text.find(',');
    // "0.5,320x240" gives the interval 0.5, width 320 and height 240. Without a comma the size is
    // read from the whole text, and without an 'x' the height starts as 0 and is raised below.
    const std::string size = comma == std::string::npos ? text : text.substr(comma + 1);
    std::int32_t width = RoundToPixels(LeadingNumber(size, 0));
    const std::size_t times = size.find('x');
    std::int32_t height = times == std::string::npos ? 0 : RoundToPixels(LeadingNumber(size, times + 1));
    // The part's size is applied last and wins over the minimum: a part of 200 x 100 with
    // "0.5,320x240" records at 200 x 100. std::clamp would not do, as its bounds may not cross,
    // which they would for a part smaller than 160 x 120.
    width = std::min(std::max(width, 160), part.Width);
    height = std::min(std::max(height, 120), part.Height);
    RecordingWidth = width;
    RecordingHeight = height;
    // The next capture starts out equal to the start time; without a simulation time both are 0.
    RecordingStart = NextCapture = static_cast<std::int32_t>(ExeRunServices().SimTime().value_or(0));
    // Creating these lists is what makes Recording() true. Both start empty and need one entry for
    // each stored frame, so they have to be created and dropped together.
    FrameTicks = std::make_unique<std::vector<std::int32_t>>();
    FrameSizes = std::make_unique<std::vector<std::int32_t>>();
}

void TExeObjData::EndRecording() { ExeMainWindow().EndCameraRecording(Owner()); }

void TExeObjData::StopDevice() {
    TObj& part = Owner();
    // Going back to page 0 while the mode is still camera lets the page hook end the recording.
    if (Mode == ModeCamera && Recording()) part.SetPagePos(0);
    // The camera client is told to let go only once the run has ended; a part merely deactivated
    // during a run stays connected.
    if (!BoardRunning && Mode == ModeCamera) ExeCameraClient().HandleCameraObj(8, *this);
}

void TExeObjData::SendTextToDevice(std::int32_t propertyCode) {
    if (Mode == ModeSerial && propertyCode == 10) ExeSerialModule().QueueTextByte(Owner());
}

}  // namespace tallisk
