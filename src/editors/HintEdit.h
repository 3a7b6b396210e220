#pragma once
// The part information window: one part of the open board with its name, page, geometry, flags,
// memo, relation expression and the list of compile messages and variables.  One window for the
// program, made on first use; it follows the run-mode selection.
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editors/HintEditRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolButton;

namespace tallisk {

class TObj;
class TValData;
class TExecDM;
class TFindF;

// What the window asks of its neighbours beyond the part tree and the change hub.
class THintEditHost {
public:
    virtual ~THintEditHost() = default;
    // Brings a part into view and selects it (the part search window's navigation).
    virtual void ShowPartInSearch(TObj& part) = 0;
    // The part search window, shown (Ctrl+F in the list).
    virtual void ShowPartSearch() = 0;
    // The message window, shown.
    virtual void ShowMessageWindow() = 0;
    // One line queued to the message window.
    virtual void QueueMessageLine(const std::string& line) = 0;
    // The window's size as (width << 16) + height and its message panel's height, as the board's
    // settings keep them (0: none kept); storing writes the settings back into the board.
    virtual std::pair<std::int32_t, std::int32_t> StoredInfoWindowLayout() = 0;
    virtual void StoreInfoWindowLayout(std::int32_t sizeWord, std::int32_t messagePanelHeight) = 0;
};

// The variable a drag out of the message list carries, as the main window's drop reads it.
struct TDraggedVariable {
    // The name the part's variable list uses ("x"; "@X" for a property).
    std::string ListName;
    // The part that owns the variable; null when it cannot be dropped.
    TObj* Owner = nullptr;
    TValData* Value = nullptr;
    // The property's system-variable id, -1 for a variable.
    std::int32_t PropertyId = -1;
    std::int32_t DimCount = 0;
    std::array<std::int32_t, 4> Dims{};
    // A drag out of the list runs (the main window's drag mode 5).
    bool Dragging = false;
};

// The format a variable drag carries its name in.
inline constexpr const char* kVariableDragFormat = "application/x-tallisk-variable";

class THintEditF final : public QWidget {
public:
    THintEditF(THintEditHost& host, QWidget* owner);
    ~THintEditF() override;

    // --- the shown part ---
    void SetObj(TObj* part);
    TObj* GetObj() const { return shown_; }
    void UpdateFromObj();
    // The live refresh of the run loop (every 201 ms or more while visible).
    void UpdateDispTimerTimer();
    // A part is deleted: it is no longer shown or watched.
    void ForgetPart(TObj& part);
    void MarkUpdatePending() { updatePending_ = true; }
    bool UpdatePending() const { return updatePending_; }
    void SetEditorFont(std::int32_t fontHeight, std::int32_t itemHeight);

    // --- the property side ---
    void FillNameList(bool live);
    void FillPageList(bool live);
    void ShowNumericFields(bool live);
    void ApplyField(THintField field);
    void StepField(THintField field, bool up, bool ctrl, bool shift, bool keyboard);
    void RenameFromCombo();
    void ApplyPageEntry();
    void SelectPageItem(std::int32_t index);
    void ApplyFlag(QCheckBox* box);
    void CommitMemo(bool undoable);
    void SetAngleRadians(bool radians) { radians_ = radians; }

    // --- the expression ---
    // Leaving the memo: the text goes into the part, compiled when it changed in substance.
    void CommitExpression();
    // Ctrl+Enter: stores the text and always asks for a compile and run.
    void BuildAndRun();
    void ShowExprPosition(TObj* part, std::int32_t line, std::int32_t column);
    QString GetWordAtCaret() const;
    void ReloadExpression();
    void OpenFind();
    // Commands 28 and 29: all expressions of the board to a file and back.
    void ExportExpressions();
    void ImportExpressions();

    // --- the message and variable list ---
    void RebuildMessageList();
    void ShowListLinePosition();
    void ToggleWatch();
    // The right button's menu of the names a variable line refers to, and the jump to one of them.
    void ShowGoToMenu();
    void GoToEntry(const std::string& caption);
    bool IsWatched(TObj* part, std::intptr_t idOrValue) const;
    void ToggleWatchEntry(TObj* part, std::intptr_t idOrValue);
    void TraceWatchedChange(TExecDM& machine, const std::string& name, std::int32_t flags, TValData* value,
                            TObj* part, std::int32_t depth);
    // Prints the machine's chain of run causes into the message window; the number of lines.
    std::int32_t PrintCauseTrace(TExecDM& machine, std::int32_t depth, const std::string& closing);
    // Describes the selected variable line for a drag (the description is reset first; it names
    // nothing for a line that is no variable).
    void BeginVariableDrag();
    TDraggedVariable& DraggedVariable() { return dragged_; }

    // The controls, for the tests and the window's own handlers.
    QComboBox* NameBox() const { return nameBox_; }
    QComboBox* PageBox() const { return pageBox_; }
    QLineEdit* Field(THintField field) const { return fields_[static_cast<std::size_t>(field)]; }
    QCheckBox* LockBox() const { return lockBox_; }
    QCheckBox* LocalBox() const { return localBox_; }
    QCheckBox* ClipBox() const { return clipBox_; }
    QPlainTextEdit* ObjMemo() const { return objMemo_; }
    QPlainTextEdit* EquMemo() const { return equMemo_; }
    QListWidget* MsgList() const { return msgList_; }
    QLabel* IconName() const { return iconName_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    QWidget* BuildFields();
    void BuildMenus();
    bool Runs() const;
    bool Belongs(const TObj* part) const;
    TObj* BoardRoot() const;
    void PaintPreview();
    // The size and message panel height the board's settings keep: applied when shown, stored when
    // the user changes them.
    void RestoreLayout();
    void StoreLayout(bool size, bool messagePanel);
    // Preview, kind, flags, lists and fields; `live` leaves what the user is typing alone.
    void ShowProperties(bool live);
    bool FieldEvent(THintField field, QEvent* event);
    bool ComboEvent(QComboBox* box, QEvent* event);
    bool ExprEvent(QEvent* event);
    // A variable dragged out of the message list onto the expression opens the connector editor.
    bool ExprDropEvent(QEvent* event);
    void EditConnectorsAfterDrop();
    bool ListEvent(QEvent* event);
    // The drag of the described variable, until it is dropped or given up.
    void RunVariableDrag();
    void ShowFieldMenu(THintField field);
    void RunMenuItem(const std::function<void(TObj&)>& change);
    void LoadMemos();
    // Brings the expression memo up to the part's source when the source changed while the memo
    // held it unedited (a typed calculation, a script, an import): such a memo has nothing of the
    // user's to commit, and committing it would put the old text back.  True when it reloaded.
    bool CatchUpExpression();
    void SelectInMemo(std::int32_t start, std::int32_t length);
    void PostCommand(std::int32_t code, TObj* part);

    THintEditHost& host_;
    TObj* shown_ = nullptr;
    bool radians_ = false;
    bool updatePending_ = false;
    bool built_ = false;
    bool busy_ = false;
    // Set while the kept size is applied, so that applying it does not store it again.
    bool restoringLayout_ = false;
    bool compileRequest_ = false;
    std::string lastRename_;
    // The part's source as the expression memo was last loaded from it.
    std::string loadedExpr_;
    std::string pendingLine_;
    // The name the last go-to menu was opened on.
    std::string referenceName_;
    // A watched property is (part, id); a watched variable is (none, value) together with the part
    // that owns the value and the value's name there, so that a variable that has gone, and a new
    // one made where it lay, is not taken for the watched one.
    struct TWatchEntry {
        TObj* Part = nullptr;
        std::intptr_t Key = 0;
        TObj* Owner = nullptr;
        std::string Name;
    };
    bool WatchEntryLive(const TWatchEntry& entry) const;
    std::vector<TWatchEntry> watchList_;
    std::int32_t lastListIndex_ = -1;
    TDraggedVariable dragged_;
    // Where the left button went down on a list line, for the drag out of the list.
    bool listPressed_ = false;
    QPoint listPress_;

    QLabel* icon_ = nullptr;
    QLabel* iconName_ = nullptr;
    QComboBox* nameBox_ = nullptr;
    QComboBox* pageBox_ = nullptr;
    QCheckBox* lockBox_ = nullptr;
    QCheckBox* localBox_ = nullptr;
    QCheckBox* clipBox_ = nullptr;
    std::array<QLineEdit*, 9> fields_{};
    std::array<QMenu*, 9> fieldMenus_{};
    QPlainTextEdit* objMemo_ = nullptr;
    QPlainTextEdit* equMemo_ = nullptr;
    QListWidget* msgList_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QMenu* equMenu_ = nullptr;
    TFindF* find_ = nullptr;
    bool findShowing_ = false;  // while the find dialog runs on the memo
};

}  // namespace tallisk
