#include "selftest/LightPictures.h"

#include "shell/Appearance.h"

#include <QApplication>
#include <QWidget>

namespace tarvik {

LightPictures::LightPictures(QWidget& view) : m_before(QApplication::palette()) {
    const QPalette light = Appearance::palette(false);
    QApplication::setPalette(light);
    view.setPalette(light);
}

LightPictures::~LightPictures() {
    QApplication::setPalette(m_before);
}

} // namespace tarvik
