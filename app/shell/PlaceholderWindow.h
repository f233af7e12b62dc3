#pragma once

#include <QWidget>

namespace tarvik {

/// A window standing in for a part of the program that is not there yet: its title and a line
/// saying so, so that the commands that open it already lead somewhere.
class PlaceholderWindow : public QWidget {
    Q_OBJECT

public:
    PlaceholderWindow(const QString& title, QWidget* parent = nullptr);
};

} // namespace tarvik
