/*
 * Builds a teaching page from the board's current page when one of the dialog's buttons is
 * clicked. Both builders collect the hidden parts first, insert a new page, and add script buttons
 * to it. The fill-in builder also copies each hidden part as a frame, photographs the answer
 * beneath it, and only then redraws the frame as a plain picture. The order matters throughout:
 * the answer pictures need the frames' original two pages, and placing the buttons needs their
 * final sizes.
 */
#include "dialogs/TeachingPages.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <cmath>
#include <random>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/forms/QtFormScaling.h"
#include "container/PFile.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/TeachingPageRules.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "kinds/ImageObjData.h"
#include "kinds/TextObjData.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "run/SimMain.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

constexpr std::int32_t kKindTable = 12;

struct VariantText {
    const char* Caption;
    int Top;
};
// In the order of the variants 0..5 (穴埋め問題１..６).
constexpr VariantText kVariants[6] = {
    {"穴埋め問題１ (部品を移動して当てはめます)", 168},
    {"穴埋め問題２ (正解時に枠線を消します、塗りあり）", 210},
    {"穴埋め問題３ (枠線なしで枠の中を塗ります）", 252},
    {"穴埋め問題４ (枠線ありで枠の中を塗りません）", 298},
    {"穴埋め問題５ (正解時に枠線を消します、塗りなし）", 340},
    {"穴埋め問題６ (枠線なしで枠の中を塗りません）", 382},
};

// A board that is not null also proves that QzExeDM is set, which is why the click handlers use it
// without a further check.
TObj* OpenBoard() { return QzExeDM ? QzExeDM->Board : nullptr; }

// The settings option "計算作成時にｺﾈｸﾀ追加": the part's first connector, made at its centre when it
// has none, becomes a fixing (flag) or fixing-output connector.
void AddConnectorIfEnabled(TObj& part, bool flag) {
    if (!QzExeDM || !QzExeDM->Settings.AddConnectorInTable) return;
    if (part.Connectors.empty()) {
        auto connector = std::make_unique<TConnector>();
        connector->Owner = &part;
        connector->Radius = 10;
        part.Connectors.push_back(std::move(connector));
        part.Connectors.back()->UpdateAbsolutePosition();
    }
    part.Connectors.front()->Kind = flag ? 2 : 4;
}

// The row of buttons with its lower edge the tool buttons' size above the board's lower edge.
void PlaceRow(TObj& board, const std::vector<TObj*>& buttons, const std::vector<std::size_t>& order,
              bool centred) {
    std::vector<TRowButton> row;
    // The present X goes in as well, so a row too wide for the board writes back the X each button
    // already had.
    for (TObj* b : buttons) row.push_back({b->Width, b->Height, b->X, b->Y});
    const std::int32_t width = RowWidth(row);
    const std::int32_t x0 = centred ? CentredRowStart(board.Width, width) : RightRowStart(board.Width, width);
    const std::int32_t margin = QzExeDM ? QzExeDM->ToolButtonSizeOnBoard() : 0;
    PlaceButtonRow(row, order, x0, board.Width, board.Height, margin);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->SetX(row[i].X);
        buttons[i]->SetY(row[i].Y);
    }
}

// The builders call this once a part has its place, look and script, so that listeners are told of
// the finished part.
void Announce(TObj& part) { ChangeHub().NotifyObjReplaced(nullptr, &part, -1, nullptr); }

void Activate(TObj& part) {
    if (SimMainF) SimMainF->ActivateObjectTree(&part);
}

// Each answer picture names its frame in its text: the frame becomes the card of that answer, as
// the run engine pairs them (the frame's text is the answer, which its script learns first).
void PairAnswerParts(TObj& board) {
    if (SimMainF) SimMainF->FixCardTexts(board);
}

// Pixels of `image` where neither `a` nor `b` has any alpha become transparent.
void KeepWhereCovered(TImg& image, const TImg& a, const TImg& b) {
    for (std::int32_t y = 0; y < image.Height; ++y) {
        std::uint32_t* row = image.Row(y);
        // Rows and columns are counted from each image's own corner, not from its PlaceRect, so
        // the three images must cover the same rectangle. Anything beyond the edge of a or b
        // counts as uncovered.
        const std::uint32_t* ra = y < a.Height ? a.Row(y) : nullptr;
        const std::uint32_t* rb = y < b.Height ? b.Row(y) : nullptr;
        for (std::int32_t x = 0; x < image.Width; ++x) {
            const bool inA = ra && x < a.Width && (ra[x] >> 24) != 0;
            const bool inB = rb && x < b.Width && (rb[x] >> 24) != 0;
            if (!inA && !inB) row[x] = 0;
        }
    }
}

// The answer under frame `u`: the page as the pupil sees it within the frame's bounds, turned
// upright when the frame is turned, as an image part at the frame's place; its script names the
// frame.
TObj& MakeAnswerImage(TObj& board, TObj& u, bool useGroup) {
    // Page position 1 shows the answer look. The board is rendered in this state, because at
    // position 0 the cover would be in the picture instead of the answer.
    u.SetPagePos(1.0);
    TObjMatrix m;
    const IntRect r = u.GetTransformedBounds(&board, 1, 1, &m);
    TImg a(r), b(r), k(r);
    u.Draw(k, r, m, &board, 1, 1);
    board.RenderPage(&board, a, -1, 1, 1);
    u.SetPagePos(0.0);
    // Called again for the matrix alone. The bounds r from the answer look are kept, so that a, b
    // and k match pixel for pixel.
    u.GetTransformedBounds(&board, 1, 1, &m);
    u.Draw(b, r, m, &board, 1, 1);
    std::int32_t group = -1;
    if (useGroup) {
        // The cover's colour at its centre identifies the group: an opaque red centre 0xFFFF0000
        // gives 0xFF0000. A transparent or black centre means no group.
        const std::uint32_t centre = b.PixelAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        if ((centre >> 24) != 0) group = static_cast<std::int32_t>(centre & 0xFFFFFF);
        if (group == 0) group = -1;
    }
    auto& image = *new TObj(&board, "Image", KindImage, 0x8000);
    image.SetX(u.X);
    image.SetY(u.Y);
    // The part carries the frame's angle itself, so its picture has to be upright; otherwise the
    // answer would be turned twice.
    image.SetAngle(u.Angle);
    std::unique_ptr<TImg> turned;
    if (u.Angle != 0) {
        const double angle = u.Angle;
        // The angle is set to 0 just long enough to measure the upright bounds, then put back for
        // the later steps.
        u.SetAngle(0);
        const IntRect upright = u.GetTransformedBounds(&board, 1, 1, nullptr);
        u.SetAngle(angle);
        const std::int32_t w = upright.right - upright.left, h = upright.bottom - upright.top;
        // Centred on 0, with the odd pixel on the right or bottom: a width of 101 runs from -50 to
        // 51. The source is centred in the same way, because the matrix below turns about 0, 0 and
        // has no shift.
        turned = std::make_unique<TImg>(IntRect{-w / 2, -h / 2, w - w / 2, h - h / 2});
        const std::int32_t aw = r.right - r.left, ah = r.bottom - r.top;
        a.PlaceRect = {-aw / 2, -ah / 2, aw - aw / 2, ah - ah / 2};
        // The part's angle is in radians.
        const double rad = -angle;
        const TDrawMatrix turn{std::cos(rad), -std::sin(rad), 0, std::sin(rad), std::cos(rad), 0};
        a.DrawTransformed(*turned, turned->PlaceRect, turn, 255, 0, 0);
    }
    image.Settings.MouseByte() = 1;
    // The source has to be in place before the compile call that follows.
    image.ExprSource = AnswerScript(u.Name, group);
    ProgServices().CompileObject(image, true);
    TImg& answer = turned ? *turned : a;
    // Cuts the picture to the shape of the cover or the answer look. A turned picture is left
    // whole, since its pixels no longer line up with b and k. So is one whose cover has no visible
    // pixel.
    if (!turned && !b.IsFullyTransparent()) KeepWhereCovered(answer, b, k);
    if (auto* data = dynamic_cast<TImageObjData*>(image.KindData.get()))
        data->SetPageImage(0, answer, nullptr);
    return image;
}

// The frame `u` becomes a picture of its own page 0: filled with the board's colour, framed, and
// with a second page for the answered look.
void MakeFrameLook(TObj& board, TObj& u, const TFillInVariant& look, bool twoPages, bool autoMove,
                   bool afterAll) {
    // Run this only after the frame's answer picture is made: it bakes the angle that
    // MakeAnswerImage reads and deletes the answer page.
    u.BakeScaleOrRotation(true, nullptr);
    TImg image(IntRect{-u.Width / 2, -u.Height / 2, u.Width - u.Width / 2, u.Height - u.Height / 2});
    // Page 0 is captured before the kind changes and the other pages go, as the new image part is
    // filled from this picture.
    u.RenderPageToImage(image, 0);
    if (u.Kind != KindImage) u.ChangeKind(KindImage, nullptr);
    while (u.PageCount() > 1) u.DeletePage(1, nullptr);
    u.Settings.AutoZeroPage() = 0;
    u.Settings.MouseByte() = 0;
    if (look.Fill) {
        // The background colour made opaque, or white when the board has no PFile.
        const std::uint32_t colour =
            0xFF000000u | ((board.PFile ? board.PFile->Header.BackgroundColor() : 0xFFFFFFu) & 0xFFFFFFu);
        // An empty picture is filled as a full rectangle. Otherwise each pixel with some alpha
        // takes the colour, so a hand-drawn shape keeps its outline and its half-transparent edges
        // become solid.
        if (image.IsFullyTransparent()) {
            image.Fill(colour);
        } else {
            for (std::int32_t y = 0; y < image.Height; ++y)
                for (std::uint32_t* p = image.Row(y); p != image.Row(y) + image.Width; ++p)
                    if ((*p >> 24) != 0) *p = colour;
        }
    }
    // Copied after the fill but before the lines, so that the second page can show the same frame
    // without its border.
    TImg plain(image.Width, image.Height, image);
    plain.PlaceRect = image.PlaceRect;
    if (look.Lines) {
        const IntRect rect = image.PlaceRect;
        // Three nested frames: value 0 on the outer edge, then opaque black one and two pixels
        // further in.
        image.FrameRect(rect, 0);
        image.FrameRect({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, 0xFF000000u);
        image.FrameRect({rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2}, 0xFF000000u);
    }
    // Fetched after ChangeKind, because the kind data wanted here is that of an image part.
    auto* data = dynamic_cast<TImageObjData*>(u.KindData.get());
    if (data) data->SetPageImage(0, image, nullptr);
    // The move-back and after-all choices take effect only on a second page; a one-page frame
    // keeps AutoZeroPage at 0.
    if (!twoPages) return;
    u.InsertPage(1, "", u.NewPageId());
    if (data) data->SetPageImage(1, look.SecondPageWithoutLines ? plain : image, nullptr);
    u.Settings.AutoZeroPage() = autoMove ? 1 : 0;
    u.Settings.StepAnim() = afterAll ? 1 : 0;
}

}  // namespace

// Builds the form at fixed design positions, with each widget a child of the dialog and so deleted
// with it. The two-page box starts checked, which agrees with the after-all box and the variant
// buttons starting enabled.
TActionPageF::TActionPageF(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8("教材ページ作成"));
    // Set before the first showing: changing the flags of a window being shown hides it again.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(405, 514);
    auto* memo = new QPlainTextEdit(this);
    memo->setGeometry(8, 8, 389, 72);
    memo->setReadOnly(true);
    memo->setPlainText(QString::fromUtf8(
        "ページ内の隠す部品等を対象とした教材ページを作成します。\n隠すペンで答えを隠したページ"
        "から穴埋め問題等が作れます。\n穴埋め問題の開始位置を変更する場合は変更したページの\nま"
        "まで上書き保存を行なって下さい。"));
    const auto check = [this](const char* caption, int left, int top, int width, bool on) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setGeometry(left, top, width, 20);
        box->setChecked(on);
        return box;
    };
    AddShuffleBtnCBox = check("穴埋めにシャッフル（並び替え）ボタンを追加する", 8, 86, 389, true);
    Use2PageAnserCBox = check("答え枠を２ページにして正解で変更", 8, 106, 250, true);
    Use2PageAnserAffertAllCBox = check("全て正解後に変更", 262, 106, 135, false);
    UseGroupCBox = check("穴埋めは黒以外の同じ色で隠したグループを正解とする", 8, 126, 389, false);
    AutoMoveAnserObjCBox = check("ページ切り替え時に穴埋めの正解を元の位置に戻す", 8, 147, 389, false);
    for (std::int32_t v = 0; v < 6; ++v) {
        auto* button = new QPushButton(QString::fromUtf8(kVariants[v].Caption), this);
        button->setGeometry(8, kVariants[v].Top, 389, 38);
        variants_[static_cast<std::size_t>(v)] = button;
        // The variant number is captured by value, as the loop variable is gone by the time of the
        // click.
        connect(button, &QAbstractButton::clicked, this, [this, v] { BoxAnser1BtnClick(v); });
    }
    auto* flash = new QPushButton(QString::fromUtf8("ステップドリル （隠す比率（％）が変わります)"), this);
    flash->setGeometry(8, 429, 389, 38);
    Flash1Btn = flash;
    auto* close = new QPushButton(QString::fromUtf8("キャンセル"), this);
    close->setGeometry(8, 475, 389, 32);
    CloseBtn = close;
    connect(flash, &QAbstractButton::clicked, this, [this] { Flash1BtnClick(); });
    connect(close, &QAbstractButton::clicked, this, [this] { reject(); });
    // The clicked signal comes from the user, not from setChecked, so code that changes the box
    // must call Use2PageAnserCBoxClick itself.
    connect(Use2PageAnserCBox, &QAbstractButton::clicked, this, [this] { Use2PageAnserCBoxClick(); });
    // Comes last, after all the widgets have their design geometry.
    ScaleQtFormToScreen(*this);
}

TActionPageF::~TActionPageF() = default;

void TActionPageF::showEvent(QShowEvent* event) {
    TPlacedQDialog placed(*this);
    // A height of 500 gives an offset of 500 / 5 - 40 = 60.
    PlaceDialogAt(placed, 0, placed.Height() / 5 - 40);
    // With the focus on the cancel button, a key press on opening closes the dialog instead of
    // starting a build.
    CloseBtn->setFocus();
    QDialog::showEvent(event);
}

void TActionPageF::Use2PageAnserCBoxClick() {
    const bool on = Use2PageAnserCBox->isChecked();
    Use2PageAnserAffertAllCBox->setEnabled(on);
    // Switches off the variants at 1 and 4, whose answered look is a second page without lines and
    // cannot exist with one page.
    for (std::int32_t v = 0; v < 6; ++v)
        if (NeedsTwoPageFrames(v)) VariantButton(v)->setEnabled(on);
}

// The button is a one-cell table part with a text part as its child. The label is filled first and
// the button is then sized around it, so callers can lay out the row from the returned part's
// Width and Height.
TObj& TActionPageF::MakeScriptButton(TObj& board, const std::string& caption, const std::string& script) {
    auto& button = *new TObj(&board, "Btn", kKindTable, 0x8000);
    std::int32_t margin = 10;
    if (auto* table = dynamic_cast<TTableObjData*>(button.KindData.get())) {
        table->SetProperty("fontsize", -1, "20", false);
        table->SetSize(1, 1, false);
        table->SetProperty("framelinewidth", -1, "2", false);
        // The property takes text, so opaque black is passed as the decimal number "4278190080".
        table->SetProperty("fontcolor", -1, std::to_string(0xFF000000u), false);
        table->SetProperty("DispType", -1, "8", false);
        if (!table->Displays.empty() && table->Displays.front()->imgsize > 0)
            margin = table->Displays.front()->imgsize;
    }
    auto& label = *new TObj(&button, "BtnLabel", KindText, 0x8000);
    label.Settings.DragByte() = 0;
    if (auto* text = dynamic_cast<TTextObjData*>(label.KindData.get())) {
        text->SetText(platform::Utf8ToUtf16(caption), 20, nullptr);
        text->SetTextColor(static_cast<std::int32_t>(0xFF000000u), nullptr);
        // Must come before the label's size is read for SetSize below.
        text->ApplyPendingText(nullptr);
    }
    button.Settings.DragByte() = 0;
    button.Settings.MouseByte() = 2;
    // A label of 60 by 24 with the default margin of 10 gives a button of 80 by 44.
    button.SetSize(label.Width + 2 * margin, label.Height + 2 * margin, nullptr);
    button.SetAlpha(192);
    button.ExprSource = script;
    ProgServices().CompileObject(button, true);
    AddConnectorIfEnabled(button, true);
    return button;
}

void TActionPageF::Flash1BtnClick() {
    TObj* board = OpenBoard();
    if (!board) {
        reject();
        return;
    }
    // Finding nothing to hide is no reason to stop: after the message the page and its six buttons
    // are still made.
    if (HiddenParts(*board).empty())
        ShowInfoBox(
            "隠す部品が見つかりません。\r隠すペンや透明ペンで答えを隠す部品を作成して下さい。\r操作ボタンの"
            "みを作成します。");
    QzExeDM->InsertBoardPage(board, true, true);
    std::vector<TObj*> buttons;
    std::vector<std::size_t> order;
    for (const TScriptButtonText& b : StepDrillButtons()) {
        // The order is simply 0 to 5, so the row reads from 0% on the left to 100% on the right.
        order.push_back(buttons.size());
        buttons.push_back(&MakeScriptButton(*board, b.Caption, b.Script));
    }
    PlaceRow(*board, buttons, order, true);
    for (TObj* b : buttons) Activate(*b);
    for (TObj* b : buttons) Announce(*b);
    accept();
}

void TActionPageF::BoxAnser1BtnClick(std::int32_t variant) {
    TObj* board = OpenBoard();
    if (!board) {
        reject();
        return;
    }
    const TFillInVariant look = FillInVariant(variant);
    // Collected before the page is inserted, since HiddenParts looks at whichever page is current.
    const std::vector<TObj*> hidden = HiddenParts(*board);
    if (hidden.empty())
        ShowInfoBox(
            "穴埋め問題になる隠す部品が見つかりません。\r隠すペンや透明ペンで答えを隠す部品を作成して下さ"
            "い。\r操作ボタンのみを作成します。");
    QzExeDM->InsertBoardPage(board, true, true);
    QzExeDM->LayerToImageParts(false);
    SimMainServices().SelectRunObject(nullptr);
    // Read after the insertion, so this is the new page; the copies go onto it and the originals
    // are taken off it.
    const std::int32_t page = board->CurPage;
    // The frames: copies of the hidden parts on the new page, showing their answer page; the hidden
    // parts themselves stay on the page the build started from.
    std::vector<TObj*> frames;
    for (TObj* part : hidden) {
        auto* copy = new TObj(board, *part, true, page);
        copy->SetPagePos(1.0);
        // Clears the low four bits and keeps the high ones: 0x23 becomes 0x20.
        copy->Settings.DragByte() = static_cast<std::uint8_t>(copy->Settings.DragByte() & 0xF0);
        frames.push_back(copy);
    }
    for (TObj* part : hidden) part->RemoveFromParent(page, nullptr);

    std::vector<TObj*> buttons;
    for (const TScriptButtonText& b : FillInButtons(AddShuffleBtnCBox->isChecked())) {
        TObj& made = MakeScriptButton(*board, b.Caption, b.Script);
        // Invisible while the answer pictures are rendered from the board, so that no button shows
        // up in them. The alpha of 192 is restored near the end.
        made.SetAlpha(0);
        buttons.push_back(&made);
    }
    const std::size_t n = buttons.size();
    std::vector<std::size_t> order;
    // Three buttons give the order 2, 0, 1, with the shuffle button leftmost; two give 0, 1.
    for (std::size_t k = 0; k < n; ++k) order.push_back((k + 2) % n);
    PlaceRow(*board, buttons, order, false);

    std::vector<TObj*> answers;
    // All the pictures are taken before any frame is redrawn, because each one is rendered from
    // the whole board and MakeFrameLook would change what it shows.
    for (TObj* u : frames) answers.push_back(&MakeAnswerImage(*board, *u, UseGroupCBox->isChecked()));
    for (TObj* u : frames)
        MakeFrameLook(*board, *u, look, Use2PageAnserCBox->isChecked(), AutoMoveAnserObjCBox->isChecked(),
                      Use2PageAnserAffertAllCBox->isChecked());

    // The answers stand in a shuffled row left of the buttons, their lower edges on the buttons'.
    if (!answers.empty()) {
        // The width of the button row is kept clear at the right, and the answers share what is
        // left of the board.
        std::vector<TRowButton> row;
        for (TObj* b : buttons) row.push_back({b->Width, b->Height, b->X, b->Y});
        const std::int32_t rowWidth = RowWidth(row);
        std::mt19937 random(
            static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::vector<std::int32_t> draws;
        // Dropping one bit leaves 31, so each draw fits a signed number and is not negative.
        for (std::size_t i = 0; i < answers.size(); ++i)
            draws.push_back(static_cast<std::int32_t>(random() >> 1));
        const std::vector<std::int32_t> seats = ShuffleSlots(draws);
        // The list has at least the two fixed buttons, so there is a first one to align with.
        const TObj& answerButton = *buttons.front();
        const auto count = static_cast<std::int32_t>(answers.size());
        for (std::size_t i = 0; i < answers.size(); ++i) {
            answers[i]->SetX(AnswerSlotX(seats[i], count, board->Width, rowWidth));
            // Matches lower edges: a button at Y -250 with height 40 ends at -270, and an answer
            // of height 60 is put at -240 to end there too.
            answers[i]->SetY(answerButton.Y - answerButton.Height / 2 + answers[i]->Height / 2);
        }
    }
    // Needs both the finished frames and the answers, whose scripts refer to the frames by name.
    PairAnswerParts(*board);
    for (TObj* b : buttons) {
        b->SetAlpha(192);
        Activate(*b);
    }
    for (TObj* b : buttons) Announce(*b);
    for (TObj* u : frames) Announce(*u);
    for (TObj* a : answers) Announce(*a);
    SimMainServices().ResetAllCards();
    // Done after the last change to the parts, so that the page stores them in their final state.
    board->StoreChildrenIntoPage(board->CurPage);
    accept();
}

}  // namespace tallisk
