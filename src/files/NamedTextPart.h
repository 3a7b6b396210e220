#pragma once
// The main window's command 82: the compiler met a name among a part's children that does not
// exist, and the user gets a text part of that name.
#include <string>

namespace tallisk {

class TObj;

// Makes a text part `name` under `parent` on its current page, showing its name in the style of
// the page's latest text.  Null (nothing made) unless the board holds the parent, the name is a
// valid part name and no descendant of that path exists.
TObj* CreateNamedTextPart(TObj& board, TObj& parent, const std::string& name);

}  // namespace tallisk
