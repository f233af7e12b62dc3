#pragma once

#include "project/XmlNode.h"

#include <QString>

namespace tarvik {

class QvnDocument;

/// The undo side of a drag that changes the project live: the copy of the project taken at
/// the press, the revision raised after every change so that the page follows the pointer,
/// and one undo step at the end when anything changed at all.
class LiveEdit {
public:
    /// Takes the copy; call before the first change.
    explicit LiveEdit(QvnDocument& document);

    /// After each change of the project.
    void changed();
    bool moved() const { return m_moved; }
    /// Registers the undo step under that name when something changed; nothing otherwise.
    void commit(const QString& actionName);

private:
    QvnDocument& m_document;
    XmlNodePtr m_before;
    bool m_moved = false;
};

} // namespace tarvik
