// What reaches a camera server or client from other processes, as any bytes: the first byte
// chooses the road: 0 a datagram on the camera sockets, 1 the fields of a server's command line,
// 2 a shared frame block (header and pixels as another process left them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/CameraProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* bytes = data + 1;
    const std::size_t left = size - 1;
    switch (data[0] % 3) {
        case 0:
            if (const auto message = tallisk::DecodeCameraMessage(bytes, left)) {
                // A message read back is the message written.
                const std::string again = tallisk::EncodeCameraMessage(*message);
                const auto twice =
                    tallisk::DecodeCameraMessage(reinterpret_cast<const std::uint8_t*>(again.data()), again.size());
                if (!twice || !(*twice == *message)) std::abort();
            }
            break;
        case 1: {
            const auto request = tallisk::ParseCameraServerRequest(std::string(reinterpret_cast<const char*>(bytes), left));
            if (request.Camera > tallisk::kMostCameraIndex) std::abort();
            break;
        }
        default: {
            // The block must be aligned as a mapping is.
            std::string block(reinterpret_cast<const char*>(bytes), left);
            block.resize((left + 3) / 4 * 4 + 4, '\0');
            tallisk::CameraFrame frame;
            if (tallisk::ReadCameraFrame(reinterpret_cast<const std::uint8_t*>(block.data()), left, frame, 2)) {
                if (!tallisk::CameraFrameFits(frame.Width, frame.Height, left)) std::abort();
                if (frame.Pixels.size() != std::size_t(frame.Width) * frame.Height * 3) std::abort();
            }
            break;
        }
    }
    return 0;
}
