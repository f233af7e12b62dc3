/*
 * Numbers documents on demand and keeps the number as a property on the document itself, so it
 * disappears with the document and needs no table.
 */
#include "visualisation/DocumentSerial.h"

#include "shell/QvnDocument.h"

#include <QVariant>

namespace tarvik {

std::uint64_t documentSerial(QvnDocument& document) {
    static constexpr const char* property = "tarvikDocumentSerial";
    static std::uint64_t last = 0;
    const QVariant given = document.property(property);
    if (given.isValid()) {
        return given.toULongLong();
    }
    // Counting up first makes 1 the first serial.
    document.setProperty(property, QVariant::fromValue<qulonglong>(++last));
    return last;
}

} // namespace tarvik
