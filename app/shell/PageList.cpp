/*
 * Collects captions in project order, testing for a code page before the hidden flag, so that
 * asking for hidden pages does not bring code pages into the list.
 */
#include "shell/PageList.h"

#include "project/QvnProject.h"

namespace tarvik {

QStringList listedPages(QvnProject& project, bool showHiddenPages) {
    QStringList captions;
    for (const QvnPage& page : project.pages()) {
        if (page.node->attribute("TARVIK_CODE")) {
            continue;
        }
        const std::string caption = page.caption();
        if (showHiddenPages || !project.isPageHidden(caption)) {
            captions.append(QString::fromStdString(caption));
        }
    }
    return captions;
}

} // namespace tarvik
