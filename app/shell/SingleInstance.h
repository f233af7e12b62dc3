#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace tarvik {

/// One program per user: a later launch hands its files to the running one over a local
/// socket that only this user can reach.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);

    /// The socket in the user's runtime folder ($XDG_RUNTIME_DIR).
    static QString defaultServerName();

    /// Sends the files (absolute paths) to a running program; true when it took them.
    bool handOff(const QStringList& files, int timeoutMs = 3000) const;
    /// Starts taking the files of later launches; a socket left by a program that ended is
    /// replaced. False when the socket cannot be made.
    bool listen();

signals:
    /// The files of a later launch; empty when it named none.
    void filesReceived(const QStringList& files);

private:
    void accept();

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

} // namespace tarvik
