#pragma once
// All relation expressions of a board as one plain text file: a commented header, a listing of
// the part tree and one section per part headed by its path.  Only the section headers matter
// when the file is read back.
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TProgF;

// The filter both file dialogs show.
inline constexpr const char* kExpressionFileFilter = "ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt";

class TExpressionFileDialogsNone;
// The two file dialogs of the expression file, which the forms layer runs.  Each returns the
// chosen file's path, or the empty text when the user cancelled (and, until the forms layer
// installs its implementation, always).  While a dialog is shown the implementation records it
// as the main window's current dialog and restores the previous one when it closes.
class TExpressionFileDialogs {
public:
    using None = TExpressionFileDialogsNone;
    virtual ~TExpressionFileDialogs() = default;
    // Brings the main window to the front first.
    virtual std::string RunSaveDialog(const std::string& /*title*/, const std::string& /*folder*/,
                                      const std::string& /*fileName*/) = 0;
    virtual std::string RunOpenDialog(const std::string& /*title*/, const std::string& /*folder*/,
                                      const std::string& /*fileName*/) = 0;
};

// TExpressionFileDialogs's quiet answer: does nothing and answers "none".
class TExpressionFileDialogsNone : public TExpressionFileDialogs {
public:
    std::string RunSaveDialog(const std::string& /*title*/, const std::string& /*folder*/,
                              const std::string& /*fileName*/) override {
        return {};
    }
    std::string RunOpenDialog(const std::string& /*title*/, const std::string& /*folder*/,
                              const std::string& /*fileName*/) override {
        return {};
    }
};
TExpressionFileDialogs& ExpressionFileDialogs();
// Null restores the quiet answer.
void SetExpressionFileDialogs(TExpressionFileDialogs* dialogs);

// The local date and time written into the file's header.
struct TExportTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};
// The current local time of the installed clock.
TExportTime CurrentExportTime();

// The whole file for the board `root` as UTF-8 text, lines ending in CR LF.
std::string BuildExpressionList(TObj& root, const TExportTime& time);
// The bytes stored on disk: the system code page, or UTF-8 after a byte-order mark when some
// character has no place in the code page (so that no script loses characters).
std::string EncodeExpressionFile(const std::string& utf8);
// The file's lines as UTF-8: a byte-order mark selects UTF-8 or UTF-16; without one, a file that
// is valid UTF-8 throughout and holds Japanese (characters of three bytes) is taken as such, any
// other in the system code page.  Lines end at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> DecodeExpressionFile(const std::string& bytes);
// Reads the lines into the board that holds `part`: each section into the part its header names
// (with a compile and a run of its statements when the text changed), or, in a file without any
// section header, the whole text into `part`.
void ApplyExpressionLines(TProgF& host, TObj& part, const std::vector<std::string>& lines);

// The text without its trailing blanks and control characters.
std::string TrimTrailingControls(const std::string& text);

// The menu commands: write every expression of the part's board to a file the user picks, then
// open it with the program registered for text files; read a file back into the board.
void ExportAllExpressions(TObj& part);
void ImportExpressions(TProgF& host, TObj& part);

}  // namespace tallisk
