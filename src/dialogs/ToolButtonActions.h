#pragma once
// The tool-button catalogue at work: the art and action of every button of the bar, the "Tool"
// operations of scripts, the button parts dragged off the bar and the layout dialog.  One long-lived
// instance, installed at start-up, reaching the main window through its host.
#include <QPointer>
#include <cstdint>
#include <string>

#include "board/BoardNeighbours.h"
#include "dialogs/QzDialogRules.h"
#include "dialogs/ToolButtonCatalogue.h"
#include "machine/BoardCommandServices.h"
#include "platform/ServiceSlot.h"

class QWidget;

namespace tallisk {

class TImg;
class TObj;
class TQzBtnConfigF;
class TQzDialogF;
class TQzNewF;
class TQzExeDM;

// Owner: the main window.  What the buttons' actions ask of the window that holds the board.
class TToolButtonHostNone;
class TToolButtonHost {
public:
    using None = TToolButtonHostNone;
    virtual ~TToolButtonHost() = default;
    // The window that owns the dialogs; null while there is none.
    virtual QWidget* Owner() = 0;
    // The main command dialog, made hidden on first need; null while there is no window.
    virtual TQzDialogF* MainDialog() = 0;
    // An edit-panel action code carried out on the selected part, or on the board without one.
    virtual void RunPartAction(std::int32_t code) = 0;
    // The editor of a part's content (text, sound, recording...).
    virtual void OpenPartEditor(TObj& part) = 0;
    // One of the scissors panel's answers (1 screen capture, 4 drawing to parts, 6 background to
    // parts, 7 page to part).
    virtual void RunScissorsAnswer(std::int32_t answer) = 0;
    // A button whose command the program cannot carry out yet tells so, naming it.
    virtual void SayNotAvailable(const std::string& function) = 0;
};
class TToolButtonHostNone : public TToolButtonHost {
public:
    QWidget* Owner() override { return nullptr; }
    TQzDialogF* MainDialog() override { return nullptr; }
    void RunPartAction(std::int32_t) override {}
    void OpenPartEditor(TObj&) override {}
    void RunScissorsAnswer(std::int32_t) override {}
    void SayNotAvailable(const std::string&) override {}
};
inline TToolButtonHost& ToolButtonHost() { return platform::SlotOf<TToolButtonHost>().Get(); }

class TToolButtonActions final : public TToolButtonCatalogue, public TToolButtonDialog {
public:
    TToolButtonActions();
    ~TToolButtonActions() override;
    TToolButtonActions(const TToolButtonActions&) = delete;
    TToolButtonActions& operator=(const TToolButtonActions&) = delete;

    void InstallInto(platform::ServiceInstallations& services);

    // The 50 x 50 art of an id (transparent where the button shows the bar's ground) and its caption.
    std::string GetButtonArt(std::int32_t id, TImg& art);

    // TToolButtonCatalogue
    std::string RenderCustomButton(std::int32_t id, TImg& image) override;
    void MakeToolButtonPart(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image) override;
    void RunToolButtonAction(std::int32_t id) override;
    void OpenButtonLayout() override;
    void ShowForButton(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image) override;

    // TToolButtonDialog
    void ShowToolByKey(const std::string& key) override;
    void SetPenTypeByKey(const std::string& key, const std::string& text) override;
    void SetPenSizeByKey(const std::string& key, const std::string& text) override;
    void SetPenColorByKey(const std::string& key, const std::string& text) override;
    void PressToolByKey(const std::string& key) override;

private:
    // The new/add dialog whose buttons the catalogue presses, made hidden on first need.
    TQzNewF& NewDialog();
    // A button of the main command dialog pressed as a click would, the dialog not shown.
    void PressMainDialogButton(std::int32_t id, TQzDialogButton button);
    // The pen or eraser slot of a key when its id lies in [first, last]; null otherwise.
    TQzExeDM* SlotEngine(const std::string& key, std::int32_t first, std::int32_t last, std::int32_t& id);
    void StoreSlot(TQzExeDM& engine, std::int32_t id, const TPenSlotValues& values);

    // The window owns the dialogs made with it and frees them when it goes.
    QPointer<TQzNewF> newDialog_;
    QPointer<TQzBtnConfigF> layoutDialog_;
};

// Whether a part action button would switch moving or clicks on (true) or off for the target: the
// board stands for every part on its current page but pens and fills.
bool AnyMovable(const TObj& target, const TObj& board);
bool AnyClickable(const TObj& target, const TObj& board);

}  // namespace tallisk
