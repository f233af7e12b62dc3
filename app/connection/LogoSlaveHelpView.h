#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace tarvik {

/// The slave-mode steps as a static, left-aligned text block; the steps can be selected and
/// copied.
class LogoSlaveHelpView : public QWidget {
    Q_OBJECT

public:
    /// For these addresses of this computer.
    explicit LogoSlaveHelpView(const std::vector<std::string>& addresses,
                               QWidget* parent = nullptr);
};

} // namespace tarvik
