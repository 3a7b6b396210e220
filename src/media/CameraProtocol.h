#pragma once
// What a camera's capture server and the instances that show its pictures agree on.
//
// One server instance per camera device ("/*2" on its command line) owns the device, writes each
// frame into a shared memory block of its camera and tells its clients by a datagram that a new
// frame is there.  A client answers each frame notice with an acknowledgement; a client that stays
// silent for a second after a notice is dropped, so a hung client never stalls the server.
//
// Shared memory (one block per camera, made by the server, the user's alone):
//   offset  0  int32  frame width in pixels
//   offset  4  int32  frame height in pixels
//   offset  8  int32  camera device index
//   offset 12  uint32 sequence: odd while the server writes, even when the block is whole
//   offset 16  width x height x 3 bytes: the newest frame, blue, green, red per pixel, rows
//              bottom-up (the first row in memory is the bottom row of the picture), no padding
// The block is as large as the largest size the device offers, so a restart at another size
// only rewrites the header.  Readers never trust the header alone: a size is used only when it
// fits the block, and a read that overlaps a write is taken again.
//
// Messages (datagrams between sockets in the private runtime folder), 32 bytes little-endian:
//   offset  0  4 bytes  "TCam"
//   offset  4  int32    kind (CameraMessageKind)
//   offset  8  uint64   the client's main window number
//   offset 16  int32    camera device index
//   offset 20  int32    width   (settings: the requested capture width)
//   offset 24  int32    height  (settings: the requested capture height)
//   offset 28  uint32   sequence (frame notice and its acknowledgement: the frame's number)
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tallisk {

// ---- Shared frame memory ----

inline constexpr std::size_t kCameraHeaderBytes = 16;
inline constexpr std::size_t kCameraWidthOffset = 0;
inline constexpr std::size_t kCameraHeightOffset = 4;
inline constexpr std::size_t kCameraIndexOffset = 8;
inline constexpr std::size_t kCameraSequenceOffset = 12;
inline constexpr std::int32_t kCameraBytesPerPixel = 3;
// A size whose pixels take more than this is never offered nor published.
inline constexpr std::uint64_t kMostCameraFrameBytes = 268435456;
// Camera device indices travel as one byte.
inline constexpr std::int32_t kMostCameraIndex = 255;

// Bytes of a block that holds a width x height frame; 0 for a size below 1 or above the limit.
inline std::size_t CameraMemoryBytes(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height) * kCameraBytesPerPixel;
    if (pixels > kMostCameraFrameBytes) return 0;
    return static_cast<std::size_t>(pixels) + kCameraHeaderBytes;
}

// True when a width x height frame lies wholly inside a block of `blockBytes`.
inline bool CameraFrameFits(std::int32_t width, std::int32_t height, std::size_t blockBytes) {
    const std::size_t need = CameraMemoryBytes(width, height);
    return need != 0 && need <= blockBytes;
}

namespace camera_detail {
inline std::atomic_ref<std::uint32_t> Word(std::uint8_t* block, std::size_t offset) {
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(block + offset));
}
inline std::uint32_t LoadWord(const std::uint8_t* block, std::size_t offset, std::memory_order order) {
    return Word(const_cast<std::uint8_t*>(block), offset).load(order);
}
}  // namespace camera_detail

// The block's sequence word (even while whole).
inline std::uint32_t CameraSequence(const std::uint8_t* block) {
    return camera_detail::LoadWord(block, kCameraSequenceOffset, std::memory_order_acquire);
}

// The writer's side (one writer per block): everything written between Begin and End is seen by
// readers as a whole or not at all.
inline void BeginCameraWrite(std::uint8_t* block) {
    auto sequence = camera_detail::Word(block, kCameraSequenceOffset);
    sequence.store(sequence.load(std::memory_order_relaxed) | 1u, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
}
inline void EndCameraWrite(std::uint8_t* block) {
    auto sequence = camera_detail::Word(block, kCameraSequenceOffset);
    sequence.store((sequence.load(std::memory_order_relaxed) | 1u) + 1u, std::memory_order_release);
}
// Header fields; call between Begin and End.
inline void SetCameraHeader(std::uint8_t* block, std::int32_t width, std::int32_t height, std::int32_t camera) {
    camera_detail::Word(block, kCameraWidthOffset).store(static_cast<std::uint32_t>(width), std::memory_order_relaxed);
    camera_detail::Word(block, kCameraHeightOffset).store(static_cast<std::uint32_t>(height), std::memory_order_relaxed);
    camera_detail::Word(block, kCameraIndexOffset).store(static_cast<std::uint32_t>(camera), std::memory_order_relaxed);
}

// Writes a frame given top-down BGR rows (as devices deliver them) into the block, bottom-up, with
// its header, as one write.  False, and nothing written, when the frame does not fit the block.
inline bool WriteCameraFrame(std::uint8_t* block, std::size_t blockBytes, std::int32_t camera, std::int32_t width,
                             std::int32_t height, const std::uint8_t* topDownRows) {
    if (!CameraFrameFits(width, height, blockBytes)) return false;
    const std::size_t rowBytes = std::size_t(width) * kCameraBytesPerPixel;
    BeginCameraWrite(block);
    SetCameraHeader(block, width, height, camera);
    std::uint8_t* pixels = block + kCameraHeaderBytes;
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(pixels + std::size_t(height - 1 - y) * rowBytes, topDownRows + std::size_t(y) * rowBytes,
                    rowBytes);
    EndCameraWrite(block);
    return true;
}

// The reader's side.  `use(width, height, camera, bottomUpPixels)` is called with a size that
// fits the block; it must only read the pixels (a write may overlap it: then its result is thrown
// away and it is called again).  False when the block holds no frame that fits, or the writer was
// busy at every one of `tries` attempts.
template <class Use>
bool ReadCameraFrameWith(const std::uint8_t* block, std::size_t blockBytes, Use&& use, int tries = 64) {
    if (!block || blockBytes < kCameraHeaderBytes) return false;
    for (int attempt = 0; attempt < tries; ++attempt) {
        const std::uint32_t before = CameraSequence(block);
        if (before & 1u) {
            std::this_thread::yield();
            continue;
        }
        const auto width = static_cast<std::int32_t>(
            camera_detail::LoadWord(block, kCameraWidthOffset, std::memory_order_relaxed));
        const auto height = static_cast<std::int32_t>(
            camera_detail::LoadWord(block, kCameraHeightOffset, std::memory_order_relaxed));
        const auto camera = static_cast<std::int32_t>(
            camera_detail::LoadWord(block, kCameraIndexOffset, std::memory_order_relaxed));
        const bool fits = CameraFrameFits(width, height, blockBytes);
        if (fits) use(width, height, camera, block + kCameraHeaderBytes);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (camera_detail::LoadWord(block, kCameraSequenceOffset, std::memory_order_relaxed) != before) continue;
        return fits;
    }
    return false;
}

// A whole frame copied out of a block.
struct CameraFrame {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Camera = -1;
    std::uint32_t Sequence = 0;
    std::vector<std::uint8_t> Pixels;  // bottom-up BGR rows, as in the block
};

inline bool ReadCameraFrame(const std::uint8_t* block, std::size_t blockBytes, CameraFrame& frame, int tries = 64) {
    return ReadCameraFrameWith(
        block, blockBytes,
        [&](std::int32_t width, std::int32_t height, std::int32_t camera, const std::uint8_t* pixels) {
            frame.Width = width;
            frame.Height = height;
            frame.Camera = camera;
            frame.Sequence = CameraSequence(block);
            frame.Pixels.assign(pixels, pixels + std::size_t(width) * height * kCameraBytesPerPixel);
        },
        tries);
}

// ---- Messages ----

enum class CameraMessageKind : std::int32_t {
    // Client to server.
    Add = 1,       // take me as a client (Window); no restart
    Remove = 2,    // I am gone; the server ends with its last client
    Settings = 3,  // my largest wanted capture size is Width x Height (only from a client)
    FrameAck = 4,  // I have the frame numbered Sequence
    // Server to client.
    FrameNotice = 16,  // frame Sequence of Camera is in the block (answer: FrameAck)
    ErrorNotice = 17,  // the camera could not be started (no answer)
};

inline constexpr std::size_t kCameraMessageBytes = 32;
inline constexpr char kCameraMessageMagic[4] = {'T', 'C', 'a', 'm'};
// Requested sizes travel as 16-bit values, as far as any device goes.
inline constexpr std::int32_t kMostCameraRequestSide = 65535;

struct CameraMessage {
    CameraMessageKind Kind = CameraMessageKind::Add;
    std::uint64_t Window = 0;
    std::int32_t Camera = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint32_t Sequence = 0;
    bool operator==(const CameraMessage&) const = default;
};

// The message's 32 bytes.
std::string EncodeCameraMessage(const CameraMessage& message);
// A message read from a datagram: none unless it has exactly 32 bytes, the mark, a known kind, a
// camera index in 0..255 and sizes in 0..65535.
std::optional<CameraMessage> DecodeCameraMessage(const std::uint8_t* bytes, std::size_t size);

// ---- Names ----

// Socket names inside the private runtime folder (platform::RuntimeFolder()).
std::string CameraServerSocketName(std::int32_t camera);   // "camera-<n>.sock"
std::string CameraClientSocketName(std::uint64_t window);  // "camera-client-<window>.sock"
// The shared memory block's name (shm_open) of a camera, with the user's id and a digest of the
// runtime folder in it, so that sessions (and tests with runtime folders of their own) never meet.
std::string CameraMemoryName(std::int32_t camera);         // "/tallisk-<uid>-<digest>-camera-<n>"

// ---- Starting a server ----

// The helper-instance mark that makes the program a capture server.
inline constexpr const char* kCameraServerMark = "/*2";
// The extra number the command line carries; stored, never used.
inline constexpr std::int32_t kCameraServerExtra = 10;

struct CameraServerRequest {
    std::uint64_t Window = 0;
    std::int32_t Camera = -1;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Extra = 0;
    bool operator==(const CameraServerRequest&) const = default;
};

// The program's arguments that start the server of `camera` for a client window:
// {"/*2", "<window>,<camera>,<width>,<height>,10"}.
std::vector<std::string> CameraServerArguments(std::uint64_t window, std::int32_t camera, std::int32_t width,
                                               std::int32_t height);
// The request in the text behind "/*2" (blanks around the fields and a pair of double quotes
// around them are skipped).  A text that does
// not hold exactly five decimal fields reads as window 0, camera -1, size 0 x 0.
CameraServerRequest ParseCameraServerRequest(const std::string& text);

}  // namespace tallisk
