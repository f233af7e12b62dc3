#include "shell/ProjectOutline.h"

#include "shell/QvnDocument.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnPage.h"

#include <QHeaderView>

#include <exception>
#include <map>

namespace tarvik {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// The block's type as the catalog names it; "?" when the catalog is unknown or unreadable.
QString typeName(const QvnModule& module) {
    try {
        if (const BlockDef* def = BlockCatalog::shared().block(module.guid())) {
            return fromUtf8(def->type);
        }
    } catch (const std::exception&) {
        // A damaged catalog is reported at start-up; here the block simply has no known type.
    }
    return QStringLiteral("?");
}

} // namespace

ProjectOutline::ProjectOutline(QvnDocument& document, QWidget* parent)
    : QTreeWidget(parent), m_document(document) {
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("List / blok"), QStringLiteral("Typ"), QStringLiteral("ID")});
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(&m_document, &QvnDocument::revisionChanged, this, &ProjectOutline::rebuild);
    rebuild();
}

void ProjectOutline::rebuild() {
    clear();
    // Read the tree directly: the project's own accessors add missing sections, and a view
    // must never change the document it shows.
    const XmlNodePtr& root = m_document.project().root();
    std::map<std::string, QTreeWidgetItem*> pageItems;
    auto pageItem = [&](const std::string& caption) {
        auto found = pageItems.find(caption);
        if (found != pageItems.end()) {
            return found->second;
        }
        auto* item = new QTreeWidgetItem(this, {fromUtf8(caption)});
        pageItems.emplace(caption, item);
        return item;
    };
    if (auto pages = root->child("PAGES")) {
        for (const auto& page : pages->childrenNamed("PAGE")) {
            pageItem(QvnPage{page}.caption());
        }
    }
    // Blocks whose page is not listed still show, under a row of their own page name.
    if (auto modules = root->child("MODULES")) {
        for (const auto& node : modules->childrenNamed("MODULE")) {
            const QvnModule module{node};
            new QTreeWidgetItem(pageItem(module.page()), {fromUtf8(module.name()),
                                                          typeName(module),
                                                          QString::number(module.id())});
        }
    }
    expandAll();
}

} // namespace tarvik
