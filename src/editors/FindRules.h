#pragma once
// Find and replace in one text: the three actions of the find dialog over a target that holds a
// text and a selection.
#include <QString>
#include <cstdint>

namespace tallisk {

// The edit searched: its text, its selection, and replacing the selection (so that the editor's own
// undo keeps each replacement).
class TFindTarget {
public:
    virtual ~TFindTarget() = default;
    virtual QString Text() const = 0;
    virtual std::int32_t SelectionStart() const = 0;
    virtual std::int32_t SelectionLength() const = 0;
    virtual void Select(std::int32_t start, std::int32_t length) = 0;
    virtual void ReplaceSelection(const QString& text) = 0;
};

enum class TFindAction : std::int8_t { Find, Replace, ReplaceAll };

// Runs one action (case ignored, wrapping to the start for Find and Replace) and returns the
// dialog's caption for its result.  An empty find text does nothing and keeps `caption`.
QString RunFindAction(TFindTarget& target, TFindAction action, const QString& find, const QString& replace,
                      const QString& caption);

// A target over a plain string, for the rules' own users outside an editor.
class TStringFindTarget final : public TFindTarget {
public:
    explicit TStringFindTarget(QString text) : text_(std::move(text)) {}
    QString Text() const override { return text_; }
    std::int32_t SelectionStart() const override { return start_; }
    std::int32_t SelectionLength() const override { return length_; }
    void Select(std::int32_t start, std::int32_t length) override {
        start_ = start;
        length_ = length;
    }
    void ReplaceSelection(const QString& text) override {
        text_.replace(start_, length_, text);
        start_ += static_cast<std::int32_t>(text.size());
        length_ = 0;
    }

private:
    QString text_;
    std::int32_t start_ = 0;
    std::int32_t length_ = 0;
};

}  // namespace tallisk
