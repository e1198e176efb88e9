#pragma once

#include <QString>

// The senders of the DCC benchmark, each a process of its own that offers one file on a port of
// 127.0.0.1 (printed as "port N" before it accepts), sends it to the one receiver that connects,
// and reads the receiver's 4-byte acknowledgements until the last one counts the whole file.
// Each returns 0 when that last acknowledgement came.

// Streams the file with sendfile as fast as the socket takes it, reading the acknowledgements
// meanwhile.
int RunSendfileSender(const QString& path);

// Sends as an XDCC bot's main loop does: a select on reading and writing with a 250 ms time-out,
// at most 30 blocks of 1460 bytes per turn (sendfile of 4380 bytes at a time), and one read of
// at most 4380 bytes of acknowledgements per turn in which they woke it.
int RunBotLoopSender(const QString& path);
