// RTF arrives from board files, text files and the clipboard as any byte sequence: read it, write
// the document back and read that again, which must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RichText.h"
#include "platform/RichTextRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tallisk::platform::RichDocument doc;
    if (!tallisk::platform::LoadRtf(bytes, doc)) return 0;
    doc.Consistent(0, doc.Length());
    for (std::int32_t line = 0; line < doc.LineCount(); ++line) doc.LineText(line);
    tallisk::platform::RichDocument back;
    if (!tallisk::platform::LoadRtf(tallisk::platform::SaveRtf(doc), back)) std::abort();
    if (back.Text() != doc.Text()) std::abort();
    return 0;
}
