// The control's window: layout, zoom, scrolling, drawing, mouse tools,
// cursors, the context menu and the page commands, driven by real messages.
#include <gtest/gtest.h>

#include "host.h"

TEST(Window, IsHostedAndDrawsItsPage)
{
    Host h;
    ASSERT_TRUE(h.Ok());
    EXPECT_EQ(h.ax, GetParent(h.control));
    h.image->SetPageSize(50000, 37500);
    h.Command(40205);
    Picture p = h.Capture();
    EXPECT_EQ(RGB(255, 255, 255), p.At(200, 150));
}
