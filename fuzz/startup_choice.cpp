// What start-up reads from its command line and from the board it opens: the new-board request,
// the helper instance's mark, the link-edit request, the shortcut a document may be, and the zoom
// words a board was saved with.  The input's first 24 bytes are the zoom fraction and the view's
// size (int32 each); up to the next zero byte comes the command line, after it the target the
// shortcut names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "mainwindow/StartupChoice.h"

namespace {

std::int32_t Word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && at + i < size; ++i) v |= std::uint32_t{data[at + i]} << (8 * i);
    return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    const std::array<std::int32_t, 4> fraction{Word(data, size, 0), Word(data, size, 4), Word(data, size, 8),
                                               Word(data, size, 12)};
    // The view's size comes from the screen, not from outside: any size a window can have.
    const std::int32_t viewWidth = Word(data, size, 16) & 0x7FFF, viewHeight = Word(data, size, 20) & 0x7FFF;
    if (const std::optional<IntRect> zoom = StoredZoomRect(fraction, viewWidth, viewHeight);
        zoom && (viewWidth <= 0 || viewHeight <= 0))
        __builtin_trap();

    const std::size_t head = size < 24 ? size : 24;
    const std::string_view rest(reinterpret_cast<const char*>(data) + head, size - head);
    const std::size_t zero = rest.find('\0');
    const std::string line(rest.substr(0, zero));
    const std::string shortcut = zero == std::string_view::npos ? std::string() : std::string(rest.substr(zero + 1));

    const TNewBoardRequest request = ParseNewBoardRequest(line);
    if ((request.Width > 0) != (request.Height > 0)) __builtin_trap();
    const std::int32_t kind = HelperInstanceKind(line);
    if (kind < -1 || kind > 9) __builtin_trap();
    const std::string text = HelperInstanceText(line);
    if (text.size() > line.size()) __builtin_trap();
    ParseLinkEditRequest(line);
    IsNewBoardToken(line);
    IsEditingProgram(line);
    for (const bool asSettings : {false, true}) {
        TStartPaths paths;
        (asSettings ? paths.Settings : paths.Document) = line;
        ResolveStartPaths(paths, [&](const std::string&) -> std::optional<std::string> {
            if (zero == std::string_view::npos) return std::nullopt;
            return shortcut;
        });
    }
    return 0;
}
