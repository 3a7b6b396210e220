// A recording part's streams come from board files as any bytes: the recorder ("!0") and its value
// blobs ("!1") split as SplitTwo says.  The part is made from them, every blob is read, the
// drawing bounds and the record text are made from them and the part is saved.  The second stream
// is also read as one network value block.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "recording/RecArrayData.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"

namespace {

struct Setup {
    Setup() { tallisk::RegisterRecordingKind(); }
    tallisk::fuzz::FuzzBlockCache files{"record-streams"};
    tallisk::TProgF prog;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static Setup setup;
    fuzz::TwoStreams streams;
    if (!fuzz::SplitTwo(data, size, streams)) return 0;
    TRecArrayData block;
    block.ReadNetBlock(streams.second.data(), static_cast<std::int32_t>(streams.second.size()));

    TObj root(nullptr, "R", KindControl, 0);
    if (!root.PFile) return 0;
    auto* part = new TObj(&root, "rec", KindRecording, 0);
    {
        TVFile record(root.PFile.get(), "R/rec!0");
        fuzz::PutFile(record, streams.first);
        TVFile blobs(root.PFile.get(), "R/rec!1");
        fuzz::PutFile(blobs, streams.second);
    }
    part->CreateKindData();
    TRecObjData* recorder = RecorderOf(*part);
    if (!recorder) return 0;
    recorder->LoadBlob(static_cast<std::int32_t>(recorder->blobs.size()) - 1);
    recorder->ComputeDrawingBounds();
    recorder->GetDurationMs();
    recorder->WriteRecordText();
    recorder->Save();
    return 0;
}
