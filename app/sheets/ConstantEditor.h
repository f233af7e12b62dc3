#pragma once

#include "project/XmlNode.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <string>

namespace tarvik {

class QvnDocument;
class QvnProject;

/// Edits one constant: its data type, kind and texts. "Nastavit" writes every value into the
/// constant found by its ID and the value into every pin bound to it, as one undo step.
class ConstantEditor : public QWidget {
    Q_OBJECT

public:
    ConstantEditor(QvnDocument& document, XmlNodePtr node, QWidget* parent = nullptr);

    std::map<std::string, QString>& values() { return m_values; }
    /// The action of "Nastavit".
    void commit();
    /// Writes the values into the constant with that ID and its bound pins; nothing without it.
    static void write(const std::map<std::string, QString>& values, QvnProject& project,
                      std::int64_t id);

private:
    QvnDocument& m_document;
    XmlNodePtr m_node;
    std::map<std::string, QString> m_values;
};

} // namespace tarvik
