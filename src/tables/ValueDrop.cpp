// A variable dragged out of the information window's list and dropped on the board becomes a value
// part: a table of its size bound to it both ways, named and labelled after it.
#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "common/TextHelpers.h"
#include "expr/Prog.h"
#include "kinds/TextObjData.h"
#include "machine/RunCommandServices.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "run/SimMain.h"
#include "tables/ValueObj.h"
#include "tables/ValueObjInternal.h"

namespace tallisk {

using namespace value_parts;

namespace {

constexpr std::int64_t kMostCells = 100;

std::int32_t Capped(std::int64_t n) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 1, kMostCells));
}

}  // namespace

TObj* TValueObjF::CreateTablePart(const std::string& name, std::int32_t cols, std::int32_t rows) {
    if (!DropTarget) return nullptr;
    TObj& parent = *DropTarget;
    auto& part = *new TObj(&parent, name, KindTable, 0x8000);
    SetupTable(part, 18.0, cols, rows, TextColor);
    double x = DropX, y = DropY;
    if (!BoardRoot) {
        x = y = 0;
    } else if (BoardRoot == &parent) {
        // Wholly inside the board at the size the part has now.
        const double ex = part.GetScaleX() * part.Width / 2, ey = part.GetScaleY() * part.Height / 2;
        const double halfW = std::trunc(parent.Width / 2), halfH = std::trunc(parent.Height / 2);
        if (x - ex < -halfW) x = -halfW + ex;
        if (x + ex > halfW) x = halfW - ex;
        if (y - ey < -halfH) y = -halfH + ey;
        if (y + ey > halfH) y = halfH - ey;
    } else {
        TObjMatrix m;
        parent.GetBoundsRect(BoardRoot, 1.0, &m);
        const double bx = x, by = y;
        x = m.InverseX(bx, by);
        y = m.InverseY(bx, by);
    }
    part.SetX(x);
    part.SetY(-y);
    return &part;
}

void TValueObjF::DropVariable(const std::string& variable) {
    TextColor = 0;
    ResultPart = nullptr;
    // Only the holder itself or its parent can name the variable.
    if (!Holder || !DropTarget || (DropTarget != Holder && DropTarget != Holder->Parent)) return;
    std::string reference = variable;
    if (!reference.empty() && reference[0] == '@') reference.erase(0, 1);
    reference = DropTarget == Holder ? "@@" + reference : "@" + Holder->Name + "@" + reference;

    // A vector stands in one column; a table spreads its first dimension over the columns and the
    // others over the rows.  An empty dimension still shows one cell.
    std::int64_t cols = 1, rows = 1;
    const std::int32_t dims = std::min<std::int32_t>(DimCount, static_cast<std::int32_t>(Dims.size()));
    if (dims == 1) {
        rows = Dims[0];
    } else if (dims >= 2) {
        cols = Dims[0];
        for (std::int32_t i = 1; i < dims; ++i)
            rows =
                std::min<std::int64_t>(rows * std::max(Dims[static_cast<std::size_t>(i)], 0), kMostCells + 1);
    }
    TObj* made = CreateTablePart(variable, Capped(cols), Capped(rows));
    if (!made) return;
    TObj& part = *made;
    const std::int32_t columns = Capped(cols), lines = Capped(rows);

    TObj* style = DrawingModuleServices().FindTextStyleSource(part.Parent, 0, nullptr);
    const double s = style ? style->Height * style->GetScaleY() * 0.025 : 1.0;
    CellWidth = static_cast<std::int32_t>(columns * 160 * s);
    CellHeight = static_cast<std::int32_t>(lines * 40 * s);
    part.SetSize(CellWidth, CellHeight, nullptr);

    if (!Trim(variable).empty()) {
        std::int32_t fontSize = 20;
        if (TTextObjData* text = style ? TextData(*style) : nullptr)
            fontSize = SafeFontSize(text->GetFontSize(), *style);
        const std::string name = WithoutPrefix(variable);
        TObj& label = *MakeLabel(part, name, fontSize, nullptr);
        label.Text = Trim(name);
        label.SetX(-(std::trunc(label.Width / 2) + std::trunc(part.Width / 2)));
        label.PlaceOnAllPages();
    }

    // The first pass fills the display from the variable before the reverse statement exists.
    part.ExprSource = "@d = " + reference + ";\r\n";
    ProgF->CompileObject(part, true);
    part.ExprSource = "@d = " + reference + ";\r\n" + reference + " = @d;\r\n";
    ProgF->CompileObject(part, true);

    part.SetAlpha(192);
    EnsureValueConnector(part, true);
    ChangeHub().NotifyObjReplaced(nullptr, &part, -1, nullptr);
    // Dropped on a running board, the part works at once.
    if (BoardRunning && SimMainF) SimMainF->TakeIntoRun(part);
    CommandInfoWindow().UpdateFromObj();
    ResultPart = &part;
}

}  // namespace tallisk
