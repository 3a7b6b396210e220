// "@Set" and "@Get": the keyword dispatchers and their opcodes.
#include "machine/SetGet.h"

#include <algorithm>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "expr/Opcode.h"
#include "machine/BoardCommandServices.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "machine/RunCommandServices.h"
#include "machine/RunCommands.h"
#include "machine/ToolCommands.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

using exec_internal::DataListOf;
using exec_internal::DataListView;

namespace {

// The main window's deferred command that hands a text to the run engine for a part.
constexpr std::int32_t kApplyTextCommand = 84;

// A keyword as the dispatchers compare it: trimmed, lower case, and a trailing "/" of a
// one-letter keyword taken off as the "above" flag.
struct Keyword {
    std::string text;
    bool above = false;
};

Keyword Normalise(const std::string& keyword) {
    Keyword k;
    k.text = LowerAscii(Trim(keyword));
    if (k.text.size() == 2 && k.text[1] == '/') {
        k.text.pop_back();
        k.above = true;
    }
    return k;
}

bool IsNeighbourKeyword(const std::string& k) {
    return k == "p" || k == "x" || k == "y" || k == "a" || k == "t" || k == "d";
}

bool IsPerPageKeyword(const std::string& k) {
    return k == "pagetime" || k == "animeffecttime" || k == "animeffectmode" || k == "animeffectparam";
}

// The statement's repetition index while it repeats, else -1: the page or display that a
// keyword without an explicit index acts on.
std::int32_t ImplicitIndex(const TExecDM& m) { return m.RepetitionCount != 0 ? m.RepetitionIndex : -1; }

// One line of the neighbour's "@d" list (a table part's cells), the statement's repetition
// index choosing the line and its repetition count the length of the list.
void SetDataLine(TExecDM& m, TObj& target, const std::string& value) {
    const DataListView list = DataListOf(target);
    std::vector<std::string>& lines = *list.Lines;
    const std::int64_t n = m.RepetitionCount;
    const std::int64_t i = std::max(m.RepetitionIndex, 0);
    while (static_cast<std::int64_t>(lines.size()) > std::max<std::int64_t>(n, 1)) lines.pop_back();
    if (i < static_cast<std::int64_t>(lines.size())) {
        std::string& line = lines[static_cast<std::size_t>(i)];
        if (line != value) line = value;
    } else {
        lines.resize(static_cast<std::size_t>(i) + 1);
        lines.back() = value;
    }
    if (i >= n - 1) m.ApplyPropertyChange(target, 14);
}

void SetNeighbourProperty(TExecDM& m, TObj& target, const std::string& k, const std::string& value) {
    switch (k[0]) {
        case 'p':
            target.SetPagePos(TextToNumber(value));
            return;
        case 'x':
            target.SetX(TextToNumber(value));
            return;
        case 'y':
            target.SetY(TextToNumber(value));
            return;
        case 'a':
            target.SetAngle(TextToNumber(value));
            return;
        case 't':
            target.SetText(value);
            return;
        default:
            SetDataLine(m, target, value);
            return;
    }
}

std::string GetNeighbourProperty(TExecDM& m, TObj& target, const std::string& k) {
    switch (k[0]) {
        case 'p':
            return NumberText(target.PagePos);
        case 'x':
            return NumberText(target.X);
        case 'y':
            return NumberText(target.Y);
        case 'a':
            return NumberText(target.Angle);
        case 't':
            return target.Text;
        default: {
            // A statement that reads "d" repeats once per line and sees each line in turn.
            const std::vector<std::string>& lines = *DataListOf(target).Lines;
            if (lines.empty()) return {};
            m.RaiseRepetitionCount(static_cast<std::int64_t>(lines.size()));
            const auto i = static_cast<std::size_t>(std::max(m.RepetitionIndex, 0));
            return i < lines.size() ? lines[i] : lines.back();
        }
    }
}

// Appends a line to a text (index above 0) or replaces it.
void AppendOrReplace(std::string& text, std::int32_t index, const std::string& value) {
    if (index > 0) {
        text += "\r\n" + value;
    } else {
        text = value;
    }
}

// The keywords that act on the addressed part itself; false when `k` is none of them.
bool SetOwnProperty(TExecDM& m, TObj& part, const std::string& k, std::int32_t index,
                    const std::string& value) {
    if (k == "program") {
        AppendOrReplace(part.ExprSource, index, value);
        // Recompiled at the end of the run tick, never under the running code.
        CommandRunEngine().DeferRecompile(part, m.CurrentPart);
    } else if (k == "rec") {
        if (part.Kind != KindRecording) return true;
        if (std::string* text = CommandRecording().RecordText(part)) {
            AppendOrReplace(*text, index, value);
            CommandRunEngine().DeferRecordReload(part, m.CurrentPart);
        }
    } else if (k == "memo") {
        if (part.Memo != value) {
            part.Memo = value;
            if (CommandInfoWindow().GetObj() == &part) CommandInfoWindow().MarkForRefresh();
        }
    } else if (k == "posz") {
        if (part.Parent) part.SetZOrder(part.Parent->CurPage, TruncateToInt32(TextToNumber(value)), &part);
    } else if (k == "tool") {
        ToolPanelCommand(m, value);
    } else if (k == "card") {
        CommandRunEngine().CardCommand(part, value, m.CurrentPart);
    } else if (k == "message") {
        MainWindowCommands().PostTextCommand(&part, &part, value, kApplyTextCommand);
    } else {
        if (IsPerPageKeyword(k)) m.RaiseRepetitionCount(part.PageCount());
        return part.SetSettingByKeyword(k, TextToNumber(value), index, m.CurrentPart);
    }
    return true;
}

void OpSetKeyword(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::string value = PopText(m);
    const std::string keyword = PopText(m);
    if (part) SetObjectProperty(m, *part, keyword, ImplicitIndex(m), value);
    m.PushInt(0);
}

void OpSetKeywordAtIndex(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::string value = PopText(m);
    const std::int32_t index = PopInt(m);
    const std::string keyword = PopText(m);
    if (part) SetObjectProperty(m, *part, keyword, index, value);
    m.PushInt(0);
}

void OpGetKeyword(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::string keyword = PopText(m);
    std::string result = part ? GetObjectProperty(m, *part, keyword, ImplicitIndex(m)) : std::string();
    m.Push() = StackEntry::Text(std::move(result));
}

void OpGetKeywordAtIndex(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::int32_t index = PopInt(m);
    const std::string keyword = PopText(m);
    std::string result = part ? GetObjectProperty(m, *part, keyword, index) : std::string();
    m.Push() = StackEntry::Text(std::move(result));
}

}  // namespace

void SetObjectProperty(TExecDM& m, TObj& part, const std::string& keyword, std::int32_t index,
                       const std::string& value) {
    const Keyword k = Normalise(keyword);
    if (IsNeighbourKeyword(k.text)) {
        // A part with nothing under (or over) it changes nothing.
        if (TObj* target = CommandMainWindow().FindPartAboveOrBelow(part, k.above))
            SetNeighbourProperty(m, *target, k.text, value);
        return;
    }
    if (SetOwnProperty(m, part, k.text, index, value)) return;
    if (part.Kind == KindTable) {
        const std::int32_t changed = CommandTables().SetProperty(part, k.text, index, value, true);
        if (changed > 0) {
            m.RaiseRepetitionCount(changed);
            return;
        }
    } else if (CommandTables().IsKeyword(k.text)) {
        return;
    }
    ReportRuntimeError(&m, &part, 7, "@Set " + keyword + " is not found.");
}

std::string GetObjectProperty(TExecDM& m, TObj& part, const std::string& keyword, std::int32_t index) {
    const Keyword k = Normalise(keyword);
    if (k.text.size() == 1) {
        if (!IsNeighbourKeyword(k.text)) return {};
        TObj* target = CommandMainWindow().FindPartAboveOrBelow(part, k.above);
        return target ? GetNeighbourProperty(m, *target, k.text) : std::string();
    }
    if (k.text == "name") return part.Name;
    if (k.text == "memo") return part.Memo;
    if (k.text == "posz")
        return part.Parent ? std::to_string(part.GetZOrder(part.Parent->CurPage)) : std::string();
    if (k.text == "tool") return {};
    std::string text;
    if (GetSettingText(m, part, k.text, index, text)) return text;
    if (part.Kind == KindTable) {
        bool found = false;
        text = CommandTables().GetProperty(part, k.text, found);
        if (found) {
            m.RaiseRepetitionCount(1);
            return text;
        }
    } else if (CommandTables().IsKeyword(k.text)) {
        return {};
    }
    ReportRuntimeError(&m, &part, 8, "@Get " + keyword + " is not found.");
    return {};
}

void RegisterSetGetHandlers() {
    SetOpHandler(OpSet2, OpSetKeyword);
    SetOpHandler(OpSet3, OpSetKeywordAtIndex);
    SetOpHandler(OpGet1, OpGetKeyword);
    SetOpHandler(OpGet2, OpGetKeywordAtIndex);
}

}  // namespace tallisk
