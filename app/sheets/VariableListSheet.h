#pragma once

#include "compiler/VarRef.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QTableWidget;

namespace tarvik {

class QvnDocument;

/// The named variables of the compiled program with their type and their address in the
/// board's memory, filtered by name. Compiles once per revision of the project.
class VariableListSheet : public QDialog {
    Q_OBJECT

public:
    struct Row {
        /// The variable's position in the compiler's list.
        std::int64_t id = 0;
        QString name;
        QString type;
        QString address;
    };

    explicit VariableListSheet(QvnDocument& document, QWidget* parent = nullptr);

    /// "Bit", "Int", "Long", "Float".
    static QString typeText(const VarRef& ref);
    /// "510[3].7", "510[0]", "511[4]", "512[0]".
    static QString address(const VarRef& ref);
    /// The variables whose name holds the filter (any case), in the compiler's order.
    static std::vector<Row> rows(const std::vector<std::pair<std::string, VarRef>>& variables,
                                 const QString& filter);

    void setFilter(const QString& filter);
    QTableWidget* table() const { return m_table; }

private:
    void compile();
    void refresh();

    QvnDocument& m_document;
    QString m_filter;
    std::vector<std::pair<std::string, VarRef>> m_variables;
    QTableWidget* m_table;
};

} // namespace tarvik
