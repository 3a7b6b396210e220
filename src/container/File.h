#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "container/FileExec.h"
#include "platform/Files.h"

namespace tallisk {

class TPFile;
class TMemoryStream;

// Bytes of a file as they were before a block write replaced them.
struct TReplacedBytes {
    std::int64_t Position = 0;
    std::vector<std::uint8_t> Bytes;
};

// The block cache module.  Every byte that a container reads from or writes to its main and
// temporary files passes through here in 64 KB blocks; dirty blocks drain one per run tick.  It
// also keeps the list of open containers and a scratch container for encoding work.  One exists
// from start-up to exit, reached through FileM.
class TFileM {
public:
    static constexpr std::int64_t BlockSize = 65536;
    // More dirty blocks than this make the timer step write one.
    static constexpr int DirtyBlocksKept = 15;

    // The byte limit from the physical memory size: 40 % of it, raised to 128 MB when that is
    // more than 8 MB.  A limit below 6 MB is too little to run (MemoryTooLow).
    static std::int64_t ComputeByteLimit(std::uint64_t physicalMemory);

    explicit TFileM(std::uint64_t physicalMemory = platform::PhysicalMemorySize());
    ~TFileM();
    TFileM(const TFileM&) = delete;
    TFileM& operator=(const TFileM&) = delete;

    // True when the memory was too little; the error box has been shown and start-up must end
    // the program.
    bool MemoryTooLow() const { return memoryTooLow_; }
    std::int64_t BlockLimit() const { return blockLimit_; }

    // Containers are made only here, so that the cache knows every open one.  The caller owns
    // the result; its destructor takes it off the list again.
    std::unique_ptr<TPFile> NewPFile(const std::string& path);
    std::unique_ptr<TPFile> NewPFileFromStream(const TMemoryStream& stream);
    // Drops every block of the container's files (dirty main-file blocks are written, those of
    // the temporary file discarded) and takes it off the list.
    void ForgetPFile(TPFile* pfile);
    const std::vector<TPFile*>& OpenContainers() const { return containers_; }
    // A container with no main file for encoding work (previews of image boards).
    TPFile* ScratchPFile() const { return scratch_.get(); }

    // Reads through the cache; bytes past the end of the file read as zeros.  False when the
    // file could not be read (those bytes read as zeros too, and are not cached).
    bool ReadAt(platform::File* file, void* buffer, std::int64_t position, std::int64_t count);
    // Writes into the cache; the bytes reach the file when their block is written back.  False
    // when a block the write covers only in part could not be read first.
    bool WriteAt(platform::File* file, const void* buffer, std::int64_t position, std::int64_t count);
    // Removes every block of one file, writing the dirty ones first when `write` is set.  False
    // when a write failed (the failure is also counted and shown like every failed write).
    bool DropFileBlocks(platform::File* file, bool write);
    // Writes every changed block of one file in file order and drops the file's blocks.  Bytes at
    // or past `end` are left out, so that the file never grows past it.  Stops at the first write
    // that fails: that block and the ones not yet written stay in the cache, and the failure is
    // counted and shown like every failed write.  `progress` hears (blocks left, blocks at the
    // start) after each block.  False when a write failed.
    bool WriteBackFile(platform::File* file, std::int64_t end,
                       const std::function<void(int left, int total)>& progress = {});
    // While set, every block written to `file` first keeps in `out` the bytes of the file below
    // `limit` that it replaces, so that an update that fails can put the file back as it was.  A
    // null `out` stops it.
    void KeepReplacedBytes(platform::File* file, std::int64_t limit, std::vector<TReplacedBytes>* out);
    // Writes the least recently written dirty block; returns how many dirty blocks remain.
    int FlushOneBlock();
    // The step of every run tick: drains one dirty block when more than 15 are waiting, then serves
    // the launch queue.
    void FileTimerTimer();
    // Queues a file to open or a program to start on the launch thread (see TLaunchQueue).
    void QueueLaunch(const std::string& file, const std::string& parameters,
                     TLaunchHow how = TLaunchHow::Decide);
    const TLaunchQueue& LaunchQueue() const { return launchQueue_; }
    // Whether the clipboard holds something the paste commands can take (a probe that the
    // clipboard's owner installs; false without one).
    bool ClipboardHasPasteable() const;
    static void SetClipboardProbe(bool (*probe)());

    // Counts for tests and diagnostics.
    int DirtyBlockCount() const { return dirtyCount_; }
    int BlockCount() const { return static_cast<int>(all_.size()); }
    // Blocks whose write-back failed; they keep their bytes until they are written or dropped.
    int FailedBlockCount() const { return failedCount_; }

private:
    struct Block;
    struct Key {
        platform::File* file;
        std::int64_t index;
        bool operator==(const Key& o) const { return file == o.file && index == o.index; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.file) ^
                   (std::hash<std::int64_t>()(k.index) * 0x9E3779B97F4A7C15ull);
        }
    };
    // An intrusive list of blocks, most recent at the back.
    struct Chain {
        Block* head = nullptr;
        Block* tail = nullptr;
        int size = 0;
    };

    Block* Find(platform::File* file, std::int64_t index) const;
    // A record takes up a block of a file and gives it up again; the cache counts the blocks it
    // holds of each file.
    void Enter(Block* block, platform::File* file, std::int64_t index);
    void Leave(Block* block);
    bool HoldsBlocksOf(const platform::File* file) const;
    Block* TakeBlock();
    Block* NewBlock();
    // False when the file could not be read (the block then holds zeros).
    bool LoadBlock(Block* block);
    bool FlushBlock(Block* block);
    // Writes the first `count` bytes of the block to its file (keeping the bytes they replace
    // when asked to); true when all were written.
    bool WriteBlockBytes(Block* block, std::int64_t count);
    void FreeBlock(Block* block);
    void ReportWriteError(platform::File* file);
    void MarkFailed(Block* block);
    // Error boxes wait until the outermost cache operation has finished, so that a box that
    // pumps messages never meets the cache half-way through a change.
    void ShowPendingErrors();

    static void ChainPush(Chain& chain, Block* block, int which);
    static void ChainRemove(Chain& chain, Block* block, int which);
    void TouchRead(Block* block);
    void TouchDirty(Block* block);
    void RemoveRead(Block* block);
    void RemoveDirty(Block* block);

    std::int64_t blockLimit_ = 0;
    bool memoryTooLow_ = false;
    std::list<std::unique_ptr<Block>> all_;
    std::unordered_map<Key, Block*, KeyHash> index_;
    // The files that have blocks in the cache, with their block counts (a few files at most).
    std::vector<std::pair<const platform::File*, int>> filesCached_;
    Chain readChain_;
    Chain dirtyChain_;
    int dirtyCount_ = 0;
    int failedCount_ = 0;
    int busy_ = 0;
    std::vector<std::string> pendingErrors_;
    std::vector<TPFile*> containers_;
    std::unique_ptr<TPFile> scratch_;
    platform::File* keepFile_ = nullptr;
    std::int64_t keepLimit_ = 0;
    std::vector<TReplacedBytes>* keepOut_ = nullptr;
    TLaunchQueue launchQueue_;
};

// The block cache while it exists.
extern TFileM* FileM;

// Reads and writes through the block cache when it exists, else straight to the file.
bool CacheRead(platform::File* file, void* buffer, std::int64_t position, std::int64_t count);
bool CacheWrite(platform::File* file, const void* buffer, std::int64_t position, std::int64_t count);

}  // namespace tallisk
