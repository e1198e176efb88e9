#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Lines recorded from the real server and bots: "<seconds> <connection> <direction> b'<bytes>'".
struct TranscriptLine {
    QString connection;
    QString direction;  // "S>C" server to client, "C>S" client to server
    QByteArray bytes;
};

// The lines of a transcript in tests/fixtures/transcripts; notes ("##") are skipped.
std::vector<TranscriptLine> LoadTranscript(const QString& fileName);

// The server-to-client lines of one connection, decoded as the intake decodes them.
QStringList ServerLinesOf(const QString& fileName, const QString& connection = QStringLiteral("A"));
