// A text part's record ("!0") and its stored picture ("!1") come from board files as any byte
// sequence: the first input byte splits the rest between the two streams; the part is made from
// them, drawn (which decodes the picture), measured, saved and reloaded, without fonts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "platform/headless/Headless.h"

namespace {

struct Setup {
    Setup() { tallisk::RegisterTextKind(); }
    tallisk::fuzz::FuzzBlockCache files{"text"};
};

void Put(tallisk::TPFile* container, const std::string& name, const std::uint8_t* data, std::size_t size) {
    tallisk::TVFile file(container, name);
    file.Clear();
    file.Write(data, static_cast<std::int32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    if (size < 2) return 0;
    tallisk::platform::HeadlessUi ui;
    const std::size_t split = std::min<std::size_t>(data[0] * (size - 1) / 255, size - 1);
    const std::uint8_t width = data[1];
    ++data;
    --size;
    tallisk::TObj root(nullptr, "R", 5, 0);
    if (!root.PFile) return 0;
    auto* part = new tallisk::TObj(&root, "t", tallisk::KindText, 0);
    part->Width = width % 40 + 1;
    part->Height = width / 40 + 1;
    Put(root.PFile.get(), "R/t!0", data, split);
    Put(root.PFile.get(), "R/t!1", data + split, size - split);
    part->CreateKindData();
    auto* text = dynamic_cast<tallisk::TTextObjData*>(part->KindData.get());
    if (!text) return 0;
    tallisk::TImg view(48, 16);
    text->Draw(view, tallisk::TObjMatrix::Identity(), 255);
    text->Draw(view, tallisk::TObjMatrix{{0.5, 0.2, 1, -0.2, 0.5, 2, 2, -0.8, 0, 0.8, 2, 0}}, 200);
    text->GetOuterRect();
    text->MeasureText(0);
    text->Save(nullptr);
    text->Reload();
    return 0;
}
