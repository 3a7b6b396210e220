// A link dropped from a browser: an http picture is downloaded and read; other links stay links.
#include <memory>
#include <string>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "files/BoardLock.h"
#include "files/DropList.h"
#include "files/FilePaths.h"
#include "files/LinkServices.h"
#include "imaging/Image.h"
#include "imaging/ImageFiles.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/WorkFolder.h"

namespace tallisk {

namespace {

bool IsLinkPicture(const std::string& ext) {
    return ext == ".jpeg" || ext == ".jpg" || ext == ".bmp" || ext == ".dib" || ext == ".gif" ||
           ext == ".png";
}

std::string WithoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

bool LoadLinkPicture(TImg& image, const std::string& path, const std::string& named) {
    const std::string ext = PictureExtensionOf(path, named);
    if (ext == ".jpg" || ext == ".jpeg") return image.LoadJpegFile(path);
    if (ext == ".bmp" || ext == ".dib") return image.LoadBmpFile(path);
    return image.LoadPngFile(path);
}

// A board carried by a downloaded JPEG: the board, unless it forbids import or its password is
// not given (then `refused`); null when the file carries none.
std::unique_ptr<TObj> DownloadedBoard(const std::string& path, bool& refused) {
    refused = false;
    auto board = std::make_unique<TObj>(path);
    if (board->Kind == KindBare || !board->PFile) return nullptr;
    // A locked board asks for its password on this road as on every other.
    refused = ForbidsImport(*board) || !UnlockBoard(*board);
    return refused ? nullptr : std::move(board);
}

}  // namespace

std::string UrlPartName(const std::string& url) {
    const std::string path = WithoutQuery(url);
    std::size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    if (cut == std::string::npos) return "file";
    std::string name = path.substr(cut + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::unique_ptr<TObj> ImportUrl(const std::string& url) {
    if (url.rfind("https://", 0) == 0) {
        ShowInfoBox(
            "https:// からのファイルドラッグには対応していません。リンクとして追加します。\r"
            "画像として読み込む場合は一度ファイルに保存してから読み込んで下さい。");
        return nullptr;
    }
    if (url.rfind("http://", 0) != 0) return nullptr;
    const std::string ext = FileExtension(WithoutQuery(url));
    if (!IsLinkPicture(ext)) return nullptr;
    // The download goes into a folder of its own that nobody else may enter, removed with it.
    if (!platform::MakePrivateFolder(ProgramTempFolder)) return nullptr;
    const std::unique_ptr<platform::WorkFolder> folder = platform::WorkFolder::Create(ProgramTempFolder);
    if (!folder) return nullptr;
    const std::string file = folder->Path() + "/KXR" + ext;
    const std::string name = UrlPartName(url);
    if (!UrlDownload().DownloadUrlToFile(url, file)) return nullptr;

    if (ext == ".jpg" || ext == ".jpeg") {
        bool refused = false;
        if (std::unique_ptr<TObj> board = DownloadedBoard(file, refused)) return board;
        if (refused) return nullptr;
    }
    auto part = std::make_unique<TObj>(nullptr, name, KindImage, -1);
    if (ext == ".gif") {
        // A cancelled load keeps the frames read so far; a file that gave no frame is unreadable.
        if (TImageObjData::LoadAnimatedGif(*part, file) != 0) return part;
        ShowErrorBox(file + "\rの読み込みｴﾗｰが発生しました。");
        return nullptr;
    }
    BeginProgress("ﾌｧｲﾙ読み込み - " + name, true);
    TImg image(32, 32);
    if (!LoadLinkPicture(image, file, ext)) {
        ShowErrorBox(file + "\rの読み込みｴﾗｰが発生しました。");
        return nullptr;
    }
    part->SetSize(image.Width, image.Height, nullptr);
    if (auto* data = dynamic_cast<TImageObjData*>(part->KindData.get()))
        data->SetPageImage(0, &image, nullptr);
    return part;
}

}  // namespace tallisk
