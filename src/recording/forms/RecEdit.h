#pragma once
// The record editor: a record part's record text, built into events with Ctrl+Enter, the build's
// warnings, and the part's playback options, each written into the part at once.  Closing
// reports the part to the change hub as replaced, for undo and the peers.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;

namespace tallisk {

class TObj;

class TRecEditF : public QDialog {
    Q_OBJECT
public:
    explicit TRecEditF(QWidget* owner);
    ~TRecEditF() override;

    // The record part the next showing edits.
    TObj* Part = nullptr;
    // The board's editor font size, which the text and the message list follow.
    std::int32_t EditorFontSize = 15;

    QPlainTextEdit* Memo() const { return memo_; }
    QListWidget* Messages() const { return messages_; }
    QComboBox* Speed() const { return speed_; }
    QCheckBox* Check(const char* name) const;
    QMenu* PopupMenu() const { return popup_; }

    void LoadFromPart();
    // The text into the recorder's record text, built into events.
    void Build();
    void BuildMessages();
    // The speed box applied to the part's angle.
    void ApplySpeed();
    // The six check boxes written into the part.
    void ApplyOptions();
    // Selects in the text the statement of message `row`.
    void SelectMessage(int row);
    void ClearRecording();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* AddCheck(const char* name, const char* caption);
    // The text's and the message list's fonts from the editor font size.
    void ApplyEditorFont();
    // A line of the message list in the colour its first letter gives.
    QListWidgetItem* AddMessage(const QString& text);

    QPlainTextEdit* memo_ = nullptr;
    QListWidget* messages_ = nullptr;
    QComboBox* speed_ = nullptr;
    QMenu* popup_ = nullptr;
    std::unique_ptr<TObj> copy_;
    std::string savedText_;
    bool loading_ = false;
    bool buildRequested_ = false;
    int itemHeight_ = 26;
    // The low bits of the mouse-mode byte before "ﾏｳｽ操作なし" cleared them (-1: none).
    std::int32_t rememberedMouse_ = -1;
};

}  // namespace tallisk
