// Web fetches against servers of the test's own: a script's page into a part's data lines, the
// limits every transfer runs under, the character sets of Japanese pages, and downloads that never
// leave a partial file behind.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LocalHttpServer.h"
#include "kinds/Kinds.h"
#include "net/ConnectToNet.h"
#include "parts/Obj.h"
#include "platform/headless/Headless.h"
#include "tables/TableObjData.h"

// Exercises the web code at three depths: the pure text functions, whole transfers through HttpGet
// and HttpDownloadToFile, and script fetches through TConnectToNetF. The transfers run against
// servers started inside the test, so the outcome of each route is known. A script fetch has two
// steps that the tests take one at a time: a worker produces a result, then a timer tick puts it
// into the part. A test must therefore wait for the result before it advances the timers.
extern char** environ;

namespace tallisk::test {
namespace {

// A file that cannot be opened reads as empty text, so an empty result does not tell a missing
// file from an empty one; Exists does that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tallisk-links-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// --- the reply's text ---

TEST(HttpReplyTextTest, TheCharsetComesFromTheDeclarationBeforeTheEndOfTheHead) {
    // With two declarations in the head, the expected charset is that of the earlier one; with no
    // usable declaration it is UTF-8. In the first case the UTF-8 named after the end of the head
    // must not count.
    struct Case {
        std::string body;
        THttpCharset expected;
    } cases[] = {
        {"<head>charset=Shift_JIS</head><p>charset=UTF-8</p>", THttpCharset::ShiftJis},
        {"<head>charset=UTF-8 charset=Shift_JIS</head>", THttpCharset::Utf8},
        {"<head>charset=EUC-JP</head>", THttpCharset::EucJp},
        {"<head>charset=Shift_JIS charset=EUC-JP</head>", THttpCharset::ShiftJis},
        // Without an end of the head the declarations count anywhere.
        {"<p>text</p> charset=EUC-JP", THttpCharset::EucJp},
        {"<head></head> charset=Shift_JIS", THttpCharset::Utf8},
        // The names are matched exactly as written.
        {"<head>charset=shift_jis</head>", THttpCharset::Utf8},
        {"", THttpCharset::Utf8},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideHttpCharset(c.body), c.expected) << c.body;
}

// Bytes are written as hex escapes, and such an escape swallows every hex digit that follows it.
// That is why "a\xff" and "b" are separate literals: joined, the b would become part of the
// escape.
TEST(HttpReplyTextTest, PagesAreDecodedToUtf8AndCutIntoLines) {
    // "あい" in CP932, EUC-JP and UTF-8; CP932's wave dash maps to U+FF5E.
    EXPECT_EQ(DecodeHttpReply("charset=Shift_JIS\n\x82\xa0\x82\xa2\x81\x60"), "charset=Shift_JIS\nあい～");
    EXPECT_EQ(DecodeHttpReply("charset=EUC-JP\n\xa4\xa2\xa4\xa4"), "charset=EUC-JP\nあい");
    // No declaration here, so the bytes are taken as UTF-8 and come through unchanged.
    EXPECT_EQ(DecodeHttpReply("あい"), "あい");
    // Broken bytes never pass into the program's text; a zero byte ends the page.
    EXPECT_EQ(DecodeHttpReply("a\xff"
                              "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A lead byte whose second byte is missing at the end of the page becomes one replacement
    // character, and is not dropped.
    EXPECT_EQ(DecodeHttpReply("charset=EUC-JP\n\xa4"), "charset=EUC-JP\n\xEF\xBF\xBD");
    // The explicit length of 5 is needed to get the zero byte into the string; built from the bare
    // literal, it would already end after "ab".
    EXPECT_EQ(DecodeHttpReply(std::string("ab\0cd", 5)), "ab");

    // CR LF, a lone LF and a lone CR each end one line, and an ending at the very end opens no
    // further line. So "a\r\r\nb" gives "a", then an empty line ended by the CR LF pair, then "b",
    // while "\n\r" is two endings and gives two empty lines.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r", {""}},
        {"\n\r", {"", ""}},
        {"a\r\r\nb\n\nc", {"a", "", "b", "", "c"}},
        {"a\rb\rc\nd\r", {"a", "b", "c", "d"}},
        {"\r\r", {"", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitReplyLines(c.text), c.lines) << c.text;
}

TEST(HttpReplyTextTest, UrlsKeepTheirPunctuationAndEscapeTheRest) {
    // The space becomes %20, but the % of an escape already present stays: %41 must not turn into
    // %2541.
    EXPECT_EQ(EncodeHttpUrl("http://h/a b?q=1&r=%41#x"), "http://h/a%20b?q=1&r=%41#x");
    // Other characters are escaped byte by byte from their UTF-8 form, so this one character
    // becomes three escapes.
    EXPECT_EQ(EncodeHttpUrl("http://h/あ"), "http://h/%E3%81%82");
    // CR and LF are escaped too, so a line break in a script's address cannot end the request line
    // early.
    EXPECT_EQ(EncodeHttpUrl("http://h/\"<>\r\n"), "http://h/%22%3C%3E%0D%0A");
}

// --- one transfer ---

// A TLS server with a certificate nobody vouches for.
class SelfSignedServer {
public:
    // Makes a key and certificate in the folder, starts openssl's own server with them and learns
    // its port from what it prints. Any step that fails leaves the port at 0, which the caller has
    // to check before use.
    explicit SelfSignedServer(const std::string& folder) {
        const std::string make =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-subj /CN=127.0.0.1 -days 2 -keyout '" +
            folder + "/k.pem' -out '" + folder + "/c.pem' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output goes into the pipe, which is where the constructor reads the
        // port line from.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string cert = folder + "/c.pem", key = folder + "/k.pem";
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the real
        // number is known only from the server's output.
        std::vector<std::string> words{"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
                                       cert,      "-key",     key,       "-www"};
        // The pointers refer into the strings of words, so words must stay alive and unchanged
        // until the spawn call returns. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // After a failed spawn the value of pid_ is unspecified, so it is set back to -1 to keep
        // the destructor from signalling some other process.
        if (rc != 0) {
            pid_ = -1;
            ::close(out[0]);
            return;
        }
        // The server names its port on the line "ACCEPT 127.0.0.1:<port>" once it listens.
        FILE* lines = ::fdopen(out[0], "r");
        char line[256];
        // The parent has closed its own writing end, so if the server exits early the read meets
        // end of file and the loop ends with the port still 0.
        while (std::fgets(line, sizeof line, lines)) {
            const std::string text = line;
            if (text.rfind("ACCEPT ", 0) == 0) {
                port_ = std::atoi(text.substr(text.rfind(':') + 1).c_str());
                break;
            }
        }
        // This closes out[0] as well, since fdopen made the stream the owner of the descriptor.
        std::fclose(lines);
    }
    // The check matters because kill with -1 would signal every process the user may signal.
    // Waiting afterwards reaps the child, so no zombie stays behind.
    ~SelfSignedServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Collects the body piece by piece. A failed transfer gives nullopt even if some pieces had
// arrived, which keeps it apart from a successful but empty page.
std::optional<std::string> Fetch(const std::string& url, THttpFetchLimits limits = {}) {
    std::string body;
    THttpGetOptions options;
    options.Limits = limits;
    options.Sink = [&body](std::string_view piece) {
        body.append(piece);
        return true;
    };
    if (!HttpGet(url, options)) return std::nullopt;
    return body;
}

TEST(HttpGetTest, OnlyTheWebIsReachedAndRedirectsStayOnIt) {
    LocalHttpServer server;
    server.Route("/page", {200, "", "hello"});
    server.Route("/moved", {302, "Location: /page\r\n", ""});
    server.Route("/to-file", {302, "Location: file:///etc/passwd\r\n", ""});
    server.Route("/to-ftp", {302, "Location: ftp://127.0.0.1/x\r\n", ""});
    server.Route("/loop", {302, "Location: /loop\r\n", ""});
    EXPECT_EQ(Fetch(server.Url("/page")), "hello");
    EXPECT_EQ(Fetch(server.Url("/moved")), "hello");
    // All four begin as ordinary http requests. The first two are led to another scheme, /loop
    // redirects to itself without end, and /missing has no route.
    for (const char* path : {"/to-file", "/to-ftp", "/loop", "/missing"})
        EXPECT_EQ(Fetch(server.Url(path)), std::nullopt) << path;
    // The same schemes asked for directly, without a redirect in between.
    EXPECT_EQ(Fetch("file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(Fetch("ftp://127.0.0.1/"), std::nullopt);
}

TEST(HttpGetTest, TransfersEndWithinTheirLimits) {
    LocalHttpServer server;
    server.Route("/silent", {200, "", "", 0, true});
    server.Route("/large", {200, "", "", 9 << 20});
    server.Route("/announced", {200, "Content-Length: 99999999\r\n", "short"});
    THttpFetchLimits quick;
    // Shortened so that the server that never answers costs the test 300 ms and not the full
    // default limit.
    quick.TimeoutMs = 300;
    EXPECT_EQ(Fetch(server.Url("/silent"), quick), std::nullopt);
    // 9 MB against the 8 MB a script may take: given up, whatever the server announced.
    EXPECT_EQ(Fetch(server.Url("/large")), std::nullopt);

    // Declared before the server and so destroyed after it: the openssl process is stopped before
    // its key and certificate are deleted.
    TempFolder folder;
    SelfSignedServer tls(folder.path);
    // A machine where openssl is missing or cannot serve skips the certificate check and does not
    // fail it.
    if (tls.Port() == 0) GTEST_SKIP() << "openssl could not start a TLS server";
    EXPECT_EQ(Fetch("https://127.0.0.1:" + std::to_string(tls.Port()) + "/"), std::nullopt)
        << "a certificate nobody vouches for was accepted";
}

// --- the script fetches ---

class ScriptFetchTest : public ::testing::Test {
protected:
    ScriptFetchTest() {
        RegisterTableKind();
        board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        text = new TObj(board.get(), "text", KindControl, 0);
        // The lambda reads the member at each call, so a test that replaces board has the new one
        // taken as the open board without setting this again.
        http.OpenBoard = [this] { return board.get(); };
    }
    // Waits for the worker's result and applies it as the timer would.
    void Apply() {
        // A failed ASSERT leaves only this helper; the calling test runs on and its own checks
        // then fail as well.
        ASSERT_TRUE(http.WaitForResult(20000)) << "no result arrived";
        ui.timers.Advance(TConnectToNetFInterval);
    }
    static constexpr int TConnectToNetFInterval = 100;

    // Order matters: http is declared last and so destroyed first, while the timers, the server
    // and the board it works with still exist.
    platform::HeadlessUi ui;
    LocalHttpServer server;
    std::unique_ptr<TObj> board;
    TObj* text;
    TConnectToNetF http;
};

TEST_F(ScriptFetchTest, APageArrivesAsLinesAndASecondFetchForThePendingPartIsIgnored) {
    // The two bytes of the second line are one character in the declared charset, and the final
    // line break adds no fourth line.
    server.Route("/one", {200, "", "<head>charset=Shift_JIS</head>\r\n\x82\xa0\r\nline 2\r\n"});
    server.Route("/two", {200, "", "second"});
    text->DataList = {"old"};
    http.ScriptHttpGet(*text, server.Url("/one"), {});
    // Emptied at once, while the page is on the way.
    EXPECT_EQ(text->DataList, std::vector<std::string>{""});
    http.ScriptHttpGet(*text, server.Url("/two"), {});
    Apply();
    EXPECT_EQ(text->DataList, (std::vector<std::string>{"<head>charset=Shift_JIS</head>", "あ", "line 2"}));
    // Waits a short while for a result that must not come; the request count below confirms that
    // the second address was never asked for.
    EXPECT_FALSE(http.WaitForResult(200)) << "the second fetch for the pending part ran";
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(ScriptFetchTest, FailuresAndOtherSchemesShowTheErrorLine) {
    server.Route("/to-file", {302, "Location: file:///etc/passwd\r\n", ""});
    for (const std::string& url : {std::string("ftp://127.0.0.1/x"), std::string("file:///etc/passwd"),
                                   server.Url("/to-file"), server.Url("/missing")}) {
        // The part is emptied when a fetch starts, so the error line seen in each round comes from
        // that round. Refused schemes also report through a result, or Apply would fail.
        http.ScriptHttpGet(*text, url, {});
        Apply();
        EXPECT_EQ(text->DataList, std::vector<std::string>{"HTTPGet Error."}) << url;
    }
}

TEST_F(ScriptFetchTest, ABoardFromAnotherMachineFetchesOnlyWhatTheUserAllowedPerSite) {
    server.Route("/page", {200, "", "page"});
    bool fromPeer = true;
    http.BoardFromPeer = [&] { return fromPeer; };
    // "No" (the default): nothing is fetched, the part shows the failure, and the site is not
    // asked about again on this board.
    http.ScriptHttpGet(*text, server.Url("/page"), {});
    // The question is put during the call itself, so the box can be checked without waiting for a
    // worker.
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Shown()[0].defaultResult, platform::mrNo);
    EXPECT_NE(ui.boxes.Shown()[0].text.find(server.Url("/page")), std::string::npos);
    EXPECT_EQ(text->DataList, std::vector<std::string>{"HTTPGet Error."});
    // A different page on the same host and port: the earlier refusal covers the site, not just
    // the one address, so no second box appears.
    http.ScriptHttpGet(*text, server.Url("/other"), {});
    EXPECT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_FALSE(http.WaitForResult(200));
    EXPECT_EQ(server.Requests(), 0);
    // Another board asks again; "Yes" fetches.
    board = std::make_unique<TObj>(nullptr, "board2", KindControl, 0);
    // The old board took its parts with it, so text has to point at a part of the new one.
    text = new TObj(board.get(), "text", KindControl, 0);
    ui.boxes.Answer(platform::mrYes);
    http.ScriptHttpGet(*text, server.Url("/page"), {});
    Apply();
    EXPECT_EQ(ui.boxes.Shown().size(), 2u);
    EXPECT_EQ(text->DataList, std::vector<std::string>{"page"});
    // A board of this machine's own fetches unasked.
    fromPeer = false;
    board = std::make_unique<TObj>(nullptr, "board3", KindControl, 0);
    text = new TObj(board.get(), "text", KindControl, 0);
    http.ScriptHttpGet(*text, server.Url("/page"), {});
    Apply();
    EXPECT_EQ(ui.boxes.Shown().size(), 2u);
    // One request for the "Yes" and one for the machine's own board; the refused fetches sent
    // none.
    EXPECT_EQ(server.Requests(), 2);
}

TEST_F(ScriptFetchTest, APartDeletedBeforeItsPageArrivesIsNotTouched) {
    server.Route("/page", {200, "", "page"});
    TObj* other = new TObj(board.get(), "other", KindControl, 0);
    other->DataList = {"kept"};
    http.ScriptHttpGet(*text, server.Url("/page"), {});
    board->DetachChild(text);  // gone from the board, freed with its unique_ptr
    ASSERT_TRUE(http.WaitForResult(20000));
    ui.timers.Advance(TConnectToNetFInterval);
    EXPECT_EQ(other->DataList, std::vector<std::string>{"kept"});
    // The slot is free again for the next fetch.
    http.ScriptHttpGet(*other, server.Url("/page"), {});
    Apply();
    EXPECT_EQ(other->DataList, std::vector<std::string>{"page"});
}

TEST_F(ScriptFetchTest, ATablePartGetsThePageInItsCells) {
    server.Route("/rows", {200, "", "a\nb\nc"});
    TObj* table = new TObj(board.get(), "table", KindTable, 0);
    table->CreateKindData();
    TTableObjData* data = TableData(*table);
    ASSERT_NE(data, nullptr);
    // Three cells for the three lines of the page.
    data->SetSize(1, 3, false);
    http.ScriptHttpGet(*table, server.Url("/rows"), {});
    Apply();
    EXPECT_EQ(data->Cells, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ScriptFetchTest, StoppingEndsATransferInProgress) {
    server.Route("/silent", {200, "", "", 0, true});
    http.ScriptHttpGet(*text, server.Url("/silent"), {});
    // Returns within the transfer's own checks (about a second), not after the 30 s limit.
    http.StopScriptHttp();
    EXPECT_FALSE(http.WaitForResult(0));
    // The part keeps the empty line from the start of the fetch; a stopped transfer does not write
    // the error line.
    EXPECT_EQ(text->DataList, std::vector<std::string>{""});
}

// --- downloads ---

TEST(HttpDownloadTest, OnlyACompleteDownloadReplacesTheFile) {
    LocalHttpServer server;
    server.Route("/picture.png", {200, "", "PNG bytes"});
    // One byte more than 64 MB, the smallest size over that mark.
    server.Route("/large", {200, "", "", (64 << 20) + 1});
    TempFolder folder;
    const std::string path = folder.path + "/picture.png";
    ASSERT_TRUE(HttpDownloadToFile(server.Url("/picture.png"), path, nullptr));
    EXPECT_EQ(ReadFile(path), "PNG bytes");

    std::atomic<bool> cancelled{true};
    // Each failing download runs twice: onto the existing file, which must keep its old bytes, and
    // to a new name, which must not appear. The null pointers are cast because all pairs in the
    // list need one type.
    for (const auto& [url, cancel] :
         {std::pair{server.Url("/missing"), (std::atomic<bool>*)nullptr},
          std::pair{server.Url("/large"), (std::atomic<bool>*)nullptr},
          std::pair{server.Url("/picture.png"), &cancelled},
          std::pair{std::string("file:///etc/hostname"), (std::atomic<bool>*)nullptr}}) {
        EXPECT_FALSE(HttpDownloadToFile(url, path, cancel)) << url;
        EXPECT_EQ(ReadFile(path), "PNG bytes") << url;
        EXPECT_FALSE(HttpDownloadToFile(url, folder.path + "/new.png", cancel)) << url;
        EXPECT_FALSE(Exists(folder.path + "/new.png")) << url;
    }
    // Nothing but the one file is left in the folder.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder.path + "' | wc -l) -eq 1").c_str()), 0);
}

TEST(HttpDownloadTest, TheDownloadServiceWaitsForTheTransferOffTheMainThread) {
    platform::HeadlessUi ui;
    LocalHttpServer server;
    // The route has the escaped path while the request below has a plain space, so the download
    // succeeds only if the service encodes the address.
    server.Route("/a%20b.gif", {200, "", "GIF89a"});
    TempFolder folder;
    THttpDownloads downloads;
    EXPECT_TRUE(downloads.DownloadUrlToFile(server.Url("/a b.gif"), folder.path + "/a.gif"));
    EXPECT_EQ(ReadFile(folder.path + "/a.gif"), "GIF89a");
    EXPECT_FALSE(downloads.DownloadUrlToFile(server.Url("/none.gif"), folder.path + "/b.gif"));
    EXPECT_FALSE(Exists(folder.path + "/b.gif"));
}

}  // namespace
}  // namespace tallisk::test
