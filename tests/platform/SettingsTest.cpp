/*
 * Checks the INI settings store by writing values, reading them back through a second store, and
 * comparing the file's exact bytes. Each test works in its own temporary folder, which is removed
 * afterwards. The last test reaches the program-wide store through ReadSetting and WriteSetting,
 * with the configuration folder redirected by an environment variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Files.h"
#include "platform/Settings.h"

namespace tallisk::platform {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tallisk-settings-XXXXXX";
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

TEST_F(SettingsTest, ValuesOfAnyTextRoundTrip) {
    // Neither subfolder exists yet, so Save() has to create them.
    const std::string path = folder_ + "/deep/folder/s.ini";
    SettingsStore store(path);
    ASSERT_TRUE(store.Load());  // missing file: empty store
    // The value holds the format's own special characters: brackets, comment signs, a separator, a
    // backslash and a line break. Written unescaped, the line break alone would split it into two
    // entries.
    store.SetValue("Tallisk", "LastSaveFileName", "/home/先生/授業 [1]; #2 = a\\b\r\nc");
    store.SetValue("", "top", "first");
    store.SetValue("odd=[section]", "key=with;#", "");
    store.SetValue("Tallisk", "Other", "x");
    ASSERT_TRUE(store.Save());

    SettingsStore again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Value("Tallisk", "LastSaveFileName"), "/home/先生/授業 [1]; #2 = a\\b\r\nc");
    EXPECT_EQ(again.Value("", "top"), "first");
    EXPECT_TRUE(again.Has("odd=[section]", "key=with;#"));
    // A stored empty value is still a value: the fallback is for missing keys.
    EXPECT_EQ(again.Value("odd=[section]", "key=with;#", "fallback"), "");
    EXPECT_EQ(again.Value("Tallisk", "Other"), "x");
    EXPECT_FALSE(again.Has("Tallisk", "Missing"));
    EXPECT_EQ(again.Value("Nope", "top", "fallback"), "fallback");
}

TEST_F(SettingsTest, HandWrittenFileIsRead) {
    const std::string path = folder_ + "/hand.ini";
    ASSERT_TRUE(WriteFileAtomically(path,
                                    "; comment\r\n"
                                    "loose=before any section\r\n"
                                    "[Tallisk]\r\n"
                                    "LastSaveFileName=/srv/a\\=b\\nc.jpeg\r\n"
                                    "# another comment\r\n"
                                    "no separator here\r\n"
                                    "Empty=\r\n"
                                    "[Broken\r\n"
                                    "Dup=1\r\n"
                                    "Dup=2"));
    SettingsStore store(path);
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.Value("", "loose"), "before any section");
    // In the file "\=" stands for a plain equals sign and "\n" for a line break; the first
    // unescaped "=" ends the key.
    EXPECT_EQ(store.Value("Tallisk", "LastSaveFileName"), "/srv/a=b\nc.jpeg");
    EXPECT_TRUE(store.Has("Tallisk", "Empty"));
    EXPECT_FALSE(store.Has("Tallisk", "no separator here"));
    // An unclosed section header is ignored; its keys stay in the section before it.
    EXPECT_EQ(store.Value("Tallisk", "Dup"), "2");
}

TEST_F(SettingsTest, WrittenFileHasTheIniShape) {
    const std::string path = folder_ + "/shape.ini";
    SettingsStore store(path);
    store.SetValue("Tallisk", "LastSaveFileName", "/a b/c=d.jpeg");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadWholeFile(path), "[Tallisk]\nLastSaveFileName=/a b/c\\=d.jpeg\n");
}

TEST_F(SettingsTest, ProgramStoreLivesInTheConfigurationFolderAndKeepsOtherValues) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate what getenv returned. From then on the old
    // pointer only tells whether the variable was set, which decides between restoring and
    // unsetting it.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    EXPECT_EQ(SettingsStore::DefaultPath(), folder_ + "/tallisk/tallisk.ini");
    EXPECT_EQ(ReadSetting("Tallisk", "A"), "");
    EXPECT_TRUE(WriteSetting("Tallisk", "A", "1"));
    EXPECT_TRUE(WriteSetting("Tallisk", "B", "2"));
    // Overwrites A after B was written: each write must carry over the values already in the file.
    EXPECT_TRUE(WriteSetting("Tallisk", "A", "3"));
    EXPECT_EQ(ReadSetting("Tallisk", "A"), "3");
    EXPECT_EQ(ReadSetting("Tallisk", "B"), "2");
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace tallisk::platform
