/*
 * Builds a table or chart part from a request, and the caption and header texts that describe its
 * grid. Columns and rows count from 1 in the request but from 0 in the texts and in the part's
 * start properties. CreateTablePart first settles the range, then fills the table data, sizes the
 * part by its kind, adds its child labels and last scales it down if it exceeds the board. The
 * order matters, since the label's place depends on the part's final width and the scaling on its
 * final size.
 */
#include "tables/AddTable.h"

#include <algorithm>
#include <cmath>

#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "tables/TableEditRules.h"
#include "tables/TableLimitLabels.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

constexpr const char* kTableComment =
    "上下のﾄﾞﾗｯｸﾞで表の値が変化します。左右のﾄﾞﾗｯｸﾞで上下の変化量が変わります。ﾏｳｽｶｰｿﾙが枠上にある時はｷｰﾎﾞｰﾄﾞ"
    "からの入力も可能です。";
constexpr const char* kChartComment =
    "ｸﾞﾗﾌ（表ｸﾞﾗﾌ部品）はﾏｳｽのｸﾘｯｸやﾄﾞﾗｯｸﾞで値の変更が出来ます。ﾏｳｽ位置の対象にｷｰﾎﾞｰﾄﾞから入力も可能です。ｴﾝﾀ"
    "ｰｷｰかﾏｳｽが移動した時にｷｰﾎﾞｰﾄﾞからの値に更新されます。";

// The remaining kinds are charts, which get the chart memo and hidden scales.
bool IsTableKind(TNewTableKind kind) {
    return kind == TNewTableKind::Table || kind == TNewTableKind::NumberedTable;
}

// A missing entry yields the fallback. Callers here pass indexes from 1 up, so entry 0 of the
// lists is not used.
std::int32_t SizeAt(const std::vector<std::int32_t>& sizes, std::int32_t i, std::int32_t fallback) {
    return i >= 0 && i < static_cast<std::int32_t>(sizes.size()) ? sizes[static_cast<std::size_t>(i)]
                                                                 : fallback;
}

}  // namespace

std::string CreateTableCaption(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    const std::int32_t q = std::max(1, right), r = std::max(1, bottom);
    std::string caption = "表グラフ作成 - " + std::to_string(q) + " x " + std::to_string(r);
    // A range from the first cell needs no suffix. Otherwise the shown part is added counting from
    // 0: 3, 2, 6, 5 gives "6 x 5" with D2-D5,1-4.
    if (left == 1 && top == 1) return caption;
    return caption + " (表示範囲 D" + std::to_string(left - 1) + "-D" + std::to_string(right - 1) + "," +
           std::to_string(top - 1) + "-" + std::to_string(bottom - 1) + ")";
}

std::string TypeGridColumnHeader(std::int32_t column, std::int32_t columns) {
    const std::string name = std::string("D").append(std::to_string(column - 1));
    // Columns beyond the table are put in brackets: with 3 columns, column 3 reads D2 and column 4
    // reads (D3).
    return column <= columns ? name : "(" + name + ")";
}

std::string TypeGridRowHeader(std::int32_t row, std::int32_t rows) {
    const std::string number = std::to_string(row - 1);
    return row <= rows ? " " + number : " (" + number + ")";
}

TObj& CreateTablePart(TObj& parent, const TObj* board, const TNewTableRequest& request) {
    const std::int32_t left = std::max(1, request.Left), top = std::max(1, request.Top);
    // The end is never before the start, so at least one cell remains: Left 3 with Right 1 becomes
    // column 3 alone.
    const std::int32_t q = std::max(left, request.Right), r = std::max(top, request.Bottom);
    const std::int32_t columns = q - left + 1, rows = r - top + 1;
    const TNewTableKind kind = request.Kind;
    auto* part = new TObj(&parent, "Table", KindTable, parent.CurPage);
    // Relies on a KindTable part carrying TTableObjData from its construction; the cast is not
    // checked.
    TTableObjData& data = *dynamic_cast<TTableObjData*>(part->KindData.get());
    // The table holds everything from the first cell to the end of the range, not just the shown
    // part: Left 3 and Right 6 store 6 columns and show 4.
    data.SetSize(q, r, false);
    if (request.InputEnabled) part->Memo = IsTableKind(kind) ? kTableComment : kChartComment;
    // The grid shows sizes at the display scale; the table keeps them unscaled.
    data.ColWidths.resize(static_cast<std::size_t>(q));
    data.RowHeights.resize(static_cast<std::size_t>(r));
    // Column 0 of the table takes entry 1 of the request, and a missing width counts as 45 before
    // the conversion.
    for (std::int32_t i = 0; i < q; ++i)
        data.ColWidths[static_cast<std::size_t>(i)] =
            ToTableUnits(SizeAt(request.ColumnWidths, i + 1, 45), request.Percent);
    for (std::int32_t i = 0; i < r; ++i)
        data.RowHeights[static_cast<std::size_t>(i)] =
            ToTableUnits(SizeAt(request.RowHeights, i + 1, 20), request.Percent);
    std::int64_t w = 0, h = 0;
    switch (kind) {
        case TNewTableKind::Table:
        case TNewTableKind::NumberedTable:
            data.SetProperty("fontsize", -1, "20", true);
            for (const char* width : {"framelinewidth", "axislinewidth", "hlinewidth", "vlinewidth"})
                data.SetProperty(width, -1, "2", true);
            // Only the shown columns and rows count, at four times their grid size: two columns of
            // 45 and three rows of 20 give 360 x 240 before the fit to the parent.
            for (std::int32_t i = left; i <= q; ++i) w += 4 * SizeAt(request.ColumnWidths, i, 45);
            for (std::int32_t i = top; i <= r; ++i) h += 4 * SizeAt(request.RowHeights, i, 20);
            FitKeepingProportions(w, h, parent.Width, parent.Height);
            break;
        case TNewTableKind::Line:
            data.SetProperty("DispType", -1, "1", true);
            w = 40 * rows, h = 480;
            break;
        case TNewTableKind::Area:
            data.SetProperty("DispType", -1, "2", true);
            w = 40 * rows, h = 480;
            break;
        case TNewTableKind::Bar:
            data.SetProperty("DispType", -1, "3", true);
            // Bars need room for each column in each row: 5 rows of 3 columns give 600, where a
            // line or area chart of 5 rows gets 200.
            w = 40 * rows * columns, h = 480;
            break;
        case TNewTableKind::Pie:
            data.SetProperty("DispType", -1, "4", true);
            data.SetProperty("WallType", -1, "0", true);
            w = 240, h = 240;
            break;
    }
    part->SetSize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), nullptr);

    auto* label = new TObj(part, "Label", KindText, part->CurPage);
    // Clears the low four bits of the drag byte and keeps the high four.
    label->Settings.DragByte() &= 0xF0;
    if (kind == TNewTableKind::NumberedTable)
        for (std::size_t i = 0; i < data.Cells.size(); ++i) data.Cells[i] = std::to_string(i);
    if (auto* text = dynamic_cast<TTextObjData*>(label->KindData.get())) {
        text->SetText(u"@D", 40, nullptr);
        text->SetTextColor(static_cast<std::int32_t>(0xFF000000u), nullptr);
        text->ApplyPendingText(nullptr);
    }
    // The text is applied first because the label's width enters here. The label ends at the
    // part's left edge: a part 360 wide and an unscaled label 40 wide give -180 - 20 = -200.
    label->SetX(-(part->Width / 2) - label->GetScaleX() * label->Width * 0.5);
    if (!IsTableKind(kind)) {
        data.SetProperty("YHideScale", -1, "1", true);
        data.SetProperty("XHideScale", -1, "1", true);
    }
    data.SetProperty("InputEnableMode", -1, request.InputEnabled ? "1" : "0", true);
    // The start properties count from 0, so Left 3 is stored as 2; a range from the first column
    // or row leaves them unset.
    if (left != 1) data.SetProperty("ColS", -1, std::to_string(left - 1), true);
    if (top != 1) data.SetProperty("RowS", -1, std::to_string(top - 1), true);
    // A pie gets no limits. For the others the lower limit is either a label or a fixed 0, while
    // the upper one is always a label.
    if (kind == TNewTableKind::Line || kind == TNewTableKind::Area || kind == TNewTableKind::Bar) {
        if (request.MinLabel)
            AddLimitLabel(*part, "Min", "0");
        else
            data.SetProperty("YMin", -1, "0", true);
        AddLimitLabel(*part, "Max", "1");
    }
    if (board && &parent == board && board->Width > 0 && board->Height > 0) {
        // The larger overshoot sets one factor for both directions, and the 1.0 keeps small parts
        // from growing: 1200 x 480 on a board of 800 x 600 gives 1.5, so the part appears as 800 x
        // 320.
        const double u = std::max({1.0, std::fabs(static_cast<double>(part->Width) / board->Width),
                                   std::fabs(static_cast<double>(part->Height) / board->Height)});
        if (u != 1) {
            // The old scales are read before the change because the notifications pass them on.
            const double sx = part->GetScaleX(), sy = part->GetScaleY();
            part->SetScaleX(1 / u);
            part->SetScaleY(1 / u);
            ChangeHub().NotifyPropertyChanged(*part, 6, nullptr, &sx, -1);
            ChangeHub().NotifyPropertyChanged(*part, 8, nullptr, &sy, -1);
            ChangeHub().NotifyTextCommand(*part, 61, "1", nullptr, -1, "");
            part->BakeScaleOrRotation(true, nullptr);
        }
    }
    return *part;
}

}  // namespace tallisk
