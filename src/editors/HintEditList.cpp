// The information window's list of compile messages and variables, the watch list and the trace of
// run causes.
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTextCursor>
#include <algorithm>

#include "common/Globals.h"
#include "common/TextHelpers.h"
#include "editors/HintEdit.h"
#include "editors/HintEditRules.h"
#include "editors/MessageListRules.h"
#include "expr/Prog.h"
#include "expr/ScriptPositions.h"
#include "machine/Exec.h"
#include "machine/ExecServices.h"
#include "machine/ValueDisplay.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Each line carries a tag in this role. 0 marks the header and the messages. On a variable line
// the low 16 bits hold the index of its name in the part's VarList, or 0xFF00 plus a property id
// when no VarList entry stands behind the line, and the higher bits hold flags. ToggleWatch and
// BeginVariableDrag find the variable again through it.
constexpr int kTagRole = Qt::UserRole + 1;

// Errors red, the header green, watched lines bold.
class TMessageLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data().toString();
        const bool selected = option.state & QStyle::State_Selected;
        // The base class's paint is not called, so the background has to be filled here for
        // selected and plain lines alike.
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        QColor colour = selected ? Qt::white : Qt::black;
        if (text.startsWith('*')) colour = selected ? QColor(255, 224, 224) : Qt::red;
        if (text.startsWith('-')) colour = selected ? QColor(0, 255, 0) : QColor(0, 128, 0);
        QFont font = option.font;
        font.setBold(text.startsWith('?'));
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
};

}  // namespace

void THintEditF::RebuildMessageList() {
    // A hidden window is not refreshed. The return comes before pendingLine_ is read, so a jump
    // asked for in the meantime waits for the next rebuild.
    if (!BoardRunning || !isVisible() || !Runs()) return;
    // The delegate has no meta-object of its own: its type tells whether it is installed.
    if (!dynamic_cast<TMessageLineDelegate*>(msgList_->itemDelegate()))
        msgList_->setItemDelegate(new TMessageLineDelegate(msgList_));
    TObj& part = *shown_;
    const QString caption = QString::fromStdString("部品情報 - " + part.GetPathBelowRoot());
    if (windowTitle() != caption) setWindowTitle(caption);
    TObj* root = BoardRoot();

    std::vector<TListLine> lines;
    const std::string time = ProgF ? ProgF->CompileTimeText : std::string();
    // The header takes row 0 and the messages follow, so row 3 shows MessageList[2].
    // ShowListLinePosition counts on this when it subtracts one from the row.
    lines.push_back({HeaderLineText(static_cast<std::int32_t>(root->MessageList.size()), time), 0});
    for (const TMessage& message : root->MessageList) lines.push_back({message.Text, 0});

    std::vector<TListLine> variables;
    std::vector<bool> listed(43, false);
    // VarList is made of pairs, the name at an even index and its target right behind it. Testing
    // i + 1 against the size leaves out an unpaired last entry and holds for an empty list, where
    // size - 1 would wrap round.
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        const TVarItem& name = part.VarList[i];
        const TVarItem& target = part.VarList[i + 1];
        // A nonzero id means a property of target.Part, while 0 means a variable whose value is
        // target.Value.
        const std::int32_t id = VarPropertyId(name.Code);
        const std::string text = GetValStr(ProgF, name.Text, name.Code, target.Value, target.Part);
        bool watched = false;
        bool assigned = (name.Code & (1 << 27)) != 0;
        if (id != 0) {
            if (id < static_cast<std::int32_t>(listed.size())) listed[static_cast<std::size_t>(id)] = true;
            watched = id <= 30 && IsWatched(target.Part, id);
            // A property some statement reads is no mere result of this part: the board-wide
            // ones keep their readers on the board.
            const TObj* holder = id >= 24 && id <= 29 ? root : target.Part ? target.Part : &part;
            // A referrer whose Entry is -1 does not count as a reader. The dependents of a plain
            // value are judged the same way below, through CodeIndex.
            for (const THandler& reader : holder->Referrers)
                if (reader.Event == id && reader.Entry != -1) assigned = false;
        } else {
            // A value is keyed by its address together with a null part, just as ToggleWatch
            // stores it. Any other pairing would not find the entry.
            watched = IsWatched(nullptr, reinterpret_cast<std::intptr_t>(target.Value));
            if (target.Value && target.Value->Dependents)
                for (const TValDependent& dependent : *target.Value->Dependents)
                    if (dependent.CodeIndex != -1) assigned = false;
        }
        // A variable at index 4 with both flags set gets the tag 0x70004, and the mask 0xFFFF
        // gives the 4 back.
        std::uint32_t tag = static_cast<std::uint32_t>(i) | 0x10000;
        if (watched) tag |= 0x20000;
        if (assigned) tag |= 0x40000;
        variables.push_back({text, tag});
    }
    // The second pass adds the properties that have no line yet but for which a referrer is found.
    // They have no VarList index, so the id itself goes into the tag: an unwatched 14 gives
    // 0x1FF0E, from which the mask 0xFF recovers 14.
    for (std::int32_t id = 1; id <= 42; ++id) {
        if (listed[static_cast<std::size_t>(id)]) continue;
        const std::string referrer = FindPropertyReferrerName(part, id);
        if (referrer.empty()) continue;
        const bool watched = id <= 30 && IsWatched(&part, id);
        variables.push_back({GetValStr(ProgF, referrer, id << 8, nullptr, &part),
                             static_cast<std::uint32_t>((watched ? 0x2FF00 : 0x1FF00) + id)});
    }
    AppendVariableLines(lines, std::move(variables));

    // Touch the list only where it differs, so that it does not flicker on every refresh.
    bool same = msgList_->count() == static_cast<int>(lines.size());
    for (int i = 0; same && i < msgList_->count(); ++i)
        same = msgList_->item(i)->text() == QString::fromStdString(lines[static_cast<std::size_t>(i)].Text) &&
               msgList_->item(i)->data(kTagRole).toUInt() == lines[static_cast<std::size_t>(i)].Tag;
    if (!same) {
        // clear() drops the selection, so the row number is kept and set again if the list still
        // reaches that far. A list of equal length keeps its items and just gets new texts and
        // tags.
        const int selected = msgList_->currentRow();
        if (msgList_->count() != static_cast<int>(lines.size())) {
            msgList_->clear();
            for (std::size_t i = 0; i < lines.size(); ++i) msgList_->addItem(QString());
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QListWidgetItem* item = msgList_->item(static_cast<int>(i));
            item->setText(QString::fromStdString(lines[i].Text));
            item->setData(kTagRole, lines[i].Tag);
        }
        if (selected < msgList_->count()) msgList_->setCurrentRow(selected);
    }
    // A pending line (after a jump) is selected once the list shows the part it names.
    if (!pendingLine_.empty()) {
        // The request is taken out before it is carried out. ShowListLinePosition can set a new
        // pendingLine_ for another part, which clearing afterwards would wipe.
        const std::string pending = pendingLine_;
        pendingLine_.clear();
        // A leading 0 marks a row number, as ShowListLinePosition writes it: "012" selects row 12.
        // Other text is compared with the lines from their third character on.
        if (pending[0] == '0') {
            const int row = std::stoi(pending.substr(1));
            if (row < msgList_->count()) msgList_->setCurrentRow(row);
            ShowListLinePosition();
        } else {
            for (int i = 0; i < msgList_->count(); ++i)
                if (msgList_->item(i)->text().mid(2).startsWith(QString::fromStdString(pending))) {
                    msgList_->setCurrentRow(i);
                    ShowListLinePosition();
                    break;
                }
        }
    }
}

void THintEditF::ShowListLinePosition() {
    if (!Runs() || !ProgF) return;
    if (msgList_->currentRow() < 0 && msgList_->count() > 0) msgList_->setCurrentRow(0);
    const int row = msgList_->currentRow();
    if (row < 0) return;
    // Remembered so that ListEvent can tell on a key release whether the row has moved since the
    // last jump.
    lastListIndex_ = row;
    TObj& part = *shown_;
    TObj* root = BoardRoot();
    const QString line = msgList_->item(row)->text();
    const std::uint32_t tag = msgList_->item(row)->data(kTagRole).toUInt();
    const std::string& source = part.ExprSource;
    if (row == 0) {
        SelectInMemo(0, 0);
        return;
    }
    if (tag == 0) {
        const auto index = static_cast<std::size_t>(row - 1);
        // The list may have been filled from an earlier MessageList, so the index is checked
        // against the present one.
        if (!root || index >= root->MessageList.size()) return;
        TObj* owner = root->MessageList[index].Part;
        const auto position = MessageLinePosition(line.toStdString());
        if (!owner || !position) return;
        if (owner == &part) {
            if (const auto selection =
                    ExprPositionSelection(equMemo_->toPlainText(), position->first, position->second)) {
                // The memo counts characters and the script bytes, so the start is turned into a
                // byte offset for the compiler and the length is turned back. In UTF-8 the b of
                // "あb" stands at position 1 in the memo but at byte 3 in the script.
                const std::int32_t byte = SourceByteOfMemoPos(source, selection->Start);
                const std::int32_t length = TokenLengthAt(*ProgF, part, byte);
                SelectInMemo(selection->Start, MemoLengthOfSourceBytes(source, byte, length));
            }
        } else if (Belongs(owner)) {
            // The message belongs to another part. Its row is left for RebuildMessageList, which
            // repeats the jump once that part is shown.
            pendingLine_ = "0" + std::to_string(row);
            host_.ShowPartInSearch(*owner);
        }
        return;
    }
    if (line.startsWith('(')) {
        // n counts the bracket lines above this one, so the third of them asks for statement 2.
        // Untagged lines are passed over, since a message may begin with a bracket too.
        std::int32_t n = 0;
        for (int i = 0; i < row; ++i)
            if (msgList_->item(i)->data(kTagRole).toUInt() != 0 && msgList_->item(i)->text().startsWith('('))
                ++n;
        std::int32_t length = 0;
        const std::int32_t byte = FindIfStatement(*ProgF, part, n, length);
        const std::int32_t start = MemoPosOfSourceByte(source, LineAndColumnToByte(source, byte));
        SelectInMemo(start, MemoLengthOfSourceBytes(source, LineAndColumnToByte(source, byte), length));
        return;
    }
    const std::string name = VariableLineName(line.toStdString());
    std::int32_t length = 0;
    const QTextCursor cursor = equMemo_->textCursor();
    // The name is looked for behind the bytes before the selection's end: from the memo's start
    // the first use is found, not the second.
    const std::int32_t from = SourceByteOfMemoPos(source, cursor.selectionEnd()) - 1;
    // The search goes on from the current selection, so repeated clicks walk through the uses.
    // With a three-byte name selected at byte 10 the selection ends at 13 and from is 12, which
    // puts that use behind the search. When nothing more is found the caret returns to the start,
    // and the next click begins at the top.
    const std::int32_t found = name.empty() ? -1 : FindNameInScript(*ProgF, part, name, from, length);
    if (found < 0) {
        SelectInMemo(0, 0);
        return;
    }
    // The compiler answers with a line and a column, as for an "if".
    const std::int32_t byte = LineAndColumnToByte(source, found);
    SelectInMemo(MemoPosOfSourceByte(source, byte), MemoLengthOfSourceBytes(source, byte, length));
}

namespace {

// The name under which the value's owner keeps it, or none when no part owns it.
const TVarItem* OwnNameLine(const TValData& value) {
    if (!value.Owner) return nullptr;
    const auto& list = value.Owner->VarList;
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        if (list[i + 1].Owned.get() == &value) return &list[i];
    return nullptr;
}

}  // namespace

bool THintEditF::WatchEntryLive(const TWatchEntry& entry) const {
    if (entry.Part) return true;
    // The value itself may be gone: only its owner, which the window forgets with the part, is read.
    if (!entry.Owner) return false;
    const auto& list = entry.Owner->VarList;
    // The address alone is not enough: memory of a freed value can be given to a new one, so the
    // name has to agree as well. The key is compared but not dereferenced.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        if (reinterpret_cast<std::intptr_t>(list[i + 1].Owned.get()) == entry.Key)
            return list[i].Text == entry.Name;
    return false;
}

bool THintEditF::IsWatched(TObj* part, std::intptr_t idOrValue) const {
    return std::any_of(watchList_.begin(), watchList_.end(), [&](const TWatchEntry& entry) {
        return entry.Part == part && entry.Key == idOrValue && WatchEntryLive(entry);
    });
}

void THintEditF::ToggleWatchEntry(TObj* part, std::intptr_t idOrValue) {
    // Dead entries go first. One with a reused address would otherwise match below, and the click
    // would remove it instead of adding the new value.
    std::erase_if(watchList_, [this](const TWatchEntry& entry) { return !WatchEntryLive(entry); });
    const auto at = std::find_if(watchList_.begin(), watchList_.end(), [&](const TWatchEntry& entry) {
        return entry.Part == part && entry.Key == idOrValue;
    });
    if (at != watchList_.end()) {
        watchList_.erase(at);
        return;
    }
    TWatchEntry entry{part, idOrValue, nullptr, {}};
    if (!part && idOrValue) {
        // Only a value that a part owns can be watched: the caller has just read it from a list.
        const auto* value = reinterpret_cast<const TValData*>(idOrValue);
        const TVarItem* name = OwnNameLine(*value);
        if (!name) return;
        entry.Owner = value->Owner;
        entry.Name = name->Text;
    }
    watchList_.push_back(std::move(entry));
}

void THintEditF::ToggleWatch() {
    if (!Runs()) return;
    QListWidgetItem* item = msgList_->currentItem();
    if (!item) return;
    const std::uint32_t tag = item->data(kTagRole).toUInt();
    if (tag == 0 || item->text().startsWith('(')) return;
    const std::uint32_t index = tag & 0xFFFF;
    TObj* part = nullptr;
    std::intptr_t key = 0;
    bool property = true;
    std::int32_t id = 0;
    if (index < 0xFF00) {
        if (index + 1 >= shown_->VarList.size()) return;
        const TVarItem& name = shown_->VarList[index];
        const TVarItem& target = shown_->VarList[index + 1];
        id = VarPropertyId(name.Code);
        if (id != 0) {
            part = target.Part;
            key = id;
            if (!part) return;
        } else {
            property = false;
            key = reinterpret_cast<std::intptr_t>(target.Value);
            if (!target.Value) return;
        }
    } else {
        // The line has no VarList pair, so the property is taken from the shown part itself: index
        // 0xFF0E is its property 14.
        part = shown_;
        id = static_cast<std::int32_t>(index & 0xFF);
        key = id;
    }
    ToggleWatchEntry(part, key);
    // Properties above 30 get no mark, the same limit as in RebuildMessageList. The mark is
    // written straight into the line's first character, so the click shows at once without a
    // rebuild.
    const bool markable = !property || id <= 30;
    QString text = item->text();
    if (!text.isEmpty()) text[0] = markable && IsWatched(part, key) ? QChar('?') : QChar(' ');
    item->setText(text);
}

std::int32_t THintEditF::PrintCauseTrace(TExecDM& machine, std::int32_t depth, const std::string& closing) {
    std::string indent;
    std::int32_t printed = 0;
    std::int32_t last =
        std::min<std::int32_t>(depth, static_cast<std::int32_t>(machine.RunSlots.Part.size()) - 1);
    // The closing text belongs on the innermost active run; the slots above it are empty.
    while (last >= 0 && !machine.RunSlots.Part[static_cast<std::size_t>(last)]) --last;
    for (std::int32_t i = 0; i <= last; ++i) {
        TObj* part = machine.RunSlots.Part[static_cast<std::size_t>(i)];
        if (!part) continue;
        // The limit lets 101 runs through. The next one is cut short with dots and ends the trace,
        // which makes 102 lines, and the closing text is then left out because the innermost run
        // is not reached.
        if (printed > 100) {
            host_.QueueMessageLine("? " + indent + part->GetPath() + "...");
            return printed + 1;
        }
        const auto slot = static_cast<std::size_t>(i);
        std::string statement =
            ProgF ? TrimBoth(ProgF->GetStatementText(*part, machine.RunSlots.Position[slot], true, ""))
                  : std::string();
        const RunSource& source = machine.RunSlots.Source[slot];
        host_.QueueMessageLine(
            "? " + indent + part->GetPath() + statement + (i == last ? closing : std::string()) +
            TProgF::GetRunCauseText(*part, source.Value, source.Part, machine.RunSlots.Cause[slot]));
        ++printed;
        // The indent grows with each printed run, outermost first, so the third line begins with
        // "? - - ".
        indent += "- ";
    }
    return printed;
}

void THintEditF::TraceWatchedChange(TExecDM& machine, const std::string& name, std::int32_t flags,
                                    TValData* value, TObj* part, std::int32_t depth) {
    const std::int32_t id = VarPropertyId(flags);
    const bool watched =
        id != 0 ? IsWatched(part, id) : IsWatched(nullptr, reinterpret_cast<std::intptr_t>(value));
    if (!watched) return;
    PrintCauseTrace(machine, depth, " ( " + GetValStr(ProgF, name, flags, value, part) + " )");
}

bool THintEditF::ListEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // A variable dropped back on the list offers the places its line names.
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData() || !drop->mimeData()->hasFormat(kVariableDragFormat)) return false;
            drop->acceptProposedAction();
            // The drop arrives while the drag's exec in RunVariableDrag is still running. The menu
            // waits for the event loop so that it does not open inside the drag.
            if (event->type() == QEvent::Drop) QTimer::singleShot(0, this, [this] { ShowGoToMenu(); });
            return true;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ShowListLinePosition();
                return true;
            }
            if (ctrl && key->key() == Qt::Key_F) {
                host_.ShowPartSearch();
                return true;
            }
            if (ctrl && key->key() == Qt::Key_S) {
                RunMainWindow().PostCommand(8, nullptr, 0);
                return true;
            }
            return false;
        }
        case QEvent::KeyRelease:
            // Arrow keys move the row on the press, so the jump follows on the release, and only
            // when the row differs from the last one jumped from.
            if (msgList_->currentRow() != lastListIndex_) ShowListLinePosition();
            return false;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QListWidgetItem* item = msgList_->itemAt(mouse->position().toPoint());
            listPressed_ = false;
            if (!item) {
                msgList_->setCurrentRow(-1);
                return true;
            }
            // The press is reported as handled, so the list does not select by itself and the
            // current row has to be set here. The release then works on that row.
            msgList_->setCurrentItem(item);
            if (mouse->button() == Qt::LeftButton) {
                listPressed_ = true;
                listPress_ = mouse->position().toPoint();
            }
            // The leftmost 16 pixels act as a mark column: a click at x 15 toggles the watch, one
            // at 16 does not.
            if (mouse->button() != Qt::RightButton && mouse->position().x() < 16 &&
                item->data(kTagRole).toUInt() != 0)
                ToggleWatch();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press turns into a drag once the way across plus the way down reaches Qt's drag
            // distance, and smaller movements stay a click. The flag is cleared before the drag
            // runs, so that one press starts one drag.
            if (!listPressed_ || !(mouse->buttons() & Qt::LeftButton) ||
                (mouse->position().toPoint() - listPress_).manhattanLength() <
                    QApplication::startDragDistance())
                return false;
            listPressed_ = false;
            RunVariableDrag();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            listPressed_ = false;
            if (mouse->button() == Qt::RightButton)
                ShowGoToMenu();
            else
                ShowListLinePosition();
            return true;
        }
        default:
            return false;
    }
}

// --- the drag of a variable out of the list ---

void THintEditF::BeginVariableDrag() {
    // Clearing everything first gives the early returns their meaning: they leave ListName empty,
    // and RunVariableDrag then starts no drag.
    dragged_ = TDraggedVariable{};
    if (!Runs()) return;
    dragged_.Owner = shown_;
    dragged_.Dragging = true;
    QListWidgetItem* item = msgList_->currentItem();
    if (!item) return;
    const std::uint32_t tag = item->data(kTagRole).toUInt();
    const std::string line = item->text().toStdString();
    if (tag == 0 || line.rfind("if", 0) == 0) return;
    const std::string name = VariableLineName(line);
    if (name.empty()) return;
    const std::size_t lastAt = name.rfind('@');
    // A property goes by the piece from the last @ on: "Box@Top@X" gives "@X". Without an @ the
    // whole name is used.
    const std::string fromLastAt = lastAt == std::string::npos ? name : name.substr(lastAt);
    // A table's data spreads over its columns and rows.
    const auto tableData = [this] {
        TObj* owner = dragged_.Owner;
        // Owner and ListName are read from dragged_, so both must be set before this is called.
        if (!owner || owner->Kind != KindTable || !EqualsIgnoringCase(dragged_.ListName, "@D")) return;
        dragged_.DimCount = 2;
        dragged_.Dims[0] = MachineTables().TableColumns(*owner);
        dragged_.Dims[1] = MachineTables().TableRows(*owner);
    };
    const std::uint32_t index = tag & 0xFFFF;
    if (index >= 0xFF00) {
        dragged_.ListName = fromLastAt;
        dragged_.PropertyId = 14;
        tableData();
        return;
    }
    if (index + 1 >= shown_->VarList.size()) return;
    const TVarItem& entry = shown_->VarList[index];
    const TVarItem& target = shown_->VarList[index + 1];
    if (const std::int32_t id = VarPropertyId(entry.Code); id != 0) {
        dragged_.ListName = fromLastAt;
        dragged_.PropertyId = id;
        dragged_.Owner = target.Part;
        tableData();
        // A bare @ loses its owner, and RunVariableDrag refuses a drag without one.
        if (dragged_.ListName == "@") dragged_.Owner = nullptr;
        return;
    }
    dragged_.ListName = entry.Text;
    // For a variable the owner is the part that keeps the value, which need not be the shown one.
    // A missing value leaves the owner null, and the drag is dropped.
    dragged_.Value = target.Value;
    dragged_.Owner = target.Value ? target.Value->Owner : nullptr;
    if (target.Value) {
        dragged_.DimCount = target.Value->DimCount;
        for (std::size_t i = 0; i < dragged_.Dims.size(); ++i) dragged_.Dims[i] = target.Value->Sizes[i];
    }
}

void THintEditF::RunVariableDrag() {
    BeginVariableDrag();
    if (dragged_.ListName.empty() || !dragged_.Owner) {
        dragged_.Dragging = false;
        return;
    }
    auto* carried = new QMimeData;
    carried->setData(kVariableDragFormat, QByteArray::fromStdString(dragged_.ListName));
    auto* drag = new QDrag(msgList_);
    drag->setMimeData(carried);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // Whatever the drop did, the next drag onto the board is no variable drag.
    dragged_.Dragging = false;
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// --- the go-to menu ---

namespace {

TObj* ChildNamed(TObj* parent, const std::string& name) {
    // A null parent or an empty name gives null, so callers can pass what they have parsed without
    // testing it. Case is ignored and the first match wins.
    if (!parent || name.empty()) return nullptr;
    for (const auto& child : parent->Children)
        if (child && EqualsIgnoringCase(child->Name, name)) return child.get();
    return nullptr;
}

}  // namespace

void THintEditF::ShowGoToMenu() {
    const int row = msgList_->currentRow();
    if (!shown_ || row < 0 || msgList_->item(row)->data(kTagRole).toUInt() == 0) return;
    const std::string line = msgList_->item(row)->text().toStdString();
    if (line.rfind("if", 0) == 0) return;
    const std::vector<std::string> entries = GoToEntries(line);
    if (entries.empty()) return;
    referenceName_ = GoToReferenceName(line);
    QMenu menu(this);
    for (const std::string& entry : entries) {
        QAction* action = menu.addAction(QString::fromStdString(entry));
        connect(action, &QAction::triggered, this, [this, entry] { GoToEntry(entry); });
    }
    // The menu opens 8 pixels up and left of the pointer, so that the pointer lies inside it. exec
    // returns after the choice, which lets the menu live on the stack.
    menu.exec(QCursor::pos() - QPoint(8, 8));
}

void THintEditF::GoToEntry(const std::string& caption) {
    if (!shown_ || !Belongs(shown_)) return;
    const TGoToToken token = GoToToken(caption);
    TObj* parent = shown_->Parent;
    TObj* target = nullptr;
    TObj* owner = nullptr;
    std::string variable = referenceName_;
    if (token.Bracket == '(') {
        // A run cause names the sibling by its name and statement number.
        const std::size_t hash = token.Name.find('#');
        // "Lamp#3" gives the sibling Lamp. Without a # the target stays null and the jump is given
        // up below.
        if (hash != std::string::npos) target = ChildNamed(parent, token.Name.substr(0, hash));
        owner = shown_;
    } else if (token.Bracket == '<') {
        // "@@" means the parent, "@Lamp" a sibling and "Lamp" a child of the shown part. The plain
        // places below follow the same scheme, with an empty name for the shown part itself.
        if (token.Name == "@@")
            target = parent;
        else if (!token.Name.empty() && token.Name[0] == '@')
            target = ChildNamed(parent, token.Name.substr(1));
        else
            target = ChildNamed(shown_, token.Name);
        owner = shown_;
    } else {
        const TGoToPlace place = GoToPlainPlace(token.Name);
        variable = place.Variable;
        if (place.Part.empty())
            target = shown_;
        else if (place.Part == "@@")
            target = parent;
        else if (place.Part[0] == '@')
            target = ChildNamed(parent, place.Part.substr(1));
        else
            target = ChildNamed(shown_, place.Part);
        owner = target;
    }
    if (!target || !owner) return;
    // The relation is seen from the owner: 1 when the target is its parent, 2 its sibling, 3 its
    // child. 0 stands for the same part and for no such tie.
    std::int32_t relation = 0;
    if (owner != target) {
        if (owner->Parent == target)
            relation = 1;
        else if (owner->Parent && owner->Parent == target->Parent)
            relation = 2;
        else if (target->Parent == owner)
            relation = 3;
    }
    // Set before the jump, because showing the target can rebuild the list, and the rebuild uses
    // up this text.
    pendingLine_ = GoToPendingText(relation, owner->Name, variable);
    host_.ShowPartInSearch(*target);
    updatePending_ = false;
    // The search window's jump selects the part, and the window follows the selection; a jump
    // within the shown part refreshes here.
    if (target == shown_) RebuildMessageList();
}

}  // namespace tallisk
