#pragma once

class BeepGate;
class MainViewState;
class ViewText;
struct OfferTables;

// Empties the channel and bot tables, the paced queue, the bot lists, the channels and offers
// grids, and writes the three grid headers. The queues grid keeps its rows.
void ResetTables(MainViewState& view, OfferTables& tables, BeepGate& beepGate);

// "Total possible bots:..." in the status bar.
void SetBotTotalsText(ViewText& statusBar, const OfferTables& tables);
