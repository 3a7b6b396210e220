// GIF files imported into image parts, and the page streams of image parts, arrive as any byte
// sequence.  The first byte chooses: even, the rest is a GIF file loaded into an image part; odd,
// the rest is split into two page streams of a small image part, which are then read, compared,
// measured, drawn and recompressed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ImagePartSupport.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

namespace {

void ReadPages(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    TObj board(nullptr, "B", KindControl, 0);
    if (size < 3) return;
    auto* part = new TObj(&board, "p", KindImage, 0);
    part->SetSize(data[0] % 16 + 1, data[1] % 16 + 1, nullptr);
    part->InsertPage(1, "", -1);
    const std::size_t split = size > 2 ? data[2] % (size - 2) : 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string first = bytes.substr(0, split), second = bytes.substr(std::min(split, bytes.size()));
    for (int n = 0; n < 2; ++n) {
        TVFile page(board.PFile.get(), part->GetPath() + "!" + std::to_string(n));
        page.Clear();
        const std::string& content = n == 0 ? first : second;
        if (!content.empty()) page.Write(content.data(), static_cast<std::int32_t>(content.size()));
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::ImagePartSetup setup("gif");
    if (size < 1) return 0;
    if (data[0] % 2 == 1) {
        ReadPages(data + 1, size - 1);
        return 0;
    }
    tallisk::TObj board(nullptr, "B", tallisk::KindControl, 0);
    auto* part = new tallisk::TObj(&board, "gif", tallisk::KindImage, 0);
    tallisk::TImageObjData::LoadAnimatedGifFromMemory(*part, data + 1, size - 1);
    return 0;
}
