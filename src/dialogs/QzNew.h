#pragma once
// TQzNewF: the new/add dialog behind the main command dialog's "新規追加": a new board, the folder
// of boards, a paste, and new parts of the common kinds.  Made for one modal showing; its handlers
// also work while it is not on screen.
#include <QDialog>
#include <array>
#include <cstdint>

#include "platform/ServiceSlot.h"

class QAbstractButton;
class QCheckBox;

namespace tallisk {

// Owner: the board tools.  A new part of a kind code (8 screen capture, 1 text, 3 sound, 6 table or
// graph, 10 recording) in the shown part, or as a child of the selected part.
class TNewPartCommandsNone;
class TNewPartCommands {
public:
    using None = TNewPartCommandsNone;
    virtual ~TNewPartCommands() = default;
    virtual void AddPartOfKind(std::int32_t kindCode, bool asChildOfSelected) = 0;
};
class TNewPartCommandsNone : public TNewPartCommands {
public:
    void AddPartOfKind(std::int32_t, bool) override {}
};
inline TNewPartCommands& NewPartCommands() { return platform::SlotOf<TNewPartCommands>().Get(); }

enum TQzNewButton : std::int32_t {
    NewQzBitBtn,
    OpenQzBitBtn,
    AddObjFromCBBtn,
    AddRecImgBtn,
    AddTextBitBtn,
    AddSoundObjBtn,
    AddTableObjBtn,
    AddQAPageBtn,
    AddRecObjBtn,
    CloseBtn,
    QzNewButtonCount
};

class TQzNewF final : public QDialog {
public:
    explicit TQzNewF(QWidget* owner = nullptr);
    ~TQzNewF() override;

    QAbstractButton* Button(TQzNewButton id) const { return buttons_[static_cast<std::size_t>(id)]; }
    QCheckBox* AtSelectObjCBox = nullptr;

    void NewQzBitBtnClick();
    void OpenQzBitBtnClick();
    void AddObjFromCBBtnClick();
    // "教材": the teaching-page builder, shown modally.
    void AddQAPageBtnClick();
    // The five part buttons.
    void AddPartClick(TQzNewButton button);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::array<QAbstractButton*, QzNewButtonCount> buttons_{};
};

}  // namespace tallisk
