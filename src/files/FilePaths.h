#pragma once
// The pieces of a file path ("/" separated) that the file handling names files by.
#include <string>

#include "common/TextHelpers.h"

namespace tallisk {

// The extension with its dot, in lower case; empty when the file name has none.
inline std::string FileExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return LowerAscii(path.substr(dot));
}

inline std::string WithoutExtension(const std::string& path) {
    return path.substr(0, path.size() - FileExtension(path).size());
}

inline std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name without folder and extension.
inline std::string BaseNameOf(const std::string& path) { return WithoutExtension(FileNameOf(path)); }

// The folder of the file; "." for a bare file name.
inline std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a board's new files and print jobs are offered under: the board's own name, unless it
// is the name every part without one gets; then the name of the board's file, or, for a board
// without a file, "新規作成" as the window's title calls it.
inline std::string DocumentNameOf(const std::string& boardName, const std::string& documentPath) {
    if (!boardName.empty() && boardName != MakeValidPartName("", false)) return boardName;
    const std::string file = Trim(BaseNameOf(documentPath));
    return file.empty() ? "新規作成" : file;
}

}  // namespace tallisk
