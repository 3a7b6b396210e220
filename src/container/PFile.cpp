/*
 * Opens a board container, keeps its directory of virtual files, and hands out blocks of the
 * temporary working file. A path or a memory stream is turned into a main file, the header at the
 * container's base is checked, and the directory read from it is adopted in name order as shared
 * ExtentList objects. Later lookups, renames and deletions work on that directory; a list that
 * leaves it is marked detached, because streams may still hold it. Failures on opening go through
 * FailContainer and LastOpenResult rather than exceptions, leaving an object with no entries and
 * an empty CurrentPath. Temporary blocks are tracked in a bitmap that deletions and replacements
 * must release through ClearExtents.
 */
#include "container/PFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/FileCopy.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/DirectoryReader.h"
#include "container/File.h"
#include "container/MemoryStream.h"

namespace tallisk {

// Shared by all containers: each open first sets it to OpenOk, so a caller must read it before the
// next open starts.
std::uint8_t LastOpenResult = OpenOk;
// The document that start-up opens; an open held by another program may redirect it to the
// file's ".qzn" sibling.
std::string StartDocumentPath;

namespace {

// Stands in until an implementation is installed, so ownerServices is never null and its calls
// need no check.
TPFileOwnerServices defaultOwnerServices;
TPFileOwnerServices* ownerServices = &defaultOwnerServices;

enum FileKind { kPlain, kPartFile, kImageBoard, kProgram };

// The length of the marker text without its zero byte: 9 characters before the name, 16 for the
// name and 9 after it.
constexpr std::int64_t kMarkerSize = 34;

// The result keeps its dot, as in ".jpg". A dot before the last slash belongs to a folder, so
// "a.b/board" has no extension and gives an empty string.
std::string LowerExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A path without an extension gets the new one appended: "a.b/board" becomes "a.b/board.qzn",
// while "a.b/board.bhn" loses its ".bhn" first.
std::string ReplaceExtension(const std::string& path, const std::string& ext) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

// "%s" in a message text stands for a path.
std::string WithPath(const char* text, const std::string& path) {
    // Only the first "%s" is replaced, and a text without one comes back unchanged.
    std::string out = text;
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, path);
    return out;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Working copies of image pages: anything, '!', decimal digits (or none) and a final 'i'.
bool IsPageWorkingCopy(const std::string& name) {
    // Scans back over the digits before the final 'i' and then requires the '!': "x!12i" and "x!i"
    // match, "x12i" does not.
    if (name.size() < 2 || name.back() != 'i') return false;
    std::size_t i = name.size() - 1;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    return i > 0 && name[i - 1] == '!';
}

// The decimal value at the start of a text, as the old runtime's conversion reads it.
long long LeadingNumber(const std::string& text) {
    // Text without leading digits gives 0. Reading stops once the value reaches 2^40, which keeps
    // the multiplication by ten well inside a long long.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < (1LL << 40))
        value = value * 10 + (text[i++] - '0');
    return negative ? -value : value;
}

// The entries' indexes in name order, a later entry of a repeated name after the earlier ones.
// Unsorted directories are sorted by the eight bytes that follow the prefix all names share,
// taken as one number that orders like the bytes (missing bytes as zeros), a byte at a time from
// the last, which keeps equal numbers in entry order and needs no comparison; only names whose
// numbers are equal are then compared in full.
std::vector<std::uint32_t> NameOrder(const std::vector<TDirectoryEntry>& entries) {
    const std::size_t count = entries.size();
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
    const auto byName = [&entries](std::uint32_t a, std::uint32_t b) {
        return entries[a].Name < entries[b].Name;
    };
    // Directories already in order leave here. An empty directory counts as sorted too, which is
    // what makes reading entries[0] below valid.
    if (std::is_sorted(order.begin(), order.end(), byName)) return order;
    const std::string& first = entries[0].Name;
    std::size_t shared = first.size();
    // Shrinks the shared length to what each name still has in common with the first. Cutting it
    // to the entry's own size first keeps mismatch from reading past a shorter name.
    for (const TDirectoryEntry& entry : entries) {
        shared = std::min(shared, entry.Name.size());
        shared = static_cast<std::size_t>(std::mismatch(first.begin(),
                                                        first.begin() + static_cast<std::ptrdiff_t>(shared),
                                                        entry.Name.begin())
                                              .first -
                                          first.begin());
    }
    struct Keyed {
        std::uint64_t head;
        std::uint32_t index;
    };
    std::vector<Keyed> keyed(count);
    // One table of 256 counters for each of the eight byte positions. All are filled in a single
    // pass, because reordering the elements later does not change how often a byte value occurs.
    std::vector<std::array<std::uint32_t, 256>> counts(8);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = entries[i].Name;
        std::uint64_t head = 0;
        for (std::size_t k = shared; k < shared + 8; ++k)
            head = head << 8 | (k < name.size() ? static_cast<std::uint8_t>(name[k]) : 0u);
        // The first byte after the shared prefix lands in the highest bits, so comparing two heads
        // as numbers agrees with comparing those bytes as unsigned characters, as std::string
        // does.
        keyed[i] = Keyed{head, static_cast<std::uint32_t>(i)};
        for (int b = 0; b < 8; ++b) ++counts[static_cast<std::size_t>(b)][(head >> (8 * b)) & 0xFF];
    }
    std::vector<Keyed> moved(count);
    for (int b = 0; b < 8; ++b) {
        auto& starts = counts[static_cast<std::size_t>(b)];
        // A byte that every number has alike orders nothing.
        if (starts[(keyed[0].head >> (8 * b)) & 0xFF] == count) continue;
        // Turns counts into starting positions: counts 2, 0, 3 become starts 0, 2, 2. Each
        // placement below then advances its start by one.
        std::uint32_t at = 0;
        for (std::uint32_t& c : starts) {
            const std::uint32_t n = c;
            c = at;
            at += n;
        }
        // Elements are placed in their current order, so those with an equal byte keep the order
        // the lower bytes gave them. The whole sort depends on this stability.
        for (const Keyed& k : keyed) moved[starts[(k.head >> (8 * b)) & 0xFF]++] = k;
        keyed.swap(moved);
    }
    // Equal names fall back to the entry index, because std::sort is not stable and AdoptEntries
    // relies on the later duplicate coming last.
    const auto inFull = [&entries](const Keyed& a, const Keyed& b) {
        const int c = entries[a.index].Name.compare(entries[b.index].Name);
        return c != 0 ? c < 0 : a.index < b.index;
    };
    // Walks runs of equal heads. A run of one needs no further work; longer runs hold names that
    // agree in all eight bytes, or differ only by missing bytes against real zeros.
    for (std::size_t i = 0; i < count;) {
        std::size_t j = i + 1;
        while (j < count && keyed[j].head == keyed[i].head) ++j;
        if (j - i > 1)
            std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(i),
                      keyed.begin() + static_cast<std::ptrdiff_t>(j), inFull);
        i = j;
    }
    for (std::size_t i = 0; i < count; ++i) order[i] = keyed[i].index;
    return order;
}

}  // namespace

void InstallPFileOwnerServices(TPFileOwnerServices* services) {
    // Passing null restores the default services. The pointer is only stored, so the installed
    // object must outlive its use here.
    ownerServices = services ? services : &defaultOwnerServices;
}

TPFileOwnerServices& PFileOwnerServices() { return *ownerServices; }

// --- header -------------------------------------------------------------------------------

int VersionFromMagic(std::string_view magic) {
    // Reads up to four digits from position 12 and stops at the first other character. "0571"
    // there gives 571, while "Quorvelan_0200J0" has "00J0" there and gives 0; a text too short to
    // reach position 12 also gives 0.
    int version = 0;
    for (std::size_t i = 12; i < 16 && i < magic.size(); ++i) {
        if (magic[i] < '0' || magic[i] > '9') break;
        version = version * 10 + (magic[i] - '0');
    }
    return version;
}

// A shorter text is padded with zero bytes up to MagicSize, so nothing of an earlier, longer magic
// remains; a longer one is cut.
void TPFileHeader::SetMagic(std::string_view magic) {
    for (int i = 0; i < MagicSize; ++i)
        Bytes[MagicOffset + i] = i < static_cast<int>(magic.size()) ? static_cast<std::uint8_t>(magic[i]) : 0;
}

int TPFileHeader::ContainerVersion() const { return VersionFromMagic(Magic()); }

std::int64_t ExtentList::TotalBytes() const {
    std::int64_t total = 0;
    for (const TExtent& e : Extents) total += e.Bytes();
    return total;
}

// --- opening ------------------------------------------------------------------------------

TPFile::TPFile(const std::string& path) { OpenOnPath(path); }

TPFile::TPFile(const TMemoryStream& stream) { OpenFromStream(stream); }

// The block cache is told first, while both files are still open. The main file is then cut to
// RecordedLength before closing, and remaining lists are marked detached because streams sharing
// them can outlive the container.
TPFile::~TPFile() {
    if (BlockCache) BlockCache->ForgetPFile(this);
    if (MainFile) {
        if (RecordedLength != -1) MainFile->Truncate(RecordedLength);
        if (!MainFile->Close()) ShowErrorBox("CloseHandle Err at ~TPFile()");
    }
    if (TempFile && !TempFile->Close()) ShowErrorBox("一時ファイルのCloseに失敗しました。");
    for (auto& [name, list] : directory_) list->Detached = true;
    hasLastFound_ = false;
    directory_.clear();
}

namespace {

// The marker's position in the file at `path`, or -1 (no marker, no file, no path).
std::int64_t MarkerInFile(const std::string& path) {
    if (path.empty()) return -1;
    const platform::File file = platform::File::Open(
        path, platform::Access::Read, platform::ShareMode::ReadWrite, platform::Disposition::OpenExisting);
    return file.IsOpen() ? FindProgramMarker(file) : -1;
}

}  // namespace

// Header defaults come first, so a container that opens nothing still has usable settings. The
// temporary folder is checked before the main file is opened, and the directory is read last; each
// step that fails empties the container and returns.
void TPFile::OpenOnPath(const std::string& path) {
    Header.Clear();
    Header.SetBoardOptions(0);
    Header.SetBackgroundColor(TPFileHeader::DefaultBackgroundColor);
    Header.SetSaveOptions(TPFileHeader::DefaultSaveOptions);
    FillIdentityTag();
    LastOpenResult = OpenOk;
    ContainerVersion = 1000;
    OpenPath = CurrentPath = SavePath = path;

    const std::string ext = LowerExtension(path);
    // The extension chooses the sharing mode, the retries and the place where the container
    // starts. An extension not listed here is opened as a plain container from position 0.
    int kind = kPlain;
    if (ext == ".bhn")
        kind = kPartFile;
    else if (ext == ".jpeg" || ext == ".jpg")
        kind = kImageBoard;
    else if (ext == ".bak" || ext == ".exe")
        kind = kProgram;
    // A file without an ending is a program when it holds the marker, found here once.
    std::int64_t marker = -1;
    if (ext.empty() && (marker = MarkerInFile(path)) >= 0) kind = kProgram;
    ProgramFlag = kind == kProgram;

    if (!TempFolderReady()) {
        LastOpenResult = OpenTempFileFailed;
        FailContainer();
        return;
    }
    if (!path.empty() && !OpenMainFile(path, kind)) {
        FailContainer();
        return;
    }
    // Saves that never finished may have left their replacement files beside the board.
    if (!path.empty()) platform::RemoveStaleReplacements(path);
    // The working file waits for the first write; when the folder looks unfit for it, it is
    // tried now, so that a file that cannot be made is reported on opening, as always.
    if (!TempFileCanBeMade() && !CreateTempFile()) {
        FailContainer();
        return;
    }
    if (path.empty()) {
        // A new container: nothing to read, every file lives in the temporary file.
        CurrentPath.clear();
        // An empty path reports OpenFormatError although the container can be used, so this result
        // alone does not tell a new container from an unreadable one.
        LastOpenResult = OpenFormatError;
        return;
    }
    std::int64_t base = 0;
    // For ".exe" and ".bak" the marker is still -1 here, so the search takes place inside this
    // call, on the file already opened.
    if (kind == kProgram) base = FindProgramBase(marker);
    if (kind == kImageBoard) {
        OpenImageBoard();
        return;
    }
    // Catches both an empty file, where base and size are 0, and a program without a marker, for
    // which FindProgramBase returns the file size.
    if (base >= MainFile->Size()) {
        LastOpenResult = OpenFormatError;
        FailContainer();
        return;
    }
    ReadContainer(base, false);
}

bool TPFile::OpenMainFile(const std::string& path, int kind) {
    using platform::Access;
    using platform::Disposition;
    using platform::ShareMode;
    platform::FileError error = platform::FileError::None;
    platform::File file;
    // Programs are opened for reading only, with NoWrite set from the start. Other kinds try read
    // and write access first and fall back to reading.
    if (kind == kProgram) {
        file = platform::File::Open(path, Access::Read, ShareMode::Read, Disposition::OpenExisting, &error);
        NoWrite = true;
    } else {
        file =
            platform::File::Open(path, Access::ReadWrite, ShareMode::Read, Disposition::OpenExisting, &error);
        // A missing file is not tried again, since read access would not help. For other errors
        // NoWrite is set before the read-only attempt, and that attempt's error decides the
        // message below.
        if (!file.IsOpen() && error != platform::FileError::NotFound) {
            NoWrite = true;
            if (kind == kImageBoard)
                file = platform::File::OpenWithRetries(path, Access::Read, ShareMode::Read,
                                                       Disposition::OpenExisting, 10, 100, &error);
            else if (kind == kPartFile)
                file = platform::File::Open(path, Access::Read, ShareMode::ReadWrite,
                                            Disposition::OpenExisting, &error);
            else
                file = platform::File::Open(path, Access::Read, ShareMode::Read, Disposition::OpenExisting,
                                            &error);
        }
    }
    if (file.IsOpen()) {
        MainFile = std::make_unique<platform::File>(std::move(file));
        return true;
    }
    if (error == platform::FileError::Held) {
        // When the file is held and a ".qzn" sibling exists, the sibling becomes the start
        // document and no message is shown; the result is OpenCannotOpen, not OpenInUse.
        const std::string sibling = ReplaceExtension(path, ".qzn");
        if (platform::FileExists(sibling)) {
            StartDocumentPath = sibling;
            LastOpenResult = OpenCannotOpen;
        } else {
            ShowInfoBox(WithPath("ﾌｧｲﾙ %s が開けません。\rこのﾌｧｲﾙは、他のｱﾌﾟﾘｹｰｼｮﾝが使用中です。", path));
            LastOpenResult = OpenInUse;
        }
    } else {
        ShowErrorBox(WithPath("ﾌｧｲﾙ %s が開けません。", path));
        LastOpenResult = OpenCannotOpen;
    }
    return false;
}

// The program's temporary folder, made when missing; working files go only into a folder that is
// the user's own and closed to others.
bool TPFile::TempFolderReady() {
    if (platform::MakePrivateFolder(ProgramTempFolder)) return true;
    ShowErrorBox("一時ﾌｧｲﾙの作成が出来ません。");
    return false;
}

// Neither TempFile nor LastOpenResult is touched here, because the same function also makes the
// file that OpenFromStream uses as its main file.
std::unique_ptr<platform::File> TPFile::MakeTempFile() {
    platform::FileError error = platform::FileError::None;
    std::string tried;
    platform::File temp = platform::CreateTempFile(ProgramTempFolder, "KXR", &error, &tried);
    if (temp.IsOpen()) return std::make_unique<platform::File>(std::move(temp));
    // With every name taken there is no unique name to be had; else the named file failed.
    ShowErrorBox(error == platform::FileError::Exists ? std::string("一時ﾌｧｲﾙの作成が出来ません。")
                                                      : WithPath("一時ﾌｧｲﾙ %s が開けません。", tried));
    return nullptr;
}

// For use while opening: it adds the open result to EnsureTempFile, which later writes call
// without altering LastOpenResult.
bool TPFile::CreateTempFile() {
    if (EnsureTempFile()) return true;
    LastOpenResult = OpenTempFileFailed;
    return false;
}

// The longest name MakeTempFile needs is 3 characters of "KXR", 4 digits and 4 for ".tmp", 11 in
// all.
bool TPFile::TempFileCanBeMade() const {
    // Names are the prefix, four hexadecimal digits and ".tmp".
    return platform::CanCreateFileIn(ProgramTempFolder, 11);
}

bool TPFile::EnsureTempFile() {
    if (TempFile) return true;
    if (tempFileRefused_) return false;
    auto temp = MakeTempFile();
    if (!temp) {
        // Remembers the refusal, so that the message box appears once and not again for every
        // later write.
        tempFileRefused_ = true;
        return false;
    }
    TempName = temp->Path();
    TempFile = std::move(temp);
    return true;
}

// The result must be exactly kMarkerSize characters, since the search compares that many bytes and
// the buffer has room for no more. A name of another length needs a new kMarkerSize.
std::string ProgramMarkerText() {
    static const char kFormat[] = "**** <<< %s >>> ****";
    static const char kName[] = "Quorvelan 0200J0";
    char text[kMarkerSize + 1];
    std::snprintf(text, sizeof text, kFormat, kName);
    return text;
}

std::int64_t FindProgramMarker(const platform::File& file) {
    const std::string marker = ProgramMarkerText();
    const std::int64_t size = file.Size();
    constexpr std::int64_t kPiece = 65536;
    // Each read takes 35 bytes more than the step: the marker and its zero byte. A marker starting
    // at the last byte of one piece, position 65535, is therefore still seen whole in that piece.
    std::vector<char> piece(static_cast<std::size_t>(kPiece + kMarkerSize + 1));
    for (std::int64_t at = 0; at < size; at += kPiece) {
        const std::int64_t want = std::min<std::int64_t>(kPiece + kMarkerSize + 1, size - at);
        const std::int64_t got = file.ReadAt(at, piece.data(), want);
        if (got <= 0) break;
        // The program before the marker is large: jump from one '*' to the next.
        const char* const begin = piece.data();
        // Candidates start only within the first kPiece bytes; those in the overlap belong to the
        // next piece. On a short read the end is what was actually read.
        const char* const end = begin + std::min(got, kPiece);
        for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '*', end - p))); ++p) {
            const std::int64_t i = p - begin;
            // Too few bytes are left for the marker and its zero byte, so the comparison below
            // would read beyond the data.
            if (i + kMarkerSize + 1 > got) continue;
            if (std::memcmp(p, marker.data(), kMarkerSize) != 0 || p[kMarkerSize] != 0) continue;
            return at + i;
        }
    }
    return -1;
}

bool IsProgramFile(const std::string& path) {
    const std::string ext = LowerExtension(path);
    // The ".exe" ending is enough by itself and the file is not opened. A ".bak" file is not
    // counted here, although OpenOnPath opens one as a program.
    if (ext == ".exe") return true;
    return ext.empty() && MarkerInFile(path) >= 0;
}

// The container of a self-running program lies behind a marker text followed by a zero byte.
std::int64_t TPFile::FindProgramBase(std::int64_t marker) {
    if (marker < 0) marker = FindProgramMarker(*MainFile);
    // The file size serves as the answer for "no marker", which OpenOnPath turns into a format
    // error.
    if (marker < 0) return MainFile->Size();
    // Offsets count from the marker's first byte: the program block takes bytes 40 to 63 and the
    // container starts at 64. With the marker at 1000, the block is at 1040 and the container at
    // 1064. A short read leaves the block all zeros.
    if (MainFile->ReadAt(marker + 40, ProgramBlock.data(), 24) != 24) ProgramBlock.fill(0);
    return marker + 64;
}

bool TPFile::ReadContainer(std::int64_t base, bool fromMemory) {
    ReadOptions options;
    options.HeaderPosition = base;
    options.DirectoryBase = base;
    // In a program file, extent offsets count from the container's start, so the base must be
    // added to reach file positions; elsewhere they are file positions already.
    options.ExtentBase = ProgramFlag ? base : 0;
    options.FromMemory = fromMemory;
    options.Version0Defaults = !fromMemory;
    options.RenameOld = !fromMemory;
    return ReadContainerWith(options);
}

// Checks run from cheap to costly: the magic, the version, then the directory. Each failure ends
// in FailContainer, which clears CurrentPath, so messages that name the path are shown before it.
bool TPFile::ReadContainerWith(const ReadOptions& options) {
    const std::int64_t fileSize = MainFile->Size();
    const std::int64_t got =
        MainFile->ReadAt(options.HeaderPosition, Header.Bytes.data(), TPFileHeader::Size);
    // A header cut short by the end of the file is completed with zeros, and a failed read gives
    // zeros throughout. Only readers that set WholeHeader refuse a short header outright.
    if (got < TPFileHeader::Size)
        std::fill(Header.Bytes.begin() + (got < 0 ? 0 : got), Header.Bytes.end(), std::uint8_t{0});
    const std::string magic = Header.Magic();
    if ((options.WholeHeader && got < TPFileHeader::Size) || magic.compare(0, 9, "Quorvelan") != 0) {
        ShowErrorBox(CurrentPath + "\r読み込みｴﾗｰが発生しました。\r\rﾊﾞｰｼﾞｮﾝ情報が読込めません。");
        LastOpenResult = OpenFormatError;
        Header.Clear();
        FailContainer();
        return false;
    }
    const int version = VersionFromMagic(magic);
    if (version > options.MaxVersion) {
        ShowErrorBox(CurrentPath + "\r読み込みｴﾗｰが発生しました。\r\r新しいﾊﾞｰｼﾞｮﾝ " + "Ver. " +
                     std::to_string(version) +
                     (options.FromMemory ? " で作成されています。\r" : " で作成されたﾌｧｲﾙです。\r") +
                     "最新バージョンのｱﾌﾟﾘｹｰｼｮﾝをご使用下さい。");
        LastOpenResult = OpenFormatError;
        Header.Clear();
        FailContainer();
        return false;
    }
    ContainerVersion = version;
    // Version 0 arises both from a magic without digits at position 12 and from
    // "Quorvelan_0200J0". Only the former gets default settings; the latter keeps the values in
    // its header.
    if (options.Version0Defaults && version == 0 && magic != "Quorvelan_0200J0") {
        Header.SetBoardOptions(0);
        Header.SetBackgroundColor(TPFileHeader::DefaultBackgroundColor);
        Header.SetSaveOptions(TPFileHeader::DefaultSaveOptions);
    }
    TDirectoryReadOptions read;
    read.Version = version;
    read.Base = options.ExtentBase;
    read.FileSize = fileSize;
    read.FromMemory = options.FromMemory;
    read.SkipEmptyNames = options.SkipEmptyNames;
    read.Progress = options.Progress;
    read.Skipped = options.Skipped;
    std::vector<TDirectoryEntry> entries;
    if (!ReadDirectory(*MainFile, options.DirectoryBase + Header.DirectoryOffset(), read, entries)) {
        // A damaged directory opens as an empty container, quietly.
        Header.Clear();
        LastOpenResult = OpenFormatError;
        FailContainer();
        return false;
    }
    // Renaming applies to versions below 800 and is done before sorting, since new names can
    // change the order or collide.
    return AdoptEntries(entries, options.RenameOld && version < 800);
}

bool TPFile::AdoptEntries(std::vector<TDirectoryEntry>& entries, bool renameOld) {
    if (renameOld)
        for (TDirectoryEntry& entry : entries) entry.Name = RenameOldEntry(entry.Name);
    // The lists of one directory share one allocation; each entry's pointer shares its owner.
    auto lists = std::make_shared<std::vector<ExtentList>>(entries.size());
    directory_.reserve(directory_.size() + entries.size());
    // The names in order, a later entry of a repeated name after the earlier ones: directories
    // this program writes come in order already, others are sorted first, so that every name
    // joins the directory at its end.
    for (const std::uint32_t i : NameOrder(entries)) {
        TDirectoryEntry& entry = entries[i];
        ExtentList& slot = (*lists)[i];
        slot.Extents = std::move(entry.Extents);
        std::shared_ptr<ExtentList> list(lists, &slot);
        if (directory_.empty() || directory_.back().first < entry.Name) {
            directory_.push_back(std::move(entry.Name), std::move(list));
            continue;
        }
        // A name that repeats the last one, or one already there before these entries: the later
        // entry wins.
        const auto at = directory_.lower_bound(entry.Name);
        if (at != directory_.end() && at->first == entry.Name) {
            // The replaced list may already be shared, so it is marked detached before the
            // directory lets go of it.
            at->second->Detached = true;
            at->second = std::move(list);
        } else {
            directory_.insert(at, std::move(entry.Name), std::move(list));
        }
    }
    return true;
}

// Brings the container to its failed state: no path, no entries, no main file. The temporary file
// is kept, since virtual files can still be written there.
void TPFile::FailContainer() {
    CurrentPath.clear();
    for (auto& [name, list] : directory_) list->Detached = true;
    hasLastFound_ = false;
    directory_.clear();
    // A failed container never writes to the file it could not read.
    if (MainFile) {
        // The cache identifies blocks by the file's pointer, so they are dropped before reset
        // destroys the file.
        if (FileM) FileM->DropFileBlocks(MainFile.get(), false);
        MainFile.reset();
    }
    RecordedLength = -1;
}

// Copies the stream into a temporary file and reads that as the main file. Two temporary files
// exist afterwards: the working file made by CreateTempFile, and this image.
void TPFile::OpenFromStream(const TMemoryStream& stream) {
    Header.Clear();
    Header.SetBackgroundColor(TPFileHeader::DefaultBackgroundColor);
    Header.SetSaveOptions(TPFileHeader::DefaultSaveOptions);
    FillIdentityTag();
    LastOpenResult = OpenOk;
    ContainerVersion = 1000;
    const auto fail = [this](std::uint8_t result) {
        LastOpenResult = result;
        FailContainer();
    };
    std::unique_ptr<platform::File> image;
    if (!TempFolderReady() || !CreateTempFile() || !(image = MakeTempFile())) return fail(OpenTempFileFailed);
    // A partial write counts as failure, because a truncated image would otherwise be read as a
    // container.
    if (image->WriteAt(0, stream.Data(), stream.Size()) != stream.Size()) {
        ShowErrorBox(WithPath("一時ﾌｧｲﾙ %s が開けません。", image->Path()));
        return fail(OpenTempFileFailed);
    }
    OpenPath = CurrentPath = SavePath = image->Path();
    MainFile = std::move(image);
    // An empty stream passes the write check with 0 bytes written and is refused here as a format
    // error.
    if (MainFile->Size() <= 0) return fail(OpenFormatError);
    ReadContainer(0, true);
}

// --- directory ----------------------------------------------------------------------------

namespace {

bool NameBelow(const TDirectory::Entry& entry, std::string_view name) {
    return entry.first.compare(name) < 0;
}

}  // namespace

TDirectory::iterator TDirectory::lower_bound(std::string_view name) {
    return std::lower_bound(entries_.begin(), entries_.end(), name, NameBelow);
}

TDirectory::const_iterator TDirectory::lower_bound(std::string_view name) const {
    return std::lower_bound(entries_.begin(), entries_.end(), name, NameBelow);
}

TDirectory::iterator TDirectory::find(std::string_view name) {
    const auto it = lower_bound(name);
    // lower_bound gives the next higher entry when the name is missing, so equality must still be
    // checked.
    return it != entries_.end() && it->first == name ? it : entries_.end();
}

TDirectory::const_iterator TDirectory::find(std::string_view name) const {
    const auto it = lower_bound(name);
    return it != entries_.end() && it->first == name ? it : entries_.end();
}

bool TPFile::WorksOn(const std::string& path) const {
    return !CurrentPath.empty() && MainFile && IsSameFile(path, CurrentPath) && MainFile->IsAt(path);
}

bool TPFile::HasFile(const std::string& name) const { return directory_.count(name) != 0; }

std::shared_ptr<ExtentList> TPFile::FindNearLast(const std::string& name) const {
    // The index may be stale after an insertion; the name check tells.
    if (hasLastFound_) {
        // Looks at the remembered index and the one after it before searching: after a hit at 4,
        // entries 4 and 5 are tried. The check against size covers the last entry.
        for (std::size_t i = lastFound_; i < lastFound_ + 2 && i < directory_.size(); ++i) {
            if (directory_[i].first == name) {
                lastFound_ = i;
                return directory_[i].second;
            }
        }
    }
    const auto it = directory_.find(name);
    if (it == directory_.end()) return nullptr;
    // Only a hit moves the remembered position; a miss leaves it where it was.
    lastFound_ = static_cast<std::size_t>(it - directory_.begin());
    hasLastFound_ = true;
    return it->second;
}

// Asking for a list creates the entry, so callers that only want to know whether a name exists
// must use FindExtentList or HasFile.
std::shared_ptr<ExtentList> TPFile::GetExtentList(const std::string& name) {
    if (auto found = FindNearLast(name)) return found;
    const auto at = directory_.insert(directory_.lower_bound(name), name, std::make_shared<ExtentList>());
    // The index is taken from the iterator that insert returns, because inserting can move the
    // array and invalidate earlier iterators.
    lastFound_ = static_cast<std::size_t>(at - directory_.begin());
    hasLastFound_ = true;
    return at->second;
}

std::shared_ptr<ExtentList> TPFile::FindExtentList(const std::string& name) const { return FindNearLast(name); }

std::vector<std::string> TPFile::FileNames() const {
    std::vector<std::string> names;
    names.reserve(directory_.size());
    for (const auto& [name, list] : directory_) names.push_back(name);
    return names;
}

namespace {

// Streams opened on a list that left the directory notice it and never touch it again.
void MarkDetached(ExtentList& list) {
    list.Detached = true;
    // Raising Version as well lets a stream that compares only versions notice the change.
    ++list.Version;
}

}  // namespace

// Removes the entry without freeing temporary blocks; callers clear or move the extents first.
// Erasing shifts later entries, so iterators into the directory are invalid afterwards.
void TPFile::Detach(Directory::iterator it) {
    MarkDetached(*it->second);
    hasLastFound_ = false;
    directory_.erase(it);
}

// The predicate runs twice on each doomed entry, once to mark it and once to erase it, and must
// give the same answer after its extents were cleared. Otherwise a detached list would stay in the
// directory.
template <class Predicate>
bool TPFile::DetachWhere(Predicate doomed, bool clearExtents) {
    bool any = false;
    for (auto& entry : directory_) {
        if (!doomed(entry)) continue;
        if (clearExtents) ClearExtents(*entry.second);
        MarkDetached(*entry.second);
        any = true;
    }
    if (!any) return false;
    hasLastFound_ = false;
    directory_.erase_if(doomed);
    return true;
}

void TPFile::DeleteFile(const std::string& name) {
    const auto it = directory_.find(name);
    if (it == directory_.end()) return;
    ClearExtents(*it->second);
    Detach(it);
}

// The extents move without copying data or freeing blocks. An existing file under the new name is
// replaced, and its own temporary blocks are released.
void TPFile::RenameFile(const std::string& oldName, const std::string& newName) {
    if (oldName == newName) return;
    const auto it = directory_.find(oldName);
    if (it == directory_.end()) return;
    // Streams opened on either name must be opened again: the moved extents get a new list.
    auto moved = std::make_shared<ExtentList>();
    moved->Extents = std::move(it->second->Extents);
    Detach(it);
    // Searched only after Detach, since erasing the old entry shifts the array.
    const auto target = directory_.find(newName);
    if (target != directory_.end()) {
        ClearExtents(*target->second);
        target->second->Detached = true;
        target->second = moved;
    } else {
        directory_.insert(directory_.lower_bound(newName), newName, moved);
    }
}

void TPFile::RenameObjectFiles(const std::string& oldPath, const std::string& newPath) {
    if (oldPath == newPath) return;
    // Names are collected first because RenameFile erases and inserts entries, which would break a
    // loop over the directory.
    std::vector<std::string> names;
    for (const auto& [name, list] : directory_)
        if (StartsWith(name, oldPath + "!") || StartsWith(name, oldPath + "/")) names.push_back(name);
    // Renaming "A/B" to "A/C" turns "A/B!x" into "A/C!x" and "A/B/D!y" into "A/C/D!y", while
    // "A/Bc!x" stays because neither '!' nor '/' follows the old path.
    for (const std::string& name : names) RenameFile(name, newPath + name.substr(oldPath.size()));
}

bool TPFile::DeletePathFiles(const std::string& path, bool withDescendants) {
    // An unknown part has an empty path; going on would match names that begin with '!' or '/'
    // alone.
    if (path.empty()) return false;
    const std::string own = path + "!";
    const std::string below = path + "/";
    const auto doomed = [&](const TDirectory::Entry& entry) {
        return StartsWith(entry.first, own) || (withDescendants && StartsWith(entry.first, below));
    };
    // Each file as DeleteFile takes it.
    return DetachWhere(doomed, true);
}

void TPFile::DeleteObjectFiles(TObj* part, bool withDescendants) {
    if (!part) return;
    // Sound data is released while the part's files are still in the directory, and kind files are
    // reopened only if something was deleted.
    ownerServices->ReleaseSoundDataDeep(part);
    if (DeletePathFiles(ownerServices->GetPath(part), withDescendants)) ownerServices->ReopenKindFiles(part);
}

void TPFile::PurgeCaches() {
    // With -1, from a missing owner or an unknown count, the page test below is skipped entirely.
    const int pages = Owner ? ownerServices->PageCount(Owner) : -1;
    for (auto& [name, list] : directory_) {
        bool purge = name.find_first_of("*?") != std::string::npos || IsPageWorkingCopy(name);
        if (!purge && pages >= 0 && StartsWith(name, "DrawData.")) {
            // The number follows the nine characters of "DrawData.". With three pages,
            // "DrawData.2" stays and "DrawData.3" is purged.
            const long long page = LeadingNumber(name.substr(9));
            purge = page < 0 || page >= pages;
        }
        // Only the contents go; the entry stays until RemoveEmptyFiles, so the loop never changes
        // the directory it walks.
        if (purge) ClearExtents(*list);
    }
}

void TPFile::RemoveEmptyFiles() {
    // Flushing comes before the emptiness test, so that the test judges the lists as the flush
    // leaves them.
    if (Owner) ownerServices->FlushImageEditsDeep(Owner);
    const auto empty = [](const TDirectory::Entry& entry) {
        const auto& extents = entry.second->Extents;
        // A list counts as empty when it has no extents or only extents of length zero. Neither
        // holds a temporary block, which is why DetachWhere need not clear them.
        return std::none_of(extents.begin(), extents.end(), [](const TExtent& e) { return e.Length != 0; });
    };
    if (DetachWhere(empty, false) && Owner) ownerServices->ReopenKindFiles(Owner);
}

// Lays out a Windows icon file with one 32 x 32 image: a 6-byte header, a 16-byte directory entry,
// a 40-byte bitmap header and then the pixel data. The offsets are fixed by that format.
void TPFile::SetIcon(const std::uint8_t* encodedIcon2176) {
    Header.SetU16(0, 0);
    Header.SetU16(2, 1);
    Header.SetU16(4, 1);
    Header.Bytes[6] = 32;
    Header.Bytes[7] = 32;
    Header.Bytes[8] = 0;
    Header.Bytes[9] = 0;
    Header.SetU16(10, 0);
    Header.SetU16(12, 0);
    // The image's size is the 40-byte bitmap header plus 2176 bytes of data. It starts at 22,
    // right after the 6 and 16 bytes before it.
    Header.SetI32(14, 2216);
    Header.SetI32(18, 22);
    Header.SetI32(22, 40);
    Header.SetI32(26, 32);
    // Icon bitmaps state twice the real height, because the colour rows and the mask rows are
    // counted together.
    Header.SetI32(30, 64);
    Header.SetU16(34, 1);
    Header.SetU16(36, 8);
    Header.SetI32(38, 0);
    Header.SetI32(42, 1024);
    std::fill(Header.Bytes.begin() + 46, Header.Bytes.begin() + 62, std::uint8_t{0});
    // The 2176 bytes are 1024 of palette, 1024 of colour indexes and 128 of mask, starting at 22 +
    // 40 = 62. With a null pointer the previous picture bytes stay.
    if (encodedIcon2176) std::memcpy(&Header.Bytes[62], encodedIcon2176, 2176);
}

// The text repeats as often as the block needs, each byte combined with a key that steps from 0x5A
// to 0x99 and onwards. The result is the same on every call.
void TPFile::FillIdentityTag() {
    static const char kText[] = "Tallisk board container / lesson board document";
    constexpr std::size_t kLength = sizeof kText - 1;
    std::uint8_t* block = Header.IdentityBlock();
    std::uint8_t key = 0x5A;
    for (int i = 0; i < TPFileHeader::IdentityBlockSize; ++i) {
        block[i] = static_cast<std::uint8_t>(kText[i % kLength] ^ key);
        key = static_cast<std::uint8_t>(key * 13 + 7);
    }
}

// Passes true where FailContainer passes false: here the container stays in use, whereas a failed
// one must not have its blocks written.
void TPFile::FlushCache() {
    if (!FileM) return;
    if (MainFile) FileM->DropFileBlocks(MainFile.get(), true);
    if (TempFile) FileM->DropFileBlocks(TempFile.get(), true);
}

void TPFile::ReleaseIdTable() {
    IdTable.clear();
    // clear alone keeps the allocated memory; this asks for it to be given back.
    IdTable.shrink_to_fit();
}

// --- temporary blocks ---------------------------------------------------------------------

void TPFile::ClearExtents(ExtentList& list) {
    for (const TExtent& e : list.Extents)
        if (e.IsTemp() && e.Length != 0) FreeTempBlock(e.Offset / TempBlockSize);
    list.Extents.clear();
    // Raised even if the list was already empty, so sharing streams look at it again.
    ++list.Version;
    ShrinkTempBlockMap();
}

// The hint selects a word of 32 blocks, not an exact block: hint 70 starts at word 2, which covers
// blocks 64 to 95. Free blocks in earlier words are not considered, and a hint beyond the map
// simply extends the map by one word.
int TPFile::AllocTempBlock(int hintBlock) {
    std::size_t word = hintBlock > 0 ? static_cast<std::size_t>(hintBlock) / 32 : 0;
    for (; word < TempBlockMap.size(); ++word) {
        const std::uint32_t bits = TempBlockMap[word];
        if (bits == 0xFFFFFFFFu) continue;
        int bit = 0;
        while (bits & (1u << bit)) ++bit;
        const std::int64_t block = static_cast<std::int64_t>(word) * 32 + bit;
        // The whole block must lie within int32 offsets. Block 524286 is the last one allowed;
        // 524287 gives -1 and leaves the map unchanged.
        if (block * TempBlockSize > INT32_MAX - TempBlockSize) return -1;
        TempBlockMap[word] |= 1u << bit;
        return static_cast<int>(block);
    }
    const std::int64_t block = static_cast<std::int64_t>(TempBlockMap.size()) * 32;
    // Temporary offsets are stored as int32.
    if (block * TempBlockSize > INT32_MAX - TempBlockSize) return -1;
    // The new word starts with bit 0 set, marking the block being returned as used.
    TempBlockMap.push_back(1u);
    return static_cast<int>(block);
}

void TPFile::FreeTempBlock(int block) {
    if (block < 0) return;
    const std::size_t word = static_cast<std::size_t>(block) / 32;
    // Block 37 is bit 5 of word 1. Blocks beyond the map are already free and are ignored.
    if (word < TempBlockMap.size()) TempBlockMap[word] &= ~(1u << (block % 32));
}

bool TPFile::TempBlockUsed(int block) const {
    if (block < 0) return false;
    const std::size_t word = static_cast<std::size_t>(block) / 32;
    return word < TempBlockMap.size() && (TempBlockMap[word] & (1u << (block % 32))) != 0;
}

// Removes only trailing empty words, so the positions of blocks still in use do not change and new
// words are again added close to the used ones.
void TPFile::ShrinkTempBlockMap() {
    while (!TempBlockMap.empty() && TempBlockMap.back() == 0) TempBlockMap.pop_back();
}

std::string MakeTempFileName() {
    if (!platform::MakePrivateFolder(ProgramTempFolder)) return {};
    platform::File file = platform::CreateTempFile(ProgramTempFolder, "KXR");
    if (!file.IsOpen()) return {};
    std::string path = file.Path();
    // Must precede Close, so that the empty file stays on disk and keeps the name taken until the
    // caller uses it.
    file.KeepOnClose();
    file.Close();
    return path;
}

}  // namespace tallisk
