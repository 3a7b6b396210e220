/*
 * Gives a part a drawable picture and a second picture of equal size whose alpha decides what a
 * grab does, and turns a pointer drag into a new position, angle and scale. Both pictures live in
 * the part's container and go through one helper, which decodes a stored picture when it is read
 * and writes it back raw, so that later reads can fetch a small rectangle. Reading can therefore
 * rewrite a file. Resizing, saving and recompressing handle the pair together, because the grab
 * picture is addressed with the part's own size.
 */
#include "kinds/ToolObjData.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/NumberText.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

std::unique_ptr<TKindData> MakeToolData(TObj& owner) { return std::make_unique<TToolObjData>(owner); }

// The frame of the rectangles given to Read, with the origin at the top-left corner. Refit takes
// its box in the centred frame instead, so the two must not be mixed.
IntRect TopLeftBox(const TObj& part) { return {0, 0, part.Width, part.Height}; }

// The number a text holds at `at`: an optional sign and decimal digits; none without digits.
std::optional<std::int64_t> LeadingInteger(const std::string& text, std::size_t at) {
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    std::int64_t value = 0;
    bool any = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // The cap is applied at each digit, so the next multiplication by ten still fits in 64
        // bits however long the digit run is.
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), 1LL << 40);
        any = true;
    }
    if (!any) return std::nullopt;
    return negative ? -value : value;
}

bool Finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

}  // namespace

void RegisterToolKind() { RegisterKindData(KindTool, &MakeToolData); }

// ---- pictures of a part's size ----------------------------------------------------------------

TPartPicture::TPartPicture(TObj& owner, const char* suffix) : owner_(owner), suffix_(suffix) { Reopen(); }

TPartPicture::~TPartPicture() = default;

// Without a root or a container the part is left with no stream, a state the drawing, refitting
// and export methods test for before they touch the file.
void TPartPicture::Reopen() {
    stream_.reset();
    TPFile* container = owner_.Root ? owner_.Root->PFile.get() : nullptr;
    if (container) stream_ = std::make_unique<TVFile>(container, KindFileName(owner_, suffix_));
}

bool TPartPicture::IsStored() {
    return stream_ && !IsRawPictureSize(stream_->GetSize(), owner_.Width, owner_.Height);
}

// The file is raw by the time the partial read runs: a stored picture is decoded whole and written
// back first, so the cost of decoding is paid once. Without a stream the caller gets an image for
// the place with nothing loaded into it.
std::unique_ptr<TImg> TPartPicture::Read(const IntRect& place, const IntRect& full) {
    if (!stream_) return std::make_unique<TImg>(place);
    if (IsStored()) {
        TImg decoded(full);
        decoded.LoadStored(*stream_);
        if (decoded.HasBuffer()) WriteRaw(decoded);
    }
    auto image = std::make_unique<TImg>(*stream_, full, place);
    // The image goes to the caller and may outlive the stream, which Reopen and WriteExportCopy
    // replace.
    image->SourceFile = nullptr;
    return image;
}

void TPartPicture::WriteRaw(TImg& image) {
    if (!stream_ || !image.HasBuffer()) return;
    // Makes the held rectangle count as the whole picture before the pixels are written. The
    // caller's image is changed by this.
    image.FullRect = image.PlaceRect;
    image.WritePixels(*stream_, false);
}

// Works in two passes to read as few pixels as possible. The target's corners are mapped back into
// the part to find the source rectangle, then that rectangle's corners are mapped forward to find
// the destination, which is cut to the clip.
void TPartPicture::Draw(TImg& target, const IntRect& clip, const TObjMatrix& transform,
                        std::int32_t opacity) {
    const IntRect r = Intersect(clip, target.PlaceRect);
    const std::int32_t w = owner_.Width, h = owner_.Height;
    if (opacity <= 0 || r.IsEmpty() || !target.HasBuffer() || w <= 0 || h <= 0 || !stream_) return;
    const IntRect& p = target.PlaceRect;
    const double cx[4] = {double(p.left), double(p.right), double(p.left), double(p.right)};
    const double cy[4] = {double(p.top), double(p.top), double(p.bottom), double(p.bottom)};
    double xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = transform.InverseX(cx[i], cy[i]);
        ys[i] = transform.InverseY(cx[i], cy[i]);
    }
    // NaN would spoil the minimum and maximum below, and infinities have no integer rectangle, so
    // such a transform draws nothing.
    if (!Finite(xs, 4) || !Finite(ys, 4)) return;
    // Adding half the size moves from the centred frame to the top-left one, and the margins leave
    // room for neighbouring pixels. With no turn or scaling, a part 100 wide and a target from -10
    // to 10 give 40 to 60, widened to 39 to 62.
    const IntRect source =
        Intersect(IntRect{TruncToInt32(std::floor(*std::min_element(xs, xs + 4) + w * 0.5) - 1),
                          TruncToInt32(std::floor(*std::min_element(ys, ys + 4) + h * 0.5) - 1),
                          TruncToInt32(std::ceil(*std::max_element(xs, xs + 4) + w * 0.5) + 2),
                          TruncToInt32(std::ceil(*std::max_element(ys, ys + 4) + h * 0.5) + 2)},
                  TopLeftBox(owner_));
    if (source.IsEmpty()) return;
    const double lx[4] = {double(source.left - w / 2), double(source.right - w / 2),
                          double(source.left - w / 2), double(source.right - w / 2)};
    const double ly[4] = {double(source.top - h / 2), double(source.top - h / 2),
                          double(source.bottom - h / 2), double(source.bottom - h / 2)};
    for (int i = 0; i < 4; ++i) {
        xs[i] = transform.ForwardX(lx[i], ly[i]);
        ys[i] = transform.ForwardY(lx[i], ly[i]);
    }
    if (!Finite(xs, 4) || !Finite(ys, 4)) return;
    const IntRect dest = Intersect(IntRect{TruncToInt32(std::floor(*std::min_element(xs, xs + 4)) - 1),
                                           TruncToInt32(std::floor(*std::min_element(ys, ys + 4)) - 1),
                                           TruncToInt32(std::ceil(*std::max_element(xs, xs + 4)) + 1),
                                           TruncToInt32(std::ceil(*std::max_element(ys, ys + 4)) + 1)},
                                   r);
    if (dest.IsEmpty()) return;
    const std::unique_ptr<TImg> picture = Read(source, TopLeftBox(owner_));
    picture->DrawTransformed(target, dest, transform.Inverse(), opacity, w * 0.5, h * 0.5);
}

// Has to run while the part still has its old size, because the present rectangle is worked out
// from it. Afterwards the file has the size of the new box, and IsStored judges it rightly only
// once the part's size matches.
void TPartPicture::Refit(const IntRect& box) {
    if (!stream_) return;
    const IntRect current = CentredRect(owner_.Width, owner_.Height);
    // Called for its side effect: a stored picture becomes raw in the file, which the raw read on
    // the next line relies on. The returned image is dropped.
    Read(TopLeftBox(owner_), TopLeftBox(owner_));
    TImg image(*stream_, current, box);
    image.SourceFile = nullptr;
    WriteRaw(image);
}

bool TPartPicture::NeedsExportCopy() { return stream_ && !IsStored(); }

bool TPartPicture::WriteExportCopy(std::int32_t quality, std::vector<std::string>& names) {
    if (!NeedsExportCopy()) return true;
    // Container and name are fetched first because the last callback destroys the stream, and the
    // new stream is opened with both.
    TPFile* container = stream_->Container();
    const std::string name = stream_->Name();
    const bool replaced = ReplaceWithExportCopy(
        *container, name, [&] { return Read(TopLeftBox(owner_), TopLeftBox(owner_)); }, quality, names,
        [&] { stream_.reset(); });
    if (replaced) stream_ = std::make_unique<TVFile>(container, name);
    return replaced;
}

bool TPartPicture::Recompress(std::int32_t quality) {
    if (!stream_ || IsStored()) return false;
    // The pixels must be in memory before Clear empties the file they come from.
    const std::unique_ptr<TImg> picture = Read(TopLeftBox(owner_), TopLeftBox(owner_));
    stream_->Clear();
    picture->SaveStored(*stream_, quality);
    return true;
}

// ---- tool parts ---------------------------------------------------------------------------------

TToolObjData::TToolObjData(TObj& owner) : TKindData(owner), Picture(owner, "0"), HandleMap(owner, "1") {}

TToolObjData::~TToolObjData() = default;

void TToolObjData::Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
                        double /*viewScaleX*/, double /*viewScaleY*/, TObj* /*reference*/) {
    Picture.Draw(image, clip, transform, alpha);
}

void TToolObjData::Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                          TObj* /*sender*/) {
    const IntRect box{left, top, right, bottom};
    // An unchanged box would only rewrite both files with the same pixels.
    if (box == CentredRect(Owner().Width, Owner().Height)) return;
    Picture.Refit(box);
    HandleMap.Refit(box);
}

void TToolObjData::ReopenFiles() {
    Picture.Reopen();
    HandleMap.Reopen();
}

bool TToolObjData::FlushForSave(std::int32_t quality, std::vector<std::string>& names) {
    // The handle map follows the picture: it is copied only when the picture is.
    if (!Picture.NeedsExportCopy()) return true;
    // The map is tried only after the picture's copy succeeded, and failure of either makes the
    // result false.
    return Picture.WriteExportCopy(quality, names) && HandleMap.WriteExportCopy(quality, names);
}

void TToolObjData::Recompress(std::int32_t quality) {
    // The picture decides for both: when it is stored already, the map is left as it is.
    if (Picture.Recompress(quality)) HandleMap.Recompress(quality);
}

std::int32_t TToolObjData::HitZone(std::int32_t x, std::int32_t y) {
    const TObj& part = Owner();
    // Shifts the centred point to the top-left frame in 64 bits, so extreme coordinates cannot
    // overflow. In a part 100 wide, x = -50 becomes column 0, while x = 50 becomes 100 and is
    // outside.
    const std::int64_t px = std::int64_t{x} + part.Width / 2;
    const std::int64_t py = std::int64_t{y} + part.Height / 2;
    if (px < 0 || py < 0 || px >= part.Width || py >= part.Height) return 0;
    const auto ix = static_cast<std::int32_t>(px), iy = static_cast<std::int32_t>(py);
    // Reads a single pixel, though the first read of a stored map decodes all of it and rewrites
    // its file.
    const std::unique_ptr<TImg> pixel = HandleMap.Read(IntRect{ix, iy, ix + 1, iy + 1}, TopLeftBox(part));
    if (!pixel->HasBuffer()) return 0;
    // The top byte is the alpha. Values from 1 to 0xFC fall to the default and mean a plain move.
    switch (pixel->Row(0)[0] >> 24) {
        case 0:
            return 0;
        case 0xFF:
            return 2;
        case 0xFE:
            return 3;
        case 0xFD:
            return 4;
        default:
            return 1;
    }
}

// These are the codes DragByContact tests for. It ignores the 0 given for unknown zones.
std::int32_t TToolObjData::HitCodeForZone(std::int32_t zone) {
    switch (zone) {
        case 1:
            return 1;
        case 2:
            return 6;
        case 3:
            return 8;
        case 4:
            return 3;
        default:
            return 0;
    }
}

// For "=30,20" in a part of 100 by 80 the pivot is x = 30 - 50 = -20 and y = 40 - 20 = 20. A
// coordinate without digits stays 0, the centre, so "=,20" sets y alone.
void TToolObjData::GetPivot(double& x, double& y) const {
    const TObj& part = Owner();
    x = y = 0;
    const std::size_t equals = part.Text.find('=');
    if (equals == std::string::npos) return;
    if (const auto px = LeadingInteger(part.Text, equals + 1)) x = static_cast<double>(*px - part.Width / 2);
    const std::size_t comma = part.Text.find(',', equals + 1);
    if (comma == std::string::npos) return;
    if (const auto py = LeadingInteger(part.Text, comma + 1)) y = static_cast<double>(part.Height / 2 - *py);
}

void TToolObjData::DragByContact(const TToolContact& contact) {
    TObj& part = Owner();
    const auto& m = contact.ParentTransform.m;
    const auto map = [&](double x, double y, double& ox, double& oy) {
        ox = m[0] * x + m[1] * y + m[2];
        oy = m[3] * x + m[4] * y + m[5];
    };
    const double oldX = part.X, oldY = part.Y;
    if (contact.HitCode == 1) {
        // A difference of two points needs just the linear part of the matrix, so m[2] and m[5]
        // drop out. The result's y is negated for the part: with an identity matrix, StartY 5 and
        // a drag of 2 down give Y = -7.
        const double dx = contact.LastX - contact.PressX, dy = contact.LastY - contact.PressY;
        const double nx = contact.StartX + m[0] * dx + m[1] * dy;
        const double ny = -(contact.StartY + m[3] * dx + m[4] * dy);
        if (nx == part.X && ny == part.Y) return;
        part.X = nx;
        part.Y = ny;
        // Both fields hold their new values before either setter runs, so the old ones have to be
        // handed over separately.
        part.SetXFrom(nullptr, &oldX);
        part.SetYFrom(nullptr, &oldY);
        return;
    }
    if (contact.HitCode != 6 && contact.HitCode != 8 && contact.HitCode != 3) return;
    const double sx = contact.PressScaleX, sy = contact.PressScaleY, theta = contact.PressAngle;
    if (sx == 0 || sy == 0) return;
    double px = 0, py = 0;
    GetPivot(px, py);
    const double c = std::cos(theta), s = std::sin(theta);
    double p0x = 0, p0y = 0;
    map(contact.PressX, -contact.PressY, p0x, p0y);
    const double ax = p0x - contact.StartX, ay = p0y + contact.StartY;
    // Undoes the press angle and scale to get the grabbed point in the part's own coordinates,
    // which is why a zero scale was turned away above.
    const double gx = (ax * c + ay * s) / sx, gy = (-ax * s + ay * c) / sy;
    // The pivot's place in the parent at the press. It is the fixed point of the whole drag.
    const double qx = contact.StartX + px * sx * c - py * sy * s;
    const double qy = px * sx * s + py * sy * c - contact.StartY;
    double tx = 0, ty = 0;
    map(contact.LastX, -contact.LastY, tx, ty);
    const double dx = tx - qx, dy = ty - qy;
    const double distance = std::hypot(dx, dy);
    const double e = distance > 0.01 ? std::atan2(-dy, dx) : 0;
    // From the pivot to the grabbed point, as D runs from the pivot to the pointer: at the press
    // both point the same way and the part keeps its angle.
    const double hx = gx - px, hy = gy - py;
    const double grip = std::hypot(hx, hy);
    double k = part.GetScaleX();
    double j = part.Angle;
    // A grab almost on the pivot has no usable direction or length, so angle and scale stay as
    // they are. Otherwise, with the grip at (10, 0) and the pointer at (0, 20) from the pivot, the
    // angle becomes a quarter turn and the scale 20 / 10 = 2.
    if (grip > 0.01) {
        j = std::atan2(-hy, hx) - e;
        k = distance / grip;
    }
    // Code 6 gives up the new scale and code 8 the new angle, while code 3 keeps both.
    if (contact.HitCode == 6) k = part.GetScaleX();
    if (contact.HitCode == 8) j = part.Angle;
    const double oldScaleX = part.ScaleX, oldScaleY = part.ScaleY, oldAngle = part.Angle;
    // Moves the part so that the pivot lands on its old place again under the new angle and scale.
    // With the pivot at (20, 0), scale 1 and a quarter turn, Y becomes qy - 20.
    part.X = qx - (px * k * std::cos(j) - py * k * std::sin(j));
    part.Y = qy - (px * k * std::sin(j) + py * k * std::cos(j));
    part.ScaleX = part.ScaleY = k;
    part.Angle = j;
    part.SetXFrom(nullptr, &oldX);
    part.SetYFrom(nullptr, &oldY);
    part.SetScaleXFrom(nullptr, &oldScaleX);
    part.SetScaleYFrom(nullptr, &oldScaleY);
    part.SetAngleFrom(nullptr, &oldAngle);
}

}  // namespace tallisk
