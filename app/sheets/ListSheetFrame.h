#pragma once

#include <QStringList>

class QDialog;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;

namespace tarvik {

/// The frame the project's list sheets share: a large title with a filter field beside it, over
/// a read-only table whose first column takes the spare width.
namespace ListSheetFrame {

/// Titles the sheet, gives it its layout and header row, and returns the layout; `filter` is the
/// header's filter field (object name "filter").
QVBoxLayout* build(QDialog& sheet, const QString& title, QLineEdit*& filter);
/// Sets the table's columns and its read-only, headerless rows.
void prepareTable(QTableWidget& table, const QStringList& columns);

} // namespace ListSheetFrame

} // namespace tarvik
