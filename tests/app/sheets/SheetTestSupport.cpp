/*
 * Searches all of a sheet's descendants for the first button with a given text, recording a
 * failure and returning null otherwise.
 */
#include "SheetTestSupport.h"

namespace tarvik::test {

QAbstractButton* button(QWidget& sheet, const QString& text) {
    for (QAbstractButton* candidate : sheet.findChildren<QAbstractButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

} // namespace tarvik::test
