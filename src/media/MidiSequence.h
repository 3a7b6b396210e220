#pragma once
// A Standard MIDI File turned into buffers of timed events: the tracks are merged by tick (ties in
// track order), system exclusive and meta events other than tempo are dropped, tempo events carry
// the tempo factor, and a buffer holds at most 341 events or about 240 ms of music.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/Sound.h"

namespace tallisk {

class TMidiSequence {
public:
    static constexpr std::int32_t BufferBytes = 4096;
    static constexpr std::int32_t EventBytes = 12;
    static constexpr std::int32_t MaxEvents = BufferBytes / EventBytes;

    enum class Fill { Ok, Done, Stuck, Error };

    // Reads the header and the track table; false when the bytes are not a Standard MIDI File or
    // a track is cut short.
    bool Open(const std::vector<std::uint8_t>& file);
    std::int32_t Division() const { return division_; }
    std::int32_t TrackCount() const { return static_cast<std::int32_t>(tracks_.size()); }

    // Fills one buffer.  `reset` starts the conversion from the beginning.  Done: the sequence
    // ended and does not loop (nothing was added).  Stuck: an earlier event was corrupt.
    Fill FillBuffer(bool reset, std::vector<platform::MidiStreamEvent>& buffer);
    void Rewind();
    // Forgets the file.
    void Clear();

    bool Loop = true;
    // The tempo factor in percent (100 = as written); read when a tempo event is converted.
    std::atomic<std::int32_t> TempoFactor{100};
    // The file's tempo (microseconds per quarter) from its last tempo event; 0 before the first.
    std::uint32_t Tempo() const { return tempo_; }
    std::int32_t TickLimit() const { return tickLimit_; }
    bool Corrupt() const { return corrupt_; }

private:
    struct Track {
        std::size_t start = 0, end = 0, pos = 0;
        std::uint32_t tick = 0;
        std::uint8_t running = 0;
        bool ended = false;
    };
    struct Event {
        std::uint32_t tick = 0;
        std::uint8_t status = 0, data1 = 0, data2 = 0, metaType = 0;
        std::uint32_t metaValue = 0;
        bool endOfTrack = false;
    };
    bool ReadVarLen(Track& t, std::uint32_t& value);
    bool ReadByte(Track& t, std::uint8_t& b);
    bool ReadEvent(Track& t, Event& e);
    // False when the buffer is full and the event must wait for the next one.
    bool Add(const Event& e, std::vector<platform::MidiStreamEvent>& buffer);

    std::vector<std::uint8_t> file_;
    std::vector<Track> tracks_;
    std::int32_t division_ = 0;
    std::uint32_t tempo_ = 0;
    std::int32_t tickLimit_ = -1;
    std::uint32_t lastTick_ = 0, bufferFirstTick_ = 0;
    bool bufferLimit_ = false;
    bool allDone_ = false, corrupt_ = false, havePending_ = false;
    Event pending_;
};

}  // namespace tallisk
