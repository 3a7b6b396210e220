/*
 * Plays one MIDI sequence by keeping eight event buffers in circulation between the converter and
 * the output stream. Play opens the stream and StartStream fills and queues the first buffers;
 * from then on BufferReturned refills one for each that comes back. When the events run out the
 * state goes from Playing to Draining, and to Ended once all buffers are back. A 100 ms timer
 * notices Ended and calls Stop, and until then carries the part's angle, position and alpha over
 * to tempo and gain. The mutex guards the state and counters that the callback shares with the
 * other methods.
 */
#include "media/Midi.h"

#include <algorithm>
#include <chrono>

#include "media/MediaIcon.h"
#include "media/Wave.h"
#include "parts/Obj.h"
#include "platform/Ui.h"
#include "run/SimMain.h"

namespace tallisk {

// Set by the constructor and cleared by the destructor; it does not own the player, ownedPlayer
// does.
TMidiM* MidiM = nullptr;

namespace {
std::unique_ptr<TMidiM> ownedPlayer;
}  // namespace

TMidiM& EnsureMidiM() {
    if (!ownedPlayer) ownedPlayer = std::make_unique<TMidiM>();
    return *ownedPlayer;
}

void DestroyMidiM() { ownedPlayer.reset(); }

TMidiM::TMidiM() { MidiM = this; }

TMidiM::~TMidiM() {
    if (stream_) CloseDevice();
    if (MidiM == this) MidiM = nullptr;
}

TMidiM::State TMidiM::CurrentState() {
    std::lock_guard lock(mutex_);
    return state_;
}

bool TMidiM::OpenDevice() {
    paused_ = false;
    tempoPercent_ = 0;
    // No real gain equals -1, so the next SetVolume reaches the stream even if the values are the
    // same as before.
    appliedLeft_ = appliedRight_ = -1;
    conversion_.TempoFactor = 100;
    if (stream_) return true;
    stream_ = platform::Sound().CreateMidiStream();
    if (!stream_ || !stream_->Open([this](int index) { BufferReturned(index); })) {
        stream_.reset();
        return false;
    }
    return true;
}

void TMidiM::FreeTracks() {
    std::lock_guard lock(mutex_);
    conversion_.Clear();
    // With this clear, BufferReturned ignores buffers that still come back.
    started_ = false;
}

bool TMidiM::StartStream() {
    if (!sequence_ || !conversion_.Open(*sequence_)) return false;
    conversion_.Loop = Loop;
    stream_->SetDivision(conversion_.Division());
    std::unique_lock lock(mutex_);
    state_ = Playing;
    returned_ = 0;
    refillIndex_ = 0;
    bool done = false;
    std::vector<int> toQueue;
    for (int i = 0; i < Buffers; ++i) {
        if (done) {
            // Buffers that are not queued count as already returned, so the total still reaches
            // eight. If three buffers fill and the fourth reports Done, returned_ starts at 5 and
            // the three callbacks bring it to 8.
            ++returned_;
            continue;
        }
        const TMidiSequence::Fill fill = conversion_.FillBuffer(i == 0, buffers_[i]);
        if (fill == TMidiSequence::Fill::Done) {
            done = true;
            state_ = Draining;
            ++returned_;
            continue;
        }
        if (fill != TMidiSequence::Fill::Ok) {
            // FreeTracks takes the same non-recursive mutex and would deadlock if it were still
            // held here.
            lock.unlock();
            FreeTracks();
            return false;
        }
        toQueue.push_back(i);
    }
    started_ = true;
    // Nothing was queued, so no callback would ever move the state on to Ended.
    if (returned_ == Buffers) state_ = Ended;
    lock.unlock();
    // No buffer is queued yet, so the output cannot call back while these go in.
    for (int i : toQueue) stream_->Queue(i, buffers_[i].data(), buffers_[i].size());
    return true;
}

void TMidiM::BufferReturned(int /*index*/) {
    std::unique_lock lock(mutex_);
    if (!started_) return;
    ++returned_;
    if (state_ == Draining || state_ == Stopping) {
        if (returned_ >= Buffers) {
            state_ = Ended;
            allBack_.notify_all();
        }
        return;
    }
    if (state_ != Playing) return;
    // Refills follow the player's own cycle rather than the index passed in, which relies on
    // buffers coming back in the order they were queued.
    const int index = refillIndex_;
    const TMidiSequence::Fill fill = conversion_.FillBuffer(false, buffers_[index]);
    if (fill != TMidiSequence::Fill::Ok) {
        // The end of the file, or a corrupt event: what is queued plays out.
        state_ = Draining;
        if (returned_ >= Buffers) {
            state_ = Ended;
            allBack_.notify_all();
        }
        return;
    }
    refillIndex_ = (refillIndex_ + 1) % Buffers;
    --returned_;
    // Copied under the lock so that the stream can be called without it and without reading the
    // shared buffer.
    std::vector<platform::MidiStreamEvent> events = buffers_[index];
    lock.unlock();
    stream_->Queue(index, events.data(), events.size());
}

void TMidiM::Play(TObj* part, const std::vector<std::uint8_t>* sequence) {
    // Only the pointer is kept, so the bytes must stay alive while the player may still read them.
    sequence_ = sequence;
    if (!OpenDevice()) return;
    if (playing_) return;
    part_ = part;
    if (!timer_ && platform::Ui().timers) {
        timer_ = platform::Ui().timers->CreateTimer();
        timer_->SetInterval(100);
        timer_->OnTimer = [this] { MidiModuleTimerTimer(); };
    }
    if (timer_) timer_->SetEnabled(true);
    bool ok;
    // A sequence that is already started is resumed where it stands; otherwise the buffers are
    // filled from the beginning.
    if (!started_) {
        ok = StartStream();
    } else {
        {
            std::lock_guard lock(mutex_);
            state_ = Playing;
        }
        stream_->Pause(false);
        ok = true;
    }
    playing_ = ok;
    if (!ok) Stop();
}

void TMidiM::Stop() {
    if (timer_) timer_->SetEnabled(false);
    part_ = nullptr;
    if (!stream_) {
        playing_ = false;
        return;
    }
    State state = CurrentState();
    if (playing_ && (started_ || state != Ended)) {
        paused_ = false;
        playing_ = false;
        {
            std::lock_guard lock(mutex_);
            // Draining is left alone because it already leads to Ended once the last buffer is
            // back.
            if (state_ != Ended && state_ != Draining) state_ = Stopping;
        }
        // Called without the mutex, because BufferReturned needs it to count the buffers that come
        // back.
        stream_->Stop();
        std::unique_lock lock(mutex_);
        // The wait releases the mutex so that callbacks can finish the count. After two seconds
        // without a full count the state is forced to Ended, so a silent device cannot hang the
        // caller.
        if (!allBack_.wait_for(lock, std::chrono::milliseconds(2000), [this] { return state_ == Ended; }))
            state_ = Ended;
        state = state_;
    }
    if (CurrentState() == Ended) {
        {
            std::lock_guard lock(mutex_);
            // Leaves Ended behind, so the next start does not look finished to the timer.
            state_ = Playing;
        }
        if (started_) FreeTracks();
        stream_->Close();
        stream_.reset();
    }
    playing_ = false;
}

void TMidiM::Pause(bool on) {
    if (!stream_) return;
    if (on) {
        // Repeated pauses reach the stream once, and resuming needs a sequence that is playing.
        if (!paused_) stream_->Pause(true);
    } else if (paused_ && playing_) {
        stream_->Pause(false);
    }
    paused_ = on;
}

void TMidiM::SetTempo(std::int32_t percent) {
    const std::int32_t speed = SimMainF ? SimMainF->RunSpeed : 100;
    // Only run speeds above 100 count: 100 percent at speed 200 gives 200, while at speed 50 it
    // stays 100.
    const std::int32_t applied = speed > 100 ? percent * speed / 100 : percent;
    tempoPercent_ = applied;
    // Values under 2 are recorded in tempoPercent_ but not applied, which also keeps zero out of
    // the division below.
    if (applied == conversion_.TempoFactor.load() || applied < 2) return;
    conversion_.TempoFactor = applied;
    std::uint32_t tempo;
    {
        std::lock_guard lock(mutex_);
        tempo = conversion_.Tempo();
    }
    // A MIDI tempo is the time per quarter note, so a faster factor makes it smaller: 500000 at
    // 200 percent becomes 250000. The product is taken in 64 bits to avoid overflow.
    if (stream_ && tempo > 0)
        stream_->SetTempo(static_cast<std::uint32_t>(static_cast<std::uint64_t>(tempo) * 100 / applied));
}

void TMidiM::SetVolume(std::int32_t left, std::int32_t right) {
    // The request is stored before capping, so the timer can compare its own uncapped values with
    // it. A left value of -1 only records the request.
    requestedLeft_ = left;
    requestedRight_ = right;
    if (left == -1 || !stream_) return;
    left = std::min(left, 4096);
    right = std::min(right, 4096);
    const std::int32_t master = platform::SlotOf<TWaveMEnvironment>().Get().MasterVolume();
    // A master volume of -1 means no scaling; at 50, a full gain of 4096 becomes 2048.
    const std::int32_t l = master == -1 ? left : left * master / 100;
    const std::int32_t r = master == -1 ? right : right * master / 100;
    if (l != appliedLeft_ || r != appliedRight_) {
        stream_->SetGain(l, r);
        appliedLeft_ = l;
        appliedRight_ = r;
    }
}

void TMidiM::ApplyRunSpeed() {
    if (!part_) return;
    SetTempo(SpeedFactorOfAngle(part_->Angle) * 100 / 4096);
}

void TMidiM::CloseDevice() {
    Pause(true);
    requestedLeft_ = requestedRight_ = -1;
    Stop();
    // Stop already releases the stream on its usual path; this covers a player that was open but
    // not playing.
    if (stream_) {
        stream_->Close();
        stream_.reset();
    }
    FreeTracks();
    appliedLeft_ = appliedRight_ = -1;
}

void TMidiM::MidiModuleTimerTimer() {
    // Stop clears part_, so a late tick has nothing to read.
    if (!part_) return;
    if (CurrentState() == Ended) {
        Stop();
        return;
    }
    TObj& part = *part_;
    SetTempo(SpeedFactorOfAngle(part.Angle) * 100 / 4096);
    const std::int32_t p = PanOfPart(part);
    const std::int32_t v = std::clamp(part.Alpha, 0, 255) * 4096;
    // At pan 100 and alpha 255 both sides get 100 * 255 * 4096 / 25500 = 4096. At pan 150 the
    // right side is 6144, which SetVolume caps at 4096, and the left is 2048. The largest product,
    // 200 * 255 * 4096, still fits in 32 bits.
    const std::int32_t right = p * v / 25500, left = (200 - p) * v / 25500;
    if (left != requestedLeft_ || right != requestedRight_) SetVolume(left, right);
}

}  // namespace tallisk
