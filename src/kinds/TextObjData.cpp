/*
 * Keeps a text part's content as plain text and RTF, and stores the RTF with the part's settings
 * in the container's "0" stream. Editing goes through one rich edit shared by all text parts: a
 * method loads its own RTF there, changes the document and takes the result back. New text runs
 * from SetText through ApplyPendingText or directly to SetPlainText, then ApplyPlainText and
 * TakeFromRichEdit. Changes of look usually just set RenderPending through MarkChanged, and Save,
 * RenderIfMarked or a flush draws the picture later.
 */
#include "kinds/TextObjData.h"

#include <algorithm>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "platform/RichTextRtf.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

namespace {

constexpr std::int32_t kDefaultTextSize = 20;
// The figure is fixed text, so it has to be changed together with kMaxTextLength.
constexpr const char* kCutNotice = "テキストが2048文字を超えたため、超えた部分を削除しました。";

// Only CR LF pairs survive as line breaks; a tab becomes a space, other control characters go.
std::u16string CleanText(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // The pair is taken as one step; a CR or LF standing alone falls through to the last test
        // and is dropped. For example, "a", tab, "b", LF, "c" becomes "a bc".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += u"\r\n";
            ++i;
        } else if (c == u'\t') {
            out += u' ';
        } else if (c >= 32) {
            out += c;
        }
    }
    return out;
}

// The order of the reads is the stored format and must match WriteFrame. FrameLineRSize is not
// part of this block: ReadRecord reads it after both frames.
TTextBkColorData ReadFrame(TVFile& stream) {
    TTextBkColorData r;
    r.BkType = stream.ReadInt();
    r.BkName = platform::Utf8ToUtf16(stream.ReadString());
    r.BkColor = stream.ReadInt();
    r.FrameType = stream.ReadInt();
    r.FrameLineSize = stream.ReadInt();
    r.FrameAddSizeL = stream.ReadInt();
    r.FrameAddSizeR = stream.ReadInt();
    r.FrameAddSizeT = stream.ReadInt();
    r.FrameAddSizeB = stream.ReadInt();
    r.FrameColor1 = stream.ReadInt();
    r.FrameColor2 = stream.ReadInt();
    r.ShadowLength = stream.ReadInt();
    r.ShadowColor = stream.ReadInt();
    return r;
}

void WriteFrame(TVFile& stream, const TTextBkColorData& r) {
    stream.WriteInt(r.BkType);
    stream.WriteString(platform::Utf16ToUtf8(r.BkName));
    stream.WriteInt(r.BkColor);
    stream.WriteInt(r.FrameType);
    stream.WriteInt(r.FrameLineSize);
    stream.WriteInt(r.FrameAddSizeL);
    stream.WriteInt(r.FrameAddSizeR);
    stream.WriteInt(r.FrameAddSizeT);
    stream.WriteInt(r.FrameAddSizeB);
    stream.WriteInt(r.FrameColor1);
    stream.WriteInt(r.FrameColor2);
    stream.WriteInt(r.ShadowLength);
    stream.WriteInt(r.ShadowColor);
}

// Sign-extends the low 16 bits: 0xFFFE gives -2 and 0x0005 gives 5.
std::int32_t Sign16(std::uint32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

std::unique_ptr<TKindData> MakeTextData(TObj& owner) { return std::make_unique<TTextObjData>(owner); }

}  // namespace

TTextShareServices& TextShareServices() { return platform::SlotOf<TTextShareServices>().Get(); }
// The pointer is stored as given, so the services object has to live as long as it is installed.
void SetTextShareServices(TTextShareServices* services) {
    platform::SlotOf<TTextShareServices>().installed = services;
}

TTextObjDataF::TTextObjDataF() {
    platform::RichCharFormat f;
    f.Face = kDefaultTextFace;
    f.Size = 22;  // a height of 29 pixels
    RichEdit.SetDefaultFormat(f);
}

// Built on first use and then shared. Its content belongs to whichever part loaded it last, so it
// cannot be relied on after a call that may load another part.
TTextObjDataF& TextObjDataF() {
    static TTextObjDataF form;
    return form;
}

void RegisterTextKind() { RegisterKindData(KindText, &MakeTextData); }

TTextObjData::TTextObjData(TObj& owner) : TKindData(owner) {
    OpenCacheFile();
    TPFile* container = owner.Root ? owner.Root->PFile.get() : nullptr;
    if (container) {
        // An empty stream means nothing was stored yet, and the members keep their initial values.
        TVFile record(container, KindFileName(owner, "0"));
        if (record.GetSize() > 0) ReadRecord(record);
        // Without a stored picture there is nothing to show until the text is laid out.
        TVFile picture(container, KindFileName(owner, "1"));
        RenderPending = picture.GetSize() == 0;
    } else {
        RenderPending = true;
    }
    // The record holds no plain text, so Text starts from the owner's property until the RTF is
    // first loaded.
    Text = platform::Utf8ToUtf16(owner.Text);
}

TTextObjData::~TTextObjData() = default;

// Opens the file on demand and tries again on later calls, since the owner may have no root or
// container yet. Callers must expect null in that case.
TVFile* TTextObjData::OpenCacheFile() {
    if (!CacheFile) {
        TObj& owner = Owner();
        if (owner.Root && owner.Root->PFile)
            CacheFile = std::make_unique<TVFile>(owner.Root->PFile.get(), KindFileName(owner, "2"));
    }
    return CacheFile.get();
}

void TTextObjData::ReopenFiles() {
    // Without the reset OpenCacheFile would keep the file already open, even if the owner's
    // container or file name has changed.
    CacheFile.reset();
    OpenCacheFile();
}

TVFile* TTextObjData::PictureStream() { return OpenCacheFile(); }

void TTextObjData::ReadRecord(TVFile& stream) {
    stream.Seek(0);
    const std::int32_t size = stream.ReadInt();
    Rtf.clear();
    if (size > 0 && size <= kMaxRtfSize) {
        // Bytes past the stream's end read as zeros.
        Rtf.assign(static_cast<std::size_t>(size), '\0');
        // The first 4 bytes are the size itself. A 100-byte stream that claims 200 bytes of RTF
        // gives 96 bytes here, and the other 104 stay zero.
        const std::int32_t held = std::clamp(stream.GetSize() - 4, 0, size);
        if (held > 0) stream.ReadBytes(Rtf.data(), held);
        // The position is set from the claimed size, not from the bytes read, so the fields below
        // start where WriteRecord put them.
        stream.Seek(4 + size);
    }
    Vertical = stream.ReadBool();
    // Two signed 16-bit values share this integer, characters in the high half and lines in the
    // low one: 0xFFFE0005 means CharSpace -2 and LineSpace 5.
    const auto spacing = static_cast<std::uint32_t>(stream.ReadInt());
    LineSpace = Sign16(spacing);
    CharSpace = Sign16(spacing >> 16);
    AutoSize = stream.ReadBool();
    Gray = stream.ReadBool();
    Reserved = stream.ReadBool();
    FontSize = stream.ReadInt();
    FontColor = stream.ReadInt();
    Bold = stream.ReadBool();
    Italic = stream.ReadBool();
    // The low byte is the alignment and the next two bits are flags: 0x102 is alignment 2 with
    // underline.
    const std::int32_t align = stream.ReadInt();
    Alignment = align & 0xFF;
    Underline = (align & 0x100) != 0;
    StrikeOut = (align & 0x200) != 0;
    const std::int32_t present = stream.ReadInt();
    Page0Frame.reset();
    OtherPageFrame.reset();
    if (present & 1) Page0Frame = std::make_unique<TTextBkColorData>(ReadFrame(stream));
    if (present & 2) OtherPageFrame = std::make_unique<TTextBkColorData>(ReadFrame(stream));
    // These follow both frame blocks, not each its own, so neither can be read before the second
    // frame is done.
    if (Page0Frame) Page0Frame->FrameLineRSize = stream.ReadInt();
    if (OtherPageFrame) OtherPageFrame->FrameLineRSize = stream.ReadInt();
}

// Writes the fields in exactly the order ReadRecord expects; a field added to one must be added to
// the other at the same place.
void TTextObjData::WriteRecord(TVFile& stream) const {
    stream.WriteInt(static_cast<std::int32_t>(Rtf.size()));
    if (!Rtf.empty()) stream.WriteBytes(Rtf.data(), static_cast<std::int32_t>(Rtf.size()));
    stream.WriteBool(Vertical);
    // The mask keeps a negative LineSpace from overwriting the high half: CharSpace 3 with
    // LineSpace -1 gives 0x0003FFFF. Values outside -32768..32767 do not survive the round trip.
    stream.WriteInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(CharSpace) << 16 |
                                              (static_cast<std::uint32_t>(LineSpace) & 0xFFFF)));
    stream.WriteBool(AutoSize);
    stream.WriteBool(Gray);
    stream.WriteBool(Reserved);
    stream.WriteInt(FontSize);
    stream.WriteInt(FontColor);
    stream.WriteBool(Bold);
    stream.WriteBool(Italic);
    stream.WriteInt(Alignment | (Underline ? 0x100 : 0) | (StrikeOut ? 0x200 : 0));
    stream.WriteInt((Page0Frame ? 1 : 0) | (OtherPageFrame ? 2 : 0));
    if (Page0Frame) WriteFrame(stream, *Page0Frame);
    if (OtherPageFrame) WriteFrame(stream, *OtherPageFrame);
    if (Page0Frame) stream.WriteInt(Page0Frame->FrameLineRSize);
    if (OtherPageFrame) stream.WriteInt(OtherPageFrame->FrameLineRSize);
}

// The order matters: applying the pending text changes the RTF and can mark the picture as out of
// date, so it comes before the rendering and the writing.
void TTextObjData::Save(TObj* sender) {
    ApplyPendingText(sender);
    if (RenderPending) Render(nullptr);
    WriteRecordThroughScratch(Owner(), "0", [this](TVFile& stream) { WriteRecord(stream); });
}

// Takes over a record that was replaced in the container. The owner's text property and
// RenderPending are left alone, so a caller that wants the new look drawn has to render it.
void TTextObjData::Reload() {
    Page0Frame.reset();
    OtherPageFrame.reset();
    TObj& owner = Owner();
    if (owner.Root && owner.Root->PFile) {
        TVFile record(owner.Root->PFile.get(), KindFileName(owner, "0"));
        ReadRecord(record);
    }
    LoadIntoRichEdit();
    if (TVFile* cache = OpenCacheFile()) cache->Clear();
}

// A fontSize of 0 or less keeps the sizes the text has. The returned string is the cleaned text,
// before FitToPart or the length limit may shorten it.
std::u16string TTextObjData::SetText(const std::u16string& text, std::int32_t fontSize, TObj* sender) {
    const std::u16string cleaned = CleanText(text);
    Text = cleaned;
    if (BoardRunning) {
        // The record is written by the next save; the picture changes at once.
        PendingText = true;
        PendingSize = fontSize;
        ApplyPendingText(sender);
    } else {
        SetPlainText(Text, fontSize, sender);
        Save(nullptr);
    }
    return cleaned;
}

void TTextObjData::ApplyPendingText(TObj* sender) {
    if (!PendingText) return;
    // Cleared first, so that a Save reached during the call does not apply the same text again.
    PendingText = false;
    SetPlainText(Text, PendingSize, sender);
}

void TTextObjData::SetPlainText(const std::u16string& given, std::int32_t fontSize, TObj* sender) {
    // Callers may pass Text itself, which loading the rich edit replaces.
    const std::u16string text = given;
    if (fontSize > 0) FontSize = fontSize;
    // The shared document may still hold another part's text, so this part's RTF goes in before
    // the size is changed.
    LoadIntoRichEdit();
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    if (fontSize > 0) {
        edit.ChangeFormat(0, edit.Length(), [fontSize](platform::RichCharFormat& f) { f.Size = fontSize; });
        // The default format gets the size too, because an empty document has no characters to
        // carry it.
        platform::RichCharFormat d = edit.DefaultFormat();
        d.Size = fontSize;
        edit.SetDefaultFormat(d);
    }
    ApplyPlainText(text, sender);
}

// Expects this part's RTF in the shared rich edit already, as SetPlainText leaves it. The owner's
// property receives the whole text, while Text receives what FitToPart returns.
void TTextObjData::ApplyPlainText(const std::u16string& text, TObj* sender) {
    TObj& owner = Owner();
    owner.Text = platform::Utf16ToUtf8(text);
    Text = FitToPart(text);
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    // Alignment and first character's format are read before SetText replaces the content; the new
    // text takes both throughout, so mixed formatting is reduced to the first character's.
    const platform::RichAlign align = edit.Alignment(0);
    if (edit.Length() > 0) edit.SetDefaultFormat(edit.FormatAt(0));
    // An empty text is stored as one space, which keeps a character to carry the format. Text then
    // reads back as that space while the owner's property stays empty.
    edit.SetText(Text.empty() ? std::u16string(u" ") : Text);
    edit.SetAllAlignment(align);
    TakeFromRichEdit(&edit, true, sender);
}

// A null richEdit leaves Text and Rtf as they are and only does the layout. Without relayout the
// content is stored but nothing is resized or marked, which is then up to the caller.
void TTextObjData::TakeFromRichEdit(platform::RichDocument* richEdit, bool relayout, TObj* sender) {
    platform::RichDocument& hidden = TextObjDataF().RichEdit;
    if (richEdit) {
        // The cut is made in the caller's document as well, so an editor showing it loses the same
        // characters.
        if (richEdit->Length() > kMaxTextLength) {
            richEdit->Delete(kMaxTextLength, richEdit->Length() - kMaxTextLength);
            NoticeCut();
        }
        Text = richEdit->Text();
        Rtf = platform::SaveRtf(*richEdit);
    }
    if (!relayout) return;
    if (AutoSize) {
        const IntRect r = MeasureText(richEdit == &hidden ? 1 : 0);
        Owner().FitSizeToRect(r.left, r.top, r.right, r.bottom, sender);
    }
    MarkChanged(sender);
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

// The cut keeps the limit that stored boards rely on, but the user is told once.
void TTextObjData::NoticeCut() {
    if (cutNoticeShown_) return;
    // Set before the box opens, so that another cut made while it is up does not open a second
    // one.
    cutNoticeShown_ = true;
    ShowWarningBox(kCutNotice);
}

// Replaces both the shared document and Text with what the RTF says. Edits in the document that
// were not saved back to Rtf are lost.
void TTextObjData::LoadIntoRichEdit() {
    BuildDefaultRtf();
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    if (!platform::LoadRtf(Rtf, edit)) {
        // RTF that cannot be read is rebuilt from the text property, as a part without RTF is.
        Rtf.clear();
        BuildDefaultRtf();
        platform::LoadRtf(Rtf, edit);
    }
    Text = edit.Text();
}

// Does nothing once RTF exists, so FontColor and FontSize count here only for a part that has
// none.
void TTextObjData::BuildDefaultRtf() {
    if (!Rtf.empty()) return;
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    edit.Clear();
    platform::RichCharFormat f;
    f.Face = kDefaultTextFace;
    f.Charset = 1;
    f.Colour = static_cast<std::uint32_t>(FontColor) & 0xFFFFFF;
    // A missing or negative size becomes 1, so the format has a positive size.
    f.Size = FontSize > 0 ? FontSize : 1;
    edit.SetDefaultFormat(f);
    edit.SetText(platform::Utf8ToUtf16(Owner().Text));
    Rtf = platform::SaveRtf(edit);
}

void TTextObjData::SetTextColor(std::int32_t colour, TObj* sender) {
    LoadIntoRichEdit();
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    const auto c = static_cast<std::uint32_t>(colour) & 0xFFFFFF;
    // Colour does not alter the text's extent, so no measuring or resizing follows, only the
    // marking.
    edit.ChangeFormat(0, edit.Length(), [c](platform::RichCharFormat& f) { f.Colour = c; });
    Rtf = platform::SaveRtf(edit);
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
    MarkChanged(sender);
}

// Answers for the first character only, and overwrites the shared rich edit on the way.
std::string TTextObjData::GetFontName() {
    LoadIntoRichEdit();
    return TextObjDataF().RichEdit.FormatAt(0).Face;
}

// Looks for a style in turn in the given text part, in the source found on the parent or open
// board, and in the fixed defaults. Both outputs are filled on every path.
std::string DefaultTextFont(TObj* textPart, TObj* parent, std::int32_t& size, std::int32_t& colour) {
    TObj* source = textPart;
    if (!source || source->Kind != KindText) {
        TObj* board = parent ? parent : MainWindowServices().OpenBoard();
        source = BoardToolServices().FindTextStyleSource(board, 0, nullptr);
    }
    auto* text =
        source && source->Kind == KindText ? dynamic_cast<TTextObjData*>(source->KindData.get()) : nullptr;
    if (!text) {
        size = kDefaultTextSize;
        colour = 0;
        return kDefaultTextFace;
    }
    size = text->GetFontSize();
    colour = text->GetFontColor();
    return text->GetFontName();
}

void TTextObjData::DeleteTextRange(std::int32_t start, std::int32_t count) {
    LoadIntoRichEdit();
    platform::RichDocument& edit = TextObjDataF().RichEdit;
    edit.Delete(start, count);
    Text = edit.Text();
    // TakeFromRichEdit updates Text and Rtf but not the owner's property, so that is set here.
    Owner().Text = platform::Utf16ToUtf8(Text);
    TakeFromRichEdit(&edit, true, nullptr);
}

void TTextObjData::SetLineSpacing(std::int32_t pixels, TObj* sender) {
    SetSpacing(LineSpace, pixels, sender);
}

void TTextObjData::SetCharSpacing(std::int32_t pixels, TObj* sender) {
    SetSpacing(CharSpace, pixels, sender);
}

// The reference is to LineSpace or CharSpace itself, and it is stored before measuring so that the
// new box can take the new spacing into account.
void TTextObjData::SetSpacing(std::int32_t& spacing, std::int32_t pixels, TObj* sender) {
    if (pixels == spacing) return;
    spacing = pixels;
    if (AutoSize) {
        const IntRect r = MeasureText(0);
        Owner().FitSizeToRect(r.left, r.top, r.right, r.bottom, sender);
    }
    MarkChanged(sender);
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

void TTextObjData::MarkChanged(TObj* sender) {
    TTextShareServices& share = TextShareServices();
    TObj* applying = share.ApplyingPart();
    // A change that comes from the part being applied by sharing is neither marked nor queued,
    // which keeps it from being sent round again.
    if (applying && sender == applying) return;
    RenderPending = true;
    // A user's change is queued in any case, one from elsewhere only while sharing is active. The
    // picture is already marked by then, whether or not anything is sent.
    if (!IsUserSender(sender) && !share.SharingActive()) return;
    share.QueueObjForSend(Owner());
}

void TTextObjData::FlushRender() {
    if (RenderPending) Render(nullptr);
    // Clearing comes last, so the cache is empty on return even if rendering wrote to it.
    if (TVFile* cache = OpenCacheFile()) cache->Clear();
}

void TTextObjData::DropRenderCache(std::int32_t /*quality*/) { FlushRender(); }

// Adds no names and reports success without a condition; the quality has no influence on text.
bool TTextObjData::FlushForSave(std::int32_t /*quality*/, std::vector<std::string>& /*names*/) {
    FlushRender();
    return true;
}

void TTextObjData::Recompress(std::int32_t quality) { DropRenderCache(quality); }

void TTextObjData::PrepareFilesForCopy() {
    // Save applies pending text and writes the record before the cache is emptied, so the files
    // are current when they are copied.
    Save(nullptr);
    DropRenderCache(100);
}

void TTextObjData::SaveBeforeWrite(bool /*skipFigure*/) { Save(nullptr); }

// The text comes from the RTF, not from the owner's property. It is returned even when no rich
// text service is available; only the drawing is left out.
std::optional<std::string> TTextObjData::RenderPlainText() {
    LoadIntoRichEdit();
    if (platform::CurrentRichText().Available()) Render(nullptr);
    return platform::Utf16ToUtf8(Text);
}

std::string TTextObjData::GetPlainText() const { return platform::Utf16ToUtf8(Text); }

void TTextObjData::SetPlainText(const std::string& text, TObj* sender) {
    // Size 0 keeps the present font sizes.
    SetText(platform::Utf8ToUtf16(text), 0, sender);
}

// The new measures are not used: the fonts stay as they are, and the changed box only needs a new
// picture.
void TTextObjData::Resize(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TObj* sender) {
    MarkChanged(sender);
}

void TTextObjData::RenderIfMarked() {
    if (RenderPending) Render(nullptr);
}

void TTextObjData::ScaleFontsToSize(std::int32_t width, std::int32_t height, TObj* sender) {
    FitFontsToSize(width, height, sender);
}

void TTextObjData::BakeScale(TObj* sender) { Owner().BakeScaleOrRotation(true, sender); }

}  // namespace tallisk
