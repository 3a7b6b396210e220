// A text typed on a running board comes alive: the typed names become the parent part's
// variables, the text is checked on a trial copy, reshaped and given its generated script.
#include <cmath>
#include <memory>

#include "common/TextHelpers.h"
#include "expr/Prog.h"
#include "kinds/TextObjData.h"
#include "machine/RunCommandServices.h"
#include "machine/ValuePartServices.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "tables/TableObjData.h"
#include "tables/ValueObj.h"
#include "tables/ValueObjInternal.h"

namespace tallisk {

using namespace value_parts;

// Working state of one conversion, handed through the steps of ConvertTextPart. Prepare fills the
// typed text and the first form flags, RewriteTokens the tokens, target and remaining flags, and
// FindRange the joined script texts. A later step relies on the earlier ones having run.
struct TValueObjF::Conversion {
    bool inValuePart = false, functionForm = false, storeForm = false, buttonForm = false, assignForm = false;
    bool constantAssign = false, inputPort = false, blockForm = false;
    std::int32_t fontSize = 20;
    // Index into tokens of the first assignment outside brackets; -1 means there is none, and it
    // has to be checked before it is used as an index.
    std::int32_t assignIndex = -1;
    std::string text, expression0, normalized, target, expression, comparison, clearText;
    std::vector<TTypedToken> tokens;
};

namespace {

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The token kinds that RewriteTokens qualifies with "@" prefixes.
bool IsName(std::uint8_t kind) {
    return kind == TkIdentifier || kind == TkArrayName || kind == TkPartFunction || kind == TkObjectFunction;
}

// Each comparison adds 0 or 1. Prepare takes a parent with two or more such connectors for a
// function part.
std::int32_t CountDeformConnectors(const TObj& part) {
    std::int32_t n = 0;
    for (const auto& connector : part.Connectors) n += connector->Kind == Deform;
    return n;
}

// Text children whose text begins with " syntax error " leave every page, last child first.
void RemoveErrorLabels(TObj& part) {
    // Runs from the back because removing a child shifts the ones behind it; the test before the
    // decrement also ends the loop at once for a part without children.
    for (std::size_t i = part.Children.size(); i-- > 0;) {
        TObj& child = *part.Children[i];
        if (child.Kind == KindText && BeginsWith(PartText(child), " syntax error "))
            child.RemoveFromParent(-1, nullptr);
    }
}

std::int32_t FontSizeOf(TObj& part) {
    TTextObjData* text = TextData(part);
    return text ? text->GetFontSize() : 20;
}

// Where the token's source ends: a string constant at the last quote before the next token.
std::size_t SourceEnd(const std::string& text, const std::vector<TTypedToken>& tokens, std::size_t i) {
    // The end decides which characters count as the gap before the next token, so RewriteTokens
    // can replace a token's text and keep the blanks and breaks around it.
    const TTypedToken& t = tokens[i];
    const std::size_t next =
        i + 1 < tokens.size() ? static_cast<std::size_t>(tokens[i + 1].Start) : text.size();
    // A string token's Text comes without its quotes, so its length does not give the source
    // length. In a="x" ; the search starts at the blank at 5, finds the quote at 4 and returns 5,
    // which leaves the blank to the gap.
    if (t.Kind == TkStringConst) {
        const std::size_t quote = text.rfind('"', next == 0 ? 0 : next - 1);
        if (quote != std::string::npos && quote >= static_cast<std::size_t>(t.Start)) return quote + 1;
        return next;
    }
    // The next token's start is the upper limit, in case a token's Text is longer than what was
    // typed.
    return std::min(next, static_cast<std::size_t>(t.Start) + t.Text.size());
}

// A child made as a copy of the converted part: at the part's centre, unscaled, unrotated, fixed.
void PlaceChild(TObj& child, bool mirror) {
    // The callers move the child sideways afterwards, once the part's final width is known. The
    // script is replaced before compiling, so the copy does not keep running the script of the
    // part it was made from.
    child.SetX(0);
    child.SetY(0);
    child.SetScaleX(1);
    child.SetScaleY(1);
    child.SetAngle(0);
    child.Settings.DragByte() = 0;
    child.ExprSource = mirror ? kMirrorScript : "";
    ProgF->CompileObject(child, false);
}

// The trial copy leaves the tree whatever happens while it is checked.
struct TrialCopy {
    // Remove sets this to null, so the destructor does nothing after an explicit Remove.
    TObj* copy = nullptr;
    ~TrialCopy() { Remove(); }
    void Remove() {
        if (copy) copy->RemoveFromParent(-3, nullptr);
        copy = nullptr;
    }
};

}  // namespace

// Brings the part into a plain state, then sorts the typed text by where it stands: inside a
// function part, inside a table, as several lines (a button) or as a single line. These changes
// stay even when the trial compile fails later.
void TValueObjF::Prepare(TObj& part, Conversion& c) {
    // Counts down so that deleting a page does not shift the indexes still to come: with three
    // pages and page 1 current, page 2 goes, 1 stays and 0 goes.
    for (std::int32_t page = part.PageCount(); page-- > 0;)
        if (page != part.CurPage) part.DeletePage(page, nullptr);
    if (part.Settings.MouseByte() != 0) {
        part.SetMouseMode(0, nullptr);
        part.SetMouseParentMode(0, nullptr);
    }
    part.Local = false;
    part.Clip = false;
    LabelText.clear();
    RangeForm = 0;
    RemoveErrorLabels(part);
    if (part.Parent && part.Parent->Kind == KindTable) {
        c.inValuePart = true;
        RemoveErrorLabels(*part.Parent);
    } else if (part.Parent && CountDeformConnectors(*part.Parent) >= 2) {
        c.inValuePart = c.functionForm = true;
    }
    c.fontSize = SafeFontSize(FontSizeOf(part), part);
    if (TTextObjData* text = TextData(part)) TextColor = text->GetFontColor();
    std::string t = PartText(part);
    // This looks at the text before its closing breaks go, so a blank first line followed by text
    // gets a name here. "Go" with nothing but a closing break loses that break below and ends up
    // in the single-line branch, not as a button.
    if (!c.inValuePart && t.find('\n') != std::string::npos && !Trim(t).empty()) {
        LabelText = Trim(t.substr(0, t.find('\n')));
        if (LabelText.empty()) {
            // A button needs a name: the first free "b" name is written into the text.
            LabelText = FreeSiblingName(part);
            // The name goes in front of the existing break, so a blank line above "x=1" becomes a
            // name line above it. The text is read again because everything below works on the
            // stored version.
            SetPartText(part, LabelText + t, -1);
            t = PartText(part);
        }
    }
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
    c.text = t;
    const std::size_t lineBreak = t.find('\n');
    TTableObjData* parentTable = part.Parent ? TableData(*part.Parent) : nullptr;
    if (c.inValuePart && c.functionForm) {
        LabelText.clear();
        c.expression0 = t;
    } else if (c.inValuePart) {
        LabelText.clear();
        c.expression0 = t;
        // A button display takes precedence; display type 7 is what ToDisplay sets for an
        // assignment, so retyping inside such a part keeps its form.
        if (parentTable && parentTable->HasButtonDisplay())
            c.buttonForm = true;
        else if (parentTable && parentTable->FirstDisplayType() == 7)
            c.assignForm = true;
        // Searched from the back, so with several children named "Label..." the last one gives the
        // caption.
        for (std::size_t i = part.Parent->Children.size(); i-- > 0;) {
            TObj& child = *part.Parent->Children[i];
            if (BeginsWith(child.Name, "Label")) {
                LabelText = PartText(child);
                break;
            }
        }
    } else if (lineBreak != std::string::npos) {
        // "Go", a break and "x=1" give the label "Go" and the expression "x=1" with a break in
        // front.
        LabelText = Trim(t.substr(0, lineBreak));
        c.expression0 = "\r\n" + t.substr(lineBreak + 1);
        c.buttonForm = true;
        // A first line holding one of these signs is script, not a caption: with "x=1" above "y=2"
        // both lines become the expression and the label stays empty. The button form remains set,
        // and ToButton then builds a button without a label.
        for (const char* sign : {"=", "(", ",", "/*", "//"})
            if (LabelText.find(sign) != std::string::npos) {
                LabelText.clear();
                c.expression0 = t;
                break;
            }
    } else {
        LabelText = t;
        c.expression0 = t;
    }
    ResultPart = nullptr;
}

// Turns the typed expression into script tokens and decides the form of the result. The order
// matters: names are qualified first so that the target is built from qualified names, and the
// gaps are joined on last because the tests in between compare bare token texts.
void TValueObjF::RewriteTokens(TObj& part, Conversion& c) {
    c.normalized = NormalizeTypedText(&part, c.expression0);
    c.tokens = TokenizeTyped(&part, c.normalized);
    std::vector<TTypedToken>& tokens = c.tokens;
    // The gaps between the tokens' sources, kept to join the rewritten texts.
    std::vector<std::string> gaps(tokens.size());
    // gaps[i] is the source between the end of token i-1 and token i. Taking the larger of the two
    // positions keeps the length from going below zero, which would wrap round in an unsigned
    // type.
    std::size_t previousEnd = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::size_t start = std::max(previousEnd, static_cast<std::size_t>(tokens[i].Start));
        gaps[i] = c.normalized.substr(previousEnd, start - previousEnd);
        previousEnd = std::max(start, SourceEnd(c.normalized, tokens, i));
    }
    const std::string after =
        previousEnd < c.normalized.size() ? c.normalized.substr(previousEnd) : std::string();
    // Inside a value part the direct parent is the value part itself, so named parts are made one
    // level further up. Without an owner no part is made.
    TObj* owner = part.Parent ? (c.inValuePart ? part.Parent->Parent : part.Parent) : nullptr;
    const auto referenced = [&](const std::string& name) {
        if (!name.empty() && part.Parent && owner) EnsureReferencedPart(*owner, name, c.fontSize);
    };
    for (TTypedToken& t : tokens) {
        if (IsName(t.Kind)) {
            // A plain x becomes @@x, and p@x becomes @p@x after part p is ensured. @p@x keeps its
            // form but also ensures p, @x becomes x unless x is a system variable, and names
            // holding "@@" stay. A lone "@" is left alone too, which the function form test below
            // depends on.
            const std::size_t at = t.Text.find('@');
            if (at == std::string::npos) {
                t.Text = "@@" + t.Text;
            } else if (at > 0) {
                referenced(t.Text.substr(0, at));
                t.Text = "@" + t.Text;
            } else if (t.Text.find("@@") == std::string::npos) {
                const std::string r = t.Kind != TkObjectFunction ? t.Text.substr(1) : t.Text;
                const std::size_t inner = r.find('@');
                if (inner != std::string::npos && inner > 0 && part.Parent) {
                    t.Text = "@" + r;
                    referenced(r.substr(0, inner));
                } else if (!r.empty() && r[0] != '@' && ProgF->UserSystemVariableId(r, false) == 0) {
                    t.Text = r;
                }
            }
        } else if (t.Kind == TkStringConst) {
            // Puts back the quotes and escapes that the tokenizer took off, as the joined text is
            // compiled again.
            t.Text = "\"" + EscapeText(t.Text) + "\"";
        }
    }
    // The assigned variable, the first top-level assignment and whether a block comes first.
    std::int32_t depth = 0;
    // The target grows from a leading identifier and its brackets. For "a=5" it is @@a and the
    // loop stops at the assignment; for "a+1" the plus sign at depth 0 clears it, so the text
    // counts as a calculation.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::uint8_t k = tokens[i].Kind;
        const std::string trimmed = Trim(tokens[i].Text);
        if (i == 0) {
            if (k == TkIdentifier) c.target = trimmed;
        }
        // A brace or an "if" ends the scan, so assignments inside a block are not recorded and
        // assignIndex stays -1.
        if (k == TkOpenBrace || k == TkCloseBrace || k == TkIf) {
            c.blockForm = true;
            break;
        }
        if (k == TkOpenParen || k == TkOpenBracket) {
            ++depth;
            // Bracket tokens and what stands between them belong to the target, so an indexed
            // variable is kept whole.
            if (i > 0 && !c.target.empty()) c.target += trimmed;
            continue;
        }
        if (k == TkCloseParen || k == TkCloseBracket) {
            if (i > 0 && !c.target.empty()) c.target += trimmed;
            --depth;
            continue;
        }
        if (depth == 0 && (k == TkAssign || k == TkCompoundAssign)) {
            c.assignIndex = static_cast<std::int32_t>(i);
            break;
        }
        if (i == 0) continue;
        if (depth == 0 && !trimmed.empty())
            c.target.clear();
        else if (!c.target.empty())
            c.target += trimmed;
    }
    const bool assignment = c.assignIndex >= 0;
    // Without an assignment, a bare variable or an empty text gets the input port and a
    // calculation does not. The next line overrides this for assignments and buttons, which get it
    // unless the whole expression is "*".
    c.inputPort = (!c.target.empty() && !assignment) || Trim(c.text).empty();
    if (assignment || c.buttonForm) c.inputPort = Trim(c.normalized) != "*";
    if (assignment && !c.buttonForm) {
        c.assignForm = true;
        // True for "a=5", but not for "a+=5", nor for "a=b", where the loop meets an identifier
        // after the sign. GenerateExpression can then compare the target with the constant and
        // clear it again.
        c.constantAssign =
            !c.target.empty() && tokens[static_cast<std::size_t>(c.assignIndex)].Kind != TkCompoundAssign;
        for (std::size_t i = static_cast<std::size_t>(c.assignIndex); i < tokens.size() && c.constantAssign;
             ++i)
            if (tokens[i].Kind == TkIdentifier || tokens[i].Kind == TkPartFunction ||
                tokens[i].Kind == TkFunction)
                c.constantAssign = false;
    } else if (c.blockForm && !c.buttonForm) {
        c.inputPort = c.assignForm = true;
        c.constantAssign = false;
    }
    if (!c.assignForm && !c.buttonForm && !tokens.empty()) {
        // A leading "*" marks the store form, which is also a function form; otherwise a lone "@"
        // anywhere makes the text a function.
        if (tokens[0].Kind == TkMultiply) {
            c.functionForm = c.storeForm = true;
        } else {
            for (const TTypedToken& t : tokens)
                if (t.Kind == TkIdentifier && t.Text == "@") c.functionForm = true;
        }
    }
    // From here on a token's Text may begin with blanks or breaks, so later comparisons have to
    // trim it, and a line break can be found in the token that follows it.
    for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i].Text = gaps[i] + tokens[i].Text;
    if (!tokens.empty()) tokens.back().Text += after;
}

// Recognizes an assignment with a list after it and joins the tokens into the script texts.
// "x=0,10" sets RangeForm: one assignment, then a comma outside brackets. "x=0,y=1" sets it at the
// comma and takes it back at the second "=".
void TValueObjF::FindRange(Conversion& c) {
    const std::vector<TTypedToken>& tokens = c.tokens;
    const std::size_t n = tokens.size();
    if (c.assignIndex >= 0) {
        std::int32_t depth = 0, assignments = 0;
        // The last token is left out so that tokens[j + 1] exists whenever a comma is found.
        for (std::size_t j = static_cast<std::size_t>(c.assignIndex); j + 1 < n; ++j) {
            const std::uint8_t k = tokens[j].Kind;
            const std::string& joined = tokens[j].Text;
            if (k == TkOpenParen || k == TkOpenBracket) {
                ++depth;
                continue;
            }
            if (k == TkCloseParen || k == TkCloseBracket) {
                --depth;
                continue;
            }
            if (k == TkAssign) {
                ++assignments;
                continue;
            }
            if (Trim(joined) == "@" || HasLineBreak(joined)) break;
            // A compound assignment is not counted, so "x+=1,2" is no range; neither is "a=b=1,2"
            // with its two assignments.
            if (k != TkComma || depth != 0 || assignments != 1) continue;
            if (HasLineBreak(tokens[j + 1].Text)) break;
            RangeForm = 1;
            std::int32_t inner = 0;
            // Checks the second item up to the next comma or line break. An assignment or a lone
            // "@" there means the comma separates statements or arguments, not the bounds of a
            // range.
            for (std::size_t m = j + 1; m + 1 < n; ++m) {
                const std::uint8_t km = tokens[m].Kind;
                if (HasLineBreak(tokens[m].Text)) break;
                if (km == TkOpenParen || km == TkOpenBracket) ++inner;
                if (km == TkCloseParen || km == TkCloseBracket) --inner;
                if (inner == 0 && km == TkComma) break;
                if ((inner == 0 && (km == TkAssign || km == TkCompoundAssign)) ||
                    Trim(tokens[m].Text) == "@") {
                    RangeForm = 0;
                    break;
                }
            }
            break;
        }
    }
    IfCount = 0;
    for (const TTypedToken& t : tokens) IfCount += t.Kind == TkIf;
    // The joined texts: the expression, its comparison form and the text that clears the target.
    for (std::size_t i = 0; i < n; ++i) {
        // The star of a store form is a marker and not part of the script, and a trailing comma
        // would leave the expression incomplete.
        if ((i == 0 && c.functionForm && tokens[i].Kind == TkMultiply) ||
            (i + 1 == n && tokens[i].Kind == TkComma))
            continue;
        // The assignment token is appended before clearText is taken, so clearText ends in the
        // sign plus an empty string. For "x=5" the three texts are @@x=5, @@x==5 and @@x="".
        c.expression += tokens[i].Text;
        if (static_cast<std::int32_t>(i) == c.assignIndex) {
            c.comparison += "==";
            c.clearText = c.expression + "\"\"";
        } else {
            c.comparison += tokens[i].Text;
        }
    }
}

// Compiles the expression on a copy beside the real part, so a mistake shows up before the part
// changes its kind. False means the error is already displayed and the conversion has to stop;
// without an owner nothing is tried and the result is true.
bool TValueObjF::TrialCompile(TObj& part, Conversion& c) {
    TObj* owner = part.Parent ? (c.inValuePart ? part.Parent->Parent : part.Parent) : nullptr;
    if (!owner) return true;
    TrialCopy trial;
    trial.copy = new TObj(owner, part, true, 0x8000);
    trial.copy->ExprSource = c.expression;
    // The error flag is shared by all compiles, so it is cleared first; otherwise an earlier error
    // would be taken for one of this text.
    ProgF->CompileErrorFlag = false;
    ProgF->CompileObject(*trial.copy, false);
    if (!ProgF->CompileErrorFlag) return true;
    TTableObjData* parentTable = c.inValuePart ? TableData(*part.Parent) : nullptr;
    if (parentTable && parentTable->HasButtonDisplay()) c.buttonForm = true;
    if (c.buttonForm && c.assignIndex < 0 && c.expression.find('(') == std::string::npos) {
        // A button whose lines are free text: it runs nothing.
        c.expression.clear();
        ResultPart = &part;
        return true;
    }
    // The message is made from the failed copy, so the copy has to be still there; it leaves the
    // tree before the real part is compiled.
    ShowSyntaxError(*trial.copy, part);
    trial.Remove();
    ResultPart = &part;
    // The faulty script is stored all the same, on the value part when the text lies inside one,
    // so what was typed is not lost.
    TObj& scriptOwner = c.inValuePart ? *part.Parent : part;
    scriptOwner.ExprSource = c.expression;
    ProgF->CompileObject(scriptOwner, false);
    return false;
}

// Runs the analysis steps in order and then builds one of the result forms. Anything but a text
// part is ignored, so calling it again on a converted part does nothing. After a failed trial the
// part keeps its text kind and the command window is not refreshed.
void TValueObjF::ConvertTextPart(TObj& part) {
    if (!ProgF || part.Kind != KindText) return;
    Holder = &part;
    Conversion c;
    Prepare(part, c);
    RewriteTokens(part, c);
    FindRange(c);
    if (!TrialCompile(part, c)) return;
    if (c.inValuePart && c.functionForm) {
        TObj& parent = *part.Parent;
        SimMainServices().SelectRunObject(&parent);
        TObj::SetLockFlag(part, true);
        // The undo record has to be taken before the parent's script is replaced, and the change
        // is announced after it.
        ChangeHub().RecordObjInfoUndo(parent, nullptr);
        if (c.storeForm)
            MakeStorePart(parent, c.expression);
        else
            MakeFunctionPart(parent, c.expression);
        ResultPart = &parent;
        ChangeHub().NotifyObjInfoChanged(parent, nullptr);
    } else if (c.inValuePart) {
        ConvertInsideValuePart(part, c);
    } else {
        if (part.GetScaleX() != 1 || part.GetScaleY() != 1) part.BakeScaleOrRotation(true, nullptr);
        if (c.functionForm)
            ToFunctionPart(part, c);
        else if (c.buttonForm)
            ToButton(part, c);
        else
            ToDisplay(part, c);
    }
    CommandInfoWindow().UpdateFromObj();
}

// The typed text stays a child, and its script goes to the parent, which is already a value part.
// No new table is made; the parent gets a script, a connector and, for buttons, a mouse mode.
void TValueObjF::ConvertInsideValuePart(TObj& part, Conversion& c) {
    TObj& parent = *part.Parent;
    TTableObjData* table = TableData(parent);
    SimMainServices().SelectRunObject(&parent);
    if (HasLineBreak(c.expression) || (table && table->HasButtonDisplay())) {
        c.buttonForm = true;
    } else if (table && table->FirstDisplayType() == 7) {
        c.assignForm = true;
        // A bare variable in an assignment cell stands for setting it to 1: "x" becomes @@x=1,
        // with @@x==1 as the comparison and @@x="" to clear it.
        if (c.expression.find('=') == std::string::npos) {
            c.expression += "=1";
            c.clearText = c.target + "=\"\"";
            c.comparison += "==1";
            c.constantAssign = true;
        }
    }
    ChangeHub().RecordObjInfoUndo(parent, nullptr);
    GenerateExpression(parent, c);
    ProgF->CompileErrorFlag = false;
    if (!c.buttonForm) ProgF->RunAllStatements(parent, true);
    ResultPart = &parent;
    ChangeHub().NotifyObjInfoChanged(parent, nullptr);
    EnsureValueConnector(parent, c.inputPort);
    if (c.buttonForm && table && table->HasButtonDisplay()) {
        // The same modes as ToButton uses: 1 for a range, 2 for other buttons.
        const std::int32_t mode = RangeForm ? 1 : 2;
        if (parent.Settings.MouseByte() != mode) parent.SetMouseMode(mode, nullptr);
    }
}

void TValueObjF::ToFunctionPart(TObj& part, Conversion& c) {
    if (c.storeForm) {
        // The typed text is tokenized afresh because c.tokens already carry prefixes and gaps. A
        // star followed by a single name, as in "*total", gets input parts for that name once the
        // star is dropped.
        std::vector<TTypedToken> tokens = TokenizeTyped(&part, c.text);
        if (tokens.size() == 2 && tokens[0].Kind == TkMultiply && tokens[1].Kind == TkIdentifier) {
            std::int32_t fontSize = FontSizeOf(part);
            const double s = TextScale(part, fontSize);
            tokens.erase(tokens.begin());
            MakeInputParts(part, "*", tokens, s, fontSize);
        }
    }
    // The input parts are made before this call; from here on the returned figure is the result,
    // and the script goes to it instead of to the part.
    TObj& figure = ValuePartBoard().ValuePartToPenFigure(part);
    if (c.storeForm)
        MakeStorePart(figure, c.expression);
    else
        MakeFunctionPart(figure, c.expression);
    ResultPart = &figure;
}

// Splits the text into two child copies, one for the caption and one for the script lines, and
// turns the part itself into a one-cell table. The copies have to be made first, as the change of
// kind replaces the text they are taken from.
void TValueObjF::ToButton(TObj& part, Conversion& c) {
    const std::int32_t fontSize = FontSizeOf(part);
    std::int32_t edge = 10;
    TObj* expressionChild = new TObj(&part, part, true, 0x8000);
    expressionChild->ExprSource.clear();
    // Prepare finds a caption by the name prefix "Label", so the script child must not carry it.
    if (BeginsWith(expressionChild->Name, "Label"))
        expressionChild->Rename("_" + expressionChild->Name, false);
    if (!expressionChild->Children.empty()) expressionChild->Children.back()->RemoveFromParent(-3, nullptr);
    TObj* label = nullptr;
    if (!LabelText.empty()) {
        label = new TObj(&part, *expressionChild, true, 0x8000);
        label->ExprSource.clear();
        if (!BeginsWith(label->Name, "Label")) label->Rename("Label", false);
    }
    // Text ranges count UTF-16 units, not the bytes of LabelText: an "é" is one unit but two
    // bytes.
    const auto labelLength = static_cast<std::int32_t>(platform::Utf8ToUtf16(LabelText).size());
    TTextObjData* expressionText = TextData(*expressionChild);
    // The extra unit is the line break: for "Go" above "x=1" three units go and "x=1" remains.
    if (label && expressionText) expressionText->DeleteTextRange(0, labelLength + 1);
    PlaceChild(*expressionChild, RangeForm != 0);
    // A button without script lines needs no second child; the null pointer makes the placing
    // below skip it.
    if (Trim(PartText(*expressionChild)).empty()) {
        expressionChild->RemoveFromParent(-3, nullptr);
        expressionChild = nullptr;
    }
    if (label) {
        if (TTextObjData* text = TextData(*label)) {
            const auto length = static_cast<std::int32_t>(text->GetText().size());
            if (length > labelLength) text->DeleteTextRange(labelLength, length - labelLength);
        }
        PlaceChild(*label, RangeForm != 0);
    } else {
        SetPartText(part, "M", fontSize);
    }
    // The part itself as the sender: the conversion reports the whole replacement at its end.
    part.ChangeKind(KindTable, &part);
    part.ShareKindDataChange();
    part.Text.clear();
    SetupTable(part, fontSize, 1, 1, TextColor);
    if (!c.inputPort) SetDisplays(part, "wallcolor1", "0xffff80");
    // The edge is asked for after SetupTable, which gives the table its displays; with none, the
    // edge stays 10.
    if (TTableObjData* table = TableData(part); table && !table->Displays.empty()) edge = ButtonEdge(part);
    if (!label) {
        SetDisplays(part, "disptype", "7");
    } else {
        SetDisplays(part, "disptype", "8");
        part.Settings.MouseByte() = RangeForm ? 1 : 2;
    }
    double s = 1;
    if (label) {
        // The edge is added on both sides: a 50 by 20 label with edge 10 gives a button of 70 by
        // 40.
        part.SetSize(2 * edge + label->Width, 2 * edge + label->Height, nullptr);
    } else {
        std::int32_t size = fontSize;
        s = TextScale(part, size);
        const auto side = static_cast<std::int32_t>(40 * s + 2 * edge);
        part.SetSize(side, side, nullptr);
    }
    // Positions are centres, so half of both widths puts the child's left side on the button's
    // right side: 80 wide beside a 70 wide button gives 40 + 35 = 75. This has to follow SetSize.
    if (expressionChild)
        expressionChild->SetX(expressionChild->GetScaleX() * expressionChild->Width / 2 +
                              std::trunc(part.Width / 2));
    Finish(part, c, s, fontSize);
}

// Builds an assignment cell or a value field with its caption. The caption child is copied before
// the part's own text is replaced and its kind changed.
void TValueObjF::ToDisplay(TObj& part, Conversion& c) {
    if (Trim(LabelText).empty()) LabelText = "@D";
    if (c.assignForm) {
        // "x=1" is captioned "x", while "x=2" keeps its full text, since the value tells such
        // cells apart.
        const std::size_t equals = LabelText.find('=');
        if (equals != std::string::npos && Trim(LabelText.substr(equals + 1)) == "1")
            LabelText = Trim(LabelText.substr(0, equals));
    }
    TObj* label = nullptr;
    if (!LabelText.empty()) {
        label = new TObj(&part, part, true, 0x8000);
        if (!BeginsWith(label->Name, "Label")) label->Rename("Label", false);
        if (Trim(PartText(*label)) != Trim(LabelText)) SetPartText(*label, LabelText, -1);
        PlaceChild(*label, RangeForm != 0);
    }
    std::int32_t fontSize = FontSizeOf(part);
    if (part.Text.empty()) SetPartText(part, " ", fontSize);
    SetPartText(part, "M", fontSize);
    const double s = TextScale(part, fontSize);
    // The part itself as the sender: the conversion reports the whole replacement at its end.
    part.ChangeKind(KindTable, &part);
    part.ShareKindDataChange();
    part.Text.clear();
    SetupTable(part, fontSize, 1, 1, TextColor);
    if (!c.inputPort) SetDisplays(part, "wallcolor1", "0xffff80");
    if (c.assignForm) {
        // Assignment cells are square and value fields four times as wide: at scale 1.5 they are
        // 60 by 60 and 240 by 60.
        part.SetSize(static_cast<std::int32_t>(40 * s), static_cast<std::int32_t>(40 * s), nullptr);
        SetDisplays(part, "disptype", "7");
    } else {
        part.SetSize(static_cast<std::int32_t>(160 * s), static_cast<std::int32_t>(40 * s), nullptr);
    }
    if (label) {
        // The caption stands right of an assignment cell and left of a value field. A 60 wide
        // caption at font size 20 gets 30 + 20 + 5 = 55 beside a 40 wide cell, and -80 - 30 = -110
        // beside a 160 wide field.
        const double half = label->GetScaleX() * label->Width * 0.5;
        label->SetX(c.assignForm ? half + std::trunc(part.Width / 2) + std::trunc(fontSize / 4)
                                 : -std::trunc(part.Width / 2) - half);
    }
    // A calculation such as "a+1" has no variable to write a typed value to, so input is turned
    // off.
    if (!c.expression.empty() && !c.assignForm && c.target.empty()) SetDisplays(part, "inputenablemode", "0");
    Finish(part, c, s, fontSize);
}

// The common end of ToButton and ToDisplay. The script comes first and the connector last; the old
// name is saved because Rename overwrites it and the change hub needs it.
void TValueObjF::Finish(TObj& part, Conversion& c, double scale, std::int32_t fontSize) {
    GenerateExpression(part, c);
    const std::string oldName = part.Name;
    part.Rename(LabelText, false);
    ChangeHub().NotifyObjRenamed(oldName, part, nullptr);
    if (!c.buttonForm && !c.assignForm)
        MakeInputParts(part, c.target, TokenizeTyped(&part, c.text), scale, fontSize);
    ProgF->CompileErrorFlag = false;
    if (!c.buttonForm) ProgF->RunAllStatements(part, true);
    ResultPart = &part;
    part.SetAlpha(192);
    EnsureValueConnector(part, c.inputPort);
}

// Picks the script by form; the order of the tests matters, as a range comes before every other
// form and buttons before assignments. A compile error is shown on the part but not returned, so
// the callers carry on with their remaining steps.
void TValueObjF::GenerateExpression(TObj& part, Conversion& c) {
    const std::string& e = c.expression;
    const bool assignment = c.assignIndex >= 0;
    const auto compile = [&](const std::string& script) {
        part.ExprSource = script;
        ProgF->CompileErrorFlag = false;
        ProgF->CompileObject(part, true);
    };
    if (RangeForm) {
        part.ExprSource = RangeTemplate(c.target, TokenizeTyped(&part, e), c.assignIndex);
    } else if (c.buttonForm &&
               (assignment || Trim(e).empty() || e.find_first_of("(?") != std::string::npos)) {
        part.ExprSource = "if(@d){\r\n" + e + ";\r\n}\r\n";
    } else if (c.buttonForm) {
        // Lines without an assignment, "(" or "?" are treated as a message, built from the text
        // before names were qualified. When no script comes back, the part keeps the one it had.
        const std::string script = MessageButtonScript(c.expression0);
        if (!script.empty()) part.ExprSource = script;
    } else if (c.assignForm && c.constantAssign) {
        // For "x=5" a set cell assigns 5, the else branch holds the clearing text, and the last
        // line takes the comparison back into @d. The short script compiled first is replaced by
        // the full one.
        compile("@d=(" + c.comparison + ");\r\n");
        part.ExprSource = "if(@d){ " + e + "; }\r\nelse{(#" + c.comparison + ")?" + c.clearText +
                          ";}\r\n@d=&=(" + c.comparison + ");\r\n";
    } else if (c.assignForm) {
        part.ExprSource = "if(@d){\r\n" + e + ";\r\n}\r\n";
    } else if (e.empty() || c.target == "@d" || c.target == "@D") {
        // With nothing to compute, or with the cell itself as the target, a script would just copy
        // @d onto itself.
        part.ExprSource.clear();
    } else if (c.target.empty()) {
        part.ExprSource = "@d,@d=" + e + ";\r\n";
    } else {
        // For a bare variable a, the final script reads @@a into @d, writes @d back to @@a and
        // reads it again, so the field both shows and sets the variable.
        compile("@d=" + e + ";\r\n");
        part.ExprSource = "@d=" + e + ";\r\n" + e + "=@d;\r\n" + "@d=" + e + ";\r\n";
    }
    if (!CompileAndRun(part)) {
        ShowSyntaxError(part, part);
        ResultPart = &part;
    }
}

}  // namespace tallisk
