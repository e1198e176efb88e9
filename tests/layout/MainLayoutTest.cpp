// The main window's layout as computed for an outer size, in twips.
#include <gtest/gtest.h>

#include <numeric>

#include "layout/MainLayout.h"

namespace {

// An outer window size in twips, the form ComputeMainLayout takes.
struct Size {
    int width;
    int height;
};

// The smallest and the largest window, as outer sizes.
const Size kSmallest{kMinWindowWidth * 15 + kOuterExtraWidthTwips,
                     kMinWindowHeight * 15 + kOuterExtraHeightTwips};
// The limits are scaled by 15, the twips in a pixel at 96 dpi (1,440 to the inch); the outer extra
// is in twips already and is added unscaled.
const Size kLargest{kMaxWindowWidth * 15 + kOuterExtraWidthTwips,
                    kMaxWindowHeight * 15 + kOuterExtraHeightTwips};

// Templated on the length because the three grids have 5, 7 and 8 columns.
template <size_t N>
int Sum(const std::array<int, N>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// The inner rectangle is measured from the outer one's own corner, so only the outer width and
// height matter and its left and top are not used. Touching the edge still counts as inside.
bool Inside(const TwipsRect& inner, const TwipsRect& outerInParent) {
    return inner.left >= 0 && inner.top >= 0 && inner.Right() <= outerInParent.width &&
           inner.Bottom() <= outerInParent.height;
}

// Both rectangles must be measured from the same parent, or the answer means nothing. The
// comparisons are strict, so frames that only share an edge don't overlap: one ending at 100 and
// one starting at 100 are apart.
bool Overlap(const TwipsRect& a, const TwipsRect& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

}  // namespace

TEST(MainLayout, SmallestWindowTakesTheRulesWidths) {
    // 11,370 x 8,130 twips outside.
    const MainLayout l = ComputeMainLayout(kSmallest.width, kSmallest.height);
    // Placed from the right edge: 11,370 - 2,340 = 9,030, and for the next button 11,370 - 1,240 =
    // 10,130.
    EXPECT_EQ(l.HelpButton.left, 9030);
    EXPECT_EQ(l.ExitButton.left, 10130);
    EXPECT_EQ(l.fraMessages.width, 11010);
    EXPECT_EQ(l.LogList.width, 10730);
    EXPECT_EQ(l.tabMain.width, 11010);
    EXPECT_EQ(l.tabMain.height, 5030);
    EXPECT_EQ(l.fraChannels.height, 1437);
    EXPECT_EQ(l.fraOffers.top, 4437);
    // Ends at 4,437 + 2,793 = 7,230, which is 200 above the tab strip's bottom edge.
    EXPECT_EQ(l.fraOffers.height, 2793);
    EXPECT_EQ(l.channelColumns, (std::array<int, 5>{1500, 6135, 1100, 1100, 545}));
    // The third column is two fifths of the 10,430 wide grid, 4,172. All seven add up to 10,360,
    // which is 70 less than the grid.
    EXPECT_EQ(l.offerColumns, (std::array<int, 7>{1400, 550, 4172, 900, 0, 1200, 2138}));
    EXPECT_EQ(l.queueColumns, (std::array<int, 8>{1400, 550, 2480, 1500, 1100, 1100, 1100, 1150}));
    EXPECT_EQ(l.fraDebug.top, 4812);
    EXPECT_EQ(l.fraBotInfo.left, 2010);
    EXPECT_EQ(l.WaitBotsList.height, 409);
    EXPECT_EQ(l.CommandsList.width, 1510);
}

// The pieces fill the frame with 100 twips around them: the text box ends at 100 + 2,252 = 2,352,
// the button starts at 2,452 and ends at 3,900 of 4,000.
TEST(MainLayout, FindFrameKeepsItsSizeWhateverTheWindow) {
    for (const Size size : {kSmallest, kLargest}) {
        const MainLayout l = ComputeMainLayout(size.width, size.height);
        EXPECT_EQ(l.fraFind.width, 4000);
        EXPECT_EQ(l.txtFind.left, 100);
        EXPECT_EQ(l.txtFind.width, 2252);
        EXPECT_EQ(l.btnFind.left, 2452);
        EXPECT_EQ(l.btnFind.width, 1448);
        EXPECT_EQ(l.fraMessages.height, 1395) << "the log keeps its height";
    }
}

TEST(MainLayout, EdgesFollowTheWindowAtEverySize) {
    // A size between the limits is tried as well, so that a rule that holds only at the extremes
    // is caught.
    for (const Size size : {kSmallest, Size{16965, 9000}, kLargest}) {
        SCOPED_TRACE(size.width);
        const MainLayout l = ComputeMainLayout(size.width, size.height);
        // Measured as the distance from the window's right edge, which must stay the same while
        // the window grows.
        EXPECT_EQ(size.width - l.HelpButton.left, 2340);
        EXPECT_EQ(size.width - l.ExitButton.left, 1240);
        EXPECT_EQ(size.width - l.fraMessages.width, 360);
        EXPECT_EQ(size.width - l.tabMain.width, 360);
        EXPECT_EQ(l.offerColumns[4], 0) << "Total Slots is hidden";
        // Multiplied before dividing, as in integers 2 / 5 alone is 0; the fraction is cut off.
        EXPECT_EQ(l.offerColumns[2], l.msgOffers.width * 2 / 5) << "Description: two fifths";
        // The columns fill their grids without running past them.
        EXPECT_EQ(Sum(l.channelColumns), l.msgChannels.width - 50);
        EXPECT_EQ(Sum(l.offerColumns), l.msgOffers.width - 70);
        EXPECT_EQ(Sum(l.queueColumns), l.msgQueues.width - 50);
        // The frames over the tab strip end inside it.
        EXPECT_EQ(l.fraOffers.Bottom(), l.tabMain.Bottom() - 200);
        EXPECT_EQ(l.fraDebug.Bottom(), l.tabMain.Bottom() - 400);
        // Strictly less, so a gap must remain between the two frames; the queue and debug frames
        // below share an edge instead.
        EXPECT_LT(l.fraChannels.Bottom(), l.fraOffers.top);
        EXPECT_EQ(l.fraQueued.Bottom(), l.fraDebug.top) << "the debug frame follows at once";
    }
}

TEST(MainLayout, NothingOverlapsOrLeavesItsFrameAtTheExtremes) {
    for (const Size size : {kSmallest, kLargest}) {
        SCOPED_TRACE(size.width);
        const MainLayout l = ComputeMainLayout(size.width, size.height);
        // These pairs lie side by side in the window itself, so their coordinates can be compared
        // directly.
        EXPECT_FALSE(Overlap(l.fraFind, l.HelpButton));
        EXPECT_FALSE(Overlap(l.PreferencesButton, l.fraFind));
        EXPECT_FALSE(Overlap(l.fraMessages, l.tabMain));
        for (const TwipsRect& inFrame : {l.txtFind, l.btnFind}) {
            EXPECT_TRUE(Inside(inFrame, l.fraFind));
        }
        EXPECT_TRUE(Inside(l.msgChannels, l.fraChannels));
        EXPECT_TRUE(Inside(l.msgOffers, l.fraOffers));
        EXPECT_TRUE(Inside(l.msgQueues, l.fraQueued));
        EXPECT_TRUE(Inside(l.txtServerWindow, l.fraServerWindow));
        EXPECT_TRUE(Inside(l.fraBotInfo, l.fraDebug));
        EXPECT_TRUE(Inside(l.CommandsList, l.fraDebug));
        EXPECT_TRUE(Inside(l.ImmediateCommandsTextbox, l.fraDebug));
        // All five are measured from fraDebug. What lies within fraBotInfo has its own origin and
        // is therefore checked apart, further down.
        const TwipsRect debugControls[] = {l.lblQueuedCommands, l.CommandsList,
                                           l.lblImmediateCommands, l.ImmediateCommandsTextbox,
                                           l.fraBotInfo};
        for (size_t i = 0; i < std::size(debugControls); ++i) {
            // Starting at i + 1 takes each pair once and never sets a control against itself: 5
            // controls give 10 pairs.
            for (size_t j = i + 1; j < std::size(debugControls); ++j) {
                EXPECT_FALSE(Overlap(debugControls[i], debugControls[j])) << i << " " << j;
            }
        }
        const TwipsRect lists[] = {l.WaitBotsList,     l.RequestedBotsList, l.RespondedBotsList,
                                   l.PossibleBotsList, l.btnBotInfo,        l.txtBotInfo};
        for (size_t i = 0; i < std::size(lists); ++i) {
            EXPECT_TRUE(Inside(lists[i], l.fraBotInfo)) << i;
            // Needed beside Inside, which a list squeezed to no height, or less than none, could
            // still pass.
            EXPECT_GT(lists[i].height, 0) << i;
            for (size_t j = i + 1; j < std::size(lists); ++j) {
                EXPECT_FALSE(Overlap(lists[i], lists[j])) << i << " " << j;
            }
        }
    }
}
