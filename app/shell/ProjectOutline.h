#pragma once

#include <QTreeWidget>

namespace tarvik {

class QvnDocument;

/// The pages of a document with the blocks placed on each, redrawn after every change; it
/// stands in the window's centre until the block canvas takes that place.
class ProjectOutline : public QTreeWidget {
    Q_OBJECT

public:
    explicit ProjectOutline(QvnDocument& document, QWidget* parent = nullptr);

private:
    void rebuild();

    QvnDocument& m_document;
};

} // namespace tarvik
