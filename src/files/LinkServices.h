#pragma once
// What the file roads and the dialogs ask of the links to the outside: downloads of dropped links
// and mail through the desktop's mail program.  Owner: network and links.
#include <string>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TUrlDownloadNone;
class TUrlDownload {
public:
    using None = TUrlDownloadNone;
    virtual ~TUrlDownload() = default;
    // Downloads an http or https URL into the file while the user waits under the progress
    // dialog (cancellable).  True when the whole reply was written; on failure or cancel no file
    // is left behind and an older file of that name stays as it was.
    virtual bool DownloadUrlToFile(const std::string& url, const std::string& path) = 0;
};
class TUrlDownloadNone : public TUrlDownload {
public:
    bool DownloadUrlToFile(const std::string&, const std::string&) override { return false; }
};
inline TUrlDownload& UrlDownload() { return platform::SlotOf<TUrlDownload>().Get(); }

// One mail for the desktop's mail program: its compose window opens with everything filled in.
struct TMailRequest {
    std::string Subject;
    std::string Body;
    std::string Attachment;  // a file path, or empty
    std::string Address;     // the recipient, or empty
};

class TMailSenderNone;
class TMailSender {
public:
    using None = TMailSenderNone;
    virtual ~TMailSender() = default;
    // Hands the mail over off the main thread and returns at once; a mail program that could not
    // be started is reported to the user later, in an error box.
    virtual void SendMail(const TMailRequest& mail) = 0;
};
class TMailSenderNone : public TMailSender {
public:
    void SendMail(const TMailRequest&) override {}
};
inline TMailSender& MailSender() { return platform::SlotOf<TMailSender>().Get(); }

}  // namespace tallisk
