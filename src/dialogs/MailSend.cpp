#include "dialogs/MailSend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "board/CutParts.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/File.h"
#include "dialogs/SettingsControls.h"
#include "files/FilePaths.h"
#include "files/LinkServices.h"
#include "files/Save.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/Launch.h"

#include <QGuiApplication>

#ifdef TALLISK_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>
#endif

namespace tallisk {

namespace {

// Bits of the settings' first flag word read here.
constexpr std::int32_t kAllPagesBit = 0;      // set: a board attachment holds every page
constexpr std::int32_t kMailtoBit = 1;        // set: a "mailto:" link instead of the mail program
constexpr std::int32_t kNoDescriptionBit = 7;  // set: the description text stays out of the body
constexpr std::int32_t kNoteProgramBit = 12;  // set: a desktop note program found takes the attachment
// The overlay's main window waits this far to the left, out of sight, while the mail program opens.
constexpr std::int32_t kParkOffset = 15000;

constexpr std::int32_t kMostMailFileNumber = 9999;

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Percent-encodes every byte that is not unreserved and not one of `keep`.
std::string PercentEncode(const std::string& text, const char* keep) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c) || (c != 0 && std::strchr(keep, c))) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

bool HasDocument(const std::string& documentPath) {
    // "*", "**" and the like stand for new boards, not for files.
    return !documentPath.empty() && documentPath[0] != '*';
}

std::tm LocalNow() {
    const std::time_t now = static_cast<std::time_t>(platform::CurrentClock().UnixMs() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The current page as a picture of the board's size, centred on the origin.
std::unique_ptr<TImg> PagePicture(TObj& board, bool opaque) {
    const std::int32_t w = board.Width, h = board.Height;
    const IntRect rect{-(w / 2), -(h / 2), -(w / 2) + w, -(h / 2) + h};
    auto picture = std::make_unique<TImg>(rect);
    if (opaque) picture->Fill(0xFF000000u | DocumentBackground(board));
    board.RenderPage(&board, *picture, board.CurPage, 1.0, 1.0);
    return picture;
}

// The board itself, with the settings record of an attachment; restored afterwards.
bool SaveBoardAttachment(TObj& board, const std::string& path) {
    TBoardSettings& settings = QzExeDM->Settings;
    const TBoardSettings kept = settings;
    settings = SettingsForAttachment(kept);
    // The container takes its picture quality from the record: the mail's JPEG level.
    const std::int32_t level = std::clamp(kept.MailQuality, 0, 10);
    settings.JpegQualityLevel = 10 - level;
    settings.UseJpegQuality = true;
    DrawingModuleServices().WriteExeConfig(nullptr);
    std::int32_t result = 0;
    if (FirstFlagBit(*QzExeDM, kAllPagesBit) || board.PageCount() <= 1) {
        result = board.SaveAsImageBoard(path);
    } else {
        std::unique_ptr<TObj> page = board.ExtractPage(board.CurPage);
        result = page ? page->SaveAsImageBoard(path) : -1;
    }
    settings = kept;
    DrawingModuleServices().WriteExeConfig(nullptr);
    return result == 0;
}

void RestoreAfterMail(TMailContext& context) {
    if (!context.Parked) return;
    context.Parked = false;
    const QString title = QGuiApplication::applicationDisplayName();
    const std::string waiting = "ﾒｰﾙﾀﾞｲｱﾛｸﾞが閉じるのを待っています。";
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(waiting));
    UpdateProgress(waiting, -1);
    // The mail program runs on its own: there is nothing to wait for here.
    QGuiApplication::setApplicationDisplayName(title);
    if (context.MoveMainBy) context.MoveMainBy(kParkOffset);
}

void ShowAttachmentFolder(TMailContext& context, const std::string& path) {
    BeginProgress("ファイルを開いています", false);
    UpdateProgress("", -50);
    const bool shown = ShowFileInFileManager(path);
    BeginProgress("", false);
    if (shown) return;
    // The box must not stay hidden with the parked window.
    RestoreAfterMail(context);
    ShowInfoBox("ファイルマネージャ " + path + "\rの起動に失敗しました。");
}

}  // namespace

std::int32_t MailJpegQuality(std::int32_t level) { return std::min(level * 5 + 50, 100); }

const char* MailFileExtension(std::int32_t type) {
    switch (type) {
        case 1:
        case 2:
            return ".jpg";
        case 3:
        case 4:
            return ".gif";
        case 5:
            return ".png";
        default:
            return ".jpeg";
    }
}

bool MailTypeIsBoard(std::int32_t type) { return type < 2 || type > 5; }

std::string MailFileStem(const std::string& documentPath, const std::string& rootName, const std::tm& when) {
    if (HasDocument(documentPath)) return BaseNameOf(documentPath);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, " %02d%02d_%02d%02d%02d", when.tm_mon + 1, when.tm_mday, when.tm_hour,
                  when.tm_min, when.tm_sec);
    return rootName + stamp;
}

std::string FreeMailFilePath(const std::string& folder, const std::string& stem, const std::string& ext) {
    const std::string base = folder + "/" + stem;
    if (!platform::FileExists(base + ext)) return base + ext;
    for (std::int32_t i = 1; i <= kMostMailFileNumber; ++i) {
        const std::string candidate = base + "_" + std::to_string(i) + ext;
        if (!platform::FileExists(candidate)) return candidate;
    }
    return {};
}

std::string MailSubject(const std::string& name, const std::tm& when) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return "[Board] " + name + " " + stamp;
}

std::string EncodeMailSubject(const std::string& text) {
    // The delimiters that RFC 6068 lets a header value keep as they are; "+" goes encoded, since
    // some programs read it as a blank.
    return PercentEncode(text, "!$'()*,;:@");
}

std::string MailtoLink(const std::string& address, const std::string& subject, const std::string& body) {
    // An address keeps its "@" and the commas between several addresses.
    return "mailto:" + PercentEncode(Trim(address), "!$'()*+,;:@") + "?subject=" + EncodeMailSubject(subject) +
           "&body=" + EncodeMailSubject(body);
}

bool DestinationIsAddress(const std::string& destination) {
    const std::string trimmed = Trim(destination);
    return trimmed.empty() || trimmed.find('@') != std::string::npos;
}

TBoardSettings SettingsForAttachment(const TBoardSettings& settings) {
    TBoardSettings out = settings;
    const TBoardSettings defaults;
    // A receiver who answers writes to the reply-to address; without one, to nobody.
    out.MailAddress = Trim(settings.MailReplyAddress).empty() ? std::string() : settings.MailReplyAddress;
    out.MailReplyAddress.clear();
    out.SaveFolder = defaults.SaveFolder;
    out.LoadFolder = defaults.LoadFolder;
    out.RecFolder = defaults.RecFolder;
    out.SettingsPath.clear();
    out.RecentFiles.clear();
    out.LinkName.clear();
    out.LinkName2.clear();
    out.NetAutoServe = out.NetAutoConnect = out.SharingConsented = false;
    out.NetPorts = defaults.NetPorts;
    out.RemotePort = defaults.RemotePort;
    out.Password.clear();
    out.UsePassword = false;
    return out;
}

std::string MakeMailFile(TMailContext& context, const std::tm& when) {
    TObj* board = context.Board;
    if (!board || !QzExeDM) return {};
    const TBoardSettings& s = QzExeDM->Settings;
    const std::int32_t type = s.MailFileType;
    if (!platform::DirectoryExists(context.MailFolder)) platform::MakeDirectories(context.MailFolder);
    const std::string path =
        FreeMailFilePath(context.MailFolder, MailFileStem(context.DocumentPath, board->Name, when),
                         MailFileExtension(type));
    if (path.empty()) {
        ShowInfoBox("ﾌｧｲﾙの保存に失敗しました。\nメール送信用ﾌｫﾙﾀﾞ内にﾌｧｲﾙが作れません。");
        return {};
    }
    BeginProgress("ﾌｧｲﾙ保存中 - " + path, false);
    UpdateProgress("", -1);
    if (DrawingToolsOn) DrawingModuleServices().FlushLayers();
    bool saved = false;
    switch (type) {
        case 2:
            saved = PagePicture(*board, true)->SaveJpegFile(path, MailJpegQuality(s.MailQuality));
            break;
        case 5:
            saved = PagePicture(*board, !s.PngTransparent)->SavePngFile(path, s.PngTransparent);
            break;
        case 3:
        case 4:
            saved = MediaExportServices().ExportGif(path, *board, type == 3, board->Width, board->Height,
                                                    s.GifTransparent, s.MovieFps, s.LoopCount);
            break;
        default:
            saved = SaveBoardAttachment(*board, path);
            break;
    }
    BeginProgress("", false);
    if (!saved) {
        if (type == 2 || type == 5) ShowErrorBox("ﾌｧｲﾙの保存に失敗しました。\r" + path);
        return {};
    }
    return path;
}

void SendByMail(TMailContext& context) {
    if (!context.Board || !QzExeDM) return;
    TObj& board = *context.Board;
    const TBoardSettings& s = QzExeDM->Settings;
    const std::string destination = Trim(s.MailAddress);
    const bool mailto = FirstFlagBit(*QzExeDM, kMailtoBit);
    const std::tm when = LocalNow();
    BeginProgress("送信先を探しています。", false);
    UpdateProgress("", -50);
    const std::string noteProgram = FindNoteProgram(FirstFlagBit(*QzExeDM, kNoteProgramBit));
    BeginProgress("", false);
    // Only a note program takes the file without showing a window of its own.
    if (noteProgram.empty() && context.LeaveFullScreen) context.LeaveFullScreen();

    const std::string path = MakeMailFile(context, when);
    if (path.empty()) return;

    if (noteProgram.empty() && !DestinationIsAddress(destination)) {
        // Only a web address is opened, and only after the user agreed: a destination is part of a
        // board's settings, which may come from anywhere.
        const bool web = destination.rfind("http://", 0) == 0 || destination.rfind("https://", 0) == 0;
        if (web) {
            std::string question =
                "メールの宛先にメールアドレス以外が設定されています。\n宛先の設定をURLやﾌｧｲﾙとして開きます。\n\n";
            for (std::size_t at = 0; at < destination.size(); at += 50) question += destination.substr(at, 50) + "\n";
            question += "\nを開いてよろしいですか？";
            if (!AskYesCancel(question)) return;
            BeginProgress("ファイルを開いています", false);
            UpdateProgress("", -50);
            const bool opened = platform::OpenWithDefaultApplication(destination) == platform::LaunchError::None;
            BeginProgress("", false);
            if (opened) return;
        }
        ShowInfoBox(destination + "\nの起動に失敗しました。\n" +
                    "ﾌｫﾙﾀﾞを開きますので、手動で添付ﾌｧｲﾙの追加を行って下さい。");
        ShowAttachmentFolder(context, path);
        return;
    }

    const std::string name =
        HasDocument(context.DocumentPath) ? BaseNameOf(context.DocumentPath) : board.Name;
    const std::string subject = MailSubject(name, when);
    std::string body = "\r\n" + platform::Utf16ToUtf8(board.GetPageText());
    if (!FirstFlagBit(*QzExeDM, kNoDescriptionBit)) body += s.MailText;

    // Over other programs the board would cover the mail program's window: it waits out of sight.
    if (context.MoveMainBy) {
        context.MoveMainBy(-kParkOffset);
        context.Parked = true;
    }
    if (!noteProgram.empty()) {
        if (FileM) FileM->QueueLaunch(noteProgram, "\"" + path + "\"");
    } else if (mailto) {
        BeginProgress("メール作成中 - " + path, true);
        UpdateProgress("Mailto:呼び出し", -1);
        const bool opened =
            platform::OpenWithDefaultApplication(MailtoLink(destination, subject, body)) == platform::LaunchError::None;
        BeginProgress("", false);
        if (!opened) ShowInfoBox("mailto:の起動に失敗しました。");
        // A link carries no attachment: the user drags the file into the new mail.
        ShowAttachmentFolder(context, path);
    } else {
        MailSender().SendMail({subject, body, path, destination});
    }
    RestoreAfterMail(context);
    BeginProgress("", false);
}

std::string FindNoteProgram(bool wanted) {
    if (!wanted) return {};
    return platform::FindProgramOnPath(NoteProgramName);
}

bool ShowFileInFileManager(const std::string& path) {
#ifdef TALLISK_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
#else
    (void)path;
    return false;
#endif
}

}  // namespace tallisk
