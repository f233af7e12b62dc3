#pragma once

#include <QDialog>

namespace tarvik {

/// A sheet standing in for one that is not there yet: the placeholder's title and note and a
/// button that closes it, so that the requests that open it already lead somewhere.
class PlaceholderSheet : public QDialog {
    Q_OBJECT

public:
    PlaceholderSheet(const QString& title, QWidget* parent = nullptr);
};

} // namespace tarvik
