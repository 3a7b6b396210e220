// Record text comes from board files and from the record editor as any text.  It is compiled into
// events, written back and compiled again, and the recording is measured, on a small board with a
// part, a variable and one value blob for the text to name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"

namespace {

struct Setup {
    Setup() { tallisk::RegisterRecordingKind(); }
    tallisk::fuzz::FuzzBlockCache files{"record-text"};
    tallisk::TProgF prog;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static Setup setup;
    TObj root(nullptr, "R", KindControl, 0);
    if (!root.PFile) return 0;
    auto* a = new TObj(&root, "a", KindControl, 0);
    a->VarList.emplace_back("v", 0x100000);
    a->VarList.emplace_back("");
    auto value = std::make_unique<TValData>();
    value->Owner = a;
    a->VarList.back().SetOwned(std::move(value));
    auto* part = new TObj(&root, "rec", KindRecording, 0);
    TRecObjData* recorder = RecorderOf(*part);
    if (!recorder) return 0;
    recorder->blobs.push_back(std::make_unique<TRecArrayData>());
    recorder->blobs[0]->SetStrings(1, {"x"});
    recorder->recordText.assign(reinterpret_cast<const char*>(data), size);
    recorder->CompileRecordText();
    recorder->GetDurationMs();
    recorder->WriteRecordText();
    recorder->CompileRecordText();
    recorder->ComputeDrawingBounds();
    return 0;
}
