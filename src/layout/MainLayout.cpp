/*
 * Derives the rectangles and grid column widths of the main window from one outer size, using
 * integer arithmetic alone. ComputeMainLayout fills a single MainLayout from the top row down to
 * the tab pages, and the order matters because later steps read rectangles that earlier ones
 * wrote. Frames lying over the tab strip take window coordinates, while the contents of a frame
 * count from that frame's own corner.
 */
#include "layout/MainLayout.h"

#include <cmath>

namespace {

// Design places of the controls that keep them at every size.
constexpr TwipsRect kConnectButton{120, 180, 1000, 600};
constexpr TwipsRect kPreferencesButton{1260, 180, 1000, 600};
constexpr int kFindLeft = 2400;
constexpr int kFindTop = 120;
constexpr int kFindHeight = 675;
constexpr int kButtonTop = 180;
constexpr int kMessagesLeft = 120;
constexpr int kMessagesTop = 900;
constexpr int kMessagesHeight = 1395;
constexpr int kTabLeft = 120;
constexpr int kTabTop = 2400;
// Where a frame's one grid or text box sits inside it: below the caption, a border all round.
constexpr int kInnerLeft = 140;
constexpr int kInnerTop = 260;
// Controls inside the Find frame, and the small ones on the debug tab.
constexpr int kFindControlTop = 240;
constexpr int kFindControlHeight = 345;
constexpr int kBotInfoButtonHeight = 450;
constexpr int kLabelHeight = 210;
constexpr int kTextboxHeight = 300;
constexpr int kCommandsListTop = 500;

// The whole part of a quotient, rounded toward minus infinity.
int WholePart(double value) {
    // A bare cast would round toward zero: -0.5 gives -1 here, not 0.
    return static_cast<int>(std::floor(value));
}

// A frame's one grid or text box: the frame less 280 wide and 400 high.
TwipsRect Inner(const TwipsRect& frame) {
    // 280 is the 140 border on both sides; 400 is the 260 above plus 140 below.
    return {kInnerLeft, kInnerTop, frame.width - 280, frame.height - 400};
}

// A frame lying over the tab strip's client area.
TwipsRect OverTab(const TwipsRect& tab, int top, int height) {
    return {tab.left + 120, top, tab.width - 300, height};
}

TwipsRect LabelAbove(const TwipsRect& list) {
    // The 210 high label starts 250 above its list, which leaves a gap of 40.
    return {list.left, list.top - 250, list.width, kLabelHeight};
}

void LayOutTopRow(MainLayout& l, int outerWidth) {
    l.ConnectButton = kConnectButton;
    l.PreferencesButton = kPreferencesButton;
    // Both buttons hang from the right edge: at a width of 12000 Help spans 9660 to 10660 and Exit
    // 10760 to 11760.
    l.HelpButton = {outerWidth - (1000 + 1340), kButtonTop, 1000, 600};
    l.ExitButton = {outerWidth - (1000 + 240), kButtonTop, 1000, 600};
    l.fraFind = {kFindLeft, kFindTop, 4000, kFindHeight};
    // 4000 / 1.7 gives 2352, less 100 is 2252; the button then starts at 2452, is 1448 wide and
    // ends 100 short of the frame.
    const int findWidth = WholePart(l.fraFind.width / 1.7) - 100;
    l.txtFind = {100, kFindControlTop, findWidth, kFindControlHeight};
    l.btnFind = {findWidth + 200, kFindControlTop, l.fraFind.width - findWidth - 300,
                 kFindControlHeight};
}

void LayOutFirstTab(MainLayout& l) {
    const TwipsRect& tab = l.tabMain;
    l.fraChannels = OverTab(tab, tab.top + 400, WholePart(tab.height / 3.5));
    l.msgChannels = Inner(l.fraChannels);
    const int channels = l.msgChannels.width;
    const int topic = WholePart(channels / 1.7);
    // The last column takes what remains, so the five widths add up to 50 less than the grid.
    l.channelColumns = {1500, topic, 1100, 1100, channels - (topic + 3750)};

    // The channels frame starts at 2800, so 3000 plus its height leaves a gap of 200 below it;
    // this rests on kTabTop being 2400.
    l.fraOffers =
        OverTab(tab, l.fraChannels.height + 3000, tab.height - l.fraChannels.height - 800);
    l.msgOffers = Inner(l.fraOffers);
    const int offers = l.msgOffers.width;
    const int description = WholePart(offers / 2.5);
    // The fifth column has width 0 and takes no room; the sum stays 70 below the grid's width.
    l.offerColumns = {1400, 550, description, 900, 0, 1200, offers - (description + 4120)};
}

void LayOutBotInfo(MainLayout& l) {
    const TwipsRect& debug = l.fraDebug;
    l.fraBotInfo = {debug.width - 8700, 250, 8500, debug.height - 400};
    l.btnBotInfo = {200, 350, l.fraBotInfo.width - 4000, kBotInfoButtonHeight};
    l.txtBotInfo = {200, l.btnBotInfo.top + 550, l.btnBotInfo.width, l.fraBotInfo.height - 1150};
    // Two lists stand above each other: with a debug height of 5000 each is 1800 high, the upper
    // ends at 2340 and the lower starts at 2800, leaving room for its label.
    const int listHeight = WholePart(debug.height / 2.0) - 700;
    l.WaitBotsList = {6700, 540, 1600, listHeight};
    l.RequestedBotsList = {6700 - 1700, 540, 1600, listHeight};
    l.RespondedBotsList = {6700, l.WaitBotsList.height + 1000, 1600, listHeight};
    l.PossibleBotsList = {l.RequestedBotsList.left, l.RespondedBotsList.top, 1600, listHeight};
    l.lblWaitBots = LabelAbove(l.WaitBotsList);
    l.lblRequestedBots = LabelAbove(l.RequestedBotsList);
    l.lblRespondedBots = LabelAbove(l.RespondedBotsList);
    l.lblPossibleBots = LabelAbove(l.PossibleBotsList);
}

void LayOutSecondTab(MainLayout& l) {
    const TwipsRect& tab = l.tabMain;
    l.fraQueued = OverTab(tab, tab.top + 400, WholePart(tab.height / 2.5));
    l.msgQueues = Inner(l.fraQueued);
    l.queueColumns = {1400, 550, l.msgQueues.width - 7950, 1500, 1100, 1100, 1100, 1150};

    l.fraDebug = OverTab(tab, l.fraQueued.height + 2800, tab.height - l.fraQueued.height - 800);
    // Must run between fraDebug and the command controls, which read fraBotInfo and lblWaitBots.
    LayOutBotInfo(l);
    const int commandsWidth = tab.width - l.fraBotInfo.width - 1000;
    // The labels may run on toward the bot information frame.
    const int labelWidth = l.fraBotInfo.left - 150 - 30;
    l.lblQueuedCommands = {150, l.lblWaitBots.top, labelWidth, kLabelHeight};
    // The list ends at the debug height less 700, exactly where the next label begins.
    l.CommandsList = {150, kCommandsListTop, commandsWidth, l.fraDebug.height - 1200};
    l.lblImmediateCommands = {150, l.fraDebug.height - 700, labelWidth, kLabelHeight};
    l.ImmediateCommandsTextbox = {150, l.lblImmediateCommands.top + 250, commandsWidth,
                                  kTextboxHeight};
}

}  // namespace

MainLayout ComputeMainLayout(int outerWidth, int outerHeight) {
    MainLayout l;
    LayOutTopRow(l, outerWidth);
    // The right edge falls 240 short of the outer width, in line with the Exit button.
    l.fraMessages = {kMessagesLeft, kMessagesTop, outerWidth - 360, kMessagesHeight};
    l.LogList = Inner(l.fraMessages);
    l.tabMain = {kTabLeft, kTabTop, l.fraMessages.width, outerHeight - 3100};
    LayOutFirstTab(l);
    LayOutSecondTab(l);
    l.fraServerWindow = OverTab(l.tabMain, l.tabMain.top + 400, l.tabMain.height - 600);
    l.txtServerWindow = Inner(l.fraServerWindow);
    return l;
}
