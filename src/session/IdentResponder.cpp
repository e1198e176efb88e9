/*
 * Runs a one-shot ident service on a single socket, which first listens and then carries the
 * accepted connection. Incoming data triggers the reply, built from the ports of the server
 * connection and the nick setting as they are at that moment. Socket errors and a failed accept
 * end in a message box.
 */
#include "session/IdentResponder.h"

#include "platform/Notifier.h"
#include "platform/TextCodec.h"
#include "session/General.h"

IdentResponder::IdentResponder(const TcpSocket& serverConnection, const Settings& settings,
                               Notifier& notifier, quint16 port, const QHostAddress& address)
    : serverConnection_(serverConnection), settings_(settings), notifier_(notifier) {
    identWinsock_.SetLocalPort(port);
    identWinsock_.ListenAddress = address;
    connect(&identWinsock_, &TcpSocket::ConnectionRequest, this,
            &IdentResponder::OnConnectionRequest);
    connect(&identWinsock_, &TcpSocket::DataArrival, this, &IdentResponder::OnDataArrival);
    connect(&identWinsock_, &TcpSocket::Error, this, &IdentResponder::OnError);
}

// A failure is only returned here, so telling the user is up to the caller.
int IdentResponder::Listen() {
    return identWinsock_.Listen();
}

void IdentResponder::OnConnectionRequest() {
    // Closing stops the listening; the request is then taken over on this same socket.
    if (identWinsock_.State() != TcpSocket::sckClosed) {
        identWinsock_.Close();
    }
    if (!identWinsock_.Accept()) {
        const QString reason = identWinsock_.LastErrorText();
        ShowError(reason.isEmpty() ? QStringLiteral("The ident connection could not be accepted")
                                   : reason);
    }
}

void IdentResponder::OnDataArrival() {
    // Whatever port pair was asked about, the answer names the IRC connection.
    identWinsock_.GetData();
    // Our own port comes first, then the server's: with 50000, 6667 and nick bob the reply is "
    // 50000, 6667 : USERID : UNIX : bob". The nick is filled in last, so a "%1" inside it is not
    // taken for a placeholder.
    identWinsock_.SendData(WireLine(QStringLiteral(" %1, %2 : USERID : UNIX : %3")
                                        .arg(serverConnection_.LocalPort())
                                        .arg(serverConnection_.RemotePort)
                                        .arg(settings_.nick)));
}

void IdentResponder::OnError(int number, const QString& description) {
    ShowError(QStringLiteral("Error #") + QString::number(number) + QStringLiteral("\r\n") +
              description);
}

void IdentResponder::ShowError(const QString& text) {
    notifier_.MessageBox(text, MessageIcon::Information, QStringLiteral("Error"));
}
