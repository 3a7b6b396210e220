#pragma once
// The find and replace dialog of the expression memo.
#include <QDialog>

#include "editors/FindRules.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tallisk {

class TFindF final : public QDialog {
public:
    explicit TFindF(QWidget* owner);
    // The memo searched, set before each showing.
    void SetTarget(QPlainTextEdit* memo) { target_ = memo; }
    void Run(TFindAction action);

    QLineEdit* FindBox() const { return findBox_; }
    QLineEdit* ReplaceBox() const { return replaceBox_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* target_ = nullptr;
    QLineEdit* findBox_ = nullptr;
    QLineEdit* replaceBox_ = nullptr;
    QPushButton* findButton_ = nullptr;
};

}  // namespace tallisk
