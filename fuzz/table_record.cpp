// A table part's record ("!0") comes from board files as any byte sequence: the part is made from
// it, drawn, given a cell, written as text, saved and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/headless/Headless.h"
#include "tables/TableObjData.h"

namespace {

constexpr std::int64_t kMaxEditedCells = 16384;

struct Setup {
    Setup() { tallisk::RegisterTableKind(); }
    tallisk::fuzz::FuzzBlockCache files{"table"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::platform::HeadlessUi ui;
    tallisk::TObj root(nullptr, "R", 5, 0);
    if (!root.PFile) return 0;
    auto* part = new tallisk::TObj(&root, "t", tallisk::KindTable, 0);
    part->Width = 64;
    part->Height = 48;
    {
        tallisk::TVFile file(root.PFile.get(), "R/t!0");
        file.Clear();
        file.Write(data, static_cast<std::int32_t>(size));
    }
    part->CreateKindData();
    tallisk::TTableObjData* table = tallisk::TableData(*part);
    if (!table) return 0;
    tallisk::TImg picture(64, 48);
    table->DrawDisplays(picture);
    // A grid of up to 16.7 million cells comes from two words of any record.  Its reading and
    // drawing are fuzzed whatever its size; the steps below walk every cell several times over and
    // meet nothing in a big grid that a small one does not show, so they run on grids of the size
    // the input could fill.
    if (std::int64_t{table->colcount} * table->rowcount > kMaxEditedCells) return 0;
    table->SetCell(0, 0, "1");
    table->ExportCsv("");
    table->GetSummaryText();
    table->Save(false);
    table->Reload();
    return 0;
}
