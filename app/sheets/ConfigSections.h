#pragma once

#include <QString>

class QVBoxLayout;

namespace tarvik {

class ModuleConfigSheet;

/// The sections of the block configuration sheet: the common one for every block, then those
/// of the block's type, its optional pins and its variable inputs.
namespace ConfigSections {

/// Builds every section the block shows into the form, in order.
void addAll(ModuleConfigSheet& sheet, QVBoxLayout& form);
/// The label of thread i + 1 in the "Vlákno" picker: its name and its interval.
QString threadLabel(const QString& name, int thread, const QString& profile);

} // namespace ConfigSections

} // namespace tarvik
