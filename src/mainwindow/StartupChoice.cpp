#include "mainwindow/StartupChoice.h"

#include <cstdlib>

#include "common/Password.h"

namespace tallisk {

namespace {

constexpr std::int32_t kDefaultWidth = 800;
constexpr std::int32_t kDefaultHeight = 600;
constexpr std::int32_t kLargestSide = 2048;
constexpr std::int32_t kLastDivisor = 99;

// Reads a decimal number at `at` (after blanks); `at` moves past it.  0 when there is none.
std::int32_t ReadNumber(const std::string& text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::int64_t value = 0;
    bool any = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (value < 1000000) value = value * 10 + (text[at] - '0');
        any = true;
        ++at;
    }
    return any ? static_cast<std::int32_t>(value) : 0;
}

}  // namespace

void NewBoardSizeFor(std::int32_t monitorWidth, std::int32_t monitorHeight, std::int32_t& width,
                     std::int32_t& height) {
    width = kDefaultWidth;
    height = kDefaultHeight;
    if (monitorWidth <= 0 || monitorHeight <= 0) return;
    width = monitorWidth;
    height = monitorHeight;
    for (std::int32_t i = 2; i <= kLastDivisor && (width > kLargestSide || height > kLargestSide); ++i) {
        width = monitorWidth / i;
        height = monitorHeight / i;
    }
}

TNewBoardRequest ParseNewBoardRequest(const std::string& commandLine) {
    TNewBoardRequest request;
    const std::string token = "***** ";
    const std::size_t found = commandLine.find(token);
    if (found == std::string::npos) return request;
    std::size_t at = found + token.size();
    const std::int32_t width = ReadNumber(commandLine, at);
    const std::int32_t height = ReadNumber(commandLine, at);
    if (at < commandLine.size() && commandLine[at] == ' ') ++at;
    if (at < commandLine.size()) request.Title = commandLine.substr(at);
    if (width > 0 && height > 0) {
        request.Width = width;
        request.Height = height;
    }
    return request;
}

bool BoardPasswordAccepted(const std::string& stored,
                           const std::function<std::optional<std::string>()>& ask) {
    if (stored.empty()) return true;
    for (;;) {
        const std::optional<std::string> typed = ask();
        if (!typed) return false;
        if (CheckBoardPassword(*typed, stored)) return true;
    }
}

}  // namespace tallisk
