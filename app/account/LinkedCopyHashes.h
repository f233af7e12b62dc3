#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <string>

namespace tarvik {

class QvnDocument;

/// The current content hash of each linked copy of an open document, worked out once per
/// revision of the document: a redraw of the palette asks for every copy, and packing a copy
/// walks the whole project. Every change of a project raises its document's revision.
class LinkedCopyHashes : public QObject {
    Q_OBJECT

public:
    /// The hash of the macro's package as the document stands, the empty text when it cannot be
    /// packed.
    std::string current(const QString& macroName, QvnDocument& document);

private:
    struct Revision {
        std::int64_t revision = 0;
        std::map<QString, std::string> hashes;
    };
    /// Forgotten when the document goes, so that a later one at its address starts afresh.
    std::map<const QvnDocument*, Revision> m_documents;
};

} // namespace tarvik
