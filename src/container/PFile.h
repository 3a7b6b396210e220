#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "container/InlineVector.h"
#include "container/PFileHeader.h"
#include "platform/Files.h"

namespace tallisk {

class TObj;
class TConnector;
class TValData;
class TMemoryStream;
class TFileM;
struct TPreviewPicture;

// One (offset, length) pair of a virtual file.  A positive length lies in the container's main
// file; a negative one in its temporary working file, the magnitude being the byte count.
struct TExtent {
    std::int32_t Offset = 0;
    std::int32_t Length = 0;
    bool IsTemp() const { return Length <= 0; }
    std::int32_t Bytes() const { return Length < 0 ? -Length : Length; }
    bool operator==(const TExtent&) const = default;
};

// The extents of one virtual file in list order.  Most files have one extent, which is held in
// place: opening a board takes no memory per file for them, and a stream finds its extent next to
// its list.
using TExtents = TInlineVector<TExtent, 1>;

// A virtual file's extents, owned by the directory entry of its name.  Streams share it; the
// directory marks it detached when it takes the list away from the name (delete, rename,
// replacement), so that a stream opened before notices instead of touching a stale list.
struct ExtentList {
    TExtents Extents;
    // Raised on every change, so that every stream on the name sees changes made by the others.
    std::uint64_t Version = 0;
    bool Detached = false;

    std::int64_t TotalBytes() const;
};

// A container's directory: its entries in name order, each name once, in one array, so that
// opening a board builds it in one piece and every search halves the array.
class TDirectory {
public:
    using Entry = std::pair<std::string, std::shared_ptr<ExtentList>>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Entry& operator[](std::size_t i) { return entries_[i]; }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }

    // The first entry whose name is not below `name`.
    iterator lower_bound(std::string_view name);
    const_iterator lower_bound(std::string_view name) const;
    iterator find(std::string_view name);
    const_iterator find(std::string_view name) const;
    std::size_t count(std::string_view name) const { return find(name) != end() ? 1 : 0; }

    // Adds a name that is not there at its place `at` (its lower bound).
    iterator insert(const_iterator at, std::string name, std::shared_ptr<ExtentList> list) {
        return entries_.emplace(at, std::move(name), std::move(list));
    }
    // Adds a name above every name there.
    void push_back(std::string name, std::shared_ptr<ExtentList> list) {
        entries_.emplace_back(std::move(name), std::move(list));
    }
    Entry& back() { return entries_.back(); }
    void reserve(std::size_t n) { entries_.reserve(n); }
    iterator erase(const_iterator it) { return entries_.erase(it); }
    // Removes every entry the predicate holds for, in one pass.
    template <class Predicate>
    void erase_if(Predicate predicate) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), predicate), entries_.end());
    }
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

// An entry of the serial-id table: whatever object of the part tree carries that id.
using TIdObject = std::variant<std::monostate, TObj*, TConnector*, TValData*>;

// Program-wide result of the last container open: 0 success, 1 cannot open (or redirected to a
// ".qzn" file), 2 temporary file, 3 format or version, 4 in use by another program.
enum : std::uint8_t {
    OpenOk = 0,
    OpenCannotOpen = 1,
    OpenTempFileFailed = 2,
    OpenFormatError = 3,
    OpenInUse = 4,
};
extern std::uint8_t LastOpenResult;
// The document that start-up opens (the command line fills it).
extern std::string StartDocumentPath;

// What the container asks of the part tree that owns it.  The part tree installs its
// implementation at start-up; without one the container works on its directory alone.
class TPFileOwnerServices {
public:
    virtual ~TPFileOwnerServices() = default;
    // The part's path ("/"-separated names from the root); empty when unknown.
    virtual std::string GetPath(TObj* /*part*/) { return {}; }
    // The owner's page count, or -1 when unknown (then no page layer is purged).
    virtual int PageCount(TObj* /*owner*/) { return -1; }
    virtual void ReleaseSoundDataDeep(TObj* /*part*/) {}
    virtual void FlushImageEditsDeep(TObj* /*owner*/) {}
    virtual void ReopenKindFiles(TObj* /*part*/) {}
};
void InstallPFileOwnerServices(TPFileOwnerServices* services);
TPFileOwnerServices& PFileOwnerServices();

// One open container: the header image, the directory of virtual files, the main file and the
// temporary working file.  Made only through TFileM::NewPFile and TFileM::NewPFileFromStream.
// A container that failed to open is still usable: it has an empty current path, no entries,
// and its virtual files live in the temporary file.
class TPFile {
public:
    using Directory = TDirectory;
    static constexpr int TempBlockSize = 4096;
    static constexpr int MaxNameBytes = 300;

    explicit TPFile(const std::string& path);
    explicit TPFile(const TMemoryStream& stream);
    ~TPFile();
    TPFile(const TPFile&) = delete;
    TPFile& operator=(const TPFile&) = delete;

    TObj* Owner = nullptr;
    // The block cache that made the container and lists it; the container leaves that list when
    // it goes, whichever of the two goes first.
    TFileM* BlockCache = nullptr;
    std::string OpenPath;
    std::string CurrentPath;
    std::string TempName;
    std::string SavePath;
    TPFileHeader Header;
    // Logical end of the main file, -1 when none; closing cuts the file there.
    std::int64_t RecordedLength = -1;
    std::unique_ptr<platform::File> MainFile;
    // Made by the first write (EnsureTempFile): a container that is only read never makes one.
    std::unique_ptr<platform::File> TempFile;
    // Used 4096-byte blocks of the temporary file: bit k % 32 of word k / 32.
    std::vector<std::uint32_t> TempBlockMap;
    bool NoWrite = false;
    // The path ends in ".exe" or ".bak": a self-running program with the container behind it.
    bool ProgramFlag = false;
    int ContainerVersion = 1000;
    std::array<std::uint8_t, 24> ProgramBlock{};
    // Filled while the part tree is read and written; the count is written first into "/".
    std::vector<TIdObject> IdTable;
    std::int32_t IdCount = 0;
    // Failed block writes of this container's files.
    int WriteErrorCount = 0;

    bool Failed() const { return CurrentPath.empty(); }

    bool HasFile(const std::string& name) const;
    // Whether `path` names the file the container works on, as it is now: not when that file has
    // been deleted, renamed or replaced since it was opened.  Only such a file is updated in place.
    bool WorksOn(const std::string& path) const;
    // The entry's list; a missing name gets a new empty entry.
    std::shared_ptr<ExtentList> GetExtentList(const std::string& name);
    // The list the directory holds under the name now, or null.
    std::shared_ptr<ExtentList> FindExtentList(const std::string& name) const;
    const Directory& Entries() const { return directory_; }
    std::vector<std::string> FileNames() const;

    void RenameFile(const std::string& oldName, const std::string& newName);
    void RenameObjectFiles(const std::string& oldPath, const std::string& newPath);
    void DeleteObjectFiles(TObj* part, bool withDescendants);
    // The directory step of DeleteObjectFiles for a known path; true when anything was deleted.
    bool DeletePathFiles(const std::string& path, bool withDescendants);
    // Removes one entry, freeing its temporary blocks.
    void DeleteFile(const std::string& name);
    void PurgeCaches();
    void RemoveEmptyFiles();
    // Writes the fixed icon fields and the 2176 bytes of a 32 x 32 icon encoded by the image
    // module (palette, colour indexes, mask) into the header.
    void SetIcon(const std::uint8_t* encodedIcon2176);
    void FillIdentityTag();
    void FlushCache();
    void ReleaseIdTable();

    // Readers of boards embedded in JPEG files: the layout 5.71 (the container at 0x10000, file
    // positions throughout) and the older 5.70 (the container spread over comment segments,
    // extracted into the temporary file).
    bool ReadImageBoard();
    bool ReadJpegBoard(std::int64_t position);

    // --- writers ---
    // Every writer starts with this: scratch and stale streams purged, empty entries removed,
    // the identity block filled.
    void PrepareForSave();
    // Rewrites the whole container into `path`, or at `base` into the caller's open `handle`.
    // A file of its own is written beside the target and moved over it when complete, so a
    // failure leaves the old file as it was.  With `switchToTarget` (always for the container's
    // own file) the container works on the written file afterwards, with no temporary data.
    // 0; -1 when the file cannot be written; -2 when the container's own file is read-only.
    std::int32_t SaveFull(const std::string& path, bool switchToTarget, std::int64_t base = 0,
                          platform::File* handle = nullptr);
    // The container image from position 0 of the stream (without icon caches).  0; -1 (the
    // stream empty) when the container's data could not be read.
    std::int32_t SaveToStream(TMemoryStream& stream);
    // Adds what changed to the container's own file: data into free 4096-byte blocks from block
    // 17 on, then the directory, then the header, each on the disk before the next, so that the
    // file opens as the old or the new version at every moment.  0; 1 when it cannot (message
    // shown; the file and the container are as before); -2 when the file was opened read-only
    // (message shown); 4 when the file is mostly unused space and should be rewritten in full.
    std::int32_t SaveInPlace();
    // The layout 5.71 into another file (its own file is updated in place instead).  0 or -1.
    std::int32_t SaveImageBoard(const std::string& path, const TPreviewPicture* preview);
    // The layout 5.71 into the file the container works on, written through before returning in
    // the same order as SaveInPlace.  0; 1 when the data cannot be placed; 2 when this save could
    // not write everything.
    std::int32_t SaveImageBoardInPlace(const TPreviewPicture* preview);
    // The older layout 5.70.  0 or -1.
    std::int32_t SaveJpegBoard(const std::string& path, const TPreviewPicture* pageImage);
    // A program file that runs the board by itself: the player program, the marker with the
    // program block, then the container.  Written beside `path` and moved over it when complete.
    // 0; 1 when there is no player; 2 when the file could not be written (message shown).
    std::int32_t SaveAsProgram(const std::string& path);

    // The temporary working file, made now when there is none yet.  False when it cannot be made
    // (the message has been shown; later calls answer false without trying again).
    bool EnsureTempFile();

    // Cuts a list to nothing, freeing the temporary blocks it held.
    void ClearExtents(ExtentList& list);
    // Temporary-file blocks.
    int AllocTempBlock(int hintBlock = 0);
    void FreeTempBlock(int block);
    bool TempBlockUsed(int block) const;
    void ShrinkTempBlockMap();

private:
    // Where a reader finds the header, the directory and the extents, and what it accepts.
    struct ReadOptions {
        std::int64_t HeaderPosition = 0;
        std::int64_t DirectoryBase = 0;
        std::int64_t ExtentBase = 0;
        int MaxVersion = 1000;
        bool FromMemory = false;
        bool WholeHeader = false;
        bool Version0Defaults = false;
        bool RenameOld = false;
        bool SkipEmptyNames = false;
        void (*Progress)(std::int64_t done, std::int64_t count) = nullptr;
        // Receives the entries skipped for their names (scratch and set-aside streams).
        std::vector<struct TDirectoryEntry>* Skipped = nullptr;
    };
    void OpenOnPath(const std::string& path);
    void OpenFromStream(const TMemoryStream& stream);
    bool TempFolderReady();
    // Whether a working file can be made in the temporary folder, as far as a look at the folder
    // tells (no file is made).
    bool TempFileCanBeMade() const;
    // A new working file in the program's temporary folder; null after the message.
    std::unique_ptr<platform::File> MakeTempFile();
    bool CreateTempFile();
    bool OpenMainFile(const std::string& path, int kind);
    // `marker`: where the marker was already found, or -1 to look for it.
    std::int64_t FindProgramBase(std::int64_t marker = -1);
    bool ReadContainer(std::int64_t base, bool fromMemory);
    bool ReadContainerWith(const ReadOptions& options);
    bool OpenImageBoard();
    // Ends what an in-place update of this image board left unfinished, before anything else is
    // read: the picture at the start of the file that the new directory keeps a copy of, and a
    // file longer than its trailer (grown by an update that never reached its header, or not yet
    // cut after one that did).
    void FinishImageBoardUpdate(const std::vector<struct TDirectoryEntry>& skipped);
    bool AdoptEntries(std::vector<struct TDirectoryEntry>& entries, bool renameOld);
    void FailContainer();
    void Detach(Directory::iterator it);
    // Detaches every entry the predicate holds for (emptying their extents first when asked), the
    // entries leaving the directory together; true when there was one.
    template <class Predicate>
    bool DetachWhere(Predicate doomed, bool clearExtents);

    // The entry found last: streams opened name after name in directory order find theirs at
    // its index or the next.  Cleared whenever an entry leaves the directory.
    std::shared_ptr<ExtentList> FindNearLast(const std::string& name) const;

    Directory directory_;
    mutable std::size_t lastFound_ = 0;
    mutable bool hasLastFound_ = false;
    bool tempFileRefused_ = false;
};

// The marker in front of the container of a self-running program (34 bytes, a zero byte after
// it in the file).  Put together at run time so that the program's own bytes never hold it.
std::string ProgramMarkerText();
// The position of the first marker in the file (its text followed by a zero byte), or -1.
std::int64_t FindProgramMarker(const platform::File& file);
// A self-running program: a file named with the ".exe" ending older programs gave it, or a file
// without an ending (as programs are named here) that holds the marker.
bool IsProgramFile(const std::string& path);

// File names of the programs that a self-running board copies, in the program's folder.
inline constexpr char FullProgramName[] = "tallisk";
inline constexpr char PlayerProgramName[] = "tallisk-player";
// BoardOptions bit: copy the small player instead of the full program.
inline constexpr std::uint32_t BoardOptionPlayer = 1u << 27;

class TProgramWriterServicesNone;
// What the writer of self-running programs asks of the running program.  The main window
// installs its implementation at start-up.
class TProgramWriterServices {
public:
    using None = TProgramWriterServicesNone;
    virtual ~TProgramWriterServices() = default;
    virtual std::string RunningProgramPath() = 0;
    virtual std::string ProgramFolder() = 0;
    // The container of the main window's board, or null.
    virtual const TPFile* MainBoardContainer() = 0;
};

// TProgramWriterServices's quiet answer: does nothing and answers "none".
class TProgramWriterServicesNone : public TProgramWriterServices {
public:
    // The program that runs and its folder, as the platform names them.
    std::string RunningProgramPath() override;
    std::string ProgramFolder() override;
    const TPFile* MainBoardContainer() override { return nullptr; }
};
void InstallProgramWriterServices(TProgramWriterServices* services);
TProgramWriterServices& ProgramWriterServices();

// The program that SaveAsProgram copies and the icon position its program block carries.
struct TProgramPlayer {
    std::string Path;
    std::int32_t IconPosition = 0;
};
TProgramPlayer ChooseProgramPlayer(const TPFile& pfile);

// A new, unique temporary file name in the program's temporary folder, prefix "KXR" (the file
// is made empty, as the system's unique-name service does).  Empty on failure.
std::string MakeTempFileName();

}  // namespace tallisk
