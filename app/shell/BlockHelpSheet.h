#pragma once

#include <QDialog>

namespace tarvik {

class BlockCatalog;

/// The sheet describing one block type: its title, description and the table of its pins;
/// only the type name for a type no catalog or extension block has.
class BlockHelpSheet : public QDialog {
    Q_OBJECT

public:
    BlockHelpSheet(const QString& type, const BlockCatalog& catalog, QWidget* parent = nullptr);
};

} // namespace tarvik
