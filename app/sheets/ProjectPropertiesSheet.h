#pragma once

#include <QDialog>
#include <QString>
#include <QUuid>

#include <vector>

class QVBoxLayout;

namespace tarvik {

class QvnDocument;
class QvnProject;

/// The sheet of the project's own settings: name, description, author, version, the IQRF
/// network, the cycle delay, the network simulator and its peers. It edits a copy read when
/// shown; "OK" writes every value back as one undo step "Vlastnosti projektu".
class ProjectPropertiesSheet : public QDialog {
    Q_OBJECT

public:
    /// One network peer row; the id only tells rows apart inside the sheet.
    struct Peer {
        QUuid id = QUuid::createUuid();
        QString ip;
        QString port = QStringLiteral("59");
        QString timeout = QStringLiteral("500");
        QString password;
    };
    /// Everything the sheet edits, with the values it starts from.
    struct Values {
        QString name;
        QString description;
        QString author;
        QString version;
        int iqrfNetwork = 1;
        int iqrfAddress = 1;
        int cycleDelay = 7;
        bool simEnabled = false;
        QString simPort = QStringLiteral("59");
        QString simPassword = QStringLiteral("73152486");
        int simAddress = 1;
        std::vector<Peer> peers;
    };

    explicit ProjectPropertiesSheet(QvnDocument& document, QWidget* parent = nullptr);

    /// The values of a project; creates nothing in it.
    static Values read(QvnProject& project);
    /// Writes every value into the project's tree, appending the option elements when missing.
    static void write(const Values& values, QvnProject& project);

    Values& values() { return m_values; }
    /// A row with the defaults of a new peer.
    void addPeer();
    void removePeer(const QUuid& id);
    /// The action of "OK".
    void commit();

private:
    void buildPeers();

    QvnDocument& m_document;
    Values m_values;
    QVBoxLayout* m_peerRows = nullptr;
};

} // namespace tarvik
