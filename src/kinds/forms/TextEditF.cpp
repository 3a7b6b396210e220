#include "kinds/forms/TextEditF.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "kinds/EditorRules.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// Bold 1, italic 2, underline 4, strike-out 8.
constexpr int kStyleBits[4] = {1, 2, 4, 8};

QTextCharFormat ToQt(const platform::RichCharFormat& f) {
    QTextCharFormat q;
    q.setFontFamilies({QString::fromStdString(f.Face)});
    q.setFontPointSize(f.Size > 0 ? f.Size : 1);
    q.setForeground(QColor::fromRgb(f.Colour & 0xFFFFFF));
    q.setFontWeight(f.Bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.Italic);
    q.setFontUnderline(f.Underline);
    q.setFontStrikeOut(f.StrikeOut);
    return q;
}

platform::RichCharFormat FromQt(const QTextCharFormat& q, platform::RichCharFormat f) {
    const QStringList families = q.fontFamilies().toStringList();
    if (!families.isEmpty()) f.Face = families.front().toStdString();
    if (q.fontPointSize() > 0) f.Size = static_cast<std::int32_t>(q.fontPointSize() + 0.5);
    if (q.hasProperty(QTextFormat::ForegroundBrush)) f.Colour = q.foreground().color().rgb() & 0xFFFFFF;
    f.Bold = q.fontWeight() >= QFont::Bold;
    f.Italic = q.fontItalic();
    f.Underline = q.fontUnderline();
    f.StrikeOut = q.fontStrikeOut();
    return f;
}

Qt::Alignment ToQt(platform::RichAlign a) {
    switch (a) {
        case platform::RichAlign::Centre:
            return Qt::AlignHCenter;
        case platform::RichAlign::Right:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

platform::RichAlign FromQt(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return platform::RichAlign::Centre;
    if (a & Qt::AlignRight) return platform::RichAlign::Right;
    return platform::RichAlign::Left;
}

std::int32_t DisplayPercent(const QWidget& w) {
    const QScreen* screen = w.screen();
    return screen ? static_cast<std::int32_t>(screen->logicalDotsPerInch() * 100 / 96) : 100;
}

}  // namespace

TTextEditF::TTextEditF(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("ﾃｷｽﾄ -"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    static const char* const kNames[4] = {"BoldBtn", "ItalicBtn", "UnderlineBtn", "StrikeBtn"};
    static const char* const kCaptions[4] = {"B", "I", "U", "S"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(kNames[i]);
        b->setText(kCaptions[i]);
        b->setCheckable(true);
        b->setToolTip(QString::fromStdString(HintOf(TextEditHints(), kNames[i])));
        const int bit = kStyleBits[i];
        connect(b, &QToolButton::clicked, this, [this, bit](bool down) { StyleClick(bit, down); });
        tools->addWidget(b);
        styleButtons_[i] = b;
    }
    tools->addStretch();
    layout->addLayout(tools);
    richEdit_ = new QTextEdit(this);
    richEdit_->setObjectName("RichEdit");
    richEdit_->setLineWrapMode(QTextEdit::NoWrap);
    richEdit_->setAcceptRichText(false);
    richEdit_->setToolTip(QString::fromStdString(HintOf(TextEditHints(), "RichEdit")));
    layout->addWidget(richEdit_, 1);
    okBtn_ = new QPushButton(QStringLiteral("OK (Ctrl+Enter)"), this);
    okBtn_->setObjectName("OKBtn");
    okBtn_->setToolTip(QString::fromStdString(HintOf(TextEditHints(), "OKBtn")));
    layout->addWidget(okBtn_, 0, Qt::AlignRight);
    connect(okBtn_, &QPushButton::clicked, this, &TTextEditF::ApplyAndClose);
    connect(richEdit_, &QTextEdit::textChanged, this, &TTextEditF::RichEditChange);
    connect(richEdit_, &QTextEdit::cursorPositionChanged, this, &TTextEditF::SelectionChange);
    // Ctrl+Enter and Esc finish editing; Ctrl+B, I, U and K flip the style buttons.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                    QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &TTextEditF::ApplyAndClose);
    }
    const Qt::Key styleKeys[4] = {Qt::Key_B, Qt::Key_I, Qt::Key_U, Qt::Key_K};
    for (int i = 0; i < 4; ++i) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | styleKeys[i]), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QToolButton* button = styleButtons_[i];
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
    }
}

TTextEditF::~TTextEditF() = default;

QToolButton* TTextEditF::StyleButton(int bit) const {
    for (int i = 0; i < 4; ++i)
        if (kStyleBits[i] == bit) return styleButtons_[i];
    return nullptr;
}

void TTextEditF::OpenFor(TObj* board, TObj& part, const IntRect& anchor) {
    edit_.SetBoard(board);
    edit_.SetTarget(&part);
    ShowDocument();
    const std::int32_t u = DisplayPercent(*this);
    std::int32_t w = width(), h = height();
    if (firstShow_) {
        TextEditFirstSize(u, w, h);
        resize(w, h);
        firstShow_ = false;
    }
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    std::int32_t x = 0, y = 0;
    PlaceTextEdit(anchor, w, h, work.width(), work.height(), u, x, y);
    move(x, y);
    show();
    raise();
    richEdit_->setFocus();
    QTextCursor c = richEdit_->textCursor();
    c.movePosition(QTextCursor::End);
    richEdit_->setTextCursor(c);
}

void TTextEditF::ShowDocument() {
    loading_ = true;
    richEdit_->clear();
    const platform::RichDocument& doc = edit_.Document();
    QTextCursor c(richEdit_->document());
    for (std::int32_t line = 0; line < doc.LineCount(); ++line) {
        if (line > 0) c.insertBlock();
        QTextBlockFormat block = c.blockFormat();
        block.setAlignment(ToQt(doc.Alignment(line)));
        c.setBlockFormat(block);
        const std::int32_t start = doc.LineStart(line);
        for (std::int32_t i = 0; i < doc.LineLength(line); ++i) {
            const char16_t ch = doc.Chars()[static_cast<std::size_t>(start + i)];
            c.insertText(QString(QChar(ch)), ToQt(doc.FormatAt(start + i)));
        }
        if (doc.LineLength(line) == 0) c.setCharFormat(ToQt(doc.DefaultFormat()));
    }
    richEdit_->setCurrentCharFormat(
        ToQt(doc.LineCount() > 0 && doc.Length() > 0 ? doc.FormatAt(0) : doc.DefaultFormat()));
    loading_ = false;
}

void TTextEditF::TakeDocument() {
    platform::RichDocument& doc = edit_.Document();
    const platform::RichCharFormat base = doc.DefaultFormat();
    doc.Clear();
    bool first = true;
    for (QTextBlock block = richEdit_->document()->begin(); block.isValid(); block = block.next()) {
        const platform::RichAlign align = FromQt(block.blockFormat().alignment());
        if (!first) doc.Append(u'\r', base, align);
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const platform::RichCharFormat f = FromQt(fragment.charFormat(), base);
            for (QChar ch : fragment.text()) doc.Append(ch.unicode(), f, align);
        }
        doc.SetLastAlignment(align);
    }
}

void TTextEditF::RichEditChange() {
    if (loading_) return;
    TakeDocument();
    if (edit_.Change()) edit_.ApplyToPart();
}

void TTextEditF::SelectionChange() {
    if (loading_) return;
    const QTextCharFormat f = richEdit_->currentCharFormat();
    const bool on[4] = {f.fontWeight() >= QFont::Bold, f.fontItalic(), f.fontUnderline(), f.fontStrikeOut()};
    for (int i = 0; i < 4; ++i) styleButtons_[i]->setChecked(on[i]);
}

void TTextEditF::StyleClick(int bit, bool down) {
    if (loading_) return;
    QTextCharFormat f;
    if (bit == 1) f.setFontWeight(down ? QFont::Bold : QFont::Normal);
    if (bit == 2) f.setFontItalic(down);
    if (bit == 4) f.setFontUnderline(down);
    if (bit == 8) f.setFontStrikeOut(down);
    richEdit_->mergeCurrentCharFormat(f);  // a format change runs the change flow
    RichEditChange();
}

void TTextEditF::ApplyAndClose() {
    RichEditChange();
    hide();
}

void TTextEditF::hideEvent(QHideEvent* event) {
    edit_.Finish();
    QWidget::hideEvent(event);
}

}  // namespace tallisk
