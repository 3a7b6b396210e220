// Check boxes and push buttons: the value of the first cell, two-state pictures, the bevel and
// the held pressed look.
#include "TableTestEnv.h"
#include "imaging/Image.h"

namespace tallisk::test {
namespace {

// A square of 42 with a green frame 2 wide leaves 38 x 38 inside. Without background and wall, the
// centre pixel tells the state of the control and row 1 tells whether the frame is there.
class TableControls : public TableEnv {
protected:
    TableControls() {
        AddTable(42, 42);
        TTableObjData& d = Data();
        d.Settings.backtype = 0;
        d.Settings.framelinewidth = 2;
        d.Settings.framelinecolor = 0x00FF00;
        disp().walltype = 0;
    }
    TTableDisplay& disp() { return *Data().Displays[0]; }
    TImg Render() {
        TImg image(CentredRect(table->Width, table->Height));
        EXPECT_EQ(Data().DrawDisplays(image), "");
        return image;
    }
    std::uint32_t Centre(const TImg& image) { return image.Row(20)[20]; }
};

TEST_F(TableControls, ACheckBoxIsCheckedFromOneWhateverItsRowsAndColumns) {
    disp().disptype = 7;
    // The display is told to start at another row and column, yet the state still comes from
    // Cells[0].
    disp().rows = 3;
    disp().cols = 1;
    // The limit is 1 itself: 0.5 is not rounded up, and an empty cell counts as unchecked.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"2", true}, {"0", false}, {"", false}, {"0.5", false}};
    for (const auto& [text, checked] : cases) {
        Data().Cells[0] = text;
        const TImg image = Render();
        EXPECT_EQ(Centre(image), checked ? 0xFF000000u : 0u) << text;
        EXPECT_EQ(image.Row(1)[20], 0xFF00FF00u) << "the frame";
    }
}

TEST_F(TableControls, ATwoPagePictureShowsEitherPageWithoutAFrame) {
    disp().disptype = 7;
    disp().imgtype = 2;
    disp().imgname = "look";
    // The colours are the pages in order: the first is shown unchecked and the second checked.
    AddPicture(*table, "look", 38, 38, {0xFFFF0000u, 0xFF0000FFu});
    Data().Cells[0] = "";
    const TImg unchecked = Render();
    EXPECT_EQ(Centre(unchecked), 0xFFFF0000u);
    EXPECT_EQ(unchecked.Row(1)[20], 0xFFFF0000u) << "no frame over the picture";
    Data().Cells[0] = "1";
    EXPECT_EQ(Centre(Render()), 0xFF0000FFu);
}

TEST_F(TableControls, AOnePagePictureShowsOnlyWhenCheckedAndKeepsTheFrame) {
    disp().disptype = 7;
    disp().imgtype = 2;
    disp().imgname = "look";
    AddPicture(*table, "look", 38, 38, {0xFFFF0000u});
    Data().Cells[0] = "";
    // With one page there is no picture for the unchecked state, so the centre stays transparent.
    EXPECT_EQ(Centre(Render()), 0u);
    Data().Cells[0] = "1";
    const TImg checked = Render();
    EXPECT_EQ(Centre(checked), 0xFFFF0000u);
    EXPECT_EQ(checked.Row(1)[20], 0xFF00FF00u);
}

TEST_F(TableControls, APushButtonsBevelHasAShadowAndALightEdge) {
    disp().disptype = 8;
    disp().walltype = 1;
    disp().wallcolor1 = 0xFFFFFF;
    disp().wallcolor2 = 0x000000;
    disp().imgsize = 4;
    const TImg released = Render();
    // 90 % of 255 is 229.5, cut to 229 or 0xE5. Pressed, 75 % gives 191 or 0xBF.
    EXPECT_EQ(Centre(released), 0xFFE5E5E5u) << "90 % white";
    // Shadow 80 % white at the bottom, light 60 % of white and shadow at the top.
    EXPECT_EQ(released.Row(39)[20], 0xC0CCCCCCu);
    // The shadow is 204, and 0.6 * 255 + 0.4 * 204 = 234.6 gives 0xEA. Both edges have alpha 0xC0,
    // about three quarters opaque.
    EXPECT_EQ(released.Row(1)[20], 0xC0EAEAEAu);
    EXPECT_EQ(released.Row(5)[20], 0xFFE5E5E5u) << "four light rows only";
    Data().Cells[0] = "1";
    EXPECT_EQ(Centre(Render()), 0xFFBFBFBFu) << "75 % white";
    disp().imgsize = 0;
    EXPECT_EQ(Render().Row(39)[20], 0xFFBFBFBFu) << "no bevel";
}

TEST_F(TableControls, AHeldButtonShowsItsChangeForTenSteps) {
    disp().disptype = 8;
    disp().walltype = 1;
    disp().wallcolor1 = 0xFFFFFF;
    disp().imgsize = 0;
    services.longer = true;
    services.step = 50;
    TTableObjData& d = Data();
    d.SetCell(0, 0, "1");
    // The cell is empty again before anything was drawn. HeldButton keeps the step number 50, so
    // the short press can still be seen.
    d.SetCell(0, 0, "");
    EXPECT_EQ(d.HeldButton, 50);
    const TImg held = Render();
    EXPECT_EQ(Centre(held), 0xFFBFBFBFu) << "still drawn pressed";
    ASSERT_EQ(services.held.size(), 1u);
    EXPECT_EQ(services.held[0], table);
    // Clearing HeldButton by hand ends the hold, and the picture follows the empty cell again.
    d.HeldButton = 0;
    EXPECT_EQ(Centre(Render()), 0xFFE5E5E5u);
}

}  // namespace
}  // namespace tallisk::test
