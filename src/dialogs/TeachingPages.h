#pragma once
// TActionPageF "教材ページ作成": turns the current page into a teaching page on a new page after
// it, from the parts that hide answers there: a step drill of six buttons, or one of six kinds of
// fill-in-the-blank exercise with answer pictures and their buttons.  Made for one modal showing.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QAbstractButton;
class QCheckBox;

namespace tallisk {

class TObj;

class TActionPageF final : public QDialog {
public:
    explicit TActionPageF(QWidget* owner = nullptr);
    ~TActionPageF() override;

    QCheckBox* AddShuffleBtnCBox = nullptr;
    QCheckBox* Use2PageAnserCBox = nullptr;
    QCheckBox* Use2PageAnserAffertAllCBox = nullptr;
    QCheckBox* UseGroupCBox = nullptr;
    QCheckBox* AutoMoveAnserObjCBox = nullptr;
    // The six fill-in variants (穴埋め問題１..６) in the order of the form.
    QAbstractButton* VariantButton(std::int32_t variant) const {
        return variants_[static_cast<std::size_t>(variant)];
    }
    QAbstractButton* Flash1Btn = nullptr;
    QAbstractButton* CloseBtn = nullptr;

    // The step drill.
    void Flash1BtnClick();
    // Fill-in variant 0..5.
    void BoxAnser1BtnClick(std::int32_t variant);
    void Use2PageAnserCBoxClick();

    // A button part "Btn" on the board's current page with its caption and script.
    static TObj& MakeScriptButton(TObj& board, const std::string& caption, const std::string& script);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QAbstractButton*, 6> variants_{};
};

}  // namespace tallisk
