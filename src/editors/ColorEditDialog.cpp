/*
 * Lets the user choose a colour on an RGB picture, a grid of 256 samples or an HSB picture, either
 * for a caller's variable (mode_ 1) or for the target behind part_ (mode_ 2). The sheets are views
 * of the same state: current_ as 24-bit RGB, hsb_ beside it and before_ for the way back. Fields,
 * pictures, samples and the eyedropper hand a new colour to SetColor, which in part mode writes it
 * to the target; current_ is then read back with ReadTargetColor and the sheet redrawn. For a
 * caller's variable, PickColor prepares the dialog, Run shows it and PressOk writes the result.
 */
#include "editors/ColorEditDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "common/Colors.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "dialogs/BoardKeys.h"
#include "dialogs/PlacedQDialog.h"
#include "editors/ColorPartEdit.h"
#include "imaging/Cursor.h"
#include "platform/Cursors.h"
#include "platform/Hints.h"
#include "platform/ScreenPixels.h"

namespace tallisk {

namespace {

// The sheet last shown, for the next dialog: 0 RGB, 1 samples, 2 HSB.
std::int32_t rememberedSheet = 2;
// One cell without its line; painting and hit testing both step by kSampleCell + 1, so cells start
// at 0, 11, 22 and so on.
constexpr int kSampleCell = 10;

// The mask drops the top byte and the rest is read as 0xRRGGBB, so 0x80FF0000 gives plain opaque
// red.
QColor Qt24(std::uint32_t colour) { return QColor::fromRgb(colour & 0xFFFFFF); }

// A null or empty title leaves the body alone, without a blank first line. Part mode relies on
// this when the second box has no caption.
QString Hint(const char* title, const char* body) {
    return title && *title ? QString::fromUtf8(title) + "\n" + QString::fromUtf8(body)
                           : QString::fromUtf8(body);
}

// A filled rectangle of one colour; a press reports itself.
class TSwatch final : public QWidget {
public:
    // `pressed` may be empty, which makes the swatch a mere display.
    TSwatch(QWidget* parent, std::function<void()> pressed) : QWidget(parent), pressed_(std::move(pressed)) {}
    void SetColour(std::uint32_t colour) {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt24(colour_));
        painter.setPen(Qt::black);
        // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height,
        // so the frame is drawn one smaller to keep its right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent*) override {
        if (pressed_) pressed_();
    }

private:
    std::uint32_t colour_ = 0;
    std::function<void()> pressed_;
};

}  // namespace

// One of the two pictures: drawn by the dialog, pressed and dragged with the left button.
class TColorPicture final : public QWidget {
public:
    using Painter = std::function<void(QImage&)>;
    using Input = std::function<void(int x, int y, bool press)>;
    TColorPicture(QWidget* parent, Painter painter, Input input)
        : QWidget(parent), painter_(std::move(painter)), input_(std::move(input)) {
        setMinimumSize(120, 100);
    }
    bool frozen = false;  // while the eyedropper samples, the picture keeps what it showed

protected:
    void paintEvent(QPaintEvent*) override {
        // Even a frozen picture is drawn anew after a resize, as the kept image would no longer
        // fit. The first paint also comes through here, because image_ starts with an empty size.
        // The new QImage is uninitialised, so painter_ has to set every pixel.
        if (!frozen || image_.size() != size()) {
            image_ = QImage(size(), QImage::Format_RGB32);
            painter_(image_);
        }
        QPainter(this).drawImage(0, 0, image_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            input_(e->position().toPoint().x(), e->position().toPoint().y(), true);
    }
    // Moves are passed on without looking at the button; RgbPictureInput and HsbPictureInput
    // decide whether a drag is running.
    void mouseMoveEvent(QMouseEvent* e) override {
        input_(e->position().toPoint().x(), e->position().toPoint().y(), false);
    }

private:
    Painter painter_;
    Input input_;
    QImage image_;
};

// The 256 samples, ten pixels a cell with one-pixel lines, reflowed to the grid's width.
class TColorSampleGrid final : public QWidget {
public:
    TColorSampleGrid(QWidget* parent, std::function<void(int)> select, std::function<void(QPoint)> menu)
        : QWidget(parent), select_(std::move(select)), menu_(std::move(menu)) {
        setFocusPolicy(Qt::StrongFocus);
    }
    std::int32_t selected = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        const TSampleGrid grid = SampleGridLayout(width(), kSampleCell);
        for (int r = 0; r < grid.rows; ++r) {
            for (int k = 0; k < grid.columns; ++k) {
                const int index = k + r * grid.columns;
                const QRect cell(k * (kSampleCell + 1), r * (kSampleCell + 1), kSampleCell, kSampleCell);
                // The last row may have more cells than samples are left: in a grid of 20 columns
                // and 13 rows, cells 256 to 259 have no entry in ColorSamples and are painted
                // white.
                painter.fillRect(
                    cell, index < 256 ? Qt24(ColorSamples[static_cast<std::size_t>(index)]) : Qt::white);
                // Three nested frames in white, grey and black keep the mark visible on light and
                // dark samples alike. They appear only while the grid has the focus.
                if (index == selected && hasFocus()) {
                    painter.setPen(Qt::white);
                    painter.drawRect(cell.adjusted(0, 0, -1, -1));
                    painter.setPen(Qt::gray);
                    painter.drawRect(cell.adjusted(1, 1, -2, -2));
                    painter.setPen(Qt::black);
                    painter.drawRect(cell.adjusted(2, 2, -3, -3));
                }
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        const TSampleGrid grid = SampleGridLayout(width(), kSampleCell);
        // A cell owns the line to its right and below: x = 10 still gives column 0, x = 25 gives
        // 25 / 11 = column 2.
        const int k = e->position().toPoint().x() / (kSampleCell + 1);
        const int r = e->position().toPoint().y() / (kSampleCell + 1);
        // Without the column check a press to the right of the last column would count as a cell
        // of the next row. Rows are not limited here, so an index of 256 or more can reach
        // SelectSample, which takes it as white.
        if (k < grid.columns) select_(k + r * grid.columns);
    }
    // The first press of the pair has already selected the cell, so the menu's eyedropper entry
    // changes the sample that was double-clicked. Overriding this handler also keeps the second
    // press from selecting again, which is what QWidget would do by default.
    void mouseDoubleClickEvent(QMouseEvent* e) override { menu_(e->globalPosition().toPoint()); }

private:
    std::function<void(int)> select_;
    std::function<void(QPoint)> menu_;
};

TColorEditDialogF::TColorEditDialogF(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    BuildForm();
}

TColorEditDialogF::~TColorEditDialogF() {
    // An eyedropper still running holds the mouse grab and the changed cursor; both are given back
    // here.
    if (spoid_) EyedropperRelease(false);
}

QLineEdit* TColorEditDialogF::MakeField(TColorField field, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(44);
    edit->installEventFilter(this);
    // The same TColorField has an edit on the RGB sheet and another on the samples sheet, so
    // eventFilter, CommitField and StepField recognise an edit by this property and not by its
    // address.
    edit->setProperty("colourField", static_cast<int>(field));
    // This covers leaving the field. Enter is taken by eventFilter before the edit sees it, so one
    // Enter does not commit twice.
    connect(edit, &QLineEdit::editingFinished, this, [this, field] { CommitField(field); });
    return edit;
}

void TColorEditDialogF::BuildForm() {
    setWindowTitle(QStringLiteral("色 -"));
    setToolTip(Hint("色の設定",
                    "文字、画像、図形やグラフ等の色の設定を行ないます。複数種類の設定がある場合は対象を選択し"
                    "てから色の設定を行います。"));
    auto* layout = new QHBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setMinimumSize(226, 154);
    // The order of the tabs fixes the sheet numbers 0 RGB, 1 samples and 2 HSB, which also index
    // swatches_, beforeSwatches_ and eyedroppers_.
    pages_->addTab(BuildRgbSheet(), QStringLiteral("RGB"));
    pages_->addTab(BuildSamplesSheet(), QStringLiteral("色ｻﾝﾌﾟﾙ"));
    pages_->addTab(BuildHsbSheet(), QStringLiteral("HSB"));
    // Connected only after the tabs are in: adding the first one already emits currentChanged, and
    // RedrawSheet would then touch fields and swatches of sheets that are not built yet.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { RedrawSheet(); });
    layout->addWidget(pages_, 1);
    layout->addWidget(BuildPartPanel());
    // Has no look of its own. It exists to hold the mouse grab while the eyedropper runs, and
    // eventFilter receives its mouse events.
    spoidPanel_ = new QWidget(this);
    spoidPanel_->hide();
    spoidPanel_->setEnabled(false);
    spoidPanel_->installEventFilter(this);
    sampleMenu_ = new QMenu(this);
    QAction* fromScreen = sampleMenu_->addAction(QStringLiteral("サンプルの色をｽﾎﾟｲﾄﾞで変更(&S)"));
    fromScreen->setToolTip(QStringLiteral("サンプルの色をｽﾎﾟｲﾄﾞを使って変更します。"));
    sampleMenu_->addSeparator();
    QAction* reset = sampleMenu_->addAction(QStringLiteral("サンプルの色を全て標準に戻す(&R)"));
    reset->setToolTip(QStringLiteral("サンプルの色を全て標準に戻します。"));
    connect(fromScreen, &QAction::triggered, this, [this] { StartEyedropper(); });
    connect(reset, &QAction::triggered, this, [this] { ResetSamples(); });
    resize(387, 189);
}

// The current and before swatches and the eyedropper of one sheet, under its fields.
static QWidget* SheetPanel(QWidget* parent, QWidget*& swatch, QWidget*& before, QPushButton*& eyedropper,
                           std::function<void()> takeBefore) {
    auto* panel = new QWidget(parent);
    panel->setFixedWidth(82);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 2, 2, 2);
    auto* swatches = new QHBoxLayout;
    // Gets no function, so a press on the current colour does nothing, while the swatch beside it
    // runs takeBefore.
    auto* current = new TSwatch(panel, nullptr);
    current->setFixedSize(31, 22);
    auto* old = new TSwatch(panel, std::move(takeBefore));
    old->setFixedSize(22, 22);
    old->setToolTip(QStringLiteral("設定前の色"));
    swatches->setSpacing(0);
    swatches->addWidget(current);
    swatches->addWidget(old);
    column->addLayout(swatches);
    eyedropper = new QPushButton(QStringLiteral("ｽﾎﾟｲﾄ"), panel);
    eyedropper->setToolTip(
        Hint("色の所得",
             "色をｽﾎﾟｲﾄﾞで取りこみます。選択中の色ｻﾝﾌﾟﾙの色も変わります。ｽﾎﾟｲﾄﾞを選んでからﾏｳｽのボタンを押し"
             "ながらﾄﾞﾗｯｸﾞして離すことで別ｱﾌﾟﾘｹｰｼｮﾝからの色も所得も可能です。"));
    column->addWidget(eyedropper);
    swatch = current;
    before = old;
    return panel;
}

namespace {

struct FieldLabel {
    TColorField field;
    const char* label;
    const char* title;
    const char* body;
};

// The entries have to stay in this order: their position picks the slot in fields_, and the table
// in WriteFields lists the same order.
const FieldLabel kRgbLabels[] = {
    {TColorField::Red, "赤 (R)", "赤",
     "赤（Red)を０から２５５で設定します。選択時は、上下矢印キーでも値を変更出来ます。"},
    {TColorField::Green, "緑 (G)", "緑",
     "緑（Green)を０から２５５で設定します。選択時は、上下矢印キーでも値を変更出来ます。"},
    {TColorField::Blue, "青 (B)", "青",
     "青（Blue)を０から２５５で設定します。選択時は、上下矢印キーでも値を変更出来ます。"},
};
const FieldLabel kHsbLabels[] = {
    {TColorField::Hue, "色相", "色相",
     "色相（Ｈｕｅ)を０度から３６０度で設定します。選択時は、上下矢印キーでも値を変更出来ます。"},
    {TColorField::Saturation, "彩度", "彩度",
     "彩度（Splendor)を０％から１００％で設定します。選択時は、上下矢印キーでも値を変更出来ます。"},
    {TColorField::Brightness, "明度", "明度",
     "明度(Bright)を０％から１００％で設定します。選択時は、上下矢印キーでも値を変更出来ます。"},
};

}  // namespace

// What tells the RGB and the HSB sheet apart.
struct TPictureSheet {
    int sheet;  // 0 RGB, 2 HSB
    const char* sheetTip;
    const char* pictureTip;
    std::function<void(QImage&)> paint;
    std::function<void(int x, int y, bool press)> input;
    // These arrays and `labels` have three entries, one per radio button. They are read only while
    // BuildPictureSheet runs, whereas the functions are copied and live on with the widgets.
    const char* const* axisNames;
    const char* const* axisTitles;
    const char* const* axisBodies;
    const FieldLabel* labels;
    // fields_ holds the samples sheet at 0..2, the RGB sheet at 3..5 and the HSB sheet at 6..8, so
    // this is 3 or 6.
    int fieldBase;  // the sheet's first entry in fields_
    std::function<void(int axis)> onAxis;
};

QWidget* TColorEditDialogF::BuildSamplesSheet() {
    auto* sheet = new QWidget;
    sheet->setToolTip(QStringLiteral("色ｻﾝﾌﾟﾙの選択による色の設定です。"));
    auto* row = new QHBoxLayout(sheet);
    row->setContentsMargins(1, 1, 1, 1);
    grid_ = new TColorSampleGrid(
        sheet, [this](int index) { SelectSample(index); },
        [this](QPoint at) {
            // exec() blocks until the menu closes, so hints stay suppressed for just that time.
            platform::SuppressHints(true);
            sampleMenu_->exec(at - QPoint(8, 8));
            platform::SuppressHints(false);
        });
    row->addWidget(grid_, 1);
    QWidget* panel = SheetPanel(sheet, swatches_[1], beforeSwatches_[1], eyedroppers_[1], [this] {
        SetColor(before_);
        RefreshBoard();
    });
    auto* fields = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(QString::fromUtf8(kRgbLabels[i].label), panel);
        fields_[static_cast<std::size_t>(i)] = MakeField(kRgbLabels[i].field, panel);
        fields_[static_cast<std::size_t>(i)]->setToolTip(Hint(kRgbLabels[i].title, kRgbLabels[i].body));
        line->addWidget(label);
        line->addWidget(fields_[static_cast<std::size_t>(i)]);
        fields->addLayout(line);
    }
    // Position 1 lies between the swatches (0) and the eyedropper button, which moves down to 2.
    // The cast holds because SheetPanel gives its panel a QVBoxLayout.
    static_cast<QVBoxLayout*>(panel->layout())->insertLayout(1, fields);
    row->addWidget(panel);
    connect(eyedroppers_[1], &QPushButton::clicked, this, [this] { StartEyedropper(); });
    return sheet;
}

namespace {

// A picture sheet's square of two axes, the three-pixel gap and the bar of the depth axis, then the
// ring on the colour and the bar's pointer.
template <class Square, class Bar>
void PaintPicture(QImage& image, QRgb face, const TPictureSize& size, Square square, Bar bar,
                  const TPictureMarks& marks) {
    // With a square of 100, columns 0..99 show the square, 100..102 the gap in the face colour and
    // the bar starts at 103. The bar's colour depends on the row alone and is asked for once per
    // row.
    const int s = size.Square();
    for (int r = 0; r < size.height; ++r) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
        const std::uint32_t barPixel = bar(r);
        for (int i = 0; i < size.width; ++i)
            line[i] = 0xFF000000u | (i < s ? square(i, r) : i < s + 3 ? face : barPixel);
    }
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // A black ring around a white one stays visible on dark and light colours.
    painter.drawEllipse(QPoint(marks.marker.x, marks.marker.y), 8, 8);
    painter.setPen(Qt::white);
    painter.drawEllipse(QPoint(marks.marker.x, marks.marker.y), 7, 7);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The pointer's tip is on the right: with a square of 100 and pointerY 50 the corners are
    // (101, 46), (109, 50) and (101, 54), across the gap and onto the edge of the bar.
    const QPoint tri[3] = {{s + 1, marks.pointerY - 4}, {s + 9, marks.pointerY}, {s + 1, marks.pointerY + 4}};
    painter.drawPolygon(tri, 3);
}

}  // namespace

QWidget* TColorEditDialogF::BuildPictureSheet(const TPictureSheet& spec) {
    auto* sheet = new QWidget;
    sheet->setToolTip(QString::fromUtf8(spec.sheetTip));
    auto* row = new QHBoxLayout(sheet);
    row->setContentsMargins(1, 1, 1, 1);
    // A reference to the member itself, so the assignment below fills rgbPicture_ or hsbPicture_.
    TColorPicture*& picture = spec.sheet == 0 ? rgbPicture_ : hsbPicture_;
    picture = new TColorPicture(sheet, spec.paint, spec.input);
    picture->setToolTip(QString::fromUtf8(spec.pictureTip));
    row->addWidget(picture, 1);
    const auto sheetIndex = static_cast<std::size_t>(spec.sheet);
    QWidget* panel = SheetPanel(sheet, swatches_[sheetIndex], beforeSwatches_[sheetIndex],
                                eyedroppers_[sheetIndex], [this] {
                                    SetColor(before_);
                                    RefreshBoard();
                                });
    auto* fields = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* line = new QHBoxLayout;
        auto* axis = new QRadioButton(QString::fromUtf8(spec.axisNames[i]), panel);
        axis->setToolTip(Hint(spec.axisTitles[i], spec.axisBodies[i]));
        // Checked before the connection is made, so the first axis is not reported through onAxis
        // and RedrawSheet does not run on a half-built form.
        axis->setChecked(i == 0);
        connect(axis, &QRadioButton::toggled, this, [this, i, onAxis = spec.onAxis](bool on) {
            // A change of axis emits toggled twice, for the button going off and for the one going
            // on; only the latter counts.
            if (!on) return;
            onAxis(i);
            RedrawSheet();
        });
        const FieldLabel& label = spec.labels[i];
        auto& edit = fields_[static_cast<std::size_t>(spec.fieldBase + i)];
        edit = MakeField(label.field, panel);
        edit->setToolTip(Hint(label.title, label.body));
        line->addWidget(axis);
        line->addWidget(edit);
        fields->addLayout(line);
    }
    static_cast<QVBoxLayout*>(panel->layout())->insertLayout(1, fields);
    row->addWidget(panel);
    connect(eyedroppers_[sheetIndex], &QPushButton::clicked, this, [this] { StartEyedropper(); });
    return sheet;
}

QWidget* TColorEditDialogF::BuildRgbSheet() {
    // A button's index is cast straight to TRgbAxis, so names, titles and bodies must follow the
    // order of its values. The same goes for THsbAxis on the HSB sheet.
    static const char* const names[] = {"赤", "緑", "青"};
    static const char* const titles[] = {"赤を選択", "緑を選択", "青を選択"};
    static const char* const bodies[] = {
        "△で設定する奥行き方向の色に赤を選択します。△を動かして値を変えます。",
        "△で設定する奥行き方向の色に緑を選択します。△を動かして値を変えます。",
        "△で設定する奥行き方向の色に青を選択します。△を動かして値を変えます。"};
    return BuildPictureSheet(
        {0, "RGB《赤、緑、青）での色の設定です。", "色をRGB（赤、緑、青）で選択します。",
         [this](QImage& image) {
             // The inner functions capture `size` by reference, which holds because PaintPicture
             // uses them before it returns. Depth axis and colour are read at each paint, so an
             // update() is enough to show a change.
             const TPictureSize size{image.width(), image.height()};
             PaintPicture(
                 image, palette().color(QPalette::Button).rgb(), size,
                 [&](int i, int r) { return RgbSquarePixel(rgbDepth_, current_, i, r, size); },
                 [&](int r) { return RgbBarPixel(rgbDepth_, current_, r, size); },
                 RgbMarks(rgbDepth_, current_, size));
         },
         [this](int x, int y, bool press) { RgbPictureInput(x, y, press); }, names, titles, bodies,
         kRgbLabels, 3, [this](int axis) { rgbDepth_ = static_cast<TRgbAxis>(axis); }});
}

QWidget* TColorEditDialogF::BuildHsbSheet() {
    static const char* const names[] = {kHsbLabels[0].label, kHsbLabels[1].label, kHsbLabels[2].label};
    static const char* const titles[] = {"色相を選択", "彩度を選択", "明度を選択"};
    static const char* const bodies[] = {
        "△で設定する奥行き方向の色に色相を選択します。△を動かして値を変えます。",
        "△で設定する奥行き方向の色に彩度を選択します。△を動かして値を変えます。",
        "△で設定する奥行き方向の色に明度を選択します。△を動かして値を変えます。"};
    return BuildPictureSheet(
        {2, "HSB(色相、彩度、明度）による色の設定です。", "色をHSB（色相、彩度、明度）で選択します。",
         [this](QImage& image) {
             const TPictureSize size{image.width(), image.height()};
             PaintPicture(
                 image, palette().color(QPalette::Button).rgb(), size,
                 [&](int i, int r) { return HsbSquarePixel(hsbDepth_, hsb_, i, r, size); },
                 [&](int r) { return HsbBarPixel(hsbDepth_, hsb_, r, size); },
                 HsbMarks(hsbDepth_, hsb_, size));
         },
         [this](int x, int y, bool press) { HsbPictureInput(x, y, press); }, names, titles, bodies,
         kHsbLabels, 6, [this](int axis) { hsbDepth_ = static_cast<THsbAxis>(axis); }});
}

std::int32_t TColorEditDialogF::Sheet() const { return pages_->currentIndex(); }

void TColorEditDialogF::ShowSheet(std::int32_t sheet) { pages_->setCurrentIndex(sheet); }

QLineEdit* TColorEditDialogF::FieldEdit(TColorField field) const {
    // The visible sheet's edit of that field.
    const int f = static_cast<int>(field);
    // Hue, saturation and brightness exist on one sheet only: Hue is 3 and its edit is fields_[6].
    // For red, green and blue the samples sheet uses 0..2 and the other sheets fall back on the
    // RGB sheet's 3..5.
    if (f >= 3) return fields_[static_cast<std::size_t>(3 + f)];
    return fields_[static_cast<std::size_t>(Sheet() == 1 ? f : 3 + f)];
}

void TColorEditDialogF::PickColor(std::uint32_t& colour, const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption.empty() ? "色設定" : caption));
    mode_ = 1;
    dragging_ = false;
    part_.reset();
    secondBox_->hide();
    // The address is kept until PressOk writes through it, so the caller's variable has to outlive
    // Run. Until then it is not changed.
    callerColour_ = &colour;
    // The top byte is dropped here, so on OK the caller gets a value of 24 bits.
    current_ = before_ = colour & 0xFFFFFF;
    hsb_ = ColorToHsb(current_, hsb_);
    targetBox_->hide();
    rateBox_->hide();
    transparentBox_->hide();
    backgroundButton_->hide();
    okButton_->show();
    cancelButton_->show();
    adjustSize();
    TPlacedQDialog placed(*this);
    PlaceDialog(placed);
    WriteFields();
}

bool TColorEditDialogF::Run() {
    // Cleared first because the dialog can be run again; without PressOk the result stays false.
    confirmed_ = false;
    exec();
    return confirmed_;
}

// Does nothing while no colour is being edited (mode_ 0). In part mode the target is written at
// once, but neither read back nor repainted on the board: callers follow up with ReadTargetColor
// and RefreshBoard where they need them.
void TColorEditDialogF::SetColor(std::uint32_t colour) {
    if (mode_ == 0) return;
    current_ = colour & 0xFFFFFF;
    if (mode_ == 2 && part_) part_->Write(current_);
    RedrawSheet();
}

// Outside part mode this returns current_, so assigning the result to current_ changes nothing
// there. In part mode it returns what the target really holds after a write and brings the check
// boxes in line with it.
std::uint32_t TColorEditDialogF::ReadTargetColor() {
    if (mode_ != 2 || !part_) return current_;
    // setChecked emits toggled just as a click does; busy_ marks these changes as the dialog's
    // own.
    busy_ = true;
    const TColorTargetView view = part_->Read();
    transparentBox_->setEnabled(view.transparentEnabled);
    transparentBox_->setChecked(view.transparentTicked);
    transparentBox_->setToolTip(Hint("透明", view.transparentHint.c_str()));
    secondBox_->setText(QString::fromStdString(view.secondCaption));
    secondBox_->setToolTip(Hint(view.secondCaption.c_str(), view.secondHint.c_str()));
    secondBox_->setEnabled(view.secondEnabled);
    secondBox_->setChecked(view.secondTicked);
    backgroundButton_->setEnabled(view.backgroundButtonEnabled);
    busy_ = false;
    return view.colour;
}

void TColorEditDialogF::RefreshBoard() {
    if (mode_ == 2) {
        // The board follows each change at once.
        const bool held = WorkNesting == 1;
        // Only a nesting of exactly 1 is lifted for the repaint and put back afterwards; a deeper
        // one stays as it is.
        if (held) WorkNesting = 0;
        BoardUpdatePending = true;
        if (RepaintBoard) RepaintBoard();
        if (held) WorkNesting = 1;
    } else {
        // Just leaves the mark that the board needs an update, without repainting now.
        BoardUpdatePending = true;
    }
}

// Fields and swatches of all three sheets are rewritten, but only the visible picture or grid is
// repainted. The others catch up when their tab is chosen, as currentChanged comes back here.
void TColorEditDialogF::RedrawSheet() {
    WriteFields();
    if (Sheet() == 0) rgbPicture_->update();
    if (Sheet() == 2) hsbPicture_->update();
    if (Sheet() == 1) grid_->update();
}

void TColorEditDialogF::WriteFields() {
    // The RGB value of a grey holds no hue, so hsb_ is state of its own and its former value goes
    // into the conversion.
    hsb_ = ColorToHsb(current_, hsb_);
    // busy_ is a plain flag and not a counter: the end of this method clears it, so it must not be
    // called from inside another busy section.
    busy_ = true;
    const TColorState state{current_, hsb_};
    // One entry per slot of fields_: samples sheet, RGB sheet, HSB sheet.
    const TColorField order[] = {TColorField::Red, TColorField::Green,      TColorField::Blue,
                                 TColorField::Red, TColorField::Green,      TColorField::Blue,
                                 TColorField::Hue, TColorField::Saturation, TColorField::Brightness};
    // An edit with the focus and unfinished typing is left alone, or a redraw would wipe out what
    // the user is entering. CommitField clears the modified mark to let its own edit be rewritten.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!fields_[i]->hasFocus() || !fields_[i]->isModified())
            fields_[i]->setText(QString::fromStdString(ColorFieldText(order[i], state)));
    for (std::size_t i = 0; i < 3; ++i) {
        static_cast<TSwatch*>(swatches_[i])->SetColour(current_);
        static_cast<TSwatch*>(beforeSwatches_[i])->SetColour(before_);
    }
    busy_ = false;
}

void TColorEditDialogF::CommitField(TColorField field) {
    if (busy_ || mode_ == 0) return;
    // Enter and the arrow keys commit the edit that has the focus. When the focus has already
    // moved on, say from red to green, the property does not match and FieldEdit finds the edit
    // that was left.
    QLineEdit* edit = qobject_cast<QLineEdit*>(focusWidget());
    if (!edit || edit->property("colourField").toInt() != static_cast<int>(field)) edit = FieldEdit(field);
    const std::int32_t value = ClampColorField(field, edit->text().toStdString());
    const TColorState next = CommitColorField(field, value, {current_, hsb_});
    edit->setModified(false);
    // Set before SetColor, whose redraw derives hsb_ from the RGB colour and the former hsb_; the
    // former value then is the one just entered.
    if (field >= TColorField::Hue) hsb_ = next.hsb;
    SetColor(next.colour);
    // The target may hold another colour than the one written, so the field, the swatches and hsb_
    // go by what was read back.
    current_ = ReadTargetColor();
    if (field >= TColorField::Hue) hsb_ = ColorToHsb(current_, next.hsb);
    busy_ = true;
    edit->setText(QString::fromStdString(ColorFieldText(field, {current_, hsb_})));
    busy_ = false;
    RedrawSheet();
    edit->selectAll();
    RefreshBoard();
}

void TColorEditDialogF::StepField(TColorField field, bool up) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(focusWidget());
    if (!edit || edit->property("colourField").toInt() != static_cast<int>(field)) edit = FieldEdit(field);
    // Text that is not a whole number counts as 0, so Up in an empty field gives 1 and Down gives
    // -1. CommitField then passes the value through ClampColorField.
    const int value = edit->text().trimmed().toInt() + (up ? 1 : -1);
    edit->setText(QString::number(value));
    CommitField(field);
}

void TColorEditDialogF::SelectSample(std::int32_t index) {
    SetColor(index >= 0 && index < 256 ? ColorSamples[static_cast<std::size_t>(index)] : 0xFFFFFF);
    // The index is kept even when it lies outside 0..255; EyedropperRelease checks the range
    // before it writes a sample.
    selectedSample_ = index;
    grid_->selected = index;
    current_ = ReadTargetColor();
    RedrawSheet();
    RefreshBoard();
}

// Only the palette goes back to the fixed colours; the colour being edited stays.
void TColorEditDialogF::ResetSamples() {
    for (int i = 0; i < 256; ++i) ColorSamples[static_cast<std::size_t>(i)] = FixedPaletteColor(i);
    grid_->update();
}

void TColorEditDialogF::RgbPictureInput(std::int32_t x, std::int32_t y, bool press) {
    const TPictureSize size{rgbPicture_->width(), rgbPicture_->height()};
    if (press) {
        dragging_ = true;
        // Decided once per press, so a drag that starts on the square stays with it when the
        // pointer strays over the bar. With a square of 100, x = 100 still belongs to the square
        // and x = 101 to the bar.
        pressOnBar_ = x > size.Square();
    } else if (!dragging_ || !(QApplication::mouseButtons() & Qt::LeftButton)) {
        // The button was released unnoticed or the drag never began here: later moves are ignored
        // until the next press.
        dragging_ = false;
        return;
    }
    SetColor(RgbPictureStep(rgbDepth_, current_, x, y, pressOnBar_, size));
    current_ = ReadTargetColor();
    RedrawSheet();
}

void TColorEditDialogF::HsbPictureInput(std::int32_t x, std::int32_t y, bool press) {
    const TPictureSize size{hsbPicture_->width(), hsbPicture_->height()};
    if (press) {
        dragging_ = true;
        pressOnBar_ = x > size.Square();
    } else if (!dragging_ || !(QApplication::mouseButtons() & Qt::LeftButton)) {
        dragging_ = false;
        return;
    }
    const std::uint32_t next = HsbPictureStep(hsbDepth_, ColorToHsb(current_, hsb_), x, y, pressOnBar_, size);
    SetColor(HsbToColor(next));
    // SetColor has just recomputed hsb_ from the rounded RGB colour. Putting the picked value back
    // gives the redraw below, and the next step of the drag, that value to start from.
    hsb_ = next;
    current_ = ReadTargetColor();
    RedrawSheet();
}

void TColorEditDialogF::StartEyedropper() {
    if (!platform::SlotOf<platform::ScreenPixels>().installed) {
        ShowInfoBox("この画面では、ｽﾎﾟｲﾄﾞは使用出来ません。");
        return;
    }
    if (mode_ == 1) raise();
    spoid_ = true;
    // The pictures are painted from current_, which follows the pointer while sampling; unfrozen,
    // a picture could change under the very pixel being read.
    rgbPicture_->frozen = hsbPicture_->frozen = true;
    platform::Cursors().ShowCursor(CURSPD);
    spoidPanel_->setEnabled(true);
    // Qt lets only visible widgets grab the mouse, so the panel is shown before grabMouse.
    // Tracking makes moves arrive with no button held too.
    spoidPanel_->show();
    spoidPanel_->setMouseTracking(true);
    spoidPanel_->grabMouse();
}

void TColorEditDialogF::EyedropperMove(std::int32_t screenX, std::int32_t screenY) {
    if (!spoid_) return;
    const QPoint at(screenX, screenY);
    std::optional<std::uint32_t> sample;
    // Over a visible swatch the known colour is taken instead of the screen's pixel: the current
    // one changes nothing, the other gives before_. Swatches on hidden sheets are passed over.
    for (std::size_t i = 0; i < 3 && !sample; ++i) {
        QWidget* swatch = swatches_[i];
        if (!swatch->isVisible()) continue;
        if (QRect(swatch->mapToGlobal(QPoint(0, 0)), swatch->size()).contains(at)) sample = current_;
        QWidget* old = beforeSwatches_[i];
        if (!sample && QRect(old->mapToGlobal(QPoint(0, 0)), old->size()).contains(at)) sample = before_;
    }
    if (!sample) sample = platform::ScreenPixelReader().PixelAt(screenX, screenY);
    // Only current_, the fields and the swatches follow the pointer; the target is not written
    // before the button is released. Where no pixel can be read the last colour stays.
    if (sample && *sample != current_) {
        current_ = *sample;
        WriteFields();
    }
}

void TColorEditDialogF::EyedropperRelease(bool leftButton) {
    if (!spoid_) return;
    // Cleared first, so a second call, such as the one from hideEvent or the destructor, returns
    // at once.
    spoid_ = false;
    spoidPanel_->releaseMouse();
    spoidPanel_->setEnabled(false);
    spoidPanel_->hide();
    platform::Cursors().ShowCursor(0);
    rgbPicture_->frozen = hsbPicture_->frozen = false;
    for (QPushButton* button : eyedroppers_) button->setDown(false);
    if (leftButton) {
        SetColor(current_);
        // The selected sample changes only when the samples sheet is open and a real cell is
        // selected. It takes the picked colour before the target is read back.
        if (Sheet() == 1 && selectedSample_ >= 0 && selectedSample_ < 256) {
            ColorSamples[static_cast<std::size_t>(selectedSample_)] = current_;
            grid_->update();
        }
    }
    // Another button writes nothing: part mode shows the target's own colour again.
    current_ = ReadTargetColor();
    RedrawSheet();
    RefreshBoard();
}

bool TColorEditDialogF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == spoidPanel_ && spoid_) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
            // Under the grab the pointer may be anywhere on the screen, so global coordinates are
            // used.
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            EyedropperMove(at.x(), at.y());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->globalPosition().toPoint();
            // Samples once more at the point of release, so that the colour there counts even if
            // no move came before it.
            EyedropperMove(at.x(), at.y());
            EyedropperRelease(mouse->button() == Qt::LeftButton);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const QVariant field = watched->property("colourField");
        auto* key = static_cast<QKeyEvent*>(event);
        if (edit && field.isValid()) {
            const auto f = static_cast<TColorField>(field.toInt());
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                StepField(f, key->key() == Qt::Key_Up);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                CommitField(f);
                return true;
            }
        }
        // The transparency edit has no colour property and is recognised by its address. As in
        // StepField, text that is not a number counts as 0.
        if (watched == rateEdit_ && part_) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                SetTransparencyValue(rateEdit_->text().trimmed().toInt() +
                                     (key->key() == Qt::Key_Up ? 1 : -1));
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                SetTransparencyValue(rateEdit_->text().trimmed().toInt());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TColorEditDialogF::keyPressEvent(QKeyEvent* event) {
    // The board's shortcuts for every window work here too.
    ForwardKeyToBoard(*event);
    // Enter in a field commits it and does not press OK.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void TColorEditDialogF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    // Taken before the user can change anything; hideEvent's Restore() is the counterpart.
    if (mode_ == 2 && part_) part_->TakeUndoCopy();
    ShowSheet(rememberedSheet);
    // Needed although ShowSheet may redraw: setCurrentIndex emits currentChanged only when the
    // index really changes.
    RedrawSheet();
}

void TColorEditDialogF::hideEvent(QHideEvent* event) {
    // Ends the eyedropper while the part can still be read, before its state is restored.
    if (spoid_) EyedropperRelease(false);
    if (mode_ == 2 && part_) {
        // Runs after OK as well, since accept() hides the dialog; Confirm() therefore has to come
        // before accept().
        part_->Restore();
        RefreshBoard();
    }
    rememberedSheet = Sheet();
    QDialog::hideEvent(event);
}

void TColorEditDialogF::PressOk() {
    // The result is written before accept(), which ends the exec() in Run, so the caller finds its
    // colour set as soon as Run returns true.
    if (mode_ == 1 && callerColour_) *callerColour_ = current_;
    if (mode_ == 2 && part_) part_->Confirm();
    confirmed_ = true;
    accept();
}

}  // namespace tallisk
