/*
 * Caches file contents in 64 KB blocks and delays writes until a record is needed, the timer finds
 * too many dirty blocks, or a flush or drop asks for them. Reads and writes find blocks through an
 * index keyed by file and block number, while two recency chains choose what to evict. Blocks
 * whose write failed leave both chains but stay indexed, so their bytes remain readable. A busy
 * counter holds back the timer and the error boxes while block pointers are in use. Blocks keep
 * raw file pointers, so a container must be forgotten before its files are destroyed.
 */
#include "container/File.h"

#include <algorithm>
#include <cstring>

#include "common/MsgBox.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"

namespace tallisk {

TFileM* FileM = nullptr;

namespace {
// These two index the in, prev and next arrays of a block, so one record can be linked into both
// chains at once. The number passed to a chain function must match the chain passed with it.
constexpr int kRead = 0;
constexpr int kDirty = 1;
bool (*clipboardProbe)() = nullptr;
}  // namespace

// A cached 64 KB block of one file.  It may sit in the read-recency chain, the dirty chain,
// both or neither; `failed` blocks hold bytes whose write-back failed and are kept out of both.
struct TFileM::Block {
    platform::File* file = nullptr;
    std::int64_t index = -1;
    std::unique_ptr<std::uint8_t[]> data{new std::uint8_t[BlockSize]};
    bool in[2] = {false, false};
    Block* prev[2] = {nullptr, nullptr};
    Block* next[2] = {nullptr, nullptr};
    bool failed = false;
    // The block's own place in all_. List iterators stay valid while other records come and go, so
    // FreeBlock can erase without a search.
    std::list<std::unique_ptr<Block>>::iterator self;
};

std::int64_t TFileM::ComputeByteLimit(std::uint64_t physicalMemory) {
    // 40 % without overflowing the product.
    std::uint64_t limit = physicalMemory / 5 * 2 + physicalMemory % 5 * 2 / 5;
    if (limit > 0x800000) limit = 0x8000000;
    return static_cast<std::int64_t>(limit);
}

TFileM::TFileM(std::uint64_t physicalMemory) {
    const std::int64_t limit = ComputeByteLimit(physicalMemory);
    // The bound is 6 MiB, which is 40 % of 15 MiB: a machine reporting less memory than that gets
    // the message, but the cache is still set up.
    if (limit < 0x600000) {
        memoryTooLow_ = true;
        ShowErrorBox("メモリが少なすぎます。");
    }
    // At least one block is allowed, however small the limit. A limit of 6 MiB gives 96 blocks.
    blockLimit_ = std::max<std::int64_t>(limit / BlockSize, 1);
    FileM = this;
    scratch_ = NewPFile("");
}

// The containers are walked in a copy of the list because ForgetPFile erases from the original.
// This must come before the records are cleared, since it writes the dirty blocks of each main
// file.
TFileM::~TFileM() {
    scratch_.reset();
    launchQueue_.End();
    // Containers still open outlive the cache: write what they left behind.
    for (TPFile* pfile : std::vector<TPFile*>(containers_)) ForgetPFile(pfile);
    all_.clear();
    index_.clear();
    filesCached_.clear();
    // Cleared only while it still points here, so that destroying this object does not unset
    // another one that has since taken its place.
    if (FileM == this) FileM = nullptr;
}

std::unique_ptr<TPFile> TFileM::NewPFile(const std::string& path) {
    auto pfile = std::make_unique<TPFile>(path);
    pfile->BlockCache = this;
    containers_.push_back(pfile.get());
    return pfile;
}

std::unique_ptr<TPFile> TFileM::NewPFileFromStream(const TMemoryStream& stream) {
    auto pfile = std::make_unique<TPFile>(stream);
    pfile->BlockCache = this;
    containers_.push_back(pfile.get());
    return pfile;
}

// Writes back the main file's blocks and discards those of the temporary file. Call it while both
// file objects exist: blocks are keyed by file address, and a later file at the same address would
// be served the old blocks.
void TFileM::ForgetPFile(TPFile* pfile) {
    if (!pfile) return;
    if (pfile->MainFile) DropFileBlocks(pfile->MainFile.get(), true);
    if (pfile->TempFile) DropFileBlocks(pfile->TempFile.get(), false);
    // The container leaves the list only after its blocks are dropped, because ReportWriteError
    // looks there for the path to show and the error count to raise.
    containers_.erase(std::remove(containers_.begin(), containers_.end(), pfile), containers_.end());
    if (pfile->BlockCache == this) pfile->BlockCache = nullptr;
}

// --- chains -------------------------------------------------------------------------------

void TFileM::ChainPush(Chain& chain, Block* block, int which) {
    block->prev[which] = chain.tail;
    block->next[which] = nullptr;
    if (chain.tail)
        chain.tail->next[which] = block;
    else
        chain.head = block;
    chain.tail = block;
    block->in[which] = true;
    ++chain.size;
}

// Does nothing for a block outside the chain, so callers need not check first. The other chain's
// links are left alone.
void TFileM::ChainRemove(Chain& chain, Block* block, int which) {
    if (!block->in[which]) return;
    if (block->prev[which])
        block->prev[which]->next[which] = block->next[which];
    else
        chain.head = block->next[which];
    if (block->next[which])
        block->next[which]->prev[which] = block->prev[which];
    else
        chain.tail = block->prev[which];
    block->prev[which] = block->next[which] = nullptr;
    block->in[which] = false;
    --chain.size;
}

void TFileM::TouchRead(Block* block) {
    if (block->failed) return;
    if (block->in[kRead] && readChain_.tail == block) return;
    ChainRemove(readChain_, block, kRead);
    ChainPush(readChain_, block, kRead);
}

// New bytes give a failed block another chance: it loses its mark and joins the dirty chain again,
// where the timer and eviction can try to write it.
void TFileM::TouchDirty(Block* block) {
    if (block->failed) {
        block->failed = false;
        --failedCount_;
    }
    if (block->in[kDirty] && dirtyChain_.tail == block) return;
    ChainRemove(dirtyChain_, block, kDirty);
    ChainPush(dirtyChain_, block, kDirty);
    dirtyCount_ = dirtyChain_.size;
}

void TFileM::RemoveRead(Block* block) { ChainRemove(readChain_, block, kRead); }

void TFileM::RemoveDirty(Block* block) {
    ChainRemove(dirtyChain_, block, kDirty);
    dirtyCount_ = dirtyChain_.size;
}

// --- records ------------------------------------------------------------------------------

TFileM::Block* TFileM::Find(platform::File* file, std::int64_t index) const {
    const auto it = index_.find(Key{file, index});
    return it == index_.end() ? nullptr : it->second;
}

// Adds the block to the index and to the per-file count that HoldsBlocksOf relies on. The record
// must belong to no file at this point, which NewBlock and the Leave call in TakeBlock ensure.
void TFileM::Enter(Block* block, platform::File* file, std::int64_t index) {
    block->file = file;
    block->index = index;
    index_[Key{file, index}] = block;
    for (auto& [cached, count] : filesCached_) {
        if (cached == file) {
            ++count;
            return;
        }
    }
    filesCached_.emplace_back(file, 1);
}

void TFileM::Leave(Block* block) {
    if (!block->file) return;
    index_.erase(Key{block->file, block->index});
    for (std::size_t i = 0; i < filesCached_.size(); ++i) {
        if (filesCached_[i].first != block->file) continue;
        if (--filesCached_[i].second == 0) {
            // The last entry fills the gap, so the order of this list means nothing. An entry goes
            // when its count reaches 0, so a file is listed only while it has blocks.
            filesCached_[i] = filesCached_.back();
            filesCached_.pop_back();
        }
        break;
    }
    block->file = nullptr;
    block->index = -1;
}

bool TFileM::HoldsBlocksOf(const platform::File* file) const {
    for (const auto& [cached, count] : filesCached_)
        if (cached == file) return true;
    return false;
}

TFileM::Block* TFileM::NewBlock() {
    all_.push_back(std::make_unique<Block>());
    Block* block = all_.back().get();
    block->self = std::prev(all_.end());
    return block;
}

// Takes the block out of both chains so that eviction and the timer pass over it. It stays in the
// index, so reads still get its bytes, and DropFileBlocks, WriteBackFile or a new write to it
// leads to another attempt.
void TFileM::MarkFailed(Block* block) {
    RemoveRead(block);
    RemoveDirty(block);
    if (!block->failed) {
        block->failed = true;
        ++failedCount_;
    }
}

// A record for a new block: a new one below the limit, else the victim the recency lists name.
// A dirty victim is written first; one whose write fails keeps its bytes and another is taken.
TFileM::Block* TFileM::TakeBlock() {
    if (static_cast<std::int64_t>(all_.size()) < blockLimit_) return NewBlock();
    ++busy_;
    Block* victim = nullptr;
    for (;;) {
        victim = nullptr;
        bool write = false;
        // The longer chain gives up its oldest block, and on a tie the dirty one does. With 5 read
        // and 3 dirty blocks the oldest read block goes, written first if it is also dirty.
        if (dirtyChain_.size < readChain_.size) {
            victim = readChain_.head;
            write = victim->in[kDirty];
            RemoveRead(victim);
            RemoveDirty(victim);
        } else if (dirtyChain_.size == 0) {
            // Here both chains are empty, since the dirty chain is empty and the read chain is no
            // longer than it. Any record that has not failed is therefore unmodified and can be
            // reused without a write.
            for (const auto& b : all_) {
                if (!b->failed) {
                    victim = b.get();
                    break;
                }
            }
        } else {
            victim = dirtyChain_.head;
            write = true;
            RemoveDirty(victim);
            RemoveRead(victim);
        }
        if (!victim) break;
        if (write && !FlushBlock(victim)) {
            MarkFailed(victim);
            // The failed block is now out of both chains and marked, so it cannot be chosen again
            // and the loop ends after at most one attempt per record.
            continue;
        }
        break;
    }
    --busy_;
    // Every record holds bytes that could not be written: go past the limit rather than lose them.
    if (!victim) return NewBlock();
    // The record loses its old file and index but keeps its old bytes, so the caller must load or
    // fully overwrite the data.
    Leave(victim);
    return victim;
}

// Destroys the record, so the pointer is invalid afterwards. The counts, chains and index are put
// right first because they refer to it.
void TFileM::FreeBlock(Block* block) {
    RemoveRead(block);
    RemoveDirty(block);
    if (block->failed) --failedCount_;
    Leave(block);
    all_.erase(block->self);
}

// Whatever the file does not supply becomes zeros. For a file of 100000 bytes, block 1 gets 34464
// bytes and 31072 zeros, and that still counts as success; only a negative result from the read is
// a failure.
bool TFileM::LoadBlock(Block* block) {
    const std::int64_t got = block->file->ReadAt(block->index * BlockSize, block->data.get(), BlockSize);
    const std::int64_t kept = got < 0 ? 0 : got;
    std::memset(block->data.get() + kept, 0, static_cast<std::size_t>(BlockSize - kept));
    return got >= 0;
}

// Writes the full 64 KB, so a file's last block goes out with its zero padding. WriteBackFile
// instead cuts the last write at a given end.
bool TFileM::FlushBlock(Block* block) {
    const bool ok = WriteBlockBytes(block, BlockSize);
    if (!ok) ReportWriteError(block->file);
    return ok;
}

// While a list is given, each write to this file below the limit first saves the bytes it
// replaces; a null list turns this off. The list must outlive its use here, as only its address is
// kept.
void TFileM::KeepReplacedBytes(platform::File* file, std::int64_t limit, std::vector<TReplacedBytes>* out) {
    keepFile_ = out ? file : nullptr;
    keepLimit_ = limit;
    keepOut_ = out;
}

bool TFileM::WriteBlockBytes(Block* block, std::int64_t count) {
    if (!block->file) return false;
    const std::int64_t at = block->index * BlockSize;
    if (keepOut_ && block->file == keepFile_ && at < keepLimit_) {
        TReplacedBytes old;
        old.Position = at;
        // Only bytes below the limit are saved: with a limit of 100000, block 1 starts at 65536
        // and 34464 bytes are kept. A block written twice is recorded twice, the earlier entry
        // holding the older bytes.
        old.Bytes.resize(static_cast<std::size_t>(std::min(count, keepLimit_ - at)));
        const auto want = static_cast<std::int64_t>(old.Bytes.size());
        // Bytes that cannot be kept cannot be put back: the block is not written.
        if (block->file->ReadAt(at, old.Bytes.data(), want) != want) return false;
        keepOut_->push_back(std::move(old));
    }
    return block->file->WriteAt(at, block->data.get(), count) == count;
}

// Queues the message instead of showing it, because callers are in the middle of changing blocks
// and chains. A file that belongs to no listed container is reported under its own path.
void TFileM::ReportWriteError(platform::File* file) {
    std::string where = file ? file->Path() : std::string();
    for (TPFile* pfile : containers_) {
        if (pfile->MainFile.get() == file) {
            ++pfile->WriteErrorCount;
            where = pfile->CurrentPath;
            break;
        }
        if (pfile->TempFile.get() == file) {
            ++pfile->WriteErrorCount;
            where = pfile->TempName;
            break;
        }
    }
    pendingErrors_.push_back("ファイルの書き込みエラーが発生しました。\r\r" + where);
}

void TFileM::ShowPendingErrors() {
    if (busy_ != 0 || pendingErrors_.empty()) return;
    std::vector<std::string> texts;
    // The texts are moved out first, so an error queued while a box is open goes into a fresh list
    // and not the one being walked.
    texts.swap(pendingErrors_);
    for (const std::string& text : texts) ShowErrorBox(text);
}

// --- reading and writing ------------------------------------------------------------------

bool TFileM::ReadAt(platform::File* file, void* buffer, std::int64_t position, std::int64_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (!file || position < 0 || count < 0) {
        if (count > 0) std::memset(out, 0, static_cast<std::size_t>(count));
        return false;
    }
    // A read of a block or more takes the pieces that are not cached straight from the file,
    // one transfer for each run of them: those pieces hold nothing newer than the file, and
    // caching them would only push out the blocks that small reads keep coming back to.
    const bool large = count >= BlockSize;
    // With no block of the file in the cache, such a read is one transfer.
    if (large && !HoldsBlocksOf(file)) {
        const std::int64_t got = file->ReadAt(position, out, count);
        const std::int64_t kept = got < 0 ? 0 : got;
        if (count > kept) std::memset(out + kept, 0, static_cast<std::size_t>(count - kept));
        return got >= 0;
    }
    bool ok = true;
    ++busy_;
    while (count > 0) {
        const std::int64_t index = position / BlockSize;
        const std::int64_t within = position % BlockSize;
        const std::int64_t take = std::min(count, BlockSize - within);
        if (Block* block = Find(file, index)) {
            TouchRead(block);
            std::memcpy(out, block->data.get() + within, static_cast<std::size_t>(take));
        } else if (large) {
            // The run grows until the next cached block or the end of the request. From position
            // 1000 with 200000 bytes and nothing cached, the first piece is 64536 bytes, then two
            // of 65536 and a last one of 4392 join it in a single transfer.
            std::int64_t run = take;
            while (run < count && !Find(file, (position + run) / BlockSize))
                run += std::min(count - run, BlockSize);
            const std::int64_t got = file->ReadAt(position, out, run);
            if (got < 0) ok = false;
            const std::int64_t kept = got < 0 ? 0 : got;
            std::memset(out + kept, 0, static_cast<std::size_t>(run - kept));
            out += run;
            position += run;
            count -= run;
            continue;
        } else {
            Block* loaded = TakeBlock();
            Enter(loaded, file, index);
            const bool loadedOk = LoadBlock(loaded);
            std::memcpy(out, loaded->data.get() + within, static_cast<std::size_t>(take));
            // A block that could not be read is not kept: its zeros are no copy of the file.
            if (!loadedOk) {
                FreeBlock(loaded);
                ok = false;
            }
        }
        out += take;
        position += take;
        count -= take;
    }
    --busy_;
    ShowPendingErrors();
    return ok;
}

bool TFileM::WriteAt(platform::File* file, const void* buffer, std::int64_t position, std::int64_t count) {
    if (!file || position < 0 || count < 0) return false;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    bool ok = true;
    ++busy_;
    while (count > 0) {
        const std::int64_t index = position / BlockSize;
        const std::int64_t within = position % BlockSize;
        const std::int64_t take = std::min(count, BlockSize - within);
        Block* block = Find(file, index);
        if (!block) {
            block = TakeBlock();
            Enter(block, file, index);
            // Written back, the zeros of a block that could not be read would replace the file's bytes.
            if (take != BlockSize && !LoadBlock(block)) {
                // The loop stops here: pieces before this one are already in the cache and stay
                // there, while this piece and the rest are not stored.
                FreeBlock(block);
                ok = false;
                break;
            }
        }
        TouchDirty(block);
        std::memcpy(block->data.get() + within, in, static_cast<std::size_t>(take));
        in += take;
        position += take;
        count -= take;
    }
    --busy_;
    ShowPendingErrors();
    return ok;
}

// Frees every block of the file, whether or not its write succeeded; false tells the caller that
// some bytes did not reach the file. Without the write flag, dirty bytes are discarded.
bool TFileM::DropFileBlocks(platform::File* file, bool write) {
    if (!file) return true;
    bool ok = true;
    ++busy_;
    // Collected first because FreeBlock erases from all_, which would break a loop running over
    // it.
    std::vector<Block*> blocks;
    for (const auto& b : all_)
        if (b->file == file) blocks.push_back(b.get());
    // Write in file order: the cheapest for the disk.
    std::sort(blocks.begin(), blocks.end(),
              [](const Block* a, const Block* b) { return a->index < b->index; });
    for (Block* block : blocks) {
        if (write && (block->in[kDirty] || block->failed)) {
            const bool wasFailed = block->failed;
            const bool written = WriteBlockBytes(block, BlockSize);
            // A block that failed before has been reported already.
            if (!written && !wasFailed) ReportWriteError(block->file);
            ok = ok && written;
        }
        FreeBlock(block);
    }
    --busy_;
    ShowPendingErrors();
    return ok;
}

// Writes and frees the file's blocks in order, with nothing written past the given end. It stops
// at the first failure, leaving that block and the later ones cached so that the call can be
// repeated.
bool TFileM::WriteBackFile(platform::File* file, std::int64_t end,
                           const std::function<void(int left, int total)>& progress) {
    if (!file) return true;
    ++busy_;
    std::vector<Block*> blocks;
    int dirty = 0;
    for (const auto& b : all_) {
        if (b->file != file) continue;
        blocks.push_back(b.get());
        if (b->in[kDirty] || b->failed) ++dirty;
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const Block* a, const Block* b) { return a->index < b->index; });
    bool ok = true;
    int left = dirty;
    for (Block* block : blocks) {
        if (block->in[kDirty] || block->failed) {
            const std::int64_t at = block->index * BlockSize;
            // With an end of 100000, block 1 writes 34464 bytes. Block 2 starts at 131072, gets a
            // count of 0 and is freed unwritten.
            const std::int64_t count = std::clamp<std::int64_t>(end - at, 0, BlockSize);
            if (count > 0 && !WriteBlockBytes(block, count)) {
                if (!block->failed) ReportWriteError(file);
                MarkFailed(block);
                ok = false;
                break;
            }
            if (progress) progress(--left, dirty);
        }
        FreeBlock(block);
    }
    --busy_;
    ShowPendingErrors();
    return ok;
}

// Writes the oldest dirty block and returns how many remain. A failed block also leaves the dirty
// chain, so repeating the call until it returns 0 comes to an end even when writes fail.
int TFileM::FlushOneBlock() {
    ++busy_;
    if (Block* block = dirtyChain_.head) {
        RemoveDirty(block);
        if (!FlushBlock(block))
            MarkFailed(block);
        else if (!block->in[kRead])
            FreeBlock(block);
    }
    const int left = dirtyChain_.size;
    --busy_;
    ShowPendingErrors();
    return left;
}

// Writes at most one block per tick, and only above the number allowed to stay dirty, which keeps
// each tick short. It does nothing while a cache operation is running, as that operation may hold
// pointers to blocks freed here.
void TFileM::FileTimerTimer() {
    if (busy_ != 0) return;
    ++busy_;
    if (dirtyChain_.size > DirtyBlocksKept) {
        Block* block = dirtyChain_.head;
        RemoveDirty(block);
        if (!FlushBlock(block))
            MarkFailed(block);
        else if (!block->in[kRead])
            FreeBlock(block);
    }
    launchQueue_.Step();
    --busy_;
    ShowPendingErrors();
}

void TFileM::QueueLaunch(const std::string& file, const std::string& parameters, TLaunchHow how) {
    launchQueue_.QueueLaunch(file, parameters, how);
}

bool TFileM::ClipboardHasPasteable() const { return clipboardProbe ? clipboardProbe() : false; }

void TFileM::SetClipboardProbe(bool (*probe)()) { clipboardProbe = probe; }

// Without a cache object the read goes straight to the file, with the same outcome: missing bytes
// become zeros, and only a failed read returns false.
bool CacheRead(platform::File* file, void* buffer, std::int64_t position, std::int64_t count) {
    if (FileM) return FileM->ReadAt(file, buffer, position, count);
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::int64_t got = file && position >= 0 ? file->ReadAt(position, out, count) : -1;
    const std::int64_t kept = got < 0 ? 0 : got;
    if (count > kept) std::memset(out + kept, 0, static_cast<std::size_t>(count - kept));
    return got >= 0;
}

bool CacheWrite(platform::File* file, const void* buffer, std::int64_t position, std::int64_t count) {
    if (FileM) return FileM->WriteAt(file, buffer, position, count);
    return file && file->WriteAt(position, buffer, count) == count;
}

}  // namespace tallisk
