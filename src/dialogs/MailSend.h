#pragma once
// Sending the open board by mail: the board, or a picture of its current page, is written into the
// mail folder and handed to the desktop's mail program (xdg-email through the mail thread), to a
// "mailto:" link, or, when the destination is a web address, opened in the browser.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "board/BoardSettings.h"

namespace tallisk {

class TObj;

inline constexpr const char* MailFolderName = "メール送信用";
inline constexpr const char* MailLaunchFailedText = "メールソフトを起動できませんでした。";

// The picture quality of a JPEG attachment for the settings' JPEG level (0..10).
std::int32_t MailJpegQuality(std::int32_t level);
// The extension (with its dot) of an attachment of that mail file type; unknown types as 0.
const char* MailFileExtension(std::int32_t type);
// True for the types whose attachment is the board itself rather than a picture.
bool MailTypeIsBoard(std::int32_t type);
// The attachment's name without folder and extension: the document's, or for a board without a
// document its root name, a blank and the month, day, hour, minute and second.
std::string MailFileStem(const std::string& documentPath, const std::string& rootName, const std::tm& when);
// The first free name of "<stem><ext>", "<stem>_1<ext>" .. "<stem>_9999<ext>" in the folder; empty
// when all are taken.
std::string FreeMailFilePath(const std::string& folder, const std::string& stem, const std::string& ext);
// "[Board] <name> YYYY/MM/DD hh:mm:ss".
std::string MailSubject(const std::string& name, const std::tm& when);
// A header value of a "mailto:" link (RFC 6068): UTF-8 bytes other than the unreserved characters
// and the few delimiters a value may hold are percent-encoded.
std::string EncodeMailSubject(const std::string& text);
// "mailto:<address>?subject=<subject>&body=<body>", every part encoded.
std::string MailtoLink(const std::string& address, const std::string& subject, const std::string& body);
// An empty destination or one holding "@" is a mail address; anything else a web address or file.
bool DestinationIsAddress(const std::string& destination);
// The settings a board attachment carries: no addresses (the reply-to becomes the destination, as
// the receiver answers to it), no folders, no sharing data and no password.
TBoardSettings SettingsForAttachment(const TBoardSettings& settings);

// What the mail needs of the main window.
struct TMailContext {
    TObj* Board = nullptr;
    // The open board's file; empty for a board never saved.
    std::string DocumentPath;
    // The folder the attachments go into.
    std::string MailFolder;
    // Brings a full-screen window back to its normal layout, so that the mail program shows.
    std::function<void()> LeaveFullScreen;
    // Moves the main window sideways; set only over other programs (the overlay), where the main
    // window is parked out of sight while the mail program opens.
    std::function<void(std::int32_t dx)> MoveMainBy;
    bool Parked = false;
};

// The desktop note program that takes the attachment instead of a mail, when the settings ask
// for one: its path, or empty when not wanted or not installed.
inline constexpr const char* NoteProgramName = "evernote";
std::string FindNoteProgram(bool wanted);

// Writes the attachment of the mail file type set in the settings; its path, or empty after a
// failure that was shown to the user.
std::string MakeMailFile(TMailContext& context, const std::tm& when);
// The whole road of the mail button.
void SendByMail(TMailContext& context);
// Shows the file selected in the desktop's file manager; false when no file manager answered.
bool ShowFileInFileManager(const std::string& path);

}  // namespace tallisk
