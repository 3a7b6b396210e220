/*
 * Runs a modal dialog in which the connectors of a part, or in figure mode the points of a drawn
 * figure, are listed, moved, added and deleted. Edit sets the part, fills the controls, waits in
 * exec and finishes up. List, fields, arrow keys and preview work on the element numbered
 * selected_ and write straight into the part, after which the preview and the list line are
 * renewed. While busy_ is set, SelectLine and ApplyFields return at once, so filling the controls
 * cannot change the part. part_ becomes null when ForgetPart ends the edit early.
 */
#include "editors/ConnectorEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "common/Placement.h"
#include "dialogs/PlacedQDialog.h"
#include "expr/Prog.h"
#include "imaging/Resample.h"
#include "kinds/DrawObjData.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "platform/Bitmap.h"
#include "platform/qt/QtBitmap.h"

namespace tallisk {

namespace {

QString Hint(const char* title, const char* body) {
    return QString::fromUtf8(title) + "\n" + QString::fromUtf8(body);
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

void FillBox(QComboBox& box, const std::vector<std::string>& entries) {
    box.clear();
    for (const std::string& entry : entries) box.addItem(Q(entry));
}

// The box's text, also as its first entry, selected.
void SetFirstEntry(QComboBox& box, const QString& text) {
    // setItemText needs an existing entry. Entry 0 is a slot for the current value and is
    // overwritten at each call; the presets after it stay selectable.
    if (box.count() == 0) box.addItem(text);
    box.setItemText(0, text);
    box.setCurrentIndex(0);
    box.setEditText(text);
}

}  // namespace

// The preview: the dialog's picture stretched onto the box; the left button picks and drags.
class TConnectorPreview final : public QWidget {
public:
    explicit TConnectorPreview(TConnectorEditF& dialog) : QWidget(&dialog), dialog_(dialog) {
        setFixedSize(400, 300);
        setCursor(Qt::SizeAllCursor);
        setToolTip(Hint("ｺﾈｸﾀ表示",
                        "ｺﾈｸﾀ一覧でｺﾈｸﾀ選択時にはｺﾈｸﾀ位置を中心に表示した表示になりﾄﾞﾗｯｸﾞで移動して"
                        "ｺﾈｸﾀ位置を調整することが出来ます。"));
    }
    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!Picture.isNull()) painter.drawImage(rect(), Picture);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            dialog_.PreviewPress(event->position().toPoint().x(), event->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        dialog_.PreviewMove(event->position().toPoint().x(), event->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) dialog_.PreviewRelease();
    }

private:
    TConnectorEditF& dialog_;
};

TConnectorEditF::TConnectorEditF(QWidget* owner) : QDialog(owner) {
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    preview_ = new TConnectorPreview(*this);
    layout->addWidget(preview_, 0, Qt::AlignHCenter);
    list_ = new QListWidget(this);
    list_->setToolTip(Hint("コネクタ一覧",
                           "部品のｺﾈｸﾀ一覧です。選択して編集や削除が出来ます。選択中をｸﾘｯｸすることで"
                           "選択解除になります。"));
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* grid = new QGridLayout;
    position_ = new QComboBox(this);
    position_->setEditable(true);
    position_->setToolTip(Hint("位置(X,Y)",
                               "ｺﾈｸﾀの部品上の位置です。値を入力して編集出来ます。XとYの値の間には"
                               ",(ｶﾝﾏ)を入れて下さい。"));
    kind_ = new QComboBox(this);
    size_ = new QComboBox(this);
    size_->setEditable(true);
    size_->setToolTip(Hint("ｻｲｽﾞ",
                           "ｺﾈｸﾀのｻｲｽﾞ(半径)です。ｺﾈｸﾀｻｲｽﾞは部品を拡大しても変化しません。値を入力して"
                           "編集出来ます。"));
    variable_ = new QComboBox(this);
    variable_->setToolTip(Hint("変数割当", "ｺﾈｸﾀに変数を割り当てて接続することで値の共有が出来ます。"));
    sizeLabel_ = new QLabel(QStringLiteral("ｻｲｽﾞ"), this);
    variableLabel_ = new QLabel(QStringLiteral("変数"), this);
    grid->addWidget(new QLabel(QStringLiteral("位置"), this), 0, 0);
    grid->addWidget(position_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("種類"), this), 0, 2);
    grid->addWidget(kind_, 0, 3);
    grid->addWidget(sizeLabel_, 1, 0);
    grid->addWidget(size_, 1, 1);
    grid->addWidget(variableLabel_, 1, 2);
    grid->addWidget(variable_, 1, 3);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    delete_ = new QPushButton(this);
    add_ = new QPushButton(this);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setToolTip(Hint("閉じる", "ｺﾈｸﾀ編集を閉じます。"));
    for (QPushButton* b : {delete_, add_, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    for (QComboBox* box : {position_, size_}) {
        // Focus and keys reach the box, the focus proxy of its text field, which hands them on
        // without filters.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        // This signal comes when an entry is chosen. Text that was typed is applied by
        // eventFilter, on Enter or when the focus leaves.
        connect(box, &QComboBox::textActivated, this, [this] { ApplyFields(); });
    }
    // activated comes from the user's choice and not from setCurrentIndex, so showing an element
    // does not write it back.
    connect(kind_, &QComboBox::activated, this, [this] { ApplyFields(); });
    connect(variable_, &QComboBox::activated, this, [this] { ApplyFields(); });
    // itemPressed also comes for the line already selected, which SelectLine needs to undo the
    // selection.
    connect(list_, &QListWidget::itemPressed, this,
            [this](QListWidgetItem* item) { SelectLine(list_->row(item), true); });
    connect(add_, &QPushButton::clicked, this, [this] { AddElement(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteElement(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

TConnectorEditF::~TConnectorEditF() = default;

QWidget* TConnectorEditF::Preview() const { return preview_; }

// Null unless the part is a drawing with its data present. In figure mode ElementCount is 0 then,
// so code that has checked an index against it may use Figure() without a test.
TDrawObjData* TConnectorEditF::Figure() const {
    if (!part_ || part_->Kind != KindDraw) return nullptr;
    return dynamic_cast<TDrawObjData*>(part_->KindData.get());
}

bool TConnectorEditF::Edit(TObj& part, bool figureMode) {
    part_ = &part;
    figureMode_ = figureMode;
    Prepare();
    exec();
    // ForgetPart clears part_ while exec is still running, so it must be tested again here. The
    // dialog's result is not looked at: closing by the button or by Escape keeps the changes
    // alike.
    const bool kept = part_ != nullptr;
    if (kept) Finish();
    undoCopy_.reset();
    preview_->Picture = QImage();
    part_ = nullptr;
    figureMode_ = false;
    return kept;
}

// The argument may be a parent of the edited part. part_ is cleared before reject, so that a focus
// change during closing finds no part in ApplyFields.
void TConnectorEditF::ForgetPart(TObj& part) {
    if (!part_ || !part.ContainsPart(part_)) return;
    part_ = nullptr;
    dragging_ = false;
    reject();
}

void TConnectorEditF::Prepare() {
    busy_ = true;
    const QString name = Q(part_->Name);
    if (figureMode_) {
        setWindowTitle(QStringLiteral("図形編集 - ") + name);
        FillBox(*kind_, FigurePointKindEntries());
        delete_->setText(QStringLiteral("ﾎﾟｲﾝﾄ削除"));
        delete_->setToolTip(Hint("ﾎﾟｲﾝﾄ削除", "選択中のﾎﾟｲﾝﾄを削除します。"));
        add_->setText(QStringLiteral("ﾎﾟｲﾝﾄ追加"));
        add_->setToolTip(Hint("ﾎﾟｲﾝﾄ追加", "選択中のｺﾈｸﾀの次にｺﾈｸﾀを追加します。"));
        // The copy must be taken before the first change, because Finish hands it over as the
        // earlier state for the undo step. A part without a parent gets none, and Finish then
        // records nothing.
        if (part_->Parent) undoCopy_ = std::make_unique<TObj>(nullptr, *part_, false, -1);
    } else {
        setWindowTitle(QStringLiteral("ｺﾈｸﾀ編集 - ") + name);
        FillBox(*kind_, ConnectorKindEntries());
        delete_->setText(QStringLiteral("ｺﾈｸﾀ削除"));
        delete_->setToolTip(Hint("ｺﾈｸﾀ削除", "選択中のｺﾈｸﾀを削除します。"));
        add_->setText(QStringLiteral("ｺﾈｸﾀ追加"));
        add_->setToolTip(Hint("ｺﾈｸﾀ追加", "選択中のｺﾈｸﾀの次にｺﾈｸﾀを追加します。"));
        FillBox(*size_, {"2", "5", "10", "20", "30", "40", "50"});
    }
    for (QWidget* w : std::initializer_list<QWidget*>{size_, sizeLabel_, variable_, variableLabel_})
        w->setVisible(!figureMode_);
    // busy_ has to be off before FillList, which ends with a SelectLine that would otherwise
    // return at once and leave no element selected.
    busy_ = false;
    selected_ = -1;
    offsetX_ = offsetY_ = 0;
    dragging_ = false;
    FillList(-1);
    list_->setFocus();
    DrawPreview();
    TPlacedQDialog placed(*this);
    PlaceDialog(placed);
}

void TConnectorEditF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    if (OnShown)
        QMetaObject::invokeMethod(
            this, [this] { OnShown(); }, Qt::QueuedConnection);
}

void TConnectorEditF::Finish() {
    dragging_ = false;
    if (figureMode_) {
        if (undoCopy_) {
            ChangeHub().NotifyObjReplaced(undoCopy_.get(), part_, -1, nullptr);
            ChangeHub().EndUndoStep();
        }
    } else {
        TObj::UpdateConnectorPositions(*part_, nullptr);
    }
}

// --- the elements ---

std::int32_t TConnectorEditF::ElementCount() const {
    if (!part_) return 0;
    if (!figureMode_) return static_cast<std::int32_t>(part_->Connectors.size());
    const TDrawObjData* figure = Figure();
    return figure ? static_cast<std::int32_t>(figure->Points.size()) : 0;
}

// The index is not checked: callers compare it with ElementCount first, as they must for
// MoveElement and LineOf.
TEditPoint TConnectorEditF::ElementAt(std::int32_t index) const {
    if (!figureMode_) {
        const TConnector& c = *part_->Connectors[static_cast<std::size_t>(index)];
        return {c.RelX, c.RelY};
    }
    const TDrawPoint& p = Figure()->Points[static_cast<std::size_t>(index)];
    return {p.X, p.Y};
}

std::vector<TEditPoint> TConnectorEditF::Elements() const {
    std::vector<TEditPoint> out;
    for (std::int32_t i = 0; i < ElementCount(); ++i) out.push_back(ElementAt(i));
    return out;
}

// Changes the coordinates alone. During a drag, fitting a figure waits for PreviewRelease, and
// connector positions are updated in Finish.
void TConnectorEditF::MoveElement(std::int32_t index, TEditPoint to) {
    if (!figureMode_) {
        TConnector& c = *part_->Connectors[static_cast<std::size_t>(index)];
        c.RelX = to.x;
        c.RelY = to.y;
        return;
    }
    TDrawPoint& p = Figure()->Points[static_cast<std::size_t>(index)];
    p.X = to.x;
    p.Y = to.y;
}

std::string TConnectorEditF::LineOf(std::int32_t index) const {
    if (figureMode_) {
        const TDrawPoint& p = Figure()->Points[static_cast<std::size_t>(index)];
        return FigurePointLine(index, p.X, p.Y, p.Kind);
    }
    const TConnector& c = *part_->Connectors[static_cast<std::size_t>(index)];
    return ConnectorLine(index, c.RelX, c.RelY, c.Radius, c.Kind, c.GetVariableName());
}

void TConnectorEditF::ShowPositionText(const std::string& text) { SetFirstEntry(*position_, Q(text)); }

// --- the list ---

void TConnectorEditF::FillList(std::int32_t index) {
    if (!part_) return;
    // A valid index renews just that line and the position box, which leaves the selection alone.
    // Another value, such as −1, rebuilds the whole list.
    if (index >= 0 && index < ElementCount()) {
        if (QListWidgetItem* item = list_->item(index)) item->setText(Q(LineOf(index)));
        const TEditPoint at = ElementAt(index);
        ShowPositionText(PositionText(at.x, at.y));
        return;
    }
    busy_ = true;
    list_->clear();
    for (std::int32_t i = 0; i < ElementCount(); ++i) list_->addItem(Q(LineOf(i)));
    if (figureMode_) {
        FillBox(*position_, FigurePointPresets());
    } else {
        FillBox(*position_, ConnectorPresets(part_->Width, part_->Height));
        std::vector<std::string> names{""};
        // VarList is read in pairs, with the name in the first entry. With 5 entries, 0 and 2 are
        // looked at and the unpaired 4 is left out.
        for (std::size_t i = 0; i + 1 < part_->VarList.size(); i += 2)
            if (VarScope(part_->VarList[i].Code) == 1) names.push_back(part_->VarList[i].Text);
        FillBox(*variable_, names);
    }
    busy_ = false;
    SelectLine(ElementCount() > 0 ? 0 : -1, false);
}

void TConnectorEditF::SelectLine(std::int32_t line, bool fromUser) {
    if (busy_ || !part_) return;
    busy_ = true;
    // Pressing the selected line again removes the selection. Calls from the code pass false, so
    // that selecting the same line again keeps it.
    if (fromUser && line == selected_) line = -1;
    if (line >= ElementCount()) line = -1;
    list_->setCurrentRow(line);
    if (line < 0) list_->clearSelection();
    delete_->setEnabled(line >= 0);
    const bool changed = line != selected_;
    if (line >= 0) {
        const TEditPoint at = ElementAt(line);
        position_->setEnabled(true);
        ShowPositionText(PositionText(at.x, at.y));
        if (figureMode_) {
            kind_->setCurrentIndex(Figure()->Points[static_cast<std::size_t>(line)].Kind);
        } else {
            const TConnector& c = *part_->Connectors[static_cast<std::size_t>(line)];
            size_->setEnabled(true);
            size_->setEditText(QString::number(c.Radius));
            kind_->setCurrentIndex(KindListPosition(c.Kind));
            variable_->setEnabled(true);
            variable_->setCurrentIndex(variable_->findText(Q(c.GetVariableName())));
        }
    } else {
        // The kind box stays enabled and keeps its entry, because AddElement reads the new
        // connector's kind from it.
        position_->setEnabled(false);
        ShowPositionText("");
        size_->setEnabled(false);
        size_->setEditText("");
        variable_->setEnabled(false);
        variable_->setCurrentIndex(-1);
    }
    busy_ = false;
    // The program's own calls redraw even for the same line, because the list or the element
    // behind it may have changed.
    if (changed || !fromUser) {
        selected_ = line;
        DrawPreview();
    }
}

// --- the fields ---

void TConnectorEditF::ApplyFields() {
    if (busy_ || !part_ || selected_ < 0 || selected_ >= ElementCount()) return;
    if (figureMode_) return ApplyPointFields();
    TConnector& c = *part_->Connectors[static_cast<std::size_t>(selected_)];
    const TEditPoint at = ReadPositionText(position_->currentText().toStdString());
    const std::int32_t radius = ReadRadiusText(size_->currentText().toStdString());
    const std::int32_t variable =
        TProgF::FindVariableEntry(*part_, variable_->currentText().trimmed().toStdString());
    const std::uint8_t kind = KindAtListPosition(kind_->currentIndex());
    // One edit can arrive here more than once, for example by Enter and then by the focus leaving
    // the box. Unchanged values stop here, so the part is not unlinked and marked as changed
    // again.
    if (at.x == c.RelX && at.y == c.RelY && radius == c.Radius && variable == c.VarIndex && kind == c.Kind)
        return;
    c.RelX = at.x;
    c.RelY = at.y;
    c.Radius = radius;
    if (variable != c.VarIndex) c.SetVariableIndex(variable);
    c.Kind = kind;
    DrawPreview();
    FillList(selected_);
    TObj::UnlinkConnectors(*part_, nullptr);
    TObj::UpdateConnectorPositions(*part_, nullptr);
    part_->MarkDirty();
}

void TConnectorEditF::ApplyPointFields() {
    TDrawObjData* figure = Figure();
    if (!figure) return;
    TDrawPoint& p = figure->Points[static_cast<std::size_t>(selected_)];
    const TEditPoint at = ReadPositionText(position_->currentText().toStdString());
    // With nothing chosen the index is −1, which would become 255 as a byte; it is taken as 0
    // instead.
    const auto kind = static_cast<std::uint8_t>(std::max(0, kind_->currentIndex()));
    if (at.x == p.X && at.y == p.Y && kind == p.Kind) return;
    p.X = at.x;
    p.Y = at.y;
    p.Kind = kind;
    figure->FitSizeToPointsNow();
    DrawPreview();
    FillList(selected_);
    part_->MarkDirty();
}

void TConnectorEditF::StepSelected(TEditArrow arrow) {
    if (selected_ < 0) return;
    // Starts from the text in the box, so a typed value that was not applied yet counts. The step
    // is made in shown coordinates; y changes its sign on the way back, so a shown 7 is passed on
    // as −7, and ApplyFields then stores it.
    const TEditPoint typed = ReadPositionText(position_->currentText().toStdString());
    const TEditPoint shown = StepShownPosition({typed.x, ShownY(typed.y)}, arrow);
    ShowPositionText(PositionText(shown.x, -shown.y));
    ApplyFields();
}

// --- adding and deleting ---

void TConnectorEditF::AddElement() {
    if (!part_) return;
    const std::int32_t at = selected_ < 0 ? 0 : selected_ + 1;
    if (figureMode_) {
        TDrawObjData* figure = Figure();
        if (!figure) return;
        TDrawPoint point;
        point.Kind = 1;
        figure->Points.insert(figure->Points.begin() + at, point);
        figure->FitSizeToPointsNow();
        part_->MarkDirty();
        FillList(-1);
        SelectLine(at, false);
        return;
    }
    auto connector = std::make_unique<TConnector>();
    connector->Kind = kind_->currentIndex() < 0 ? static_cast<std::uint8_t>(FixInput)
                                                : KindAtListPosition(kind_->currentIndex());
    const std::int32_t typed = ReadRadiusText(size_->currentText().toStdString());
    connector->Radius = typed > 0 ? typed : 10;
    connector->Owner = part_;
    part_->Connectors.insert(part_->Connectors.begin() + at, std::move(connector));
    RelinkAfterListChange();
    FillList(-1);
    SelectLine(at, false);
}

void TConnectorEditF::RelinkAfterListChange() {
    // Inserting at 1 in a list of three moves the old 1 and 2 to 2 and 3, so what was tied to the
    // old numbers is dropped, bound again by name and then placed.
    TObj::UnlinkConnectors(*part_, nullptr);
    // The variables remember their first bound connector by position: bind again after the shift.
    for (const auto& c : part_->Connectors) c->BindVariableByName(c->GetVariableName());
    TObj::UpdateConnectorPositions(*part_, nullptr);
    part_->MarkDirty();
}

void TConnectorEditF::DeleteElement() {
    if (!part_ || selected_ < 0 || selected_ >= ElementCount()) return;
    // Kept because FillList sets selected_ back to the first line.
    const std::int32_t line = selected_;
    if (figureMode_) {
        Figure()->SetPoint(line, 15, 0, 0);
        part_->MarkDirty();
    } else {
        TObj::DeleteConnectors(*part_, line, nullptr);
    }
    FillList(-1);
    // The line that moved up is selected, or the new last one: deleting 4 of 0..4 gives min(4, 3)
    // = 3. An emptied list gives −1, no selection.
    SelectLine(std::min(line, ElementCount() - 1), false);
}

// --- the preview ---

void TConnectorEditF::DrawPreview() {
    if (!part_) return;
    const std::int32_t w = preview_->width();
    const std::int32_t h = preview_->height();
    const IntRect bounds = part_->GetBoundsWithChildren(part_, 1, 1, false, false);
    // scale_ is the number of part units for one preview pixel, so a larger value shows the part
    // smaller.
    scale_ = PreviewScale(std::int64_t{bounds.right} - bounds.left, std::int64_t{bounds.bottom} - bounds.top,
                          w, h);
    offsetX_ = offsetY_ = 0;
    if (selected_ >= 0 && selected_ < ElementCount()) {
        const TEditPoint at = ElementAt(selected_);
        if (figureMode_) {
            // Doubling shows the figure at half size. An element at x = 100 with a scale of 0.5
            // gets the offset trunc(100 / 1) = 100, against 200 for a connector.
            scale_ *= 2;
            offsetX_ = std::trunc(at.x / scale_);
            offsetY_ = std::trunc(at.y / scale_);
        } else {
            offsetX_ = at.x / scale_;
            offsetY_ = at.y / scale_;
        }
    }
    // The picture's origin is its middle: 400 by 300 runs from −200 to 200 and from −150 to 150.
    // An odd size keeps its full width because the second half is taken by subtraction.
    TImg image(-(w / 2), -(h / 2), w - w / 2, h - h / 2);
    image.Fill(0xFFFFFFFFu);
    const double k = 1 / scale_;
    part_->RenderPageWithMatrix(part_, image, TDrawMatrix{k, 0, offsetX_, 0, k, offsetY_}, -1);
    // Must carry the same scale and offset as the matrix above, or the handles would not lie on
    // the drawn part. The offset has the opposite sign in the two.
    TObjMatrix m{{0, 0, 0, 0, 0, 0, k, 0, -offsetX_, 0, k, -offsetY_}};
    m.SolveInverse();
    if (figureMode_) {
        if (Figure())
            for (std::int32_t i = 0; i < ElementCount(); ++i) part_->DrawFigurePointHandle(&image, i, m);
    } else {
        for (std::int32_t i = 0; i < ElementCount(); ++i) TObj::DrawConnector(*part_, image, i, m, k);
    }
    if (image.HasBuffer()) {
        for (std::int32_t y = 0; y < image.Height; ++y) {
            std::uint32_t* row = image.Row(y);
            // The middle row is treated whole and other rows at their middle pixel, so the
            // crossing point is changed once and not twice.
            if (y == image.Height / 2) {
                for (std::int32_t x = 0; x < image.Width; ++x) row[x] = CrossPixel(row[x]);
            } else {
                row[image.Width / 2] = CrossPixel(row[image.Width / 2]);
            }
        }
    }
    platform::Bitmap bitmap;
    image.CopyToBitmap(bitmap);
    // The bitmap ends with this method; the deep copy lets the widget keep painting afterwards.
    preview_->Picture = platform::ToQImage(bitmap).copy();
    preview_->update();
}

void TConnectorEditF::PreviewPress(std::int32_t x, std::int32_t y) {
    if (!part_) return;
    if (selected_ < 0) {
        // Without a selection the offsets are 0, so distance from the middle times scale_ gives
        // the part position: x = 260 of 400 at a scale of 0.5 gives 30. This press selects;
        // dragging needs another one.
        const TEditPoint at{(x - preview_->width() / 2) * scale_, (y - preview_->height() / 2) * scale_};
        const std::int32_t nearest = NearestElement(Elements(), at);
        if (nearest >= 0) SelectLine(nearest, false);
        return;
    }
    if (selected_ >= ElementCount()) return;
    dragging_ = true;
    pressX_ = x;
    pressY_ = y;
    const TEditPoint at = ElementAt(selected_);
    dragStart_ = {DragStart(at.x), DragStart(at.y)};
}

void TConnectorEditF::PreviewMove(std::int32_t x, std::int32_t y) {
    if (!dragging_ || !part_ || selected_ < 0 || selected_ >= ElementCount()) return;
    if (figureMode_ && !Figure()) return;
    // Reckoned from the position and mouse point at the press, not from the last move, so rounding
    // does not add up over a long drag.
    MoveElement(selected_, DragPosition(dragStart_, x - pressX_, y - pressY_, scale_));
    DrawPreview();
    FillList(selected_);
}

void TConnectorEditF::PreviewRelease() {
    if (!dragging_) return;
    dragging_ = false;
    if (figureMode_)
        if (TDrawObjData* figure = Figure()) {
            // The size is fitted once the drag is over, and the preview is drawn again because it
            // takes its scale from the bounds.
            figure->FitSizeToPointsNow();
            part_->MarkDirty();
            DrawPreview();
        }
}

// --- keys ---

bool TConnectorEditF::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the position or size box applies what was typed.
    if (event->type() == QEvent::FocusOut && watched != list_) ApplyFields();
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == list_) {
        switch (key->key()) {
            case Qt::Key_Left:
                StepSelected(TEditArrow::Left);
                return true;
            case Qt::Key_Right:
                StepSelected(TEditArrow::Right);
                return true;
            case Qt::Key_Up:
                StepSelected(TEditArrow::Up);
                return true;
            case Qt::Key_Down:
                StepSelected(TEditArrow::Down);
                return true;
            case Qt::Key_PageDown:
                if (selected_ + 1 < ElementCount()) SelectLine(selected_ + 1, false);
                // True even at either end of the list: otherwise the list widget would move its
                // own current line and selected_ would not follow.
                return true;
            case Qt::Key_PageUp:
                if (selected_ > 0) SelectLine(selected_ - 1, false);
                return true;
            default:
                break;
        }
    } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Returning true keeps Enter from the combo box, which would add the typed text as a new
        // entry.
        ApplyFields();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tallisk
