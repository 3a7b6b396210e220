// The program starts without the large libraries of movies, MIDI synthesis, the web and cameras:
// it does not link them; each sits in a module beside the program that links it.
#include <elf.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// The libraries an ELF file names as needed (its DT_NEEDED entries); empty when it is no 64-bit ELF.
std::vector<std::string> NeededLibraries(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> needed;
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64)
        return needed;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (header.e_shoff + sizeof(Elf64_Shdr) * header.e_shnum > bytes.size()) return needed;
    std::memcpy(sections.data(), bytes.data() + header.e_shoff, sizeof(Elf64_Shdr) * header.e_shnum);
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_type != SHT_DYNAMIC || s.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[s.sh_link];
        if (s.sh_offset + s.sh_size > bytes.size() || strings.sh_offset + strings.sh_size > bytes.size()) break;
        for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= s.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + s.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size)
                needed.emplace_back(bytes.data() + strings.sh_offset + entry.d_un.d_val);
        }
    }
    return needed;
}

bool Names(const std::vector<std::string>& libraries, const std::string& prefix) {
    for (const std::string& library : libraries)
        if (library.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(ProgramModulesTest, TheProgramLinksNoneOfTheLibrariesItsModulesCarry) {
    const std::vector<std::string> program = NeededLibraries(TALLISK_BINARY);
    ASSERT_TRUE(Names(program, "libQt6Widgets.so")) << "no dynamic section read from " << TALLISK_BINARY;
    const std::string folder = QFileInfo(TALLISK_BINARY).absolutePath().toStdString();
    struct Case {
        const char* module;
        std::vector<const char*> libraries;
    };
    const Case cases[] = {
        {"tallisk_movies", {"libavformat.so", "libavcodec.so", "libswscale.so", "libswresample.so"}},
        {"tallisk_midi", {"libfluidsynth.so"}},
        {"tallisk_web", {"libcurl.so"}},
        {"tallisk_camera", {"libv4l2.so"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> module = NeededLibraries(folder + "/" + c.module + ".so");
        for (const char* library : c.libraries) {
            EXPECT_FALSE(Names(program, library)) << "the program links " << library;
            EXPECT_TRUE(Names(module, library)) << c.module << ".so does not link " << library;
        }
    }
}

// The crypto library's few calls are taken from it when a password or a join code first needs them.
TEST(ProgramModulesTest, TheProgramDoesNotLinkTheCryptoLibrary) {
    const std::vector<std::string> program = NeededLibraries(TALLISK_BINARY);
    ASSERT_TRUE(Names(program, "libQt6Widgets.so")) << "no dynamic section read from " << TALLISK_BINARY;
    EXPECT_FALSE(Names(program, "libcrypto.so"));
}

}  // namespace
}  // namespace tallisk
