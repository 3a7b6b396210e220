#pragma once
// The peer of our text decoders: iconv over the whole buffer in one call.
#include <iconv.h>

#include <string>

namespace tallisk::bench {

inline std::string IconvToUtf8(const std::string& in, const char* from) {
    iconv_t cd = iconv_open("UTF-8", from);
    std::string out(in.size() * 3, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace tallisk::bench
