#pragma once
#include <cstdint>

#include "imaging/Image.h"
#include "imaging/Rect.h"
#include "platform/Bitmap.h"

namespace tallisk {

// An affine map from a destination pixel (X, Y), in the destination's place coordinates, to a
// source position in the source's place coordinates:
//   source x = m0 X + m1 Y + m2,  source y = m3 X + m4 Y + m5.
// Part transforms hand their inverse rows over in this form.
struct TDrawMatrix {
    double m0 = 1;
    double m1 = 0;
    double m2 = 0;
    double m3 = 0;
    double m4 = 1;
    double m5 = 0;
};

// A platform surface that takes 32-bit bitmaps: a window, a printer page.
class TCanvas {
public:
    virtual ~TCanvas() = default;
    // Copies the first `rows` rows of the bitmap with its top-left pixel at (left, top).
    virtual void DrawBitmap(std::int32_t left, std::int32_t top, const platform::Bitmap& bitmap,
                            std::int32_t rows) = 0;
};

// Rectangles up to this many pixels go to the canvas in one bitmap; larger ones in bands of
// kStretchBandRows rows, so the scratch bitmap stays small.
inline constexpr std::int64_t kStretchOneBitmapPixels = 16384;
inline constexpr std::int32_t kStretchBandRows = 16;

// A rectangle of a picture's buffer that a transformed draw takes as a picture of its own: placed
// at `Place` (its size), with transparent surroundings, read in place without a copy.
struct TPixelWindow {
    const std::uint32_t* Pixels = nullptr;  // the window's top-left pixel
    std::int64_t Stride = 0;                // pixels from one row of the buffer to the next
    IntRect Place;
};

void StretchImageToCanvas(const TImg& image, TCanvas& canvas, const IntRect& rect);
void DrawImageTransformed(const TImg& image, TImg& dest, const IntRect& rect, const TDrawMatrix& matrix,
                          std::int32_t opacity, double x, double y);
// TImg::DrawTransformed of a window, as if it were an image of its own.
void DrawWindowTransformed(const TPixelWindow& window, TImg& dest, const IntRect& rect,
                           const TDrawMatrix& matrix, std::int32_t opacity, double x, double y);

}  // namespace tallisk
