#pragma once

#include <QStringList>

namespace tarvik {

class QvnProject;

/// The captions of the pages a project window lists, in document order: every page but the
/// code pages of custom blocks (TARVIK_CODE), and hidden pages only when they are to be shown.
/// A caption counts as hidden when the first page of that caption is.
QStringList listedPages(QvnProject& project, bool showHiddenPages);

} // namespace tarvik
