// A web page's bytes for a script's fetch come from any server.  Large Shift_JIS pages convert
// through the table of every CP932 character: the first input builds it, so that every page here
// goes that road (the codec target takes the road without it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/ConnectToNet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool tableBuilt = [] {
        std::string page = "<head>charset=Shift_JIS</head>\x82\xa0";
        page.resize(std::size_t{1} << 20, 'a');
        return !tallisk::DecodeHttpReply(page).empty();
    }();
    (void)tableBuilt;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tallisk::SplitReplyLines(tallisk::DecodeHttpReply(bytes));
    tallisk::EncodeHttpUrl(bytes);
    return 0;
}
