#pragma once
// The board's settings that travel with it in "QzExeConfig.dat" and that the engine does not use
// itself: the window, mail, recording, export, network, hint and folder options.  The pen table,
// the button bar, the display styles and the tool options live in TQzExeDM beside the state that
// uses them; the record's reader and writer (QzExeConfig.cpp) take both.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

struct TRecentFile {
    std::int32_t Value = 0;
    std::string Path;
};

struct TBoardSettings {
    static constexpr const char* StreamName = "QzExeConfig.dat";
    // Combined by exclusive or with the length of the record's reserved block, so that a stray
    // word is not taken for a length.
    static constexpr std::uint32_t ReservedCheck = 0x5A3C96E1u;

    // The main window's mode as the record says (0 standard, 2 full screen, 4 in front).
    std::int32_t WindowMode = 0;
    // 0 open the last saved board at start, 1 create a new board.
    std::int32_t StartMode = 0;
    // 0 white board, 1 transparent, 2 file, 3 camera.
    std::int32_t PageBackMode = 0;
    // The legacy pen codes of tool ids 5..14, still written for older programs.
    std::array<std::int32_t, 10> PenCode{};

    std::string MailAddress, MailReplyAddress, MailText, MailTextDefault;
    std::uint8_t MediaFlags = 0x10;
    // "WMVﾌｧｲﾙで動画保存": movies are written as WMV unless bit 0x20 (AVI) is set.
    bool MoviesAsWmv() const { return (MediaFlags & 0x20) == 0; }
    std::int32_t MailQuality = 10;
    std::int32_t SpareLevel = 10;
    std::int32_t MailFileType = 0;

    // What the settings ask for at start: serving the board and joining a shared one.  A board's
    // record is outside input, so neither starts until the user agreed (SharingConsented); the
    // window asks StartsServing / StartsConnecting, and raises the consent after asking the user
    // or when the user ticked the options in the settings dialog.
    bool NetAutoServe = false, NetAutoConnect = false;
    bool SharingConsented = false;
    bool StartsServing() const { return NetAutoServe && SharingConsented; }
    bool StartsConnecting() const { return NetAutoConnect && SharingConsented; }
    bool SharingAwaitsConsent() const { return (NetAutoServe || NetAutoConnect) && !SharingConsented; }
    std::array<std::int32_t, 4> NetPorts{55089, 55188, 55289, 55388};
    std::int32_t NetPauseAfterAction = -1;
    std::int32_t RemotePort = 0;
    std::string LinkName, LinkName2;
    bool NetShowInList = true, NetWriteShareFile = false, NetSendBack = true, NetAutoReconnect = true;
    std::int32_t NetSendBackInterval = 500;
    std::int32_t NetTimeoutSeconds = 10;

    std::int32_t InfoWindowSize = 0, InfoWindowSplit = 0;
    std::int32_t GridSizeIndex = 2;
    std::int32_t PageDragMode = 2, PageDragTime = 1000;
    std::int32_t CheckWordA = -100, CheckWordB = -100, ReservedWord = 0;
    bool GifTransparent = false, PngTransparent = true;
    std::int32_t MovieFps = 10, LoopCount = 0;
    std::int32_t BoardSizeW = 0, BoardSizeH = 0;
    std::int32_t WindowState = 0, Monitor = 0;
    IntRect WindowRect;
    IntRect PageListRect;
    std::int32_t PageListState = 0;

    bool HideRunErrors = false, HideCalcErrors = true, AddConnectorInTable = true, NoKeyPaging = false,
         ShortCalcButtonDown = false, PinchZoom = false, PreferWintab = true, UseStylus = true,
         PenByPressure = true, UsePassword = false, UseJpegQuality = true, RecSound = true,
         RecPointer = false, RecMoves = true, RecentFilesOn = false;
    // The board's run-time password as stored: a digest (HashBoardPassword), never the password.
    std::string Password;
    std::int32_t HintLevel = 0, FontSizeIndex = 6, HintDelay = 1000, JpegQualityLevel = 0;
    std::int32_t AutoSaveMode = 0, SoundSetting = 0, SlideShowOptions = 0;
    std::array<std::int32_t, 4> CameraSettings{};
    std::string DefaultName = "Qz", SaveFolder = ".\\", LoadFolder = ".\\", RecFolder = ".\\記録";
    // The end of a board recording: the record-end panel, and a folder per day under the folder
    // for recordings (second flag word bit 3, inverted).
    bool ShowRecEndDialog = true, DatedRecFolder = true;
    std::vector<TRecentFile> RecentFiles;
    // The settings file the settings came from or went to last (a preset's file after a reset).
    std::string SettingsPath;
    // Set by the settings dialog, cleared when the settings are read or written.
    bool SettingsChanged = false;
};

// Where the main window's file-open dialog starts: the folder of the file last chosen in it, or
// after the settings dialog's OK the file-loading folder. Empty, the file-loading folder is taken:
// reading or resetting the settings empties it, so a board's own folder holds once it is open.
extern std::string FileOpenDialogFolder;

// The legacy pen code of a pen slot (ids 6..14) from its kind and size code; `oldCode` is kept
// for the kinds that have none of their own.
std::int32_t LegacyPenCode(std::int32_t kind, std::int32_t size, std::int32_t oldCode);
// Kind and size of a pen slot (ids 6..14) from a legacy code.
void PenFromLegacyCode(std::int32_t code, std::int32_t& kind, std::int32_t& size);

}  // namespace tallisk
