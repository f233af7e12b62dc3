/*
 * Carries a list of files from a later launch to the running program over a local socket. A launch
 * tries handOff() first and calls listen() only when nobody answered, because listen() removes
 * whatever socket stands in its way. The list travels as one length-prefixed byte array; accept()
 * collects it, answers with a single byte and then emits filesReceived().
 */
#include "shell/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tarvik {

namespace {

// A launch sends a list of paths; anything larger is no launch of this program.
constexpr qint64 maximumMessage = 1 << 20;
constexpr char accepted = '1';

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

QString SingleInstance::defaultServerName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // writableLocation() returns an empty string when it cannot determine the folder.
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("tarvik.socket"));
}

bool SingleInstance::handOff(const QStringList& files, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    // Each of the three waits has its own limit, so with the default 3000 ms the call can block
    // for about 9 seconds.
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    QByteArray message;
    QDataStream packer(&message, QIODevice::WriteOnly);
    packer << files;
    // Wrapping the packed list in a QByteArray puts its length in front, which lets the receiver
    // tell a partial message from a whole one.
    QDataStream out(&socket);
    out << message;
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    // Without the answer the running program may be hung; this launch then goes on alone.
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == QByteArray(1, accepted);
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    // The access option takes effect only when set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (m_server->listen(m_serverName)) {
        return true;
    }
    // handOff() found nobody answering, so the socket is a leftover of a program that ended.
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void SingleInstance::accept() {
    // One newConnection signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The 8 extra bytes leave room for the length in front of the data: 1048584 buffered
            // bytes still pass, one more drops the connection.
            if (socket->bytesAvailable() > maximumMessage + 8) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            // A message may arrive in pieces. A failed commit puts the bytes already read back,
            // and the next readyRead starts again from the beginning.
            in.startTransaction();
            QByteArray message;
            in >> message;
            if (!in.commitTransaction()) {
                return;
            }
            QStringList files;
            QDataStream unpacker(message);
            unpacker >> files;
            // The answer goes out before the signal, so the sender does not wait while the slots
            // deal with the files.
            socket->write(QByteArray(1, accepted));
            socket->flush();
            socket->disconnectFromServer();
            emit filesReceived(files);
        });
    }
}

} // namespace tarvik
