/*
 * Exports board pages as still pictures and supplies the pixel and header helpers that the GIF
 * writer shares. ExportStills renders a page into one reused frame, encodes it, writes it, and
 * then may render the page again for a mask file. The GIF helpers depend on each other:
 * DitherAlpha clears alpha, SameFrame decides whether a picture counts as new, and GifFrameRect
 * finds the part to store. The size helpers turn list entries into pixel sizes, and
 * TImageExportChoices keeps the choices in the root's container header.
 */
#include "media/SaveImageCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/MsgBox.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "media/ExportBoard.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

// Null when the root has no container; Read then returns defaults and Write does nothing.
TPFileHeader* HeaderOf(TObj& board) {
    TObj* root = board.Root ? board.Root : &board;
    return root->PFile ? &root->PFile->Header : nullptr;
}

// Low byte first, as both BMP and GIF store their numbers.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Channel 0 is blue, 1 green, 2 red and 3 alpha.
std::uint8_t Channel(std::uint32_t pixel, int n) { return static_cast<std::uint8_t>(pixel >> (8 * n)); }

// The pixel pair differs where a picture shows: either alpha 8 or more and some channel 4 apart.
bool Differs(std::uint32_t a, std::uint32_t b) {
    // Two nearly invisible pixels count as equal whatever their colours. Otherwise the limit holds
    // per channel: red 0x10 against 0x13 is the same, against 0x14 it differs.
    if (Channel(a, 3) < 8 && Channel(b, 3) < 8) return false;
    for (int n = 0; n < 4; ++n)
        if (std::abs(int{Channel(a, n)} - int{Channel(b, n)}) >= 4) return true;
    return false;
}

const char* StillExtension(TStillFormat format, bool jpegLong) {
    switch (format) {
        case TStillFormat::Bmp:
            return ".bmp";
        case TStillFormat::Icon:
            return ".ico";
        case TStillFormat::Jpeg:
            return jpegLong ? ".jpeg" : ".jpg";
        case TStillFormat::Gif:
            return ".gif";
        case TStillFormat::Png:
            break;
    }
    return ".png";
}

// The frame's colours as a BMP or JPEG file.
bool WritePicture(const TImg& image, TStillFormat format, std::int32_t quality, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (format == TStillFormat::Jpeg) {
        if (!EncodeJpeg(image, quality, bytes)) return false;
    } else {
        bytes = EncodeBmp24(image);
    }
    return WriteFileBytes(path, bytes);
}

// The stored icon of the document back in its header after an icon export.
void RestoreDocumentIcon(TObj& board) {
    TObj* root = board.Root ? board.Root : &board;
    // The icon export puts the exported page into the container's own icon to get the file's
    // bytes, so the document's icon has to be drawn anew and stored over it.
    if (!root->PFile) return;
    TImg icon(32, 32);
    icon.Fill(OpaqueBackgroundOf(*root));
    root->RenderIcon(icon, false);
    std::uint8_t encoded[kIcon256Bytes];
    if (icon.EncodeIcon256(encoded)) root->PFile->SetIcon(encoded);
}

}  // namespace

TImageExportChoices TImageExportChoices::Read(TObj& board) {
    TImageExportChoices c;
    if (const TPFileHeader* h = HeaderOf(board)) {
        c.Options = h->U32(OptionsOffset);
        c.Width = h->I32(WidthOffset);
        c.Height = h->I32(HeightOffset);
        c.BoardWidth = h->I32(BoardWidthOffset);
        c.BoardHeight = h->I32(BoardHeightOffset);
    }
    return c;
}

// Changes the header in memory; nothing is saved to disk here.
void TImageExportChoices::Write(TObj& board) const {
    TPFileHeader* h = HeaderOf(board);
    if (!h) return;
    h->SetU32(OptionsOffset, Options);
    h->SetI32(WidthOffset, Width);
    h->SetI32(HeightOffset, Height);
    h->SetI32(BoardWidthOffset, BoardWidth);
    h->SetI32(BoardHeightOffset, BoardHeight);
}

// Entries 0 to 2 are relative sizes that SizeOfEntry recognises by index, so their order is fixed.
// The others keep their height and take the board's aspect: for 1920x1080, r is 4/3 and the list
// goes on with 213x120, 427x240, 853x480 and 1067x600.
std::vector<std::string> ExportSizeEntries(std::int32_t boardWidth, std::int32_t boardHeight) {
    std::vector<std::string> entries = {"今のｻｲｽﾞ", "２倍ｻｲｽﾞ", "1/2ｻｲｽﾞ"};
    // The board's aspect relative to 4:3.
    const double r = boardHeight > 0 ? (boardWidth * 0.0015625) / (boardHeight * 0.0020833333333333333) : 1.0;
    for (const auto& [w, h] : {std::pair{160, 120}, {320, 240}, {640, 480}, {800, 600}})
        entries.push_back(std::to_string(static_cast<std::int64_t>(std::trunc(r * w + 0.5))) + "x" +
                          std::to_string(h));
    return entries;
}

// Entry 0 goes back to the board's size, while 1 and 2 work on the current field values, so
// picking "double" twice turns 640 into 1280 and then 2560. Later entries are read from their
// text.
void SizeOfEntry(std::int32_t index, const std::string& entry, std::int32_t fieldWidth,
                 std::int32_t fieldHeight, std::int32_t boardWidth, std::int32_t boardHeight,
                 std::int32_t& width, std::int32_t& height) {
    switch (index) {
        case 0:
            width = boardWidth;
            height = boardHeight;
            break;
        // Doubled in 64 bits and capped, since twice a large field value would overflow 32 bits.
        case 1:
            width =
                static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{fieldWidth} * 2, INT32_MAX));
            height =
                static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{fieldHeight} * 2, INT32_MAX));
            break;
        case 2:
            width = fieldWidth / 2;
            height = fieldHeight / 2;
            break;
        default: {
            const std::size_t x = entry.find('x');
            width = LeadingNumber(entry.substr(0, x));
            // Without an "x" the height is 0 and the lower limit below makes it 1.
            height = x == std::string::npos ? 0 : LeadingNumber(entry.substr(x + 1));
        }
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
}

void MovieSize(std::int32_t boardWidth, std::int32_t boardHeight, bool limit480, std::int32_t& width,
               std::int32_t& height) {
    width = boardWidth;
    height = boardHeight;
    if (limit480 && height > 480) {
        // The width is scaled before the height is overwritten: 1280x720 becomes 853x480.
        width = static_cast<std::int32_t>(std::int64_t{width} * 480 / height);
        height = 480;
    }
}

// Strips a page number so that a repeated export does not stack them: "shot_012" gives "shot", not
// a later "shot_012_000". Digits without an underscore before them stay, as in "shot12", and a
// bare trailing underscore is dropped too.
std::string PageSeriesBase(const std::string& stripped) {
    std::size_t end = stripped.size();
    while (end > 0 && stripped[end - 1] >= '0' && stripped[end - 1] <= '9') --end;
    if (end > 0 && stripped[end - 1] == '_') return stripped.substr(0, end - 1);
    return stripped;
}

// Three digits are a minimum: page 7 gives "_007", page 1234 gives "_1234".
std::string PageFileName(const std::string& base, std::int32_t page) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", page);
    return base + "_" + digits;
}

// Builds an uncompressed 24-bit BMP: a 14-byte file header, a 40-byte info header, then the pixels
// without their alpha. Negative sizes count as 0 and leave just the 54 header bytes.
std::vector<std::uint8_t> EncodeBmp24(const TImg& image) {
    const std::uint32_t w = static_cast<std::uint32_t>(std::max(image.Width, 0));
    const std::uint32_t h = static_cast<std::uint32_t>(std::max(image.Height, 0));
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as 16.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    const std::uint32_t pixels = stride * h;
    std::vector<std::uint8_t> out;
    out.reserve(54 + pixels);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, 54 + pixels);
    PutU32(out, 0);
    PutU32(out, 54);
    PutU32(out, 40);
    PutU32(out, w);
    PutU32(out, h);
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);
    PutU32(out, pixels);
    PutU32(out, 2835);  // 72 dots per inch
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    // A positive height in the header means that the bottom row comes first. The decrement inside
    // the test lets the unsigned counter stop after row 0.
    for (std::uint32_t y = h; y-- > 0;) {
        const std::uint32_t* row = image.Row(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            out.push_back(Channel(row[x], 0));
            out.push_back(Channel(row[x], 1));
            out.push_back(Channel(row[x], 2));
        }
        for (std::uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its result also
    // reports data that failed to flush.
    return std::fclose(file) == 0 && written;
}

// GIF pixels are either shown or clear, so partial alpha becomes a pattern of cleared pixels.
// Cleared pixels keep their colour bits and lose their alpha; the others stay as they are. With an
// even width the pattern repeats in 2 x 2 blocks, of which alpha 15 to 63 keeps one pixel, 64 to
// 127 two and 128 to 192 three.
void DitherAlpha(TImg& image) {
    const std::int64_t count = std::int64_t{image.Width} * image.Height;
    std::uint32_t* pixels = image.Row(0);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t a = pixels[i] >> 24;
        if (a > 192) continue;
        // Reads the image as one block without gaps between rows; i is the index in that block.
        const std::int64_t y = i / image.Width;
        const bool yOdd = y & 1, iOdd = i & 1;
        bool clear;
        if (a < 15)
            clear = true;
        else if (a < 64)
            clear = yOdd || iOdd;
        else if (a < 128)
            clear = yOdd != iOdd;
        else
            clear = yOdd && iOdd;
        if (clear) pixels[i] &= 0x00FFFFFFu;
    }
}

// Returns what precedes the first frame: signature, canvas size, global colour table and, for a
// looping animation, the loop block. `palette768` must hold at least `colours` entries of three
// bytes.
std::vector<std::uint8_t> GifHeader(std::int32_t width, std::int32_t height, const std::uint8_t* palette768,
                                    std::int32_t colours, std::int32_t frames, std::int32_t loopCount) {
    std::uint8_t packed = 0x80;
    std::int32_t entries = 2;
    // The table size has to be a power of two, and the low three bits of the code hold its
    // exponent less one. The first match wins, so the limits must run downwards: 100 colours are
    // above 64 and give 0x86 with 128 entries.
    for (const auto& [above, code, size] : {std::tuple{128, 0x87, 256},
                                            {64, 0x86, 128},
                                            {32, 0x85, 64},
                                            {16, 0x84, 32},
                                            {8, 0x83, 16},
                                            {4, 0x82, 8},
                                            {2, 0x81, 4}})
        if (colours > above) {
            packed = static_cast<std::uint8_t>(code);
            entries = size;
            break;
        }
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutU16(out, static_cast<std::uint32_t>(width));
    PutU16(out, static_cast<std::uint32_t>(height));
    out.push_back(packed);
    out.push_back(0);
    out.push_back(0);
    // Unused entries are filled with black, because a decoder reads the full table size announced
    // above.
    for (std::int32_t i = 0; i < entries * 3; ++i) out.push_back(i < colours * 3 ? palette768[i] : 0);
    // A count of 1 needs no block, as a GIF without one plays once.
    if (frames >= 2 && (loopCount == 0 || loopCount >= 2)) {
        const char* app = "NETSCAPE2.0";
        out.insert(out.end(), {0x21, 0xFF, 0x0B});
        out.insert(out.end(), app, app + 11);
        out.insert(out.end(), {0x03, 0x01});
        // The block counts repeats after the first showing, with 0 for endless: 3 showings are
        // stored as 2.
        PutU16(out, static_cast<std::uint32_t>(loopCount == 0 ? 0 : loopCount - 1));
        out.push_back(0);
    }
    return out;
}

// Both images must have the same size, since `now` sets the number of pixels read from either.
// Small differences are ignored, which keeps faint noise from producing new frames.
bool SameFrame(const TImg& now, const TImg& before) {
    const std::int64_t count = std::int64_t{now.Width} * now.Height;
    const std::uint32_t* a = now.Row(0);
    const std::uint32_t* b = before.Row(0);
    for (std::int64_t i = 0; i < count; ++i)
        if (a[i] != b[i] && Differs(a[i], b[i])) return false;
    return true;
}

// The smallest rectangle holding the pixels that count, with right and bottom exclusive: pixels
// (3, 4) and (10, 6) give {3, 4, 11, 7}.
IntRect GifFrameRect(const TImg& now, const TImg& before, bool transparent) {
    std::int32_t left = now.Width, top = now.Height, right = 0, bottom = 0;
    for (std::int32_t y = 0; y < now.Height; ++y) {
        const std::uint32_t* a = now.Row(y);
        const std::uint32_t* b = before.Row(y);
        for (std::int32_t x = 0; x < now.Width; ++x) {
            // With transparency the earlier frame is wiped before this one shows, so each visible
            // pixel counts, changed or not, and `before` has no say.
            const bool shows = transparent ? (a[x] >> 24) != 0 : Differs(a[x], b[x]);
            if (!shows) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    // Nothing to show still yields one pixel, so that the frame has a size and its delay can be
    // stored.
    if (right <= left || bottom <= top) return {0, 0, 1, 1};
    return {left, top, right, bottom};
}

// Writes one file per page, or just the current page when PerPage is off or the format is Icon or
// Gif. A cancel or a failed icon ends the loop; after any other failed write `error` is set and
// the next page is tried. Files already written stay.
void ExportStills(TObj& board, const TStillRequest& request, bool& error) {
    const bool icon = request.Format == TStillFormat::Icon;
    const bool perPage = request.PerPage && !icon && request.Format != TStillFormat::Gif;
    const bool masks =
        request.Masks && (request.Format == TStillFormat::Bmp || request.Format == TStillFormat::Jpeg ||
                          request.Format == TStillFormat::Png);
    std::int32_t width = request.Width, height = request.Height;
    // One missing dimension discards both, so the board's own proportions are used.
    if (width < 1 || height < 1) {
        width = board.Width;
        height = board.Height;
    }
    const std::int32_t first = perPage ? 0 : static_cast<std::int32_t>(std::trunc(board.PagePos));
    const std::int32_t end = perPage ? board.PageCount() : first + 1;
    const std::int32_t span = std::max(end - first, 1);
    const double sx = board.Width > 0 ? static_cast<double>(width) / board.Width : 1.0;
    const double sy = board.Height > 0 ? static_cast<double>(height) / board.Height : 1.0;
    const std::uint32_t background = OpaqueBackgroundOf(board);
    // A transparent PNG is drawn on a clear frame; the other formats get the opaque background.
    const bool clearFill = request.Format == TStillFormat::Png && request.PngTransparent;
    const std::string extension = StillExtension(request.Format, request.JpegLong);
    const std::string maskExtension = request.Format == TStillFormat::Jpeg ? extension : ".bmp";
    std::unique_ptr<TImg> frame =
        icon ? std::make_unique<TImg>(32, 32) : std::make_unique<TImg>(width, height);
    if (!frame->HasBuffer()) {
        ShowErrorBox("ﾌｧｲﾙ保存ｴﾗｰが発生しました。 " + request.Path);
        error = true;
        return;
    }
    // The page number is taken off once here, and PageFileName then adds the number of each page.
    const std::string base = perPage ? PageSeriesBase(request.Path) : request.Path;
    auto render = [&](std::int32_t page, std::uint32_t fill) {
        frame->Fill(fill);
        if (icon) {
            board.RenderPageToImage(*frame, page);
            return;
        }
        // This moves the board itself to the page, not just the view of it.
        board.SetPagePos(page);
        RenderExportFrame(board, *frame, sx, sy, false);
    };
    for (std::int32_t page = first; page < end; ++page) {
        const std::int32_t k = page - first + 1;
        // Pages fill the first 80 percent: with three pages the steps are 26, 53 and 80.
        if (UpdateProgress("ﾌｧｲﾙ保存中 (" + std::to_string(k) + "/" + std::to_string(span) + ")",
                           k * 80 / span)) {
            error = true;
            break;
        }
        const std::string name = perPage ? PageFileName(base, page) : request.Path;
        render(page, clearFill ? 0u : background);
        bool written;
        if (icon) {
            std::uint8_t encoded[kIcon256Bytes];
            TObj* root = board.Root ? board.Root : &board;
            written = frame->EncodeIcon256(encoded) && root->PFile;
            if (written) {
                // The icon file's bytes are taken from the header, so the encoded picture goes in
                // first; RestoreDocumentIcon undoes this after the loop.
                root->PFile->SetIcon(encoded);
                const std::uint8_t* bytes = root->PFile->Header.IconImage();
                written = WriteFileBytes(
                    name + extension, std::vector<std::uint8_t>(bytes, bytes + TPFileHeader::IconImageSize));
            }
            if (!written) {
                ShowErrorBox("保存できません。 " + name + extension);
                error = true;
                break;
            }
        } else if (request.Format == TStillFormat::Png) {
            written = frame->SavePngFile(name + extension, request.PngTransparent);
        } else {
            written = WritePicture(*frame, request.Format, request.JpegQuality, name + extension);
        }
        if (written && masks) {
            // The first rendering may have an opaque background that hides the board's alpha, so
            // the page is drawn again on a clear one. Alpha then becomes an opaque grey: 128 gives
            // 0xFF808080.
            render(page, 0u);
            for (std::int32_t y = 0; y < frame->Height; ++y) {
                std::uint32_t* row = frame->Row(y);
                for (std::int32_t x = 0; x < frame->Width; ++x)
                    row[x] = (row[x] >> 24) * 0x010101u | 0xFF000000u;
            }
            // The mask's result replaces that of the picture, so the check below reports a failure
            // of either. The mask of a PNG is a BMP.
            written = WritePicture(
                *frame, request.Format == TStillFormat::Jpeg ? TStillFormat::Jpeg : TStillFormat::Bmp,
                request.JpegQuality, name + "_M" + maskExtension);
        } else if (!masks) {
            // A stale mask beside the new picture would be read with it.
            platform::RemoveFile(name + "_M" + (icon ? std::string(".ico") : maskExtension));
        }
        if (!written) {
            ShowErrorBox("ﾌｧｲﾙ保存ｴﾗｰが発生しました。 " + request.Path +
                         "\r\rﾌｧｲﾙが書き込み禁止の場合は別名保存で保存下さい。");
            error = true;
        }
    }
    // Also reached after a cancel or an error, when the header may already hold the exported icon.
    if (icon) RestoreDocumentIcon(board);
}

// Values below zero become 0, which GifHeader stores as an endless loop.
std::int32_t LoopCountOf(const std::string& entry) { return std::max(LeadingNumber(entry), 0); }

}  // namespace tallisk
