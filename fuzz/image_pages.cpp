// The page streams of image parts arrive from board files as any byte sequence.  The first two
// bytes give the part's size, the rest holds its two page streams (see SplitTwo), which are then
// read, compared, measured, drawn and recompressed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ImagePartSupport.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static fuzz::ImagePartSetup setup("pages");
    fuzz::TwoStreams pages;
    if (size < 2 || !fuzz::SplitTwo(data + 2, size - 2, pages)) return 0;
    TObj board(nullptr, "B", KindControl, 0);
    auto* part = new TObj(&board, "p", KindImage, 0);
    part->SetSize(data[0] % 16 + 1, data[1] % 16 + 1, nullptr);
    part->InsertPage(1, "", -1);
    {
        TVFile first(board.PFile.get(), part->GetPath() + "!0");
        fuzz::PutFile(first, pages.first);
        TVFile second(board.PFile.get(), part->GetPath() + "!1");
        fuzz::PutFile(second, pages.second);
    }
    auto& image = dynamic_cast<TImageObjData&>(*part->KindData);
    TVFile& stream = image.GetPageFile(1, false);
    image.IsTransparentPage(stream, stream.GetSize());
    image.GetBounds();
    image.GetPixel(3, 3);
    TImg target(20, 20);
    image.Draw(target, target.PlaceRect, TObjMatrix::Identity(), 200);
    image.PagesMatch(0, 1);
    image.Recompress(50);
    image.CompactRepeatedPages(-1);
    part->SetSize(part->Width + 1, part->Height, nullptr);
    return 0;
}
