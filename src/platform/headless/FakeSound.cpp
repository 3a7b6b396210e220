/*
 * Implements sound devices that a test drives by hand. Each Create method copies failOpen into a
 * per-thread flag and keeps a raw pointer to the new object, which the caller owns. The Open
 * methods read that flag later, so the latest Create on the same thread decides whether they
 * succeed. Buffers queued on the MIDI stream return through onDone_, either one at a time from
 * PlayOne or all at once from Stop.
 */
#include "platform/headless/FakeSound.h"

namespace tallisk::platform {

namespace {
// Set while the devices that made an object want its Open to fail.
thread_local bool failNextOpen = false;
}  // namespace

bool FakePcmOutput::Open(const PcmFormat& format, const std::uint8_t* data, std::size_t bytes, bool loop,
                         bool paused) {
    if (failNextOpen) return false;
    format_ = format;
    data_ = data;
    bytes_ = bytes;
    loop_ = loop;
    paused_ = paused;
    open_ = true;
    played_ = 0;
    return true;
}

bool FakePcmInput::Open(const PcmFormat& format, std::size_t bufferBytes,
                        std::function<void(const std::uint8_t*, std::size_t)> onBuffer) {
    if (failNextOpen) return false;
    format_ = format;
    bufferBytes_ = bufferBytes;
    onBuffer_ = std::move(onBuffer);
    open_ = true;
    captured_ = 0;
    return true;
}

void FakePcmInput::Deliver(const std::vector<std::uint8_t>& buffer) {
    if (!open_ || !onBuffer_) return;
    // Counted before the callback, so a handler that asks for CapturedBytes sees this buffer
    // included.
    captured_ += static_cast<std::int64_t>(buffer.size());
    onBuffer_(buffer.data(), buffer.size());
}

bool FakeMidiStream::Open(std::function<void(int)> onDone) {
    if (failNextOpen) return false;
    onDone_ = std::move(onDone);
    open = true;
    return true;
}

bool FakeMidiStream::Queue(int index, const MidiStreamEvent* events, std::size_t count) {
    if (!open || index < 0 || index >= 8) return false;
    // The events are copied, so the caller may reuse its array at once.
    buffers[index].assign(events, events + count);
    queued.push_back(index);
    return true;
}

void FakeMidiStream::Stop() {
    ++stops;
    std::vector<int> dropped;
    // The list is emptied before the callbacks run, so a handler that queues again does not change
    // the list being walked.
    dropped.swap(queued);
    for (int index : dropped)
        if (onDone_) onDone_(index);
}

bool FakeMidiStream::PlayOne() {
    if (queued.empty()) return false;
    const int index = queued.front();
    queued.erase(queued.begin());
    // Copied before the handler runs, because it may refill this same buffer.
    played.insert(played.end(), buffers[index].begin(), buffers[index].end());
    if (onDone_) onDone_(index);
    return true;
}

std::unique_ptr<PcmOutput> FakeSoundDevices::CreateOutput() {
    failNextOpen = failOpen;
    auto out = std::make_unique<FakePcmOutput>();
    outputs.push_back(out.get());
    return out;
}

std::unique_ptr<PcmInput> FakeSoundDevices::CreateInput() {
    failNextOpen = failOpen;
    auto in = std::make_unique<FakePcmInput>();
    lastInput = in.get();
    return in;
}

std::unique_ptr<MidiStream> FakeSoundDevices::CreateMidiStream() {
    failNextOpen = failOpen;
    auto midi = std::make_unique<FakeMidiStream>();
    lastMidi = midi.get();
    return midi;
}

}  // namespace tallisk::platform
