#include <memory>
#include <string>
#include <vector>

#include "FilesTestEnv.h"
#include "files/DropList.h"
#include "imaging/Image.h"
#include "platform/Files.h"
#include "platform/Ui.h"

namespace tallisk::test {
namespace {

class DropListTest : public FilesEnv {
protected:
    DropListTest() { ShowWhole(context.Placement, *board); }
    std::string Picture(const std::string& name) {
        TImg image(20, 10);
        image.Fill(0xFF336699u);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(image.SavePngFile(path, true));
        return path;
    }
    std::vector<std::string> ChildNames() const {
        std::vector<std::string> names;
        for (const auto& child : board->Children) names.push_back(child->Name);
        return names;
    }

    std::unique_ptr<TObj> board = NewBoard(800, 600);
    TImportContext context;
};

// Several dropped pictures are all added at the drop point without the series question; a single
// picture of a series asks it.
TEST_F(DropListTest, SeveralPicturesNeverAskForASeriesOneDoes) {
    const std::vector<std::string> files = {Picture("s1.png"), Picture("s2.png"), Picture("s3.png")};
    ProcessDroppedFiles(context, files, nullptr, 500, 250);
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_TRUE(ui.boxes.Shown().empty());
    for (const auto& child : board->Children) EXPECT_DOUBLE_EQ(child->X, 100);
    EXPECT_EQ(context.Preloaded, nullptr);

    ui.boxes.Answer(platform::mrYes);
    ProcessDroppedFiles(context, {files[1], ""}, nullptr, 400, 300);
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    ASSERT_EQ(board->Children.size(), 4u);
    std::int32_t series = 0;
    for (const auto& child : board->Children) series += child->PageCount() == 3 ? 1 : 0;
    EXPECT_EQ(series, 1);
}

TEST_F(DropListTest, UnreadableFirstFileEndsTheDrop) {
    const std::string broken = folder + "/broken.png";
    ASSERT_TRUE(platform::WriteFileAtomically(broken, "not a picture"));
    ProcessDroppedFiles(context, {broken, Picture("fine.png")}, nullptr, 400, 300);
    EXPECT_TRUE(board->Children.empty());
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);  // the picture's read error
    EXPECT_NE(ui.boxes.Shown()[0].text.find(broken), std::string::npos);
}

}  // namespace
}  // namespace tallisk::test
