#pragma once

#include <QObject>
#include <QString>

class AppLog;
class CommandRoads;
class RandomSource;
class ServerLink;
struct General;

// Registration on the server: the welcome that completes it, and nickname clashes answered with
// a random nickname.
class Registration : public QObject {
    Q_OBJECT
public:
    Registration(AppLog& log, CommandRoads& commands, General& general, RandomSource& random,
                 ServerLink& link);

    void HandleWelcome(const QString& line);
    void ReportNickProblem(const QString& line);
    void ChooseRandomNick();

signals:
    // After the welcome's log line: the new-bot sound gate closes, then the channel joins are
    // queued (subsystems built above the session, connected by the composition root).
    void Welcomed();

private:
    AppLog& log_;
    CommandRoads& commands_;
    General& general_;
    RandomSource& random_;
    ServerLink& link_;
};
