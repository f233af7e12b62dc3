/*
 * Saves the application palette and sets the light one on construction, then restores the saved
 * palette on destruction.
 */
#include "selftest/LightPictures.h"

#include "shell/Appearance.h"

#include <QApplication>

namespace tarvik {

LightPictures::LightPictures() : m_before(QApplication::palette()) {
    Appearance::setApplicationPalette(Appearance::palette(false));
}

LightPictures::~LightPictures() {
    Appearance::setApplicationPalette(m_before);
}

} // namespace tarvik
