// The web module: transfers through libcurl.
#include <curl/curl.h>

#include <mutex>

#include "net/WebTransfer.h"

namespace tallisk {
namespace {

constexpr long kConnectTimeoutMs = 10000;
constexpr long kMaxRedirects = 5;

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle with its header list, released together.
class TCurlEasy {
public:
    TCurlEasy() : handle_(curl_easy_init()) {}
    ~TCurlEasy() {
        if (headers_) curl_slist_free_all(headers_);
        if (handle_) curl_easy_cleanup(handle_);
    }
    TCurlEasy(const TCurlEasy&) = delete;
    TCurlEasy& operator=(const TCurlEasy&) = delete;

    CURL* Get() const { return handle_; }
    void AddHeader(const char* line) { headers_ = curl_slist_append(headers_, line); }
    curl_slist* Headers() const { return headers_; }

private:
    CURL* handle_;
    curl_slist* headers_ = nullptr;
};

struct TTransfer {
    const TWebTransfer* Options;
    std::int64_t Received = 0;
    bool Refused = false;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<TTransfer*>(user);
    const std::size_t n = size * count;
    transfer.Received += static_cast<std::int64_t>(n);
    // A reply larger than allowed is given up as soon as it passes the cap, whatever it announced.
    const TWebTransfer& options = *transfer.Options;
    if (transfer.Received > options.MaxBytes ||
        (options.Sink && *options.Sink && !(*options.Sink)(std::string_view(data, n)))) {
        transfer.Refused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

int Progressed(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<TTransfer*>(user);
    const TWebTransfer& options = *transfer.Options;
    if (options.Cancel && options.Cancel->load(std::memory_order_acquire)) return 1;
    if (options.Progress && *options.Progress) (*options.Progress)(done, total);
    return 0;
}

bool CurlHttpGet(const std::string& url, const TWebTransfer& options) {
    InitialiseCurlOnce();
    TCurlEasy easy;
    CURL* curl = easy.Get();
    if (!curl) return false;
    TTransfer transfer{&options};
    easy.AddHeader("Accept: text/html, */*");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only the web: a board must not reach files, mail or other protocols through a fetch, neither
    // directly nor by a redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.TimeoutMs));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.MaxBytes));
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Cookies live for the transfer only: nothing is read from or written to disk.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Tallisk)");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.Headers());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progressed);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl);
    return code == CURLE_OK && !transfer.Refused;
}

}  // namespace
}  // namespace tallisk

extern "C" __attribute__((visibility("default"))) tallisk::TWebGet TalliskWebGet() {
    return &tallisk::CurlHttpGet;
}
