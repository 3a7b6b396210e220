#include "files/BoardLock.h"

#include <algorithm>

#include "common/Password.h"
#include "container/PFile.h"
#include "files/FilePaths.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

TBoardLockPrompt& BoardLockPrompt() { return platform::SlotOf<TBoardLockPrompt>().Get(); }

bool UnlockBoard(TObj& opened) {
    constexpr std::uint32_t OptionPasswordRequired = 1u << 24;
    if (!opened.PFile) return true;
    TPFile& file = *opened.PFile;
    if (!(file.Header.BoardOptions() & OptionPasswordRequired)) return true;
    const std::uint8_t* field = file.Header.RunPassword();
    const std::string stored(reinterpret_cast<const char*>(field),
                             std::find(field, field + TPFileHeader::RunPasswordSize, 0) - field);
    if (stored.empty()) return true;
    const std::string& where = file.OpenPath;
    bool ok = false;
    std::string saved = platform::ReadWholeFile(WithoutExtension(where) + "_Password.txt", &ok);
    if (ok) {
        saved.resize(std::min<std::size_t>(saved.size(), 8191));
        // The side file holds the stored password bound to this computer, left by an earlier unlock.
        if (saved.find(ScramblePasswordForMachine(stored)) != std::string::npos) return true;
    }
    std::string password;
    if (!BoardLockPrompt().AskPassword("ﾊﾟｽﾜｰﾄﾞ入力 - " + FileNameOf(where), password)) return false;
    return CheckBoardPassword(password, stored);
}

}  // namespace tallisk
