/*
 * Decides whether an opened board may be used, and writes and checks the saved-password file that
 * can stand in for typing. UnlockBoard goes from the cheapest answer to the dearest: no password
 * required, a matching saved file, then the prompt. Writing and checking both rely on
 * ScramblePasswordForMachine, so the two must keep producing the same text for the same computer.
 */
#include "files/BoardLock.h"

#include <algorithm>

#include "common/Password.h"
#include "container/PFile.h"
#include "files/FilePaths.h"
#include "parts/Obj.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/PrivateFile.h"
#include "platform/Machine.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

TBoardLockPrompt& BoardLockPrompt() { return platform::SlotOf<TBoardLockPrompt>().Get(); }

std::string SavedPasswordPath(const std::string& boardPath) {
    return WithoutExtension(boardPath) + "_Password.txt";
}

std::string SavedPasswordText(const std::string& stored, const std::string& computerName) {
    return platform::Utf8ToCp932(
        "このファイルはパスワード保存で作成されたテキストファイルです。\r\n"
        "コンピュータ名：" +
        computerName + "\r\nパスワードデータ：" + ScramblePasswordForMachine(stored, computerName) + "\r\n");
}

bool WriteSavedPassword(const std::string& path, const std::string& stored) {
    return platform::WritePrivateFile(path, SavedPasswordText(stored, platform::ComputerName()));
}

bool SavedPasswordOpens(const std::string& path, const std::string& stored) {
    bool ok = false;
    std::string saved = platform::ReadWholeFile(path, &ok);
    // A file that cannot be read counts as no match, which leads UnlockBoard on to the prompt.
    if (!ok) return false;
    saved.resize(std::min<std::size_t>(saved.size(), 8191));
    return saved.find(ScramblePasswordForMachine(stored)) != std::string::npos;
}

bool UnlockBoard(TObj& opened) {
    constexpr std::uint32_t OptionPasswordRequired = 1u << 24;
    if (!opened.PFile) return true;
    TPFile& file = *opened.PFile;
    if (!(file.Header.BoardOptions() & OptionPasswordRequired)) return true;
    const std::uint8_t* field = file.Header.RunPassword();
    // The search stops at the end of the field, so a password that fills it completely needs no
    // closing zero.
    const std::string stored(reinterpret_cast<const char*>(field),
                             std::find(field, field + TPFileHeader::RunPasswordSize, 0) - field);
    if (stored.empty()) return true;
    const std::string& where = file.OpenPath;
    const std::string savePath = SavedPasswordPath(where);
    if (SavedPasswordOpens(savePath, stored)) return true;
    return BoardLockPrompt().AskPassword({"ﾊﾟｽﾜｰﾄﾞ入力 - " + FileNameOf(where), stored, savePath});
}

}  // namespace tallisk
