// The board settings record "QzExeConfig.dat": its writer and reader with the older layouts, the
// built-in defaults, and how the settings reach the board header.
#include <algorithm>
#include <cstring>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/Globals.h"
#include "common/Password.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "kinds/TextObjData.h"

namespace tallisk {

namespace {

// Writer and reader both run over the whole block, so another count would shift everything that
// follows it in the record.
constexpr std::int32_t kBlockWords = 210;
// A newer layout has a larger stamp, which lets the reader compare with < and >=. The writer
// stores kStampCurrent.
constexpr std::int32_t kStampCurrent = 20110831, kStampStyles13 = 20110825, kStampNet = 20110811,
                       kStampTwelveStyles = 20100512;
// Added to the bar size on writing. A small size without it is in the older numbering, which the
// reader shifts.
constexpr std::uint32_t kBarSizeTag = 0x01000000u;
// One button id above this makes the reader replace the whole bar with the default one.
constexpr std::int32_t kHighestButtonId = 78;

using Block = std::array<std::int32_t, kBlockWords>;

bool Bit(std::uint32_t word, int bit) { return (word >> bit & 1u) != 0; }
// Many settings are stored inverted, with a set bit meaning off, so each Flag(!x, n) in the writer
// needs its !Bit(w, n) in the reader.
std::uint32_t Flag(bool on, int bit) { return on ? 1u << bit : 0u; }

// An empty item is just a length of 0, which the settings reader takes as nothing to replace.
void WriteBytesWithLength(TVFile& s, const std::vector<std::uint8_t>& bytes) {
    s.WriteInt(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty()) s.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// A length and that many bytes; a length beyond what the stream holds reads as nothing.
std::vector<std::uint8_t> ReadBytesWithLength(TVFile& s) {
    const std::int32_t n = s.ReadInt();
    // The place is noted before the size is asked and set again afterwards, so the bytes are read
    // from right behind the length.
    const std::int32_t at = s.GetPosition();
    const std::int32_t left = std::max(s.GetSize() - at, 0);
    s.Seek(at);
    if (n <= 0 || n > left) {
        // The length is checked before memory is taken for it. With 500 announced and 120 left,
        // the stream moves to its end and the result is empty; a zero or negative length moves
        // nothing.
        if (n > 0) s.Seek(at + left);
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    s.Read(bytes.data(), n);
    return bytes;
}

// The template text part keeps the default style in its own "!0" (the text record) and "!Effect"
// streams; the record carries them byte for byte.
constexpr const char* kStyleRecord = "0";
constexpr const char* kStyleEffect = "Effect";

// A part without a file and an empty stream both give an empty result.
std::vector<std::uint8_t> PartStream(TObj& part, const char* suffix) {
    if (!part.PFile) return {};
    TVFile file(part.PFile.get(), KindFileName(part, suffix));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(file.GetSize(), 0)));
    file.Seek(0);
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

void SetPartStream(TObj& part, const char* suffix, const std::vector<std::uint8_t>& bytes) {
    if (!part.PFile) return;
    TVFile file(part.PFile.get(), KindFileName(part, suffix));
    // Clearing first keeps the tail of longer earlier content from staying behind the new bytes.
    file.Clear();
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// A new template: "TEXT" in the built-in look with its frame flag, saved, without effects.
std::unique_ptr<TObj> NewTextStyleTemplate() {
    auto part = std::make_unique<TObj>(nullptr, "Text", KindText, 0);
    part->SetText("TEXT");
    if (auto* data = dynamic_cast<TTextObjData*>(part->KindData.get())) {
        data->Reserved = true;
        // The settings record copies the part's streams, not the object, so the look must be saved
        // into them here to be carried along.
        data->Save(nullptr);
    }
    SetPartStream(*part, kStyleEffect, {});
    return part;
}

void WriteRect(TVFile& s, const IntRect& r) { s.WriteRect(r.left, r.top, r.right, r.bottom); }
IntRect ReadRect(TVFile& s) {
    IntRect r;
    s.ReadRect(r.left, r.top, r.right, r.bottom);
    return r;
}

}  // namespace

// Not part of the settings record: both resetting and reading the settings empty it.
std::string FileOpenDialogFolder;

// Folds a pen's kind and size into one number. Pen sizes 0 to 7 each have a code and survive the
// way back through PenFromLegacyCode: size 3 gives 15, which gives 3 again. Marker sizes are
// merged: 0, 1 and 2 all give 8, which comes back as 4.
std::int32_t LegacyPenCode(std::int32_t kind, std::int32_t size, std::int32_t oldCode) {
    static constexpr std::int32_t kPen[8] = {0, 14, 1, 15, 2, 4, 5, 6};
    static constexpr std::int32_t kMarker[8] = {8, 8, 8, 9, 9, 9, 9, 7};
    const std::size_t s = static_cast<std::size_t>(std::clamp(size, 0, 7));
    switch (kind) {
        case PenKindPen:
        case PenKindLine:
            return kPen[s];
        case PenKindMarker:
        case PenKindLineMarker:
        case PenKindHide:
        case PenKindTransparent:
            return kMarker[s];
        case PenKindShape:
            // Two codes serve all shape sizes; PenFromLegacyCode turns 10 back into size 3 and 13
            // into size 7.
            return size > 3 ? 13 : 10;
        case PenKindBucket:
            return 11;
        case PenKindPseudoPressure:
            // This kind is not derived from its size: the slot keeps the code it already has,
            // which is why the caller passes it in.
            return oldCode;
        default:
            return 14;
    }
}

// The code is the row of the table, and each row holds kind and size. A code outside 0 to 24 gives
// 0 for both.
void PenFromLegacyCode(std::int32_t code, std::int32_t& kind, std::int32_t& size) {
    static constexpr std::int8_t kTable[25][2] = {{1, 0}, {1, 2}, {1, 4}, {1, 5}, {1, 5}, {1, 6}, {1, 7},
                                                  {2, 1}, {2, 4}, {2, 6}, {6, 3}, {7, 0}, {6, 3}, {6, 7},
                                                  {1, 1}, {1, 3}, {4, 1}, {4, 4}, {4, 5}, {4, 6}, {5, 1},
                                                  {5, 4}, {5, 5}, {5, 6}, {8, 0}};
    if (code < 0 || code >= 25) {
        kind = size = 0;
        return;
    }
    kind = kTable[code][0];
    size = kTable[code][1];
}

// Slot 0 holds a bare size instead of a pen code, so it is copied and kept out of the loop.
// ConvertLegacyPenTable treats it the same way.
void TQzExeDM::MakeLegacyPenCodes() {
    Settings.PenCode[0] = PenSize[0];
    for (std::size_t i = 1; i < 10; ++i)
        Settings.PenCode[i] = LegacyPenCode(PenKind[i], PenSize[i], Settings.PenCode[i]);
}

// Rebuilds kinds and sizes from the old codes. PenCode and PenOptions must already be read, since
// the options take part in the choice.
void TQzExeDM::ConvertLegacyPenTable() {
    PenSize[0] = std::clamp(Settings.PenCode[0], 0, 7);
    for (std::size_t i = 1; i < 10; ++i) {
        std::int32_t code = Settings.PenCode[i];
        // With option bit 0 set, the three marker codes move to the rows of kind 4 with the same
        // size: 7 becomes 16 (size 1), 8 becomes 17 (size 4). Code 9 has size 6 and must go to 19,
        // because 9 + 9 = 18 is the row of size 5.
        if ((code == 7 || code == 8 || code == 9) && (PenOptions[i] & 1)) code = code == 9 ? 19 : code + 9;
        std::int32_t kind = 0, size = 0;
        PenFromLegacyCode(code, kind, size);
        PenKind[i] = static_cast<std::int8_t>(kind);
        PenSize[i] = size;
    }
}

void TQzExeDM::NetworkDefaults() {
    TBoardSettings& s = Settings;
    // Sharing never starts on its own: the user switches it on in the settings.
    s.NetAutoServe = false;
    s.NetAutoConnect = false;
    s.NetPorts = {55089, 55188, 55289, 55388};
    s.NetPauseAfterAction = -1;
    s.LinkName.clear();
    s.LinkName2.clear();
    s.NetShowInList = true;
    s.NetWriteShareFile = false;
    s.NetSendBack = true;
    s.NetAutoReconnect = true;
    s.NetSendBackInterval = 500;
    s.NetTimeoutSeconds = 10;
    s.RemotePort = 0;
    // This clears all the bits, so ResetSettings sets its own MiscFlags after calling here.
    MiscFlags = 0;
}

// Makes the template ahead of time; the next ResetSettings moves it out, and until then further
// calls change nothing.
void TQzExeDM::PrepareTextStyleTemplate() {
    if (!PreparedTextStylePart) PreparedTextStylePart = NewTextStyleTemplate();
}

// A negative preset keeps the present SettingsPath. Preset 1 differs in the bar position and in
// page turning by arrow drag, preset 2 in the hint level. The window and board size change only
// with takeWindowSize.
void TQzExeDM::ResetSettings(bool takeWindowSize, std::int32_t preset) {
    TBoardSettings& s = Settings;
    if (preset >= 0) s.SettingsPath = PresetSettingsPath(preset);
    ResetDisplayStyles(-1);
    NetworkDefaults();
    s.Monitor = 0;
    s.WindowMode = 0;
    s.StartMode = 0;
    s.PageBackMode = 0;
    BarPosition = preset == 1 ? 4 : 11;
    BarSize = 4;
    BarDisplay = 0;
    StartTool = ToolPenFirst;
    for (std::size_t i = 0; i < 10; ++i) {
        s.PenCode[i] = 14;
        PenKind[i] = PenKindPen;
        PenSize[i] = 1;
        PenColour[i] = 0;
        PenOptions[i] = 0;
    }
    // Slot 0 breaks the pattern of the loop above: its code is its size, so the two must be set to
    // the same number.
    PenSize[0] = 4;
    s.PenCode[0] = 4;
    PenColour[0] = 15;
    s.PenCode[4] = 7;
    s.PenCode[5] = 11;
    PenColour[2] = 0xFF0000;
    PenColour[3] = 0x0000FF;
    PenColour[4] = 0x00FF00;
    PenColour[5] = 0xAAAAAA;
    for (std::size_t i = 0; i < 4; ++i) PenOptions[i] = 1;
    s.GridSizeIndex = 2;
    s.MailText = s.MailTextDefault;
    s.RecentFilesOn = false;
    DefaultToolButtons(ButtonIds, ButtonCount);
    s.InfoWindowSize = s.InfoWindowSplit = 0;
    IdleButtonAlpha = 128;
    s.CameraSettings = {};
    WheelMode = 1;
    s.SlideShowOptions = 0;
    s.SoundSetting = 0;
    EraseButtonAction = 0;
    s.PageDragTime = 1000;
    UiFlags = 0;
    s.MediaFlags = 0x10;
    MiscFlags = 1 << 5;
    s.ShowRecEndDialog = s.DatedRecFolder = true;
    ArrowDragTurnsPage = preset != 1;
    s.HintLevel = preset == 2 ? 4 : 0;
    s.PageDragMode = 2;
    s.MailQuality = 10;
    s.SpareLevel = 10;
    s.MailFileType = 0;
    // The reader takes a CheckWordA of 0 as a sign to fall back to the defaults, so the value set
    // here must not be 0.
    s.CheckWordA = s.CheckWordB = -100;
    s.GifTransparent = false;
    s.PngTransparent = true;
    s.MovieFps = 10;
    s.LoopCount = 0;
    // The board takes the work area of the monitor as its size; the empty WindowRect goes with
    // WindowState 1.
    if (takeWindowSize) {
        const IntRect area = BoardWindowServices().MonitorWorkArea();
        s.BoardSizeW = area.Width();
        s.BoardSizeH = area.Height();
        s.WindowState = 1;
        s.Monitor = 0;
        s.WindowRect = {};
    }
    s.HideRunErrors = false;
    s.HideCalcErrors = true;
    s.NoKeyPaging = false;
    s.ShortCalcButtonDown = false;
    s.AddConnectorInTable = true;
    HideCursorWhileDrawing = true;
    CursorAutoHide = true;
    s.PinchZoom = false;
    s.PenByPressure = true;
    s.PreferWintab = true;
    FineDrawing = true;
    s.UseStylus = true;
    GridOn = false;
    SelectByPen = true;
    s.RecSound = true;
    s.RecMoves = true;
    s.RecPointer = false;
    s.UsePassword = false;
    s.Password.clear();
    s.FontSizeIndex = 6;
    s.HintDelay = 1000;
    s.UseJpegQuality = true;
    s.JpegQualityLevel = 0;
    // The prepared template is moved, not shared, so PreparedTextStylePart is empty afterwards and
    // the next reset builds a new one unless it is prepared again.
    TextStylePart = PreparedTextStylePart ? std::move(PreparedTextStylePart) : NewTextStyleTemplate();
    s.AutoSaveMode = 0;
    s.DefaultName = "Qz";
    s.SaveFolder = ".\\";
    s.LoadFolder = ".\\";
    FileOpenDialogFolder.clear();
    s.RecFolder = ".\\記録";
    s.PageListRect = {};
    s.PageListState = 0;
    s.SettingsChanged = false;
}

// Without a target the record replaces the board's own stream; a given target is written from its
// present position and not cleared. The order and width of the items must match ReadExeConfig
// exactly, as nothing in between marks where an item starts. Writing also changes the settings in
// memory: pen codes, some style sizes, flag words and the password.
void TQzExeDM::WriteExeConfig(TVFile* target) {
    std::unique_ptr<TVFile> own;
    if (!target) {
        if (!Board || !Board->PFile) return;
        // The zoom is brought up to date only for the board's own record; another target gets the
        // fractions last stored.
        StoreZoomFraction(nullptr);
        own = std::make_unique<TVFile>(Board->PFile.get(), TBoardSettings::StreamName);
        own->Clear();
        target = own.get();
    }
    TVFile& out = *target;
    TBoardSettings& s = Settings;

    // Must run before the pen loop below writes the codes. Words 100 to 109 carry kind and size
    // exactly, so the merged codes lose nothing for a reader that knows those words.
    MakeLegacyPenCodes();
    Block b{};
    // The 7 in the low four bits is the mark by which the reader accepts words 2 to 19. The drag
    // time is kept in steps of 500: 1000 is stored as 2, and a time below 500 as 0, which reads
    // back as 1000.
    b[2] = static_cast<std::int32_t>(7u | static_cast<std::uint32_t>(EraseButtonAction & 15) << 4 |
                                     static_cast<std::uint32_t>((s.PageDragTime / 500) & 0xFF) << 12 |
                                     Flag(ArrowDragTurnsPage, 21));
    b[3] = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.PageDragMode) << 24);
    b[6] = IdleButtonAlpha;
    for (std::size_t i = 0; i < 3; ++i) b[7 + i] = s.CameraSettings[i];
    for (std::size_t i = 0; i < 10; ++i) b[10 + i] = PenOptions[i];
    b[20] = kStampCurrent;
    // Styles 13..15 ride in the size words of styles 4..12.
    for (std::size_t k = 0; k < 3; ++k) {
        // This must come before the loop that writes StyleSize. For k = 1, style 14 goes into the
        // sizes of styles 7, 8 and 9. The live array is changed too, so the entries 4 to 12 hold
        // no sizes of their own after a save.
        StyleSize[4 + 3 * k] = static_cast<std::int32_t>(StyleColour[13 + k]);
        StyleSize[5 + 3 * k] = static_cast<std::int32_t>(StyleColour2[13 + k]);
        StyleSize[6 + 3 * k] = StyleAlpha[13 + k];
    }
    // Four words for each style, from word 21 for style 0 to word 72 for the alpha of style 12.
    for (std::size_t i = 0; i < 13; ++i) {
        b[21 + 4 * i] = StyleSize[i];
        b[22 + 4 * i] = static_cast<std::int32_t>(StyleColour[i]);
        b[23 + 4 * i] = static_cast<std::int32_t>(StyleColour2[i]);
        b[24 + 4 * i] = StyleAlpha[i];
    }
    // Word 28 is the alpha of style 1 and takes this flag in bit 16; the reader cuts alphas to
    // their low 16 bits, so the flag does not leak into the style.
    b[24 + 4] |= static_cast<std::int32_t>(Flag(GridShowsHidden, 16));
    // Bit 2 must stay clear here: the reader answers it by switching both automatic network
    // settings off.
    b[80] = static_cast<std::int32_t>(Flag(!SelectByPen, 0) | Flag(!s.NetAutoServe, 5) |
                                      Flag(!s.NetAutoConnect, 6));
    for (std::size_t i = 0; i < 4; ++i) b[81 + i] = s.NetPorts[i];
    b[85] = s.NetPauseAfterAction;
    b[87] = s.SoundSetting;
    b[88] = s.PageListRect.left;
    b[89] = s.PageListRect.top;
    b[90] = s.PageListRect.right;
    b[91] = s.PageListRect.bottom;
    b[92] = s.PageListState;
    b[93] = s.RemotePort;
    // Bit 3 is rebuilt from DatedRecFolder on each save, so that setting decides and not the bit;
    // the other bits pass through unchanged.
    MiscFlags = (MiscFlags & ~8) | static_cast<std::int32_t>(Flag(!s.DatedRecFolder, 3));
    b[94] = MiscFlags;
    b[95] = StartTool;
    b[96] = static_cast<std::int32_t>(Flag(!s.NetShowInList, 0) | Flag(!s.NetSendBack, 1) |
                                      Flag(!s.NetAutoReconnect, 2) | Flag(s.NetWriteShareFile, 5));
    b[97] = s.NetSendBackInterval;
    b[98] = s.NetTimeoutSeconds;
    b[99] = s.CameraSettings[3];
    // The top bit tells the reader that the word holds kind and size. The kind takes the low byte
    // and the size the bits above it: kind 1 with size 4 gives 0x80000401.
    for (std::size_t i = 0; i < 10; ++i)
        b[100 + i] =
            static_cast<std::int32_t>(0x80000000u | static_cast<std::uint32_t>(PenSize[i] & 0xFFFFFF) << 8 |
                                      static_cast<std::uint8_t>(PenKind[i]));
    b[111] = WheelMode;
    b[112] = s.SlideShowOptions;
    for (std::size_t i = 0; i < 4; ++i) b[113 + i] = ZoomFraction[i];

    out.WriteInt(static_cast<std::int32_t>((s.WindowMode & 0xFF) | (s.PageBackMode & 0xFF) << 8 |
                                           (s.StartMode & 0xFF) << 16));
    out.WriteInt(BarPosition);
    // A size of 4 is stored as 0x01000004, which keeps the reader from shifting it as an old one.
    out.WriteInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(BarSize) + kBarSizeTag));
    for (std::size_t i = 0; i < 10; ++i) {
        out.WriteInt(s.PenCode[i]);
        out.WriteInt(static_cast<std::int32_t>(PenColour[i]));
    }
    out.WriteString(s.MailReplyAddress);
    // The reader takes this word and drops it; without it all later items would move by one word.
    out.WriteInt(0);
    // Bit 3 is the inverse of ShowRecEndDialog and is renewed from it before the byte is packed.
    s.MediaFlags = static_cast<std::uint8_t>((s.MediaFlags & ~8) | (s.ShowRecEndDialog ? 0 : 8));
    out.WriteInt(static_cast<std::int32_t>(UiFlags | static_cast<std::uint32_t>(s.MediaFlags) << 8 |
                                           static_cast<std::uint32_t>(s.MailQuality & 0xFF) << 16 |
                                           static_cast<std::uint32_t>(s.SpareLevel & 0xFF) << 24));
    // Of these bits the reader tests 17, which says that the mail text follows as a string, and
    // 18, which says that SpareLevel above is valid.
    out.WriteInt(0x00070000);
    out.WriteString(s.MailText);
    out.WriteInt(s.InfoWindowSize);
    for (const std::int32_t w : b) out.WriteInt(w);
    out.WriteInt(BarDisplay & 0xFF);
    out.WriteInt(s.GridSizeIndex);
    out.WriteInt(s.InfoWindowSplit);
    out.WriteString(s.MailAddress);
    // The last slot of ButtonIds is left out; its place in the record goes to the next word, which
    // holds the tag and the count. Twelve buttons give 0x5B00000C.
    for (std::size_t i = 0; i + 1 < ButtonIds.size(); ++i) out.WriteInt(ButtonIds[i]);
    out.WriteInt(static_cast<std::int32_t>(0x5B000000u | static_cast<std::uint32_t>(ButtonCount & 0xFF)));
    out.WriteInt(s.MailFileType);
    out.WriteInt(s.CheckWordA);
    out.WriteInt(s.CheckWordB);
    out.WriteByte(s.GifTransparent ? 1 : 0);
    out.WriteByte(s.PngTransparent ? 1 : 0);
    out.WriteInt(s.MovieFps);
    out.WriteInt(s.LoopCount);
    out.WriteInt(s.BoardSizeW);
    out.WriteInt(s.BoardSizeH);
    out.WriteInt(s.ReservedWord);
    // Plain and inverted bits are mixed in these two bytes, so a setting added here needs the same
    // bit and the same sense in the reader.
    out.WriteByte(static_cast<std::uint8_t>(Flag(s.HideRunErrors, 0) | Flag(!s.HideCalcErrors, 1) |
                                            Flag(!s.PenByPressure, 2) | Flag(!s.PreferWintab, 3) |
                                            Flag(!s.RecSound, 4) | Flag(!s.RecPointer, 5) |
                                            Flag(!s.RecMoves, 6) | Flag(GridOn, 7)));
    out.WriteByte(static_cast<std::uint8_t>(Flag(s.NoKeyPaging, 0) | Flag(s.ShortCalcButtonDown, 1) |
                                            Flag(s.PinchZoom, 2) | Flag(!s.AddConnectorInTable, 3) |
                                            Flag(!FineDrawing, 4) | Flag(!s.UseStylus, 5) |
                                            Flag(!HideCursorWhileDrawing, 6) | Flag(!CursorAutoHide, 7)));
    // The password goes through HashBoardPassword on every write, on reading and when the board
    // header is filled. The value is often a digest already, so the code relies on a digest
    // passing through unchanged.
    out.WriteByte(s.UsePassword ? 1 : 0);
    // Never the password itself: a password set in clear is stored as its digest.
    s.Password = HashBoardPassword(s.Password);
    out.WriteString(s.Password);
    out.WriteInt(s.HintLevel);
    // Delay and font index share one number: 1000 and 6 become 1000006. The index must stay within
    // 0 to 999, or it would spill into the delay.
    out.WriteInt(s.HintDelay * 1000 + s.FontSizeIndex);
    out.WriteByte(s.UseJpegQuality ? 1 : 0);
    out.WriteInt(s.JpegQualityLevel);
    // Both style items are read from a part's streams, so a template has to exist even when none
    // was set.
    if (!TextStylePart) TextStylePart = NewTextStyleTemplate();
    WriteBytesWithLength(out, PartStream(*TextStylePart, kStyleRecord));
    WriteBytesWithLength(out, PartStream(*TextStylePart, kStyleEffect));
    out.WriteInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(s.Monitor) << 16 |
                                           static_cast<std::uint32_t>(s.WindowState & 0xFFFF)));
    WriteRect(out, s.WindowRect);
    // A length of 0 for the reserved stretch, its check word and a closing word. The check is the
    // length XOR ReservedCheck, which for 0 is ReservedCheck itself.
    out.WriteInt(0);
    out.WriteInt(static_cast<std::int32_t>(TBoardSettings::ReservedCheck));
    out.WriteInt(0);
    out.WriteInt(s.AutoSaveMode);
    out.WriteString(s.DefaultName);
    out.WriteString(s.SaveFolder);
    out.WriteString(s.LoadFolder);
    out.WriteString(s.RecFolder);
    out.WriteString(s.LinkName);
    out.WriteString("");
    out.WriteByte(s.RecentFilesOn ? 1 : 0);
    out.WriteInt(static_cast<std::int32_t>(s.RecentFiles.size()));
    for (const TRecentFile& f : s.RecentFiles) {
        out.WriteInt(f.Value);
        out.WriteString(f.Path);
    }
    // Writing to any target clears the mark, not just writing to the board's own stream.
    s.SettingsChanged = false;
}

// Without a source the board's own stream is read from its start; a given one is read from its
// present position. Values go straight into the settings as they arrive, so a damaged record
// leaves a mixture, not the former state. The stamp in word 20 and a few mark bits decide which
// layout applies.
void TQzExeDM::ReadExeConfig(TVFile* source) {
    std::unique_ptr<TVFile> own;
    if (!source) {
        if (!Board || !Board->PFile) return;
        own = std::make_unique<TVFile>(Board->PFile.get(), TBoardSettings::StreamName);
        own->Seek(0);
        source = own.get();
    }
    TVFile& in = *source;
    TBoardSettings& s = Settings;
    // Whatever the record asks of the sharing waits for the user's consent.
    s.SharingConsented = false;

    const std::uint32_t first = static_cast<std::uint32_t>(in.ReadInt());
    s.StartMode = static_cast<std::int32_t>(first >> 16 & 0xFF);
    s.PageBackMode = static_cast<std::int32_t>(first >> 8 & 0xFF);
    s.WindowMode = static_cast<std::int32_t>(first & 0xFF);
    // Window mode 1 is not kept: it turns into 2 on reading.
    if (s.WindowMode == 1) s.WindowMode = 2;
    BarPosition = in.ReadInt();
    std::uint32_t barSize = static_cast<std::uint32_t>(in.ReadInt());
    // A size without the tag is from the older numbering and moves up by 4, at most to 8: 2
    // becomes 6 and 6 becomes 8. A tagged 0x01000006 is not moved, and the mask below leaves 6.
    if (barSize < kBarSizeTag && barSize <= 8) barSize = std::min(barSize + 4, 8u);
    BarSize = static_cast<std::int32_t>(barSize & 0x00FFFFFFu);
    for (std::size_t i = 0; i < 10; ++i) {
        s.PenCode[i] = in.ReadInt();
        PenColour[i] = static_cast<std::uint32_t>(in.ReadInt());
    }
    s.MailReplyAddress = in.ReadString();
    in.ReadInt();
    const std::uint32_t mail = static_cast<std::uint32_t>(in.ReadInt());
    UiFlags = static_cast<std::uint8_t>(mail);
    s.MediaFlags = static_cast<std::uint8_t>(mail >> 8);
    s.ShowRecEndDialog = (s.MediaFlags & 8) == 0;
    s.MailQuality = static_cast<std::int32_t>(mail >> 16 & 0xFF);
    s.SpareLevel = static_cast<std::int32_t>(mail >> 24);
    const std::uint32_t layout = static_cast<std::uint32_t>(in.ReadInt());
    // Without bit 18 the top byte of the word before is not a valid level, so the default stands
    // in.
    if (!Bit(layout, 18)) s.SpareLevel = 10;
    if (Bit(layout, 17)) {
        s.MailText = in.ReadString();
    } else {
        // In this layout a single word stands where the text would be. It must be read all the
        // same to keep the items behind it in place.
        in.ReadInt();
        s.MailText.clear();
    }
    s.InfoWindowSize = in.ReadInt();

    Block b{};
    // The whole block is taken in before its words are used, because the stamp in word 20 decides
    // how words on both sides of it are read.
    for (std::int32_t& w : b) w = in.ReadInt();
    // Only the mark 7 makes these words meaningful; otherwise the built-in values are set, so
    // nothing from earlier settings stays.
    if ((b[2] & 15) == 7) {
        const std::uint32_t w2 = static_cast<std::uint32_t>(b[2]);
        // Four bits could hold up to 15, but the action is held to at most 2. The drag mode below
        // is likewise limited to 1 to 3, with 2 standing in for anything else.
        EraseButtonAction = std::min<std::int32_t>(static_cast<std::int32_t>(w2 >> 4 & 15), 2);
        s.PageDragTime = static_cast<std::int32_t>(w2 >> 12 & 0xFF) * 500;
        if (s.PageDragTime == 0) s.PageDragTime = 1000;
        ArrowDragTurnsPage = Bit(w2, 21);
        s.PageDragMode = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[3]) >> 24);
        if (s.PageDragMode == 0 || s.PageDragMode > 3) s.PageDragMode = 2;
        IdleButtonAlpha = b[6] >= 1 && b[6] <= 255 ? b[6] : 128;
        for (std::size_t i = 0; i < 3; ++i) s.CameraSettings[i] = b[7 + i];
        for (std::size_t i = 0; i < 10; ++i) PenOptions[i] = b[10 + i];
    } else {
        EraseButtonAction = 0;
        s.PageDragTime = 1000;
        ArrowDragTurnsPage = true;
        s.PageDragMode = 2;
        IdleButtonAlpha = 128;
        s.CameraSettings = {};
        PenOptions = {};
    }

    BarDisplay = in.ReadInt() & 0xFF;
    s.GridSizeIndex = in.ReadInt();
    s.InfoWindowSplit = in.ReadInt();
    s.MailAddress = in.ReadString();

    // This loop also fills the last slot, which holds the tag and count word instead of a button.
    for (std::int32_t& id : ButtonIds) id = in.ReadInt();
    const std::uint32_t tagWord = static_cast<std::uint32_t>(ButtonIds.back());
    const std::uint32_t tag = tagWord >> 24;
    ButtonCount = static_cast<std::int32_t>(tagWord & 0xFF);
    // Under tag 0x5B a count of 0 is kept as an empty bar; under any other tag it brings the
    // default buttons.
    bool defaults = tag != 0x5B && ButtonCount < 1;
    if (tag == 0x5A) {
        // The numbering of the oldest bars.
        for (std::int32_t i = 0; i < std::min<std::int32_t>(ButtonCount, 99); ++i) {
            std::int32_t& id = ButtonIds[static_cast<std::size_t>(i)];
            // One switch per button, so each id is changed once. Replacing one number after
            // another over the whole bar would chain: 26 becomes 23, which would then become 27,
            // then 29, then 74.
            switch (id) {
                case 22:
                case 24:
                case 30:
                    id = 26;
                    break;
                case 23:
                    id = 27;
                    break;
                case 25:
                    id = 28;
                    break;
                case 26:
                    id = 23;
                    break;
                case 27:
                    id = 29;
                    break;
                case 28:
                    id = 30;
                    break;
                case 29:
                    id = 74;
                    break;
                default:
                    break;
            }
        }
    }
    for (std::int32_t i = 0; i < std::min<std::int32_t>(ButtonCount, 100); ++i) {
        // The unsigned view makes negative ids very large, so they fail the same test.
        const std::uint32_t id = static_cast<std::uint32_t>(ButtonIds[static_cast<std::size_t>(i)]);
        if (id > static_cast<std::uint32_t>(kHighestButtonId)) defaults = true;
    }
    // The tag word was copied above; its slot is cleared so that it cannot pass for a button.
    ButtonIds.back() = 0;
    if (defaults) DefaultToolButtons(ButtonIds, ButtonCount);

    const std::int32_t stamp = b[20];
    // Reads one style's four words. The alpha is cut to 16 bits because bit 16 of style 1's word
    // is the hidden-grid flag.
    const auto group = [&](std::size_t i) {
        StyleSize[i] = b[21 + 4 * i];
        StyleColour[i] = static_cast<std::uint32_t>(b[22 + 4 * i]);
        StyleColour2[i] = static_cast<std::uint32_t>(b[23 + 4 * i]);
        StyleAlpha[i] = b[24 + 4 * i] & 0xFFFF;
    };
    // The reverse of the writer's packing: for k = 0, style 13 gets colour, second colour and
    // alpha from words 37, 41 and 45, the size words of styles 4, 5 and 6. The size of such a
    // style is not stored and becomes 0.
    const auto carried = [&](std::size_t k) {
        StyleSize[13 + k] = 0;
        StyleColour[13 + k] = static_cast<std::uint32_t>(b[21 + 4 * (4 + 3 * k)]);
        StyleColour2[13 + k] = static_cast<std::uint32_t>(b[21 + 4 * (5 + 3 * k)]);
        StyleAlpha[13 + k] = b[21 + 4 * (6 + 3 * k)];
    };
    if (stamp >= kStampStyles13) {
        for (std::size_t i = 0; i < 13; ++i) group(i);
        GridShowsHidden = Bit(static_cast<std::uint32_t>(b[24 + 4]), 16);
        for (std::size_t k = 0; k < 3; ++k) carried(k);
    } else if (stamp == kStampNet) {
        // Defaults come first because this layout carries just one extra style: styles 14 and 15
        // are not in the record and keep their defaults.
        ResetDisplayStyles(-1);
        for (std::size_t i = 0; i < 13; ++i) group(i);
        carried(0);
    } else if (stamp == kStampTwelveStyles) {
        ResetDisplayStyles(-1);
        for (std::size_t i = 0; i < 12; ++i) group(i);
    } else {
        // Any stamp not matched above ends here: the styles come from the defaults for the grid
        // size index read earlier, not from the block.
        ResetDisplayStyles(s.GridSizeIndex);
    }

    if (stamp < kStampNet) {
        // Records below this stamp have no network words, so the block's values there must not be
        // used.
        NetworkDefaults();
        s.NetAutoServe = s.NetAutoConnect = false;
    } else {
        std::uint32_t w80 = static_cast<std::uint32_t>(b[80]);
        // Bit 2 overrides the rest of the word. 96 is bits 5 and 6, so both automatic settings go
        // off, and with bit 0 clear SelectByPen goes on.
        if (Bit(w80, 2)) w80 = 96;
        s.NetAutoServe = !Bit(w80, 5);
        s.NetAutoConnect = !Bit(w80, 6);
        SelectByPen = !Bit(w80, 0);
        for (std::size_t i = 0; i < 4; ++i) s.NetPorts[i] = b[81 + i];
        s.NetPauseAfterAction = b[85];
        s.SoundSetting = b[87];
        s.PageListRect = {b[88], b[89], b[90], b[91]};
        s.PageListState = b[92];
        // A stored port of 0 does not wipe out a port that is already set.
        if (b[93] != 0 || s.RemotePort == 0) s.RemotePort = b[93];
        MiscFlags = b[94];
        s.DatedRecFolder = (MiscFlags & 8) == 0;
        // This bit outranks the start mode read from the first word of the record.
        if (MiscFlags & 2) s.StartMode = 1;
        const std::uint32_t w96 = static_cast<std::uint32_t>(b[96]);
        s.NetShowInList = !Bit(w96, 0);
        s.NetSendBack = !Bit(w96, 1);
        s.NetAutoReconnect = !Bit(w96, 2);
        s.NetWriteShareFile = Bit(w96, 5);
        s.NetSendBackInterval = b[97];
        // A timeout below one second is replaced by 3.
        s.NetTimeoutSeconds = b[98] < 1 ? 3 : b[98];
        s.CameraSettings[3] = b[99];
        WheelMode = b[111];
        s.SlideShowOptions = b[112];
    }
    // This comes after both branches so that a standalone program has these two off whatever the
    // record says.
    if (StandaloneProgramMode) s.NetAutoServe = s.NetAutoConnect = false;
    // Word 95 counts only under the current stamp; older records start with the eraser.
    StartTool = stamp < kStampCurrent ? ToolEraser : b[95];
    // A range whose first edge is not below its third is no view, and the whole board, 0 to 65536,
    // is taken. That also covers a block with zeros in these words.
    if (b[113] >= b[115])
        ZoomFraction = {0, 0, 65536, 65536};
    else
        ZoomFraction = {b[113], b[114], b[115], b[116]};

    s.MailFileType = in.ReadInt();
    s.CheckWordA = in.ReadInt();
    s.CheckWordB = in.ReadInt();
    s.GifTransparent = in.ReadByte() != 0;
    s.PngTransparent = in.ReadByte() != 0;
    s.MovieFps = in.ReadInt();
    s.LoopCount = in.ReadInt();
    s.BoardSizeW = in.ReadInt();
    s.BoardSizeH = in.ReadInt();
    s.ReservedWord = in.ReadInt();
    const std::uint8_t a = in.ReadByte();
    s.HideRunErrors = Bit(a, 0);
    s.HideCalcErrors = !Bit(a, 1);
    s.PenByPressure = !Bit(a, 2);
    s.PreferWintab = !Bit(a, 3);
    s.RecSound = !Bit(a, 4);
    s.RecPointer = !Bit(a, 5);
    s.RecMoves = !Bit(a, 6);
    GridOn = Bit(a, 7);
    const std::uint8_t f = in.ReadByte();
    s.NoKeyPaging = Bit(f, 0);
    s.ShortCalcButtonDown = Bit(f, 1);
    s.PinchZoom = Bit(f, 2);
    s.AddConnectorInTable = !Bit(f, 3);
    FineDrawing = !Bit(f, 4);
    s.UseStylus = !Bit(f, 5);
    HideCursorWhileDrawing = !Bit(f, 6);
    CursorAutoHide = !Bit(f, 7);
    s.UsePassword = in.ReadByte() != 0;
    // A board of before digests keeps its clear password only until it is read.
    s.Password = HashBoardPassword(in.ReadString());
    s.HintLevel = in.ReadInt();
    // 1000006 splits into delay 1000 and font index 6. A delay part of 0 becomes 600.
    const std::int32_t hint = in.ReadInt();
    s.HintDelay = hint / 1000 < 1 ? 600 : hint / 1000;
    s.FontSizeIndex = hint % 1000;
    s.UseJpegQuality = in.ReadByte() != 0;
    s.JpegQualityLevel = in.ReadInt();
    // Either sign means the settings read so far are unusable, and the defaults replace them all.
    // The stream's place is not touched, so the items behind this point are still read and laid
    // over the defaults.
    if (s.CheckWordA == 0 || s.BoardSizeW < 1) ResetSettings(true, 0);

    // An empty item keeps the style there is.
    if (!TextStylePart) TextStylePart = NewTextStyleTemplate();
    if (const std::vector<std::uint8_t> data = ReadBytesWithLength(in); !data.empty())
        SetPartStream(*TextStylePart, kStyleRecord, data);
    if (const std::vector<std::uint8_t> data = ReadBytesWithLength(in); !data.empty())
        SetPartStream(*TextStylePart, kStyleEffect, data);
    // The bytes were put into the streams behind the object's back, so it has to read them again
    // to show the new style.
    if (TextStylePart->KindData) TextStylePart->KindData->Reload();

    const std::uint32_t place = static_cast<std::uint32_t>(in.ReadInt());
    // 0xFFFF in either half, as a -1 is stored, becomes 0.
    s.WindowState = (place & 0xFFFF) == 0xFFFF ? 0 : static_cast<std::int32_t>(place & 0xFFFF);
    s.Monitor = (place >> 16) > 0xFFFE ? 0 : static_cast<std::int32_t>(place >> 16);
    s.WindowRect = ReadRect(in);
    const std::uint32_t reserved = static_cast<std::uint32_t>(in.ReadInt());
    const std::uint32_t check = static_cast<std::uint32_t>(in.ReadInt());
    // A reserved stretch is skipped only if its check word fits its length; otherwise nothing is
    // skipped. The writer's pair, 0 and ReservedCheck, fits and skips 0 bytes.
    const std::uint32_t skip =
        (check == (reserved ^ TBoardSettings::ReservedCheck) ? reserved : 0) & 0xFFFFFF;
    // The sum is made in 64 bits and capped, so a large length cannot turn the position negative.
    in.Seek(
        static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::int64_t{in.GetPosition()} + skip)));
    // The closing word the writer puts behind the reserved stretch.
    in.ReadInt();
    s.AutoSaveMode = in.ReadInt();
    if (s.AutoSaveMode < 0 || s.AutoSaveMode > 3) s.AutoSaveMode = 0;
    s.DefaultName = in.ReadString();
    s.SaveFolder = in.ReadString();
    s.LoadFolder = in.ReadString();
    FileOpenDialogFolder.clear();
    s.RecFolder = in.ReadString();
    s.LinkName = in.ReadString();
    s.LinkName2 = in.ReadString();
    s.RecentFilesOn = in.ReadByte() != 0;
    s.RecentFiles.clear();
    const std::int32_t files = in.ReadInt();
    // Each entry takes at least eight bytes: a count beyond what is left is damage.
    const std::int32_t left = std::max(in.GetSize() - in.GetPosition(), 0);
    for (std::int32_t i = 0; i < files && i < left / 8; ++i) {
        TRecentFile entry;
        entry.Value = in.ReadInt();
        entry.Path = in.ReadString();
        s.RecentFiles.push_back(std::move(entry));
    }

    s.SettingsChanged = false;
    // The mark in the first pen word speaks for all ten. With it, kind and size are taken as
    // stored, and the size mask drops the mark bit: 0x80000401 gives kind 1 and size 4.
    if (Bit(static_cast<std::uint32_t>(b[100]), 31)) {
        for (std::size_t i = 0; i < 10; ++i) {
            const std::uint32_t w = static_cast<std::uint32_t>(b[100 + i]);
            PenKind[i] = static_cast<std::int8_t>(w & 0xFF);
            if (PenKind[i] == 0) PenKind[i] = PenKindPen;
            PenSize[i] = static_cast<std::int32_t>(w >> 8 & 0x7FFFFF);
        }
    } else {
        // Without the mark the kinds come from the pen codes and options read earlier.
        ConvertLegacyPenTable();
    }
}

// Full defaults are set first and stay in force when there is no board or it has no file.
// MailTextDefault has to be emptied before that, since ResetSettings copies it. Preset -1 leaves
// SettingsPath alone for the loading below.
void TQzExeDM::AttachMainBoard(TObj* board) {
    TBoardSettings& s = Settings;
    s.MailTextDefault.clear();
    Board = board;
    s.SettingsChanged = false;
    ResetSettings(true, -1);
    if (!Board || !Board->PFile) return;
    TVFile stream(Board->PFile.get(), TBoardSettings::StreamName);
    if (stream.GetSize() == 0) {
        // A board without settings takes the defaults, sized to the board when nothing on the
        // command line chose otherwise, and keeps them from now on.
        s.WindowMode = 0;
        s.MailText = s.MailTextDefault;
        s.RecentFilesOn = false;
        DefaultToolButtons(ButtonIds, ButtonCount);
        // Loaded before the size test, so that test compares the board with the size the settings
        // file may have brought.
        LoadSettingsFile(*this, s.SettingsPath, true);
        if (!BoardWindowServices().CommandLineChoseBoardOrSettings() &&
            (Board->Width != s.BoardSizeW || Board->Height != s.BoardSizeH)) {
            // The defaults had sized the window to the monitor. A board of 800x600 now puts
            // 800x600 into the record, with window state and monitor at 0.
            s.WindowState = 0;
            s.Monitor = 0;
            s.BoardSizeW = Board->Width;
            s.BoardSizeH = Board->Height;
        }
        WriteExeConfig(&stream);
    }
    // A record just written is read back from its start like an old one, so both ways end in the
    // same state, with the reader's corrections applied and the sharing consent withdrawn.
    stream.Seek(0);
    ReadExeConfig(&stream);
}

// Hands the settings on to the window services, the file header and the layer size. The services
// are served even without a board; the rest needs a board with a file.
void TQzExeDM::ApplySettingsToBoard() {
    const TBoardSettings& s = Settings;
    TBoardWindowServices& window = BoardWindowServices();
    window.SetErrorDisplay(s.HideRunErrors, s.HideCalcErrors);
    BoardWindowModes().SetHintLevel(s.HintLevel & 0xFF);
    if (!Board || !Board->PFile) return;
    TPFileHeader& header = Board->PFile->Header;
    // Just the bits owned by these settings are cleared before the new ones go in, so the header's
    // other options survive. The second word below is treated the same way.
    std::uint32_t word1 = header.BoardOptions() & ~(1u << 30 | 1u << 31 | 1u << 18 | 1u << 24);
    word1 |= Flag(s.HideRunErrors, 30) | Flag(!s.HideCalcErrors, 31) | Flag(s.NoKeyPaging, 18) |
             Flag(s.UsePassword, 24);
    header.SetBoardOptions(word1);
    std::uint32_t word2 = header.SaveOptions() & ~(0xFu << 20 | 1u << 16 | 0xFFu);
    // Hint level in bits 20 to 23, the JPEG switch in bit 16 and the quality in the low byte:
    // level 4 with the switch on and quality 0 gives 0x00410000.
    word2 |= static_cast<std::uint32_t>(s.HintLevel & 15) << 20 | Flag(s.UseJpegQuality, 16) |
             static_cast<std::uint32_t>(s.JpegQualityLevel & 0xFF);
    header.SetSaveOptions(word2);
    // The header holds the same digest as the record, never the password.
    const std::string stored = HashBoardPassword(s.Password);
    std::uint8_t* field = header.RunPassword();
    // Zeroing the whole field removes the rest of a longer earlier value, and copying at most one
    // byte less than its size leaves a closing zero.
    std::memset(field, 0, TPFileHeader::RunPasswordSize);
    std::memcpy(field, stored.data(),
                std::min<std::size_t>(stored.size(), TPFileHeader::RunPasswordSize - 1));
    // The header holds a size where the settings hold an index: index 6 becomes 15.
    header.SetEditorFontSize(static_cast<std::uint8_t>(s.FontSizeIndex + 9));

    // FineDrawing has a say in the layer size, so a changed setting can make the cached layers the
    // wrong size. They are then dropped and the page's layer is selected anew; with an unchanged
    // size the cache stays.
    if (LayerCache) {
        std::int32_t width = 0, height = 0;
        LayerSizeRule(Board, FineDrawing, width, height);
        if (width != LayerCache->Width || height != LayerCache->Height) {
            DropLayerCaches(false);
            SelectPageLayer();
        }
    }
}

}  // namespace tallisk
