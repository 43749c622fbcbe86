// Fitting a window of a wanted size to a screen's available area, its frame included.
#include <gtest/gtest.h>

#include "WindowFit.h"

TEST(WindowFit, WantedSizeWhereTheAreaHoldsItElseTheArea)
{
    struct Case {
        const char *name;
        QRect available;
        QMargins frame;
        QRect expected; // client area
    };
    const Case cases[] = {
        {"large screen: wanted size, centred", {0, 0, 1920, 1040}, {4, 30, 4, 4}, {280, 153, 1360, 760}},
        {"exactly enough", {0, 0, 1368, 794}, {4, 30, 4, 4}, {4, 30, 1360, 760}},
        {"1024x768 with a panel", {0, 0, 1024, 728}, {4, 30, 4, 4}, {4, 30, 1016, 694}},
        {"1024x768, no frame", {0, 0, 1024, 768}, {}, {0, 4, 1024, 760}},
        {"second screen to the right", {1920, 0, 1366, 768}, {}, {1923, 4, 1360, 760}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitWindowToArea(QSize(1360, 760), c.available, c.frame), c.expected) << c.name;
}
