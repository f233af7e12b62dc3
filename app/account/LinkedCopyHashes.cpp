/*
 * A two-level cache, from document to revision and from macro name to hash. A changed revision
 * discards all hashes of that document, and packing happens only on a miss.
 */
#include "account/LinkedCopyHashes.h"

#include "catalog/BlockCatalog.h"
#include "service/SavedBlockArchive.h"
#include "shell/QvnDocument.h"

namespace tarvik {

std::string LinkedCopyHashes::current(const QString& macroName, QvnDocument& document) {
    auto [entry, added] = m_documents.try_emplace(&document);
    if (added) {
        // Connected only for a new entry, so once per document. The pointer serves purely as a key
        // here, because the QvnDocument part is already destroyed when this signal fires.
        connect(&document, &QObject::destroyed, this,
                [this, key = &document] { m_documents.erase(key); });
        entry->second.revision = document.revision();
    } else if (entry->second.revision != document.revision()) {
        entry->second = Revision{document.revision(), {}};
    }
    auto& hashes = entry->second.hashes;
    auto found = hashes.find(macroName);
    if (found == hashes.end()) {
        // An empty hash is kept too, so a failed packing is not repeated until the revision
        // changes.
        found = hashes
                    .emplace(macroName, SavedBlockArchive::packageHash(macroName.toStdString(),
                                                                       document.project(),
                                                                       BlockCatalog::shared()))
                    .first;
    }
    return found->second;
}

} // namespace tarvik
