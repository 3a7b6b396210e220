#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tallisk {

class TObj;
class TVFile;

// The name of one of a part's files in its board's container: the part's path, "!" and the suffix.
std::string KindFileName(const TObj& part, std::string_view suffix);

// Writes a small record of a part (pen, fill, figure, text) so that an unchanged record costs the
// board's container nothing: the record goes into a scratch file first and is copied over the
// part's file only when the bytes differ.  False when the part has no container to write into.
bool WriteRecordThroughScratch(TObj& part, std::string_view suffix, const std::function<void(TVFile&)>& write);

}  // namespace tallisk
