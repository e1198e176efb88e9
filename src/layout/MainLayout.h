#pragma once

#include <array>

// A place and size in twips, relative to the parent control.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
};

// Where every control of the main window goes for one outer size, in twips. Frames and the tab
// strip are placed on the window; a frame's contents on their frame (the bot lists and their
// labels on the "Bot Information" frame).
struct MainLayout {
    TwipsRect ConnectButton;
    TwipsRect PreferencesButton;
    TwipsRect fraFind;
    TwipsRect txtFind;
    TwipsRect btnFind;
    TwipsRect HelpButton;
    TwipsRect ExitButton;
    TwipsRect fraMessages;
    TwipsRect LogList;
    TwipsRect tabMain;
    TwipsRect fraChannels;
    TwipsRect msgChannels;
    TwipsRect fraOffers;
    TwipsRect msgOffers;
    TwipsRect fraQueued;
    TwipsRect msgQueues;
    TwipsRect fraDebug;
    TwipsRect fraBotInfo;
    TwipsRect btnBotInfo;
    TwipsRect txtBotInfo;
    TwipsRect WaitBotsList;
    TwipsRect RequestedBotsList;
    TwipsRect RespondedBotsList;
    TwipsRect PossibleBotsList;
    TwipsRect lblWaitBots;
    TwipsRect lblRequestedBots;
    TwipsRect lblRespondedBots;
    TwipsRect lblPossibleBots;
    TwipsRect lblQueuedCommands;
    TwipsRect CommandsList;
    TwipsRect lblImmediateCommands;
    TwipsRect ImmediateCommandsTextbox;
    TwipsRect fraServerWindow;
    TwipsRect txtServerWindow;

    std::array<int, 5> channelColumns{};
    std::array<int, 7> offerColumns{};
    std::array<int, 8> queueColumns{};
};

// The rules are written for the window's outer size. A window here is measured by its inside;
// these are the frame and title bar the rules allow for.
inline constexpr int kOuterExtraWidthTwips = 120;
inline constexpr int kOuterExtraHeightTwips = 330;

// The smallest and largest size the user may give the window, in pixels.
inline constexpr int kMinWindowWidth = 750;
inline constexpr int kMinWindowHeight = 520;
inline constexpr int kMaxWindowWidth = 1500;
inline constexpr int kMaxWindowHeight = 1105;

// The whole layout for an outer width and height in twips. Every length is computed, none kept
// from an earlier size; a length that comes out negative in a very small window is left for the
// caller to skip.
MainLayout ComputeMainLayout(int outerWidth, int outerHeight);
