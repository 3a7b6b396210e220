// A text part's record ("!0") and its stored picture ("!1") come from board files as any byte
// sequence: the first byte gives the part's size, the rest holds the two streams (see SplitTwo).
// The part is made from them, drawn (which decodes the picture), measured, saved and reloaded,
// without fonts.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

namespace {

struct Setup {
    Setup() { tallisk::RegisterTextKind(); }
    tallisk::fuzz::FuzzBlockCache files{"text"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static Setup setup;
    fuzz::TwoStreams streams;
    if (size < 1 || !fuzz::SplitTwo(data + 1, size - 1, streams)) return 0;
    TObj root(nullptr, "R", KindControl, 0);
    if (!root.PFile) return 0;
    auto* part = new TObj(&root, "t", KindText, 0);
    part->Width = data[0] % 40 + 1;
    part->Height = data[0] / 40 + 1;
    {
        TVFile record(root.PFile.get(), "R/t!0");
        fuzz::PutFile(record, streams.first);
        TVFile picture(root.PFile.get(), "R/t!1");
        fuzz::PutFile(picture, streams.second);
    }
    part->CreateKindData();
    auto* text = dynamic_cast<TTextObjData*>(part->KindData.get());
    if (!text) return 0;
    TImg view(48, 16);
    text->Draw(view, TObjMatrix::Identity(), 255);
    text->Draw(view, TObjMatrix{{0.5, 0.2, 1, -0.2, 0.5, 2, 2, -0.8, 0, 0.8, 2, 0}}, 200);
    text->GetOuterRect();
    text->MeasureText(0);
    text->Save(nullptr);
    text->Reload();
    return 0;
}
