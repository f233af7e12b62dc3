/*
 * Puts a named block of a catalog type at a fixed spot on a page for tests; `type` must exist in
 * the catalog, whose lookup result is dereferenced directly.
 */
#include "SignalsTestSupport.h"

#include "catalog/BlockCatalog.h"

namespace tarvik::test {

QvnModule addBlock(QvnProject& project, const char* type, const std::string& name,
                   const std::string& page, std::optional<std::string> id) {
    QvnModule module = project.addModule(*BlockCatalog::shared().blockOfType(type), page, {40, 40});
    module.node->setAttribute(name, "NAME");
    if (!id || !id->empty()) {
        module.node->setAttribute(id, "ID");
    }
    return module;
}

} // namespace tarvik::test
