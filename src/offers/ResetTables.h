#pragma once

class Client;

// Empties the channel and bot tables, the paced queue, the bot lists, the channels and offers
// grids, and writes the three grid headers. The queues grid keeps its rows.
void ResetTables(Client& client);

// "Total possible bots:..." in the status bar.
void SetBotTotalsText(Client& client);
