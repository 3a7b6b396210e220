// The program's own cursor pictures through the toolkit.
#include <gtest/gtest.h>

#include <QCursor>
#include <QPixmap>

#include "platform/qt/QtCursor.h"

namespace tallisk::platform {
namespace qt_cursor_test {

// A picture becomes a pixmap cursor of its size with its hot spot; a picture of the wrong pixel
// count is refused and the id keeps the default arrow.
TEST(QtCursorTest, APictureBecomesAPixmapCursorWithItsHotSpot) {
    QtCursors cursors;
    CursorPicture picture;
    picture.width = picture.height = 32;
    picture.pixels.assign(32 * 32, 0x00FFFFFFu);
    for (int i = 0; i < 32; ++i) picture.pixels[static_cast<std::size_t>(i * 32 + i)] = 0xFF0000FFu;
    picture.hotX = picture.hotY = 8;
    ASSERT_TRUE(cursors.RegisterPicture(1009, picture));
    const QCursor made = cursors.CursorFor(1009);
    EXPECT_EQ(made.shape(), Qt::BitmapCursor);
    EXPECT_EQ(made.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(made.hotSpot(), QPoint(8, 8));
    picture.pixels.pop_back();
    EXPECT_FALSE(cursors.RegisterPicture(1010, picture));
    EXPECT_EQ(cursors.CursorFor(1010).shape(), Qt::ArrowCursor);
}

}  // namespace qt_cursor_test
}  // namespace tallisk::platform
