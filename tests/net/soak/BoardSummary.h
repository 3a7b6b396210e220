#pragma once
// What the soak compares of two boards: every part's place in the tree and its geometry, pages
// and texts, and every stream of the container byte for byte, the part tree among them.
#include <cstdint>
#include <string>
#include <string_view>

#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"

namespace tallisk::test {

inline std::uint64_t Fnv(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

inline std::string BoardSummary(TObj& board) {
    std::string out;
    const auto walk = [&](auto& self, const TObj& part, const std::string& path) -> void {
        out += path + " " + std::to_string(part.Kind) + " " + std::to_string(part.X) + " " +
               std::to_string(part.Y) + " " + std::to_string(part.Width) + "x" + std::to_string(part.Height) +
               " page " + std::to_string(part.PagePos) + "/" + std::to_string(part.PageCount()) + " to " +
               std::to_string(part.TargetPage()) +
               " children " + std::to_string(part.Children.size()) + " [" + part.Text + "|" + part.Memo +
               "]\n";
        for (const auto& child : part.Children) self(self, *child, path + "/" + child->Name);
    };
    walk(walk, board, board.Name);
    if (!board.PFile) return out;
    for (const std::string& name : board.PFile->FileNames()) {
        TVFile file(board.PFile.get(), name);
        std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
        file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // The part tree's bytes by their hash: the walk above shows where two trees differ.
        out += "stream " + name + " " + std::to_string(bytes.size()) + "\n" +
               (name == "/" ? std::to_string(Fnv(bytes)) : bytes) + "\n";
    }
    return out;
}

// The board as saved, read back: what another machine opening the saved file has.
inline std::string SavedBoard(TObj& board) {
    TMemoryStream stream;
    board.SaveToStream(stream, 100);
    return std::string(stream.View());
}

inline std::string SummaryOfSaved(const std::string& bytes) {
    const TMemoryStream stream(bytes);
    TObj board(stream);
    return BoardSummary(board);
}

}  // namespace tallisk::test
