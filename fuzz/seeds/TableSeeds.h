#pragma once
// Seeds of the table targets, for the seed maker: `add(target, name, bytes)` is called once per
// seed.  Table text starts with the target's mode byte; table records follow the stored layout
// (size words, widths, heights, cells, the 208-byte settings of version 330, one 672-byte display
// of each chart kind, the extra value, text and flag).
#include <cstdint>
#include <cstring>
#include <string>

namespace tallisk::fuzz {

template <class Add>
void AddTableSeeds(Add add) {
    add("table_csv", "csv", std::string(1, '\0') + "a,\"b,c\",d\r\n\"say \"\"hi\"\"\",\"x\r\ny\",\r\n");
    add("table_csv", "blanks", std::string(1, '\1') + "1  2,,3\n4 5 6\n");
    add("table_csv", "utf16",
        std::string(1, '\2') + std::string("\xFF\xFE"
                                           "a\0,\0\x68\x88\r\0\n\0",
                                           12));
    auto i32 = [](std::string& out, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k) & 0xFF);
    };
    for (const std::int32_t type : {0, 1, 3, 4, 6, 7}) {
        std::string record;
        i32(record, 0);
        i32(record, 0x90000002u);
        i32(record, 0x800A0005u);
        for (int k = 0; k < 7; ++k) i32(record, k < 2 ? 64 : 16);
        for (int k = 0; k < 10; ++k) {
            i32(record, 1);
            record += static_cast<char>('0' + k);
        }
        std::string settings(208, '\0');
        settings[0] = 0x4A;
        settings[1] = 0x01;
        const float size = 9;
        std::memcpy(&settings[72], &size, 4);
        record += settings;
        i32(record, 1);
        std::string display(672, '\0');
        display[0] = static_cast<char>(type);
        display[4] = 1;
        display[8] = 2;
        record += display;
        i32(record, 0);
        i32(record, 0);
        record += '\0';
        add("table_record", "type" + std::to_string(type), record);
    }
}

}  // namespace tallisk::fuzz
