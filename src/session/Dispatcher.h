#pragma once

#include <QString>

class Client;
class ServerLineHandlers;

// Shows each received line in the Server Window, answers server PINGs, and routes the rest by
// the first, second or fourth word.
class Dispatcher {
public:
    explicit Dispatcher(Client& client);

    void DispatchServerLine(const QString& line);

    // Routing tests put a recorder here; the client's own handlers are the default.
    void SetHandlers(ServerLineHandlers* handlers) { handlers_ = handlers; }

private:
    void AnswerServerPing();
    void RouteCtcp(const QString& w4, const QString& line);

    Client& client_;
    ServerLineHandlers* handlers_ = nullptr;
};
