#pragma once

class BeepGate;
class ViewText;
struct DebugViews;
struct GridViews;
struct OfferTables;

// Empties the channel and bot tables, the paced queue, the bot lists, the channels and offers
// grids, and writes the channel and offer grid headers. The queues grid keeps its rows.
void ResetTables(DebugViews& debug, GridViews& grids, OfferTables& tables, BeepGate& beepGate);

// "Total possible bots:..." in the status bar.
void SetBotTotalsText(ViewText& statusBar, const OfferTables& tables);
