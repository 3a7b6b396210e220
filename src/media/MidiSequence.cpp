/*
 * Parses the chunks of a Standard MIDI File and merges its tracks into buffers of timed events for
 * a stream device. Open copies the bytes, records where each track lies and calls Rewind, which
 * primes the tracks with the absolute tick of their next event. FillBuffer then repeatedly takes
 * the track with the lowest tick, decodes one event with ReadEvent and passes it to Add, which
 * turns ticks into deltas and decides when the buffer is full. Read positions, lastTick_ and a
 * held-back event carry over from one buffer to the next.
 */
#include "media/MidiSequence.h"

#include <cstring>

namespace tallisk {

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    // The cast keeps a first byte of 0x80 or more from being shifted into the sign bit of an int.
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

bool TMidiSequence::Open(const std::vector<std::uint8_t>& file) {
    file_ = file;
    tracks_.clear();
    tempo_ = 0;
    tickLimit_ = -1;
    if (file_.size() < 14 || std::memcmp(file_.data(), "MThd", 4) != 0) return false;
    const std::uint32_t headerLength = Be32(file_.data() + 4);
    if (headerLength < 6 || headerLength > file_.size() - 8) return false;
    const std::uint16_t count = Be16(file_.data() + 10);
    division_ = Be16(file_.data() + 12);
    std::size_t at = 8 + headerLength;
    for (std::uint16_t i = 0; i < count; ++i) {
        // at never passes the end of the file, so the unsigned subtraction cannot wrap; the length
        // check below keeps that true for the next track.
        if (file_.size() - at < 8 || std::memcmp(file_.data() + at, "MTrk", 4) != 0) {
            tracks_.clear();
            return false;
        }
        const std::uint32_t length = Be32(file_.data() + at + 4);
        if (length > file_.size() - at - 8) {
            tracks_.clear();
            return false;
        }
        Track t;
        t.start = at + 8;
        t.end = t.start + length;
        tracks_.push_back(t);
        at = t.end;
    }
    Rewind();
    return true;
}

void TMidiSequence::Clear() {
    file_.clear();
    tracks_.clear();
    tempo_ = 0;
    tickLimit_ = -1;
    allDone_ = corrupt_ = havePending_ = false;
}

void TMidiSequence::Rewind() {
    for (Track& t : tracks_) {
        t.pos = t.start;
        t.running = 0;
        t.tick = 0;
        t.ended = t.start == t.end;
        if (!t.ended && !ReadVarLen(t, t.tick)) t.ended = true;
    }
    lastTick_ = 0;
}

bool TMidiSequence::ReadByte(Track& t, std::uint8_t& b) {
    if (t.pos >= t.end) {
        t.ended = true;
        return false;
    }
    b = file_[t.pos++];
    return true;
}

bool TMidiSequence::ReadVarLen(Track& t, std::uint32_t& value) {
    value = 0;
    // Seven bits per byte, the high bit meaning that more follows: 81 48 gives 1 * 128 + 72 = 200.
    // Reading stops after four bytes even if the fourth has its high bit set.
    for (int i = 0; i < 4; ++i) {
        std::uint8_t b;
        if (!ReadByte(t, b)) return false;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;
}

bool TMidiSequence::ReadEvent(Track& t, Event& e) {
    e = Event{};
    e.tick = t.tick;
    std::uint8_t b;
    if (!ReadByte(t, b)) return false;
    std::uint8_t status;
    bool haveFirst = false;
    // A data byte in the status position reuses the track's last channel status; with none seen
    // yet the event cannot be decoded.
    if (b < 0x80) {
        if (t.running == 0) return false;
        status = t.running;
        e.data1 = b;
        haveFirst = true;
    } else {
        status = b;
    }
    e.status = status;
    if (status < 0xF0) {
        t.running = status;
        const std::uint8_t kind = status & 0xF0;
        if (!haveFirst && !ReadByte(t, e.data1)) return false;
        if (kind != 0xC0 && kind != 0xD0 && !ReadByte(t, e.data2)) return false;
    } else if (status == 0xF0 || status == 0xF7) {
        std::uint32_t length;
        if (!ReadVarLen(t, length)) return false;
        if (length > t.end - t.pos) {
            t.ended = true;
            return false;
        }
        t.pos += length;
    } else if (status == 0xFF) {
        std::uint32_t length;
        if (!ReadByte(t, e.metaType) || !ReadVarLen(t, length)) return false;
        if (length > t.end - t.pos) {
            t.ended = true;
            return false;
        }
        // Big-endian, so a tempo of 07 A1 20 becomes 500000 microseconds per quarter.
        for (std::uint32_t i = 0; i < length && i < 4; ++i)
            e.metaValue = (e.metaValue << 8) | file_[t.pos + i];
        t.pos += length;
        if (e.metaType == 0x2F) {
            e.endOfTrack = true;
            t.ended = true;
        }
    } else {
        return false;
    }
    // Reading the next delta now keeps t.tick ready for the merge. If the bytes run out here,
    // ReadByte marks the track ended and the event just decoded still counts.
    if (!t.ended) {
        std::uint32_t delta;
        if (ReadVarLen(t, delta)) t.tick += delta;
    }
    return true;
}

bool TMidiSequence::Add(const Event& e, std::vector<platform::MidiStreamEvent>& buffer) {
    // What the device never receives takes no place and moves no time.
    if (e.status == 0xF0 || e.status == 0xF7) return true;
    const bool tempo = e.status == 0xFF && e.metaType == 0x51;
    if (e.status == 0xFF && !tempo) return true;
    if (static_cast<std::int32_t>(buffer.size()) >= MaxEvents) return false;
    if (buffer.empty()) {
        bufferFirstTick_ = lastTick_;
        bufferLimit_ = false;
    }
    // The first event past the limit is still accepted and sets bufferLimit_; the next one is
    // refused. An empty buffer therefore takes its first event however long the silence before it.
    if (tickLimit_ >= 0 && e.tick > bufferFirstTick_ + static_cast<std::uint32_t>(tickLimit_)) {
        if (bufferLimit_) return false;
        bufferLimit_ = true;
    }
    platform::MidiStreamEvent out;
    out.DeltaTicks = e.tick - lastTick_;
    lastTick_ = e.tick;
    if (tempo) {
        tempo_ = e.metaValue & 0xFFFFFF;
        const std::int32_t factor = std::max<std::int32_t>(TempoFactor.load(), 1);
        out.Tempo = true;
        out.Word = static_cast<std::uint32_t>(static_cast<std::uint64_t>(tempo_) * 100 / factor);
        // At division 480 and tempo 500000 this is 480 * 240000 / 500000 = 230 ticks. The tempo
        // factor is left out, so the limit follows the written tempo. FillBuffer has already
        // refused a tempo of zero, which would divide by zero here.
        tickLimit_ = static_cast<std::int32_t>(static_cast<std::int64_t>(division_) * 240000 / tempo_);
    } else {
        out.Word = e.status | e.data1 << 8 | e.data2 << 16;
    }
    buffer.push_back(out);
    return true;
}

TMidiSequence::Fill TMidiSequence::FillBuffer(bool reset, std::vector<platform::MidiStreamEvent>& buffer) {
    buffer.clear();
    if (reset) {
        lastTick_ = 0;
        allDone_ = corrupt_ = havePending_ = false;
    }
    // The call that runs out of events still returns Ok with what it gathered; the end is acted on
    // here, one call later.
    if (allDone_) {
        if (!Loop) return Fill::Done;
        Rewind();
        allDone_ = corrupt_ = havePending_ = false;
    }
    if (corrupt_) return Fill::Stuck;
    if (havePending_) {
        if (!Add(pending_, buffer)) return Fill::Ok;
        havePending_ = false;
    }
    while (true) {
        Track* next = nullptr;
        for (Track& t : tracks_)
            if (!t.ended && (!next || t.tick < next->tick)) next = &t;
        if (!next) {
            allDone_ = true;
            return Fill::Ok;
        }
        Event e;
        if (!ReadEvent(*next, e)) {
            corrupt_ = true;
            return Fill::Error;
        }
        if (e.endOfTrack) continue;
        // A tempo of zero would stop time: the file is corrupt.
        if (e.status == 0xFF && e.metaType == 0x51 && (e.metaValue & 0xFFFFFF) == 0) {
            corrupt_ = true;
            return Fill::Error;
        }
        // A refused event has already been consumed from its track, so it is held in pending_ and
        // goes first into the next buffer.
        if (!Add(e, buffer)) {
            pending_ = e;
            havePending_ = true;
            return Fill::Ok;
        }
    }
}

}  // namespace tallisk
