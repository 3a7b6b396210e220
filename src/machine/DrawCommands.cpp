#include "machine/DrawCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/File.h"
#include "container/PFile.h"
#include "expr/Opcode.h"
#include "imaging/Image.h"
#include "machine/BoardCommandServices.h"
#include "machine/CommandArguments.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjMatrix.h"
#include "platform/Files.h"
#include "platform/Launch.h"

namespace tallisk {
namespace {

// A double as a whole pixel position, held well inside int32 (NaN gives 0).
std::int32_t PixelOf(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -1e8, 1e8));
}

// --- @Draw ---

void QueueStamp(TObj* part, double x, double y, std::int32_t alpha) {
    if (part) DrawStampService().AddDrawStamp(*part, x, y, alpha);
}

void HandleDraw1(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::int32_t alpha = PopInt(m);
    if (part) QueueStamp(part, part->X, part->Y, alpha);
    m.PushInt(0);
}

void HandleDraw2(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const double y = PopNumber(m);
    const double x = PopNumber(m);
    QueueStamp(part, x, y, 255);
    m.PushInt(0);
}

void HandleDraw3(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::int32_t alpha = PopInt(m);
    const double y = PopNumber(m);
    const double x = PopNumber(m);
    QueueStamp(part, x, y, alpha);
    m.PushInt(0);
}

// --- Load ---

// The lower-cased extension of the name, cut before a line break or a "?" first (a query).
std::string LoadExtension(const std::string& name) {
    std::string cut = name;
    for (const char stop : {'\n', '\r', '?'}) cut = cut.substr(0, cut.find(stop));
    const std::size_t separator = cut.find_last_of("/\\");
    const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = cut.rfind('.');
    if (dot == std::string::npos || dot < start) return {};
    return LowerAscii(cut.substr(dot + 1));
}

// The folder part of a path with its trailing "/"; empty without one.
std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The folder that relative names of Load lie in: where the board was last saved, else where it
// was opened from, else the program's base folder.
std::string LoadBaseFolder(const TObj* part) {
    const TPFile* container = part && part->Root ? part->Root->PFile.get() : nullptr;
    if (container) {
        const std::string saved = FolderOfPath(container->SavePath);
        if (!saved.empty() && platform::DirectoryExists(saved)) return saved;
        const std::string opened = FolderOfPath(container->OpenPath);
        if (!opened.empty()) return opened;
    }
    return WithSlash(BaseFolder);
}

void PrintLoadMessage(TObj* part, const std::string& text) {
    if (part) {
        const std::string path = part->GetPath();
        PrintObjectMessage(&path, text);
    } else {
        PrintObjectMessage(nullptr, text);
    }
}

void HandleLoad(TExecDM& m) {
    const std::string parameters = PopText(m);
    const std::string name = PopText(m);
    m.PushInt(0);
    LoadBoardDocument(m.CurrentPart, name, parameters);
}

// --- @GetImage ---

void HandleGetImage(TExecDM& m) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const double y = PopNumber(m);
    const double x = PopNumber(m);
    const std::int32_t channel = PopInt(m);
    if (!part || channel < 0 || channel > 5) {
        m.PushInt(0);
        return;
    }
    const bool image = part->Kind == KindImage || part->Kind == KindImage8;
    if (!image && part->Kind != KindExe) {
        m.PushInt(0);
        return;
    }
    const std::int64_t width = part->Width;
    const std::int64_t height = part->Height;
    std::int32_t column = 0;
    std::int32_t row = 0;
    if (channel == 5) {
        // Every pixel, one per repetition, row by row.
        if (width <= 0 || height <= 0) {
            m.PushInt(0);
            return;
        }
        m.RepetitionCount = static_cast<std::int32_t>(std::min<std::int64_t>(width * height, 0x7FFFFFFF));
        const std::int64_t index = std::max(m.RepetitionIndex, 0);
        column = static_cast<std::int32_t>(index % width);
        row = static_cast<std::int32_t>(index / width);
    } else {
        column = PixelOf(std::floor(x + static_cast<double>(width) / 2));
        row = PixelOf(-std::floor(y - static_cast<double>(height) / 2));
    }
    TKindData* data = part->KindData.get();
    const std::uint32_t argb = data ? data->GetPixel(column, row) : 0;
    // Outside a run nothing else reads the picture soon: its decoded pixels go after the last one.
    if (data && !exec_internal::RunMode() && m.RepetitionIndex == m.RepetitionCount - 1)
        data->DropPixelCache();
    const std::uint32_t value = channel <= 3 ? (argb >> (24 - 8 * channel)) & 0xFF : argb;
    m.PushInt(static_cast<std::int32_t>(value));
}

// --- @GetBackImage, @GetViewImage ---

// Mode div 5: 0 mean, 1 maximum, 2 and above minimum; mode mod 5: the channel (alpha, red, green,
// blue) or 4 the four results packed.  A negative mode gives 0.
std::int32_t SampleArea(TObj& part, std::int32_t mode, double x, double y, std::int32_t radius, bool behind) {
    if (mode < 0) return 0;
    TObj* root = part.Root ? part.Root : &part;
    const std::int32_t r = std::clamp(radius, 1, kMaxSampleRadius);
    const std::int32_t w = r - 1;
    // The point on the board (view frame: origin at the board's centre, y down).
    TObjMatrix matrix;
    part.GetTransformedBounds(root, 1.0, 1.0, &matrix);
    const std::int32_t px = PixelOf(std::floor(matrix.ForwardX(x, -y) + 0.5));
    const std::int32_t py = PixelOf(std::floor(matrix.ForwardY(x, -y) + 0.5));
    TImg image(px - w, py - w, px + w + 1, py + w + 1);
    if (!image.HasBuffer()) return 0;
    root->RenderPartsBelow(image, behind ? &part : nullptr);

    const std::int32_t combine = mode / 5;
    const std::int32_t select = mode % 5;
    std::int64_t result[4];
    std::fill(result, result + 4, combine >= 2 ? 255 : 0);
    std::int64_t count = 0;
    const std::int64_t limit = std::int64_t{r} * r;
    for (std::int32_t j = -w; j <= w; ++j) {
        const std::uint32_t* line = image.Row(j + w);
        for (std::int32_t i = -w; i <= w; ++i) {
            if (std::int64_t{i} * i + std::int64_t{j} * j > limit) continue;
            const std::uint32_t p = line[i + w];
            for (int c = 0; c < 4; ++c) {
                const std::int64_t v = (p >> (24 - 8 * c)) & 0xFF;
                if (combine == 0)
                    result[c] += v;
                else if (combine == 1)
                    result[c] = std::max(result[c], v);
                else
                    result[c] = std::min(result[c], v);
            }
            ++count;
        }
    }
    if (combine == 0 && count > 0)
        for (std::int64_t& v : result) v /= count;
    if (select < 4) return static_cast<std::int32_t>(result[select]);
    const std::uint32_t packed =
        static_cast<std::uint32_t>(result[0]) << 24 | static_cast<std::uint32_t>(result[1]) << 16 |
        static_cast<std::uint32_t>(result[2]) << 8 | static_cast<std::uint32_t>(result[3]);
    return static_cast<std::int32_t>(packed);
}

void HandleSampleArea(TExecDM& m, bool behind) {
    TObj* part = CommandPart(m, m.ReadOperand());
    const std::int32_t radius = PopInt(m);
    const double y = PopNumber(m);
    const double x = PopNumber(m);
    const std::int32_t mode = PopInt(m);
    m.PushInt(part ? SampleArea(*part, mode, x, y, radius, behind) : 0);
}

void HandleGetBackImage(TExecDM& m) { HandleSampleArea(m, true); }
void HandleGetViewImage(TExecDM& m) { HandleSampleArea(m, false); }

}  // namespace

void LoadBoardDocument(TObj* part, const std::string& nameText, const std::string& parameters) {
    std::string name = Trim(nameText);
    const std::string extension = LoadExtension(name);
    const std::size_t colon = name.find(':');
    const std::size_t query = name.find('?');
    // A full path of this system begins with "/" and has no drive letter: it names the file where
    // it is.  A leading "/" that names no such file is the older boards' way of writing a name
    // below the board's folder.
    const bool fullPath = !name.empty() && name.front() == '/' && platform::FileExists(name);
    const bool relative =
        !fullPath && (colon == std::string::npos || (query != std::string::npos && query < colon));
    std::string path = name;
    if (relative) {
        // Boards made on other systems separate folders with backslashes.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!name.empty() && name.front() == '/') name.erase(0, 1);
        path = LoadBaseFolder(part) + name;
    }
    if (extension != "jpeg" && extension != "bhn") {
        PrintLoadMessage(part, "ファイル " + path + " はLoad関数の対象外です。");
        return;
    }
    if (!platform::FileExists(path)) {
        PrintLoadMessage(part, "Load関数で呼び出すファイル " + path + " が見つかりません。");
        return;
    }
    if (const platform::FileError error = platform::ProbeWritable(path); error != platform::FileError::None) {
        PrintLoadMessage(part, error == platform::FileError::Held
                                   ? "ファイル " + path + " は他のｱﾌﾟﾘｹｰｼｮﾝが使用中です。"
                                   : "ファイル " + path + " が開けません。");
        return;
    }
    if (!FileM) return;
    const std::string program = platform::ProgramFilePath();
    // Only the first pending launch of the program counts: a board cannot pile up copies, and a
    // script that loops on Load asks once.
    const std::vector<std::string>& queued = FileM->LaunchQueue().Entries();
    for (std::size_t i = 0; i < queued.size(); i += 2)
        if (queued[i] == program) return;
    static bool asking = false;
    if (asking) return;
    const std::string who = part ? part->GetPath() : std::string();
    asking = true;
    const bool yes = AskBeforeLaunch("【" + ShownSafely(who) + "】(Load関数) からの実行要求です。\n\n\"" +
                                     ShownSafely(path) + "\"を新しいTalliskで開いてよろしいですか？\n");
    asking = false;
    if (!yes) return;
    // The new copy gets the document as one argument, then the script's words; a word that the
    // program or the window system would read as an option ("/", "*", "-") is left out, and no
    // shell ever sees the text.
    std::vector<std::string> words;
    for (std::string& word : platform::SplitArguments(parameters))
        if (!word.empty() && word[0] != '/' && word[0] != '*' && word[0] != '-')
            words.push_back(std::move(word));
    FileM->QueueLaunch(
        program, platform::QuoteArgument(path) + (words.empty() ? "" : " ") + platform::JoinArguments(words),
        TLaunchHow::Start);
}

void RegisterDrawCommandHandlers() {
    SetOpHandler(OpDraw1, HandleDraw1);
    SetOpHandler(OpDraw2, HandleDraw2);
    SetOpHandler(OpDraw3, HandleDraw3);
    SetOpHandler(OpLoad, HandleLoad);
    SetOpHandler(OpGetImage, HandleGetImage);
    SetOpHandler(OpGetBackImage, HandleGetBackImage);
    SetOpHandler(OpGetViewImage, HandleGetViewImage);
}

}  // namespace tallisk
